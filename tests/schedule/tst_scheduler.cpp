#include "schedule/scheduler.h"

#include <QTest>

#include <set>

using namespace tarvelo;

namespace {

const QDate Day(2024, 2, 3);

// "18:30:00" on the test's day, "+1 06:00:00" a day later, "-1 ..." a day
// before.
QDateTime At(const QString &text) {
    qint64 days = 0;
    QString time = text;
    if (text.startsWith(u'+') || text.startsWith(u'-')) {
        days = text.section(u' ', 0, 0).toLongLong();
        time = text.section(u' ', 1);
    }
    return QDateTime(Day.addDays(days), QTime::fromString(time, QStringLiteral("HH:mm:ss")));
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
    void arm(int row, const QString &on, const QString &off) {
        model.arm(row, on, off);
        model.setTicked(row, true);
    }
    QStringList tick(const QString &at, bool linkUp = true) {
        return wentOut(scheduler.SchedulerTick(At(at), linkUp), At(at));
    }
    // Every second from `from` to `to`, ten ticks each as the clock gives
    // them: what went out.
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

    ScheduleModel model;
    Scheduler scheduler{model};
};

} // namespace

class SchedulerTest : public QObject {
    Q_OBJECT
private slots:
    void armedTimeFiresOnceAtItsSecondAndIsSpent();
    void onAndOffOfOneRowFireInTheSameTickInThatOrder();
    void untickedRowNeverFiresButStaysArmed();
    void rowsWithTheSameTimeFireInRowOrder();
    void firingChangesOnlyThatRowsArmedTime_data();
    void firingChangesOnlyThatRowsArmedTime();
    void textsTheClockNeverShowsNeverFire_data();
    void textsTheClockNeverShowsNeverFire();

    void secondsTheClockSkippedStillCount_data();
    void secondsTheClockSkippedStillCount();
    void clockSetBackFiresNothingTwice();

    void actionsDueWithoutALinkGoOutLateInTheirOrderOnceOneIsUp();
    void heldActionsGoOutBeforeTheTicksOwn();
    void actionsWrittenShortlyBeforeALostLinkGoOutAgain_data();
    void actionsWrittenShortlyBeforeALostLinkGoOutAgain();
    void actionsHandedBackAreHeldAgainUnlessTheRowHoldsALaterOne();
    void lateActionIsNamedWithTheTimeItWasDue_data();
    void lateActionIsNamedWithTheTimeItWasDue();
};

void SchedulerTest::armedTimeFiresOnceAtItsSecondAndIsSpent() {
    Schedule s;
    s.arm(4, "18:30:00", "06:00:00");
    QCOMPARE(s.tick("18:29:59"), QStringList());
    QCOMPARE(s.tick("18:30:00"), QStringList{"on 4 18:30:00"});
    QCOMPARE(s.model.armedOn(4), "0");
    QCOMPARE(s.model.armedOff(4), "06:00:00");
    // The clock shows the same second for ten ticks.
    QCOMPARE(s.run("18:30:00", "18:30:01"), QStringList());
    QCOMPARE(s.run("+1 05:59:59", "+1 06:00:01"), QStringList{"off 4 +1 06:00:00"});
    QCOMPARE(s.model.armedOff(4), "0");
    QCOMPARE(s.runLong("+2 05:00:00", "+2 19:00:00"), QStringList());
}

void SchedulerTest::onAndOffOfOneRowFireInTheSameTickInThatOrder() {
    Schedule s;
    s.arm(0, "00:00:00", "00:00:00");
    QCOMPARE(s.tick("00:00:00"), (QStringList{"on 0 00:00:00", "off 0 00:00:00"}));
    QCOMPARE(s.model.armedOn(0), "0");
    QCOMPARE(s.model.armedOff(0), "0");
}

void SchedulerTest::untickedRowNeverFiresButStaysArmed() {
    Schedule s;
    s.arm(7, "12:00:00", "12:00:00");
    s.model.setTicked(7, false);
    QCOMPARE(s.run("11:59:59", "12:00:01"), QStringList());
    QCOMPARE(s.model.armedOn(7), "12:00:00");
    QCOMPARE(s.model.armedOff(7), "12:00:00");
    // Ticked again, the row's untouched times fire the next time they show.
    s.model.setTicked(7, true);
    QCOMPARE(s.runLong("12:00:01", "+1 11:59:59"), QStringList());
    QCOMPARE(s.tick("+1 12:00:00"), (QStringList{"on 7 +1 12:00:00", "off 7 +1 12:00:00"}));
}

