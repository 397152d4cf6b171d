/*
 * Drives ScheduledActions without a real link or real waiting. Its sender callback turns what it
 * is given into bytes and appends them to m_sent, with the origin going to m_origins, so a test
 * can compare the whole history of frames. An action sends three frames at once and starts one of
 * two timers; the test then calls the matching elapse step by hand to get the follow-up frame.
 * Actions handed over as a DueAction can also queue behind a late one, and then an elapse step
 * starts the next in line as well.
 */
#include "hextext.h"
#include "schedule/scheduledactions.h"
#include "schedule/schedulemodel.h"

#include <QTest>

using namespace tarvelo;
using tarvelo::testing::Hex;

namespace {

// Long enough that the timers never fire by themselves during a test: the
// tests elapse them by calling the elapse steps.
constexpr int NeverDuringATest = 24 * 60 * 60 * 1000;

// The times have two colons each, which keeps the mode name in the piece of the row text that is
// read as the mode.
QString RowWithMode(int row, const QString &modeName) {
    return EditedRowText(row, QStringLiteral("18:30:00"), QStringLiteral("06:00:00"), modeName);
}

// The last byte is the sum of those between it and FF, here 01 + 02 = 03. The longer frames below
// follow the same sum: 01 + 4F + 01 + 01 = 52 in hex.
const QByteArray OnFrame = Hex("FF 01 02 00 00 00 03");
const QByteArray OffFrame = Hex("FF 01 04 00 00 00 05");

} // namespace

class ScheduledActionsTest : public QObject {
    Q_OBJECT
private slots:
    void init();

    void modeAsksForItsFollowUp_data();
    void modeAsksForItsFollowUp();

    void onActionSendsThreeOnFramesThenTheRowsMotion();
    void offActionSendsThreeOffFramesThenAStop();
    void modeWithoutMotionSendsNoFollowUp();
    void pendingFollowUpIsNeitherRestartedNorDoubled();
    void followUpSendsTheModeOfTheRowThatFiredLast();
    void followUpGoesOutAsTheActionThatStartedItsTimer();
    void lateActionsGoOneAtATimeEachWithItsOwnFollowUp();
    void whatWaitsWhenTheLinkGoesDownIsHandedBack();

private:
    // The timers are declared before m_actions, which keeps using them after construction. Members
    // are destroyed in reverse order, so the timers outlive it.
    QTimer m_modeTimer;
    QTimer m_stopTimer;
    QByteArray m_sent;
    QList<FrameOrigin> m_origins;
    std::unique_ptr<ScheduledActions> m_actions;
};

// Qt Test calls this before each test function and each data row. The timers belong to the test
// object and are shared by all tests, so a follow-up left pending by one test has to be stopped
// before the next.
void ScheduledActionsTest::init() {
    for (QTimer *timer : {&m_modeTimer, &m_stopTimer}) {
        timer->stop();
        timer->setInterval(NeverDuringATest);
    }
    m_sent.clear();
    m_origins.clear();
    // The window completes each frame with the device address, 1 here.
    m_actions = std::make_unique<ScheduledActions>(
        m_modeTimer, m_stopTimer, [this](const FrameBuilder &build, FrameOrigin origin) {
            m_sent += FrameBytes(build(1));
            m_origins << origin;
        });
}

void ScheduledActionsTest::modeAsksForItsFollowUp_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("frame"); // empty: nothing is sent
    QTest::newRow("no motion") << 0 << QByteArray();
    QTest::newRow("track one is track 0") << 1 << Hex("FF 01 00 4F 01 00 51");
    QTest::newRow("track two is track 1") << 2 << Hex("FF 01 00 4F 01 01 52");
    QTest::newRow("track eight is track 7") << 8 << Hex("FF 01 00 4F 01 07 58");
    QTest::newRow("cruise") << 9 << Hex("FF 01 00 07 00 63 6B");
    QTest::newRow("above cruise") << 10 << QByteArray();
    QTest::newRow("below no motion") << -1 << QByteArray();
}

void ScheduledActionsTest::modeAsksForItsFollowUp() {
    QFETCH(int, mode);
    QFETCH(QByteArray, frame);
    // A mode without motion gives an empty builder rather than an empty frame, so the builder is
    // tested before it is called. Codes outside 0 to 9 behave like 0.
    const FrameBuilder build = ModeFollowUp(mode);
    QCOMPARE(bool(build), !frame.isEmpty());
    if (build)
        QCOMPARE(FrameBytes(build(1)), frame);
}

