// The schedule as the operator uses it: a row armed in the editor fires at
// its second with its frames and follow-ups; start-up loads and exit saves
// the state files.

#include "appfixture.h"
#include "hextext.h"
#include "journalhelpers.h"
#include "linkhelpers.h"
#include "operatortexts.h"
#include "schedulehelpers.h"

#include "journal/journal.h"
#include "link/linkcontroller.h"
#include "link/networklink.h"
#include "protocol/commlog.h"
#include "schedule/scheduleeditor.h"
#include "schedule/schedulelist.h"
#include "schedule/schedulemodel.h"
#include "state/statefiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <csignal>

#include <sys/socket.h>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

// The tests run the schedule from the editor to the wire. Most start a Connected, which joins the
// window to a TCP peer, arm rows through the editor, move the fake clock with tickAt and read at
// the peer the bytes that went out. The follow-ups are called by hand, and what was sent must be
// read before silence is checked. The tests of a lost link also wait for the LinkController's
// states and read the journal and the log panel. The last ones cover loading and saving by
// preparing, removing or rereading the state folder.
const QString Host = QStringLiteral("127.0.2.31");
// The device of the tests of what the link loses.
const QString LossHost = QStringLiteral("127.101.2.1");
// One seven-byte frame, sent three times. The second byte is the address 01 that the tests type,
// and the last is the sum of the five between: 01 + 02 = 03 here and 01 + 04 = 05 in Off3. Another
// address would change both bytes.
const char *On3 = "FF 01 02 00 00 00 03 FF 01 02 00 00 00 03 FF 01 02 00 00 00 03";
const char *Off3 = "FF 01 04 00 00 00 05 FF 01 04 00 00 00 05 FF 01 04 00 00 00 05";

// The window in front, connected to a peer, device address 01 typed.
class Connected {
public:
    explicit Connected(const QString &host = Host,
                       const std::function<void(MainWindowServices &)> &adjust = {})
        : app({}, GbkCodec, adjust)
        , peer(host)
        , m_host(host) {}

    // The steps stop at the first that fails. Messages raised on the way are dropped, so that a
    // test sees only its own.
    bool start() {
        if (!app.showActive() || !connectNetwork(app, peer, m_host) ||
            !typeInto(app.child<QComboBox>(QStringLiteral("探照灯")), QStringLiteral("01")))
            return false;
        app.messages.texts.clear();
        return true;
    }
    // A frame is 7 bytes, so frames(3) takes 21. The result is spaced hex text, which is why
    // expected bytes are put through toHex(' ') too and a failure is readable.
    QByteArray frames(int count) { return peer.read(7 * count).toHex(' '); }
    // Listens briefly and returns what arrived. Frames not yet read would turn up here, so every
    // expected frame has to be taken first.
    QByteArray nothing() { return peer.readFor(20); }

    // Must stay the first member: the signal blockers below take their timers from it while being
    // initialised, and being destroyed last it outlives them.
    AppFixture app;
    TcpPeer peer;
    // The tests step the follow-ups' second by hand.
    const QSignalBlocker modeHeld{app.timer("CommandApply_3定时1000")};
    // Blocking signals silences only the timeout. The timer can still be started and stopped, so
    // isActive() goes on telling whether a follow-up is waiting.
    const QSignalBlocker stopHeld{app.timer("CommandApply_5定时1000")};

private:
    QString m_host;
};

