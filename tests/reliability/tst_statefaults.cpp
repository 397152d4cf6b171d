// The state files when the system refuses them: a folder or files that may
// not be written at exit, a file that may not be read at start-up, a disk
// that fills up during the save, and a save killed part way (strace's fault
// injection). Each case runs the window in a probe
// process, as an ordinary user where root would ignore the permissions.

#include "asnobody.h"
#include "filebytes.h"
#include "fileowner.h"
#include "operatortexts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarvelo::testing;

namespace {

const QString AddressFile = QStringLiteral("123.ini");
const QString RowsFile = QStringLiteral("321.ini");
const QString FlagsFile = QStringLiteral("322.ini");
const QStringList StateFiles{AddressFile, RowsFile, FlagsFile};
// How the run ended, written beside them where the folder takes it.
const QString RunRecordFile = QStringLiteral("lastrun.txt");

const QString OldAddress = QStringLiteral("127.0.4.8"); // a text only, never connected
const QString NewAddress = QStringLiteral("127.0.4.9");
constexpr uid_t NobodyId = 65534;
constexpr int RowCount = 99;
const QList<int> OldTickedRows{0, 5};

QString twoDigits(int row) {
    return QStringLiteral("%1").arg(row, 2, 10, QLatin1Char('0'));
}

QString initialRowText(int row) {
    return twoDigits(row) + QStringLiteral(" 开：00:00:00   关：00:00:00   自动巡航：NO");
}

QString oldRowText(int row) {
    return twoDigits(row) + QStringLiteral(" 开：07:00:00   关：19:00:00   运动模式：巡航");
}

// State files as an earlier run might have left them, each in a form that a
// save of the same state would not reproduce byte for byte (a second address
// line, a line after the last row, marks in lower case), so any rewrite shows.
QByteArray oldStateFile(const QString &name) {
    QByteArray bytes;
    if (name == AddressFile)
        return OldAddress.toLatin1() + "\r\nsecond line\r\n";
    if (name == RowsFile) {
        for (int row = 0; row < RowCount; ++row)
            bytes += gbk(oldRowText(row)) + "\r\n";
        return bytes + "extra\r\n";
    }
    for (int row = 0; row < RowCount; ++row)
        bytes += OldTickedRows.contains(row) ? "true\r\n" : "false\r\n";
    return bytes;
}

// What a save writes for the old marks.
QByteArray savedFlagsFile() {
    QByteArray bytes;
    for (int row = 0; row < RowCount; ++row)
        bytes += OldTickedRows.contains(row) ? "True\r\n" : "False\r\n";
    return bytes;
}

// What the probe printed, line by line.
struct ProbeRun {
    bool finished = false;
    int exitCode = -1;
    QStringList rows;
    QList<bool> ticks;
    QString address;
    QStringList messages;
    bool ended = false;
    QString errors;
};

ProbeRun parseProbeOutput(const QByteArray &output) {
    ProbeRun run;
    for (const QString &line : QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u'\t');
        if (fields[0] == u"row" && fields.size() == 4) {
            run.ticks << (fields[2] == u"1");
            run.rows << fields[3];
        } else if (fields[0] == u"address") {
            run.address = fields.value(1);
        } else if (fields[0] == u"message") {
            run.messages << fields.value(1);
        } else if (fields[0] == u"ended") {
            run.ended = fields.value(1) == u"1";
        }
    }
    return run;
}

} // namespace

class StateFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void exitThatMayNotWriteKeepsTheOldFilesAndNamesThem_data();
    void exitThatMayNotWriteKeepsTheOldFilesAndNamesThem();
    void fileThatMayNotBeReadLeavesItsPartAsFirstShown_data();
    void fileThatMayNotBeReadLeavesItsPartAsFirstShown();
    void diskFullAtExitKeepsTheOldFilesAndNamesThem_data();
    void diskFullAtExitKeepsTheOldFilesAndNamesThem();
    void folderThatTakesNoNewFileStillGetsItsFilesWritten_data();
    void folderThatTakesNoNewFileStillGetsItsFilesWritten();
    void inPlaceSaveKilledAtItsWriteLeavesTheOldRowsForTheNextStart();
    void terminationWhileASaveFailsEndsAtOnceAndSaysSoOnStandardError_data();
    void terminationWhileASaveFailsEndsAtOnceAndSaysSoOnStandardError();
    void anyEndSignalInAnyNumberEndsTheProgramWithOneSave_data();
    void anyEndSignalInAnyNumberEndsTheProgramWithOneSave();