void SchedulerTest::rowsWithTheSameTimeFireInRowOrder() {
    Schedule s;
    s.arm(70, "08:05:09", "");
    s.arm(2, "08:05:09", "08:05:09");
    QCOMPARE(s.tick("08:05:09"),
             (QStringList{"on 2 08:05:09", "off 2 08:05:09", "on 70 08:05:09"}));
}

void SchedulerTest::firingChangesOnlyThatRowsArmedTime_data() {
    QTest::addColumn<int>("row");
    QTest::newRow("first row") << 0;
    QTest::newRow("middle row") << 50;
    QTest::newRow("last row") << 98;
}

void SchedulerTest::firingChangesOnlyThatRowsArmedTime() {
    QFETCH(int, row);
    Schedule s;
    QStringList on;
    for (int other = 0; other < ScheduleRowCount; ++other) {
        on << (other == row ? QStringLiteral("09:00:00")
                            : QStringLiteral("10:00:%1").arg(other % 60, 2, 10, QLatin1Char('0')));
        s.arm(other, on.last(), "11:00:00");
    }
    on[row] = "0";

    QCOMPARE(s.tick("09:00:00"), QStringList{QStringLiteral("on %1 09:00:00").arg(row)});
    for (int other = 0; other < ScheduleRowCount; ++other) {
        QCOMPARE(s.model.armedOn(other), on[other]);
        QCOMPARE(s.model.armedOff(other), "11:00:00");
    }
}

void SchedulerTest::textsTheClockNeverShowsNeverFire_data() {
    QTest::addColumn<QString>("armedTime");
    QTest::newRow("empty") << "";
    QTest::newRow("spent") << "0";
    QTest::newRow("time without seconds") << "08:05";
    QTest::newRow("one-digit fields") << "8:5:0";
    QTest::newRow("one-digit hour") << "8:05:00";
    QTest::newRow("hour 24") << "24:00:00";
    QTest::newRow("second 60") << "08:05:60";
    QTest::newRow("full-width colons") << "08：05：00";
    QTest::newRow("trailing space") << "08:05:00 ";
    QTest::newRow("date and time") << "2024-02-03 08:05:00";
}

void SchedulerTest::textsTheClockNeverShowsNeverFire() {
    QFETCH(QString, armedTime);
    Schedule s;
    s.arm(1, armedTime, armedTime);
    QCOMPARE(s.tick("00:00:00"), QStringList());
    QCOMPARE(s.run("08:04:59", "08:05:01"), QStringList());
    // Nor when a whole day is passed over.
    QCOMPARE(s.tick("+1 12:00:00"), QStringList());
    QCOMPARE(s.model.armedOn(1), armedTime);
}

void SchedulerTest::secondsTheClockSkippedStillCount_data() {
    QTest::addColumn<QString>("before"); // the tick before
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("on");
    QTest::addColumn<QString>("off");
    QTest::addColumn<QStringList>("fired");
    QTest::addColumn<QString>("onAfter");
    QTest::addColumn<QString>("offAfter");

    QTest::newRow("a stall of three seconds")
        << "10:00:00"
        << "10:00:03"
        << "10:00:02"
        << "11:00:00" << QStringList{"on 1 10:00:02 late"} << "0"
        << "11:00:00";
    QTest::newRow("the second on show is on time") << "10:00:00"
                                                   << "10:00:03"
                                                   << "10:00:03"
                                                   << "" << QStringList{"on 1 10:00:03"} << "0"
                                                   << "";
    QTest::newRow("armed for the second on show, within it")
        << "10:00:00"
        << "10:00:00"
        << "10:00:00"
        << "" << QStringList{"on 1 10:00:00"} << "0"
        << "";
    QTest::newRow("the tick before's second is not counted again")
        << "10:00:00"
        << "10:00:01"
        << "10:00:00"
        << "" << QStringList() << "10:00:00"
        << "";
    QTest::newRow("resumed in the morning: only the later time, both spent")
        << "17:00:00"
        << "+1 07:00:00"
        << "18:00:00"
        << "06:00:00" << QStringList{"off 1 +1 06:00:00 late"} << "0"
        << "0";
    QTest::newRow("set forward over midnight")
        << "23:59:58"
        << "+1 00:00:02"
        << "00:00:00"
        << "12:00:00" << QStringList{"on 1 +1 00:00:00 late"} << "0"
        << "12:00:00";
    QTest::newRow("days passed over: the last time it was shown")
        << "10:00:00"
        << "+3 09:00:00"
        << "12:00:00"
        << "" << QStringList{"on 1 +2 12:00:00 late"} << "0"
        << "";
    QTest::newRow("set back: nothing between") << "10:00:00"
                                               << "09:00:00"
                                               << "09:30:00"
                                               << "" << QStringList() << "09:30:00"
                                               << "";
    QTest::newRow("set back: the second on show counts")
        << "10:00:00"
        << "09:00:00"
        << "09:00:00"
        << "" << QStringList{"on 1 09:00:00"} << "0"
        << "";
}

