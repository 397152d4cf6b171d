#include "schedule/scheduler.h"

#include <QRandomGenerator>
#include <QTest>

#include <map>
#include <set>

using namespace tarvelo;

namespace {

// All day offsets in the texts count from here, so "-1" is 2024-02-02 and "+1" is 2024-02-04.
const QDate Day(2024, 2, 3);

// "18:30:00" on the test's day, "+1 06:00:00" a day later, "-1 ..." a day
// before: the clock face, which is all the scheduler reads of it (kept
// free of a zone, so that days of ticks cost no zone's rules).
QDateTime At(const QString &text) {
    qint64 days = 0;
    QString time = text;
    if (text.startsWith(u'+') || text.startsWith(u'-')) {
        days = text.section(u' ', 0, 0).toLongLong();
        time = text.section(u' ', 1);
    }
    return QDateTime(Day.addDays(days), QTime::fromString(time, QStringLiteral("HH:mm:ss")),
                     Qt::UTC);
}

// "on 4 18:30:00", with " late" for an action after its second and the
// day as in At() when it was not the test's day.
QStringList Described(const QList<DueAction> &actions) {
    QStringList described;
    for (const DueAction &a : actions) {
        const qint64 days = Day.daysTo(a.due.date());
        QString text = QStringLiteral("%1 %2 ")
                           .arg(a.action.kind == ScheduleAction::On ? "on" : "off")
                           .arg(a.action.row);
        // A plus has to be added by hand, while a negative number brings its own minus. Row 4's
        // off action on 4 February at six reads "off 4 +1 06:00:00".
        if (days != 0)
            text += QStringLiteral("%1%2 ").arg(days > 0 ? "+" : "").arg(days);
        text += a.due.time().toString(QStringLiteral("HH:mm:ss"));
        if (a.late)
            text += QStringLiteral(" late");
        described << text;
    }
    return described;
}

struct Schedule {
    // The editor's OK: the row's text, ticked, and its times armed.
    void arm(int row, const QString &on, const QString &off) {
        model.replaceRow(row, EditedRowText(row, on, off, ModeNames().at(0)));
        model.arm(row, on, off);
    }
    QStringList tick(const QString &at, bool linkUp = true) {
        return wentOut(scheduler.SchedulerTick(At(at), linkUp), At(at));
    }
    // Every second from `from` to `to`, ten ticks each as the clock gave
    // them once: what went out.
    QStringList run(const QString &from, const QString &to, bool linkUp = true) {
        return runEvery(100, from, to, linkUp);
    }
    // The same over hours: one tick a second, every second still shown.
    QStringList runLong(const QString &from, const QString &to) {
        return runEvery(1000, from, to, true);
    }
    QStringList runEvery(int ms, const QString &from, const QString &to, bool linkUp) {
        QStringList out;
        for (QDateTime t = At(from); t <= At(to); t = t.addMSecs(ms))
            out += wentOut(scheduler.SchedulerTick(t, linkUp), t);
        return out;
    }
    QStringList linkUp(const QString &at) { return wentOut(scheduler.linkUp(), At(at)); }
    // What was handed out goes out at once, as the tests have it.
    QStringList wentOut(const QList<DueAction> &actions, const QDateTime &at) {
        for (const DueAction &action : actions)
            scheduler.wentOut(action, at);
        return Described(actions);
    }

    // Must stay ahead of the scheduler, which is constructed from it.
    ScheduleModel model;
    Scheduler scheduler{model};
};

// A start after the end of `before`: the same rows, its memory of them as
// the run left it, at `at`; after 退出程序 nothing is owed.
struct Restarted {
    Restarted(const Schedule &before, const QList<RowMemory> &memory, const QString &at,
              bool owe = true) {
        for (int row = 0; row < ScheduleRowCount; ++row) {
            after.model.setTicked(row, before.model.isTicked(row));
            after.model.setRowText(row, before.model.rowText(row));
        }
        after.scheduler.resume(memory, At(at), owe);
    }
    Schedule after;
};

} // namespace

class SchedulerTest : public QObject {
    Q_OBJECT
private slots:
    void armedTimeFiresAtItsSecondOnceADay();
    void onAndOffOfOneRowFireInTheSameTickInThatOrder();
    void untickedRowNeverFiresAndTickingItArmsItAgain();
    void rowsWithTheSameTimeFireInRowOrder();
    void firingOneRowLeavesTheOthersToTheirTimes_data();
    void firingOneRowLeavesTheOthersToTheirTimes();
    void textsTheClockNeverShowsNeverFire_data();
    void textsTheClockNeverShowsNeverFire();
    void anEditArmsTheRowForItsNextTime();

    void secondsTheClockSkippedStillCount_data();
    void secondsTheClockSkippedStillCount();
    void clockSetBackFiresNothingTwiceThatDay();

