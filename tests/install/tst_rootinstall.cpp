// The installed program run by root. The build installs into a temporary
// DESTDIR under its own prefix, which a private mount namespace then puts
// where the prefix is (nothing is installed into the system, and the system
// never sees the mount); root runs the copy there with a home of its own and
// ends it as the system would. Root may write into the program's folder,
// but an installed copy keeps its state in root's data folder all the same.

#include "commands.h"
#include "filebytes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace tarvelo::testing;

namespace {

const QString Prefix = QStringLiteral(TARVELO_INSTALL_PREFIX);
const QString BinFolder = QStringLiteral(TARVELO_INSTALL_BINDIR);
const QStringList StateFiles{QStringLiteral("123.ini"), QStringLiteral("321.ini"),
                             QStringLiteral("322.ini")};

// Why the copy cannot be put at its prefix here; empty when it can.
QString WhyNotAtThePrefix() {
    if (::geteuid() != 0)
        return QStringLiteral("needs root, to run the copy as root in a mount namespace");
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        return QStringLiteral("unshare is not installed");
    // Covering /usr would hide the shell the test runs the copy with.
    const QString prefix = QDir::cleanPath(Prefix);
    if (prefix == u"/" || prefix == u"/usr" || !QFileInfo(prefix).isDir() ||
        !BinFolder.startsWith(prefix + u'/'))
        return QStringLiteral("the install prefix %1 cannot be covered for the test").arg(Prefix);
    return QString();
}

} // namespace

class RootInstallTest : public QObject {
    Q_OBJECT
private slots:
    void installedCopyRunByRootSavesInRootsDataFolder();
};

void RootInstallTest::installedCopyRunByRootSavesInRootsDataFolder() {
    if (const QString whyNot = WhyNotAtThePrefix(); !whyNot.isEmpty())
        QSKIP(qPrintable(whyNot));
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString destDir = base.filePath(QStringLiteral("dest"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESTDIR"), destDir);
    const CommandRun install =
        RunCommand(QStringLiteral(TARVELO_CMAKE),
                   {QStringLiteral("--install"), QStringLiteral(TARVELO_BUILD_DIR),
                    QStringLiteral("--prefix"), Prefix},
                   environment);
    QVERIFY2(install.finished, Said(install).constData());
    const QString home = base.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkdir(home));

    // The shell prints the program's id, waits for its end and lists the
    // program's folder, all inside the namespace.
    const QString script = QStringLiteral("mount --bind \"$0\" \"$1\" || exit 97\n"
                                          "\"$2/tarvelo\" & program=$!\n"
                                          "echo \"$program\"\n"
                                          "wait \"$program\"; status=$?\n"
                                          "echo listing; ls -A \"$2\"\n"
                                          "exit $status\n");
    QProcess process;
    process.setWorkingDirectory(base.path());
    QProcessEnvironment run = QProcessEnvironment::systemEnvironment();
    run.remove(QStringLiteral("XDG_DATA_HOME"));
    run.insert(QStringLiteral("HOME"), home);
    run.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    run.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tarvelo.clock.debug=true"));
    process.setProcessEnvironment(run);
    process.start(QStringLiteral("unshare"),
                  {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                   QStringLiteral("sh"), QStringLiteral("-c"), script, destDir + Prefix, Prefix,
                   BinFolder});
    QByteArray output;
    QByteArray errors;
    QElapsedTimer waited;
    waited.start();
    while (!errors.contains("first tick") && process.state() != QProcess::NotRunning &&
           waited.elapsed() < 60000) {
        process.waitForReadyRead(100);
        output += process.readAllStandardOutput();
        errors += process.readAllStandardError();
    }
    const pid_t program = pid_t(output.split('\n').value(0).toInt());
    if (!errors.contains("first tick") || program <= 0) {
        process.kill();
        process.waitForFinished();
        QFAIL(qPrintable(QStringLiteral("no first tick: ") + QString::fromLocal8Bit(errors)));
    }
    QCOMPARE(::kill(program, SIGTERM), 0);
    QVERIFY2(process.waitForFinished(30000), "did not end after SIGTERM");
    output += process.readAllStandardOutput();
    QVERIFY2(process.exitCode() == 0, qPrintable(QString::fromLocal8Bit(errors)));

    // Nothing beside the program; the first start's files in root's data
    // folder (with the journal's folder).
    const QByteArray listing = output.mid(output.indexOf("listing\n") + 8);
    QCOMPARE(QString::fromLocal8Bit(listing).split(u'\n', Qt::SkipEmptyParts),
             (QStringList{QStringLiteral("tarvelo"), QStringLiteral("tarvelo-sim")}));
    const QString data = QDir(home).filePath(QStringLiteral(".local/share/Tarvelo"));
    QCOMPARE(QDir(data).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             StateFiles + QStringList{QStringLiteral("lastrun.txt")});
    QCOMPARE(readFile(QDir(data).filePath(StateFiles[0])), QByteArray("\r\n"));
    QByteArray rows;
    for (int row = 0; row < 99; ++row)
        rows += gbk(QStringLiteral("%1 开：00:00:00   关：00:00:00   自动巡航：NO")
                        .arg(row, 2, 10, QLatin1Char('0'))) +
                "\r\n";
    QCOMPARE(readFile(QDir(data).filePath(StateFiles[1])), rows);
    QCOMPARE(readFile(QDir(data).filePath(StateFiles[2])), QByteArray("False\r\n").repeated(99));
}

QTEST_GUILESS_MAIN(RootInstallTest)
#include "tst_rootinstall.moc"