void ScheduledActionsTest::onActionSendsThreeOnFramesThenTheRowsMotion() {
    // The row text is the source of the mode: 巡迹二 is read back as code 2, whose follow-up carries
    // track number 1.
    m_actions->carryOut({4, ScheduleAction::On}, RowWithMode(4, QStringLiteral("巡迹二")));
    QCOMPARE(m_sent, OnFrame.repeated(3));
    QCOMPARE(m_actions->Moshi(), 2);
    QVERIFY(m_modeTimer.isActive());
    QVERIFY(!m_stopTimer.isActive());

    m_actions->modeFollowUpElapsed();
    QCOMPARE(m_sent, OnFrame.repeated(3) + Hex("FF 01 00 4F 01 01 52"));
    QVERIFY(!m_modeTimer.isActive());
}

void ScheduledActionsTest::offActionSendsThreeOffFramesThenAStop() {
    // The row's mode is cruise on purpose: an off action must still be followed by a stop, not by
    // the motion.
    m_actions->carryOut({0, ScheduleAction::Off}, RowWithMode(0, QStringLiteral("巡航")));
    QCOMPARE(m_sent, OffFrame.repeated(3));
    QVERIFY(m_stopTimer.isActive());
    QVERIFY(!m_modeTimer.isActive());

    m_actions->stopFollowUpElapsed();
    QCOMPARE(m_sent, OffFrame.repeated(3) + Hex("FF 01 00 00 00 00 01"));
    QVERIFY(!m_stopTimer.isActive());
}

void ScheduledActionsTest::modeWithoutMotionSendsNoFollowUp() {
    // An initial row ends in NO, which reads as mode 0, so elapsing adds nothing to the three on
    // frames.
    m_actions->carryOut({3, ScheduleAction::On}, InitialRowText(3));
    m_actions->modeFollowUpElapsed();
    QCOMPARE(m_sent, OnFrame.repeated(3));
    QVERIFY(!m_modeTimer.isActive());
}

void ScheduledActionsTest::pendingFollowUpIsNeitherRestartedNorDoubled() {
    m_actions->carryOut({1, ScheduleAction::On}, RowWithMode(1, QStringLiteral("巡航")));
    // A running QTimer keeps its id until it is stopped or started again, so an unchanged id shows
    // that the second action left the timer alone.
    const int pending = m_modeTimer.timerId();
    m_actions->carryOut({2, ScheduleAction::On}, RowWithMode(2, QStringLiteral("巡航")));
    // Restarting would give the timer a new id and push the follow-up back.
    QCOMPARE(m_modeTimer.timerId(), pending);
    QCOMPARE(m_sent, OnFrame.repeated(6));

    m_actions->modeFollowUpElapsed();
    QCOMPARE(m_sent, OnFrame.repeated(6) + Hex("FF 01 00 07 00 63 6B"));
}

void ScheduledActionsTest::followUpSendsTheModeOfTheRowThatFiredLast() {
    m_actions->carryOut({0, ScheduleAction::On}, RowWithMode(0, QStringLiteral("巡迹二")));
    // The off action replaces the remembered mode 2 with its own row's 9, so the mode timer
    // started by row 0 sends cruise instead of track two.
    m_actions->carryOut({98, ScheduleAction::Off}, RowWithMode(98, QStringLiteral("巡航")));
    m_actions->modeFollowUpElapsed();
    m_actions->stopFollowUpElapsed();
    QCOMPARE(m_sent, OnFrame.repeated(3) + OffFrame.repeated(3) + Hex("FF 01 00 07 00 63 6B") +
                         Hex("FF 01 00 00 00 00 01"));
}

void ScheduledActionsTest::followUpGoesOutAsTheActionThatStartedItsTimer() {
    using O = FrameOrigin;
    const QString row = RowWithMode(0, QStringLiteral("巡航"));
    // Row 0 starts the mode timer, so its late origin sticks to that follow-up although row 1
    // fires on time before it elapses. The off action starts the other timer with its own origin.
    // In the expected list, nine action frames come first, then the two follow-ups.
    m_actions->carryOut({0, ScheduleAction::On}, row, O::LateSchedule);
    m_actions->carryOut({1, ScheduleAction::On}, row, O::Schedule);
    m_actions->carryOut({2, ScheduleAction::Off}, row, O::Schedule);
    m_actions->modeFollowUpElapsed();
    m_actions->stopFollowUpElapsed();
    QCOMPARE(m_origins, (QList<O>{O::LateSchedule, O::LateSchedule, O::LateSchedule, O::Schedule,
                                  O::Schedule, O::Schedule, O::Schedule, O::Schedule, O::Schedule,
                                  O::LateSchedule, O::Schedule}));
}