    void actionsDueWithoutALinkGoOutLateInTheirOrderOnceOneIsUp();
    void heldActionsGoOutBeforeTheTicksOwn();
    void actionsWrittenShortlyBeforeALostLinkGoOutAgain_data();
    void actionsWrittenShortlyBeforeALostLinkGoOutAgain();
    void actionsHandedBackAreHeldAgainUnlessTheRowHoldsALaterOne();
    void lateActionIsNamedWithTheTimeItWasDue_data();
    void lateActionIsNamedWithTheTimeItWasDue();

    void aStartCarriesOutWhatFellDueSinceTheLastRun_data();
    void aStartCarriesOutWhatFellDueSinceTheLastRun();
    void whatWasHeldForALostLinkIsStillOwedAfterARestart();
    void aClockSetBackAcrossARestartFiresNothingTwice_data();
    void aClockSetBackAcrossARestartFiresNothingTwice();
    void aStartAfterTheOperatorsExitFiresFromItsFirstSecond_data();
    void aStartAfterTheOperatorsExitFiresFromItsFirstSecond();

    void simulatedWeeksOfRestartsGapsAndClockChanges();
};

void SchedulerTest::armedTimeFiresAtItsSecondOnceADay() {
    Schedule s;
    s.arm(4, "18:30:00", "06:00:00");
    QCOMPARE(s.tick("18:29:59"), QStringList());
    QCOMPARE(s.tick("18:30:00"), QStringList{"on 4 18:30:00"});
    // The clock shows the same second for ten ticks.
    QCOMPARE(s.run("18:30:00", "18:30:01"), QStringList());
    QCOMPARE(s.run("+1 05:59:59", "+1 06:00:01"), QStringList{"off 4 +1 06:00:00"});
    // And so on, every day.
    QCOMPARE(s.runLong("+1 06:00:02", "+3 07:00:00"),
             (QStringList{"on 4 +1 18:30:00", "off 4 +2 06:00:00", "on 4 +2 18:30:00",
                          "off 4 +3 06:00:00"}));
}

void SchedulerTest::onAndOffOfOneRowFireInTheSameTickInThatOrder() {
    Schedule s;
    s.arm(0, "00:00:00", "00:00:00");
    QCOMPARE(s.tick("00:00:00"), (QStringList{"on 0 00:00:00", "off 0 00:00:00"}));
    QCOMPARE(s.run("00:00:00", "00:00:01"), QStringList());
    QCOMPARE(s.tick("+1 00:00:00"), (QStringList{"on 0 +1 00:00:00", "off 0 +1 00:00:00"}));
}

void SchedulerTest::untickedRowNeverFiresAndTickingItArmsItAgain() {
    Schedule s;
    s.arm(7, "12:00:00", "12:00:00");
    s.model.setTicked(7, false);
    QCOMPARE(s.run("11:59:59", "12:00:01"), QStringList());
    QCOMPARE(s.runLong("12:00:02", "+2 12:00:02"), QStringList());
    // Ticked again, the row's times fire the next time they show.
    s.model.setTicked(7, true);
    QCOMPARE(s.runLong("+2 12:00:03", "+3 11:59:59"), QStringList());
    QCOMPARE(s.tick("+3 12:00:00"), (QStringList{"on 7 +3 12:00:00", "off 7 +3 12:00:00"}));
}

void SchedulerTest::rowsWithTheSameTimeFireInRowOrder() {
    Schedule s;
    // Armed in the reverse of the row order, so the result cannot come from the order of arming.
    s.arm(70, "08:05:09", "");
    s.arm(2, "08:05:09", "08:05:09");
    QCOMPARE(s.tick("08:05:09"),
             (QStringList{"on 2 08:05:09", "off 2 08:05:09", "on 70 08:05:09"}));
}

void SchedulerTest::firingOneRowLeavesTheOthersToTheirTimes_data() {
    QTest::addColumn<int>("row");
    QTest::newRow("first row") << 0;
    QTest::newRow("middle row") << 50;
    QTest::newRow("last row") << 98;
}

void SchedulerTest::firingOneRowLeavesTheOthersToTheirTimes() {
    QFETCH(int, row);
    Schedule s;
    for (int other = 0; other < ScheduleRowCount; ++other) {
        s.arm(other,
              other == row ? QStringLiteral("09:00:00")
                           : QTime(10, 0).addSecs(other).toString(QStringLiteral("HH:mm:ss")),
              "");
    }
    QCOMPARE(s.tick("09:00:00"), QStringList{QStringLiteral("on %1 09:00:00").arg(row)});
    const QStringList fired = s.runLong("09:00:01", "10:02:00");
    QCOMPARE(fired.size(), ScheduleRowCount - 1);
    for (int other = 0; other < ScheduleRowCount; ++other) {
        if (other != row) {
            QVERIFY(fired.contains(
                QStringLiteral("on %1 %2")
                    .arg(other)
                    .arg(QTime(10, 0).addSecs(other).toString(QStringLiteral("HH:mm:ss")))));
        }
    }
}

