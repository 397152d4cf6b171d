// The main window as the operator first sees it, its clock, the About
// window, the help message and the ways the window can and cannot end.

#include "appfixture.h"
#include "ink.h"
#include "operatorinput.h"

#include "app/aboutwindow.h"
#include "schedule/schedulelist.h"
#include "state/statefiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

// These tests build the whole main window through AppFixture, a new one for each test and each
// data row, and look up its controls by object name. A slot ending in _data fills a table, and Qt
// Test then runs the slot of the same name once a row. The fixture supplies the clock, the message
// recorder and a count of program ends, so a test sets the time, calls the tick or clicks a
// button, and reads the result from the controls or the fixture. captionOf lets one table check
// the text of controls of different classes.
QString captionOf(QWidget *w) {
    // The cast also accepts subclasses, so push buttons, check boxes and the program's own buttons
    // derived from QAbstractButton all end here.
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *t = qobject_cast<QPlainTextEdit *>(w))
        return t->toPlainText();
    // A class not tried above gives an empty text, so a table row expecting another caption for
    // such a control needs a new branch here.
    return {};
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void everyControlIsInPlaceAsFirstShown_data();
    void everyControlIsInPlaceAsFirstShown();
    void listsHoldTheirEntries_data();
    void listsHoldTheirEntries();
    void timersHaveTheirIntervalsAndOnlyTheClockRuns();
    void windowHasFixedSizeGreyBackgroundAndNoMaximiseOrClose();
    void switchPicturesShareOnePlaceAndOneIsVisible();
    void labelTextStandsAtTheTopOfItsLine_data();
    void labelTextStandsAtTheTopOfItsLine();
    void clockShowsDateAndTime_data();
    void clockShowsDateAndTime();
    void clockTicksNextAtTheStartOfTheNextSecond_data();
    void clockTicksNextAtTheStartOfTheNextSecond();
    void closeRequestsFromOutsideAreRefused();
    void exitEndsTheProgramAndWritesTheStateFiles();
    void aboutOpensOneWindowAndConfirmUnloadsIt();
    void helpButtonShowsItsMessageAndChangesNothing();
};

