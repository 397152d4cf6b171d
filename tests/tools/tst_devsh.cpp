// tools/dev.sh as a newcomer meets it: `run` starts the simulated head and
// the program and ends the simulator with the program, whichever way the
// program ends; `test` installs every program the tests run and names at
// its end what was skipped. The script is sourced, so that its own steps
// run without installing or building anything.

#include "../install/commands.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {

const QString DevSh = QStringLiteral(TARVELO_SOURCE_DIR "/tools/dev.sh");
const QString SimAddress = QStringLiteral("127.105.0.1");
constexpr quint16 DevicePort = 4196;

// The processes that `pid` started, as the system lists them.
QList<pid_t> ChildrenOf(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    QList<pid_t> children;
    if (!file.open(QIODevice::ReadOnly))
        return children;
    for (const QByteArray &child : file.readAll().split(' ')) {
        if (const pid_t id = pid_t(child.trimmed().toInt()); id > 0)
            children << id;
    }
    return children;
}

QString ExecutableOf(pid_t pid) {
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
}

// The processes running the program at `path` (a copy of this test's own).
QList<pid_t> Running(const QString &path) {
    QList<pid_t> running;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (const pid_t pid = pid_t(entry.toInt()); pid > 0 && ExecutableOf(pid) == path)
            running << pid;
    }
    return running;
}

bool PortIsFree(const QString &address) {
    QTcpServer server;
    return server.listen(QHostAddress(address), DevicePort);
}

// A shell that sources dev.sh and runs `commands` with BUILD set to `build`.
void StartSourced(QProcess &shell, const QString &build, const QString &commands) {
    shell.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                       QStringLiteral("tarvelo.clock.debug=true"));
    environment.insert(QStringLiteral("HOME"), build);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    shell.setProcessEnvironment(environment);
    // $0 is not the script, which tells it that it is sourced.
    shell.start(QStringLiteral("bash"),
                {QStringLiteral("-c"),
                 QStringLiteral("source \"$1\"; BUILD=\"$2\"; SIM_ADDRESS=\"$3\"; ") + commands,
                 QStringLiteral("tools_devsh"), DevSh, build, SimAddress});
}

} // namespace

class DevShTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void runEndsTheSimulatorWithTheProgramAndRunsAgain();
    void runStopsWhenThePortIsTaken();
    void testCommandNamesEachSkippedCase();
    void testCommandInstallsEveryProgramTheTestsRun();

private:
    QString m_programs; // copies of the two programs, with their state files
    QTemporaryDir m_dir;
};

void DevShTest::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_programs = m_dir.filePath(QStringLiteral("build"));
    QVERIFY(QDir().mkpath(m_programs));
    for (const char *program : {TARVELO_PATH, TARVELO_SIM_PATH}) {
        const QString from = QString::fromLocal8Bit(program);
        QVERIFY(QFile::copy(from, QDir(m_programs).filePath(QFileInfo(from).fileName())));
    }
}

// The program leaves as 退出程序 makes it leave (a SIGTERM runs the same
// exit); the script ends with its status, and the simulator is gone.
void DevShTest::runEndsTheSimulatorWithTheProgramAndRunsAgain() {
    for (int run = 1; run <= 2; ++run) {
        QProcess shell;
        StartSourced(shell, m_programs, QStringLiteral("run_with_simulator"));
        QByteArray output;
        const QDeadlineTimer deadline(60000);
        while (!output.contains("first tick") && shell.state() != QProcess::NotRunning &&
               !deadline.hasExpired()) {
            shell.waitForReadyRead(100);
            output += shell.readAll();
        }
        QVERIFY2(output.contains("first tick"), output.constData());
        const QString simulator = QDir(m_programs).filePath(QStringLiteral("tarvelo-sim"));
        const auto endLeftovers = qScopeGuard([&simulator] {
            for (const pid_t leftover : Running(simulator))
                ::kill(leftover, SIGKILL);
        });
        pid_t program = 0;
        for (const pid_t child : ChildrenOf(shell.processId())) {
            if (QFileInfo(ExecutableOf(child)).fileName() == u"tarvelo")
                program = child;
        }
        QVERIFY2(program > 0 && Running(simulator).size() == 1, output.constData());
        QVERIFY(!PortIsFree(SimAddress));

        QCOMPARE(::kill(program, SIGTERM), 0);
        QVERIFY2(shell.waitForFinished(30000), output.constData());
        output += shell.readAll();
        QVERIFY2(
            shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0,
            qPrintable(QStringLiteral("run %1, exit code %2:\n").arg(run).arg(shell.exitCode()) +
                       QString::fromLocal8Bit(output)));
        QVERIFY2(Running(simulator).isEmpty(), "the simulator was left running");
        QVERIFY(PortIsFree(SimAddress));
    }
}

void DevShTest::runStopsWhenThePortIsTaken() {
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress(SimAddress), DevicePort));
    QProcess shell;
    StartSourced(shell, m_programs, QStringLiteral("run_with_simulator"));
    QVERIFY(shell.waitForFinished(30000));
    const QByteArray output = shell.readAll();
    QCOMPARE(shell.exitCode(), 1);
    QVERIFY2(output.contains(SimAddress.toLatin1() + ":4196 is taken"), output.constData());
    QVERIFY2(!output.contains("first tick"), "the program was started all the same");
}

