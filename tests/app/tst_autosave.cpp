// The state files are written soon after what they hold changes, not only
// at 退出程序, so that an end nobody saw coming (a crash, a dying display, a
// power cut) keeps the session's edits. The last case kills a real running
// program after the operator's edits and finds them on disk.

#include "appfixture.h"
#include "linkhelpers.h"
#include "operatorinput.h"
#include "operatortexts.h"
#include "schedulehelpers.h"

#include "schedule/schedulelist.h"
#include "schedule/schedulemodel.h"
#include "state/statefiles.h"

#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <cstdio>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

const QString Host = QStringLiteral("127.0.55.7"); // a text only, never connected
const QString EditedOn = QStringLiteral("08:00:00");
const QString EditedOff = QStringLiteral("20:00:00");
constexpr int TickedRow = 3;
constexpr int EditedRow = 5;
constexpr int CruiseMode = 9;
const char EditThenWait[] = "--edit-then-wait";

// What the files hold once the edits of editAsTheOperator are saved.
QByteArray editedAddressFile() {
    return Host.toLatin1() + "\r\n";
}

QByteArray editedRowsFile() {
    QByteArray bytes;
    for (int row = 0; row < ScheduleRowCount; ++row) {
        const QString text = row == EditedRow
                                 ? EditedRowText(row, EditedOn, EditedOff, ModeNames()[CruiseMode])
                                 : InitialRowText(row);
        bytes += *EncodeGbk(text) + "\r\n";
    }
    return bytes;
}

QByteArray editedFlagsFile() {
    QByteArray bytes;
    for (int row = 0; row < ScheduleRowCount; ++row)
        bytes += (row == TickedRow || row == EditedRow) ? "True\r\n" : "False\r\n";
    return bytes;
}

// A click on the row, then Space, as the operator ticks a row from the
// keyboard.
[[nodiscard]] bool tickRow(AppFixture &app, int row) {
    ScheduleList &list = app.window->scheduleList();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowSpot(list, row));
    QTest::qWait(QApplication::doubleClickInterval() + 50); // not a double-click
    QTest::keyClick(list.viewport(), Qt::Key_Space);
    return app.window->scheduleModel().isTicked(row);
}

[[nodiscard]] bool typeHost(AppFixture &app, const QString &host) {
    return chooseTransport(app, QStringLiteral("网络")) &&
           typeInto(app.child<QLineEdit>(QStringLiteral("设备IP")), host);
}

// The address typed, a row ticked, another row edited and confirmed.
[[nodiscard]] bool editAsTheOperator(AppFixture &app) {
    return app.showActive() && typeHost(app, Host) && tickRow(app, TickedRow) &&
           armRow(app, EditedRow, EditedOn, EditedOff, CruiseMode);
}

// The program a test kills: the edits, then "folder <path>" on standard
// output, then it runs until it is ended from outside.
int EditThenWaitForTheEnd() {
    AppFixture app;
    app.folder.setAutoRemove(false); // the test reads and removes it
    if (!app.prepared || !editAsTheOperator(app))
        return 3;
    std::printf("folder\t%s\n", qPrintable(app.folder.path()));
    std::fflush(stdout);
    return QApplication::exec();
}

} // namespace

class AutosaveTest : public QObject {
    Q_OBJECT
private slots:
    void eachEditReachesItsFileSoonWithoutAnExit_data();
    void eachEditReachesItsFileSoonWithoutAnExit();
    void startingWritesNothing();
    void aFailedSaveSaysNothingAndTheExitStillNamesTheFiles();
    void theFirstSaveSoonAfterAChangeKeepsAFileNotReadAsItStands();
    void editsOfAProgramThatIsKilledAreOnDisk();
};

void AutosaveTest::eachEditReachesItsFileSoonWithoutAnExit_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QStringList>("written");
    QTest::newRow("a new address") << QStringLiteral("address") << QStringList{AddressFileName};
    QTest::newRow("a tick") << QStringLiteral("tick") << QStringList{FlagsFileName};
    // A confirmed edit rewrites the row and ticks it.
    QTest::newRow("a confirmed edit")
        << QStringLiteral("row") << QStringList{RowsFileName, FlagsFileName};
}

void AutosaveTest::eachEditReachesItsFileSoonWithoutAnExit() {
    QFETCH(QString, edit);
    QFETCH(QStringList, written);
    AppFixture app;
    QVERIFY(app.showActive());
    if (edit == u"address") {
        QVERIFY(typeHost(app, Host));
        QTRY_COMPARE_WITH_TIMEOUT(app.stateFile(AddressFileName), editedAddressFile(), 5000);
    } else if (edit == u"tick") {
        QVERIFY(tickRow(app, TickedRow));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(app.statePath(FlagsFileName)), 5000);
        QCOMPARE(LoadFlagsFile(app.statePath(FlagsFileName), ScheduleRowCount),
                 app.window->scheduleModel().ticks());
    } else {
        QVERIFY(armRow(app, EditedRow, EditedOn, EditedOff, CruiseMode));
        QTRY_COMPARE_WITH_TIMEOUT(app.stateFile(RowsFileName), editedRowsFile(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(app.statePath(FlagsFileName)), 5000);
        QCOMPARE(LoadFlagsFile(app.statePath(FlagsFileName), ScheduleRowCount)[EditedRow], true);
    }
    // A file whose content did not change is not written.
    for (const QString &name : {AddressFileName, RowsFileName, FlagsFileName})
        QCOMPARE(QFile::exists(app.statePath(name)), written.contains(name));
    // Typing a time warns at each key that leaves it incomplete; a save says nothing.
    QCOMPARE(app.messages.texts.filter(QStringLiteral("保存")), QStringList());
    QCOMPARE(app.ended, 0);
}