// A device server that takes each connection and resets it at once: as
// soon as the program's side is connected, before it can send anything.
class ResettingPeer {
public:
    ResettingPeer(const QString &address, QTcpSocket *programSide) {
        m_server.listen(QHostAddress(address), 4196);
        // The server is the connection's context object, so the lambda, which uses this, can no
        // longer run once the peer is destroyed.
        QObject::connect(programSide, &QTcpSocket::connected, &m_server, [this] { reset(); });
    }
    bool listening() const { return m_server.isListening(); }
    int resets() const { return m_resets; }

private:
    void reset() {
        // The signal comes from the program's side and can arrive before the server has noticed
        // the connection. waitForNewConnection(0) looks once without waiting, and the loop empties
        // the queue.
        while (m_server.hasPendingConnections() || m_server.waitForNewConnection(0)) {
            QTcpSocket *taken = m_server.nextPendingConnection();
            // Linger switched on with a time of zero makes closing the socket send a reset instead
            // of an orderly end, and discards data still unsent.
            const linger now{1, 0};
            setsockopt(int(taken->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
            taken->abort();
            // The socket is a child of the server and would otherwise stay until the server goes.
            delete taken;
            ++m_resets;
        }
    }

    QTcpServer m_server;
    int m_resets = 0;
};

// The log panel's entries as they appeared, each without its line ends.
class ShownEntries {
public:
    explicit ShownEntries(const CommLog &log) {
        QObject::connect(&log, &CommLog::textChanged, &m_context, [this](const QString &text) {
            // The signal carries the whole text, so the new entry is what follows the previous
            // text. When the panel has emptied itself the text no longer starts with the old one
            // and is taken whole; the empty text itself adds no entry.
            const QString entry = text.startsWith(m_last) ? text.mid(m_last.size()) : text;
            if (!entry.isEmpty())
                entries << entry.trimmed();
            m_last = text;
        });
    }
    QStringList entries;

private:
    // The connection ends with this object, so the log cannot call into a ShownEntries that is
    // gone.
    QObject m_context;
    QString m_last;
};

// Whether the log panel showed the entry at some moment: it empties itself
// when full, so its last text need not hold it.
bool Showed(const QSignalSpy &panelTexts, const QString &entry) {
    // The line ends on both sides are part of the search, so an entry counts only as a complete
    // line and not as the beginning of a longer one.
    return std::any_of(panelTexts.cbegin(), panelTexts.cend(), [&](const QList<QVariant> &text) {
        return text.at(0).toString().contains(QStringLiteral("\r\n") + entry +
                                              QStringLiteral("\r\n"));
    });
}

// Whether today's journal file holds the text.
bool JournalHolds(AppFixture &app, const QString &text) {
    // Entries may still be waiting in memory; without the flush the file could lack the latest.
    // The date in the name is fixed, so only the journal of 3 February 2024 is searched, and a
    // file that cannot be opened counts as not holding the text.
    app.window->journal().flush();
    QFile file(QDir(app.folder.path()).filePath(QStringLiteral("journal/2024-02-03.log")));
    return file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(text);
}

} // namespace

class ScheduleTest : public QObject {
    Q_OBJECT
private slots:
    void armedRowFiresOnceAtItsSecondWithItsFollowUps();
    void onAndOffInOneSecondSendBothAndBothFollowUps();
    void rowsDueTogetherFireInRowOrderAndTheLastModeFollows();
    void anotherRowFiringWithinTheSecondChangesTheFollowUp();
    void untickedRowsNeverFireAndModeNoneSendsNoFollowUp();
    void actionWithAnUnreadableAddressSendsNothingYetIsSpent();
    void actionTheLinkCouldNotCarryGoesOutLateOnceTheLinkIsBack_data();
    void actionTheLinkCouldNotCarryGoesOutLateOnceTheLinkIsBack();
    void clockSteppedOverTheArmedSecondAndBackFiresOnce();
    void lateActionsLostSoonAfterTheyWentOutGoOutAgain();
    void recordClaimsNothingThatAResettingPeerNeverTook();
    void actionAtItsTimeIsNamedInTheJournalBeforeItsFrames();
    void timeTypedAtAPersonsPaceReachesTheRowAndIsCheckedWhenDone();
    void keyboardAloneOpensEditsAndKeepsTheEditedRowCurrent();
    void eachRowIsTypedIntoAsTheFirstWasAndShowsItsOwnTimes();
    void startUpLoadsMarksThenTextsAndTheAddress();
    void exitClosesTheLinkAndWritesTheFilesByteForByte();
    void exitThatCannotWriteTellsWhichFilesAndStillEnds();
    void filesMissingFromTheStateFolderAreReadFromTheStartingFolder();
    void terminationByTheSystemSavesLikeExit();
};

void ScheduleTest::armedRowFiresOnceAtItsSecondWithItsFollowUps() {
    Connected c;
    QVERIFY(c.start());
    QVERIFY(armRow(c.app, 4, QStringLiteral("18:30:00"), QStringLiteral("06:00:00"), 2));
    ScheduleModel &list = c.app.window->scheduleModel();
    QCOMPARE(list.rowText(4), QStringLiteral("04 开：18:30:00   关：06:00:00   运动模式：巡迹二"));
    QVERIFY(list.isTicked(4));
    // The neighbouring row keeps its initial text, which shows that the editor wrote to row 4
    // alone.
    QCOMPARE(list.rowText(3), QStringLiteral("03 开：00:00:00   关：00:00:00   自动巡航：NO"));

    // One second early must send nothing; otherwise the frames read next could have come from the
    // wrong second.
    tickAt(c.app, QTime(18, 29, 59));
    QCOMPARE(c.nothing(), QByteArray());
    tickAt(c.app, QTime(18, 30, 0));
    QCOMPARE(c.frames(3), Hex(On3).toHex(' '));
    QVERIFY(c.app.timer("CommandApply_3定时1000")->isActive());
    tickAt(c.app, QTime(18, 30, 0)); // the same second, nine more times a second
    QCOMPARE(c.nothing(), QByteArray());

    c.app.window->scheduleRunner().modeFollowUpElapsed();
    // The mode frame for mode 2 carries 01, one less than the mode, and ends in the sum 01 + 4F +
    // 01 + 01 = 52 (hex).
    QCOMPARE(c.frames(1), Hex("FF 01 00 4F 01 01 52").toHex(' '));
    QVERIFY(!c.app.timer("CommandApply_3定时1000")->isActive());
    tickAt(c.app, QTime(18, 30, 1));
    QCOMPARE(c.nothing(), QByteArray());

    tickAt(c.app, QTime(6, 0, 0));
    QCOMPARE(c.frames(3), Hex(Off3).toHex(' '));
    c.app.window->scheduleRunner().stopFollowUpElapsed();
    QCOMPARE(c.frames(1), Hex("FF 01 00 00 00 00 01").toHex(' '));
    // Firing the off time has not cleared the mode chosen for the row.
    QCOMPARE(c.app.window->scheduleRunner().Moshi(), 2);

    // And again the next evening, once.
    c.app.clock.time = QDateTime(QDate(2024, 2, 4), QTime(18, 30, 0));
    c.app.window->TmrDateTimeTick();
    c.app.window->TmrDateTimeTick();
    QCOMPARE(c.frames(3), Hex(On3).toHex(' '));
    QCOMPARE(c.nothing(), QByteArray());
}

void ScheduleTest::onAndOffInOneSecondSendBothAndBothFollowUps() {
    Connected c;
    QVERIFY(c.start());
    // Midnight is also the time in the text of rows never armed, so this proves that 00:00:00 is
    // an ordinary time once armed.
    QVERIFY(armRow(c.app, 0, QStringLiteral("00:00:00"), QStringLiteral("00:00:00"), 9));
    tickAt(c.app, QTime(0, 0, 0));
    // Six frames are 42 bytes: the three of the on action come first, then the three of the off
    // action.
    QCOMPARE(c.frames(6), (Hex(On3) + Hex(Off3)).toHex(' '));
    c.app.window->scheduleRunner().modeFollowUpElapsed();
    c.app.window->scheduleRunner().stopFollowUpElapsed();
    QCOMPARE(c.frames(2), Hex("FF 01 00 07 00 63 6B FF 01 00 00 00 00 01").toHex(' '));
}

void ScheduleTest::rowsDueTogetherFireInRowOrderAndTheLastModeFollows() {
    Connected c;
    QVERIFY(c.start());
    QVERIFY(armRow(c.app, 98, QStringLiteral("12:00:00"), QStringLiteral("13:00:00"), 8));
    // Armed in the reverse of row order on purpose. Both rows send the same on frames, so the
    // order shows only in the follow-up: row 98 fires last, and its mode 8 gives 07 in the frame.
    // Firing in order of arming would leave mode 1 instead.
    QVERIFY(armRow(c.app, 1, QStringLiteral("12:00:00"), QStringLiteral("13:00:00"), 1));
    tickAt(c.app, QTime(12, 0, 0));
    QCOMPARE(c.frames(6), (Hex(On3) + Hex(On3)).toHex(' '));
    c.app.window->scheduleRunner().modeFollowUpElapsed();
    QCOMPARE(c.frames(1), Hex("FF 01 00 4F 01 07 58").toHex(' '));
    QCOMPARE(c.nothing(), QByteArray());
}

void ScheduleTest::anotherRowFiringWithinTheSecondChangesTheFollowUp() {
    Connected c;
    QVERIFY(c.start());
    QVERIFY(armRow(c.app, 2, QStringLiteral("10:00:00"), QStringLiteral("11:00:00"), 1));
    // Row 5 goes off at 10:00:01, one second after row 2 goes on and before the follow-up has been
    // let through. The single follow-up then uses row 5's mode 9, so an off action sets the mode
    // as well.
    QVERIFY(armRow(c.app, 5, QStringLiteral("09:00:00"), QStringLiteral("10:00:01"), 9));
    tickAt(c.app, QTime(10, 0, 0));
    tickAt(c.app, QTime(10, 0, 1));
    QCOMPARE(c.frames(6), (Hex(On3) + Hex(Off3)).toHex(' '));
    c.app.window->scheduleRunner().modeFollowUpElapsed();
    QCOMPARE(c.frames(1), Hex("FF 01 00 07 00 63 6B").toHex(' '));
}

void ScheduleTest::untickedRowsNeverFireAndModeNoneSendsNoFollowUp() {
    Connected c;
    QVERIFY(c.start());
    QVERIFY(armRow(c.app, 10, QStringLiteral("08:00:00"), QStringLiteral("09:00:00"), 0));
    QVERIFY(armRow(c.app, 11, QStringLiteral("08:00:00"), QStringLiteral("09:00:00"), 3));
    // Both rows are due at 08:00:00. Exactly three frames mean that only the ticked row 10 fired,
    // and its mode 0 leaves the follow-up with nothing to send.
    c.app.window->scheduleModel().setTicked(11, false);
    tickAt(c.app, QTime(8, 0, 0));
    QCOMPARE(c.frames(3), Hex(On3).toHex(' '));
    c.app.window->scheduleRunner().modeFollowUpElapsed();
    QCOMPARE(c.nothing(), QByteArray());
    // Clearing the mark keeps the armed time, so ticking the row again needs no new edit.
    QCOMPARE(c.app.window->scheduleModel().armedOn(11), QStringLiteral("08:00:00"));

    // Ticked again, its time fires the next time the clock shows it.
    c.app.window->scheduleModel().setTicked(11, true);
    // The same second again: row 10 has fired already and stays silent, so the three frames are
    // row 11's.
    tickAt(c.app, QTime(8, 0, 0));
    QCOMPARE(c.frames(3), Hex(On3).toHex(' '));
}

void ScheduleTest::actionWithAnUnreadableAddressSendsNothingYetIsSpent() {
    Connected c;
    QVERIFY(c.start());
    QVERIFY(armRow(c.app, 6, QStringLiteral("07:00:00"), QStringLiteral("08:00:00"), 1));
    auto *address = c.app.child<QComboBox>(QStringLiteral("探照灯"));
    QVERIFY(typeInto(address, QStringLiteral("abc")));
    tickAt(c.app, QTime(7, 0, 0));
    QCOMPARE(c.nothing(), QByteArray());
    // The follow-up is started although no frame could be built, so the timer does not prove that
    // anything was sent.
    QVERIFY(c.app.timer("CommandApply_3定时1000")->isActive());
    QVERIFY(typeInto(address, QStringLiteral("01")));
    // With a readable address the same second is ticked again and still sends nothing: the action
    // was used up by the first attempt.
    tickAt(c.app, QTime(7, 0, 0));
    QCOMPARE(c.nothing(), QByteArray());
}

void ScheduleTest::actionTheLinkCouldNotCarryGoesOutLateOnceTheLinkIsBack_data() {
    QTest::addColumn<bool>("firesFirst"); // the row fires, then the link is lost
    QTest::addColumn<QTime>("lost");
    QTest::addColumn<bool>("again");
    // The second row loses the link 10 s after sending and expects the action again; the third
    // loses it after 60 s and does not. The limit lies between them, at the 30 s that the test of
    // late actions uses.
    QTest::newRow("due while the peer is away") << false << QTime(18, 29, 0) << true;
    QTest::newRow("lost 10 s after it went out") << true << QTime(18, 30, 10) << true;
    QTest::newRow("lost long after it went out") << true << QTime(18, 31, 0) << false;
}

void ScheduleTest::actionTheLinkCouldNotCarryGoesOutLateOnceTheLinkIsBack() {
    QFETCH(bool, firesFirst);
    QFETCH(QTime, lost);
    QFETCH(bool, again);
    Connected c;
    QVERIFY(c.start());
    QVERIFY(armRow(c.app, 4, QStringLiteral("18:30:00"), QStringLiteral("06:00:00"), 2));
    tickAt(c.app, QTime(18, 0, 0));
    if (firesFirst) {
        tickAt(c.app, QTime(18, 30, 0));
        QCOMPARE(c.frames(3), Hex(On3).toHex(' '));
        c.app.window->scheduleRunner().modeFollowUpElapsed();
        QCOMPARE(c.frames(1), Hex("FF 01 00 4F 01 01 52").toHex(' '));
    }
    tickAt(c.app, lost);
    c.peer.goAway();
    const LinkController &link = c.app.window->linkController();
    // The loss is noticed through the event loop, so the state is awaited before the clock goes
    // on. Otherwise the armed second could pass while the link still counted as up.
    QTRY_COMPARE(link.state(), LinkController::State::NetworkRebuilding);
    // Every second up to 18:32:00 is ticked, so in the first case 18:30:00 passes with the link
    // down.
    for (QTime t = lost; t <= QTime(18, 32, 0); t = t.addSecs(1))
        tickAt(c.app, t);

    // Back: the link is rebuilt by itself.
    QSignalSpy shown(&c.app.window->commLog(), &CommLog::textChanged);
    QVERIFY(c.peer.comeBack());
    QTRY_COMPARE_WITH_TIMEOUT(link.state(), LinkController::State::NetworkConnected, 10000);
    // The rebuilt link is a new connection; the peer has to take it before frames can be read from
    // it.
    QVERIFY(c.peer.takeNextClient());
    if (!again) {
        QCOMPARE(c.nothing(), QByteArray());
        return;
    }
    QCOMPARE(c.frames(3), Hex(On3).toHex(' '));
    QVERIFY(Showed(shown, QStringLiteral("-->定时补发：04 开：18:30:00")));
    QVERIFY(JournalHolds(c.app, QStringLiteral(" 定时补发 04 开：18:30:00\n")));
    // A late action brings its mode follow-up with it, just as one on time does.
    c.app.window->scheduleRunner().modeFollowUpElapsed();
    QCOMPARE(c.frames(1), Hex("FF 01 00 4F 01 01 52").toHex(' '));
    // Once: the next ticks do not send it again.
    tickAt(c.app, QTime(18, 32, 1));
    QCOMPARE(c.nothing(), QByteArray());
}

void ScheduleTest::clockSteppedOverTheArmedSecondAndBackFiresOnce() {
    Connected c;
    QVERIFY(c.start());
    QVERIFY(armRow(c.app, 3, QStringLiteral("18:30:00"), QStringLiteral("06:00:00"), 9));
    QSignalSpy shown(&c.app.window->commLog(), &CommLog::textChanged);
    tickAt(c.app, QTime(18, 29, 58));
    // The clock jumps 7 s, from 18:29:58 to 18:30:05, and never shows 18:30:00. The row fires all
    // the same, marked as late.
    tickAt(c.app, QTime(18, 30, 5)); // the clock set forward over 18:30:00
    QCOMPARE(c.frames(3), Hex(On3).toHex(' '));
    QVERIFY(Showed(shown, QStringLiteral("-->定时补发：03 开：18:30:00")));
    c.app.window->scheduleRunner().modeFollowUpElapsed();
    QCOMPARE(c.frames(1), Hex("FF 01 00 07 00 63 6B").toHex(' '));

    // Set back and through the second once more: nothing again.
    for (QTime t(18, 29, 0); t <= QTime(18, 31, 0); t = t.addSecs(1))
        tickAt(c.app, t);
    // The loop has gone through 18:30:00 exactly, on the same date, so silence here means that the
    // row remembers having fired.
    QCOMPARE(c.nothing(), QByteArray());
}

// Rows that fell due while the device was away go out one a second once it
// is back; the link is lost again 31 s after they were handed over. Those
// that went out within the 30 s before the loss go out again, once.
void ScheduleTest::lateActionsLostSoonAfterTheyWentOutGoOutAgain() {
    // The link made again is lost within seconds.
    Connected c(LossHost, ShortPauseAfterBriefLinks);
    QVERIFY(c.start());
    // Rows 1, 2 and 3 get 18:30:01, 18:30:02 and 18:30:03 with mode 0, so every frame read later
    // belongs to an on action and none to a mode.
    for (int row = 1; row <= 3; ++row)
        QVERIFY(armRow(c.app, row, QStringLiteral("18:30:0%1").arg(row), QStringLiteral("06:00:00"),
                       0));
    tickAt(c.app, QTime(18, 29, 0));
    const LinkController &link = c.app.window->linkController();
    c.peer.goAway();
    QTRY_COMPARE(link.state(), LinkController::State::NetworkRebuilding);
    for (QTime t(18, 29, 1); t <= QTime(18, 31, 0); t = t.addSecs(1))
        tickAt(c.app, t);

    QVERIFY(c.peer.comeBack());
    QTRY_COMPARE_WITH_TIMEOUT(link.state(), LinkController::State::NetworkConnected, 10000);
    QVERIFY(c.peer.takeNextClient());
    // Row 1 goes out when the link returns at 18:31:00. Each tick with its elapsed follow-up then
    // brings the next, so row 2 leaves at 18:31:01 and row 3 at 18:31:02.
    for (int second = 1; second <= 3; ++second) {
        QCOMPARE(c.frames(3), Hex(On3).toHex(' '));
        tickAt(c.app, QTime(18, 31, second));
        c.app.window->scheduleRunner().modeFollowUpElapsed();
    }
    // Running on to 18:31:31 makes the actions 31, 30 and 29 s old when the link is lost. Rows 2
    // and 3 lie within the 30 s and are repeated; row 1 is not.
    for (int second = 4; second <= 31; ++second)
        tickAt(c.app, QTime(18, 31, second));

    // Lost at 18:31:31, and rebuilt by itself.
    QSignalSpy restored(&link, &LinkController::linkRestored);
    c.peer.closeClient();
    QTRY_COMPARE_WITH_TIMEOUT(restored.size(), 1, 10000);
    QVERIFY(c.peer.takeNextClient());
    QCOMPARE(c.frames(3), Hex(On3).toHex(' '));
    tickAt(c.app, QTime(18, 31, 32));
    c.app.window->scheduleRunner().modeFollowUpElapsed();
    QCOMPARE(c.frames(3), Hex(On3).toHex(' '));
    c.app.window->scheduleRunner().modeFollowUpElapsed();
    QCOMPARE(c.nothing(), QByteArray());
    const QStringList events = JournalEvents(c.app);
    // Walks back to just after the last entry of a restored link, so that the late entries of the
    // first return are not counted.
    qsizetype back = events.size();
    while (back > 0 && !events[back - 1].startsWith(QStringLiteral("链路恢复 ")))
        --back;
    const QStringList again = events.mid(back).filter(QRegularExpression("^定时补发 "));
    QCOMPARE(again, (QStringList{"定时补发 02 开：18:30:02", "定时补发 03 开：18:30:03"}));
}

// A device server that accepts every connection and resets it at once,
// while late actions wait: nothing is recorded as sent or carried out that
// never left, and each action goes out once the device is back.
void ScheduleTest::recordClaimsNothingThatAResettingPeerNeverTook() {
    // Built without Connected, so the follow-up timers are not blocked and run in real time here.
    AppFixture app({}, GbkCodec, ShortPauseAfterBriefLinks);
    TcpPeer peer(LossHost);
    QVERIFY(connectNetwork(app, peer, LossHost));
    QVERIFY(typeInto(app.child<QComboBox>(QStringLiteral("探照灯")), QStringLiteral("01")));
    QVERIFY(armRow(app, 1, QStringLiteral("18:30:00"), QStringLiteral("06:00:00"), 0));
    QVERIFY(armRow(app, 2, QStringLiteral("18:30:05"), QStringLiteral("06:00:00"), 0));
    tickAt(app, QTime(18, 29, 0));
    const ShownEntries shown(app.window->commLog());
    const LinkController &link = app.window->linkController();
    peer.goAway();
    QTRY_COMPARE(link.state(), LinkController::State::NetworkRebuilding);
    for (QTime t(18, 29, 1); t <= QTime(18, 31, 0); t = t.addSecs(1))
        tickAt(app, t);
    {
        // Takes over the address the peer has left. The enclosing block ends its life, and so its
        // listening, before the peer comes back to the same address.
        ResettingPeer resetting(LossHost, app.window->networkLink().socket());
        QVERIFY(resetting.listening());
        // One reset is not enough by itself: the program must also have noticed it and be
        // rebuilding, or the wait that follows would start too early.
        QTRY_VERIFY_WITH_TIMEOUT(resetting.resets() >= 1 &&
                                     link.state() == LinkController::State::NetworkRebuilding,
                                 10000);
        // The follow-up's second, had anything gone out meanwhile.
        QTest::qWait(1200);
    }
    QVERIFY(peer.comeBack());
    QTRY_COMPARE_WITH_TIMEOUT(link.state(), LinkController::State::NetworkConnected, 10000);
    QVERIFY(peer.takeNextClient());
    // Two actions of three frames are 42 bytes. The second goes out only after a real second, so
    // the read is given more time.
    QCOMPARE(peer.read(6 * 7, 5000).toHex(' '), (Hex(On3) + Hex(On3)).toHex(' '));

    // The journal: a late note and a frame only while the link is up, and
    // each note followed by its three frames.
    const QStringList events = JournalEvents(app);
    // Follows the link's state through the journal. The entries for connected and restored also
    // begin with 链路, so they are tested before the general case, which counts every other link
    // entry as down.
    bool up = false;
    QStringList untrue;
    for (qsizetype i = 0; i < events.size(); ++i) {
        const QString &event = events[i];
        if (event.startsWith(QStringLiteral("链路接通")) ||
            event.startsWith(QStringLiteral("链路恢复")))
            up = true;
        else if (event.startsWith(QStringLiteral("链路")))
            up = false;
        else if (event.startsWith(QStringLiteral("发送(")) && !up)
            untrue << event + QStringLiteral(" (link down)");
        if (!event.startsWith(QStringLiteral("定时补发 ")))
            continue;
        if (!up)
            untrue << event + QStringLiteral(" (link down)");
        // A note too near the end of the journal gives fewer than three entries here and is
        // reported as well.
        if (events.mid(i + 1, 3).filter(QStringLiteral("发送(定时补发) ")).size() != 3)
            untrue << event + QStringLiteral(" (without its frames)");
    }
    // Comparing with an empty list, instead of checking a flag, prints the offending entries when
    // the test fails.
    QCOMPARE(untrue, QStringList());
    QCOMPARE(events.count(QStringLiteral("定时补发 01 开：18:30:00")), 1);
    QCOMPARE(events.count(QStringLiteral("定时补发 02 开：18:30:05")), 1);
    // The log panel: each late note followed by a frame sent.
    for (qsizetype i = 0; i < shown.entries.size(); ++i) {
        // value() gives an empty string past the end of the list, so a late note standing last
        // fails the check instead of reading out of bounds.
        if (shown.entries[i].startsWith(LateActionLabel))
            QVERIFY2(shown.entries.value(i + 1).startsWith(CommLog::SentLabel),
                     qPrintable(shown.entries.mid(i, 2).join(QStringLiteral(" | "))));
    }
}

void ScheduleTest::actionAtItsTimeIsNamedInTheJournalBeforeItsFrames() {
    Connected c(LossHost);
    QVERIFY(c.start());
    QVERIFY(armRow(c.app, 4, QStringLiteral("18:30:00"), QStringLiteral("06:00:00"), 2));
    tickAt(c.app, QTime(18, 30, 0));
    QCOMPARE(c.frames(3), Hex(On3).toHex(' '));
    const QStringList events = JournalEvents(c.app);
    const qsizetype named = events.indexOf(QStringLiteral("定时 04 开：18:30:00"));
    // indexOf gives -1 when the entry is missing. Zero is refused too, since connecting comes
    // before the row fires and has entries of its own.
    QVERIFY(named > 0);
    QCOMPARE(events.mid(named + 1, 3),
             QStringList(3, QStringLiteral("发送(定时) FF 01 02 00 00 00 03")));
}

void ScheduleTest::timeTypedAtAPersonsPaceReachesTheRowAndIsCheckedWhenDone() {
    AppFixture app;
    // Real boxes take the focus as they would from an operator, which a message that is only
    // recorded would not do.
    app.messages.realBoxes = true;
    QVERIFY(app.showActive());
    QVERIFY(openRow(app, 7));
    ScheduleEditor &editor = app.window->scheduleEditor();
    auto *on = editor.findChild<QLineEdit *>(QStringLiteral("开_00"));
    auto *off = editor.findChild<QLineEdit *>(QStringLiteral("关_00"));
    QVERIFY(clickInto(on));
    // Selecting everything first lets the typed text replace the old instead of being inserted
    // into it.
    QVERIFY(pressKey(Qt::Key_A, Qt::ControlModifier));
    // A key every 120 ms, as an operator types: no box comes between.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("18:30:00"), {}, 120);
    QCOMPARE(on->text(), QStringLiteral("18:30:00"));
    // On the way the box held unfinished times such as "18:3"; none of them may raise a warning.
    QVERIFY(app.messages.shown.isEmpty());

    // Done with the box: a date warns once, and the operator is back in it.
    QVERIFY(pressKey(Qt::Key_Tab));
    QVERIFY(clickInto(off));
    QVERIFY(pressKey(Qt::Key_A, Qt::ControlModifier));
    QVERIFY(typeKeys(QStringLiteral("2024-01-01")));
    QVERIFY(pressKey(Qt::Key_Tab));
    // The warning comes through the event loop after the focus has left the box, hence the waiting
    // compare here and for the focus below.
    QTRY_COMPARE(app.messages.shown.size(), 1);
    QCOMPARE(app.messages.shown.at(0).owner.data(), &editor);
    QTRY_COMPARE(QApplication::focusWidget(), off);
    QVERIFY(editor.isActiveWindow());
    QCOMPARE(off->text(), QStringLiteral("2024-01-01"));

    // A plain time of day is written out in full.
    QVERIFY(pressKey(Qt::Key_A, Qt::ControlModifier));
    QVERIFY(typeKeys(QStringLiteral("6:00")));
    // The box is still being edited when the button is clicked, so this also proves that closing
    // completes the time: "6:00" becomes 06:00:00 both in the row's text and in the armed time.
    QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("退出配置")), Qt::LeftButton);
    QCOMPARE(app.window->scheduleModel().rowText(7),
             QStringLiteral("07 开：18:30:00   关：06:00:00   运动模式：无巡航"));
    QCOMPARE(app.window->scheduleModel().armedOff(7), QStringLiteral("06:00:00"));
    // Gives a second warning time to appear before the count is checked again.
    QTest::qWait(50);
    QCOMPARE(app.messages.shown.size(), 1);
}