void SchedulerTest::textsTheClockNeverShowsNeverFire_data() {
    QTest::addColumn<QString>("armedTime");
    QTest::newRow("empty") << "";
    QTest::newRow("spent, as an earlier version marked it") << "0";
    QTest::newRow("time without seconds") << "08:05";
    QTest::newRow("one-digit fields") << "8:5:0";
    QTest::newRow("one-digit hour") << "8:05:00";
    QTest::newRow("hour 24") << "24:00:00";
    QTest::newRow("second 60") << "08:05:60";
    QTest::newRow("full-width colons") << "08：05：00";
    QTest::newRow("date and time") << "2024-02-03 08:05:00";
}

void SchedulerTest::textsTheClockNeverShowsNeverFire() {
    QFETCH(QString, armedTime);
    Schedule s;
    s.arm(1, armedTime, armedTime);
    QVERIFY(!s.model.isArmed(1));
    QCOMPARE(s.tick("00:00:00"), QStringList());
    QCOMPARE(s.run("08:04:59", "08:05:01"), QStringList());
    // Nor when a whole day is passed over.
    QCOMPARE(s.tick("+1 12:00:00"), QStringList());
}

void SchedulerTest::anEditArmsTheRowForItsNextTime() {
    Schedule s;
    s.arm(4, "18:30:00", "06:00:00");
    QCOMPARE(s.run("18:29:59", "18:30:00"), QStringList{"on 4 18:30:00"});
    // Edited after its time: the new one fires later that day, the old one
    // no more.
    s.tick("18:31:00");
    s.arm(4, "18:35:00", "06:00:00");
    QCOMPARE(s.runLong("18:31:01", "+1 18:40:00"),
             (QStringList{"on 4 18:35:00", "off 4 +1 06:00:00", "on 4 +1 18:35:00"}));
}

void SchedulerTest::secondsTheClockSkippedStillCount_data() {
    QTest::addColumn<QString>("before"); // the tick before
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("on");
    QTest::addColumn<QString>("off");
    QTest::addColumn<QStringList>("fired");

    QTest::newRow("a stall of three seconds") << "10:00:00"
                                              << "10:00:03"
                                              << "10:00:02"
                                              << "11:00:00" << QStringList{"on 1 10:00:02 late"};
    QTest::newRow("the second on show is on time") << "10:00:00"
                                                   << "10:00:03"
                                                   << "10:00:03"
                                                   << "" << QStringList{"on 1 10:00:03"};
    QTest::newRow("armed for the second on show, within it") << "10:00:00"
                                                             << "10:00:00"
                                                             << "10:00:00"
                                                             << "" << QStringList{"on 1 10:00:00"};
    QTest::newRow("the tick before's second is not counted again") << "10:00:00"
                                                                   << "10:00:01"
                                                                   << "10:00:00"
                                                                   << "" << QStringList();
    QTest::newRow("resumed in the morning: only the later time")
        << "17:00:00"
        << "+1 07:00:00"
        << "18:00:00"
        << "06:00:00" << QStringList{"off 1 +1 06:00:00 late"};
    QTest::newRow("set forward over midnight")
        << "23:59:58"
        << "+1 00:00:02"
        << "00:00:00"
        << "12:00:00" << QStringList{"on 1 +1 00:00:00 late"};
    QTest::newRow("days passed over: the last time it was shown")
        << "10:00:00"
        << "+3 09:00:00"
        << "12:00:00"
        << "" << QStringList{"on 1 +2 12:00:00 late"};
    QTest::newRow("set back: nothing between") << "10:00:00"
                                               << "09:00:00"
                                               << "09:30:00"
                                               << "" << QStringList();
    QTest::newRow("set back: the second on show counts") << "10:00:00"
                                                         << "09:00:00"
                                                         << "09:00:00"
                                                         << "" << QStringList{"on 1 09:00:00"};
}

void SchedulerTest::secondsTheClockSkippedStillCount() {
    QFETCH(QString, before);
    QFETCH(QString, now);
    QFETCH(QString, on);
    QFETCH(QString, off);
    QFETCH(QStringList, fired);
    Schedule s;
    QCOMPARE(s.tick(before), QStringList());
    s.arm(1, on, off);
    QCOMPARE(s.tick(now), fired);
    // What fired, and what gave way to it, is spent.
    QCOMPARE(s.tick(now), QStringList());
}

