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

// What the owner of the actions hears, in order: "going 1 0" (row 1 named
// with 0 frames sent before it; "late" in front when it is late), "out 1",
// "back 1".
class Heard final : public ScheduledActions::Listener {
public:
    explicit Heard(const QByteArray &sent)
        : m_sent(sent) {}
    bool linkCarriesFrames() const override { return carries; }
    void goingOut(const DueAction &due) override {
        events << QStringLiteral("%1going %2 %3")
                      .arg(due.late ? "late " : "")
                      .arg(due.action.row)
                      .arg(m_sent.size() / 7);
    }
    void wentOut(const DueAction &due) override {
        events << QStringLiteral("out %1").arg(due.action.row);
    }
    void handedBack(const DueAction &due) override {
        events << QStringLiteral("back %1").arg(due.action.row);
    }

    bool carries = true;
    QStringList events;

private:
    const QByteArray &m_sent;
};

// What becomes of each frame handed to the send path, one letter each:
// S sent, N no link, F failed on the link, - no address.
std::optional<SendOutcome> OutcomeOf(QChar letter) {
    switch (letter.unicode()) {
    case 'S':
        return SendOutcome::Sent;
    case 'N':
        return SendOutcome::NoLink;
    case 'F':
        return SendOutcome::LinkFailed;
    default:
        return std::nullopt;
    }
}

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
    void actionFaresAsItsFramesDid_data();
    void actionFaresAsItsFramesDid();
    void actionHandedBackTakesThoseWaitingAndKeepsTheMode();

private:
    // The actions again, with a listener, and each frame's outcome taken
    // in turn from `outcomes` (S, N, F or -; sent once they run out).
    void listenWith(Heard &heard, const QString &outcomes = QString());

    // The timers are declared before m_actions, which keeps using them after construction. Members
    // are destroyed in reverse order, so the timers outlive it.
    QTimer m_modeTimer;
    QTimer m_stopTimer;
    QByteArray m_sent;
    QList<FrameOrigin> m_origins;
    std::unique_ptr<ScheduledActions> m_actions;
};

void ScheduledActionsTest::init() {
    for (QTimer *timer : {&m_modeTimer, &m_stopTimer}) {
        timer->stop();
        timer->setInterval(NeverDuringATest);
    }
    m_sent.clear();
    m_origins.clear();
    // The window completes each frame with the device address, 1 here.
    m_actions = std::make_unique<ScheduledActions>(
        m_modeTimer, m_stopTimer,
        [this](const FrameBuilder &build, FrameOrigin origin) -> std::optional<SendOutcome> {
            m_sent += FrameBytes(build(1));
            m_origins << origin;
            return SendOutcome::Sent;
        });
}

