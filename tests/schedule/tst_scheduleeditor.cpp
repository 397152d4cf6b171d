#include "ink.h"
#include "operatorinput.h"

#include "schedule/rowtext.h"
#include "schedule/scheduleeditor.h"
#include "schedule/schedulemodel.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

// Compared in full with the signal's argument, so a change of wording in the editor has to be made
// here too.
const QString BadTimeMessage =
    QStringLiteral("输入时间有误，请重新输入，如有疑问请点击面板上的“定时配置说明”查看");

// Returns the codes in ascending order, so a test can compare against a whole list and catch an
// extra tick as well as a missing one.
QList<int> TickedCodes(ScheduleEditor &editor) {
    QList<int> codes;
    for (int code = 0; code < 10; ++code) {
        if (editor.modeBox(code)->isChecked())
            codes.append(code);
    }
    return codes;
}

// Looks the box up by object name. A renamed box would come back as null, and the callers use the
// result without checking it.
QLineEdit *OnBox(ScheduleEditor &editor) {
    return editor.findChild<QLineEdit *>("开_00");
}

QLineEdit *OffBox(ScheduleEditor &editor) {
    return editor.findChild<QLineEdit *>("关_00");
}

// The box's whole text replaced in one change, as the operator does by
// selecting all and pasting (or deleting, for an empty text).
void PasteOver(QLineEdit *box, const QString &text) {
    // The keys are sent to the box itself, so this also works while the window is not shown. It
    // overwrites the clipboard and leaves the focus where it was, so it does not trigger the check
    // made on leaving a box.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) {
        QTest::keyClick(box, Qt::Key_Delete);
        return;
    }
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

// Keys 20 ms apart (a wait before each press and each release), one by one
// through the event loop; the window's tests type at a slower person's pace.
constexpr int PaceMs = 10;

// The editor as the main window uses it: opened from the main window, in
// front then, and 确定 writes the row it was opened on.
struct EditorOnRows {
    EditorOnRows() {
        QObject::connect(&editor, &ScheduleEditor::confirmed, &editor,
                         [this] { editor.writeRow(row); });
        main.resize(200, 100);
    }
    // In front with the keyboard, as the widgets see it.
    static bool activated(QWidget *window) {
        return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 5000);
    }
    bool open(int n) {
        main.show();
        main.activateWindow();
        if (!activated(&main))
            return false;
        row = n;
        editor.editRow(n);
        return activated(&editor);
    }
    ScheduleModel schedule;
    QWidget main;
    ScheduleEditor editor{schedule};
    int row = 0;
};

} // namespace

class ScheduleEditorTest : public QObject {
    Q_OBJECT
private slots:
    void startsWithZeroTimesNoModeAndItsNamedControls();
    void modeBoxesCarryTheirCaptionsAndPlaces_data();
    void modeBoxesCarryTheirCaptionsAndPlaces();
    void editorControlsUseTheLargeFontAndFramesTheDefault();
    void labelTextStandsLevelWithItsTimeBox();

    void tickingABoxChoosesItsModeAndClearsTheOthers_data();
    void tickingABoxChoosesItsModeAndClearsTheOthers();
    void clickingCheck4AfterCheck1ChoosesTrackThree();
    void clearingTheOnlyTickedBoxKeepsTheMode();

    void timeIsCheckedOnceTheOperatorLeavesTheBox_data();
    void timeIsCheckedOnceTheOperatorLeavesTheBox();
    void okWithATimeThatCanNeverFireWarnsOnceAndStaysOpen();
    void escapeClosesLikeTheTitleBarClose();

    void storingTimesArmsExactlyThatRow_data();
    void storingTimesArmsExactlyThatRow();
    void storingTimesOutsideTheRowsChangesNothing();

    void okHidesTheWindowBeforeItConfirms();
    void returnOnTheFocusedOkConfirms();
    void closeResetsControlsButKeepsArmedTimesAndMode();
    void showingCentresTheWindowUntilItIsMoved();

