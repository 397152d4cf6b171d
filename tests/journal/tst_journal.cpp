/*
 * Runs the journal against real files in a temporary folder: events go in through record() on a
 * clock the test sets, and what is then in the day files is compared with literal expected text. A
 * recorded line need not be on disk at once, so the tests read a day's contents after flush(),
 * close() or a wait for the journal's own delay. Further cases fill a day to its cap, block the
 * folder, cut a write short or plant a file under the day's name, then check how the journal
 * accounts for lines it could not keep. The wording of frames, replies and link changes is checked
 * last.
 */
#include "filebytes.h"

#include "journal/journal.h"
#include "journal/journalevents.h"
#include "journal/linkjournal.h"
#include "protocol/commlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

const QDate Today(2026, 12, 24);
// Built as local time and handed over as milliseconds since the epoch, so the stamps the tests
// expect do not depend on the machine's time zone. The 120 ms show that a stamp keeps three
// decimals.
const QDateTime Dusk(Today, QTime(19, 0, 0, 120));

// Lines without their time stamps (the first 24 characters).
QStringList Events(const QByteArray &bytes) {
    // Blank lines are dropped and a line shorter than a stamp becomes an empty string, so this
    // view hides both. Tests that care about stray line ends or cut lines compare the raw bytes or
    // split the file themselves.
    QStringList events;
    for (const QString &line : QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts))
        events << line.mid(24);
    return events;
}

// A journal in a temporary folder on a clock the test sets.
struct JournalFixture {
    // The folder is named here but not created. Tests that plant something in it call mkpath
    // first, and others put a plain file in its place; in the rest the journal has to make it.
    explicit JournalFixture(Journal::Limits limits = {}) {
        folder = QDir(dir.path()).filePath(Journal::FolderName);
        // The clock captures this fixture and reads `now` at each call, so assigning f.now moves
        // the journal's time at once. The fixture must stay where it was built, or the journal
        // would read the old object.
        journal = std::make_unique<Journal>(
            folder, [this] { return now.toMSecsSinceEpoch(); }, limits);
    }
    QString dayPath(QDate day) const { return QDir(folder).filePath(Journal::DayFileName(day)); }
    QByteArray day(QDate date) const { return readFile(dayPath(date)); }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // journal goes while its clock and its folder still exist, and the temporary folder is removed
    // at the end.
    QTemporaryDir dir;
    QString folder;
    QDateTime now = Dusk;
    std::unique_ptr<Journal> journal;
};

// An event whose line is `bytes` bytes long with its stamp and line end (26
// at least).
QString EventOfLineSize(int bytes) {
    // The stamp with its space takes 24 bytes and the line end one, so 50 gives 25 letters and 26
    // gives a single one. The letter x is one byte in UTF-8; Chinese characters take three, so
    // their lines must be counted differently.
    Q_ASSERT(bytes > 25);
    return QString(bytes - 25, u'x');
}

// A full disk as the program meets it, while it lives: the write stops part
// way, EFBIG instead of ENOSPC, through a file size limit on this process
// that leaves `room` more bytes for the file at `path`.
class FullDisk {
public:
    // The limit is worked out from the file's size at this moment, so lines meant to be in the
    // file already must be flushed before. With 30 bytes written and a room of 40, writing stops
    // at byte 70.
    FullDisk(const QString &path, qint64 room) {
        m_known = ::getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        // Crossing the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
        // the write fail with EFBIG, which the journal can then handle.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard one keeps its value, because a process without
        // privileges could not raise it again in the destructor.
        const rlimit full{rlim_t(QFileInfo(path).size() + room), m_saved.rlim_max};
        m_full = m_known && ::setrlimit(RLIMIT_FSIZE, &full) == 0;
    }
    // The limit holds for the whole process, not just for the file at `path`, so it must end with
    // the scope. A failing QVERIFY returns from the test function and still passes through here.
    ~FullDisk() {
        if (m_full)
            ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    // To be checked before relying on the limit: if it could not be set, the writes would simply
    // succeed and the test would show nothing about a full disk.
    bool isFull() const { return m_full; }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
    bool m_known = false;
    bool m_full = false;
};

} // namespace

