// The schedule carried out over a link that comes and goes: late actions
// go out one at a time once it is back, each counted as gone out when its
// frames went, and what the link lost is carried out again, whole.

#include "schedule/rowtext.h"
#include "schedule/schedulemodel.h"
#include "schedule/schedulerunner.h"

#include <QTest>

using namespace tarvelo;

namespace {

const QDate Day(2024, 2, 3);

QDateTime At(int hour, int minute, int second) {
    return QDateTime(Day, QTime(hour, minute, second));
}

// A runner over a link the test switches; the clock is the test's too.
class Runner {
public:
    Runner() {
        QObject::connect(&runner, &ScheduleRunner::actionGoingOut, &runner,
                         [this](const DueAction &due) { named << due.action.row; });
        QObject::connect(&runner, &ScheduleRunner::actionWentOut, &runner,
                         [this](const DueAction &due, const QDateTime &at) {
                             wentOut << QStringLiteral("%1 %2")
                                            .arg(due.action.row)
                                            .arg(at.toString(QStringLiteral("HH:mm:ss")));
                         });
    }

    // Row `row` on at hh:mm:ss, without a motion of its own.
    void arm(int row, const QString &on) {
        model.setRowText(row, EditedRowText(row, on, QStringLiteral("23:59:59"), ModeNames()[0]));
        model.arm(row, on, QStringLiteral("23:59:59"));
        model.setTicked(row, true);
    }
    // The clock shows `t`, as it does ten times a second.
    void tick(const QDateTime &t) {
        now = t;
        runner.SchedulerTick(t);
    }
    void linkDown() {
        up = false;
        framesBeforeLoss = -1;
        runner.linkWentDown();
    }
    void linkUp(const QDateTime &t) {
        now = t;
        up = true;
        runner.linkCameUp();
    }
    // A second later: the follow-up's second is over.
    void nextSecond() {
        tick(now.addSecs(1));
        runner.modeFollowUpElapsed();
    }

    ScheduleModel model;
    QDateTime now = At(17, 59, 0);
    bool up = true;
    int frames = 0;
    // Frames the link takes before it goes down by itself (-1: never).
    int framesBeforeLoss = -1;
    QList<int> named;    // rows named as they began to go out
    QStringList wentOut; // "row hh:mm:ss"
    ScheduleRunner runner{model, [this] { return up; },
                          [this](const FrameBuilder &, FrameOrigin) -> std::optional<SendOutcome> {
                              if (up && framesBeforeLoss == 0)
                                  linkDown(); // in the middle of the write, as a reset does
                              if (!up)
                                  return SendOutcome::NoLink;
                              ++frames;
                              --framesBeforeLoss;
                              return SendOutcome::Sent;
                          },
                          [this] { return now; }};
};

} // namespace

class ScheduleRunnerTest : public QObject {
    Q_OBJECT
private slots:
    void lateActionsLostWithTheLinkSoonAfterTheyWentOutGoOutAgain();
    void actionCutShortByTheLinkGoesOutWholeOnceItIsBack();
};

// Ten rows fall due while the device is away and go out one a second once
// it is back; the link is lost again 32 s after they were handed over.
// The ones that went out within the 30 s before the loss go out again.
void ScheduleRunnerTest::lateActionsLostWithTheLinkSoonAfterTheyWentOutGoOutAgain() {
    Runner r;
    for (int row = 0; row < 10; ++row)
        r.arm(row, QStringLiteral("18:00:%1").arg(row, 2, 10, QLatin1Char('0')));
    r.tick(At(17, 59, 59));
    r.linkDown();
    for (QDateTime t = At(18, 0, 0); t <= At(18, 10, 0); t = t.addSecs(1))
        r.tick(t);
    QCOMPARE(r.frames, 0);

    r.linkUp(At(18, 10, 0));
    for (int row = 0; row < 10; ++row) // each row's follow-up second, the last one's too
        r.nextSecond();
    QCOMPARE(r.frames, 30);
    QCOMPARE(r.wentOut.first(), QStringLiteral("0 18:10:00"));
    QCOMPARE(r.wentOut.last(), QStringLiteral("9 18:10:09"));
    while (r.now < At(18, 10, 32))
        r.tick(r.now.addSecs(1));

    r.runner.linkFoundLost();
    r.linkDown();
    r.wentOut.clear();
    r.linkUp(At(18, 11, 0));
    for (int row = 2; row < 10; ++row)
        r.nextSecond();
    QCOMPARE(r.wentOut, (QStringList{"2 18:11:00", "3 18:11:01", "4 18:11:02", "5 18:11:03",
                                     "6 18:11:04", "7 18:11:05", "8 18:11:06", "9 18:11:07"}));
}

void ScheduleRunnerTest::actionCutShortByTheLinkGoesOutWholeOnceItIsBack() {
    Runner r;
    r.arm(4, QStringLiteral("18:00:00"));
    r.arm(7, QStringLiteral("18:00:05"));
    r.tick(At(17, 59, 59));
    r.linkDown();
    for (QDateTime t = At(18, 0, 0); t <= At(18, 1, 0); t = t.addSecs(1))
        r.tick(t);

    // Row 4's first frame goes; the link goes down in the second.
    r.framesBeforeLoss = 1;
    r.linkUp(At(18, 1, 0));
    QCOMPARE(r.frames, 1);
    QCOMPARE(r.named, QList<int>{4});
    QVERIFY(r.wentOut.isEmpty());
    QVERIFY(!r.runner.findChild<QTimer *>(QStringLiteral("CommandApply_3定时1000"))->isActive());
    // While it is down, nothing is named or sent.
    r.tick(At(18, 1, 1));
    QCOMPARE(r.named, QList<int>{4});

    r.linkUp(At(18, 2, 0));
    r.nextSecond();
    QCOMPARE(r.frames, 1 + 6);
    QCOMPARE(r.named, (QList<int>{4, 4, 7}));
    QCOMPARE(r.wentOut, (QStringList{"4 18:02:00", "7 18:02:01"}));
}

QTEST_GUILESS_MAIN(ScheduleRunnerTest)
#include "tst_schedulerunner.moc"