    void everyOpenTakesTheTypedTimesWhateverClosedItLast_data();
    void everyOpenTakesTheTypedTimesWhateverClosedItLast();
    void opensShowingTheRowsOwnTimesModeAndName();
    void returnAnywherePressesOk_data();
    void returnAnywherePressesOk();
};

void ScheduleEditorTest::startsWithZeroTimesNoModeAndItsNamedControls() {
    // The model is declared before the editor here and in the other tests, so it is destroyed
    // after the editor that writes to it.
    ScheduleModel schedule;
    ScheduleEditor editor(schedule);
    QCOMPARE(editor.objectName(), "Form2");
    QCOMPARE(editor.windowTitle(), "定时配置");
    QVERIFY(editor.isWindow());
    QVERIFY(!editor.isVisible());
    QCOMPARE(editor.onTimeText(), "00:00:00");
    QCOMPARE(editor.offTimeText(), "00:00:00");
    // At the start there is neither a ticked box nor a mode text; an empty mode is distinct from
    // 无巡航, which appears only once that box is ticked.
    QVERIFY(editor.Yundongmoshi().isEmpty());
    QCOMPARE(TickedCodes(editor), QList<int>{});

    QCOMPARE(editor.findChild<QGroupBox *>("灯开关时间配置")->title(), "灯开关时间配置");
    QCOMPARE(editor.findChild<QGroupBox *>("巡航模式")->title(), "模式配置");
    QCOMPARE(editor.findChild<QLabel *>("Lab1")->text(), "开：");
    QCOMPARE(editor.findChild<QLabel *>("Lab2")->text(), "关：");
    QCOMPARE(OnBox(editor)->geometry(), QRect(88, 40, 96, 27));
    QCOMPARE(OffBox(editor)->geometry(), QRect(440, 40, 96, 27));
    auto *ok = editor.findChild<QPushButton *>("退出配置");
    QCOMPARE(ok->text(), "确定");
    // Geometry is relative to the parent widget, so this shows the button lies within the window
    // and is not cut off at an edge.
    QVERIFY(editor.rect().contains(ok->geometry()));
    for (int code = 0; code < 10; ++code)
        QVERIFY(editor.rect().contains(editor.modeBox(code)->parentWidget()->geometry()));
    // The codes run from 0 to 9, and the nearest values on either side give null instead of a box.
    QCOMPARE(editor.modeBox(-1), nullptr);
    QCOMPARE(editor.modeBox(10), nullptr);
}

void ScheduleEditorTest::modeBoxesCarryTheirCaptionsAndPlaces_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("geometry");
    // Object names count from 1 and codes from 0, so Check1 is code 0. Its caption is also longer
    // than its mode name 无巡航, which is why other tests compare the mode with ModeNames() and not
    // with the caption.
    QTest::newRow("Check1") << 0 << "Check1"
                            << "不自动巡航" << QRect(16, 24, 129, 25);
    // Code 9 stands in the top row beside code 0, out of numeric order.
    QTest::newRow("Check10") << 9 << "Check10"
                             << "巡航" << QRect(304, 24, 81, 25);
    QTest::newRow("Check2") << 1 << "Check2"
                            << "巡迹一" << QRect(16, 56, 89, 25);
    QTest::newRow("Check5") << 4 << "Check5"
                            << "巡迹四" << QRect(448, 56, 89, 25);
    QTest::newRow("Check6") << 5 << "Check6"
                            << "巡迹五" << QRect(16, 88, 89, 25);
    // The places listed fit steps of 144 across and 32 down: code 7 is third in the last row, at
    // 16 + 2 * 144 = 304 and 24 + 2 * 32 = 88.
    QTest::newRow("Check8") << 7 << "Check8"
                            << "巡迹七" << QRect(304, 88, 89, 25);
    QTest::newRow("Check9") << 8 << "Check9"
                            << "巡迹八" << QRect(448, 88, 89, 25);
}

