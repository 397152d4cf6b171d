#include "journal/journal.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcJournal, "tarvelo.journal", QtWarningMsg)

namespace tarvelo {

namespace {

// A flood is written in pieces of this size instead of waiting for the timer.
constexpr qsizetype FlushBytes = 64 * 1024;

const QString DayFormat = QStringLiteral("yyyy-MM-dd");
const QString StampSecondFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.");
const QString DayFileSuffix = QStringLiteral(".log");

bool BreaksLine(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7F || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

QString OneLine(const QString &text) {
    QString line = text;
    for (QChar &c : line) {
        if (BreaksLine(c))
            c = u' ';
    }
    return line;
}

QString LeftOutEvent(qint64 lines, qint64 bytes) {
    return QStringLiteral("略去 %1 行（%2 字节）：当日日志已达上限").arg(lines).arg(bytes);
}

QString UnwrittenEvent(qint64 lines) {
    return QStringLiteral("未能写入 %1 行").arg(lines);
}

} // namespace

Journal::Journal(const QString &folder, Now now, QObject *parent)
    : Journal(folder, std::move(now), Limits(), parent) {}

Journal::Journal(const QString &folder, Now now, Limits limits, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
    , m_now(std::move(now))
    , m_limits(limits) {
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(m_limits.flushDelayMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &Journal::flush);
}

Journal::~Journal() {
    close();
}

QString Journal::DayFileName(QDate day) {
    return day.toString(DayFormat) + DayFileSuffix;
}

void Journal::record(const QString &event) {
    if (m_closed)
        return;
    const qint64 now = m_now();
    stampAt(now);
    if (m_stampDay != m_day) {
        startDay(m_stampDay);
        stampAt(now); // the day that ended may have stamped its last line
    }
    const QByteArray line = stampedLine(event);
    if (m_dayBytes + line.size() > m_limits.dayBytes) {
        ++m_leftOutLines;
        m_leftOutBytes += line.size();
        m_lastLeftOut = now;
        return;
    }
    m_pending += line;
    ++m_pendingLines;
    m_dayBytes += line.size();
    if (m_pending.size() >= FlushBytes)
        flush();
    else if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void Journal::flush() {
    m_flushTimer.stop();
    if (!m_pending.isEmpty())
        writeOut();
}

void Journal::close() {
    if (m_closed)
        return;
    if (m_day.isValid())
        endDay();
    m_closed = true;
    m_flushTimer.stop();
}

void Journal::startDay(QDate day) {
    if (m_day.isValid())
        endDay();
    m_day = day;
    // The day's file may be there from an earlier run of the same day.
    m_dayBytes = QFileInfo(QDir(m_folder).filePath(DayFileName(day))).size();
    removeOldDays();
}

// The left-out line goes past the cap: it is the one line the cap allows.
// It bears the time of the last line it counts, within its own day.
void Journal::endDay() {
    if (m_leftOutLines > 0) {
        stampAt(m_lastLeftOut);
        m_pending += stampedLine(LeftOutEvent(m_leftOutLines, m_leftOutBytes));
        ++m_pendingLines;
        m_leftOutLines = 0;
        m_leftOutBytes = 0;
    }
    flush();
    m_file.close();
}

// Only files named as days are the journal's; anything else in the folder
// is left alone, and so are days after today (a clock that was set back).
void Journal::removeOldDays() {
    const QDir dir(m_folder);
    const QStringList names =
        dir.entryList({QStringLiteral("*") + DayFileSuffix}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const QDate day = QDate::fromString(name.chopped(DayFileSuffix.size()), DayFormat);
        if (day.isValid() && day.daysTo(m_day) > m_limits.keptDays)
            QFile::remove(dir.filePath(name));
    }
}

bool Journal::openDayFile() {
    if (!QDir().mkpath(m_folder)) {
        failed(QStringLiteral("the folder cannot be made"));
        return false;
    }
    const QString path = QDir(m_folder).filePath(DayFileName(m_day));
    // Appending to a device or a pipe that happens to bear the name could
    // block the program or write where no journal belongs.
    const QFileInfo info(path);
    if ((info.exists() || info.isSymLink()) && !info.isFile()) {
        failed(QStringLiteral("%1 is not a regular file").arg(path));
        return false;
    }
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        failed(m_file.errorString());
        return false;
    }
    m_dayBytes = m_file.size() + m_pending.size();
    return true;
}

void Journal::writeOut() {
    if (!m_file.isOpen() && !openDayFile()) {
        m_unwrittenLines += m_pendingLines;
        m_pending.clear();
        m_pendingLines = 0;
        return;
    }
    QByteArray bytes;
    if (m_lineCut)
        bytes += '\n';
    if (m_unwrittenLines > 0) {
        stampAt(m_now());
        bytes += stampedLine(UnwrittenEvent(m_unwrittenLines));
    }
    const qsizetype notes = bytes.size();
    bytes += m_pending;
    m_pending.clear();
    m_pendingLines = 0;

    const qint64 written = m_file.write(bytes);
    if (written == bytes.size()) {
        m_lineCut = false;
        m_unwrittenLines = 0;
        return;
    }
    // Whatever did not reach the file whole is counted as not written.
    const qsizetype done = qsizetype(qMax<qint64>(written, 0));
    if (done >= notes)
        m_unwrittenLines = 0;
    m_unwrittenLines += bytes.sliced(qMax(done, notes)).count('\n');
    if (done > 0)
        m_lineCut = bytes[done - 1] != '\n';
    failed(m_file.errorString());
    m_file.close();
}

void Journal::failed(const QString &reason) {
    if (m_reported)
        return;
    m_reported = true;
    qCWarning(lcJournal, "the journal in %ls cannot be written: %ls", qUtf16Printable(m_folder),
              qUtf16Printable(reason));
    emit unwritable(m_folder);
}

// Local time is worked out once a second: it is most of a line's cost.
void Journal::stampAt(qint64 msecs) {
    const qint64 second = msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
    m_stampMillisecond = msecs - second * 1000;
    if (second == m_stampSecond)
        return;
    m_stampSecond = second;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(second * 1000);
    m_stampDay = local.date();
    m_stampPrefix = local.toString(StampSecondFormat).toLatin1();
}

QByteArray Journal::stampedLine(const QString &event) const {
    QByteArray line = m_stampPrefix;
    line += QByteArray::number(m_stampMillisecond).rightJustified(3, '0');
    line += ' ';
    line += OneLine(event).toUtf8();
    line += '\n';
    return line;
}

} // namespace tarvelo