// Qt Test calls the private slots in the order declared, and a slot ending in _data supplies the
// rows for the one it is named after. Each test that writes a journal builds its own fixture, so
// no files carry over from one to the next.
class JournalTest : public QObject {
    Q_OBJECT
private slots:
    void lineIsLocalTimeAndEventInTheDaysUtf8File();
    void lineBreaksInAnEventBecomeSpaces_data();
    void lineBreaksInAnEventBecomeSpaces();
    void linesReachTheFileWithinTheDelayWithoutAFlush();
    void midnightStartsTheNextDaysFileAndALaterRunAppends();

    void daysMoreThanThirtyDaysOldAreRemovedAndNothingElse();
    void aDayTurningThirtyOneDaysOldGoesAtMidnight();

    void aDayStopsAtItsCapWithOneLineSayingHowMuchWasLeftOut();
    void theLeftOutLineEndsTheDayAndTheNextDayIsWrittenAgain();
    void aRestartOnAFullDayKeepsLeavingOut();
    void theProgramsEndFindsRoomPastAFullDaysCap();

    void aJournalThatCannotBeWrittenSaysSoOnce_data();
    void aJournalThatCannotBeWrittenSaysSoOnce();
    void linesLostWhileUnwritableAreCountedOnceItWorksAgain();
    void aFullDiskCutsALineThatTheNextWriteEnds();
    void afterAFullDiskANewFileStartsCleanAndTimeRunsForward();

    void aDayFileTheJournalDidNotMakeIsSetAsideNotWritten_data();
    void aDayFileTheJournalDidNotMakeIsSetAsideNotWritten();

    void framesAndRepliesInTheJournalsWords_data();
    void framesAndRepliesInTheJournalsWords();
    void linkChangesGiveOneLineEach_data();
    void linkChangesGiveOneLineEach();
};

void JournalTest::lineIsLocalTimeAndEventInTheDaysUtf8File() {
    JournalFixture f;
    const Frame scheduleOn{0xFF, 0x01, 0x02, 0x00, 0x00, 0x00, 0x03};
    f.journal->record(JournalEvent::Sent(scheduleOn, FrameOrigin::Schedule));
    f.now = f.now.addMSecs(5);
    f.journal->record(QStringLiteral("链路接通 ttyUSB0"));
    f.journal->flush();
    // Whole bytes are compared here, stamps and line ends included, which Events() would hide. The
    // second line is stamped 5 ms after the first, so the stamp comes from the time of record()
    // and not from the common flush.
    QCOMPARE(f.day(Today),
             QStringLiteral("2026-12-24 19:00:00.120 发送(定时) FF 01 02 00 00 00 03\n"
                            "2026-12-24 19:00:00.125 链路接通 ttyUSB0\n")
                 .toUtf8());
    // The name is spelled out instead of taken from DayFileName(), which dayPath() uses; a change
    // of the naming rule would otherwise pass unnoticed.
    QCOMPARE(QDir(f.folder).entryList(QDir::Files), {QStringLiteral("2026-12-24.log")});
}

// One character becomes one space, so CR LF leaves two. The file is read back line by line, and an
// event with a line break of its own would look like two entries, the second without a stamp.
void JournalTest::lineBreaksInAnEventBecomeSpaces_data() {
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("written");
    QTest::newRow("LF") << QStringLiteral("a\nb") << QStringLiteral("a b");
    QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QStringLiteral("a  b");
    QTest::newRow("tab and NUL") << QStringLiteral("a\tb") + QChar(0) << QStringLiteral("a b ");
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << QStringLiteral("a b");
}

void JournalTest::lineBreaksInAnEventBecomeSpaces() {
    QFETCH(QString, event);
    QFETCH(QString, written);
    JournalFixture f;
    f.journal->record(event);
    f.journal->flush();
    QCOMPARE(f.day(Today), QStringLiteral("2026-12-24 19:00:00.120 %1\n").arg(written).toUtf8());
}

void JournalTest::linesReachTheFileWithinTheDelayWithoutAFlush() {
    // The limits are, in order, the day's cap in bytes, the days kept and the delay before lines
    // are written unasked. The delay is set short here, and the check runs the event loop while it
    // waits, which the journal's timer needs.
    JournalFixture f({8 * 1024 * 1024, 30, 50});
    f.journal->record(QStringLiteral("退出"));
    QTRY_COMPARE_WITH_TIMEOUT(Events(f.day(Today)), QStringList{"退出"}, 2000);
}

