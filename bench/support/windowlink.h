#pragma once

// The fixture window connected over TCP to a raw peer, as the benchmarks of
// a press or a stick's movement need it before they time anything.

#include "appfixture.h"
#include "linkhelpers.h"

#include "bench/support/rawpeer.h"

#include <QCheckBox>
#include <QHostAddress>
#include <QLineEdit>

namespace tarvelo::bench {

// Listens at host:port, ticks the network, puts the host in 设备IP, presses
// connect and waits for the connected caption. The peer's end of the
// window's connection; an invalid one, with why in `why`, on failure.
inline Fd ConnectWindowToRawPeer(testing::AppFixture &app, RawTcpServer &peer, const QString &host,
                                 quint16 port, QString &why) {
    if (!peer.listen(QHostAddress(host), port)) {
        why = QStringLiteral("cannot listen on %1:%2: %3")
                  .arg(host)
                  .arg(port)
                  .arg(peer.errorString());
        return Fd();
    }
    auto *network = app.child<QCheckBox>(QStringLiteral("网络"));
    if (!network->isChecked())
        network->click();
    app.child<QLineEdit>(QStringLiteral("设备IP"))->setText(host);
    testing::pressConnect(app);
    Fd windowPeer = peer.takeConnection();
    if (!windowPeer.valid() || !testing::waitForConnectedCaption(app)) {
        why = QStringLiteral("the window did not connect to %1:%2").arg(host).arg(port);
        return Fd();
    }
    return windowPeer;
}

} // namespace tarvelo::bench
