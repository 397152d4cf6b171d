// The window's journal, as the operator's session fills it: the link's ups
// and downs, each frame with who asked for it, each decoded reply and the
// saves at the end; and a journal that cannot be written, which a box of its
// own names while the program goes on.

#include "appfixture.h"
#include "hextext.h"
#include "journalhelpers.h"
#include "linkhelpers.h"
#include "operatorinput.h"

#include "journal/journal.h"
#include "link/linkcontroller.h"
#include "protocol/commlog.h"

#include <QLineEdit>
#include <QPushButton>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

const QString Host = QStringLiteral("127.0.70.1");
const QString UnwritableStatus = QStringLiteral("日志无法写入");

void holdAndLetGo(AppFixture &app, const QString &button) {
    QTest::mousePress(app.child<QPushButton>(button), Qt::LeftButton);
    QTest::mouseRelease(app.child<QPushButton>(button), Qt::LeftButton);
}

} // namespace

class AppJournalTest : public QObject {
    Q_OBJECT
private slots:
    void aNetworkSessionLeavesOneLinePerEvent();
    void aSerialLinkIsNamedByItsPort();
    void aLinkUpAtTheExitIsTakenDownNotLost();
    void aRebuildingEndedByTheOperatorIsTakenDownAndTheNextLinkIsNew();
    void aJournalThatCannotBeWrittenIsNamedInABoxOfItsOwn();
    void aDayAtItsCapStillSaysHowTheProgramEnded();
};

void AppJournalTest::aNetworkSessionLeavesOneLinePerEvent() {
    AppFixture app;
    const QString peerName = Host + QStringLiteral(":4196");
    {
        TcpPeer peer(Host);
        QVERIFY(connectNetwork(app, peer, Host));
        holdAndLetGo(app, QStringLiteral("上"));
        QCOMPARE(peer.read(14).size(), 14);
        peer.write(Hex("FF 01 00 5B 00 05 61"));
        QTRY_VERIFY(!app.window->commLog().text().isEmpty());
        // The device server goes away, its listener with it.
        peer.client()->abort();
    }
    QTRY_COMPARE(app.window->linkController().state(), LinkController::State::NetworkRebuilding);
    // It is back, and so is the link, by itself.
    TcpPeer back(Host);
    QTRY_COMPARE_WITH_TIMEOUT(app.window->linkController().state(),
                              LinkController::State::NetworkConnected, 10000);
    pressConnect(app);
    click(app, "CmdExit");
    QCOMPARE(app.ended, 1);

    QCOMPARE(JournalEvents(app),
             (QStringList{
                 QStringLiteral("启动 ") + QDir::toNativeSeparators(app.folder.path()),
                 QStringLiteral("链路接通 ") + peerName,
                 QStringLiteral("发送(手动) FF 00 00 08 00 3F 47"),
                 QStringLiteral("发送(手动) FF 00 00 00 00 00 00"),
                 QStringLiteral("接收(垂直角度) 0.05 °"),
                 QStringLiteral("链路中断 ") + peerName,
                 QStringLiteral("链路恢复 ") + peerName,
                 QStringLiteral("链路断开 ") + peerName,
                 QStringLiteral("保存 123.ini 成功"),
                 QStringLiteral("保存 321.ini 成功"),
                 QStringLiteral("保存 322.ini 成功"),
                 QStringLiteral("退出"),
             }));
}

void AppJournalTest::aSerialLinkIsNamedByItsPort() {
    AppFixture app;
    PtyPair pty;
    QVERIFY(connectSerial(app, pty));
    holdAndLetGo(app, QStringLiteral("左"));
    QCOMPARE(readPty(app, pty, 14).size(), 14);
    pressConnect(app);

    const QString port = app.window->serialLink().displayName();
    QVERIFY(!port.isEmpty());
    const QStringList events = JournalEvents(app);
    QCOMPARE(events.value(1), QStringLiteral("链路接通 ") + port);
    QVERIFY(events.value(2).startsWith(QStringLiteral("发送(手动) FF 00 00 04")));
    QCOMPARE(events.value(4), QStringLiteral("链路断开 ") + port);
}

void AppJournalTest::aLinkUpAtTheExitIsTakenDownNotLost() {
    AppFixture app;
    PtyPair pty;
    QVERIFY(connectSerial(app, pty));
    click(app, "CmdExit");
    QCOMPARE(app.ended, 1);

    const QString port = app.window->serialLink().displayName();
    const QStringList events = JournalEvents(app);
    QCOMPARE(events.value(1), QStringLiteral("链路接通 ") + port);
    QCOMPARE(events.value(2), QStringLiteral("链路断开 ") + port);
    QVERIFY(events.value(3).startsWith(QStringLiteral("保存 ")));
}

