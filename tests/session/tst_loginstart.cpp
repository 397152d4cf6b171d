// The entry that starts this copy at login: a desktop entry in the XDG
// autostart folder that the desktop's own checker passes and GLib's
// launcher starts, by the very path of the copy (spaces, quotes, the
// shell's characters, Chinese); one entry per copy; off where a desktop
// turned it off in place; and where it cannot be written, the place named.

#include "filebytes.h"

#include "session/loginstart.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

// Writes into the file the environment names the path it was started by.
const QByteArray MarkingProgram = "#!/bin/sh\nprintf '%s' \"$0\" > \"$TARVELO_TEST_MARKER\"\n";

// Puts the path together from the folder rule instead of asking start.place(), so that comparing
// the two tests the class. With the config home /tmp/t/config and the entry name N it gives
// /tmp/t/config/autostart/N.desktop.
QString EntryFile(const QString &configHome, const LoginStart &start) {
    return QDir(configHome)
        .filePath(QStringLiteral("autostart/") + start.entryName() + QStringLiteral(".desktop"));
}

// What a tool says and whether it ended well; `program` missing fails.
struct ToolRun {
    bool ended = false;
    int status = -1;
    QString output;
};

ToolRun Run(const QString &program, const QStringList &arguments,
            const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment()) {
    QProcess tool;
    tool.setProcessEnvironment(environment);
    // Both channels land in `output`, so an empty output means that the tool wrote neither a
    // result nor a complaint.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    ToolRun run;
    // waitForFinished() comes first: it is false for a program that could not start or runs past
    // ten seconds, which exitStatus() alone would not tell.
    run.ended = tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit;
    // Means something only where `ended` is true, so the callers check `ended` before or along
    // with it.
    run.status = tool.exitCode();
    run.output = QString::fromUtf8(tool.readAll());
    return run;
}

} // namespace

// QtTest runs init() and cleanup() around each data row too, so a row starts in a new, empty home
// and finds no entry from the row before.
class LoginStartTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void theEntryStartsTheCopyByItsOwnPath_data();
    void theEntryStartsTheCopyByItsOwnPath();
    void turningItOffRemovesTheEntryOfThisCopyOnly();
    void anEntryTurnedOffByTheDesktopReadsOff_data();
    void anEntryTurnedOffByTheDesktopReadsOff();
    void theFolderFollowsXdgConfigHome_data();
    void theFolderFollowsXdgConfigHome();
    void anEntryThatCannotBeWrittenNamesItsPlace();

private:
    std::unique_ptr<QTemporaryDir> m_home;
    // init() only names this folder and does not make it, so setOn(true) has to create it together
    // with autostart.
    QString m_configHome;
    QByteArray m_savedHome, m_savedConfigHome;
};

void LoginStartTest::init() {
    m_savedHome = qgetenv("HOME");
    m_savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    m_configHome = QDir(m_home->path()).filePath(QStringLiteral("config"));
    qputenv("HOME", QFile::encodeName(m_home->path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_configHome));
}

void LoginStartTest::cleanup() {
    qputenv("HOME", m_savedHome);
    // isNull() and not isEmpty(): a variable that was set but empty comes back empty, and only one
    // that was not set is removed again.
    if (m_savedConfigHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_savedConfigHome);
    m_home.reset();
}

void LoginStartTest::theEntryStartsTheCopyByItsOwnPath_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    // False ends the test after the checker has passed the entry, before the launch.
    QTest::addColumn<bool>("glibStartsIt");
    const auto row = [](const char *what, const char *folder, const char *name, bool glib = true) {
        QTest::newRow(what) << QString::fromUtf8(folder) << QString::fromUtf8(name) << glib;
    };
    row("plain", "opt/tarvelo", "tarvelo");
    row("spaces", "My Programs/Tarvelo 1.0", "tarvelo copy");
    // Raw strings: the folder ends in a backslash and the letter n, not in a line break, and $HOME
    // is plain text that must not be expanded.
    row("quotes and the shell's characters", R"(it's "here" $HOME `x` \n)",
        R"(a;b&c|d<e>f*g?h#i(j)k~l)");
    row("Chinese", "云台 程序", "云台控制");
    // A literal % is written %% as the rule asks, which GLib's loader
    // (2.74) takes for part of the program's name when it looks for the
    // program: a desktop that loads entries through GLib passes over it.
    row("percent", "100%", "tarvelo %f", false);
}

