// The installed program run by an ordinary user. The build installs into a
// temporary DESTDIR under a prefix with a space; the user nobody runs the
// installed copy (offscreen) and leaves through the exit, which a SIGTERM
// runs as 退出程序 does. While the copy's folder may be written, the state
// files are saved beside the program; once the copy is read-only they are
// saved, byte for byte the same, in the user's data folder and nowhere else.

#include "asnobody.h"
#include "commands.h"
#include "filebytes.h"
#include "fileowner.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarvelo::testing;

namespace {

constexpr uid_t NobodyId = 65534;
const QString Prefix = QStringLiteral("/opt/Tarvelo test");
const QStringList StateFiles{QStringLiteral("123.ini"), QStringLiteral("321.ini"),
                             QStringLiteral("322.ini")};
const QString DataFolder = QStringLiteral(".local/share/Tarvelo");

using StateBytes = QMap<QString, QByteArray>;

// Takes away every write permission below (and including) the folder.
bool makeReadOnly(const QString &folder) {
    bool ok = true;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    QStringList paths{folder};
    while (it.hasNext())
        paths << it.next();
    for (const QString &path : paths) {
        struct stat info = {};
        const QByteArray local = QFile::encodeName(path);
        ok = ok && ::lstat(local.constData(), &info) == 0 &&
             (S_ISLNK(info.st_mode) || ::chmod(local.constData(), info.st_mode & 0555) == 0);
    }
    return ok;
}

// Every path below the folder, to see that a run left nothing elsewhere.
QStringList treeOf(const QString &folder) {
    QStringList paths;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << QDir(folder).relativeFilePath(it.next());
    paths.sort();
    return paths;
}

StateBytes readState(const QString &folder) {
    StateBytes bytes;
    for (const QString &name : StateFiles) {
        QFile file(QDir(folder).filePath(name));
        if (file.open(QIODevice::ReadOnly))
            bytes[name] = file.readAll();
    }
    return bytes;
}

bool writeState(const QString &folder, const StateBytes &bytes) {
    for (auto it = bytes.begin(); it != bytes.end(); ++it) {
        QFile file(QDir(folder).filePath(it.key()));
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
            return false;
    }
    return true;
}

// The one process that runuser started.
pid_t childOf(pid_t parent) {
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(parent));
    if (!children.open(QIODevice::ReadOnly))
        return -1;
    return pid_t(children.readAll().trimmed().toInt());
}

// Ends runuser and the program below it; a program stuck in a message box
// would outlive runuser otherwise.
void killAll(QProcess &process) {
    if (const pid_t program = childOf(pid_t(process.processId())); program > 0)
        ::kill(program, SIGKILL);
    process.kill();
    process.waitForFinished();
}

// The files an untouched first start saves: an empty address, the 99
// initial rows, no row ticked.
StateBytes firstStartState() {
    StateBytes bytes{{StateFiles[0], "\r\n"}};
    for (int row = 0; row < 99; ++row) {
        bytes[StateFiles[1]] += gbk(QStringLiteral("%1 开：00:00:00   关：00:00:00   自动巡航：NO")
                                        .arg(row, 2, 10, QLatin1Char('0'))) +
                                "\r\n";
        bytes[StateFiles[2]] += "False\r\n";
    }
    return bytes;
}

} // namespace

class ReadOnlyInstallTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void readOnlyCopySavesInTheUsersDataFolderWhatAWritableOneSavesBeside();
    void filesShippedBesideTheProgramAreTheStartingContent();

private:
    QString runAsNobody(const QString &home);
    QString programFolder() const;
    QString newHome();

    QTemporaryDir m_base{QDir::tempPath() + QStringLiteral("/tarvelo-install-XXXXXX")};
    QString m_destDir;
    QString m_workFolder;
    int m_homes = 0;
};

