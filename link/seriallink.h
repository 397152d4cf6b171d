#pragma once

#include "link/portidentity.h"
#include "protocol/devicelink.h"

#include <QSerialPort>
#include <QString>
#include <QStringList>

namespace tarvelo {

// The line settings as the port's settings take them, speed, parity letter,
// data bits and stop bits.
struct LineSettingTexts {
    QString speed;
    QString parity;
    QString dataBits;
    QString stopBits;
};

// The head's line, 9600,N,8,1, at start-up and at every connect.
inline const LineSettingTexts DeviceLine{QStringLiteral("9600"), QStringLiteral("N"),
                                         QStringLiteral("8"), QStringLiteral("1")};

// The serial port object of the main window: raw bytes at the line settings
// it was given. Its chunks (dataArrived) are what the gathering reads; lost()
// comes when the open port failed underneath (adapter removed, far end gone,
// a write the system refused), after the port has been closed.
class SerialLink : public DeviceLink {
    Q_OBJECT
public:
    enum class OpenResult { Opened, Busy, NotAllowed, Failed };
    Q_ENUM(OpenResult)

    explicit SerialLink(QObject *parent = nullptr);

    QSerialPort *port() { return &m_port; }

    // Every port that exists, free or held by another program, in a stable
    // order. Opens each on trial and closes it again.
    static QStringList SearchSerialPorts();
    // The same test over the given names, kept in their order.
    static QStringList SearchAmong(const QStringList &names);

    // Once at start-up: port name, line settings, buffer sizes and discards.
    // Stops silently at the first failure.
    void ConfigureSerialPort(const QString &name, const QString &speed, const QString &parity,
                             const QString &dataBits, const QString &stopBits);
    // At each connect: port name and line settings. False on a name that
    // cannot be read or a setting that is refused.
    bool SetSerialPortSettings(const QString &name, const QString &speed, const QString &parity,
                               const QString &dataBits, const QString &stopBits);

    // Busy: the device exists but another program holds it. NotAllowed: it
    // exists but this user may not open it. Failed: any other reason
    // (missing, not a serial device). An open port stays open and counts as
    // opened.
    OpenResult open();
    // After the open port was lost: opens it again only while its name still
    // names the device that was open (MayReopen). NotYet: the name leads to
    // no device now, or to another one; ask again later. Never: it cannot
    // come back (a pseudo-terminal's number). A port not opened since its
    // name was set opens whatever its name leads to, but never a
    // pseudo-terminal by its number.
    enum class ReopenResult { Opened, NotYet, Never };
    ReopenResult reopen();
    // Whether reopen() could ever open the port again.
    bool mayComeBack() const;
    // What the system said to the last open that failed.
    QSerialPort::SerialPortError openError() const { return m_openError; }
    void close() override;
    bool isOpen() const override { return m_port.isOpen(); }

    // The port as the status texts name it ("COM3", "ttyUSB0").
    QString displayName() const { return m_displayName; }
    // "9600,N,8,1"
    QString lineSettings() const { return m_lineSettings; }

    // Writes all bytes, in order; nothing waiting is discarded first.
    bool send(const QByteArray &bytes) override;
    // Every byte that has arrived so far, also those not yet announced.
    QByteArray readAll();
    // The gathering's read: every waiting byte handed on as one chunk
    // (dataArrived). Nothing while the port is closed.
    void passOnWaitingBytes();
    void discardInput();

signals:
    // The data-received event: bytes wait to be read. The gathering starts
    // on it; the bytes themselves come with dataArrived.
    void bytesWaiting();

private:
    void onPortError(QSerialPort::SerialPortError error);
    void finishLoss(quint64 generation);
    void pullWaitingBytes();

    QSerialPort m_port;
    QString m_device;
    QString m_displayName;
    QString m_lineSettings;
    QSerialPort::SerialPortError m_openError = QSerialPort::NoError;
    // What the name led to when the port was last opened.
    std::optional<PortSighting> m_opened;
    // Counts opens and closes, so that a loss noticed on one opening of the
    // port never closes a later one.
    quint64 m_generation = 0;
    bool m_lossPending = false;
    bool m_pulling = false;
};

} // namespace tarvelo