// The device goes away and stays away; the operator gives the link up and
// connects again once it is back.
void AppJournalTest::aRebuildingEndedByTheOperatorIsTakenDownAndTheNextLinkIsNew() {
    AppFixture app;
    const QString peerName = Host + QStringLiteral(":4196");
    {
        TcpPeer peer(Host);
        QVERIFY(connectNetwork(app, peer, Host));
        peer.client()->abort();
    }
    QTRY_COMPARE(app.window->linkController().state(), LinkController::State::NetworkRebuilding);
    pressConnect(app);
    QCOMPARE(caption(app), ConnectCaption);
    TcpPeer back(Host);
    pressConnect(app);
    QVERIFY(back.waitForClient());
    QTRY_COMPARE(caption(app), DisconnectCaption);

    const QStringList events = JournalEvents(app);
    QCOMPARE(events.mid(1), (QStringList{
                                QStringLiteral("链路接通 ") + peerName,
                                QStringLiteral("链路中断 ") + peerName,
                                QStringLiteral("链路断开 ") + peerName,
                                QStringLiteral("链路接通 ") + peerName,
                            }));
}

void AppJournalTest::aJournalThatCannotBeWrittenIsNamedInABoxOfItsOwn() {
    // A file where the journal's folder belongs.
    AppFixture app(
        [](const QDir &dir) { return writeFile(dir, Journal::FolderName, QByteArray("x")); });
    QVERIFY(app.prepared);
    QVERIFY(app.showActive());
    auto *notice = app.child<QLineEdit>(QStringLiteral("TxtJournal"));
    auto *status = app.child<QLineEdit>(QStringLiteral("TxtStatus"));
    QVERIFY(notice && status);
    QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 3000);
    const QString folder = QDir::toNativeSeparators(app.folder.filePath(Journal::FolderName));
    QCOMPARE(notice->toolTip(), UnwritableStatus + QStringLiteral("：") + folder);
    QVERIFY(notice->text().startsWith(UnwritableStatus));
    // The status box is the link's, before and after.
    QCOMPARE(status->text(), QStringLiteral("串口已就绪"));

    // The program goes on, frames included, and the box keeps saying it.
    TcpPeer peer(Host);
    QVERIFY(connectNetwork(app, peer, Host));
    QCOMPARE(status->text(), QStringLiteral("已连接到 : ") + Host);
    for (int i = 0; i < 3; ++i) {
        holdAndLetGo(app, QStringLiteral("上"));
        QCOMPARE(peer.read(14).size(), 14);
        app.window->journal().flush();
    }
    QVERIFY(notice->isVisible());
    QVERIFY(!status->text().startsWith(UnwritableStatus));
    click(app, "CmdExit");
    QCOMPARE(app.ended, 1);
    // No box waits for anyone over the journal.
    QVERIFY(!app.messages.texts.join(u'\n').contains(QStringLiteral("日志")));
    QCOMPARE(app.stateFile(QStringLiteral("123.ini")), QByteArray("127.0.70.1\r\n"));
}

void AppJournalTest::aDayAtItsCapStillSaysHowTheProgramEnded() {
    // An earlier run of the day filled its file to the cap, 8 MiB.
    AppFixture app([](const QDir &dir) {
        const QByteArray line = "2024-02-03 08:00:00.000 " + QByteArray(103, 'x') + '\n';
        return dir.mkdir(Journal::FolderName) &&
               writeFile(dir, Journal::FolderName + QStringLiteral("/2024-02-03.log"),
                         line.repeated(8 * 1024 * 1024 / line.size()));
    });
    QVERIFY(app.prepared);
    click(app, "CmdExit");
    QCOMPARE(app.ended, 1);

    const QStringList events = JournalEvents(app);
    QVERIFY(events.size() > 5);
    // The start was left out; the end's lines are there, after the count.
    QVERIFY2(events.at(events.size() - 5).startsWith(QStringLiteral("略去 1 行")),
             qPrintable(events.at(events.size() - 5)));
    QCOMPARE(events.mid(events.size() - 4),
             (QStringList{QStringLiteral("保存 123.ini 成功"), QStringLiteral("保存 321.ini 成功"),
                          QStringLiteral("保存 322.ini 成功"), QStringLiteral("退出")}));
}

QTEST_MAIN(AppJournalTest)
#include "tst_journal.moc"