void SchedulerTest::clockSetBackFiresNothingTwiceThatDay() {
    Schedule s;
    s.arm(3, "10:00:00", "10:00:05");
    s.arm(4, "09:59:55", "");
    QCOMPARE(s.run("09:59:58", "10:00:06"), (QStringList{"on 3 10:00:00", "off 3 10:00:05"}));
    // Row 4's time lay before the run began; set back over it, it fires
    // the one time the clock shows it, and the others not again.
    QCOMPARE(s.run("09:59:50", "10:00:10"), QStringList{"on 4 09:59:55"});
    // Set back once more within the day: nothing again; the next day all.
    QCOMPARE(s.runLong("09:00:00", "+1 10:00:10"),
             (QStringList{"on 4 +1 09:59:55", "on 3 +1 10:00:00", "off 3 +1 10:00:05"}));
}

void SchedulerTest::actionsDueWithoutALinkGoOutLateInTheirOrderOnceOneIsUp() {
    Schedule s;
    s.arm(3, "18:00:00", "18:10:00");
    s.arm(1, "18:05:00", "23:00:00");
    s.arm(2, "19:00:00", "");
    QCOMPARE(s.run("17:59:59", "18:20:00", false), QStringList());
    // Each row its latest action: row 3's on gave way to its off.
    QCOMPARE(s.linkUp("18:20:00"), (QStringList{"on 1 18:05:00 late", "off 3 18:10:00 late"}));
    QCOMPARE(s.linkUp("18:20:01"), QStringList());
    QCOMPARE(s.run("18:20:00", "19:00:00"), QStringList{"on 2 19:00:00"});
}

void SchedulerTest::heldActionsGoOutBeforeTheTicksOwn() {
    Schedule s;
    s.arm(5, "18:00:00", "");
    s.arm(1, "18:00:05", "");
    QCOMPARE(s.run("17:59:59", "18:00:04", false), QStringList());
    // Row 1 is armed for the following second and is not held yet.
    QCOMPARE(s.scheduler.held().size(), 1);
    // A tick with the link up hands out what was held too, without a call to linkUp(). Row 5 comes
    // before row 1 because its action was due earlier, and only the held one is late.
    QCOMPARE(s.tick("18:00:05"), (QStringList{"on 5 18:00:00 late", "on 1 18:00:05"}));
    QVERIFY(s.scheduler.held().isEmpty());
}

void SchedulerTest::actionsWrittenShortlyBeforeALostLinkGoOutAgain_data() {
    QTest::addColumn<QString>("lost");
    QTest::addColumn<QStringList>("again");
    QTest::newRow("lost at once") << "18:00:00" << QStringList{"on 2 18:00:00 late"};
    // The limit of 30 seconds is included; one second more and the action counts as delivered.
    QTest::newRow("lost 30 s later") << "18:00:30" << QStringList{"on 2 18:00:00 late"};
    QTest::newRow("lost 31 s later") << "18:00:31" << QStringList();
}

void SchedulerTest::actionsWrittenShortlyBeforeALostLinkGoOutAgain() {
    QFETCH(QString, lost);
    QFETCH(QStringList, again);
    Schedule s;
    s.arm(2, "18:00:00", "");
    QCOMPARE(s.run("17:59:59", lost), QStringList{"on 2 18:00:00"});
    // Puts the actions that went out within the last 30 seconds back among the held ones.
    s.scheduler.linkFoundDead(At(lost));
    QCOMPARE(s.run(lost, "18:01:00", false), QStringList());
    QCOMPARE(s.linkUp("18:01:00"), again);
    if (again.isEmpty())
        return;
    // Written again: a second loss soon after repeats it once more.
    s.scheduler.linkFoundDead(At("18:01:10"));
    // The 30 seconds run from when the action last went out, 18:01:00, and not from when it was
    // due. The loss at 18:01:10 is 10 seconds after the one but 70 after the other, and the action
    // is still repeated.
    QCOMPARE(s.linkUp("18:01:20"), again);
    // 40 seconds after it last went out at 18:01:20, so this time nothing comes back.
    s.scheduler.linkFoundDead(At("18:02:00"));
    QCOMPARE(s.linkUp("18:02:10"), QStringList());
}

void SchedulerTest::actionsHandedBackAreHeldAgainUnlessTheRowHoldsALaterOne() {
    Schedule s;
    s.arm(1, "18:00:00", "18:30:00");
    s.arm(2, "18:10:00", "");
    QCOMPARE(s.run("17:59:59", "18:10:00", false), QStringList());
    const QList<DueAction> handedOut = s.scheduler.linkUp();
    QCOMPARE(Described(handedOut), (QStringList{"on 1 18:00:00 late", "on 2 18:10:00 late"}));
    // The link went down before they went out; meanwhile row 1's off fell
    // due, which the on action of row 1 gives way to.
    QCOMPARE(s.run("18:10:01", "18:30:00", false), QStringList());
    s.scheduler.holdAgain(handedOut);
    s.scheduler.holdAgain(handedOut); // twice is still once
    QCOMPARE(s.linkUp("18:31:00"), (QStringList{"on 2 18:10:00 late", "off 1 18:30:00 late"}));
}