void MainWindowTest::everyControlIsInPlaceAsFirstShown_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("hasCaption");

    // A null caption and an empty one differ: with nullptr the text is not compared at all, while
    // "" demands that the control shows no text. The last column records which was meant, since a
    // QString column alone would blur the two.
    auto row = [](const char *name, const char *kind, const char *caption, QRect geometry,
                  bool enabled = true) {
        QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(kind)
                            << QString::fromUtf8(caption) << geometry << enabled
                            << (caption != nullptr);
    };
    // A default QRect has no width or height and is therefore invalid, which the test takes as "do
    // not compare the place".
    const QRect any; // labels size themselves to one text line
    row("LblTitle", "QLabel", "Tarvelo", {392, 0, 261, 33});
    // Geometry counts from the parent widget. The frames line up in the window: 8 + 257 = 265 with
    // the next at 272, 272 + 465 = 737 with the next at 744, and 744 + 281 = 1025, the same right
    // edge as the wide lower frame, 8 + 1017.
    row("FramePort", "QGroupBox", "通讯设置", {8, 32, 257, 193});
    row("显示区", "QGroupBox", "", {8, 232, 257, 233});
    row("Frame1", "QGroupBox", "定时配置区", {272, 32, 465, 433});
    row("配置", "QGroupBox", "设备控制区", {744, 32, 281, 433});
    row("瞎搞区", "QGroupBox", "", {8, 464, 1017, 81});

    row("搜索", "QPushButton", "重新搜索串口", {144, 16, 105, 25});
    row("串口", "QCheckBox", "串口通讯", {8, 46, 80, 25});
    row("LblPort", "QLabel", "端口号", any);
    // The class is compared by its exact name, namespace included, so putting a plain QComboBox
    // here would fail although ChoiceList is used as one elsewhere.
    row("ComboComm", "tarvelo::ChoiceList", nullptr, {144, 48, 105, 20});
    row("网络", "QCheckBox", "网络通讯", {8, 88, 80, 25});
    row("IP地址", "QLabel", "IP 地址", any);
    // The address box starts disabled; a test that types into it has to choose the network first.
    row("设备IP", "QLineEdit", "", {144, 88, 105, 20}, false);
    row("连接And断开连接", "QPushButton", "连   接", {8, 144, 81, 27});

    row("Label3", "QLabel", "提示区", any);
    row("CmdClearReceive", "QPushButton", "清空提示区", {176, 16, 73, 25});
    row("TxtDisplay", "QPlainTextEdit", "", {8, 40, 241, 185}, false);

    row("定时配置", "tarvelo::ScheduleList", nullptr, {8, 16, 449, 388});
    row("定时配置说明", "QPushButton", "定时配置说明", {8, 403, 89, 25});

    row("Lab3(10)", "QLabel", "设备编号：", any);
    row("探照灯", "tarvelo::ChoiceList", "00", {64, 20, 73, 20});
    row("Lab3(11)", "QLabel", "巡航模式：", any);
    // This list starts disabled with its last entry, 巡航三, already chosen.
    row("巡航模式", "tarvelo::ChoiceList", "巡航三", {200, 20, 73, 20}, false);
    row("Lab3(12)", "QLabel", "水平速度：", any);
    row("水平速度", "tarvelo::ChoiceList", "63", {64, 43, 73, 20});
    row("Lab3(13)", "QLabel", "垂直速度：", any);
    row("垂直速度", "tarvelo::ChoiceList", "63", {200, 44, 73, 20});
    row("Lab3(0)", "QLabel", "水平角度：", any);
    row("水平角度", "QLineEdit", "60", {64, 67, 73, 20});
    row("Lab3(1)", "QLabel", "垂直角度：", any);
    row("垂直角度", "QLineEdit", "60", {200, 67, 73, 20});
    row("确认发送角度", "QPushButton", "确认发送角度", {8, 91, 82, 25});
    row("查询位置", "QPushButton", "位置查询", {192, 91, 82, 25});
    row("Lab3(2)", "QLabel", "预置位：", any);
    row("预置位", "tarvelo::ChoiceList", "01", {53, 128, 57, 20});
    row("调用", "QPushButton", "调用", {112, 125, 49, 25});
    row("设置", "QPushButton", "设置", {168, 125, 49, 25});
    row("删除", "QPushButton", "删除", {224, 125, 49, 25});
    row("Lab3(3)", "QLabel", "巡迹：", any);
    row("巡迹", "tarvelo::ChoiceList", "00", {53, 161, 57, 20});
    row("调用巡迹", "QPushButton", "调用巡迹", {112, 157, 73, 25});
    row("停止巡迹", "QPushButton", "停止巡迹", {200, 157, 73, 25});
    row("Lab3(14)", "QLabel", "灯光：", any);
    row("开", "QPushButton", "开", {56, 193, 81, 25});
    row("关", "QPushButton", "关", {168, 193, 81, 25});
    row("左上", "tarvelo::DirectionButton", "↖", {24, 240, 56, 56});
    row("上", "tarvelo::DirectionButton", "↑", {112, 240, 56, 56});
    row("右上", "tarvelo::DirectionButton", "↗", {200, 240, 56, 56});
    row("左", "tarvelo::DirectionButton", "←", {24, 304, 56, 56});
    row("中", "tarvelo::WrappingButton", "自动  巡航", {104, 304, 73, 57});
    row("右", "tarvelo::DirectionButton", "→", {200, 304, 56, 56});
    row("左下", "tarvelo::DirectionButton", "↙", {24, 368, 56, 56});
    row("下", "tarvelo::DirectionButton", "↓", {112, 368, 56, 56});
    row("右下", "tarvelo::DirectionButton", "↘", {200, 368, 56, 56});

    row("CmdAbout", "QPushButton", "关于", {8, 16, 49, 25});
    row("ChkStartAtLogin", "QCheckBox", "登录时启动", {72, 16, 100, 25});
    row("TxtStatus", "tarvelo::StatusLine", "串口已就绪", {8, 48, 225, 25});
    row("Image1", "QLabel", "", {408, 13, 150, 60});
    // 824 + 105 = 929, so the date box reaches one pixel into the time box, which starts at 928.
    // Moving one of them means moving the other.
    row("TxtDate", "QLineEdit", "", {824, 48, 105, 25});
    row("TxtTime", "QLineEdit", "", {928, 48, 81, 25});
    row("CmdExit", "QPushButton", "退出程序", {944, 16, 65, 25});
}