void ScheduleTest::keyboardAloneOpensEditsAndKeepsTheEditedRowCurrent() {
    AppFixture app;
    QVERIFY(app.showActive());
    ScheduleList &list = app.window->scheduleList();
    ScheduleEditor &editor = app.window->scheduleEditor();
    list.setFocus(Qt::TabFocusReason);
    // Home gives a known start at row 0, so five steps down end on row 5 whatever was current
    // before.
    QVERIFY(pressKey(Qt::Key_Home));
    for (int i = 0; i < 5; ++i)
        QVERIFY(pressKey(Qt::Key_Down));
    QVERIFY(pressKey(Qt::Key_Return));
    QVERIFY(editor.isVisible());
    QVERIFY(waitUntilActive(&editor));
    QCOMPARE(app.window->Shuangjihang(), 5);

    // Escape leaves as the title bar's close does: nothing written.
    QVERIFY(pressKey(Qt::Key_Escape));
    QVERIFY(!editor.isVisible());
    QCOMPARE(app.window->scheduleModel().rowText(5),
             QStringLiteral("05 开：00:00:00   关：00:00:00   自动巡航：NO"));
    QVERIFY(app.showActive());

    // Again, with keypad Enter, and 确定 from the keyboard.
    list.setFocus(Qt::TabFocusReason);
    // No arrow keys this time: Enter opens row 5 only if leaving with Escape kept it current.
    QVERIFY(pressKey(Qt::Key_Enter, Qt::KeypadModifier));
    QVERIFY(waitUntilActive(&editor));
    QVERIFY(clickInto(editor.findChild<QLineEdit *>(QStringLiteral("开_00"))));
    QVERIFY(pressKey(Qt::Key_A, Qt::ControlModifier));
    QVERIFY(typeKeys(QStringLiteral("19:00:00")));
    // Shift+Tab from the first control wraps round to the last.
    QVERIFY(pressKey(Qt::Key_Backtab)); // to 确定, the last control
    QCOMPARE(QApplication::focusWidget(),
             editor.findChild<QPushButton *>(QStringLiteral("退出配置")));
    QVERIFY(pressKey(Qt::Key_Return));
    QVERIFY(!editor.isVisible());
    QCOMPARE(app.window->scheduleModel().rowText(5),
             QStringLiteral("05 开：19:00:00   关：00:00:00   运动模式：无巡航"));

    // The edited row stays the current one: Space clears its own mark.
    QVERIFY(app.showActive());
    list.setFocus(Qt::OtherFocusReason);
    QCOMPARE(list.currentIndex().row(), 5);
    QVERIFY(list.selectionModel()->isRowSelected(5, {}));
    QVERIFY(app.window->scheduleModel().isTicked(5));
    QVERIFY(pressKey(Qt::Key_Space));
    QVERIFY(!app.window->scheduleModel().isTicked(5));
    // Space acts on the current row. No mark being left shows that it cleared the edited row's and
    // set none elsewhere.
    QCOMPARE(app.window->scheduleModel().ticks().count(true), 0);
}