void SchedulerTest::lateActionIsNamedWithTheTimeItWasDue_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("content");
    // The row number is padded to two digits, and the date is left out when the action was due on
    // the current day.
    QTest::newRow("on, the same day") << 5 << true << "18:30:00"
                                      << "05 开：18:30:00";
    // Due on another day than the current one, so the date comes before the time.
    QTest::newRow("off, the day before") << 98 << false << "-1 06:00:00"
                                         << "98 关：2024-02-02 06:00:00";
}

void SchedulerTest::lateActionIsNamedWithTheTimeItWasDue() {
    QFETCH(int, row);
    QFETCH(bool, on);
    QFETCH(QString, due);
    QFETCH(QString, content);
    const DueAction action{{row, on ? ScheduleAction::On : ScheduleAction::Off}, At(due), {}, true};
    QCOMPARE(DueActionContent(action, At("20:00:00")), content);
}

void SchedulerTest::aStartCarriesOutWhatFellDueSinceTheLastRun_data() {
    QTest::addColumn<QString>("ranTo");   // the last run ticked up to here
    QTest::addColumn<QString>("started"); // the next start
    QTest::addColumn<QStringList>("owed");

    // Row 4: on 18:30:00, off 06:00:00; it went out at its times while
    // the last run ran with a link up.
    QTest::newRow("ended before the on time") << "12:00:00"
                                              << "20:00:00" << QStringList{"on 4 18:30:00 late"};
    QTest::newRow("ended after it: nothing twice") << "18:31:00"
                                                   << "20:00:00" << QStringList();
    QTest::newRow("both passed: only the later")
        << "12:00:00"
        << "+1 07:00:00" << QStringList{"off 4 +1 06:00:00 late"};
    QTest::newRow("days away: the latest of the last day")
        << "12:00:00"
        << "+5 20:00:00" << QStringList{"on 4 +5 18:30:00 late"};
    QTest::newRow("a minute away: nothing fell due") << "12:00:00"
                                                     << "12:01:00" << QStringList();
    QTest::newRow("started at the on time: on time, not late") << "12:00:00"
                                                               << "18:30:00" << QStringList();
}

void SchedulerTest::aStartCarriesOutWhatFellDueSinceTheLastRun() {
    QFETCH(QString, ranTo);
    QFETCH(QString, started);
    QFETCH(QStringList, owed);
    Schedule s;
    s.tick("-1 05:00:00");
    s.arm(4, "18:30:00", "06:00:00");
    s.arm(9, "bad", "");
    s.runLong("-1 05:00:01", ranTo);

    Restarted r(s, s.scheduler.memory(), started);
    QCOMPARE(Described(r.after.scheduler.held()), owed);
    QCOMPARE(r.after.linkUp(started), owed);
    // Then on as every day; the start's own second fires at its tick.
    QCOMPARE(r.after.tick(started),
             started == "18:30:00" ? QStringList{"on 4 18:30:00"} : QStringList());
}

// An action held while the link was away, and one that went out just
// before the link was found lost, are owed after a crash; an action that
// went out and stayed out is not.
void SchedulerTest::whatWasHeldForALostLinkIsStillOwedAfterARestart() {
    Schedule s;
    s.tick("09:00:00");
    s.arm(1, "09:59:00", "");
    s.arm(2, "10:00:10", "");
    s.arm(3, "09:30:00", "");
    QCOMPARE(s.runLong("09:00:01", "10:00:10"),
             (QStringList{"on 3 09:30:00", "on 1 09:59:00", "on 2 10:00:10"}));
    s.scheduler.linkFoundDead(At("10:00:20")); // row 2 may not have reached the head
    s.arm(5, "10:30:00", "");
    QCOMPARE(s.runEvery(1000, "10:00:21", "11:00:00", false), QStringList()); // row 5 held

    Restarted r(s, s.scheduler.memory(), "12:00:00");
    QCOMPARE(r.after.linkUp("12:00:05"), (QStringList{"on 2 10:00:10 late", "on 5 10:30:00 late"}));
    // Went out now: the next restart owes nothing.
    Restarted again(r.after, r.after.scheduler.memory(), "12:10:00");
    QCOMPARE(again.after.scheduler.held().size(), 0);
}

void SchedulerTest::aClockSetBackAcrossARestartFiresNothingTwice_data() {
    QTest::addColumn<bool>("owe");
    QTest::newRow("after a crash") << true;
    QTest::newRow("after 退出程序") << false;
}