// Puts a small script at the path under test, turns the entry on, has it checked and launched, and
// then compares the path the script saw in $0 with the one given to LoginStart.
void LoginStartTest::theEntryStartsTheCopyByItsOwnPath() {
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(bool, glibStartsIt);
    const QDir programs(m_home->path());
    QVERIFY(programs.mkpath(folder));
    const QString program = programs.filePath(folder + u'/' + name);
    QVERIFY(writeFile(program, MarkingProgram));
    // The launcher runs the file itself through its #! line, which needs the execute bit.
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const LoginStart start(program);
    QVERIFY(!start.isOn());
    // No value means success; a failure returns the place instead, as the last test shows.
    QCOMPARE(start.setOn(true), std::nullopt);
    QVERIFY(start.isOn());
    const QString entry = EntryFile(m_configHome, start);
    QCOMPARE(start.place(), QDir::toNativeSeparators(entry));
    QVERIFY(QFile::exists(entry));

    const ToolRun check = Run(QStringLiteral("desktop-file-validate"), {entry});
    QVERIFY2(check.ended, "desktop-file-validate (desktop-file-utils) did not run");
    // The checker can print a warning and still end with 0, so silence is asked for as well.
    QVERIFY2(check.status == 0 && check.output.isEmpty(), qPrintable(check.output));
    if (!glibStartsIt)
        return;

    // Started as a session starts it.
    const QString marker = QDir(m_home->path()).filePath(QStringLiteral("started-as"));
    // The marker's path goes to gio, and the script inherits it from there.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TARVELO_TEST_MARKER"), marker);
    const ToolRun launch =
        Run(QStringLiteral("gio"), {QStringLiteral("launch"), entry}, environment);
    QVERIFY2(launch.ended && launch.status == 0,
             qPrintable(QStringLiteral("gio (libglib2.0-bin) launch: ") + launch.output));
    // Reads the file anew at each call and gives an empty string while it is missing, so it can be
    // polled.
    const auto startedAs = [&marker] {
        QFile file(marker);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // gio may end before the script has written, hence the retries. A path cut at a space, such as
    // ".../My" for "My Programs", or one with a quote lost would not match.
    QTRY_COMPARE(startedAs(), program);
}

void LoginStartTest::turningItOffRemovesTheEntryOfThisCopyOnly() {
    const LoginStart installed(QStringLiteral("/usr/bin/tarvelo"));
    const LoginStart portable(QStringLiteral("/srv/head 2/tarvelo"));
    // Both files are called tarvelo, so the entry's name has to depend on the whole path. It must
    // also be the same for a second object with the same path, or a later run would not find its
    // entry.
    QVERIFY(installed.entryName() != portable.entryName());
    QCOMPARE(installed.entryName(), LoginStart(QStringLiteral("/usr/bin/tarvelo")).entryName());
    QCOMPARE(installed.setOn(true), std::nullopt);
    QCOMPARE(portable.setOn(true), std::nullopt);

    QCOMPARE(portable.setOn(false), std::nullopt);
    QVERIFY(!portable.isOn());
    QVERIFY(!QFile::exists(EntryFile(m_configHome, portable)));
    QVERIFY(installed.isOn());
    // Off already: nothing to do, nothing failed.
    QCOMPARE(portable.setOn(false), std::nullopt);
}

void LoginStartTest::anEntryTurnedOffByTheDesktopReadsOff_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("on");
    QTest::newRow("hidden") << QByteArray("Hidden=true") << false;
    QTest::newRow("GNOME's own switch") << QByteArray("X-GNOME-Autostart-enabled=false") << false;
    QTest::newRow("shown") << QByteArray("Hidden=false") << true;
    // Two lines: the group header takes Hidden=true away from the main group, so a plain search of
    // the file for that text would wrongly read off.
    QTest::newRow("another group") << QByteArray("[Desktop Action x]\nHidden=true") << true;
}

void LoginStartTest::anEntryTurnedOffByTheDesktopReadsOff() {
    QFETCH(QByteArray, line);
    QFETCH(bool, on);
    const LoginStart start(QStringLiteral("/usr/bin/tarvelo"));
    QCOMPARE(start.setOn(true), std::nullopt);
    QFile entry(EntryFile(m_configHome, start));
    // Appending relies on the written entry ending with a line break and within its main group;
    // otherwise the line would join the one before or belong elsewhere.
    QVERIFY(entry.open(QIODevice::Append));
    QVERIFY(entry.write(line + '\n') > 0);
    // Closing flushes QFile's buffer; before that isOn() might not find the line in the file.
    entry.close();
    // Asked of the same object that wrote the entry, so isOn() has to look at the file and not
    // remember setOn(true).
    QCOMPARE(start.isOn(), on);
    // Turned on from the window: an entry the session uses again.
    QCOMPARE(start.setOn(true), std::nullopt);
    QVERIFY(start.isOn());
}

void LoginStartTest::theFolderFollowsXdgConfigHome_data() {
    // Null stands for a variable that is not set, "" for one set to nothing. The value "elsewhere"
    // is made absolute by the test, while "relative" is passed as it stands.
    QTest::addColumn<QByteArray>("configHome");
    QTest::addColumn<QString>("folder"); // below the home folder
    QTest::newRow("set") << QByteArray("elsewhere") << "elsewhere/autostart";
    QTest::newRow("not set") << QByteArray() << ".config/autostart";
    QTest::newRow("empty") << QByteArray("") << ".config/autostart";
    QTest::newRow("relative, which the rule ignores")
        << QByteArray("relative") << ".config/autostart";
}

void LoginStartTest::theFolderFollowsXdgConfigHome() {
    QFETCH(QByteArray, configHome);
    QFETCH(QString, folder);
    const QDir home(m_home->path());
    // Null has to be caught first: qputenv() with it would set an empty variable instead of
    // removing it.
    if (configHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else if (configHome == "elsewhere")
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QString::fromUtf8(configHome))));
    else
        qputenv("XDG_CONFIG_HOME", configHome);

    // Made after the environment is set, so the test holds whether the class reads it on
    // construction or later.
    const LoginStart start(QStringLiteral("/usr/bin/tarvelo"));
    QCOMPARE(start.setOn(true), std::nullopt);
    QVERIFY(QFile::exists(home.filePath(folder + u'/' + start.entryName() + ".desktop")));
    QVERIFY(start.isOn());
}

void LoginStartTest::anEntryThatCannotBeWrittenNamesItsPlace() {
    // A file where the autostart folder belongs.
    QVERIFY(QDir().mkpath(m_configHome));
    // A plain file in the way stops root too, whom missing write permission would not.
    QVERIFY(writeFile(QDir(m_configHome).filePath(QStringLiteral("autostart")), "x"));
    const LoginStart start(QStringLiteral("/usr/bin/tarvelo"));
    QCOMPARE(start.setOn(true), start.place());
    QVERIFY(!start.isOn());
}

QTEST_GUILESS_MAIN(LoginStartTest)
#include "tst_loginstart.moc"
