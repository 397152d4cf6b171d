// The Debian package as the build makes it: what it holds, what it asks the
// system for, and a launcher and metainfo that the desktop's own checkers
// accept.

#include "commands.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString AppId = QStringLiteral("com.tarvelo.Tarvelo");
const QString Launcher = QStringLiteral("usr/share/applications/com.tarvelo.Tarvelo.desktop");
const QString Metainfo = QStringLiteral("usr/share/metainfo/com.tarvelo.Tarvelo.metainfo.xml");

// The value of KEY in the launcher's lines, or an empty text.
QString DesktopValue(const QString &text, const QString &key) {
    const QRegularExpression line(QStringLiteral("^%1=(.*)$").arg(key),
                                  QRegularExpression::MultilineOption);
    return line.match(text).captured(1);
}

} // namespace

class PackageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void packageHoldsTheProgramsLauncherIconsAndMetainfo();
    void foldersAreOpenToAllWhateverTheBuildersUmask();
    void packageNamesItsVersionAndWhatItNeeds();
    void launcherAndMetainfoPassTheDesktopsCheckers();

private:
    QString field(const QString &name);

    QTemporaryDir m_dir;
    QString m_package;
    QString m_tree;
    QStringList m_contents;
    QStringList m_listing; // dpkg-deb -c: modes, owners, sizes, times, paths
};

void PackageTest::initTestCase() {
    for (const char *tool :
         {"dpkg-deb", "dpkg-shlibdeps", "desktop-file-validate", "appstreamcli"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (tools/dev.sh test installs it)")
                                 .arg(QString::fromLatin1(tool))));
    }
    QVERIFY(m_dir.isValid());
    const CommandRun arch =
        RunCommand(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")});
    QVERIFY(arch.finished);

    // Packed into a folder of its own, so the build's folder gains nothing,
    // by a builder whose umask opens nothing to others.
    const CommandRun pack =
        RunCommand(QStringLiteral("sh"),
                   {QStringLiteral("-c"), QStringLiteral("umask 077 && exec \"$0\" \"$@\""),
                    QStringLiteral(TARVELO_CPACK), QStringLiteral("-G"), QStringLiteral("DEB"),
                    QStringLiteral("-B"), m_dir.path(), QStringLiteral("--config"),
                    QStringLiteral(TARVELO_BUILD_DIR "/CPackConfig.cmake")});
    QVERIFY2(pack.finished, Said(pack).constData());
    m_package = m_dir.filePath(
        QStringLiteral("tarvelo_%1_%2.deb")
            .arg(QStringLiteral(TARVELO_VERSION), QString::fromLatin1(arch.output.trimmed())));
    QVERIFY2(QFile::exists(m_package), qPrintable(m_package));

    const CommandRun list =
        RunCommand(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), m_package});
    QVERIFY(list.finished);
    m_listing = QString::fromUtf8(list.output).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : std::as_const(m_listing))
        m_contents << line.section(u' ', -1).remove(0, 2); // "./usr/bin/x" -> "usr/bin/x"

    m_tree = m_dir.filePath(QStringLiteral("tree"));
    const CommandRun extract =
        RunCommand(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_package, m_tree});
    QVERIFY(extract.finished);
}

QString PackageTest::field(const QString &name) {
    return QString::fromUtf8(
               RunCommand(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_package, name})
                   .output)
        .trimmed();
}

void PackageTest::packageHoldsTheProgramsLauncherIconsAndMetainfo() {
    QStringList wanted{QStringLiteral("usr/bin/tarvelo"),
                       QStringLiteral("usr/bin/tarvelo-sim"),
                       Launcher,
                       Metainfo,
                       QStringLiteral("usr/share/doc/tarvelo/copyright"),
                       QStringLiteral("usr/share/doc/tarvelo/changelog.gz"),
                       QStringLiteral("usr/share/doc/tarvelo/README.md.gz"),
                       QStringLiteral("usr/share/man/man1/tarvelo.1.gz"),
                       QStringLiteral("usr/share/man/man1/tarvelo-sim.1.gz")};
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        wanted << QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(AppId);
    for (const QString &path : wanted)
        QVERIFY2(m_contents.contains(path), qPrintable(path));
    // Only what an operator's machine needs: no tests, probes or benchmarks.
    QCOMPARE(
        m_contents.filter(QRegularExpression(QStringLiteral("^usr/bin/."))),
        (QStringList{QStringLiteral("usr/bin/tarvelo"), QStringLiteral("usr/bin/tarvelo-sim")}));
}

// dpkg keeps a folder's mode from the first package that brings it, so a
// closed /usr/share/applications would hide every launcher from other users.
void PackageTest::foldersAreOpenToAllWhateverTheBuildersUmask() {
    QStringList closed;
    for (const QString &line : std::as_const(m_listing)) {
        if (line.startsWith(u'd') && !line.startsWith(QStringLiteral("drwxr-xr-x ")))
            closed << line;
    }
    QVERIFY2(closed.isEmpty(), qPrintable(closed.join(u'\n')));
    QVERIFY(m_listing.filter(QRegularExpression(QStringLiteral("^d"))).size() > 10);
}

void PackageTest::packageNamesItsVersionAndWhatItNeeds() {
    QCOMPARE(field(QStringLiteral("Package")), QStringLiteral("tarvelo"));
    QCOMPARE(field(QStringLiteral("Version")), QStringLiteral(TARVELO_VERSION));
    // Computed from the binaries, so the Qt libraries they link are there.
    const QString depends = field(QStringLiteral("Depends"));
    for (const char *library : {"libqt6widgets6", "libqt6network6", "libqt6serialport6"})
        QVERIFY2(depends.contains(QString::fromLatin1(library)), qPrintable(depends));
    // SDL is loaded to read joysticks, not linked: the program runs without it.
    QVERIFY2(!depends.contains(QStringLiteral("sdl")), qPrintable(depends));
    QCOMPARE(field(QStringLiteral("Recommends")), QStringLiteral("libsdl2-2.0-0"));
    // Without a CJK font every text of the window is a row of boxes.
    QVERIFY2(depends.startsWith(QStringLiteral("fonts-noto-cjk | fonts-wqy-zenhei, ")),
             qPrintable(depends));
}

void PackageTest::launcherAndMetainfoPassTheDesktopsCheckers() {
    const QDir tree(m_tree);
    const CommandRun desktop =
        RunCommand(QStringLiteral("desktop-file-validate"), {tree.filePath(Launcher)});
    QVERIFY2(desktop.finished && desktop.output.isEmpty(), Said(desktop).constData());
    const CommandRun metainfo = RunCommand(
        QStringLiteral("appstreamcli"),
        {QStringLiteral("validate"), QStringLiteral("--no-net"), tree.filePath(Metainfo)});
    QVERIFY2(metainfo.finished, Said(metainfo).constData());

    // The checkers look at one file each; what the launcher names must be in
    // the package too.
    QFile file(tree.filePath(Launcher));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(m_contents.contains(QStringLiteral("usr/bin/") +
                                DesktopValue(text, QStringLiteral("Exec"))));
    QVERIFY(m_contents.contains(QStringLiteral("usr/share/icons/hicolor/48x48/apps/%1.png")
                                    .arg(DesktopValue(text, QStringLiteral("Icon")))));
    QVERIFY(DesktopValue(text, QStringLiteral("Name")).contains(QStringLiteral("云台控制")));
}

QTEST_GUILESS_MAIN(PackageTest)
#include "tst_package.moc"
