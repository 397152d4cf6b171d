// The Debian package as packaging/build-deb.sh builds it for release, held
// to what a Debian developer checks before signing it: lintian finds no
// error and no warning, both programs are hardened and look for libraries
// only where the system keeps them, two builds of the same sources in other
// folders (each building outside its sources), at other times and by a
// builder whose umask opens nothing to others give the same bytes, and the
// package upgrades one built from the last 1.0 sources, keeping what the
// operator had.

#include "commands.h"
#include "filebytes.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace tarvelo::testing;

namespace {

const QStringList Programs{QStringLiteral("usr/bin/tarvelo"),
                           QStringLiteral("usr/bin/tarvelo-sim")};

QByteArray FileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files git knows in SOURCE (changed or new ones as they are now), copied
// to TARGET with their modes; the copies get the time of the copy.
QString CopySources(const QString &source, const QString &target) {
    const CommandRun list = RunCommand(
        QStringLiteral("git"), {QStringLiteral("-C"), source, QStringLiteral("ls-files"),
                                QStringLiteral("-z"), QStringLiteral("--cached"),
                                QStringLiteral("--others"), QStringLiteral("--exclude-standard")});
    if (!list.finished)
        return QStringLiteral("git ls-files failed:") + QString::fromLocal8Bit(Said(list));
    for (const QByteArray &name : list.output.split('\0')) {
        const QString path = QString::fromUtf8(name);
        const QFileInfo from(QDir(source).filePath(path));
        if (path.isEmpty() || !from.isFile())
            continue; // a file deleted but not yet committed
        const QString to = QDir(target).filePath(path);
        if (!QDir().mkpath(QFileInfo(to).path()) || !QFile::copy(from.filePath(), to) ||
            !QFile::setPermissions(to, from.permissions()))
            return QStringLiteral("cannot copy ") + path;
    }
    return QString();
}

// The first line of the changelog at `commit`, or an empty text.
QByteArray ChangelogHead(const QString &commit) {
    const CommandRun show =
        RunCommand(QStringLiteral("git"), {QStringLiteral("-C"), QStringLiteral(TARVELO_SOURCE_DIR),
                                           QStringLiteral("show"),
                                           commit + QStringLiteral(":packaging/debian/changelog")});
    return show.finished ? show.output.left(show.output.indexOf('\n')) : QByteArray();
}

// The newest commit whose release is 1.0, or an empty text.
QString LastOneZero() {
    const CommandRun commits = RunCommand(
        QStringLiteral("git"),
        {QStringLiteral("-C"), QStringLiteral(TARVELO_SOURCE_DIR), QStringLiteral("rev-list"),
         QStringLiteral("--first-parent"), QStringLiteral("HEAD")});
    for (const QByteArray &commit : commits.output.split('\n')) {
        if (!commit.isEmpty() &&
            ChangelogHead(QString::fromLatin1(commit)).startsWith("tarvelo (1.0) "))
            return QString::fromLatin1(commit);
    }
    return QString();
}

// A root of its own that dpkg installs into, with an empty database.
bool MakeRoot(const QString &root) {
    const QDir dir(root);
    return dir.mkpath(QStringLiteral("var/lib/dpkg/info")) &&
           dir.mkpath(QStringLiteral("var/lib/dpkg/updates")) &&
           writeFile(dir.filePath(QStringLiteral("var/lib/dpkg/status")), QByteArray());
}

// Installs or upgrades `package` in `root`; what dpkg said, or nothing when
// it failed. The libraries the package depends on are the system's, which
// the root's own database does not know.
QByteArray Install(const QString &root, const QString &package) {
    const CommandRun dpkg =
        RunCommand(QStringLiteral("dpkg"),
                   {QStringLiteral("--root=") + root, QStringLiteral("--force-depends"),
                    QStringLiteral("--force-script-chrootless"), QStringLiteral("-i"), package});
    return dpkg.finished ? dpkg.output : QByteArray();
}

// Runs the root's /usr/bin/tarvelo as the installed program, in a mount
// namespace where the root's /usr/bin is /usr/bin, with HOME at `home`, and
// ends it as the system does; empty when it ran and ended with status 0.
QString RunInstalled(const QString &root, const QString &home) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                       QStringLiteral("tarvelo.clock.debug=true"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(home);
    // The shell becomes the program, so its id is the program's.
    process.start(QStringLiteral("unshare"),
                  {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                   QStringLiteral("sh"), QStringLiteral("-c"),
                   QStringLiteral("mount --bind \"$0\" /usr/bin && exec /usr/bin/tarvelo"),
                   QDir(root).filePath(QStringLiteral("usr/bin"))});
    QByteArray errors;
    const QDeadlineTimer deadline(60000);
    while (!errors.contains("first tick") && process.state() != QProcess::NotRunning &&
           !deadline.hasExpired()) {
        process.waitForReadyRead(100);
        errors += process.readAllStandardError();
    }
    if (!errors.contains("first tick")) {
        process.kill();
        process.waitForFinished();
        return QStringLiteral("no first tick: ") + QString::fromLocal8Bit(errors);
    }
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return QStringLiteral("did not end well after SIGTERM: ") + QString::fromLocal8Bit(errors);
    return QString();
}

QList<QByteArray> Lines(const QString &path) {
    return FileBytes(path).split('\n');
}

} // namespace

class DebianPolicyTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void lintianFindsNoErrorAndNoWarning();
    void programsAreHardenedAndCarryNoLibraryPath();
    void changelogManualsAndMetainfoNameTheProjectsVersion();
    void twoBuildsInOtherFoldersAtOtherTimesGiveTheSameBytes();
    void upgradeFromTheLastOneZeroKeepsTheStateFiles();

private:
    QString build(const QString &sources, const QString &buildFolder, const QString &epoch,
                  const QString &umask);

    QTemporaryDir m_dir;
    QString m_epoch;
    QString m_first;  // the package of the first build
    QString m_second; // and of the second
    QString m_tree;   // the first one unpacked
};

void DebianPolicyTest::initTestCase() {
    for (const char *tool : {"git", "dpkg-buildflags", "dpkg-deb", "dpkg-shlibdeps", "lintian",
                             "hardening-check", "readelf"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (tools/dev.sh test installs it)")
                                 .arg(QString::fromLatin1(tool))));
    }
    QVERIFY(m_dir.isValid());
    // The time of the sources, as the build script takes it from a checkout.
    const CommandRun epoch =
        RunCommand(QStringLiteral("git"),
                   {QStringLiteral("-C"), QStringLiteral(TARVELO_SOURCE_DIR), QStringLiteral("log"),
                    QStringLiteral("-1"), QStringLiteral("--format=%ct")});
    if (!epoch.finished)
        QSKIP("the sources are not a git checkout");
    m_epoch = QString::fromLatin1(epoch.output.trimmed());

    // Each builds outside its sources, as a builder whose umask opens
    // nothing to others.
    const QString first = m_dir.filePath(QStringLiteral("one/tarvelo"));
    QString copied = CopySources(QStringLiteral(TARVELO_SOURCE_DIR), first);
    QVERIFY2(copied.isEmpty(), qPrintable(copied));
    m_first =
        build(first, m_dir.filePath(QStringLiteral("one-build")), m_epoch, QStringLiteral("077"));
    QVERIFY(!m_first.isEmpty());
    m_tree = m_dir.filePath(QStringLiteral("tree"));
    QVERIFY(
        RunCommand(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_first, m_tree}).finished);
    // Other folders, paths of other lengths and another place of the build
    // against its sources, a later time.
    const QString second = m_dir.filePath(QStringLiteral("second-build/elsewhere/tarvelo"));
    copied = CopySources(QStringLiteral(TARVELO_SOURCE_DIR), second);
    QVERIFY2(copied.isEmpty(), qPrintable(copied));
    m_second = build(second, m_dir.filePath(QStringLiteral("builds/2/build")), m_epoch,
                     QStringLiteral("077"));
    QVERIFY(!m_second.isEmpty());
}

// Builds the package from `sources` in `buildFolder` as a release is built,
// under `umask`, and gives its path, or an empty text after a failed check.
QString DebianPolicyTest::build(const QString &sources, const QString &buildFolder,
                                const QString &epoch, const QString &umask) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SOURCE_DATE_EPOCH"), epoch);
    const CommandRun run =
        RunCommand(QStringLiteral("sh"),
                   {QStringLiteral("-c"), QStringLiteral("umask $0 && exec bash \"$@\""), umask,
                    sources + QStringLiteral("/packaging/build-deb.sh"), buildFolder,
                    buildFolder + QStringLiteral("-out")},
                   environment, 600000);
    if (!run.finished) {
        QTest::qFail(Said(run).constData(), __FILE__, __LINE__);
        return QString();
    }
    return QString::fromLocal8Bit(run.output.trimmed().split('\n').last());
}

void DebianPolicyTest::lintianFindsNoErrorAndNoWarning() {
    const CommandRun lintian =
        RunCommand(QStringLiteral("lintian"),
                   {QStringLiteral("--pedantic"), QStringLiteral("--display-info"), m_first});
    const QStringList tags = QString::fromUtf8(lintian.output)
                                 .split(u'\n')
                                 .filter(QRegularExpression(QStringLiteral("^[EW]: ")));
    QVERIFY2(tags.isEmpty(), qPrintable(tags.join(u'\n')));
    QVERIFY2(lintian.finished, Said(lintian).constData());
}

