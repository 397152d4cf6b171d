// Copies of the real program, each started from a folder of its own copy of
// the executable, so that the state files are saved beside it. A second copy
// on the same folder hands over to the first and ends before it touches a
// file; copies on different folders run side by side; a copy that is gone,
// however it went, leaves its folder to the next. A folder held by a copy
// that does not answer is not taken from it.

#include "app/singleinstance.h"

#include "filebytes.h"
#include "fileowner.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarvelo::testing;

namespace {

const QString ProgramName = QStringLiteral("tarvelo");
const QString JournalFolder = QStringLiteral("journal");
const QString CameForwardLine = QStringLiteral("另一副本启动");

// A folder with its own copy of the program and three state files the
// program would save again at its end.
bool MakeProgramFolder(const QString &folder) {
    const QString program = QDir(folder).filePath(ProgramName);
    if (!QFile::copy(QStringLiteral(TARVELO_PATH), program))
        return false;
    const QList<std::pair<QString, QByteArray>> files{
        {QStringLiteral("123.ini"), "127.0.70.1\r\n"},
        {QStringLiteral("322.ini"), "True\r\nFalse\r\n"},
    };
    for (const auto &[name, bytes] : files) {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

// Every entry under the folder with what would show a write: size, time of
// the last change and a hash of the bytes. The running copy's journal may
// grow, so of its files only the names count.
QStringList Snapshot(const QString &folder) {
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        const QString path = QDir(folder).relativeFilePath(info.filePath());
        if (!info.isFile() || path.startsWith(JournalFolder + u'/')) {
            entries << path;
            continue;
        }
        QFile file(info.filePath());
        const QByteArray hash =
            file.open(QIODevice::ReadOnly)
                ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()
                : QByteArray("unreadable");
        entries << QStringLiteral("%1 %2 %3 %4")
                       .arg(path)
                       .arg(info.size())
                       .arg(info.lastModified().toMSecsSinceEpoch())
                       .arg(QString::fromLatin1(hash));
    }
    entries.sort();
    return entries;
}

// The journal's lines of all days in the folder.
QString JournalText(const QString &folder) {
    QString text;
    const QDir dir(QDir(folder).filePath(JournalFolder));
    for (const QString &name : dir.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

// One copy of the program, started offscreen from `folder`, telling of its
// first clock tick on standard error.
class ProgramCopy {
public:
    explicit ProgramCopy(const QString &folder) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                           QStringLiteral("tarvelo.clock.debug=true;qt.qpa.*=false"));
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(folder);
        m_process.start(QDir(folder).filePath(ProgramName), QStringList());
    }
    // Ended as the system ends it, so that it leaves no socket behind.
    ~ProgramCopy() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // True once the copy runs its clock, false if it ended or stayed silent.
    bool waitForFirstTick(int ms = 30000) {
        const QDeadlineTimer deadline(ms);
        while (!m_errors.contains("first tick")) {
            if (m_process.state() == QProcess::NotRunning || deadline.hasExpired())
                return false;
            m_process.waitForReadyRead(50);
            m_errors += m_process.readAllStandardError();
        }
        return true;
    }
    bool waitForEnd(int ms) {
        if (!m_process.waitForFinished(ms))
            return false;
        m_errors += m_process.readAllStandardError();
        return true;
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    QByteArray errors() const { return m_errors; }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_errors;
};

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT
private slots:
    void init();

    void aSecondCopyOnTheSameFolderBringsTheFirstForwardAndEndsTouchingNothing();
    void copiesOnDifferentFoldersRunSideBySide();
    void aCopyThatIsGoneLeavesItsFolderToTheNext_data();
    void aCopyThatIsGoneLeavesItsFolderToTheNext();
    void aFolderHeldByACopyThatDoesNotAnswerStaysItsOwn();
    void aLockLeftByAnotherUserIsTakenOverOnlyWhenItsCopyIsGone_data();
    void aLockLeftByAnotherUserIsTakenOverOnlyWhenItsCopyIsGone();
    void copiesStartedAtTheSameInstantEndAsOne();

private:
    std::unique_ptr<QTemporaryDir> m_first;
    std::unique_ptr<QTemporaryDir> m_second;
};

void SingleInstanceTest::init() {
    m_first = std::make_unique<QTemporaryDir>();
    m_second = std::make_unique<QTemporaryDir>();
    QVERIFY(m_first->isValid() && m_second->isValid());
    QVERIFY(MakeProgramFolder(m_first->path()));
    QVERIFY(MakeProgramFolder(m_second->path()));
}

void SingleInstanceTest::aSecondCopyOnTheSameFolderBringsTheFirstForwardAndEndsTouchingNothing() {
    const QString folder = m_first->path();
    ProgramCopy first(folder);
    QVERIFY2(first.waitForFirstTick(), first.errors().constData());
    QTRY_VERIFY_WITH_TIMEOUT(JournalText(folder).contains(QStringLiteral("启动 ")), 5000);
    // The first copy's own record of its run, written soon after its start.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QDir(folder).filePath(QStringLiteral("lastrun.txt"))),
                             10000);
    const QStringList before = Snapshot(folder);

    ProgramCopy second(folder);
    QVERIFY2(second.waitForEnd(10000), "the second copy runs beside the first");
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(!second.errors().contains("first tick"), second.errors().constData());
    QCOMPARE(Snapshot(folder), before);

    // The first was asked to the front, and it goes on.
    QTRY_VERIFY_WITH_TIMEOUT(JournalText(folder).contains(CameForwardLine), 5000);
    QCOMPARE(JournalText(folder).count(QStringLiteral("启动 ")), 1);
    QVERIFY(first.running());
}

void SingleInstanceTest::copiesOnDifferentFoldersRunSideBySide() {
    ProgramCopy first(m_first->path());
    QVERIFY2(first.waitForFirstTick(), first.errors().constData());
    ProgramCopy second(m_second->path());
    QVERIFY2(second.waitForFirstTick(), second.errors().constData());

    // Each keeps its own journal, and neither heard of the other.
    QTRY_VERIFY_WITH_TIMEOUT(
        JournalText(m_second->path())
            .contains(QStringLiteral("启动 ") + QDir::toNativeSeparators(m_second->path())),
        5000);
    QTest::qWait(1500);
    QVERIFY(first.running());
    QVERIFY(second.running());
    QVERIFY(!JournalText(m_first->path()).contains(CameForwardLine));
    QVERIFY(!JournalText(m_second->path()).contains(CameForwardLine));
}

void SingleInstanceTest::aCopyThatIsGoneLeavesItsFolderToTheNext_data() {
    QTest::addColumn<bool>("crashed");
    QTest::newRow("ended at the system's request") << false;
    QTest::newRow("killed, leaving its lock behind") << true;
}

void SingleInstanceTest::aCopyThatIsGoneLeavesItsFolderToTheNext() {
    QFETCH(bool, crashed);
    const QString folder = m_first->path();
    {
        ProgramCopy first(folder);
        QVERIFY2(first.waitForFirstTick(), first.errors().constData());
        QTRY_VERIFY_WITH_TIMEOUT(JournalText(folder).contains(QStringLiteral("启动 ")), 5000);
        if (crashed)
            first.process().kill();
        else
            first.process().terminate();
        QVERIFY(first.waitForEnd(30000));
        QCOMPARE(first.exitStatus(), crashed ? QProcess::CrashExit : QProcess::NormalExit);
    }
    ProgramCopy next(folder);
    QVERIFY2(next.waitForFirstTick(), next.errors().constData());
    QTRY_COMPARE_WITH_TIMEOUT(JournalText(folder).count(QStringLiteral("启动 ")), 2, 5000);
}

void SingleInstanceTest::aFolderHeldByACopyThatDoesNotAnswerStaysItsOwn() {
    // The lock of a live process (this one) with nobody listening, as of a
    // copy that hangs.
    const QString folder = m_first->path();
    QLockFile held(QDir(folder).filePath(tarvelo::SingleInstance::LockFileName));
    QVERIFY(held.tryLock(0));
    const QStringList before = Snapshot(folder);

    tarvelo::SingleInstance instance(folder);
    QCOMPARE(instance.claim(), tarvelo::SingleInstance::Claim::OtherRunning);
    QVERIFY(instance.alreadyRunningMessage().startsWith(QStringLiteral("本程序已在运行")));
    QVERIFY(instance.alreadyRunningMessage().contains(QDir::toNativeSeparators(folder)));
    QCOMPARE(Snapshot(folder), before);
}

void SingleInstanceTest::aLockLeftByAnotherUserIsTakenOverOnlyWhenItsCopyIsGone_data() {
    // A copy run by root (with sudo) left its lock, root's, 0644, and is
    // gone; the next start is the user nobody's.
    QTest::addColumn<bool>("stickyFolder"); // root's, open to all, each file its owner's
    QTest::addColumn<QString>("process");   // what became of the lock's process
    QTest::addColumn<QString>("host");      // empty: this machine
    QTest::addColumn<bool>("takenOver");
    QTest::newRow("process ended, folder the user's") << false << "ended"
                                                      << "" << true;
    QTest::newRow("its number now another program's") << false << "reused"
                                                      << "" << true;
    QTest::newRow("process ended, folder that keeps root's files") << true << "ended"
                                                                   << "" << false;
    QTest::newRow("a copy on another machine") << false << "ended"
                                               << "elsewhere-host" << false;
}

void SingleInstanceTest::aLockLeftByAnotherUserIsTakenOverOnlyWhenItsCopyIsGone() {
    QFETCH(bool, stickyFolder);
    QFETCH(QString, process);
    QFETCH(QString, host);
    QFETCH(bool, takenOver);
    if (::geteuid() != 0)
        QSKIP("needs root to leave root's lock and to start as the user nobody");
    constexpr uid_t NobodyId = 65534;
    const QString folder = m_first->path();
    const QString lockPath = QDir(folder).filePath(tarvelo::SingleInstance::LockFileName);
    QVERIFY(setOwnerAndMode(folder, stickyFolder ? 0 : NobodyId, stickyFolder ? 01777 : 0755));

    // A real lock's lines, with the number of a process that has ended (or
    // of the first process, which runs another program) and the host.
    qint64 pid = 1;
    if (process == u"ended") {
        QProcess ended;
        ended.start(QStringLiteral("true"), QStringList());
        QVERIFY(ended.waitForStarted());
        pid = ended.processId();
        QVERIFY(ended.waitForFinished());
    }
    QByteArray bytes;
    {
        QLockFile real(QDir(folder).filePath(QStringLiteral("real.lock")));
        QVERIFY(real.tryLock(0));
        QFile file(QDir(folder).filePath(QStringLiteral("real.lock")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = file.readAll().split('\n');
        lines[0] = QByteArray::number(pid);
        lines[1] = "tarvelo";
        if (!host.isEmpty())
            lines[2] = host.toUtf8();
        bytes = lines.join('\n');
    }
    QVERIFY(writeFile(lockPath, bytes));
    QVERIFY(setOwnerAndMode(lockPath, 0, 0644));

    tarvelo::SingleInstance instance(folder);
    QCOMPARE(::seteuid(NobodyId), 0);
    const tarvelo::SingleInstance::Claim claim = instance.claim();
    QCOMPARE(::seteuid(0), 0);
    if (takenOver) {
        QCOMPARE(claim, tarvelo::SingleInstance::Claim::Taken);
        qint64 holder = 0;
        QString hostName, program;
        QVERIFY(QLockFile(lockPath).getLockInfo(&holder, &hostName, &program));
        QCOMPARE(holder, QCoreApplication::applicationPid());
        QCOMPARE(QFileInfo(lockPath).ownerId(), NobodyId);
        instance.release();
        return;
    }
    // Never said to be running: the box names the lock, who left it and
    // how to clear it.
    QCOMPARE(claim, tarvelo::SingleInstance::Claim::Blocked);
    const QString message = instance.blockedMessage();
    QVERIFY2(!message.contains(QStringLiteral("已在运行")), qPrintable(message));
    QVERIFY2(message.contains(QDir::toNativeSeparators(lockPath)), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("删除")), qPrintable(message));
    QVERIFY2(message.contains(host.isEmpty() ? QStringLiteral("用户 root") : host),
             qPrintable(message));
    QVERIFY2(message.contains(QString::number(pid)), qPrintable(message));
    QFile left(lockPath);
    QVERIFY(left.open(QIODevice::ReadOnly));
    QCOMPARE(left.readAll(), bytes);
}

void SingleInstanceTest::copiesStartedAtTheSameInstantEndAsOne() {
    // Each time, whichever is first runs; the other brings it forward and
    // ends, with no box (which nobody would close here).
    const QString folder = m_first->path();
    for (int round = 0; round < 5; ++round) {
        auto a = std::make_unique<ProgramCopy>(folder);
        auto b = std::make_unique<ProgramCopy>(folder);
        QVERIFY(a->process().waitForStarted() && b->process().waitForStarted());
        QDeadlineTimer deadline(15000);
        while (a->running() && b->running() && !deadline.hasExpired()) {
            a->process().waitForFinished(20);
            b->process().waitForFinished(20);
        }
        ProgramCopy &ended = a->running() ? *b : *a;
        ProgramCopy &first = a->running() ? *a : *b;
        QVERIFY2(!ended.running(),
                 qPrintable(QStringLiteral("round %1: both still run").arg(round)));
        QCOMPARE(ended.exitStatus(), QProcess::NormalExit);
        QCOMPARE(ended.exitCode(), 0);
        QVERIFY2(first.waitForFirstTick(), first.errors().constData());
        QTRY_COMPARE_WITH_TIMEOUT(JournalText(folder).count(CameForwardLine), round + 1, 5000);
        // Ended as the system ends it, so that the next round finds the folder free.
        first.process().terminate();
        QVERIFY(first.waitForEnd(30000));
    }
}

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_singleinstance.moc"
