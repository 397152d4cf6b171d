#pragma once

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <limits>

namespace tarvelo {

// The program's record of what happened, kept on disk in a folder of its
// own: one UTF-8 file per local day, "YYYY-MM-DD.log", one line per event,
// "YYYY-MM-DD HH:mm:ss.zzz <event>". Lines are gathered in memory and
// appended within a second (a crash of the program loses at most that
// second; nothing waits for the disk to confirm a write). A day's file stops
// growing at a size cap, and one line at the end of the day (or at the
// close) says how much was left out; files of days more than `keptDays`
// old are removed; only the names the journal itself writes are removed.
// It writes only to files it made: a day file that is a link, another
// user's file or a file with a second name is never written through; it is
// set aside under another name, with one line saying so, and a new day file
// takes its place. A journal that cannot be written never stops the
// program: the lines are dropped, counted, and named in a line once it can
// be written again, and `unwritable` tells the program once.
class Journal : public QObject {
    Q_OBJECT
public:
    // The current time in milliseconds since 1970-01-01 UTC; the journal
    // turns it into local time once a second.
    using Now = std::function<qint64()>;

    struct Limits {
        qint64 dayBytes = 8 * 1024 * 1024;
        int keptDays = 30;
        int flushDelayMs = 1000;
        // Past the cap, room for the lines of the program's end.
        qint64 endBytes = 4096;
    };

    static inline const QString FolderName = QStringLiteral("journal");

    Journal(const QString &folder, Now now, QObject *parent = nullptr);
    Journal(const QString &folder, Now now, Limits limits, QObject *parent = nullptr);
    ~Journal() override;

    // One line for the event, stamped with the time of now(). Line ends and
    // other control characters in the text become spaces, so an event is
    // always one line.
    void record(const QString &event);
    // Appends what is gathered now instead of within the second.
    void flush();
    // The program is ending: the lines from now on (the last stop, the
    // saves, 退出) may pass the day's cap by Limits::endBytes, so that a
    // full day still says how the program ended.
    void beginEnding();
    // Flushes, writes the left-out line if the cap was reached, and records
    // nothing more.
    void close();

    QString folder() const { return m_folder; }
    static QString DayFileName(QDate day);

signals:
    // Emitted once, at the first failure to write.
    void unwritable(const QString &folder);

private:
    void startDay(QDate day);
    void endDay();
    bool roomFor(qsizetype bytes);
    void addLeftOutLine();
    void removeOldDays();
    bool openDayFile();
    bool setAside(const QString &path, const QString &why);
    void writeOut();
    void failed(const QString &reason);
    void stampAt(qint64 msecs);
    QByteArray stampedLine(const QString &event) const;

    QString m_folder;
    Now m_now;
    Limits m_limits;
    QTimer m_flushTimer;

    // The local date and time of the second of the last stamp.
    qint64 m_stampSecond = std::numeric_limits<qint64>::min();
    qint64 m_stampMillisecond = 0;
    QDate m_stampDay;
    QByteArray m_stampPrefix; // "YYYY-MM-DD HH:mm:ss."

    QDate m_day;
    QFile m_file;
    bool m_fileEndsMidLine = false; // as a write cut short by a full disk leaves it
    QByteArray m_pending;
    qsizetype m_pendingLines = 0;
    qint64 m_firstPendingAt = 0; // when the first of them came
    qint64 m_dayBytes = 0;       // in the day's file and gathered for it
    qint64 m_endBytes = 0;       // of the end's lines past the cap
    qint64 m_leftOutLines = 0;
    qint64 m_leftOutBytes = 0;
    qint64 m_lastLeftOut = 0;    // when the last of them came
    qint64 m_unwrittenLines = 0; // dropped while the journal could not be written
    QString m_setAsideNote;      // a day file set aside, to be told in the new one
    bool m_reported = false;
    bool m_ending = false;
    bool m_closed = false;
};

} // namespace tarvelo
