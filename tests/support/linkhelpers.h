#pragma once

// Bringing the fixture window's link up the way the operator does, against
// a real peer: a loopback TCP server or the master side of a pseudo-terminal.

#include "appfixture.h"
#include "operatorinput.h"
#include "operatortexts.h"
#include "pty.h"
#include "tcppeer.h"

#include "link/seriallink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPort>

namespace tarvelo::testing {

inline QString caption(AppFixture &app) {
    return app.child<QPushButton>(QStringLiteral("连接And断开连接"))->text();
}

// A click on the connect button, as the operator makes it.
inline void pressConnect(AppFixture &app) {
    QTest::mouseClick(app.child<QPushButton>(QStringLiteral("连接And断开连接")), Qt::LeftButton);
}

// Whether the connect button comes to read 断开连接 within the time.
[[nodiscard]] inline bool waitForConnectedCaption(AppFixture &app, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (caption(app) != DisconnectCaption && !deadline.hasExpired())
        QTest::qWait(5);
    return caption(app) == DisconnectCaption;
}

// The window in front, the transport box ticked by a click.
[[nodiscard]] inline bool chooseTransport(AppFixture &app, const QString &box) {
    if (!app.window->isActiveWindow() && !app.showActive())
        return false;
    auto *transport = app.child<QCheckBox>(box);
    if (!transport->isChecked())
        QTest::mouseClick(transport, Qt::LeftButton);
    return transport->isChecked();
}

// Chooses the network, types the host and presses the connect button.
[[nodiscard]] inline bool connectNetwork(AppFixture &app, TcpPeer &peer, const QString &host) {
    if (!chooseTransport(app, QStringLiteral("网络")) ||
        !typeInto(app.child<QLineEdit>(QStringLiteral("设备IP")), host))
        return false;
    pressConnect(app);
    return peer.waitForClient() && waitForConnectedCaption(app);
}

// Types the pseudo-terminal's path as the port and presses connect.
[[nodiscard]] inline bool connectSerial(AppFixture &app, PtyPair &pty) {
    if (!pty.ok() || !chooseTransport(app, QStringLiteral("串口")) ||
        !typeInto(app.child<QComboBox>(QStringLiteral("ComboComm")), pty.slavePath()))
        return false;
    pressConnect(app);
    return caption(app) == DisconnectCaption;
}

// Bytes that reach the pseudo-terminal's master while the program's event
// loop runs (the serial port writes from the event loop).
inline QByteArray readPty(AppFixture &app, PtyPair &pty, qsizetype count, int timeoutMs = 3000) {
    QByteArray bytes;
    QDeadlineTimer deadline(timeoutMs);
    while (bytes.size() < count && !deadline.hasExpired()) {
        app.window->serialLink().port()->waitForBytesWritten(5);
        QCoreApplication::processEvents();
        bytes += pty.readMaster(5);
    }
    return bytes;
}

} // namespace tarvelo::testing
