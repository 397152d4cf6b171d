// Whatever set the head moving, a stop goes out before the program lets go
// of the link: the operator's disconnect, a device number chosen on the
// network, 退出程序 and the system's end request.

#include "appfixture.h"
#include "hextext.h"
#include "linkhelpers.h"
#include "operatorinput.h"

#include <QComboBox>
#include <QPushButton>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

const QString Host = QStringLiteral("127.0.2.60");
const QByteArray UpAtSpeed63 = Hex("FF 00 00 08 00 3F 47");
const QByteArray StopAtAddress0 = Hex("FF 00 00 00 00 00 00");

// The far end of either transport, as the test reads it.
class Peer {
public:
    explicit Peer(bool network)
        : m_network(network) {}

    bool connect(AppFixture &app) {
        return m_network ? m_tcp.listening() && connectNetwork(app, m_tcp, Host)
                         : connectSerial(app, m_pty);
    }
    // Everything that arrives within the time.
    QByteArray readFor(AppFixture &app, int ms) {
        return m_network ? m_tcp.readFor(ms) : readPty(app, m_pty, 1'000'000, ms);
    }

private:
    bool m_network;
    TcpPeer m_tcp{Host};
    PtyPair m_pty;
};

// The ways the program lets go of an up link.
void letGo(AppFixture &app, const QString &how) {
    if (how == QLatin1String("disconnect"))
        pressConnect(app);
    else if (how == QLatin1String("exit"))
        click(app, "CmdExit");
    else if (how == QLatin1String("system end"))
        app.window->exitAtSystemRequest();
    else if (how == QLatin1String("device number"))
        QVERIFY(chooseInOpenList(app.child<QComboBox>(QStringLiteral("探照灯")), 3));
}

} // namespace

class HeadStopsTest : public QObject {
    Q_OBJECT
private slots:
    void aStopGoesOutBeforeTheLinkIsLetGo_data();
    void aStopGoesOutBeforeTheLinkIsLetGo();
    void aHeadThatWasStoppedGetsNoFurtherStop_data() { aStopGoesOutBeforeTheLinkIsLetGo_data(); }
    void aHeadThatWasStoppedGetsNoFurtherStop();
};

void HeadStopsTest::aStopGoesOutBeforeTheLinkIsLetGo_data() {
    QTest::addColumn<bool>("network");
    QTest::addColumn<QString>("how");
    for (const bool network : {true, false}) {
        const QByteArray transport = network ? "network" : "serial";
        for (const QByteArray how : {"disconnect", "exit", "system end", "device number"}) {
            if (!network && how == "device number")
                continue; // on the serial line the number only addresses frames
            QTest::newRow(transport + ", " + how) << network << QString::fromLatin1(how);
        }
    }
}

void HeadStopsTest::aStopGoesOutBeforeTheLinkIsLetGo() {
    QFETCH(bool, network);
    QFETCH(QString, how);
    AppFixture app;
    Peer peer(network);
    QVERIFY(peer.connect(app));
    // The button stays held while the link is let go.
    QTest::mousePress(app.child<QPushButton>(QStringLiteral("上")), Qt::LeftButton);
    QCOMPARE(peer.readFor(app, 100).toHex(' '), UpAtSpeed63.toHex(' '));

    letGo(app, how);
    QCOMPARE(peer.readFor(app, 200).toHex(' '), StopAtAddress0.toHex(' '));
}

void HeadStopsTest::aHeadThatWasStoppedGetsNoFurtherStop() {
    QFETCH(bool, network);
    QFETCH(QString, how);
    AppFixture app;
    Peer peer(network);
    QVERIFY(peer.connect(app));
    auto *up = app.child<QPushButton>(QStringLiteral("上"));
    QTest::mousePress(up, Qt::LeftButton);
    QTest::mouseRelease(up, Qt::LeftButton);
    QCOMPARE(peer.readFor(app, 100).toHex(' '), (UpAtSpeed63 + StopAtAddress0).toHex(' '));

    letGo(app, how);
    QCOMPARE(peer.readFor(app, 200), QByteArray());
}

QTEST_MAIN(HeadStopsTest)
#include "tst_headstops.moc"