void SchedulerTest::aClockSetBackAcrossARestartFiresNothingTwice() {
    QFETCH(bool, owe);
    Schedule s;
    s.tick("18:00:00");
    s.arm(4, "18:30:00", "06:00:00");
    QCOMPARE(s.runLong("18:00:01", "20:00:00"), QStringList{"on 4 18:30:00"});
    // The next start's clock reads three hours earlier.
    Restarted r(s, s.scheduler.memory(), "17:00:00", owe);
    QCOMPARE(r.after.scheduler.held().size(), 0);
    QCOMPARE(r.after.runLong("17:00:00", "+1 20:00:00"),
             (QStringList{"off 4 +1 06:00:00", "on 4 +1 18:30:00"}));
}

// After 退出程序, or without a memory, nothing is late and the rows fire
// from the start on.
void SchedulerTest::aStartAfterTheOperatorsExitFiresFromItsFirstSecond_data() {
    QTest::addColumn<bool>("withMemory");
    QTest::newRow("after 退出程序") << true;
    QTest::newRow("no memory at all") << false;
}

void SchedulerTest::aStartAfterTheOperatorsExitFiresFromItsFirstSecond() {
    QFETCH(bool, withMemory);
    Schedule s;
    s.tick("09:00:00");
    s.arm(4, "18:30:00", "06:00:00");
    s.runLong("09:00:01", "09:00:05");
    Restarted r(s, withMemory ? s.scheduler.memory() : QList<RowMemory>{}, "+1 07:00:00", false);
    QCOMPARE(r.after.scheduler.held().size(), 0);
    QCOMPARE(r.after.runLong("+1 07:00:00", "+1 18:30:00"), QStringList{"on 4 +1 18:30:00"});
    // Its memory, for a crash later, owes nothing from before the start.
    Restarted crashed(r.after, r.after.scheduler.memory(), "+2 07:00:00");
    QCOMPARE(Described(crashed.after.scheduler.held()), QStringList{"off 4 +2 06:00:00 late"});
}

// ---- Weeks of runs -------------------------------------------------------

namespace {

// A row's two times, each daily at a second of the day, or none.
struct SimRow {
    int row;
    int on;
    int off;
};

// The seconds on the clock face, as a plain count (days since the test's
// day times a day, plus the second of the day).
QDateTime FaceAt(qint64 seconds) {
    return QDateTime(Day, QTime(0, 0), Qt::UTC).addSecs(seconds);
}

// The times of day in (`after`, `upTo`], each as the second it is shown
// at, found day by day through QDateTime.
QList<qint64> Shown(int secondOfDay, qint64 after, qint64 upTo) {
    QList<qint64> shown;
    if (secondOfDay < 0 || upTo <= after)
        return shown;
    const QDateTime start = FaceAt(after);
    for (QDate day = start.date(); day <= FaceAt(upTo).date(); day = day.addDays(1)) {
        const qint64 at = FaceAt(0).secsTo(
            QDateTime(day, QTime::fromMSecsSinceStartOfDay(secondOfDay * 1000), Qt::UTC));
        if (at > after && at <= upTo)
            shown << at;
    }
    return shown;
}

// The latest second in (`after`, `upTo`] at which the row's on or off time
// shows; -1 for none.
qint64 LatestShown(const SimRow &r, qint64 after, qint64 upTo) {
    qint64 latest = -1;
    for (int t : {r.on, r.off}) {
        const QList<qint64> shown = Shown(t, after, upTo);
        if (!shown.isEmpty())
            latest = std::max(latest, shown.last());
    }
    return latest;
}

// (row, on?, due)
using Sent = std::tuple<int, bool, qint64>;

// The operator's program over weeks, as the schedule lives it: runs
// of minutes to days that end by a kill, the system or 退出程序; gaps of
// minutes to days between them; a link that goes away for a while; a clock
// set forward and back and a machine that stalls. What the device gets is
// held against what the rules give, worked out on their own terms: every
// time shown while a link is up goes out once, at its second; of a stretch
// without a link, a gap between runs (not after 退出程序), a jump of the
// clock or a stall, each row's latest time goes out once, late; nothing
// ever goes out twice. Where the clock shows again what it showed before,
// only the last holds.
class WeeksOfRuns {
public:
    explicit WeeksOfRuns(quint32 seed)
        : m_random(seed) {
        for (int row : {0, 7, 33, 98}) {
            const int on = int(m_random.bounded(SecondsPerDay));
            // Now and then the off time at the on time's second, or none.
            const quint32 pick = m_random.bounded(8);
            const int off = pick == 0 ? on : pick == 1 ? -1 : int(m_random.bounded(SecondsPerDay));
            m_rows.append({row, on, off});
        }
    }

    // False, with what went wrong in `failure`, when the device saw
    // anything else than the rules give.
    bool run(qint64 until) {
        startProgram({}, false);
        while (m_clock < until) {
            runFor(Span());
            endProgram();
        }
        return check();
    }

    QString failure;

private:
    enum class End { Kill, System, Operator };