private:
    QString newStateFolder();
    // With a tracer (a program and its options), the probe runs below it.
    ProbeRun runProbe(const QString &folder, const QStringList &options, bool asNobody,
                      const QStringList &tracer = {});

    QTemporaryDir m_base{QDir::tempPath() + QStringLiteral("/tarvelo-statefaults-XXXXXX")};
    QString m_probe;
    // nobody's own runtime folder, as a session gives one: with no home
    // folder here, it is where an in-place save keeps its copy.
    QString m_nobodysRuntime;
    QString m_whyNotAsNobody;
    int m_folders = 0;
};

void StateFaultsTest::initTestCase() {
    QVERIFY(m_base.isValid());
    // Another user reaches the folders and the probe only through a base
    // folder open to all; the build tree may not be.
    QVERIFY(setOwnerAndMode(m_base.path(), geteuid(), 0755));
    m_probe = QDir(m_base.path()).filePath(QStringLiteral("tarvelo_state_probe"));
    QVERIFY(QFile::copy(QStringLiteral(STATE_PROBE), m_probe));
    QVERIFY(setOwnerAndMode(m_probe, geteuid(), 0755));

    m_nobodysRuntime = QDir(m_base.path()).filePath(QStringLiteral("run-nobody"));
    QVERIFY(QDir().mkdir(m_nobodysRuntime));
    m_whyNotAsNobody = WhyNotAsNobody();
    if (m_whyNotAsNobody.isEmpty()) {
        QVERIFY(setOwnerAndMode(m_nobodysRuntime, NobodyId, 0700));
        // Without a folder it prints its usage and ends with 2.
        QProcess trial;
        trial.start(Runuser(), AsNobody(m_probe));
        if (!trial.waitForFinished(30000) || trial.exitCode() != 2)
            m_whyNotAsNobody = QStringLiteral("the probe cannot run as nobody here");
    }
}

QString StateFaultsTest::newStateFolder() {
    const QString name = QStringLiteral("state-%1").arg(++m_folders);
    QDir(m_base.path()).mkdir(name);
    const QString folder = QDir(m_base.path()).filePath(name);
    for (const QString &file : StateFiles) {
        QFile out(QDir(folder).filePath(file));
        if (out.open(QIODevice::WriteOnly))
            out.write(oldStateFile(file));
    }
    return folder;
}

ProbeRun StateFaultsTest::runProbe(const QString &folder, const QStringList &options, bool asNobody,
                                   const QStringList &tracer) {
    QProcess probe;
    QStringList arguments{folder};
    arguments += options;
    QStringList command = asNobody ? QStringList{Runuser()} + AsNobody(m_probe, arguments)
                                   : QStringList{m_probe} + arguments;
    command = tracer + command;
    if (asNobody) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_nobodysRuntime);
        probe.setProcessEnvironment(environment);
    }
    probe.start(command.first(), command.mid(1));
    const bool finished = probe.waitForFinished(60000);
    ProbeRun run = parseProbeOutput(probe.readAllStandardOutput());
    run.finished = finished && probe.exitStatus() == QProcess::NormalExit;
    run.exitCode = probe.exitCode();
    run.errors = QString::fromLocal8Bit(probe.readAllStandardError());
    return run;
}

void StateFaultsTest::exitThatMayNotWriteKeepsTheOldFilesAndNamesThem_data() {
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<QStringList>("lockedFiles");
    QTest::newRow("folder and files read-only") << false << StateFiles;
    QTest::newRow("files read-only in a writable folder") << true << StateFiles;
    QTest::newRow("only the row file read-only") << true << QStringList{RowsFile};
}