void ScheduledActionsTest::listenWith(Heard &heard, const QString &outcomes) {
    m_actions = std::make_unique<ScheduledActions>(
        m_modeTimer, m_stopTimer,
        [this, outcomes, next = 0](const FrameBuilder &build,
                                   FrameOrigin origin) mutable -> std::optional<SendOutcome> {
            const std::optional<SendOutcome> outcome =
                next < outcomes.size() ? OutcomeOf(outcomes[next++]) : SendOutcome::Sent;
            if (outcome == SendOutcome::Sent) {
                m_sent += FrameBytes(build(1));
                m_origins << origin;
            }
            return outcome;
        },
        &heard);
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
    Heard heard(m_sent);
    listenWith(heard);
    const QByteArray track1 = Hex("FF 01 00 4F 01 01 52");
    const QByteArray stop = Hex("FF 01 00 00 00 00 01");

    m_actions->carryOut(due(1, ScheduleAction::On, QStringLiteral("巡迹二"), true));
    m_actions->carryOut(due(3, ScheduleAction::Off, QStringLiteral("巡航"), true));
    // On time, but after those that wait.
    m_actions->carryOut(due(5, ScheduleAction::On, QStringLiteral("巡航"), false));
    QCOMPARE(m_sent, OnFrame.repeated(3));
    QCOMPARE(m_actions->waiting().size(), 2);

    // Row 1's own motion, not row 3's cruise; then row 3's off and stop.
    m_actions->modeFollowUpElapsed();
    QCOMPARE(m_sent, OnFrame.repeated(3) + track1 + OffFrame.repeated(3));
    QVERIFY(!m_modeTimer.isActive());
    m_actions->stopFollowUpElapsed();
    QCOMPARE(m_sent,
             OnFrame.repeated(3) + track1 + OffFrame.repeated(3) + stop + OnFrame.repeated(3));
    m_actions->modeFollowUpElapsed();
    QCOMPARE(m_sent.right(7), Hex("FF 01 00 07 00 63 6B"));
    QVERIFY(m_actions->waiting().isEmpty());
    // Each is named just before its frames, and goes out.
    QCOMPARE(heard.events, (QStringList{"late going 1 0", "out 1", "late going 3 4", "out 3",
                                        "going 5 8", "out 5"}));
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

void ScheduledActionsTest::actionFaresAsItsFramesDid_data() {
    QTest::addColumn<bool>("linkCarries");
    QTest::addColumn<QString>("outcomes");
    QTest::addColumn<QStringList>("heard");
    QTest::addColumn<int>("framesSent");
    QTest::addColumn<bool>("followUp");
    QTest::newRow("all three taken")
        << true << "SSS" << QStringList{"going 1 0", "out 1"} << 3 << true;
    // Whole once a link is up again, with its follow-up then.
    QTest::newRow("the link goes down after the first")
        << true << "SNN" << QStringList{"going 1 0", "back 1"} << 1 << false;
    QTest::newRow("the link fails to take the last")
        << true << "SSF" << QStringList{"going 1 0", "back 1"} << 2 << false;
    QTest::newRow("no link carries frames") << false << "" << QStringList{"back 1"} << 0 << false;
    // Nothing the link could mend: spent, as at its time.
    QTest::newRow("no address to send to")
        << true << "---" << QStringList{"going 1 0"} << 0 << true;
}

void ScheduledActionsTest::actionFaresAsItsFramesDid() {
    QFETCH(bool, linkCarries);
    QFETCH(QString, outcomes);
    QFETCH(QStringList, heard);
    QFETCH(int, framesSent);
    QFETCH(bool, followUp);
    Heard listener(m_sent);
    listener.carries = linkCarries;
    listenWith(listener, outcomes);
    const QDateTime at(QDate(2024, 2, 3), QTime(18, 0));
    m_actions->carryOut(DueAction{{1, ScheduleAction::On}, at, RowWithMode(1, "巡航"), false});
    QCOMPARE(listener.events, heard);
    QCOMPARE(m_sent.size(), 7 * framesSent);
    QCOMPARE(m_modeTimer.isActive(), followUp);
}

void ScheduledActionsTest::actionHandedBackTakesThoseWaitingAndKeepsTheMode() {
    Heard heard(m_sent);
    listenWith(heard, "SSS"
                      "S"
                      "NNN"); // row 1, its track, row 2
    const QDateTime at(QDate(2024, 2, 3), QTime(18, 0));
    const auto late = [&](int row, ScheduleAction::Kind kind, const QString &mode) {
        return DueAction{{row, kind}, at.addSecs(row), RowWithMode(row, mode), true};
    };
    m_actions->carryOut(late(1, ScheduleAction::On, "巡迹二"));
    m_actions->carryOut(late(2, ScheduleAction::On, "巡航"));
    m_actions->carryOut(late(3, ScheduleAction::Off, "巡航"));
    m_actions->modeFollowUpElapsed(); // row 1's track; row 2's frames go nowhere
    QCOMPARE(heard.events,
             (QStringList{"late going 1 0", "out 1", "late going 2 4", "back 2", "back 3"}));
    QVERIFY(m_actions->waiting().isEmpty());
    QVERIFY(!m_modeTimer.isActive());
    // The mode of the row that last went out.
    QCOMPARE(m_actions->Moshi(), 2);
}

// QTimer needs a core application for its event dispatcher, but nothing here needs a screen.
QTEST_GUILESS_MAIN(ScheduledActionsTest)
#include "tst_scheduledactions.moc"