    // Minutes, hours or days, in seconds.
    qint64 Span() {
        switch (m_random.bounded(3)) {
        case 0:
            return 60 + m_random.bounded(3600);
        case 1:
            return 3600 + m_random.bounded(12 * 3600);
        default:
            return SecondsPerDay + m_random.bounded(2 * SecondsPerDay);
        }
    }

    QString text(const SimRow &r) const {
        const auto time = [](int s) {
            return s < 0 ? QStringLiteral("-")
                         : QTime::fromMSecsSinceStartOfDay(s * 1000).toString(
                               QStringLiteral("HH:mm:ss"));
        };
        return EditedRowText(r.row, time(r.on), time(r.off), ModeNames().at(0));
    }

    void startProgram(const QList<RowMemory> &memory, bool owe) {
        m_model = std::make_unique<ScheduleModel>();
        for (const SimRow &r : m_rows)
            m_model->replaceRow(r.row, text(r));
        m_scheduler = std::make_unique<Scheduler>(*m_model);
        m_scheduler->resume(memory, FaceAt(m_clock + 1), owe);
        m_lastTick = m_clock;
        m_clock += 1;
        m_linkUp = false;
        // Connected again by itself (or by the operator) a little later.
        m_linkBackAt = m_clock + 1 + m_random.bounded(300);
        m_written = m_scheduler->memory();
    }

    void runFor(qint64 span) {
        const qint64 end = m_clock + span;
        qint64 nextEvent = m_clock + m_random.bounded(span);
        // A few events a run, so that a clock set back cannot keep it going.
        int events = 1 + int(m_random.bounded(3));
        while (m_clock < end) {
            if (!m_linkUp && m_clock >= m_linkBackAt)
                linkComesUp();
            if (events > 0 && m_clock >= nextEvent) {
                happen();
                --events;
                nextEvent = m_clock + 60 + m_random.bounded(std::max<qint64>(span / 3, 61));
                continue;
            }
            if (events == 0)
                nextEvent = end;
            // Up to the second before the next time any row shows, then
            // that second: as if ticked every second, fewer ticks.
            qint64 next = std::min({end, nextEvent, m_linkUp ? end : m_linkBackAt});
            for (const SimRow &r : m_rows) {
                for (int t : {r.on, r.off}) {
                    const QList<qint64> shown = Shown(t, m_lastTick, next);
                    if (!shown.isEmpty())
                        next = std::min(next, shown.first());
                }
            }
            if (next - 1 > m_lastTick)
                tick(next - 1);
            tick(std::max(next, m_lastTick + 1));
        }
    }

    // Something out of the ordinary in the run.
    void happen() {
        switch (m_random.bounded(4)) {
        case 0: // the link goes for seconds to hours
            if (m_linkUp) {
                m_linkUp = false;
                write();
            }
            m_linkBackAt = m_clock + 1 + m_random.bounded(m_random.bounded(2) ? 60 : 4 * 3600);
            break;
        case 1: // the clock set forward, or a machine that sleeps
            tick(m_clock + 2 + m_random.bounded(3 * 3600));
            break;
        case 2: // the clock set back, less than a day
            tick(m_clock - 1 - m_random.bounded(6 * 3600));
            break;
        default: // a stall of seconds
            tick(m_clock + 2 + m_random.bounded(120));
            break;
        }
    }

    void tick(qint64 at) {
        const bool back = at <= m_lastTick;
        const qint64 after = back ? at - 1 : m_lastTick;
        // The clock shows again what it showed before: only "never twice"
        // holds there.
        const bool relived = after < m_shownUpTo;
        for (const SimRow &r : m_rows) {
            const qint64 latest = LatestShown(r, after, at);
            if (relived)
                allow(r, after, at);
            if (latest < 0)
                continue;
            if (m_linkUp) {
                expect(r, latest, relived, latest < at);
            } else {
                Open &open = m_open[r.row];
                open.latest = std::max(open.latest, latest);
                open.relived = open.relived || relived;
            }
        }
        m_clock = at;
        m_lastTick = at;
        m_shownUpTo = std::max(m_shownUpTo, at);
        deliver(m_scheduler->SchedulerTick(FaceAt(at), m_linkUp));
    }

    void linkComesUp() {
        m_linkUp = true;
        closeOpenStretches();
        deliver(m_scheduler->linkUp());
        write();
    }

    // Of each row's stretch without a link, its latest time goes out late.
    void closeOpenStretches() {
        for (const SimRow &r : m_rows) {
            const Open open = m_open.take(r.row);
            if (open.latest >= 0)
                expect(r, open.latest, open.relived, true);
        }
    }

    void expect(const SimRow &r, qint64 at, bool relived, bool late) {
        for (bool on : {true, false}) {
            if ((on ? r.on : r.off) < 0 || Shown(on ? r.on : r.off, at - 1, at).isEmpty())
                continue;
            if (relived)
                m_allowed.insert({r.row, on, at});
            else
                m_expected[{r.row, on, at}] = late;
        }
    }