// The README's steps row after row: opened, the keys go into 开 and replace
// its text, Tab leads to 关, Return there presses 确定.
void ScheduleTest::eachRowIsTypedIntoAsTheFirstWasAndShowsItsOwnTimes() {
    AppFixture app;
    QVERIFY(app.showActive());
    ScheduleEditor &editor = app.window->scheduleEditor();
    auto *ok = editor.findChild<QPushButton *>(QStringLiteral("退出配置"));
    auto *rowName = editor.findChild<QLabel *>(QStringLiteral("LblRow"));
    constexpr int PaceMs = 60; // a key every 120 ms

    QVERIFY(openRow(app, 2));
    QVERIFY(typeKeys(QStringLiteral("18:30"), PaceMs));
    QVERIFY(pressKey(Qt::Key_Tab));
    QVERIFY(typeKeys(QStringLiteral("6:00"), PaceMs));
    // The click is placed near the left edge, as Qt would otherwise aim at the middle of the
    // widget.
    QTest::mouseClick(editor.modeBox(2), Qt::LeftButton, {}, QPoint(8, 12));
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!editor.isVisible());
    QVERIFY(app.showActive());

    QVERIFY(openRow(app, 4));
    QCOMPARE(rowName->text(), QStringLiteral("编辑第 04 行"));
    QCOMPARE(editor.windowTitle(), QStringLiteral("定时配置"));
    QVERIFY(typeKeys(QStringLiteral("19:00:00"), PaceMs));
    QVERIFY(pressKey(Qt::Key_Tab));
    QVERIFY(typeKeys(QStringLiteral("07:00:00"), PaceMs));
    QVERIFY(pressKey(Qt::Key_Return));
    QVERIFY(!editor.isVisible());
    ScheduleModel &schedule = app.window->scheduleModel();
    QCOMPARE(schedule.rowText(2),
             QStringLiteral("02 开：18:30:00   关：06:00:00   运动模式：巡迹二"));
    // Row 4 was edited straight after row 2 and no mode was chosen. It must not inherit 巡迹二 from
    // the edit before.
    QCOMPARE(schedule.rowText(4),
             QStringLiteral("04 开：19:00:00   关：07:00:00   运动模式：无巡航"));
    QCOMPARE(schedule.armedOn(4), QStringLiteral("19:00:00"));
    QVERIFY(app.showActive());

    // Row 2 again: its own times and mode, not the last edit's.
    QVERIFY(openRow(app, 2));
    QCOMPARE(rowName->text(), QStringLiteral("编辑第 02 行"));
    QCOMPARE(editor.onTimeText(), QStringLiteral("18:30:00"));
    QCOMPARE(editor.offTimeText(), QStringLiteral("06:00:00"));
    QVERIFY(editor.modeBox(2)->isChecked());
    QCOMPARE(editor.Yundongmoshi(), QStringLiteral("巡迹二"));
    QVERIFY(pressKey(Qt::Key_Escape));
    QCOMPARE(schedule.rowText(2),
             QStringLiteral("02 开：18:30:00   关：06:00:00   运动模式：巡迹二"));
}

