// The Debian package as packaging/build-deb.sh builds it for release, held
// to what a Debian developer checks before signing it: lintian finds no
// error and no warning, both programs are hardened and look for libraries
// only where the system keeps them, and two builds of the same sources in
// other folders at other times give the same bytes.

#include "commands.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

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

} // namespace

class DebianPolicyTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void lintianFindsNoErrorAndNoWarning();
    void programsAreHardenedAndCarryNoLibraryPath();
    void changelogManualsAndMetainfoNameTheProjectsVersion();
    void twoBuildsInOtherFoldersAtOtherTimesGiveTheSameBytes();

private:
    QString build(const QString &folder);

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

    m_first = build(QStringLiteral("one"));
    QVERIFY(!m_first.isEmpty());
    m_tree = m_dir.filePath(QStringLiteral("tree"));
    QVERIFY(
        RunCommand(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_first, m_tree}).finished);
    // Another folder, a path of another length, a later time.
    m_second = build(QStringLiteral("second-build/elsewhere"));
    QVERIFY(!m_second.isEmpty());
}

// Copies the sources into FOLDER, builds the package there as a release is
// built and gives its path, or an empty text after a failed check.
QString DebianPolicyTest::build(const QString &folder) {
    const QString base = m_dir.filePath(folder);
    const QString source = base + QStringLiteral("/tarvelo");
    const QString copied = CopySources(QStringLiteral(TARVELO_SOURCE_DIR), source);
    if (!copied.isEmpty()) {
        QTest::qFail(qPrintable(copied), __FILE__, __LINE__);
        return QString();
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SOURCE_DATE_EPOCH"), m_epoch);
    const CommandRun run =
        RunCommand(QStringLiteral("bash"),
                   {source + QStringLiteral("/packaging/build-deb.sh"),
                    source + QStringLiteral("/build"), base + QStringLiteral("/out")},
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
    const QByteArray cache =
        FileBytes(m_dir.filePath(QStringLiteral("one/tarvelo/build/CMakeCache.txt")));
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

QTEST_GUILESS_MAIN(DebianPolicyTest)
#include "tst_debianpolicy.moc"
