// What the operator can put into the boxes reaches the state files so that
// the next start reads it back: rows as long as the editor allows, pasted
// line ends, a missing codec, and an end request while the exit's box is up.

#include "appfixture.h"
#include "operatortexts.h"

#include "schedule/scheduleeditor.h"
#include "schedule/schedulelist.h"
#include "schedule/schedulemodel.h"
#include "state/runrecord.h"
#include "state/statefiles.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <csignal>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

const QStringList StateFiles{AddressFileName, RowsFileName, FlagsFileName};

QByteArray Gbk(const QString &text) {
    return EncodeGbk(text).value_or("<not encodable>");
}

// The window manager brings a window forward when the operator clicks in it.
bool bringForward(QWidget *window) {
    window->activateWindow();
    // (QTest::qWaitForWindowActive takes a window opened from the active
    // one for active at once.)
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

// A double-click on the row, as the operator opens the editor.
bool openEditorOn(AppFixture &app, int row) {
    if (!bringForward(app.window.get()))
        return false;
    ScheduleList &list = app.window->scheduleList();
    const QModelIndex index = list.model()->index(row, 0);
    list.scrollTo(index);
    const QPoint place = list.visualRect(index).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, place);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, place);
    return app.window->scheduleEditor().isVisible();
}

// A click into the box, all of it selected, and the text pasted with
// Ctrl+V into whatever has the focus. False if the box did not get it.
bool pasteInto(QLineEdit *box, const QString &text) {
    if (!bringForward(box->window()))
        return false;
    QTest::mouseClick(box, Qt::LeftButton);
    if (QApplication::focusWidget() != box)
        return false;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    return true;
}

void confirmEditor(AppFixture &app) {
    QTest::mouseClick(
        app.window->scheduleEditor().findChild<QPushButton *>(QStringLiteral("退出配置")),
        Qt::LeftButton);
}

// The state files as one run left them, written into the next run's folder.
std::function<bool(const QDir &)> filesOf(const AppFixture &earlier) {
    QMap<QString, QByteArray> files;
    for (const QString &name : StateFiles)
        files[name] = earlier.stateFile(name);
    return [files](const QDir &dir) {
        for (auto file = files.begin(); file != files.end(); ++file) {
            if (!writeFile(dir, file.key(), file.value()))
                return false;
        }
        return true;
    };
}

} // namespace

class StateFilesTest : public QObject {
    Q_OBJECT
private slots:
    void rowsAsLongAsTheEditorAllowsComeBackNextStart();
    void lineEndsPastedIntoABoxNeverReachTheFiles_data();
    void lineEndsPastedIntoABoxNeverReachTheFiles();
    void whatGbkCannotHoldIsRefusedWhereItIsTypedOrPasted_data();
    void whatGbkCannotHoldIsRefusedWhereItIsTypedOrPasted();
    void fileNotReadAsItStandsIsKeptBeforeTheFirstSave_data();
    void fileNotReadAsItStandsIsKeptBeforeTheFirstSave();
    void missingCodecLeavesTheOldFilesAndNamesThem();
    void endRequestWhileTheExitBoxIsUpEndsWithoutRunningTheExitAgain();
};

void StateFilesTest::rowsAsLongAsTheEditorAllowsComeBackNextStart() {
    // More than a box takes: it keeps its first 32,767 characters, each two
    // bytes in GBK, so a row is about 128 KiB. 确定 stores no such time (it
    // can never fire), so rows that long come from an earlier file.
    const QString pasted(40000, u'时');
    const QString longRow =
        EditedRowText(5, pasted.first(32767), pasted.first(32767), QStringLiteral("无巡航"));
    AppFixture first([&](const QDir &dir) {
        QByteArray rows;
        for (int row = 0; row < ScheduleRowCount; ++row)
            rows += Gbk(row == 5 || row == 6 ? longRow : InitialRowText(row)) + "\r\n";
        return writeFile(dir, RowsFileName, rows);
    });
    QVERIFY(first.prepared);
    first.window->show();
    QVERIFY(QTest::qWaitForWindowActive(first.window.get()));
    QVERIFY(openEditorOn(first, 7));
    auto *on = first.window->scheduleEditor().findChild<QLineEdit *>(QStringLiteral("开_00"));
    QVERIFY(pasteInto(on, pasted));
    QCOMPARE(on->text(), pasted.first(32767));
    confirmEditor(first);
    QVERIFY(first.window->scheduleEditor().isVisible());
    QCOMPARE(first.messages.texts.size(), 1);
    first.window->scheduleEditor().close();

    const QStringList rows = first.window->scheduleModel().rowTexts();
    QCOMPARE(rows[5], longRow);
    QCOMPARE(rows[7], InitialRowText(7));
    click(first, "CmdExit");
    QCOMPARE(first.ended, 1);
    QVERIFY(first.messages.texts.filter(QStringLiteral("未能保存")).isEmpty());

    AppFixture second(filesOf(first));
    QCOMPARE(second.window->scheduleModel().rowTexts(), rows);
    click(second, "CmdExit");
    for (const QString &name : StateFiles)
        QCOMPARE(second.stateFile(name), first.stateFile(name));
}