void MainWindowTest::everyControlIsInPlaceAsFirstShown() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, caption);
    QFETCH(QRect, geometry);
    QFETCH(bool, enabled);
    QFETCH(bool, hasCaption);

    AppFixture app;
    auto *control = app.child<QWidget>(name);
    QVERIFY(control);
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
    if (hasCaption)
        QCOMPARE(captionOf(control), caption);
    if (geometry.isValid())
        QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->isEnabled(), enabled);
    // The window is never shown in this test, so isVisible() would be false for every control.
    // isHidden() tells whether the control itself was hidden.
    QVERIFY(!control->isHidden());
}

void MainWindowTest::listsHoldTheirEntries_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    // Count, first and last entry must agree: 00 to 255 makes 256 entries, 00 to 64 makes 65,
    // while the presets start at 01 and so reach 255 with 255 entries.
    QTest::newRow("device numbers") << "探照灯" << 256 << "00"
                                    << "255";
    QTest::newRow("cruise modes") << "巡航模式" << 3 << "巡航一"
                                  << "巡航三";
    QTest::newRow("pan speeds") << "水平速度" << 65 << "00"
                                << "64";
    QTest::newRow("tilt speeds") << "垂直速度" << 65 << "00"
                                 << "64";
    QTest::newRow("presets") << "预置位" << 255 << "01"
                             << "255";
    QTest::newRow("tracks") << "巡迹" << 8 << "00"
                            << "07";
}

void MainWindowTest::listsHoldTheirEntries() {
    QFETCH(QString, name);
    QFETCH(int, count);
    QFETCH(QString, first);
    QFETCH(QString, last);
    AppFixture app;
    auto *list = app.child<QComboBox>(name);
    QVERIFY(list);
    QVERIFY(list->isEditable());
    QCOMPARE(list->count(), count);
    QCOMPARE(list->itemText(0), first);
    QCOMPARE(list->itemText(count - 1), last);
    // Only lists longer than 100 entries can hold "100". Looking up "09" proves the padding to two
    // digits and the start: it stands at index 9 in a list from 00 and at 8 in the presets, which
    // start at 01. A missing text gives -1 and fails both checks.
    if (count > 100) {
        QCOMPARE(list->findText(QStringLiteral("09")), name == "预置位" ? 8 : 9);
        QVERIFY(list->findText(QStringLiteral("100")) > 0);
    }
}

void MainWindowTest::timersHaveTheirIntervalsAndOnlyTheClockRuns() {
    AppFixture app;
    // These are the intervals before any tick. The clock's 100 holds only until its first tick,
    // which sets a new interval, as the clock test below shows.
    const QList<std::pair<QString, int>> timers = {
        {QStringLiteral("TmrDateTime"), 100},
        {QStringLiteral("Rtimer"), 10},
        {QStringLiteral("AngleGetFromEnquipmentTimer"), 20},
        {QStringLiteral("AngleToEnquipmentTimer"), 20},
        {QStringLiteral("CommandApply_3定时1000"), 1000},
        {QStringLiteral("CommandApply_5定时1000"), 1000},
    };
    for (const auto &[name, interval] : timers) {
        auto *timer = app.window->findChild<QTimer *>(name);
        QVERIFY2(timer, qPrintable(name));
        QCOMPARE(timer->interval(), interval);
        // Qt's default coarse timers may be off by about five percent, 50 ms in a second, so the
        // precise type has to be asked for by each timer.
        QCOMPARE(timer->timerType(), Qt::PreciseTimer);
        QCOMPARE(timer->isActive(), name == QLatin1String("TmrDateTime"));
    }
}

void MainWindowTest::windowHasFixedSizeGreyBackgroundAndNoMaximiseOrClose() {
    AppFixture app;
    QCOMPARE(app.window->objectName(), QStringLiteral("云台控制"));
    QCOMPARE(app.window->size(), QSize(1031, 551));
    // Equal minimum and maximum sizes are what keeps the operator from resizing the window.
    QCOMPARE(app.window->minimumSize(), app.window->maximumSize());
    QCOMPARE(app.window->palette().color(QPalette::Window), QColor(224, 224, 224));
    const Qt::WindowFlags flags = app.window->windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowCloseButtonHint));
}