void JournalTest::midnightStartsTheNextDaysFileAndALaterRunAppends() {
    const QDate tomorrow = Today.addDays(1);
    JournalFixture f;
    f.now = QDateTime(Today, QTime(23, 59, 59, 900));
    f.journal->record(QStringLiteral("one"));
    f.now = QDateTime(tomorrow, QTime(0, 0, 0, 100));
    f.journal->record(QStringLiteral("two"));
    // Both lines were recorded before anything was asked to be written, yet each lands in the file
    // of the day it was recorded on.
    f.journal->close();
    QCOMPARE(f.day(Today), QByteArray("2026-12-24 23:59:59.900 one\n"));
    QCOMPARE(f.day(tomorrow), QByteArray("2026-12-25 00:00:00.100 two\n"));

    // The next run of the same day adds to its file.
    Journal again(f.folder, [&] { return f.now.addSecs(60).toMSecsSinceEpoch(); });
    // The second journal works on the same folder once the first is closed. Its line must follow
    // "two" in the file, not replace it.
    again.record(QStringLiteral("three"));
    again.close();
    QCOMPARE(Events(f.day(tomorrow)), (QStringList{"two", "three"}));
}

void JournalTest::daysMoreThanThirtyDaysOldAreRemovedAndNothingElse() {
    JournalFixture f;
    QVERIFY(QDir().mkpath(f.folder));
    // Names the journal does not write, in another letter case or with
    // other digits, are someone else's.
    const QStringList kept{"2026-11-24.log", "2026-12-23.log", "2027-01-05.log",
                           "2026-02-30.log", "notes.log",      "2020-01-01.txt",
                           "2000-01-02.LOG", "2000-01-03.Log", "2000-1-04.log"};
    // 2026-11-23 is 31 days back, the first day past the limit; the other is a year old.
    const QStringList removed{"2026-11-23.log", "2025-12-24.log"};
    for (const QString &name : kept + removed)
        QVERIFY(writeFile(QDir(f.folder).filePath(name), "old\n"));
    QVERIFY(QDir(f.folder).mkdir(QStringLiteral("2026-01-01.log")));
    // A link bearing an old day's name is not the journal's either.
    QVERIFY(QFile::link(QDir(f.folder).filePath("notes.log"),
                        QDir(f.folder).filePath("2000-01-05.log")));

    f.journal->record(QStringLiteral("启动"));
    f.journal->flush();
    // The folder named like an old day must survive as well. The link shows up in this listing
    // because it leads to notes.log, which exists; QDir leaves out broken links unless asked for
    // system entries.
    QStringList expected = kept + QStringList{"2026-01-01.log", "2026-12-24.log", "2000-01-05.log"};
    expected.sort();
    QCOMPARE(QDir(f.folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
             expected);
}

void JournalTest::aDayTurningThirtyOneDaysOldGoesAtMidnight() {
    JournalFixture f;
    QVERIFY(QDir().mkpath(f.folder));
    // On the fixture's day this file is 30 days old and still within the limit; one day later it
    // is 31 days old.
    const QString oldest = f.dayPath(Today.addDays(-30));
    QVERIFY(writeFile(oldest, "old\n"));
    f.journal->record(QStringLiteral("today"));
    QVERIFY(QFile::exists(oldest));
    f.now = QDateTime(Today.addDays(1), QTime(0, 0, 1));
    f.journal->record(QStringLiteral("tomorrow"));
    // No flush() comes before this check: the old file has to be gone as soon as record() meets
    // the new day, without waiting for lines to be written.
    QVERIFY(!QFile::exists(oldest));
}

void JournalTest::aDayStopsAtItsCapWithOneLineSayingHowMuchWasLeftOut() {
    // Two lines of 50 make 100 bytes. A third would make 150 and is left out, while the one of 30
    // reaches 130 exactly and is written. The last two find no room, so 50 + 40 + 26 = 116 bytes
    // in three lines are reported.
    JournalFixture f({130, 30, 1000});
    f.journal->record(EventOfLineSize(50));
    f.journal->record(EventOfLineSize(50));
    f.journal->record(EventOfLineSize(50)); // would pass 130 bytes
    f.journal->record(EventOfLineSize(30)); // still fits: 130 bytes exactly
    f.journal->record(EventOfLineSize(40));
    f.journal->record(EventOfLineSize(26));
    f.journal->close();

    const QByteArray bytes = f.day(Today);
    QCOMPARE(Events(bytes),
             (QStringList{EventOfLineSize(50), EventOfLineSize(50), EventOfLineSize(30),
                          "略去 3 行（116 字节）：当日日志已达上限"}));
    QCOMPARE(bytes.left(130).count('\n'), 3); // the cap's 130 bytes, then the one line past it
}

void JournalTest::theLeftOutLineEndsTheDayAndTheNextDayIsWrittenAgain() {
    // The first line leaves 10 of the 60 bytes, so the second is left out. The first event of the
    // next day makes the journal close the old day with its count and start the new file with a
    // fresh cap.
    JournalFixture f({60, 30, 1000});
    f.journal->record(EventOfLineSize(50));
    f.journal->record(EventOfLineSize(50));
    f.now = QDateTime(Today.addDays(1), QTime(0, 0, 2));
    f.journal->record(EventOfLineSize(50));
    f.journal->flush();
    QCOMPARE(Events(f.day(Today)),
             (QStringList{EventOfLineSize(50), "略去 1 行（50 字节）：当日日志已达上限"}));
    QCOMPARE(Events(f.day(Today.addDays(1))), QStringList{EventOfLineSize(50)});
    // Each line bears its own day: the left-out one the time of the last line it counts.
    QVERIFY(f.day(Today).endsWith(
        "\n2026-12-24 19:00:00.120 略去 1 行（50 字节）：当日日志已达上限\n"));
    QVERIFY(f.day(Today.addDays(1)).startsWith("2026-12-25 00:00:02.000 x"));
}

void JournalTest::aRestartOnAFullDayKeepsLeavingOut() {
    JournalFixture f({60, 30, 1000});
    f.journal->record(EventOfLineSize(50));
    f.journal->close();
    Journal again(f.folder, [&] { return f.now.toMSecsSinceEpoch(); }, {60, 30, 1000});
    // The new journal must count the 50 bytes already in the file: with 30 more the day would hold
    // 80, past the cap of 60. Counting from zero, it would write the line.
    again.record(EventOfLineSize(30));
    again.close();
    QCOMPARE(Events(f.day(Today)),
             (QStringList{EventOfLineSize(50), "略去 1 行（30 字节）：当日日志已达上限"}));
}

void JournalTest::theProgramsEndFindsRoomPastAFullDaysCap() {
    // The fourth limit is the room kept for the program's last lines beyond the day's cap.
    JournalFixture f({130, 30, 1000, 256});
    f.journal->record(EventOfLineSize(50));
    f.journal->record(EventOfLineSize(50));
    f.journal->record(EventOfLineSize(50)); // past the cap
    f.now = f.now.addSecs(1);
    // From here on lines may use the room kept for the end. What was left out so far is reported
    // first, so the count stands before the closing lines and starts anew after them.
    f.journal->beginEnding();
    // With their stamps these lines take 60, three times 46 and 31 bytes, 229 together, which fits
    // in 256. The line of 100 bytes recorded after them would make 329 and is left out.
    const QStringList end{"发送(手动) FF 01 00 00 00 00 01", "保存 123.ini 成功",
                          "保存 321.ini 成功", "保存 322.ini 成功", "退出"};
    for (const QString &event : end)
        f.journal->record(event);
    f.journal->record(EventOfLineSize(100)); // past the room kept for the end
    f.journal->close();
    const QStringList expected = QStringList{EventOfLineSize(50), EventOfLineSize(50),
                                             "略去 1 行（50 字节）：当日日志已达上限"} +
                                 end + QStringList{"略去 1 行（100 字节）：当日日志已达上限"};
    QCOMPARE(Events(f.day(Today)), expected);
}

void JournalTest::aJournalThatCannotBeWrittenSaysSoOnce_data() {
    // Each works as root too, who may write anywhere permissions allow.
    QTest::addColumn<QString>("blocker");
    QTest::newRow("a file where the folder belongs") << QStringLiteral("folder is a file");
    QTest::newRow("a folder where the day's file belongs") << QStringLiteral("day is a folder");
    // Opening a pipe for writing normally waits until somebody reads from it. Nobody does here, so
    // this row also shows that the journal does not hang on one.
    QTest::newRow("a pipe where the day's file belongs") << QStringLiteral("day is a pipe");
}

void JournalTest::aJournalThatCannotBeWrittenSaysSoOnce() {
    QFETCH(QString, blocker);
    JournalFixture f({8 * 1024 * 1024, 30, 10});
    if (blocker == u"folder is a file") {
        QVERIFY(writeFile(f.folder, "x"));
    } else {
        QVERIFY(QDir().mkpath(f.folder));
        if (blocker == u"day is a folder")
            QVERIFY(QDir().mkdir(f.dayPath(Today)));
        else
            QCOMPARE(::mkfifo(QFile::encodeName(f.dayPath(Today)).constData(), 0600), 0);
    }
    // The spy must be in place before the first flush, since that is where the signal is expected.
    // Later failures, by hand, by timer or on closing, must add no second one.
    QSignalSpy unwritable(f.journal.get(), &Journal::unwritable);
    for (int i = 0; i < 3; ++i) {
        f.journal->record(QStringLiteral("发送(手动) FF 01 00 00 00 00 01"));
        f.journal->flush();
    }
    f.journal->record(QStringLiteral("退出"));
    QTest::qWait(50); // the timer's flush fails as well
    f.journal->close();
    QCOMPARE(unwritable.count(), 1);
    QCOMPARE(unwritable.at(0).at(0).toString(), f.folder);
}

void JournalTest::linesLostWhileUnwritableAreCountedOnceItWorksAgain() {
    JournalFixture f;
    // A plain file stands where the folder belongs, so nothing can be created below it until it is
    // removed.
    QVERIFY(writeFile(f.folder, "x"));
    f.journal->record(QStringLiteral("a"));
    f.journal->record(QStringLiteral("b"));
    f.journal->flush();
    f.journal->record(QStringLiteral("c"));
    f.journal->flush();
    QVERIFY(QFile::remove(f.folder));
    f.journal->record(QStringLiteral("d"));
    f.journal->flush();
    // The lost lines are not written late, only counted: two from the first flush and one from the
    // second make 3. The notice comes before the first line that gets through.
    QCOMPARE(Events(f.day(Today)), (QStringList{"未能写入 3 行", "d"}));
}

void JournalTest::aFullDiskCutsALineThatTheNextWriteEnds() {
    JournalFixture f;
    f.journal->record(QStringLiteral("first"));
    f.journal->flush();
    {
        // "first" takes 30 bytes with its stamp and line end, so the limit lies at 70. The first
        // line of 30 fits up to byte 60, the second gets 10 bytes and the third none.
        const FullDisk full(f.dayPath(Today), 40);
        QVERIFY(full.isFull());
        f.journal->record(EventOfLineSize(30));
        f.journal->record(EventOfLineSize(30)); // cut after its 10th byte
        f.journal->record(EventOfLineSize(30));
        f.journal->flush();
    }

    f.journal->record(QStringLiteral("after"));
    f.journal->flush();
    // The file is split here without Events(), which would turn the cut line into an empty string.
    // The cut line counts as lost along with the third, hence 2, and the journal must end it
    // first, or the notice would run on in the same line.
    const QStringList lines = QString::fromUtf8(f.day(Today)).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[2].size(), 10); // the cut line, ended by the next write
    QCOMPARE(lines[3].mid(24), QStringLiteral("未能写入 2 行"));
    QCOMPARE(lines[4].mid(24), QStringLiteral("after"));
}