void StateFilesTest::lineEndsPastedIntoABoxNeverReachTheFiles_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("lineEnd");
    for (const char *box : {"开_00", "关_00", "设备IP"}) {
        for (const char *lineEnd : {"\r", "\n", "\r\n"}) {
            const QString end = QString::fromLatin1(lineEnd);
            QTest::addRow("%s, %s", box,
                          end == u"\r"   ? "CR"
                          : end == u"\n" ? "LF"
                                         : "CR LF")
                << QString::fromUtf8(box) << end;
        }
    }
}

void StateFilesTest::lineEndsPastedIntoABoxNeverReachTheFiles() {
    QFETCH(QString, box);
    QFETCH(QString, lineEnd);
    AppFixture app;
    app.window->show();
    QVERIFY(QTest::qWaitForWindowActive(app.window.get()));

    if (box == u"设备IP") {
        QTest::mouseClick(app.child<QCheckBox>(QStringLiteral("网络")), Qt::LeftButton);
        auto *host = app.child<QLineEdit>(box);
        QVERIFY(
            pasteInto(host, QStringLiteral("127.0.0.1") + lineEnd + QStringLiteral("10.0.0.9")));
        QCOMPARE(host->text(), QStringLiteral("127.0.0.1"));
        click(app, "CmdExit");
        QCOMPARE(app.stateFile(AddressFileName), QByteArray("127.0.0.1\r\n"));
        return;
    }

    QVERIFY(openEditorOn(app, 5));
    auto *time = app.window->scheduleEditor().findChild<QLineEdit *>(box);
    QVERIFY(pasteInto(time, QStringLiteral("12:00:00") + lineEnd + QStringLiteral("99 injected")));
    QCOMPARE(time->text(), QStringLiteral("12:00:00"));
    confirmEditor(app);
    click(app, "CmdExit");

    const QString on = box == u"开_00" ? QStringLiteral("12:00:00") : QStringLiteral("00:00:00");
    const QString off = box == u"关_00" ? QStringLiteral("12:00:00") : QStringLiteral("00:00:00");
    QByteArray expected;
    for (int row = 0; row < ScheduleRowCount; ++row) {
        expected += Gbk(row == 5 ? EditedRowText(row, on, off, QStringLiteral("无巡航"))
                                 : InitialRowText(row)) +
                    "\r\n";
    }
    QCOMPARE(app.stateFile(RowsFileName), expected);
}

void StateFilesTest::whatGbkCannotHoldIsRefusedWhereItIsTypedOrPasted_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("typed"); // else pasted over the box's text
    QTest::addColumn<QString>("text");
    for (const char *box : {"开_00", "关_00", "设备IP"}) {
        const QString name = QString::fromUtf8(box);
        // An emoji (outside the 16-bit range) and a Thai letter: GBK has
        // bytes for neither.
        QTest::addRow("%s, emoji pasted", box) << name << false << QStringLiteral("13:00:0😀");
        QTest::addRow("%s, Thai letter typed", box) << name << true << QStringLiteral("ก");
    }
}

void StateFilesTest::whatGbkCannotHoldIsRefusedWhereItIsTypedOrPasted() {
    QFETCH(QString, box);
    QFETCH(bool, typed);
    QFETCH(QString, text);
    AppFixture app;
    app.window->show();
    QVERIFY(QTest::qWaitForWindowActive(app.window.get()));
    QLineEdit *edit = nullptr;
    if (box == u"设备IP") {
        QTest::mouseClick(app.child<QCheckBox>(QStringLiteral("网络")), Qt::LeftButton);
        edit = app.child<QLineEdit>(box);
    } else {
        QVERIFY(openEditorOn(app, 5));
        edit = app.window->scheduleEditor().findChild<QLineEdit *>(box);
    }
    QVERIFY(pasteInto(edit, QStringLiteral("12:00:00")));
    if (typed) // as a keyboard layout for the letter delivers it
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, text,
                            Qt::NoModifier, 20);
    else
        QVERIFY(pasteInto(edit, text));
    QCOMPARE(edit->text(), QStringLiteral("12:00:00"));

    if (box != u"设备IP")
        confirmEditor(app);
    click(app, "CmdExit");
    QCOMPARE(app.messages.texts.filter(QStringLiteral("未能保存")), QStringList());
    if (box == u"设备IP") {
        QCOMPARE(app.stateFile(AddressFileName), QByteArray("12:00:00\r\n"));
    } else {
        const QString on =
            box == u"开_00" ? QStringLiteral("12:00:00") : QStringLiteral("00:00:00");
        const QString off =
            box == u"关_00" ? QStringLiteral("12:00:00") : QStringLiteral("00:00:00");
        QVERIFY(app.stateFile(RowsFileName)
                    .contains(Gbk(EditedRowText(5, on, off, QStringLiteral("无巡航")))));
    }
}