void ReadOnlyInstallTest::initTestCase() {
    if (const QString whyNot = WhyNotAsNobody(); !whyNot.isEmpty())
        QSKIP(qPrintable(whyNot));
    QVERIFY(m_base.isValid());
    // The user reaches the installed copy and its home through the base.
    QVERIFY(setOwnerAndMode(m_base.path(), 0, 0755));
    m_workFolder = m_base.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkdir(m_workFolder));
    QVERIFY(setOwnerAndMode(m_workFolder, NobodyId, 0755));
}

void ReadOnlyInstallTest::init() {
    // A fresh copy for each test, as `DESTDIR=… cmake --install` makes it.
    m_destDir = m_base.filePath(QStringLiteral("dest-%1").arg(++m_homes));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESTDIR"), m_destDir);
    const CommandRun install =
        RunCommand(QStringLiteral(TARVELO_CMAKE),
                   {QStringLiteral("--install"), QStringLiteral(TARVELO_BUILD_DIR),
                    QStringLiteral("--prefix"), Prefix},
                   environment);
    QVERIFY2(install.finished, Said(install).constData());
    QVERIFY(QFile::exists(QDir(programFolder()).filePath(QStringLiteral("tarvelo"))));

    // The copy as its own user may not start it, the test cannot go on.
    const CommandRun trial = RunCommand(
        Runuser(), AsNobody(QDir(programFolder()).filePath(QStringLiteral("tarvelo-sim")),
                            {QStringLiteral("--help")}));
    if (!trial.output.contains("--listen") && !trial.errors.contains("--listen"))
        QSKIP("the installed copy cannot run as nobody here (a folder on its path is closed)");
}