void MainWindowTest::switchPicturesShareOnePlaceAndOneIsVisible() {
    AppFixture app;
    auto *off = app.child<QLabel>(QStringLiteral("ImgSwitchOff"));
    auto *on = app.child<QLabel>(QStringLiteral("ImgSwitchOn"));
    QCOMPARE(off->geometry(), QRect(184, 144, 32, 32));
    // Both pictures lie in the same rectangle, so the switch is shown by hiding one label and
    // showing the other. Having neither or both hidden would break the display, hence the two
    // checks that follow.
    QCOMPARE(on->geometry(), off->geometry());
    QVERIFY(!off->isHidden());
    QVERIFY(on->isHidden());
    QVERIFY(!off->pixmap().isNull());
    QVERIFY(!on->pixmap().isNull());
    QCOMPARE(app.child<QLabel>(QStringLiteral("Image1"))->pixmap().size(), QSize(150, 60));
}

void MainWindowTest::labelTextStandsAtTheTopOfItsLine_data() {
    // Where the top of each label's text stands in its frame.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("textTop");
    // The heights are in the coordinates of the label's parent, like the geometry table, so they
    // can be set beside the box they belong to: the text of Lab3(12) starts at 47, and its list at
    // 43.
    const std::pair<const char *, int> labels[] = {
        {"LblPort", 49},  {"IP地址", 92},   {"Label3", 24},   {"Lab3(10)", 24},
        {"Lab3(11)", 24}, {"Lab3(12)", 47}, {"Lab3(13)", 47}, {"Lab3(0)", 71},
        {"Lab3(1)", 71},  {"Lab3(2)", 132}, {"Lab3(3)", 165}, {"Lab3(14)", 200},
    };
    for (const auto &[name, top] : labels)
        QTest::newRow(name) << QString::fromUtf8(name) << top;
}

void MainWindowTest::labelTextStandsAtTheTopOfItsLine() {
    QFETCH(QString, name);
    QFETCH(int, textTop);
    AppFixture app;
    auto *label = app.child<QLabel>(name);
    const int inkTop = InkTop(label);
    QVERIFY2(inkTop >= 0, "no text drawn");
    // InkTop counts from the label's own top and is negative when nothing was drawn, so the
    // label's y is added before comparing. One pixel either way passes: for LblPort, 48 to 50.
    QVERIFY2(qAbs(label->y() + inkTop - textTop) <= 1,
             qPrintable(QStringLiteral("text starts at %1").arg(label->y() + inkTop)));
}

void MainWindowTest::clockShowsDateAndTime_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    // The rows cover what a wrong format would spoil: single digits need a leading zero, 20:15
    // needs the 24-hour clock, and midnight must read 00, not 12 or 24.
    QTest::newRow("morning") << QDateTime(QDate(2024, 2, 3), QTime(9, 5, 7)) << "2024-02-03"
                             << "09:05:07";
    QTest::newRow("evening") << QDateTime(QDate(2024, 2, 3), QTime(20, 15, 0)) << "2024-02-03"
                             << "20:15:00";
    QTest::newRow("midnight") << QDateTime(QDate(1999, 12, 31), QTime(0, 0, 0)) << "1999-12-31"
                              << "00:00:00";
}

void MainWindowTest::clockShowsDateAndTime() {
    QFETCH(QDateTime, now);
    QFETCH(QString, date);
    QFETCH(QString, time);
    AppFixture app;
    app.clock.time = now;
    // The tick is called directly after setting the fixture's clock, so the test neither waits for
    // the timer nor depends on the real time.
    app.window->TmrDateTimeTick();
    QCOMPARE(app.child<QLineEdit>(QStringLiteral("TxtDate"))->text(), date);
    QCOMPARE(app.child<QLineEdit>(QStringLiteral("TxtTime"))->text(), time);
}

void MainWindowTest::clockTicksNextAtTheStartOfTheNextSecond_data() {
    QTest::addColumn<int>("millisecond");
    // The expected interval is 1000 minus the milliseconds already gone, plus 1: at 250 that is
    // 1000 - 250 + 1 = 751, and at 999 it is 2.
    QTest::addColumn<int>("interval");
    // A millisecond past the second's start, never just before it.
    QTest::newRow("at a second's start") << 0 << 1001;
    QTest::newRow("a quarter into it") << 250 << 751;
    QTest::newRow("just before the next") << 999 << 2;
}

void MainWindowTest::clockTicksNextAtTheStartOfTheNextSecond() {
    QFETCH(int, millisecond);
    QFETCH(int, interval);
    AppFixture app;
    app.clock.time = QDateTime(QDate(2024, 2, 3), QTime(9, 5, 7, millisecond));
    app.window->TmrDateTimeTick();
    // Milliseconds are cut off, not rounded: at 999 the box still reads 07, and the next second
    // appears with the next tick.
    QCOMPARE(app.child<QLineEdit>(QStringLiteral("TxtTime"))->text(), QStringLiteral("09:05:07"));
    QTimer *clock = app.timer("TmrDateTime");
    QVERIFY(clock->isActive());
    QCOMPARE(clock->interval(), interval);
}