void StateFaultsTest::exitThatMayNotWriteKeepsTheOldFilesAndNamesThem() {
    QFETCH(bool, folderWritable);
    QFETCH(QStringList, lockedFiles);
    if (!m_whyNotAsNobody.isEmpty())
        QSKIP(qPrintable(m_whyNotAsNobody));

    // Locked files stay root's (0644); the others and a writable folder
    // become nobody's.
    const QString folder = newStateFolder();
    for (const QString &file : StateFiles) {
        const uid_t owner = lockedFiles.contains(file) ? 0 : NobodyId;
        QVERIFY(setOwnerAndMode(QDir(folder).filePath(file), owner, 0644));
    }
    QVERIFY(setOwnerAndMode(folder, folderWritable ? NobodyId : 0, folderWritable ? 0755 : 0555));

    const ProbeRun run =
        runProbe(folder, {QStringLiteral("--address"), NewAddress, QStringLiteral("--exit")}, true);
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.errors));
    QVERIFY(run.ended);
    QStringList failed;
    for (const QString &file : StateFiles) {
        if (lockedFiles.contains(file))
            failed << file;
    }
    QCOMPARE(run.messages, QStringList{NotSavedPrefix + failed.join(QStringLiteral("、"))});

    for (const QString &file : lockedFiles)
        QCOMPARE(readFile(QDir(folder).filePath(file)), oldStateFile(file));
    // The files that could be written were.
    if (!lockedFiles.contains(AddressFile))
        QCOMPARE(readFile(QDir(folder).filePath(AddressFile)), NewAddress.toLatin1() + "\r\n");
    if (!lockedFiles.contains(FlagsFile))
        QCOMPARE(readFile(QDir(folder).filePath(FlagsFile)), savedFlagsFile());
    // Nothing half-written is left behind; a folder that takes files holds
    // the run record too.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             StateFiles + (folderWritable ? QStringList{RunRecordFile} : QStringList()));
}

void StateFaultsTest::fileThatMayNotBeReadLeavesItsPartAsFirstShown_data() {
    QTest::addColumn<QString>("unreadable");
    QTest::newRow("address file") << AddressFile;
    QTest::newRow("row file") << RowsFile;
    QTest::newRow("mark file") << FlagsFile;
}

void StateFaultsTest::fileThatMayNotBeReadLeavesItsPartAsFirstShown() {
    QFETCH(QString, unreadable);
    if (!m_whyNotAsNobody.isEmpty())
        QSKIP(qPrintable(m_whyNotAsNobody));

    const QString folder = newStateFolder();
    QVERIFY(setOwnerAndMode(QDir(folder).filePath(unreadable), 0, 0000));

    const ProbeRun run = runProbe(folder, {}, true);
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.errors));
    QCOMPARE(run.messages, QStringList());
    QVERIFY(!run.ended);
    QCOMPARE(run.rows.size(), RowCount);

    QCOMPARE(run.address, unreadable == AddressFile ? QString() : OldAddress);
    for (int row = 0; row < RowCount; ++row) {
        QCOMPARE(run.rows[row], unreadable == RowsFile ? initialRowText(row) : oldRowText(row));
        QCOMPARE(run.ticks[row], unreadable != FlagsFile && OldTickedRows.contains(row));
    }
}

void StateFaultsTest::diskFullAtExitKeepsTheOldFilesAndNamesThem_data() {
    // The new address file takes 11 bytes, the row and mark files far more.
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("failed");
    QTest::newRow("room for the address only") << 64 << QStringList{RowsFile, FlagsFile};
    QTest::newRow("no room at all") << 0 << StateFiles;
}

void StateFaultsTest::diskFullAtExitKeepsTheOldFilesAndNamesThem() {
    QFETCH(int, limit);
    QFETCH(QStringList, failed);
    const QString folder = newStateFolder();

    const ProbeRun run =
        runProbe(folder,
                 {QStringLiteral("--address"), NewAddress, QStringLiteral("--file-size-limit"),
                  QString::number(limit), QStringLiteral("--exit")},
                 false);
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.errors));
    QVERIFY(run.ended);
    QCOMPARE(run.messages, QStringList{NotSavedPrefix + failed.join(QStringLiteral("、"))});
    for (const QString &file : failed)
        QCOMPARE(readFile(QDir(folder).filePath(file)), oldStateFile(file));
    if (!failed.contains(AddressFile))
        QCOMPARE(readFile(QDir(folder).filePath(AddressFile)), NewAddress.toLatin1() + "\r\n");
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), StateFiles);
}

void StateFaultsTest::folderThatTakesNoNewFileStillGetsItsFilesWritten_data() {
    // The folder is root's and closed to others, the files are open to
    // nobody: no temporary file can be made beside them.
    QTest::addColumn<bool>("filesOwnedByNobody");
    QTest::addColumn<int>("fileSizeLimit"); // -1: none
    QTest::addColumn<QStringList>("failed");
    QTest::newRow("files nobody's, 0644") << true << -1 << QStringList();
    QTest::newRow("files root's, 0666") << false << -1 << QStringList();
    // Written in place, a full disk still shows in the write's count.
    QTest::newRow("files nobody's, disk full") << true << 64 << QStringList{RowsFile, FlagsFile};
}