// A line cut by a full disk on one day; the disk has room again on the next.
void JournalTest::afterAFullDiskANewFileStartsCleanAndTimeRunsForward() {
    JournalFixture f;
    f.journal->record(QStringLiteral("first"));
    f.journal->flush();
    {
        // The file holds 30 bytes, so the line that follows gets 10 of its 30 and counts as lost.
        const FullDisk full(f.dayPath(Today), 10);
        QVERIFY(full.isFull());
        // The reason as the system gives it, in the operator's words.
        QTest::ignoreMessage(
            QtWarningMsg,
            qPrintable(QStringLiteral("日志无法写入：%1（文件已达系统允许的大小上限）")
                           .arg(QDir::toNativeSeparators(f.folder))));
        f.journal->record(EventOfLineSize(30)); // cut after its 10th byte
        f.journal->flush();
    }

    const QDate tomorrow = Today.addDays(1);
    f.now = QDateTime(tomorrow, QTime(0, 0, 1));
    f.journal->record(QStringLiteral("next day"));
    // The flush happens at 00:00:06, but both lines below are stamped 00:00:01: the notice takes
    // the time of the line it precedes, so stamps in the file do not run backwards.
    f.now = f.now.addSecs(5); // written out later
    f.journal->flush();
    // The new file must not begin with a line end: the one owed to the cut line belongs to the day
    // before.
    QCOMPARE(f.day(tomorrow), QByteArray("2026-12-25 00:00:01.000 未能写入 1 行\n"
                                         "2026-12-25 00:00:01.000 next day\n"));
}

