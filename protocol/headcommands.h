#pragma once

#include "protocol/frame.h"
#include "protocol/transmitter.h"

#include <QObject>
#include <QString>

#include <bitset>
#include <optional>

namespace tarvelo {

// The fields of the device control region that commands read, and the host
// text that a device number rewrites.
enum class CommandField { Address, PanSpeed, TiltSpeed, Preset, Track, PanAngle, TiltAngle, Host };

// Where the commands find their fields' texts: read afresh whenever a frame
// is built, so a new text takes effect with the next frame.
class CommandFields {
public:
    virtual QString text(CommandField field) const = 0;

protected:
    ~CommandFields() = default;
};

// The operator's commands to the head: each reads the device address and
// its numbers from their fields, fills the CommandFrame and hands it to the
// transmit path. A field whose text is no byte is marked and its command is
// not sent. What the window shows of the commands (the marks, the cruise
// caption and the pad's lock, rewritten fields) follows the signals. Every
// frame of the program goes out through SendFrame here; the manual motion's
// frames are built by its owner (HeadMotion).
class HeadCommands : public QObject {
    Q_OBJECT
public:
    // The speeds of a manual movement.
    struct Speeds {
        quint8 pan = 0;
        quint8 tilt = 0;
    };

    HeadCommands(const CommandFields &fields, Transmitter &transmitter, QObject *parent = nullptr);

    const Frame &commandFrame() const { return m_commandFrame; }
    bool autoCruiseActive() const { return m_autoCruiseActive; }
    QString text(CommandField field) const { return m_fields.text(field); }
    bool isMarked(CommandField field) const { return m_marked.test(int(field)); }
    void mark(CommandField field, bool marked);

    // Bytes 0 to 5 of the built frame into CommandFrame, then SendFrame.
    SendOutcome SendFrame(const Frame &built, FrameOrigin origin = FrameOrigin::Operator);
    std::optional<quint8> DeviceAddress();
    // A field's byte; a field whose text is no byte is marked.
    std::optional<quint8> fieldByte(CommandField field);
    // A field's byte, read without marking it.
    std::optional<quint8> peekByte(CommandField field) const;
    // Nothing when the address cannot be read (its field is marked).
    std::optional<SendOutcome> sendWithAddress(const FrameBuilder &build,
                                               FrameOrigin origin = FrameOrigin::Operator);
    void sendWithNumber(CommandField field, Frame (*build)(quint8, quint8));

    // The speeds of the fields for a movement in those directions. Only the
    // speeds the movement uses are read (and marked when they are no byte):
    // the pan speed of an up move cannot stop it.
    std::optional<Speeds> fieldSpeeds(quint8 directionBits);

    void toggleCruise();
    void cruiseModeSelected(int index);
    // A device number chosen in the list while the network is the
    // transport: its entry's text goes into the host's last part.
    void deviceNumberChosen(const QString &entry);
    // A field's text changed (typed, pasted, chosen): a marked field loses
    // its mark once its text is a byte again.
    void fieldEdited(CommandField field, const QString &text);

signals:
    // A message for the operator; the command goes on when it is closed.
    void message(const QString &text);
    void cruiseChanged(bool active);
    void markChanged(tarvelo::CommandField field, bool marked);
    // The program writes a field's text (the speeds at start-up, the host).
    void fieldRewritten(tarvelo::CommandField field, const QString &text);
    // A field's text changed; a movement that reads it may now be another.
    void fieldChanged(tarvelo::CommandField field);
    // A frame went out on the link, whoever built it.
    void frameSent(const tarvelo::Frame &frame);

private:
    const CommandFields &m_fields;
    Transmitter &m_transmitter;
    Frame m_commandFrame{};
    bool m_autoCruiseActive = false;
    std::bitset<8> m_marked;
};

} // namespace tarvelo