void ScheduleTest::startUpLoadsMarksThenTextsAndTheAddress() {
    // The fixture is given this function to fill the state folder, since the files must exist when
    // the window loads them. Its result is kept in prepared.
    AppFixture app([](const QDir &dir) {
        QByteArray rows;
        // Only 50 rows are written; row 50 and those after it must keep their initial text.
        for (int i = 0; i < 50; ++i)
            rows += EncodeGbk(QStringLiteral("%1 开：08:00:00   关：09:00:00   运动模式：巡航")
                                  .arg(i, 2, 10, QLatin1Char('0')))
                        .value() +
                    "\r\n";
        return writeFile(dir, RowsFileName, rows) &&
               writeFile(dir, FlagsFileName, "True\r\nfalse\r\n-1\r\nyes\r\nTrue\r\n") &&
               writeFile(dir, AddressFileName, "10.1.2.20\r\nsecond line\r\n");
    });
    QVERIFY(app.prepared);
    ScheduleModel &list = app.window->scheduleModel();
    QCOMPARE(list.rowText(49), QStringLiteral("49 开：08:00:00   关：09:00:00   运动模式：巡航"));
    QCOMPARE(list.rowText(50), QStringLiteral("50 开：00:00:00   关：00:00:00   自动巡航：NO"));
    // "True" and "-1" set a mark, "false" does not. From "yes", which is neither, nothing more is
    // taken: the fifth line says True, yet row 4 stays unticked.
    QCOMPARE(list.ticks().mid(0, 5), (QList<bool>{true, false, true, false, false}));
    QCOMPARE(app.child<QLineEdit>(QStringLiteral("设备IP"))->text(), QStringLiteral("10.1.2.20"));
    QCOMPARE(app.window->scheduleEditor().Yundongmoshi(), QStringLiteral("无巡航"));
    QVERIFY(app.window->scheduleEditor().isHidden());
    QVERIFY(app.messages.texts.isEmpty());

    // The ticked rows are armed from their texts and fire: with no link
    // yet, their actions wait for one.
    QVERIFY(list.isArmed(0) && list.isArmed(2) && !list.isArmed(1));
    tickAt(app, QTime(8, 0, 0));
    QCOMPARE(app.window->commLog().text(), QString());
    // Rows 0 and 2 are ticked and due at 08:00:00, so two actions are held. The log stays empty
    // because nothing has been sent.
    QCOMPARE(app.window->scheduleRunner().scheduler().held().size(), 2);
}