void JournalTest::aDayFileTheJournalDidNotMakeIsSetAsideNotWritten_data() {
    QTest::addColumn<QString>("planted");
    QTest::addColumn<QString>("why");
    QTest::newRow("a link to another file")
        << QStringLiteral("link") << QStringLiteral("是符号链接");
    QTest::newRow("a link leading nowhere")
        << QStringLiteral("dangling link") << QStringLiteral("是符号链接");
    QTest::newRow("a second name of another file")
        << QStringLiteral("hard link") << QStringLiteral("不是本程序创建的文件");
    QTest::newRow("another user's file")
        << QStringLiteral("foreign") << QStringLiteral("不是本程序创建的文件");
}

void JournalTest::aDayFileTheJournalDidNotMakeIsSetAsideNotWritten() {
    QFETCH(QString, planted);
    QFETCH(QString, why);
    if (planted == u"foreign" && ::geteuid() != 0)
        QSKIP("needs root to give a file to the user nobody");
    JournalFixture f;
    QVERIFY(QDir().mkpath(f.folder));
    const QString day = f.dayPath(Today);
    const QString theirs = f.dir.filePath(QStringLiteral("theirs"));
    // A link leading nowhere needs its target to be missing. It must still be missing afterwards,
    // which shows that the journal did not create a file through the link.
    if (planted != u"dangling link")
        QVERIFY(writeFile(theirs, "theirs\n"));
    if (planted.endsWith(u"link") && planted != u"hard link") {
        QVERIFY(QFile::link(theirs, day));
    } else if (planted == u"hard link") {
        QCOMPARE(::link(QFile::encodeName(theirs).constData(), QFile::encodeName(day).constData()),
                 0);
    } else {
        // The file is moved, not linked, so that it has a single name and its owner is what sets
        // it apart. A group of -1 leaves the group unchanged.
        QVERIFY(QFile::rename(theirs, day));
        QCOMPARE(::chown(QFile::encodeName(day).constData(), 65534, gid_t(-1)), 0);
    }
    // A name already used by an earlier one.
    QVERIFY(writeFile(day + QStringLiteral(".set-aside"), "earlier\n"));
    QSignalSpy unwritable(f.journal.get(), &Journal::unwritable);

    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("日志 2026-12-24.log %1，未写入，已改名为 "
                                                   "2026-12-24.log.set-aside-2")
                                        .arg(why)));
    f.journal->record(QStringLiteral("启动"));
    f.journal->flush();
    f.journal->record(QStringLiteral("退出"));
    f.journal->close();

    // What was there is as it was, under the new name.
    if (planted.endsWith(u"link"))
        QCOMPARE(readFile(theirs), planted == u"dangling link" ? UnreadableFile : "theirs\n");
    const QString aside = day + QStringLiteral(".set-aside-2");
    if (planted != u"dangling link")
        QCOMPARE(readFile(aside), QByteArray("theirs\n"));
    // The link itself is renamed, not replaced by a copy of what it leads to. A hard link is an
    // ordinary file under a second name, so it does not count as a symbolic link here.
    QCOMPARE(QFileInfo(aside).isSymLink(), planted.endsWith(u"link") && planted != u"hard link");
    QCOMPARE(readFile(day + QStringLiteral(".set-aside")), QByteArray("earlier\n"));
    QVERIFY(!QFileInfo(day).isSymLink());
    // The notice about the renamed file opens the new day file, ahead of the line that led to its
    // discovery, and appears once although two more writes are asked for.
    QCOMPARE(Events(f.day(Today)),
             (QStringList{QStringLiteral("日志 2026-12-24.log %1，未写入，已改名为 "
                                         "2026-12-24.log.set-aside-2")
                              .arg(why),
                          "启动", "退出"}));
    // Setting a file aside is no failure to write, since the journal goes on in a file of its own.
    QCOMPARE(unwritable.count(), 0);
}