void ScheduleEditorTest::modeBoxesCarryTheirCaptionsAndPlaces() {
    QFETCH(int, code);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, geometry);
    ScheduleModel schedule;
    ScheduleEditor editor(schedule);
    QCheckBox *box = editor.modeBox(code);
    // Reaching the same box by code and by object name proves that the two numberings agree.
    QCOMPARE(box, editor.findChild<QCheckBox *>(name));
    QCOMPARE(box->parentWidget()->objectName(), "巡航模式");
    QCOMPARE(box->text(), caption);
    QCOMPARE(box->geometry(), geometry);
}

void ScheduleEditorTest::editorControlsUseTheLargeFontAndFramesTheDefault() {
    ScheduleModel schedule;
    ScheduleEditor editor(schedule);
    QList<QWidget *> large{OnBox(editor), OffBox(editor), editor.findChild<QLabel *>("Lab1"),
                           editor.findChild<QLabel *>("Lab2")};
    for (int code = 0; code < 10; ++code)
        large.append(editor.modeBox(code));
    for (QWidget *widget : large) {
        QCOMPARE(widget->font().family(), "宋体");
        QCOMPARE(widget->font().pointSizeF(), 14.25);
        QVERIFY2(widget->font().bold(), qPrintable(widget->objectName()));
    }
    // Child widgets inherit their parent's font, so setting the large font on a frame would reach
    // further than the controls listed above. QFont() is the application's default font.
    for (const char *name : {"灯开关时间配置", "巡航模式", "退出配置"})
        QCOMPARE(editor.findChild<QWidget *>(QString::fromUtf8(name))->font(), QFont());
}

void ScheduleEditorTest::labelTextStandsLevelWithItsTimeBox() {
    ScheduleModel schedule;
    ScheduleEditor editor(schedule);
    // The labels' text tops stand at y = 45, five pixels into the boxes.
    for (const char *name : {"Lab1", "Lab2"}) {
        auto *label = editor.findChild<QLabel *>(QString::fromUtf8(name));
        // The ink top is the first row with drawn pixels, counted from the label's own top edge.
        // Adding the label's y gives the height inside the frame: a label at y = 40 passes with
        // its ink starting at 4, 5 or 6.
        const int inkTop = tarvelo::testing::InkTop(label);
        QVERIFY2(inkTop >= 0, name);
        QVERIFY2(qAbs(label->y() + inkTop - 45) <= 1,
                 qPrintable(QStringLiteral("%1 starts at %2").arg(name).arg(label->y() + inkTop)));
    }
}

void ScheduleEditorTest::tickingABoxChoosesItsModeAndClearsTheOthers_data() {
    QTest::addColumn<int>("code");
    for (int code = 0; code < 10; ++code)
        QTest::addRow("%s", qPrintable(ModeNames().at(code))) << code;
}

void ScheduleEditorTest::tickingABoxChoosesItsModeAndClearsTheOthers() {
    QFETCH(int, code);
    ScheduleModel schedule;
    ScheduleEditor editor(schedule);
    // Start from another box ticked, as the load leaves Check1.
    const int previous = code == 0 ? 9 : 0;
    editor.modeBox(previous)->setChecked(true);
    QCOMPARE(editor.Yundongmoshi(), ModeNames().at(previous));

    // setChecked emits the state signals but not clicked, so the editor has to react to the state
    // itself. Clearing the previous box changes a state too, and that must not disturb the mode
    // just chosen.
    editor.modeBox(code)->setChecked(true);
    QCOMPARE(TickedCodes(editor), QList<int>{code});
    QCOMPARE(editor.Yundongmoshi(), ModeNames().at(code));
}

