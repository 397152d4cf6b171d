// The two programs as a shell starts them with options: help and the
// version are printed and the program ends without a window (there is no
// display here: a window would end the program with an error), and what
// they do not take is refused on standard error with status 2.

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Without any display to open a window on.
QProcessEnvironment WithoutDisplay() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    // Names xcb whatever the test run itself used: with DISPLAY gone that plugin cannot connect,
    // and Qt aborts the process. An inherited offscreen platform would let a window open
    // unnoticed.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

} // namespace

// Every test starts the built programs as child processes and judges them from outside; the tests
// share no state.
class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void optionsAreAnsweredOnTheTerminal_data();
    void optionsAreAnsweredOnTheTerminal();
    void simulatorsWindowTakesQtsOwnOptions();
};

// Each row is one start of a program. An empty output or errorOutput is an expectation too: that
// stream must then stay empty.
void CommandLineTest::optionsAreAnsweredOnTheTerminal_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");      // the start of standard output
    QTest::addColumn<QString>("errorOutput"); // a part of standard error

    const QString program = QStringLiteral(TARVELO_PATH);
    const QString sim = QStringLiteral(TARVELO_SIM_PATH);
    const QString version = QStringLiteral(TARVELO_VERSION);
    // The line end belongs to the expected start: with version 1.2, a printed 1.2.3 would pass
    // without it.
    QTest::newRow("tarvelo --version") << program << QStringList{QStringLiteral("--version")} << 0
                                       << QStringLiteral("tarvelo %1\n").arg(version) << QString();
    QTest::newRow("tarvelo -v") << program << QStringList{QStringLiteral("-v")} << 0
                                << QStringLiteral("tarvelo %1\n").arg(version) << QString();
    QTest::newRow("tarvelo --help") << program << QStringList{QStringLiteral("--help")} << 0
                                    << QStringLiteral("Usage: tarvelo") << QString();
    // The pair has to be taken as Qt's own, value included, and -h still be answered before xcb is
    // tried, which would fail here.
    QTest::newRow("tarvelo -h after a Qt option")
        << program
        << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("-h")}
        << 0 << QStringLiteral("Usage: tarvelo") << QString();
    QTest::newRow("tarvelo --frobnicate")
        << program << QStringList{QStringLiteral("--frobnicate")} << 2 << QString()
        << QStringLiteral("tarvelo: Unknown option 'frobnicate'.");
    // A mistake outranks help: nothing goes to standard output and the status is 2, although
    // --help alone gives 0.
    QTest::newRow("tarvelo --help --frobnicate")
        << program << QStringList{QStringLiteral("--help"), QStringLiteral("--frobnicate")} << 2
        << QString() << QStringLiteral("frobnicate");
    QTest::newRow("tarvelo with a file name")
        << program << QStringList{QStringLiteral("schedule.ini")} << 2 << QString()
        << QStringLiteral("tarvelo: Unexpected argument 'schedule.ini'.");

    QTest::newRow("tarvelo-sim --version")
        << sim << QStringList{QStringLiteral("--version")} << 0
        << QStringLiteral("tarvelo-sim %1\n").arg(version) << QString();
    QTest::newRow("tarvelo-sim --window --help")
        << sim << QStringList{QStringLiteral("--window"), QStringLiteral("--help")} << 0
        << QStringLiteral("Usage: ") << QString();
    // -hv is -h and -v in one word. The expected start is the version line's, since help would
    // begin with Usage, so the version wins when both are asked for.
    QTest::newRow("tarvelo-sim --window -hv (compacted)")
        << sim << QStringList{QStringLiteral("--window"), QStringLiteral("-hv")} << 0
        << QStringLiteral("tarvelo-sim") << QString();
    QTest::newRow("tarvelo-sim --window --frobnicate")
        << sim << QStringList{QStringLiteral("--window"), QStringLiteral("--frobnicate")} << 2
        << QString() << QStringLiteral("tarvelo-sim: Unknown option 'frobnicate'.");
    // The word wide is taken as the value of --beside and refused because it is no size; the
    // option itself is known.
    QTest::newRow("tarvelo-sim --window --beside with no size")
        << sim
        << QStringList{QStringLiteral("--window"), QStringLiteral("--beside"),
                       QStringLiteral("wide")}
        << 2 << QString() << QStringLiteral("--beside needs a size");
}

void CommandLineTest::optionsAreAnsweredOnTheTerminal() {
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, errorOutput);

    QProcess process;
    process.setProcessEnvironment(WithoutDisplay());
    process.start(program, arguments);
    QVERIFY2(process.waitForFinished(20000), "still running: it opened a window or waits");
    const QString printed = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    // The exit code means something only after a normal exit; an abort for want of a display is
    // caught here.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == status, qPrintable(printed + errors));
    // Every text starts with the empty string, so startsWith alone would let unwanted output pass;
    // the same goes for contains below.
    if (output.isEmpty())
        QCOMPARE(printed, QString());
    else
        QVERIFY2(printed.startsWith(output), qPrintable(printed));
    if (errorOutput.isEmpty())
        QCOMPARE(errors, QString());
    else
        QVERIFY2(errors.contains(errorOutput), qPrintable(errors));
}

// Qt's options reach the window, as they did before help and errors were
// answered without one.
void CommandLineTest::simulatorsWindowTakesQtsOwnOptions() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString picture = dir.filePath(QStringLiteral("sim.png"));
    QProcess process;
    // The environment still names xcb without a display, so status 0 needs -platform offscreen to
    // win over it.
    process.setProcessEnvironment(WithoutDisplay());
    process.start(QStringLiteral(TARVELO_SIM_PATH),
                  {QStringLiteral("--no-tcp"), QStringLiteral("-platform"),
                   QStringLiteral("offscreen"), QStringLiteral("--snapshot"), picture});
    QVERIFY(process.waitForFinished(20000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    // Status 0 alone would not show that the snapshot was taken; the file does.
    QVERIFY(QFile::exists(picture));
}

// A QCoreApplication is enough for QProcess, so the test itself needs no display either.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
