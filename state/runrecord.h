#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tarvelo {

// The program's own small file beside the state files: how the last run
// ended and what it held then, so that the next start can take up what a
// crash, a kill or the system broke off. The three state files are not
// touched for it.
inline const QString RunRecordFileName = QStringLiteral("lastrun.txt");

struct RunRecord {
    // Running: the run has not ended, or nobody saw it end (a crash, a
    // kill, a power cut). Operator: through 退出程序. System: at logout,
    // shutdown or an end signal.
    enum class Ending { Running, Operator, System };
    enum class Transport { None, Serial, Network };
    // An armed row: its times (seconds of the day, -1 for none) and the
    // second through which nothing of it is owed, as the clock showed it.
    struct Row {
        int row = 0;
        int onSecond = -1;
        int offSecond = -1;
        QDateTime doneThrough;
        bool operator==(const Row &) const = default;
    };

    Ending ending = Ending::Running;
    QDateTime saved; // when it was written, as the clock showed it
    // The link the operator had brought up, up or being rebuilt: its
    // transport and the port name or host it went to.
    Transport transport = Transport::None;
    QString peer;
    QList<Row> rows;

    bool operator==(const RunRecord &) const = default;
};

// The record as UTF-8 text, one fact a line, for a person to read too.
QByteArray RunRecordText(const RunRecord &record);
// Nothing for a text that is no record; a line it does not know is passed
// over.
std::optional<RunRecord> ParseRunRecord(const QByteArray &text);

// Reads the record only from a file of the program's own (a regular file of
// this user's, one name, no link); nothing when there is none.
std::optional<RunRecord> ReadRunRecord(const QString &path);
// Writes the record as the state files are written: whole, replacing the
// old at once. Never over anything but a file of the program's own.
bool WriteRunRecord(const QString &path, const RunRecord &record);

} // namespace tarvelo