void AutosaveTest::startingWritesNothing() {
    // Files in a form a save would not reproduce byte for byte: any write shows.
    const QByteArray address = "127.0.55.8\r\nsecond line\r\n";
    const QByteArray flags = QByteArray("true\r\n").repeated(ScheduleRowCount);
    AppFixture app([&](const QDir &dir) {
        return writeFile(dir, AddressFileName, address) && writeFile(dir, FlagsFileName, flags);
    });
    QVERIFY(app.prepared);
    QVERIFY(app.showActive());
    QTimer *autosave = app.window->findChild<QTimer *>(QStringLiteral("stateAutosave"));
    QVERIFY(autosave);
    QVERIFY(!autosave->isActive());
    // The clock runs and the scheduler looks at the rows; nothing changes.
    QTest::qWait(200);
    QVERIFY(!autosave->isActive());
    QCOMPARE(app.stateFile(AddressFileName), address);
    QCOMPARE(app.stateFile(FlagsFileName), flags);
    QVERIFY(!QFile::exists(app.statePath(RowsFileName)));
}

void AutosaveTest::aFailedSaveSaysNothingAndTheExitStillNamesTheFiles() {
    AppFixture app;
    // Every save fails: where the folder was stands a plain file, which no
    // one (the journal neither) can make a folder again.
    QVERIFY(app.folder.remove());
    QFile blocker(app.folder.path());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(app.showActive());
    QVERIFY(typeHost(app, Host));
    QTimer *autosave = app.window->findChild<QTimer *>(QStringLiteral("stateAutosave"));
    QVERIFY(autosave);
    QSignalSpy fired(autosave, &QTimer::timeout);
    QVERIFY(fired.wait(5000));
    QVERIFY(app.messages.texts.isEmpty());

    click(app, "CmdExit");
    QCOMPARE(app.messages.texts, QStringList{NothingSavedMessage});
    QCOMPARE(app.ended, 1);
}

void AutosaveTest::theFirstSaveSoonAfterAChangeKeepsAFileNotReadAsItStands() {
    // LF line ends: the marks read as one line that is no mark.
    const QByteArray original = QByteArray("True\n").repeated(ScheduleRowCount);
    AppFixture app([&](const QDir &dir) { return writeFile(dir, FlagsFileName, original); });
    QVERIFY(app.prepared);
    QVERIFY(app.showActive());
    QVERIFY(tickRow(app, TickedRow));
    QTRY_VERIFY_WITH_TIMEOUT(app.stateFile(FlagsFileName) != original, 5000);

    const QString kept = FlagsFileName + QStringLiteral(".original-20240203-090507");
    QCOMPARE(app.stateFile(kept), original);
    const QString log = app.child<QPlainTextEdit>(QStringLiteral("TxtDisplay"))->toPlainText();
    QVERIFY2(log.contains(QStringLiteral("已保留原文件：")), qPrintable(log));
    // Kept once: the exit saves over the program's own file.
    click(app, "CmdExit");
    QCOMPARE(QDir(app.folder.path()).entryList({FlagsFileName + QStringLiteral(".original-*")}),
             QStringList{kept});
}

void AutosaveTest::editsOfAProgramThatIsKilledAreOnDisk() {
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(EditThenWait)});
    QByteArray output;
    QDeadlineTimer edited(60000);
    while (!output.contains('\n') && program.waitForReadyRead(int(edited.remainingTime())))
        output += program.readAllStandardOutput();
    QVERIFY2(output.startsWith("folder\t"), output.constData());
    const QDir folder(QString::fromLocal8Bit(output.mid(7).trimmed()));
    const auto cleanUp = qScopeGuard([&] {
        program.kill();
        program.waitForFinished();
        QDir(folder).removeRecursively();
    });

    // The edits reach the disk while the program runs on; then it is ended
    // as a crash or a dying display ends it, with no chance to save.
    QTRY_COMPARE_WITH_TIMEOUT(readFile(folder.filePath(FlagsFileName)), editedFlagsFile(), 5000);
    QCOMPARE(program.state(), QProcess::Running);
    QCOMPARE(::kill(pid_t(program.processId()), SIGKILL), 0);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::CrashExit);

    QCOMPARE(readFile(folder.filePath(AddressFileName)), editedAddressFile());
    QCOMPARE(readFile(folder.filePath(RowsFileName)), editedRowsFile());
    QCOMPARE(readFile(folder.filePath(FlagsFileName)), editedFlagsFile());
}

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], EditThenWait) == 0)
        return EditThenWaitForTheEnd();
    AutosaveTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_autosave.moc"