// What CTest kept of a run of Qt Test programs, two of them with skipped cases.
void DevShTest::testCommandNamesEachSkippedCase() {
    const QString suite = m_dir.filePath(QStringLiteral("suite"));
    QVERIFY(QDir().mkpath(suite));
    QFile tests(QDir(suite).filePath(QStringLiteral("CTestTestfile.cmake")));
    QVERIFY(tests.open(QIODevice::WriteOnly));
    const auto test = [&tests](const char *name, const char *lines) {
        tests.write(QByteArray("add_test(") + name + " printf \"" + lines + "\")\n");
    };
    test("link_deadpeer", "PASS   : DeadPeerTest::initTestCase()\\n"
                          "SKIP   : DeadPeerTest::silent(idle link) ip did not run\\n"
                          "   Loc: [tst_deadpeer.cpp(60)]\\n");
    test("state_files", "PASS   : StateFilesTest::initTestCase()\\n");
    test("reliability_statefaults",
         "SKIP   : StateFaultsTest::killed() strace is not installed\\n");
    tests.close();
    QVERIFY(
        RunCommand(QStringLiteral(TARVELO_CTEST), {QStringLiteral("--test-dir"), suite}).finished);

    QProcess shell;
    StartSourced(shell, suite, QStringLiteral("skipped_in \"$BUILD\""));
    QVERIFY(shell.waitForFinished(30000));
    QCOMPARE(shell.exitCode(), 0);
    QStringList skipped = QString::fromUtf8(shell.readAll()).split(u'\n', Qt::SkipEmptyParts);
    skipped.sort();
    QCOMPARE(skipped,
             (QStringList{
                 QStringLiteral("link_deadpeer DeadPeerTest::silent(idle link): ip did not run"),
                 QStringLiteral("reliability_statefaults StateFaultsTest::killed(): strace "
                                "is not installed")}));
}

// Every program that a test starts by name (or looks for before it skips)
// comes with a minimal Debian (its essential and required packages) or is in
// one of the lists that `test` installs.
void DevShTest::testCommandInstallsEveryProgramTheTestsRun() {
    QProcess shell;
    StartSourced(shell, QString(),
                 QStringLiteral("printf '%s\\n' \"${PACKAGES[@]}\" \"${TEST_PACKAGES[@]}\""));
    QVERIFY(shell.waitForFinished(30000));
    QCOMPARE(shell.exitCode(), 0);
    const QStringList installed =
        QString::fromUtf8(shell.readAll()).split(u'\n', Qt::SkipEmptyParts);

    // Programs named where they are started, looked for, or listed as needed.
    static const QRegularExpression started(QStringLiteral(
        R"re((?:findExecutable|RunCommand|start)\(\s*QStringLiteral\("([a-z][a-z0-9.+_-]*)"\))re"));
    static const QRegularExpression needed(
        QStringLiteral(R"re(const char \*tool\s*:\s*\{([^}]*)\})re"));
    static const QRegularExpression quoted(QStringLiteral(R"re("([a-z][a-z0-9.+_-]*)")re"));
    QSet<QString> programs;
    QDirIterator sources(QStringLiteral(TARVELO_SOURCE_DIR "/tests"),
                         {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                         QDirIterator::Subdirectories);
    while (sources.hasNext()) {
        QFile file(sources.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (const auto &match : started.globalMatch(text))
            programs << match.captured(1);
        for (const auto &list : needed.globalMatch(text)) {
            for (const auto &match : quoted.globalMatch(list.captured(1)))
                programs << match.captured(1);
        }
    }
    QVERIFY2(programs.contains(QStringLiteral("ip")) && programs.contains(QStringLiteral("strace")),
             "the search for the tests' programs finds nothing");

    // A program of an architecture's own package (readelf of
    // binutils-x86-64-linux-gnu) comes with the package listed (binutils).
    QSet<QString> dependencies;
    static const QRegularExpression name(QStringLiteral("(?:^|[,|]) *([a-z0-9][a-z0-9.+-]*)"));
    for (const QString &package : installed) {
        const CommandRun depends =
            RunCommand(QStringLiteral("dpkg-query"),
                       {QStringLiteral("-W"), QStringLiteral("-f=${Depends}"), package});
        for (const auto &match : name.globalMatch(QString::fromUtf8(depends.output)))
            dependencies << match.captured(1);
    }

    QStringList missing;
    for (const QString &program : programs) {
        const QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty()) {
            missing << program + QStringLiteral(" (not installed here)");
            continue;
        }
        // On a merged /usr, dpkg knows a file by the path its package gave.
        const QString real = QFileInfo(path).canonicalFilePath();
        CommandRun owner = RunCommand(QStringLiteral("dpkg-query"), {QStringLiteral("-S"), real});
        if (!owner.finished && real.startsWith(u"/usr/"))
            owner = RunCommand(QStringLiteral("dpkg-query"), {QStringLiteral("-S"), real.mid(4)});
        if (!owner.finished) {
            missing << program + QStringLiteral(" (no package holds ") + real + u')';
            continue;
        }
        const QString package = QString::fromUtf8(owner.output).section(u':', 0, 0).trimmed();
        const CommandRun priority = RunCommand(
            QStringLiteral("dpkg-query"),
            {QStringLiteral("-W"), QStringLiteral("-f=${Essential} ${Priority}"), package});
        const QString fields = QString::fromUtf8(priority.output);
        if (installed.contains(package) || dependencies.contains(package) ||
            fields.startsWith(u"yes") || fields.endsWith(u"required"))
            continue;
        missing << program + QStringLiteral(" (package ") + package + u')';
    }
    missing.sort();
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
}

QTEST_GUILESS_MAIN(DevShTest)
#include "tst_devsh.moc"