void ReadOnlyInstallTest::cleanup() {
    // Give the copy back to its owner so the temporary folder can go.
    QDirIterator it(m_destDir, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    setOwnerAndMode(m_destDir, 0, 0755);
    while (it.hasNext())
        setOwnerAndMode(it.next(), 0, 0755);
}

QString ReadOnlyInstallTest::programFolder() const {
    return m_destDir + Prefix + QStringLiteral("/bin");
}

QString ReadOnlyInstallTest::newHome() {
    const QString home = m_base.filePath(QStringLiteral("home-%1").arg(++m_homes));
    if (!QDir().mkdir(home) || !setOwnerAndMode(home, NobodyId, 0755))
        return QString();
    return home;
}

// Starts the installed program as nobody with HOME as its home, waits for
// its first clock tick, ends it as the system would and waits for its end.
// The empty text when all went well, else what went wrong.
QString ReadOnlyInstallTest::runAsNobody(const QString &home) {
    QProcess process;
    process.setWorkingDirectory(m_workFolder);
    process.start(Runuser(), AsNobody(QStringLiteral("env"),
                                      {QStringLiteral("-u"), QStringLiteral("XDG_DATA_HOME"),
                                       QStringLiteral("HOME=") + home,
                                       QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                                       QStringLiteral("QT_LOGGING_RULES=tarvelo.clock.debug=true"),
                                       QDir(programFolder()).filePath(QStringLiteral("tarvelo"))}));
    QByteArray errors;
    QElapsedTimer waited;
    waited.start();
    while (!errors.contains("first tick") && process.state() != QProcess::NotRunning &&
           waited.elapsed() < 60000) {
        process.waitForReadyRead(100);
        errors += process.readAllStandardError();
    }
    if (!errors.contains("first tick")) {
        killAll(process);
        return QStringLiteral("no first tick: ") + QString::fromLocal8Bit(errors);
    }
    // The program itself is told, not runuser: runuser would pass the signal
    // on, but then kill the program two seconds later whatever it does.
    const pid_t program = childOf(pid_t(process.processId()));
    if (program <= 0 || ::kill(program, SIGTERM) != 0) {
        killAll(process);
        return QStringLiteral("no program below runuser");
    }
    // A program that could not save waits in its message box.
    if (!process.waitForFinished(30000)) {
        killAll(process);
        return QStringLiteral("did not end after SIGTERM");
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("ended with %1: ").arg(process.exitCode()) +
               QString::fromLocal8Bit(errors + process.readAllStandardError());
    return QString();
}

void ReadOnlyInstallTest::readOnlyCopySavesInTheUsersDataFolderWhatAWritableOneSavesBeside() {
    const QString bin = programFolder();

    // Writable by the user: the files beside the program, as from a build.
    QVERIFY(setOwnerAndMode(bin, NobodyId, 0755));
    const QString firstHome = newHome();
    QCOMPARE(runAsNobody(firstHome), QString());
    const StateBytes beside = readState(bin);
    QCOMPARE(beside, firstStartState());
    QCOMPARE(treeOf(firstHome), QStringList());
    for (const QString &name : StateFiles)
        QVERIFY(QFile::remove(QDir(bin).filePath(name)));

    // Read-only: the same bytes in the data folder, nothing anywhere else.
    QVERIFY(setOwnerAndMode(bin, 0, 0755));
    QVERIFY(makeReadOnly(m_destDir));
    const QStringList installed = treeOf(m_destDir);
    const QString home = newHome();
    QCOMPARE(runAsNobody(home), QString());
    const QString data = QDir(home).filePath(DataFolder);
    QCOMPARE(readState(data), beside);
    // Beside the files, the journal keeps the day's file in a folder of its own.
    QStringList tree = treeOf(home);
    const QString journal = DataFolder + QStringLiteral("/journal");
    QVERIFY(tree.removeOne(journal));
    const QRegularExpression dayFile(QRegularExpression::anchoredPattern(
        journal + QStringLiteral("/\\d{4}-\\d\\d-\\d\\d\\.log")));
    QCOMPARE(tree.removeIf([&](const QString &path) { return dayFile.match(path).hasMatch(); }),
             qsizetype(1));
    QCOMPARE(tree, (QStringList{QStringLiteral(".local"), QStringLiteral(".local/share"),
                                DataFolder, DataFolder + QStringLiteral("/123.ini"),
                                DataFolder + QStringLiteral("/321.ini"),
                                DataFolder + QStringLiteral("/322.ini"),
                                DataFolder + QStringLiteral("/lastrun.txt")}));
    QCOMPARE(treeOf(m_destDir), installed);
    QCOMPARE(treeOf(m_workFolder), QStringList());

    // The next start reads them there: what it read it saves again, in the
    // program's own form (one address line, True for a tick).
    StateBytes edited = beside;
    edited[StateFiles[0]] = "127.0.4.30\r\nsecond line\r\n";
    edited[StateFiles[2]].replace(0, 7, "true\r\n");
    QVERIFY(writeState(data, edited));
    QCOMPARE(runAsNobody(home), QString());
    const StateBytes again = readState(data);
    QCOMPARE(again[StateFiles[0]], QByteArray("127.0.4.30\r\n"));
    QCOMPARE(again[StateFiles[1]], beside[StateFiles[1]]);
    QVERIFY(again[StateFiles[2]].startsWith("True\r\nFalse\r\n"));
    QCOMPARE(treeOf(m_destDir), installed);
}

void ReadOnlyInstallTest::filesShippedBesideTheProgramAreTheStartingContent() {
    const QString bin = programFolder();
    StateBytes shipped = firstStartState();
    shipped[StateFiles[0]] = "127.0.4.31\r\n";
    shipped[StateFiles[1]].replace(
        0, 45, gbk(QStringLiteral("00 开：07:00:00   关：19:00:00   运动模式：巡航")));
    shipped[StateFiles[2]].replace(0, 7, "1\r\n");
    QVERIFY(writeState(bin, shipped));
    QVERIFY(makeReadOnly(m_destDir));

    const QString home = newHome();
    QCOMPARE(runAsNobody(home), QString());
    const StateBytes saved = readState(QDir(home).filePath(DataFolder));
    QCOMPARE(saved[StateFiles[0]], shipped[StateFiles[0]]);
    QCOMPARE(saved[StateFiles[1]], shipped[StateFiles[1]]);
    QVERIFY(saved[StateFiles[2]].startsWith("True\r\nFalse\r\n"));
    QCOMPARE(readState(bin), shipped);
}

QTEST_GUILESS_MAIN(ReadOnlyInstallTest)
#include "tst_readonlyinstall.moc"
