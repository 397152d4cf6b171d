#pragma once

#include <QByteArray>
#include <QObject>

namespace tarvelo {

// One byte stream to the head, the serial port or the TCP connection. The
// transmit path writes frames to it and the reply decoder takes its chunks,
// whichever transport the operator chose.
class DeviceLink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Writes all bytes, in order. False when the link is not open or the
    // bytes could not be handed to the system.
    virtual bool send(const QByteArray &bytes) = 0;
    // Closes in any state, without waiting and without any notification.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Open, and no close or reset from the far end is waiting unread: bytes
    // sent now would not run into an end the program has not noticed yet.
    // A link that cannot tell answers as isOpen().
    virtual bool peerStillThere() const { return isOpen(); }

signals:
    // One chunk for the reply decoder: a delivery of the TCP connection, or
    // what the serial gathering read on its third tick.
    void dataArrived(const QByteArray &chunk);
    // The open link failed or the far end went away; it is down already.
    void lost();
};

// Which link the frames go out on. The link controller knows it; the
// transmit path asks before every frame.
class LinkChoice {
public:
    // The chosen transport's link while the link indicator reads "断开连接";
    // null while no link is up.
    virtual DeviceLink *connectedLink() const = 0;

protected:
    ~LinkChoice() = default;
};

} // namespace tarvelo