void JournalTest::framesAndRepliesInTheJournalsWords_data() {
    const Frame stop{0xFF, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x0A};
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("expected");
    QTest::newRow("operator") << JournalEvent::Sent(stop, FrameOrigin::Operator)
                              << QStringLiteral("发送(手动) FF 0A 00 00 00 00 0A");
    QTest::newRow("schedule") << JournalEvent::Sent(stop, FrameOrigin::Schedule)
                              << QStringLiteral("发送(定时) FF 0A 00 00 00 00 0A");
    QTest::newRow("late schedule") << JournalEvent::Sent(stop, FrameOrigin::LateSchedule)
                                   << QStringLiteral("发送(定时补发) FF 0A 00 00 00 00 0A");
    QTest::newRow("joystick") << JournalEvent::Sent(stop, FrameOrigin::Joystick)
                              << QStringLiteral("发送(摇杆) FF 0A 00 00 00 00 0A");
    QTest::newRow("pan") << JournalEvent::Received(CommLog::PanLabel, QStringLiteral("123.45 °"))
                         << QStringLiteral("接收(水平角度) 123.45 °");
    QTest::newRow("tilt") << JournalEvent::Received(CommLog::TiltLabel, QStringLiteral("90 °"))
                          << QStringLiteral("接收(垂直角度) 90 °");
    // The last argument is the number of bytes not shown, which the journal words as a remark
    // after the part that is.
    QTest::newRow("other, cut") << JournalEvent::Received(CommLog::ReceivedLabel,
                                                          QStringLiteral("FF 01 "), 998)
                                << QStringLiteral("接收 FF 01 …（另有 998 字节）");
}