void ScheduleTest::exitClosesTheLinkAndWritesTheFilesByteForByte() {
    Connected c;
    QVERIFY(c.start());
    c.app.window->scheduleModel().setTicked(3, true);
    click(c.app, "CmdExit");
    QCOMPARE(c.app.ended, 1);
    // Checked on the peer's side, which proves that the connection really was closed and not
    // merely forgotten.
    QTRY_COMPARE(c.peer.client()->state(), QAbstractSocket::UnconnectedState);

    QCOMPARE(c.app.stateFile(AddressFileName), Host.toLatin1() + "\r\n");
    const QList<QByteArray> rows = c.app.stateFile(RowsFileName).split('\n');
    // Splitting at the line feed leaves the CR on each piece and gives one empty piece after the
    // last line: 99 + 1 = 100.
    QCOMPARE(rows.size(), 100); // 99 lines and nothing after the last CR LF
    QCOMPARE(rows[0],
             EncodeGbk(QStringLiteral("00 开：00:00:00   关：00:00:00   自动巡航：NO")).value() +
                 "\r");
    // GBK takes two bytes for each Chinese character and full-width colon. Hence 3 + 4 + 8 + 3 for
    // the number, 开： and its time with the spaces, 4 + 8 + 3 for 关：, and 10 + 2 for the mode: 45,
    // and 46 with the CR.
    QCOMPARE(rows[0].size(), 46); // 45 bytes of GBK and the CR
    QCOMPARE(rows[99], QByteArray());
    const QByteArray flags = c.app.stateFile(FlagsFileName);
    // The one True is the fourth line, which is row 3, as rows count from 0.
    QVERIFY(flags.startsWith("False\r\nFalse\r\nFalse\r\nTrue\r\nFalse\r\n"));
    QCOMPARE(flags.count("\r\n"), 99);
}

