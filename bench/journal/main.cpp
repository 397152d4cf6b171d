// tarvelo-bench-journal [--lines N] [--folder DIR]
//
// The cost of the journal per line, as the transmit path pays it for each
// frame sent: the event's text (JournalEvent::Sent), its time stamp and
// UTF-8 line, the gathering in memory and the appends it sets off, up to
// the close. Beside it, in the same run and folder, two floors: the same
// lines each written with one unbuffered write, and (for a few lines only)
// each written and then synced to the disk. Last, the cost of a line that a
// full day leaves out, as in a flood.

#include "app/clock.h"
#include "bench/support/percentiles.h"
#include "journal/journal.h"
#include "journal/journalevents.h"
#include "protocol/frame.h"
#include "protocol/transmitter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace tarvelo;

namespace {

constexpr double GoalMicroseconds = 2.0;
constexpr int SyncedLines = 200;

Frame FrameFor(int i) {
    return MoveFrame(quint8(i), DirRight | DirUp, quint8(i % 64), quint8(i % 64));
}

FrameOrigin OriginFor(int i) {
    return FrameOrigin(i % 4);
}

// The program's clock, as the window hands it to the journal.
qint64 Now() {
    static const SystemClock clock;
    return clock.msecsSinceEpoch();
}

struct Figures {
    double meanUs = 0;
    bench::Spread spread;
    double maxUs = 0;
    qint64 bytes = 0;
};

Figures JournalLines(const QString &folder, int lines) {
    std::vector<double> samples;
    samples.reserve(size_t(lines));
    Journal::Limits limits;
    limits.dayBytes = std::numeric_limits<qint64>::max();
    QElapsedTimer total;
    Figures figures;
    {
        Journal journal(folder, Now, limits);
        total.start();
        QElapsedTimer one;
        for (int i = 0; i < lines; ++i) {
            one.start();
            journal.record(JournalEvent::Sent(FrameFor(i), OriginFor(i)));
            samples.push_back(double(one.nsecsElapsed()) / 1000.0);
        }
        journal.close();
    }
    figures.meanUs = double(total.nsecsElapsed()) / 1000.0 / lines;
    figures.spread = bench::SpreadOf(samples);
    figures.maxUs = *std::max_element(samples.begin(), samples.end());
    figures.bytes =
        QFileInfo(QDir(folder).filePath(Journal::DayFileName(QDate::currentDate()))).size();
    return figures;
}

// Lines like the journal's, each its own write (and, with `sync`, waited
// for on disk). Only the writes are timed.
double LinePerWrite(const QString &path, int lines, bool sync) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return -1;
    const QString stamp =
        QDateTime::fromMSecsSinceEpoch(Now()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz "));
    std::vector<QByteArray> texts;
    texts.reserve(size_t(lines));
    for (int i = 0; i < lines; ++i)
        texts.push_back((stamp + JournalEvent::Sent(FrameFor(i), OriginFor(i)) + u'\n').toUtf8());
    QElapsedTimer total;
    total.start();
    for (const QByteArray &line : texts) {
        file.write(line);
#ifdef Q_OS_UNIX
        if (sync)
            ::fsync(file.handle());
#else
        Q_UNUSED(sync);
#endif
    }
    return double(total.nsecsElapsed()) / 1000.0 / lines;
}

double LeftOutLine(const QString &folder, int lines) {
    Journal::Limits limits;
    limits.dayBytes = 0;
    Journal journal(folder, Now, limits);
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < lines; ++i)
        journal.record(JournalEvent::Sent(FrameFor(i), OriginFor(i)));
    return double(total.nsecsElapsed()) / 1000.0 / lines;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The journal's cost per line."));
    parser.addHelpOption();
    const QCommandLineOption linesOption(QStringLiteral("lines"),
                                         QStringLiteral("Lines to record (default 200000)."),
                                         QStringLiteral("N"), QStringLiteral("200000"));
    const QCommandLineOption folderOption(
        QStringLiteral("folder"), QStringLiteral("Where to write (default: a temporary folder)."),
        QStringLiteral("DIR"));
    parser.addOptions({linesOption, folderOption});
    parser.process(app);
    bool ok = false;
    const int lines = parser.value(linesOption).toInt(&ok);
    if (!ok || lines < 1) {
        std::fputs("tarvelo-bench-journal: --lines takes a positive number\n", stderr);
        return 2;
    }
    QTemporaryDir temporary(
        parser.isSet(folderOption)
            ? QDir(parser.value(folderOption)).filePath(QStringLiteral("XXXXXX"))
            : QDir::tempPath() + QStringLiteral("/tarvelo-bench-journal-XXXXXX"));
    if (!temporary.isValid()) {
        std::fputs("tarvelo-bench-journal: cannot make a folder to write in\n", stderr);
        return 1;
    }
    const QDir dir(temporary.path());

    const Figures journal = JournalLines(dir.filePath(QStringLiteral("journal")), lines);
    const double perWrite =
        LinePerWrite(dir.filePath(QStringLiteral("per-write.log")), lines, false);
    const double perSync =
        LinePerWrite(dir.filePath(QStringLiteral("per-sync.log")), SyncedLines, true);
    const double leftOut = LeftOutLine(dir.filePath(QStringLiteral("full")), lines);

    std::printf("tarvelo journal cost per line: %d lines of sent frames into %s\n", lines,
                qPrintable(temporary.path()));
    std::printf("  journal, recorded and appended:      mean %7.3f us  (median %.3f, p99 %.3f, max "
                "%.1f us per call), %.1f bytes a line\n",
                journal.meanUs, journal.spread.median, journal.spread.p99, journal.maxUs,
                double(journal.bytes) / lines);
    std::printf("  floor, the writes alone, one a line: mean %7.3f us\n", perWrite);
    std::printf("  floor, one write and sync per line (%d lines): mean %.1f us\n", SyncedLines,
                perSync);
    std::printf("  a line left out by a full day:       mean %7.3f us\n", leftOut);
    std::printf("  goal: mean under %.1f us per line, %s\n", GoalMicroseconds,
                journal.meanUs < GoalMicroseconds ? "met" : "NOT met");
    return 0;
}