void ScheduleEditorTest::clickingCheck4AfterCheck1ChoosesTrackThree() {
    ScheduleModel schedule;
    ScheduleEditor editor(schedule);
    editor.showEditor();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.modeBox(0)->setChecked(true);
    QCOMPARE(editor.Yundongmoshi(), "无巡航");

    QCheckBox *check4 = editor.findChild<QCheckBox *>("Check4");
    // A real click on a shown window tests the path that setChecked skips. Check4 is code 3, hence
    // 巡迹三.
    QTest::mouseClick(check4, Qt::LeftButton, {}, check4->rect().center());
    QVERIFY(check4->isChecked());
    QCOMPARE(TickedCodes(editor), QList<int>{3});
    QCOMPARE(editor.Yundongmoshi(), "巡迹三");
}

void ScheduleEditorTest::clearingTheOnlyTickedBoxKeepsTheMode() {
    ScheduleModel schedule;
    ScheduleEditor editor(schedule);
    editor.modeBox(9)->click();
    // The second click unticks the box, and the mode text stays at the last choice instead of
    // going back to empty.
    editor.modeBox(9)->click();
    QCOMPARE(TickedCodes(editor), QList<int>{});
    QCOMPARE(editor.Yundongmoshi(), "巡航");
}

void ScheduleEditorTest::timeIsCheckedOnceTheOperatorLeavesTheBox_data() {
    QTest::addColumn<bool>("offBox");
    QTest::addColumn<bool>("pasted"); // else typed key by key
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after"); // the box's text once left
    QTest::addColumn<bool>("warned");
    QTest::newRow("clock time typed") << false << false << "18:30:00"
                                      << "18:30:00" << false;
    QTest::newRow("clock time pasted") << true << true << "18:30:00"
                                       << "18:30:00" << false;
    // A valid time is rewritten as HH:mm:ss on leaving: missing seconds become 00, and a one-digit
    // hour gets a leading zero.
    QTest::newRow("hours and minutes typed") << false << false << "18:30"
                                             << "18:30:00" << false;
    QTest::newRow("hours and minutes pasted") << false << true << "18:30"
                                              << "18:30:00" << false;
    QTest::newRow("one-digit hour") << true << false << "6:30:00"
                                    << "06:30:00" << false;
    QTest::newRow("deleted") << false << true << ""
                             << "" << true;
    QTest::newRow("a date typed") << true << false << "2024-01-01"
                                  << "2024-01-01" << true;
    QTest::newRow("a date pasted") << true << true << "2024-01-01"
                                   << "2024-01-01" << true;
    QTest::newRow("out of range") << false << false << "24:00:00"
                                  << "24:00:00" << true;
    // Full-width colons are refused here, although the row text lookup splits at them as well.
    QTest::newRow("full-width colons") << true << true << "06：00：00"
                                       << "06：00：00" << true;
    // Only the hour may have a single digit; 8:5:0 draws the warning and is left as typed.
    QTest::newRow("one-digit minutes") << false << false << "8:5:0"
                                       << "8:5:0" << true;
}

void ScheduleEditorTest::timeIsCheckedOnceTheOperatorLeavesTheBox() {
    QFETCH(bool, offBox);
    QFETCH(bool, pasted);
    QFETCH(QString, text);
    QFETCH(QString, after);
    QFETCH(bool, warned);
    ScheduleModel schedule;
    ScheduleEditor editor(schedule);
    editor.showEditor();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    QLineEdit *box = offBox ? OffBox(editor) : OnBox(editor);
    QSignalSpy spy(&editor, &ScheduleEditor::message);

    // The click gives the box the focus, without which there would be no leaving it later. The
    // selection then makes the first typed key replace the old time.
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    if (pasted)
        PasteOver(box, text);
    else
        QTest::keyClicks(box, text, {}, 15); // at a person's pace
    // Runs the event loop for a moment, so a warning that is emitted with a delay would be caught
    // by the count below.
    QTest::qWait(50);
    QCOMPARE(box->text(), text); // every key arrived
    QCOMPARE(spy.count(), 0);    // nothing while the operator types

    QTest::keyClick(box, Qt::Key_Tab);
    // The check may run only after the key event has been handled, so this polls until the text
    // settles.
    QTRY_COMPARE(box->text(), after);
    // In the warned rows the text does not change, so the comparison above passes at once and
    // proves no waiting. This pause gives the warning time to arrive, and a second one time to
    // show up.
    QTest::qWait(50);
    QCOMPARE(spy.count(), warned ? 1 : 0);
    if (warned)
        QCOMPARE(spy.at(0).at(0).toString(), BadTimeMessage);
    // Warned, the operator is back in the box to mend it; else on.
    QCOMPARE(QApplication::focusWidget() == box, warned);
}