void ScheduleTest::exitThatCannotWriteTellsWhichFilesAndStillEnds() {
    AppFixture app;
    QVERIFY(app.folder.remove()); // the folder is gone when the operator leaves
    click(app, "CmdExit");
    // One message covers all the files. The program still ends, so a folder that is gone cannot
    // hold the operator in the window.
    QCOMPARE(app.messages.texts, QStringList{NothingSavedMessage});
    QCOMPARE(app.ended, 1);
}

void ScheduleTest::filesMissingFromTheStateFolderAreReadFromTheStartingFolder() {
    QTemporaryDir shipped;
    QTemporaryDir state;
    const QByteArray shippedRows =
        EncodeGbk(QStringLiteral("00 开：08:00:00   关：09:00:00   运动模式：巡航")).value() +
        "\r\n";
    QVERIFY(writeFile(QDir(shipped.path()), RowsFileName, shippedRows));
    QVERIFY(writeFile(QDir(shipped.path()), FlagsFileName, "true\r\n"));
    QVERIFY(writeFile(QDir(shipped.path()), AddressFileName, "127.0.2.40\r\n"));
    // Only the address lies in both folders. Each file is looked for separately, so the address
    // comes from the state folder, .41 and not .40, while the rows and flags come from the other.
    QVERIFY(writeFile(QDir(state.path()), AddressFileName, "127.0.2.41\r\n"));

    // The services hold pointers to these two, so they are declared before the window and
    // destroyed after it.
    RecordingMessages messages;
    FakeClock clock;
    MainWindowServices services;
    services.messages = &messages;
    services.clock = &clock;
    services.stateFolder = state.path();
    services.startingFolder = shipped.path();
    // Does nothing, so that CmdExit() returns and the saved files can be looked at.
    services.endProgram = [] {};
    MainWindow window(services);
    QCOMPARE(window.scheduleModel().rowText(0),
             QStringLiteral("00 开：08:00:00   关：09:00:00   运动模式：巡航"));
    QVERIFY(window.scheduleModel().isTicked(0));
    QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("设备IP"))->text(),
             QStringLiteral("127.0.2.41"));

    window.CmdExit();
    QVERIFY(messages.texts.isEmpty());
    const QDir saved(state.path());
    QVERIFY(QFile::exists(saved.filePath(RowsFileName)));
    QCOMPARE(LoadFlagsFile(saved.filePath(FlagsFileName), 1), QList<bool>{true});
    // What was shipped stays as it was.
    QFile rows(QDir(shipped.path()).filePath(RowsFileName));
    QVERIFY(rows.open(QIODevice::ReadOnly));
    QCOMPARE(rows.readAll(), shippedRows);
}

void ScheduleTest::terminationByTheSystemSavesLikeExit() {
    AppFixture app;
    // The address box is disabled until the network is chosen, so this must come before the
    // typing.
    QVERIFY(chooseTransport(app, QStringLiteral("网络")));
    QVERIFY(typeInto(app.child<QLineEdit>(QStringLiteral("设备IP")), QStringLiteral("127.0.0.1")));
    ::raise(SIGTERM);
    // A signal without a handler would have ended the test program. The saving and ending run from
    // the event loop, hence the wait.
    QTRY_COMPARE(app.ended, 1);
    QCOMPARE(app.stateFile(AddressFileName), QByteArray("127.0.0.1\r\n"));
    QVERIFY(QFile::exists(app.statePath(RowsFileName)));
}

QTEST_MAIN(ScheduleTest)
#include "tst_schedule.moc"