void StateFaultsTest::folderThatTakesNoNewFileStillGetsItsFilesWritten() {
    QFETCH(bool, filesOwnedByNobody);
    QFETCH(int, fileSizeLimit);
    QFETCH(QStringList, failed);
    if (!m_whyNotAsNobody.isEmpty())
        QSKIP(qPrintable(m_whyNotAsNobody));

    const QString folder = newStateFolder();
    for (const QString &file : StateFiles) {
        QVERIFY(setOwnerAndMode(QDir(folder).filePath(file), filesOwnedByNobody ? NobodyId : 0,
                                filesOwnedByNobody ? 0644 : 0666));
    }
    QVERIFY(setOwnerAndMode(folder, 0, 0755));

    QStringList options{QStringLiteral("--address"), NewAddress};
    if (fileSizeLimit >= 0)
        options << QStringLiteral("--file-size-limit") << QString::number(fileSizeLimit);
    const ProbeRun run = runProbe(folder, options << QStringLiteral("--exit"), true);
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.errors));
    QVERIFY(run.ended);
    const QStringList expected =
        failed.isEmpty() ? QStringList()
                         : QStringList{NotSavedPrefix + failed.join(QStringLiteral("、"))};
    QCOMPARE(run.messages, expected);

    QCOMPARE(readFile(QDir(folder).filePath(AddressFile)), NewAddress.toLatin1() + "\r\n");
    if (failed.isEmpty()) {
        QCOMPARE(readFile(QDir(folder).filePath(FlagsFile)), savedFlagsFile());
        QByteArray rows;
        for (int row = 0; row < RowCount; ++row)
            rows += gbk(oldRowText(row)) + "\r\n";
        QCOMPARE(readFile(QDir(folder).filePath(RowsFile)), rows);
    }
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), StateFiles);
}

void StateFaultsTest::inPlaceSaveKilledAtItsWriteLeavesTheOldRowsForTheNextStart() {
    if (!m_whyNotAsNobody.isEmpty())
        QSKIP(qPrintable(m_whyNotAsNobody));
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        QSKIP("strace is not installed");
    // The files are nobody's in root's folder: they are written in place.
    const QString folder = newStateFolder();
    for (const QString &file : StateFiles)
        QVERIFY(setOwnerAndMode(QDir(folder).filePath(file), NobodyId, 0644));
    QVERIFY(setOwnerAndMode(folder, 0, 0755));

    // Killed at the first write into the rows file, as a crash or a power
    // cut may stop it.
    const QString rows = QDir(folder).filePath(RowsFile);
    const ProbeRun killed =
        runProbe(folder, {QStringLiteral("--exit")}, true,
                 {strace, QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                  QStringLiteral("/dev/null"), QStringLiteral("-P"), rows, QStringLiteral("-e"),
                  QStringLiteral("trace=write"), QStringLiteral("-e"),
                  QStringLiteral("inject=write:signal=SIGKILL:when=1")});
    QVERIFY2(killed.finished && !killed.ended, qPrintable(killed.errors));

    // The next start shows the rows of before.
    const ProbeRun next = runProbe(folder, {}, true);
    QVERIFY2(next.finished && next.exitCode == 0, qPrintable(next.errors));
    QStringList oldRows;
    for (int row = 0; row < RowCount; ++row)
        oldRows << oldRowText(row);
    QCOMPARE(next.rows, oldRows);
    QCOMPARE(next.ticks.count(true), OldTickedRows.size());
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), StateFiles);
}

void StateFaultsTest::terminationWhileASaveFailsEndsAtOnceAndSaysSoOnStandardError_data() {
    QTest::addColumn<bool>("operatorExitFirst");
    QTest::addColumn<int>("requests");
    QTest::newRow("one SIGTERM") << false << 1;
    QTest::newRow("three SIGTERMs") << false << 3;
    // 退出程序's box is up, and nobody closes it.
    QTest::newRow("SIGTERM while the exit box is up") << true << 1;
}