void ScheduleEditorTest::okWithATimeThatCanNeverFireWarnsOnceAndStaysOpen() {
    ScheduleModel schedule;
    ScheduleEditor editor(schedule);
    editor.showEditor();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    QSignalSpy messages(&editor, &ScheduleEditor::message);
    QSignalSpy confirmed(&editor, &ScheduleEditor::confirmed);
    auto *ok = editor.findChild<QPushButton *>("退出配置");

    // Off is filled in first, so that moving on to the on box triggers the check of 6:00 and its
    // rewriting. The on box is then left holding 18:3, which is the only bad time when 确定 is
    // pressed.
    QTest::mouseClick(OffBox(editor), Qt::LeftButton);
    QTest::keyClick(OffBox(editor), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(OffBox(editor), "6:00", {}, 15);
    QTest::mouseClick(OnBox(editor), Qt::LeftButton);
    QTest::keyClick(OnBox(editor), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(OnBox(editor), "18:3", {}, 15);
    QTRY_COMPARE(OffBox(editor)->text(), "06:00:00");
    // Straight from the box onto 确定: one warning, not one for leaving the
    // box and another for the press.
    QTest::mouseClick(ok, Qt::LeftButton);
    QTest::qWait(50);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(confirmed.count(), 0);
    QVERIFY(editor.isVisible());
    QCOMPARE(QApplication::focusWidget(), OnBox(editor));
    // The cursor stands after the four characters of 18:3, ready for the operator to go on typing.
    QCOMPARE(OnBox(editor)->cursorPosition(), 4);

    // The key is appended, not typed over a selection: 18:3 becomes 18:30, which the press then
    // completes to 18:30:00 and confirms.
    QTest::keyClicks(OnBox(editor), "0", {}, 15);
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(confirmed.count(), 1);
    QVERIFY(!editor.isVisible());
    QCOMPARE(editor.onTimeText(), "18:30:00");
    QTest::qWait(50);
    QCOMPARE(messages.count(), 1);
}

void ScheduleEditorTest::escapeClosesLikeTheTitleBarClose() {
    ScheduleModel schedule;
    ScheduleEditor editor(schedule);
    editor.showEditor();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    QSignalSpy messages(&editor, &ScheduleEditor::message);
    QSignalSpy confirmed(&editor, &ScheduleEditor::confirmed);
    QTest::mouseClick(editor.modeBox(9), Qt::LeftButton, {}, QPoint(8, 12));
    QTest::mouseClick(OnBox(editor), Qt::LeftButton);
    QTest::keyClick(OnBox(editor), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(OnBox(editor), "bad", {}, 15);

    QTest::keyClick(OnBox(editor), Qt::Key_Escape);
    QVERIFY(!editor.isVisible());
    QCOMPARE(editor.onTimeText(), "00:00:00");
    QCOMPARE(TickedCodes(editor), QList<int>{});
    QCOMPARE(editor.Yundongmoshi(), "巡航");
    QTest::qWait(50);
    QCOMPARE(messages.count(), 0); // closing is no check
    QCOMPARE(confirmed.count(), 0);
    // Armed as its text shows, as before.
    QCOMPARE(schedule.armedOn(0), InitialTime());
}

void ScheduleEditorTest::storingTimesArmsExactlyThatRow_data() {
    QTest::addColumn<int>("row");
    QTest::newRow("row 0") << 0;
    QTest::newRow("row 89") << 89;
    QTest::newRow("row 98") << 98;
}

void ScheduleEditorTest::storingTimesArmsExactlyThatRow() {
    QFETCH(int, row);
    ScheduleModel schedule;
    ScheduleEditor editor(schedule);
    PasteOver(OnBox(editor), "18:30:00");
    PasteOver(OffBox(editor), "06:00:00");
    editor.StoreEditorTimes(row);

    // The others keep the times their texts show.
    for (int other = 0; other < ScheduleRowCount; ++other) {
        QCOMPARE(schedule.armedOn(other), other == row ? "18:30:00" : InitialTime());
        QCOMPARE(schedule.armedOff(other), other == row ? "06:00:00" : InitialTime());
    }
}

void ScheduleEditorTest::storingTimesOutsideTheRowsChangesNothing() {
    ScheduleModel schedule;
    ScheduleEditor editor(schedule);
    editor.StoreEditorTimes(-1);
    editor.StoreEditorTimes(ScheduleRowCount);
    const ScheduleModel untouched;
    for (int row = 0; row < ScheduleRowCount; ++row) {
        QCOMPARE(schedule.armedOn(row), InitialTime());
        QCOMPARE(schedule.armedOff(row), InitialTime());
        QCOMPARE(schedule.scheduleRow(row).armings, untouched.scheduleRow(row).armings);
    }
}

void ScheduleEditorTest::okHidesTheWindowBeforeItConfirms() {
    ScheduleModel schedule;
    ScheduleEditor editor(schedule);
    editor.showEditor();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.modeBox(2)->setChecked(true);
    PasteOver(OnBox(editor), "18:30:00");

    // Starts as true, so the check below also fails if the signal never arrives.
    bool visibleWhenConfirmed = true;
    // Sender and receiver live in one thread, so the slot runs inside the emission and sees the
    // window's state at that very moment. Reading isVisible() after the click could not tell which
    // came first, hiding or confirming.
    connect(&editor, &ScheduleEditor::confirmed, this,
            [&] { visibleWhenConfirmed = editor.isVisible(); });
    QSignalSpy spy(&editor, &ScheduleEditor::confirmed);
    auto *ok = editor.findChild<QPushButton *>("退出配置");
    QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());

    QCOMPARE(spy.count(), 1);
    QVERIFY(!visibleWhenConfirmed);
    // Hidden, not closed: the controls keep what they held.
    QCOMPARE(editor.onTimeText(), "18:30:00");
    // The reset belongs to closing the window, so the tick and the on time both survive a confirm.
    QCOMPARE(TickedCodes(editor), QList<int>{2});
}

void ScheduleEditorTest::returnOnTheFocusedOkConfirms() {
    ScheduleModel schedule;
    ScheduleEditor editor(schedule);
    editor.showEditor();
    editor.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    QSignalSpy spy(&editor, &ScheduleEditor::confirmed);
    // From the on time backwards to the last control, 确定, as by keyboard.
    QTest::mouseClick(OnBox(editor), Qt::LeftButton);
    // The on box is the first stop in the tab order, so one step back wraps round to the last. A
    // control added after 确定 would break this.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), editor.findChild<QPushButton *>("退出配置"));
    // The key goes to whichever widget holds the focus, as it would from a real keyboard.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(spy.count(), 1);
    QVERIFY(!editor.isVisible());
}

void ScheduleEditorTest::closeResetsControlsButKeepsArmedTimesAndMode() {
    ScheduleModel schedule;
    ScheduleEditor editor(schedule);
    editor.showEditor();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.modeBox(5)->setChecked(true);
    PasteOver(OnBox(editor), "bad");
    PasteOver(OffBox(editor), "06:00:00");
    editor.StoreEditorTimes(4);
    QSignalSpy messages(&editor, &ScheduleEditor::message);
    QSignalSpy confirmed(&editor, &ScheduleEditor::confirmed);

    QVERIFY(editor.close());

    QVERIFY(!editor.isVisible());
    QCOMPARE(editor.onTimeText(), "00:00:00");
    QCOMPARE(editor.offTimeText(), "00:00:00");
    QCOMPARE(TickedCodes(editor), QList<int>{});
    QCOMPARE(editor.Yundongmoshi(), "巡迹五");
    // A text the clock never shows arms nothing.
    QCOMPARE(schedule.armedOn(4), "");
    QCOMPARE(schedule.armedOff(4), "06:00:00");
    QCOMPARE(messages.count(), 0);
    QCOMPARE(confirmed.count(), 0);

    // The controls still work after the reset.
    editor.showEditor();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    editor.modeBox(1)->setChecked(true);
    QCOMPARE(editor.Yundongmoshi(), "巡迹一");
    QTest::mouseClick(OnBox(editor), Qt::LeftButton);
    PasteOver(OnBox(editor), "");
    QTest::keyClick(OnBox(editor), Qt::Key_Tab);
    QTRY_COMPARE(messages.count(), 1);
}

void ScheduleEditorTest::showingCentresTheWindowUntilItIsMoved() {
    ScheduleModel schedule;
    ScheduleEditor editor(schedule);
    const QPoint screenCentre = editor.screen()->availableGeometry().center();
    const auto isCentred = [&] {
        // The allowance of 4 pixels, across and down together, covers rounding when sizes are
        // halved. It is far below the 30 + 20 = 50 pixels of the move that follows, so a moved
        // window cannot pass as centred.
        return (editor.frameGeometry().center() - screenCentre).manhattanLength() <= 4;
    };
    editor.showEditor();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QVERIFY(isCentred());

    editor.move(editor.pos() + QPoint(30, 20));
    const QPoint moved = editor.pos();
    editor.hide();
    // Hiding keeps the place the operator chose, as happens after a confirm. Only the close
    // further down makes the next showing centre the window again.
    editor.showEditor();
    QCOMPARE(editor.pos(), moved);

    editor.close();
    editor.showEditor();
    QVERIFY(isCentred());
}

void ScheduleEditorTest::everyOpenTakesTheTypedTimesWhateverClosedItLast_data() {
    QTest::addColumn<QString>("closing");
    QTest::newRow("a click on 确定") << "click";
    QTest::newRow("Return on 确定") << "return on ok";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("the title bar's close") << "close";
}

// Opened, the keys go into 开 and replace its text; Tab leads on to 关.
void ScheduleEditorTest::everyOpenTakesTheTypedTimesWhateverClosedItLast() {
    QFETCH(QString, closing);
    EditorOnRows e;
    auto *ok = e.editor.findChild<QPushButton *>("退出配置");
    QVERIFY(e.open(3));
    QVERIFY(typeKeys("18:30:00", PaceMs));
    QVERIFY(pressKey(Qt::Key_Tab));
    QVERIFY(typeKeys("06:00:00", PaceMs));
    if (closing == "click") {
        QTest::mouseClick(ok, Qt::LeftButton);
    } else if (closing == "return on ok") {
        ok->setFocus(Qt::TabFocusReason);
        QVERIFY(pressKey(Qt::Key_Return));
    } else if (closing == "escape") {
        QVERIFY(pressKey(Qt::Key_Escape));
    } else {
        QVERIFY(e.editor.close());
    }
    QVERIFY(!e.editor.isVisible());
    const bool written = closing == "click" || closing == "return on ok";
    QCOMPARE(e.schedule.rowText(3),
             written ? EditedRowText(3, "18:30:00", "06:00:00", "无巡航") : InitialRowText(3));

    for (int row : {5, 3}) {
        QVERIFY(e.open(row));
        QCOMPARE(QApplication::focusWidget(), OnBox(e.editor));
        QCOMPARE(OnBox(e.editor)->selectedText(), OnBox(e.editor)->text());
        QVERIFY(typeKeys("19:00:00", PaceMs));
        QVERIFY(pressKey(Qt::Key_Tab));
        QVERIFY(typeKeys("07:15:00", PaceMs));
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!e.editor.isVisible());
        QCOMPARE(e.schedule.rowText(row), EditedRowText(row, "19:00:00", "07:15:00", "无巡航"));
        QCOMPARE(e.schedule.armedOn(row), "19:00:00");
    }
}

void ScheduleEditorTest::opensShowingTheRowsOwnTimesModeAndName() {
    EditorOnRows e;
    e.schedule.setRowText(3, EditedRowText(3, "18:30:00", "06:00:00", "巡迹二"));
    e.schedule.setRowText(42, EditedRowText(42, "12:30", "8:5:0", "巡航"));
    const auto shows = [&](const char *on, const char *off, int code, const char *name) {
        QCOMPARE(e.editor.onTimeText(), on);
        QCOMPARE(e.editor.offTimeText(), off);
        QCOMPARE(TickedCodes(e.editor), QList<int>{code});
        QCOMPARE(e.editor.Yundongmoshi(), ModeNames().at(code));
        QCOMPARE(e.editor.findChild<QLabel *>("LblRow")->text(), QString::fromUtf8(name));
        QCOMPARE(e.editor.windowTitle(), "定时配置");
    };

    QVERIFY(e.open(3));
    shows("18:30:00", "06:00:00", 2, "编辑第 03 行");
    // Another row while the window is open: that row, not what was typed.
    QVERIFY(typeKeys("21:00:00", PaceMs));
    e.editor.modeBox(9)->click();
    QVERIFY(e.open(7));
    shows("00:00:00", "00:00:00", 0, "编辑第 07 行");
    QTest::mouseClick(e.editor.findChild<QPushButton *>("退出配置"), Qt::LeftButton);
    QCOMPARE(e.schedule.rowText(3), EditedRowText(3, "18:30:00", "06:00:00", "巡迹二"));

    // Times that can never fire are shown as the row holds them, to be mended.
    QVERIFY(e.open(42));
    shows("12:30", "8:5:0", 9, "编辑第 42 行");
}

void ScheduleEditorTest::returnAnywherePressesOk_data() {
    QTest::addColumn<int>("tabs"); // from 开 to where the key is pressed
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Return in 开") << 0 << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("Return in 关") << 1 << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad Enter in 关") << 1 << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("Return on a mode box") << 2 << int(Qt::Key_Return) << int(Qt::NoModifier);
}

void ScheduleEditorTest::returnAnywherePressesOk() {
    QFETCH(int, tabs);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    EditorOnRows e;
    QSignalSpy messages(&e.editor, &ScheduleEditor::message);
    const auto enter = [&] {
        for (int i = 0; i < tabs; ++i) {
            if (!pressKey(Qt::Key_Tab))
                return false;
        }
        return pressKey(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    };
    QVERIFY(e.open(8));
    QVERIFY(typeKeys("18:3", PaceMs));
    // A time that can never fire: the warning, and the keyboard back in 开.
    QVERIFY(enter());
    QTRY_COMPARE(messages.count(), 1);
    QVERIFY(e.editor.isVisible());
    QCOMPARE(QApplication::focusWidget(), OnBox(e.editor));

    QVERIFY(typeKeys("0", PaceMs));
    QVERIFY(enter());
    QVERIFY(!e.editor.isVisible());
    QCOMPARE(e.schedule.rowText(8), EditedRowText(8, "18:30:00", "00:00:00", "无巡航"));
    QTest::qWait(50);
    QCOMPARE(messages.count(), 1);
}

// Widgets, focus and the clipboard need a full QApplication. The moc file is included after it
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(ScheduleEditorTest)
#include "tst_scheduleeditor.moc"