void JournalTest::framesAndRepliesInTheJournalsWords() {
    QFETCH(QString, event);
    QFETCH(QString, expected);
    QCOMPARE(event, expected);
}

void JournalTest::linkChangesGiveOneLineEach_data() {
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("operator's connect and disconnect")
        << QStringList{"connected a", "takenDown a"} << QStringList{"链路接通 a", "链路断开 a"};
    QTest::newRow("lost and rebuilt") << QStringList{"connected a", "lost a", "restored a"}
                                      << QStringList{"链路接通 a", "链路中断 a", "链路恢复 a"};
    // A link taken down while it is lost gives the same line as one taken down while connected,
    // and a later connection starts as a fresh one.
    QTest::newRow("operator ends the rebuilding")
        << QStringList{"connected a", "lost a", "takenDown a", "connected b"}
        << QStringList{"链路接通 a", "链路中断 a", "链路断开 a", "链路接通 b"};
}

void JournalTest::linkChangesGiveOneLineEach() {
    QFETCH(QStringList, calls);
    QFETCH(QStringList, lines);
    JournalFixture f;
    LinkJournal link(*f.journal);
    // The first word picks the call and the rest names the peer. Whatever is not one of the three
    // words tested falls through to takenDown(), so a misspelt row would not be reported as such.
    for (const QString &call : calls) {
        const QString event = call.section(u' ', 0, 0);
        const QString peer = call.section(u' ', 1);
        if (event == u"connected")
            link.connected(peer);
        else if (event == u"restored")
            link.restored(peer);
        else if (event == u"lost")
            link.lost(peer);
        else
            link.takenDown(peer);
    }
    f.journal->flush();
    QCOMPARE(Events(f.day(Today)), lines);
}

// No display is needed, but the application object is: the journal's timer and the waits in these
// tests run on its event loop.
QTEST_GUILESS_MAIN(JournalTest)
#include "tst_journal.moc"