void SchedulerTest::secondsTheClockSkippedStillCount() {
    QFETCH(QString, before);
    QFETCH(QString, now);
    QFETCH(QString, on);
    QFETCH(QString, off);
    QFETCH(QStringList, fired);
    QFETCH(QString, onAfter);
    QFETCH(QString, offAfter);
    Schedule s;
    QCOMPARE(s.tick(before), QStringList());
    s.arm(1, on, off);
    QCOMPARE(s.tick(now), fired);
    QCOMPARE(s.model.armedOn(1), onAfter);
    QCOMPARE(s.model.armedOff(1), offAfter);
}

void SchedulerTest::clockSetBackFiresNothingTwice() {
    Schedule s;
    s.arm(3, "10:00:00", "10:00:05");
    s.arm(4, "09:59:55", "");
    QCOMPARE(s.run("09:59:58", "10:00:06"), (QStringList{"on 3 10:00:00", "off 3 10:00:05"}));
    // Row 4's time lay before the run began; set back over it, it fires
    // the one time the clock shows it, and the others not again.
    QCOMPARE(s.run("09:59:50", "10:00:10"), QStringList{"on 4 09:59:55"});
}

void SchedulerTest::actionsDueWithoutALinkGoOutLateInTheirOrderOnceOneIsUp() {
    Schedule s;
    s.arm(3, "18:00:00", "18:10:00");
    s.arm(1, "18:05:00", "23:00:00");
    s.arm(2, "19:00:00", "");
    QCOMPARE(s.run("17:59:59", "18:20:00", false), QStringList());
    // Each row its latest action: row 3's on gave way to its off.
    QCOMPARE(s.linkUp("18:20:00"), (QStringList{"on 1 18:05:00 late", "off 3 18:10:00 late"}));
    QCOMPARE(s.model.armedOn(3), "0");
    QCOMPARE(s.linkUp("18:20:01"), QStringList());
    QCOMPARE(s.run("18:20:00", "19:00:00"), QStringList{"on 2 19:00:00"});
}

void SchedulerTest::heldActionsGoOutBeforeTheTicksOwn() {
    Schedule s;
    s.arm(5, "18:00:00", "");
    s.arm(1, "18:00:05", "");
    QCOMPARE(s.run("17:59:59", "18:00:04", false), QStringList());
    QCOMPARE(s.scheduler.held().size(), 1);
    QCOMPARE(s.tick("18:00:05"), (QStringList{"on 5 18:00:00 late", "on 1 18:00:05"}));
    QVERIFY(s.scheduler.held().isEmpty());
}

void SchedulerTest::actionsWrittenShortlyBeforeALostLinkGoOutAgain_data() {
    QTest::addColumn<QString>("lost");
    QTest::addColumn<QStringList>("again");
    QTest::newRow("lost at once") << "18:00:00" << QStringList{"on 2 18:00:00 late"};
    QTest::newRow("lost 30 s later") << "18:00:30" << QStringList{"on 2 18:00:00 late"};
    QTest::newRow("lost 31 s later") << "18:00:31" << QStringList();
}

void SchedulerTest::actionsWrittenShortlyBeforeALostLinkGoOutAgain() {
    QFETCH(QString, lost);
    QFETCH(QStringList, again);
    Schedule s;
    s.arm(2, "18:00:00", "");
    QCOMPARE(s.run("17:59:59", lost), QStringList{"on 2 18:00:00"});
    s.scheduler.linkFoundDead(At(lost));
    QCOMPARE(s.run(lost, "18:01:00", false), QStringList());
    QCOMPARE(s.linkUp("18:01:00"), again);
    if (again.isEmpty())
        return;
    // Written again: a second loss soon after repeats it once more.
    s.scheduler.linkFoundDead(At("18:01:10"));
    QCOMPARE(s.linkUp("18:01:20"), again);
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
    QTest::newRow("on, the same day") << 5 << true << "18:30:00"
                                      << "05 开：18:30:00";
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

QTEST_APPLESS_MAIN(SchedulerTest)
#include "tst_scheduler.moc"