    void deliver(const QList<DueAction> &actions) {
        for (const DueAction &a : actions) {
            const Sent sent{a.action.row, a.action.kind == ScheduleAction::On,
                            FaceAt(0).secsTo(a.due)};
            if (m_sent.contains(sent))
                m_twice << sent;
            m_sent[sent] = a.late;
            m_scheduler->wentOut(a, FaceAt(m_clock));
        }
        // The program writes its memory once an action went out.
        if (!actions.isEmpty())
            write();
    }

    void write() { m_written = m_scheduler->memory(); }

    // What the clock shows of the row in (`after`, `upTo`] may go out: it
    // shows it once more there.
    void allow(const SimRow &r, qint64 after, qint64 upTo) {
        for (bool on : {true, false}) {
            for (qint64 s : Shown(on ? r.on : r.off, after, upTo))
                m_allowed.insert({r.row, on, s});
        }
    }

    void endProgram() {
        const End end = End(m_random.bounded(3));
        // A kill leaves what was written last; an end that is seen writes.
        const QList<RowMemory> memory = end == End::Kill ? m_written : m_scheduler->memory();
        if (end == End::Operator)
            m_open.clear(); // after 退出程序 nothing goes out late
        // A gap of minutes to days; now and then a clock set back meanwhile.
        const qint64 gap = m_random.bounded(8) == 0 ? -qint64(m_random.bounded(3 * 3600))
                                                    : 60 + m_random.bounded(2 * SecondsPerDay);
        const qint64 restart = m_clock + gap;
        if (end != End::Operator) {
            for (const SimRow &r : m_rows) {
                Open &open = m_open[r.row];
                open.latest = std::max(open.latest, LatestShown(r, m_clock, restart));
                open.relived = open.relived || m_clock < m_shownUpTo || restart < m_shownUpTo;
            }
        }
        if (restart < m_shownUpTo) {
            // What may go out again where the clock shows it once more.
            for (const SimRow &r : m_rows)
                allow(r, restart - SecondsPerDay, m_shownUpTo);
        }
        m_clock = restart;
        startProgram(memory, end != End::Operator);
    }

    bool check() {
        if (!m_twice.isEmpty())
            return fail("went out twice", m_twice.first());
        for (const auto &[sent, late] : m_expected) {
            const auto found = m_sent.find(sent);
            if (found == m_sent.end())
                return fail("never went out", sent);
            if (found->second != late)
                return fail(late ? "went out on time, due late" : "went out late, due on time",
                            sent);
        }
        for (const auto &[sent, late] : m_sent) {
            if (!m_expected.count(sent) && !m_allowed.count(sent))
                return fail("went out, not due", sent);
        }
        return true;
    }

    bool fail(const char *what, const Sent &sent) {
        failure = QStringLiteral("%1: row %2 %3 due %4 (%5 sent, %6 due)")
                      .arg(QString::fromLatin1(what))
                      .arg(std::get<0>(sent))
                      .arg(std::get<1>(sent) ? "on" : "off")
                      .arg(FaceAt(std::get<2>(sent)).toString(Qt::ISODate))
                      .arg(m_sent.size())
                      .arg(m_expected.size());
        return false;
    }

    struct Open {
        qint64 latest = -1;
        bool relived = false;
    };

    QRandomGenerator m_random;
    QList<SimRow> m_rows;
    std::unique_ptr<ScheduleModel> m_model;
    std::unique_ptr<Scheduler> m_scheduler;
    qint64 m_clock = 6 * 3600;
    qint64 m_lastTick = 0;
    qint64 m_shownUpTo = 0;
    bool m_linkUp = false;
    qint64 m_linkBackAt = 0;
    QList<RowMemory> m_written;
    QHash<int, Open> m_open;
    std::map<Sent, bool> m_expected; // and whether late
    std::map<Sent, bool> m_sent;
    std::set<Sent> m_allowed;
    QList<Sent> m_twice;
};

} // namespace

void SchedulerTest::simulatedWeeksOfRestartsGapsAndClockChanges() {
    // TARVELO_SEED=n runs that seed alone.
    const QByteArray fixed = qgetenv("TARVELO_SEED");
    const quint32 first = fixed.isEmpty() ? QRandomGenerator::global()->generate() : fixed.toUInt();
    const int seeds = fixed.isEmpty() ? 100 : 1;
    for (int i = 0; i < seeds; ++i) {
        const quint32 seed = first + quint32(i);
        WeeksOfRuns weeks(seed);
        QVERIFY2(weeks.run(4 * 7 * qint64(SecondsPerDay)),
                 qPrintable(
                     QStringLiteral("seed %1 (TARVELO_SEED=%1): %2").arg(seed).arg(weeks.failure)));
    }
}

QTEST_APPLESS_MAIN(SchedulerTest)
#include "tst_scheduler.moc"
