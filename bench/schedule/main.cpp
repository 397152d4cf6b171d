// The scheduler's tick with every row armed, beside the same tick with none
// armed: what the clock's tick pays each second to look for due times.
// Each round runs the ticks of a stretch of seconds at which nothing falls
// due (every armed time lies outside it), so every tick compares all the
// rows and fires none, as on an ordinary day.

#include "bench/support/percentiles.h"
#include "schedule/schedulemodel.h"
#include "schedule/scheduler.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tarvelo;
using namespace tarvelo::bench;

namespace {

constexpr double GoalArmedUs = 5.0;
const QTime StretchStart(8, 0, 0);

// Every row ticked, with on and off times that its stretch never reaches.
void ArmAll(ScheduleModel &schedule) {
    for (int row = 0; row < ScheduleRowCount; ++row) {
        const QTime on = QTime(20, 0, 0).addSecs(row);
        const QTime off = QTime(21, 0, 0).addSecs(row);
        const QString onText = on.toString(QStringLiteral("HH:mm:ss"));
        const QString offText = off.toString(QStringLiteral("HH:mm:ss"));
        schedule.replaceRow(row, EditedRowText(row, onText, offText, ModeNames().at(0)));
        schedule.arm(row, onText, offText);
    }
}

// The seconds of the stretch, as the clock gives them to the tick: made
// before the timing, so that it times the tick alone.
std::vector<QDateTime> Stretch(int ticks) {
    const QDateTime start(QDate(2024, 2, 3), StretchStart);
    std::vector<QDateTime> seconds;
    seconds.reserve(size_t(ticks));
    for (int second = 0; second < ticks; ++second)
        seconds.push_back(start.addSecs(second));
    return seconds;
}

// The mean time of one tick, in microseconds, over the stretch.
double MeanTickUs(Scheduler &scheduler, const std::vector<QDateTime> &stretch, int &fired) {
    QElapsedTimer timer;
    timer.start();
    for (const QDateTime &second : stretch)
        fired += int(scheduler.SchedulerTick(second, true).size());
    return double(timer.nsecsElapsed()) / 1000.0 / double(stretch.size());
}

void PrintRow(const char *what, const std::vector<double> &rounds, const char *goal) {
    const auto [low, high] = std::minmax_element(rounds.begin(), rounds.end());
    std::printf("  %-24s %9.3f %9.3f %9.3f   %s\n", what, *low, SpreadOf(rounds).median, *high,
                goal);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The scheduler's tick with 99 rows armed, beside none armed."));
    parser.addHelpOption();
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Rounds."),
                                          QStringLiteral("count"), QStringLiteral("9"));
    const QCommandLineOption ticksOption(QStringLiteral("ticks"),
                                         QStringLiteral("Ticks (seconds) per round."),
                                         QStringLiteral("count"), QStringLiteral("20000"));
    parser.addOptions({roundsOption, ticksOption});
    parser.process(app);
    const int rounds = qMax(1, parser.value(roundsOption).toInt());
    // A stretch that ends before the first armed time (20:00:00).
    const int ticks = qBound(1, parser.value(ticksOption).toInt(), 11 * 3600);

    std::vector<double> armed;
    std::vector<double> none;
    int fired = 0;
    const std::vector<QDateTime> stretch = Stretch(ticks);
    for (int round = 0; round < rounds; ++round) {
        // Fresh schedules each round, as both start from the stretch's first second.
        ScheduleModel emptySchedule;
        Scheduler idle(emptySchedule);
        none.push_back(MeanTickUs(idle, stretch, fired));
        ScheduleModel fullSchedule;
        ArmAll(fullSchedule);
        Scheduler busy(fullSchedule);
        armed.push_back(MeanTickUs(busy, stretch, fired));
    }

    std::printf("tarvelo scheduler tick: %d rounds of %d ticks each\n", rounds, ticks);
    std::printf("  us per tick               %9s %9s %9s   goal\n", "min", "median", "max");
    PrintRow("99 rows armed", armed, "<= 5 us");
    PrintRow("none armed (floor)", none, "");
    const double median = SpreadOf(armed).median;
    std::printf("goal %s; %d actions fired (none expected)\n",
                median <= GoalArmedUs ? "met" : "NOT met", fired);
    return fired == 0 ? 0 : 1;
}
