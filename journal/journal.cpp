#include "journal/journal.h"

#include "state/filesystem.h"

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
// A day file the journal did not make is given this name, numbered after
// the first.
const QString SetAsideSuffix = QStringLiteral(".set-aside");

// Read as well, to see how the file ends; written at its end only.
constexpr QIODevice::OpenMode DayFileMode =
    QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered;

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

QString SetAsideEvent(const QString &name, const QString &why, const QString &newName) {
    return QStringLiteral("日志 %1 %2，未写入，已改名为 %3").arg(name, why, newName);
}

// A write cut short by a full disk leaves the last line unended.
bool EndsMidLine(QFile &file) {
    const qint64 size = file.size();
    char last = '\n';
    return size > 0 && file.seek(size - 1) && file.read(&last, 1) == 1 && last != '\n';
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
    if (!roomFor(line.size())) {
        ++m_leftOutLines;
        m_leftOutBytes += line.size();
        m_lastLeftOut = now;
        return;
    }
    if (m_pending.isEmpty())
        m_firstPendingAt = now;
    m_pending += line;
    ++m_pendingLines;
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

void Journal::beginEnding() {
    if (m_closed || m_ending)
        return;
    m_ending = true;
    // What the cap left out so far is told before the end's lines, in the
    // order of time.
    addLeftOutLine();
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
    // The day's file may be there from an earlier run of the same day; a
    // link there is set aside once the file is opened.
    const QFileInfo file(QDir(m_folder).filePath(DayFileName(day)));
    m_dayBytes = file.isSymLink() ? 0 : file.size();
    m_endBytes = 0;
    removeOldDays();
}

void Journal::endDay() {
    addLeftOutLine();
    flush();
    m_file.close();
}

// Under the cap; while the program ends, also in the room kept past it.
bool Journal::roomFor(qsizetype bytes) {
    if (m_dayBytes + bytes <= m_limits.dayBytes) {
        m_dayBytes += bytes;
        return true;
    }
    if (m_ending && m_endBytes + bytes <= m_limits.endBytes) {
        m_endBytes += bytes;
        return true;
    }
    return false;
}

// The left-out line goes past the cap: it is the one line the cap allows.
// It bears the time of the last line it counts, within its own day.
void Journal::addLeftOutLine() {
    if (m_leftOutLines == 0)
        return;
    if (m_pending.isEmpty())
        m_firstPendingAt = m_lastLeftOut;
    stampAt(m_lastLeftOut);
    m_pending += stampedLine(LeftOutEvent(m_leftOutLines, m_leftOutBytes));
    ++m_pendingLines;
    m_leftOutLines = 0;
    m_leftOutBytes = 0;
}

// Only the names the journal itself writes are its own ("2024-02-03.log",
// in that letter case, a file of this user's, no link); anything else in
// the folder is left alone, and so are days after today (a clock that was
// set back).
void Journal::removeOldDays() {
    const QDir dir(m_folder);
    // Matched by hand: a name filter is a regular expression compiled anew.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &name : names) {
        if (!name.endsWith(DayFileSuffix))
            continue;
        const QDate day = QDate::fromString(name.chopped(DayFileSuffix.size()), DayFormat);
        if (!day.isValid() || DayFileName(day) != name || day.daysTo(m_day) <= m_limits.keptDays)
            continue;
        if (OwnedByThisUser(dir.filePath(name)))
            QFile::remove(dir.filePath(name));
    }
}

bool Journal::openDayFile() {
    if (!QDir().mkpath(m_folder)) {
        failed(QStringLiteral("无法建立文件夹"));
        return false;
    }
    const QString path = QDir(m_folder).filePath(DayFileName(m_day));
    m_file.setFileName(path);
    FileError error = OpenOwnFile(m_file, DayFileMode);
    // Never written through, and out of the way of the day's own file.
    if (error.kind == FileError::Kind::Link || error.kind == FileError::Kind::NotOwn) {
        if (!setAside(path, FileErrorText(error)))
            return false;
        error = OpenOwnFile(m_file, DayFileMode);
    }
    // A folder, a pipe or a device that happens to bear the name is left
    // as it is: appending to it could block the program or write where no
    // journal belongs.
    if (error) {
        failed(FileErrorText(error));
        return false;
    }
    m_fileEndsMidLine = EndsMidLine(m_file);
    m_dayBytes = m_file.size() + m_pending.size();
    return true;
}

// The entry itself gets another name (a link stays a link, and what it
// points to is untouched); nothing at the new name is replaced.
bool Journal::setAside(const QString &path, const QString &why) {
    const QFileInfo info(path);
    for (int n = 1; n < 100; ++n) {
        const QString name =
            info.fileName() + SetAsideSuffix + (n == 1 ? QString() : u'-' + QString::number(n));
        const FileError error = RenameWithoutReplacing(path, info.dir().filePath(name));
        if (!error) {
            m_setAsideNote = SetAsideEvent(info.fileName(), why, name);
            qCWarning(lcJournal, "%ls", qUtf16Printable(m_setAsideNote));
            return true;
        }
        if (error.kind != FileError::Kind::NameTaken) {
            failed(FileErrorText(error));
            return false;
        }
    }
    failed(FileErrorText({FileError::Kind::NameTaken, QString()}));
    return false;
}

void Journal::writeOut() {
    if (!m_file.isOpen() && !openDayFile()) {
        m_unwrittenLines += m_pendingLines;
        m_pending.clear();
        m_pendingLines = 0;
        return;
    }
    // What the journal says of itself comes first, stamped as the first
    // line it goes before, so that time runs forward in the file.
    QByteArray bytes;
    if (m_fileEndsMidLine)
        bytes += '\n';
    if (!m_setAsideNote.isEmpty() || m_unwrittenLines > 0)
        stampAt(m_firstPendingAt);
    if (!m_setAsideNote.isEmpty())
        bytes += stampedLine(m_setAsideNote);
    if (m_unwrittenLines > 0)
        bytes += stampedLine(UnwrittenEvent(m_unwrittenLines));
    const qsizetype notes = bytes.size();
    bytes += m_pending;
    m_pending.clear();
    m_pendingLines = 0;

    qint64 written = 0;
    const FileError error = WriteBytes(m_file, bytes, &written);
    if (!error) {
        m_fileEndsMidLine = false;
        m_unwrittenLines = 0;
        m_setAsideNote.clear();
        return;
    }
    // Whatever did not reach the file whole is counted as not written; the
    // file is opened again for the next lines, and a line it cut is ended.
    const qsizetype done = qsizetype(written);
    if (done >= notes) {
        m_unwrittenLines = 0;
        m_setAsideNote.clear();
    }
    m_unwrittenLines += bytes.sliced(qMax(done, notes)).count('\n');
    failed(FileErrorText(error));
    m_file.close();
}

void Journal::failed(const QString &reason) {
    if (m_reported)
        return;
    m_reported = true;
    qCWarning(lcJournal, "%ls",
              qUtf16Printable(QStringLiteral("日志无法写入：%1（%2）")
                                  .arg(QDir::toNativeSeparators(m_folder), reason)));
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