void DebianPolicyTest::programsAreHardenedAndCarryNoLibraryPath() {
    QStringList programs;
    for (const QString &program : Programs)
        programs << QDir(m_tree).filePath(program);
    // Fortify Source is on (-D_FORTIFY_SOURCE=2, which the build's flags
    // show) but finds no call to guard: every size is either proved safe or
    // unknown while compiling (the lintian override says the same). The
    // control flow protection is compiled in, but bookworm's C start files
    // lack it, so the linker cannot mark a program as protected.
    const CommandRun check = RunCommand(
        QStringLiteral("hardening-check"),
        QStringList{QStringLiteral("--nofortify"), QStringLiteral("--nocfprotection")} + programs);
    QVERIFY2(check.finished, Said(check).constData());
    const QByteArray cache = FileBytes(m_dir.filePath(QStringLiteral("one-build/CMakeCache.txt")));
    QVERIFY(cache.contains("-D_FORTIFY_SOURCE=2"));

    for (const QString &program : programs) {
        const CommandRun dynamic =
            RunCommand(QStringLiteral("readelf"), {QStringLiteral("--dynamic"), program});
        QVERIFY2(dynamic.finished, Said(dynamic).constData());
        QVERIFY2(!dynamic.output.contains("RUNPATH") && !dynamic.output.contains("RPATH"),
                 Said(dynamic).constData());
    }
}

void DebianPolicyTest::changelogManualsAndMetainfoNameTheProjectsVersion() {
    const QDir tree(m_tree);
    const CommandRun changelog =
        RunCommand(QStringLiteral("gzip"),
                   {QStringLiteral("-dc"),
                    tree.filePath(QStringLiteral("usr/share/doc/tarvelo/changelog.gz"))});
    QVERIFY(changelog.finished);
    QVERIFY2(changelog.output.startsWith("tarvelo (" TARVELO_VERSION ") "),
             changelog.output.constData());
    // The release's date is the newest entry's.
    const QRegularExpression signature(
        QStringLiteral("\n -- [^\n]*>  [A-Z][a-z]{2}, (\\d{1,2} [A-Z][a-z]{2} \\d{4}) "));
    const QRegularExpressionMatch signed_ = signature.match(QString::fromUtf8(changelog.output));
    QVERIFY(signed_.hasMatch());
    const QDate date = QDate::fromString(signed_.captured(1), QStringLiteral("d MMM yyyy"));
    QVERIFY(date.isValid());

    const QByteArray metainfo = FileBytes(
        tree.filePath(QStringLiteral("usr/share/metainfo/com.tarvelo.Tarvelo.metainfo.xml")));
    const QByteArray release = "<release version=\"" TARVELO_VERSION "\" date=\"" +
                               date.toString(Qt::ISODate).toLatin1() + "\"/>";
    QVERIFY2(metainfo.contains(release), metainfo.constData());

    for (const char *page : {"tarvelo.1.gz", "tarvelo-sim.1.gz"}) {
        const CommandRun manual =
            RunCommand(QStringLiteral("gzip"),
                       {QStringLiteral("-dc"), tree.filePath(QStringLiteral("usr/share/man/man1/") +
                                                             QString::fromLatin1(page))});
        QVERIFY(manual.finished);
        QVERIFY2(manual.output.contains("\"Tarvelo " TARVELO_VERSION "\""), page);
    }
}

void DebianPolicyTest::twoBuildsInOtherFoldersAtOtherTimesGiveTheSameBytes() {
    const QByteArray first = FileBytes(m_first);
    const QByteArray second = FileBytes(m_second);
    QVERIFY(!first.isEmpty());
    if (first == second)
        return;
    // Which files differ, for the message.
    const QString otherTree = m_dir.filePath(QStringLiteral("other-tree"));
    QVERIFY(RunCommand(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_second, otherTree})
                .finished);
    const CommandRun diff =
        RunCommand(QStringLiteral("diff"), {QStringLiteral("-rq"), m_tree, otherTree});
    const CommandRun control = RunCommand(
        QStringLiteral("bash"),
        {QStringLiteral("-c"), QStringLiteral("diff <(dpkg-deb -I '%1') <(dpkg-deb -I '%2'); "
                                              "diff <(dpkg-deb -c '%1') <(dpkg-deb -c '%2')")
                                   .arg(m_first, m_second)});
    QFAIL(qPrintable(QStringLiteral("the two packages differ:") +
                     QString::fromLocal8Bit(Said(diff)) + QString::fromLocal8Bit(Said(control))));
}