void StateFilesTest::fileNotReadAsItStandsIsKeptBeforeTheFirstSave_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("saved"); // what the exit writes over it
    QByteArray rows;
    for (int row = 0; row < ScheduleRowCount; ++row)
        rows += Gbk(InitialRowText(row)) + "\r\n";
    QTest::newRow("marks with LF line ends")
        << FlagsFileName << QByteArray("True\n").repeated(ScheduleRowCount)
        << QByteArray("False\r\n").repeated(ScheduleRowCount);
    QTest::newRow("a row too long")
        << RowsFileName << QByteArray(300 * 1024, '7') + "\r\n" + rows.sliced(47) << rows;
    // More than the box holds: it keeps the first 32,767.
    QTest::newRow("an address longer than the box")
        << AddressFileName << QByteArray(40000, '1') + "\r\n"
        << QByteArray(32767, '1') + "\r\n";
}

void StateFilesTest::fileNotReadAsItStandsIsKeptBeforeTheFirstSave() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, saved);
    AppFixture app([&](const QDir &dir) { return writeFile(dir, name, bytes); });
    QVERIFY(app.prepared);
    click(app, "CmdExit");

    QCOMPARE(app.messages.texts, QStringList());
    QCOMPARE(app.stateFile(name), saved);
    // Named for what it is and for when (the fixture's clock).
    const QString kept = name + QStringLiteral(".original-20240203-090507");
    QCOMPARE(app.stateFile(kept), bytes);
    // Beside them the run record, written at the exit.
    QStringList files = StateFiles + QStringList{kept, RunRecordFileName};
    files.sort();
    QCOMPARE(QDir(app.folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), files);
    // The log panel, as the operator sees it (once the event loop is back),
    // says where.
    auto *panel = app.child<QPlainTextEdit>(QStringLiteral("TxtDisplay"));
    const QString notice =
        QStringLiteral("已保留原文件：") + QDir::toNativeSeparators(app.statePath(kept));
    QTRY_VERIFY2(panel->toPlainText().contains(notice), qPrintable(panel->toPlainText()));
}

void StateFilesTest::missingCodecLeavesTheOldFilesAndNamesThem() {
    // As on a Qt built without GBK: the files from an earlier run can be
    // neither read nor written, and must come through as they were.
    QMap<QString, QByteArray> old;
    for (int row = 0; row < ScheduleRowCount; ++row)
        old[RowsFileName] +=
            Gbk(EditedRowText(row, QStringLiteral("07:00:00"), QStringLiteral("19:00:00"),
                              QStringLiteral("巡航"))) +
            "\r\n";
    old[FlagsFileName] = QByteArray("True\r\n").repeated(ScheduleRowCount);
    old[AddressFileName] = "127.0.0.1\r\n";
    AppFixture app(
        [&old](const QDir &dir) {
            for (auto file = old.begin(); file != old.end(); ++file) {
                if (!writeFile(dir, file.key(), file.value()))
                    return false;
            }
            return true;
        },
        "no-such-codec");
    QVERIFY(app.prepared);

    // Nothing was read as empty text: the rows are as first shown.
    ScheduleModel &list = app.window->scheduleModel();
    for (int row = 0; row < ScheduleRowCount; ++row) {
        QCOMPARE(list.rowText(row), InitialRowText(row));
        QVERIFY(!list.isTicked(row));
    }
    QCOMPARE(app.child<QLineEdit>(QStringLiteral("设备IP"))->text(), QString());

    click(app, "CmdExit");
    QCOMPARE(app.messages.texts, QStringList{NothingSavedMessage});
    QCOMPARE(app.ended, 1);
    for (const QString &name : StateFiles)
        QCOMPARE(app.stateFile(name), old[name]);
}

void StateFilesTest::endRequestWhileTheExitBoxIsUpEndsWithoutRunningTheExitAgain() {
    AppFixture app;
    QVERIFY(app.folder.remove()); // every save fails
    // While the box is up the system asks the program to end, as a logout
    // does; the program must end at once, without saving or asking again.
    app.messages.onShow = [&app](const QString &) {
        if (app.messages.texts.size() > 1)
            return;
        ::raise(SIGTERM);
        QTRY_COMPARE(app.ended, 1);
    };
    click(app, "CmdExit");
    QCOMPARE(app.messages.texts.size(), 1);
    QCOMPARE(app.ended, 1);
}

QTEST_MAIN(StateFilesTest)
#include "tst_statefiles.moc"