void ScheduledActionsTest::lateActionsGoOneAtATimeEachWithItsOwnFollowUp() {
    const QDateTime day(QDate(2024, 2, 3), QTime(0, 0));
    const auto due = [&](int row, ScheduleAction::Kind kind, const QString &mode, bool late) {
        return DueAction{{row, kind}, day.addSecs(row * 60), RowWithMode(row, mode), late};
    };
    QStringList noticed;
    // Records the row and the number of whole seven-byte frames sent so far, which shows where in
    // the sequence the notice came.
    m_actions->setLateNotice([&](const DueAction &action) {
        noticed << QStringLiteral("%1 %2").arg(action.action.row).arg(m_sent.size() / 7);
    });
    const QByteArray track1 = Hex("FF 01 00 4F 01 01 52");
    const QByteArray stop = Hex("FF 01 00 00 00 00 01");

    // Only the first goes out now. The other two wait until its follow-up is done, so neither can
    // overwrite its mode.
    m_actions->carryOut(due(1, ScheduleAction::On, QStringLiteral("巡迹二"), true));
    m_actions->carryOut(due(3, ScheduleAction::Off, QStringLiteral("巡航"), true));
    // On time, but after those that wait.
    m_actions->carryOut(due(5, ScheduleAction::On, QStringLiteral("巡航"), false));
    QCOMPARE(m_sent, OnFrame.repeated(3));
    QCOMPARE(m_actions->waiting().size(), 2);

    // Row 1's own motion, not row 3's cruise; then row 3's off and stop.
    m_actions->modeFollowUpElapsed();
    // One elapse step did two things: it sent row 1's motion and then started row 3, which needs
    // the stop timer only.
    QCOMPARE(m_sent, OnFrame.repeated(3) + track1 + OffFrame.repeated(3));
    QVERIFY(!m_modeTimer.isActive());
    m_actions->stopFollowUpElapsed();
    QCOMPARE(m_sent,
             OnFrame.repeated(3) + track1 + OffFrame.repeated(3) + stop + OnFrame.repeated(3));
    m_actions->modeFollowUpElapsed();
    QCOMPARE(m_sent.right(7), Hex("FF 01 00 07 00 63 6B"));
    QVERIFY(m_actions->waiting().isEmpty());
    // Each late one is named just before its frames; the on-time one not.
    QCOMPARE(noticed, (QStringList{"1 0", "3 4"}));
    // Two late actions of three frames and one follow-up each make eight; the on-time action adds
    // four more.
    QCOMPARE(m_origins.mid(0, 8), QList<FrameOrigin>(8, FrameOrigin::LateSchedule));
    QCOMPARE(m_origins.mid(8), QList<FrameOrigin>(4, FrameOrigin::Schedule));
}

void ScheduledActionsTest::whatWaitsWhenTheLinkGoesDownIsHandedBack() {
    const QDateTime at(QDate(2024, 2, 3), QTime(18, 0));
    const DueAction first{{1, ScheduleAction::On}, at, RowWithMode(1, "巡航"), true};
    const DueAction second{{2, ScheduleAction::Off}, at.addSecs(5), RowWithMode(2, "巡航"), true};
    m_actions->carryOut(first);
    m_actions->carryOut(second);
    // Taking the list also empties it. The first action is already under way and keeps its
    // follow-up, but elapsing that no longer brings out the second, so no off frames are sent and
    // the stop timer stays idle.
    QCOMPARE(m_actions->takeWaiting(), QList<DueAction>{second});
    m_actions->modeFollowUpElapsed();
    QCOMPARE(m_sent, OnFrame.repeated(3) + Hex("FF 01 00 07 00 63 6B"));
    QVERIFY(!m_stopTimer.isActive());
}

// QTimer needs a core application for its event dispatcher, but nothing here needs a screen.
QTEST_GUILESS_MAIN(ScheduledActionsTest)
#include "tst_scheduledactions.moc"