// An operator of the last 1.0 upgrades: dpkg sees a newer version and
// replaces the package, and the new program carries on with the address,
// the rows and the ticks that the old one saved.
void DebianPolicyTest::upgradeFromTheLastOneZeroKeepsTheStateFiles() {
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        QSKIP("needs root and unshare, to run the installed programs where the package puts them");
    const QString oneZero = LastOneZero();
    if (oneZero.isEmpty())
        QSKIP("no commit of release 1.0 in this checkout (a shallow clone?)");
    const QString sources = m_dir.filePath(QStringLiteral("release-1.0/tarvelo"));
    QVERIFY(QDir().mkpath(sources));
    const CommandRun archive = RunCommand(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("git -C \"$0\" archive \"$1\" | tar -x -C \"$2\""),
         QStringLiteral(TARVELO_SOURCE_DIR), oneZero, sources});
    QVERIFY2(archive.finished, Said(archive).constData());
    const CommandRun time =
        RunCommand(QStringLiteral("git"),
                   {QStringLiteral("-C"), QStringLiteral(TARVELO_SOURCE_DIR), QStringLiteral("log"),
                    QStringLiteral("-1"), QStringLiteral("--format=%ct"), oneZero});
    QVERIFY(time.finished);
    const QString old = build(sources, m_dir.filePath(QStringLiteral("release-1.0/build")),
                              QString::fromLatin1(time.output.trimmed()), QStringLiteral("022"));
    QVERIFY(old.endsWith(QStringLiteral("/tarvelo_1.0_") +
                         QFileInfo(m_first).fileName().section(u'_', 2)));

    const QString root = m_dir.filePath(QStringLiteral("root"));
    QVERIFY(MakeRoot(root));
    QVERIFY(!Install(root, old).isEmpty());
    // What the operator had set: an address, and row 05 edited and ticked.
    const QString home = m_dir.filePath(QStringLiteral("home"));
    const QDir data(home + QStringLiteral("/.local/share/Tarvelo"));
    QVERIFY(data.mkpath(QStringLiteral(".")));
    const QByteArray address = "192.168.1.7\r\n";
    QByteArray rows;
    QByteArray marks;
    for (int row = 0; row < 6; ++row) {
        const QString on = row == 5 ? QStringLiteral("18:30:00") : QStringLiteral("00:00:00");
        rows += gbk(QStringLiteral("%1 开：%2   关：00:00:00   自动巡航：NO")
                        .arg(row, 2, 10, QLatin1Char('0'))
                        .arg(on)) +
                "\r\n";
        marks += row == 5 ? "True\r\n" : "False\r\n";
    }
    QVERIFY(writeFile(data, QStringLiteral("123.ini"), address));
    QVERIFY(writeFile(data, QStringLiteral("321.ini"), rows));
    QVERIFY(writeFile(data, QStringLiteral("322.ini"), marks));
    QString ran = RunInstalled(root, home);
    QVERIFY2(ran.isEmpty(), qPrintable(QStringLiteral("1.0: ") + ran));

    const QByteArray upgrade = Install(root, m_first);
    QVERIFY2(upgrade.contains("Unpacking tarvelo (" TARVELO_VERSION ") over (1.0)"),
             upgrade.constData());
    const CommandRun installed = RunCommand(
        QStringLiteral("dpkg-query"),
        {QStringLiteral("--admindir=") + root + QStringLiteral("/var/lib/dpkg"),
         QStringLiteral("-W"), QStringLiteral("-f=${Version}"), QStringLiteral("tarvelo")});
    QCOMPARE(installed.output, QByteArray(TARVELO_VERSION));
    ran = RunInstalled(root, home);
    QVERIFY2(ran.isEmpty(), qPrintable(QStringLiteral(TARVELO_VERSION ": ") + ran));

    QCOMPARE(FileBytes(data.filePath(QStringLiteral("123.ini"))), address);
    const QList<QByteArray> rowLines = Lines(data.filePath(QStringLiteral("321.ini")));
    QVERIFY2(rowLines.size() >= 99 && rowLines[5].contains(gbk(QStringLiteral("开：18:30:00"))),
             FileBytes(data.filePath(QStringLiteral("321.ini"))).constData());
    const QList<QByteArray> markLines = Lines(data.filePath(QStringLiteral("322.ini")));
    QVERIFY(markLines.size() >= 99);
    QCOMPARE(markLines[5].trimmed(), QByteArray("True"));
    QCOMPARE(markLines.count("False\r"), 98);
}

QTEST_GUILESS_MAIN(DebianPolicyTest)
#include "tst_debianpolicy.moc"