void MainWindowTest::closeRequestsFromOutsideAreRefused() {
    AppFixture app;
    app.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.window.get()));
    // QWidget::close() returns false when the window ignores the close event. The window is shown
    // first so that its still being visible afterwards means something.
    QVERIFY(!app.window->close());
    QVERIFY(app.window->isVisible());
    QCOMPARE(app.ended, 0);
}

void MainWindowTest::exitEndsTheProgramAndWritesTheStateFiles() {
    AppFixture app;
    app.window->show();
    click(app, "CmdExit");
    QCOMPARE(app.ended, 1);
    for (const QString &name : {AddressFileName, RowsFileName, FlagsFileName})
        QVERIFY2(QFile::exists(app.statePath(name)), qPrintable(name));
    // With no address typed the file is still written, as one empty line ending in CR LF.
    QCOMPARE(app.stateFile(AddressFileName), QByteArray("\r\n"));
    // findChildren goes through all levels, so this covers the clock and the follow-up timers
    // alike: a tick after the exit could otherwise act on a window that is done.
    for (QTimer *timer : app.window->findChildren<QTimer *>())
        QVERIFY(!timer->isActive());
    QVERIFY(app.messages.texts.isEmpty());
}

void MainWindowTest::aboutOpensOneWindowAndConfirmUnloadsIt() {
    AppFixture app;
    auto *about = app.child<QPushButton>(QStringLiteral("CmdAbout"));
    QTest::mouseClick(about, Qt::LeftButton);
    // QPointer becomes null when its object is deleted, so it can tell a window that was destroyed
    // from one that was only hidden.
    QPointer<AboutWindow> first = app.window->aboutWindow();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QCOMPARE(first->windowTitle(), QStringLiteral("AboutUs"));
    QCOMPARE(first->size(), QSize(425, 120));
    QVERIFY(!first->findChild<QLabel *>(QStringLiteral("Image1"))->pixmap().isNull());

    QTest::mouseClick(about, Qt::LeftButton);
    QCOMPARE(app.window->aboutWindow(), first.data());
    // Comparing the pointer alone would miss a second window opened beside the first, so the
    // top-level windows are counted as well.
    int aboutWindows = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        aboutWindows += qobject_cast<AboutWindow *>(top) != nullptr;
    QCOMPARE(aboutWindows, 1);

    QTest::mouseClick(first->findChild<QPushButton *>(QStringLiteral("CmdAboutOk")),
                      Qt::LeftButton);
    // QTRY_VERIFY keeps the event loop running while it waits, which a deletion put off to the
    // loop needs.
    QTRY_VERIFY(!first); // unloaded
    QTest::mouseClick(about, Qt::LeftButton);
    QVERIFY(app.window->aboutWindow());
    QVERIFY(app.window->aboutWindow()->isVisible());
    QCOMPARE(app.ended, 0);

    // Return on Confirm, as the operator leaves a window of one button.
    QPointer<AboutWindow> second = app.window->aboutWindow();
    // Keys go to the focus widget of the active window, so the window must be active, and its
    // button focused, before Return is pressed.
    second->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(second));
    QCOMPARE(QApplication::focusWidget(),
             second->findChild<QPushButton *>(QStringLiteral("CmdAboutOk")));
    QVERIFY(pressKey(Qt::Key_Return));
    QTRY_VERIFY(!second);
}

void MainWindowTest::helpButtonShowsItsMessageAndChangesNothing() {
    AppFixture app;
    // Taken before the click, since the point is that help leaves the status line as it was.
    const QString statusBefore = app.child<QLineEdit>(QStringLiteral("TxtStatus"))->text();
    QTest::mouseClick(app.child<QPushButton>(QStringLiteral("定时配置说明")), Qt::LeftButton);
    QCOMPARE(app.messages.texts,
             QStringList{QStringLiteral("自动巡航模式的定时设置，必须在“英文输入法”下设置时间,"
                                        "格式如下：12:12:12")});
    QCOMPARE(app.child<QLineEdit>(QStringLiteral("TxtStatus"))->text(), statusBefore);
    QCOMPARE(OperatorMessages::Title, QStringLiteral("提示信息"));
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