void StateFaultsTest::terminationWhileASaveFailsEndsAtOnceAndSaysSoOnStandardError() {
    QFETCH(bool, operatorExitFirst);
    QFETCH(int, requests);
    // Room for the new address only; with real message boxes that nobody
    // closes, as at a logout.
    const QString folder = newStateFolder();
    QStringList options{folder,
                        QStringLiteral("--address"),
                        NewAddress,
                        QStringLiteral("--file-size-limit"),
                        QStringLiteral("64"),
                        QStringLiteral("--message-boxes"),
                        QStringLiteral("--run")};
    if (operatorExitFirst)
        options << QStringLiteral("--exit");
    QProcess probe;
    probe.start(m_probe, options);
    const QByteArray awaited = operatorExitFirst ? "box\t" : "ready\n";
    QByteArray output;
    QDeadlineTimer ready(30000);
    while (!output.contains(awaited) && probe.waitForReadyRead(int(ready.remainingTime())))
        output += probe.readAllStandardOutput();
    QVERIFY2(output.contains(awaited), probe.readAllStandardError().constData());

    for (int i = 0; i < requests; ++i) {
        QCOMPARE(::kill(pid_t(probe.processId()), SIGTERM), 0);
        QTest::qSleep(20);
    }
    const bool ended = probe.waitForFinished(10000);
    if (!ended)
        probe.kill();
    QVERIFY2(ended, "the program did not end");
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);

    // What failed is said once: in the operator's box, or else on stderr.
    output += probe.readAllStandardOutput();
    const QString report = NotSavedPrefix + RowsFile + QStringLiteral("、") + FlagsFile;
    QVERIFY(parseProbeOutput(output).ended);
    QCOMPARE(QString::fromUtf8(output).count(QStringLiteral("box\t")), operatorExitFirst ? 1 : 0);
    const QString errors = QString::fromLocal8Bit(probe.readAllStandardError());
    QCOMPARE(errors.count(report), operatorExitFirst ? 0 : 1);
    QCOMPARE(readFile(QDir(folder).filePath(AddressFile)), NewAddress.toLatin1() + "\r\n");
    QCOMPARE(readFile(QDir(folder).filePath(RowsFile)), oldStateFile(RowsFile));
    QCOMPARE(readFile(QDir(folder).filePath(FlagsFile)), oldStateFile(FlagsFile));
}

void StateFaultsTest::anyEndSignalInAnyNumberEndsTheProgramWithOneSave_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("flood");
    const struct {
        const char *name;
        int number;
    } endSignals[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};
    for (const auto &signal : endSignals) {
        QTest::addRow("one %s", signal.name) << signal.number << false;
        // As a shell's "kill until it is gone" sends them.
        QTest::addRow("%s until it is gone", signal.name) << signal.number << true;
    }
}

void StateFaultsTest::anyEndSignalInAnyNumberEndsTheProgramWithOneSave() {
    QFETCH(int, signal);
    QFETCH(bool, flood);
    // Room for the new address only, so that each save says on standard
    // error what it could not write.
    const QString folder = newStateFolder();
    QProcess probe;
    // As from a terminal: the hangup and the interrupt are not ignored.
    probe.setChildProcessModifier([] {
        std::signal(SIGHUP, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
    });
    probe.start(m_probe, {folder, QStringLiteral("--address"), NewAddress,
                          QStringLiteral("--file-size-limit"), QStringLiteral("64"),
                          QStringLiteral("--run")});
    QByteArray output;
    QDeadlineTimer ready(30000);
    while (!output.contains("ready\n") && probe.waitForReadyRead(int(ready.remainingTime())))
        output += probe.readAllStandardOutput();
    QVERIFY2(output.contains("ready\n"), probe.readAllStandardError().constData());

    const pid_t pid = pid_t(probe.processId());
    const QString stat = QStringLiteral("/proc/%1/stat").arg(pid);
    // Ended: gone, or a zombie that QProcess has not reaped yet.
    const auto hasEnded = [&stat] {
        QFile file(stat);
        if (!file.open(QIODevice::ReadOnly))
            return true;
        const QByteArray line = file.readAll();
        return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
    };
    QDeadlineTimer deadline(15000);
    qint64 sent = 0;
    do {
        if (::kill(pid, signal) != 0)
            break;
        ++sent;
        if (!flood)
            break;
    } while ((sent % 256 != 0 || !hasEnded()) && !deadline.hasExpired());
    const bool ended = probe.waitForFinished(int(qMax<qint64>(deadline.remainingTime(), 100)));
    if (!ended)
        probe.kill();
    QVERIFY2(ended, qPrintable(QStringLiteral("still running after %1 signals").arg(sent)));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);

    output += probe.readAllStandardOutput();
    QVERIFY(parseProbeOutput(output).ended);
    const QString errors = QString::fromLocal8Bit(probe.readAllStandardError());
    QCOMPARE(errors.count(NotSavedPrefix), 1);
    QCOMPARE(readFile(QDir(folder).filePath(AddressFile)), NewAddress.toLatin1() + "\r\n");
    QCOMPARE(readFile(QDir(folder).filePath(RowsFile)), oldStateFile(RowsFile));
}

QTEST_GUILESS_MAIN(StateFaultsTest)
#include "tst_statefaults.moc"
