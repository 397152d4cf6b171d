#include "schedule/scheduleeditor.h"

#include "schedule/rowtext.h"
#include "schedule/schedulemodel.h"
#include "schedule/timecheck.h"

#include "widgets/centrewindow.h"
#include "widgets/fonts.h"
#include "widgets/linelabel.h"
#include "widgets/onelinevalidator.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QTimer>

namespace tarvelo {

namespace {

const QString BadTimeMessage =
    QStringLiteral("输入时间有误，请重新输入，如有疑问请点击面板上的“定时配置说明”查看");

// How often a check held back by a pressed mouse button looks again.
constexpr int ReleasePollMs = 20;

// The window's contents are placed by hand; the controls' bounding box plus
// the 8-pixel margin the frames keep on the left.
constexpr QSize ClientSize(585, 273);

struct ModeBoxPlace {
    int code;
    QRect geometry; // in the mode frame
};

// Check1 .. Check10 by mode code 0 .. 9: no motion and cruise on the first
// line, tracks one to four on the second, five to eight on the third.
constexpr ModeBoxPlace ModeBoxPlaces[] = {
    {0, {16, 24, 129, 25}}, {9, {304, 24, 81, 25}}, {1, {16, 56, 89, 25}}, {2, {160, 56, 89, 25}},
    {3, {304, 56, 89, 25}}, {4, {448, 56, 89, 25}}, {5, {16, 88, 89, 25}}, {6, {160, 88, 89, 25}},
    {7, {304, 88, 89, 25}}, {8, {448, 88, 89, 25}},
};

// Check1 says what it means; the others show their mode's name.
QString ModeBoxCaption(int code) {
    return code == 0 ? QStringLiteral("不自动巡航") : ModeNames().at(code);
}

// A frame's font would pass on to its children, which have their own.
QFont EditorControlFont() {
    return Fonts::SongTi(14.25, true);
}

template<typename Widget>
Widget *Place(Widget *widget, const QString &name, const QRect &geometry) {
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

QLabel *NewLabel(QWidget *parent, const QString &name, const QString &text, QPoint position) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(EditorControlFont());
    PlaceOneLineLabel(label, position);
    return label;
}

QLineEdit *NewTimeBox(QWidget *parent, const QString &name, const QRect &geometry) {
    auto *box = Place(new QLineEdit(InitialTime(), parent), name, geometry);
    box->setFont(EditorControlFont());
    // The time goes into the row's text, one line of 321.ini.
    box->setValidator(new OneLineValidator(box));
    return box;
}

} // namespace

ScheduleEditor::ScheduleEditor(ScheduleModel &schedule, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_schedule(schedule) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("定时配置"));
    setFixedSize(ClientSize);
    // Only the main window's exit button ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);

    buildTimeFrame();
    buildModeFrame();
    m_okButton = Place(new QPushButton(QStringLiteral("确定"), this), QStringLiteral("退出配置"),
                       {504, 232, 73, 33});
    // The window's default button, drawn as one: Return presses it wherever
    // the focus is (keyPressEvent).
    m_okButton->setAutoDefault(true);
    m_okButton->setDefault(true);
    // Beside 确定, the row it writes, in line with the mode boxes.
    m_rowName = Place(new QLabel(this), QStringLiteral("LblRow"), {24, 232, 472, 33});
    m_rowName->setFont(EditorControlFont());

    // Checked when the operator is done with a box, never key by key: a
    // warning in the middle of typing would take the keys that follow.
    m_onTime->installEventFilter(this);
    m_offTime->installEventFilter(this);
    for (int code = 0; code < int(m_modeBoxes.size()); ++code)
        connect(m_modeBoxes[code], &QCheckBox::toggled, this,
                [this, code](bool ticked) { chooseMode(code, ticked); });
    connect(m_okButton, &QPushButton::clicked, this, &ScheduleEditor::confirm);
}

void ScheduleEditor::buildTimeFrame() {
    auto *frame = Place(new QGroupBox(QStringLiteral("灯开关时间配置"), this),
                        QStringLiteral("灯开关时间配置"), {8, 16, 569, 81});
    NewLabel(frame, QStringLiteral("Lab1"), QStringLiteral("开："), {56, 45});
    m_onTime = NewTimeBox(frame, QStringLiteral("开_00"), {88, 40, 96, 27});
    NewLabel(frame, QStringLiteral("Lab2"), QStringLiteral("关："), {408, 45});
    m_offTime = NewTimeBox(frame, QStringLiteral("关_00"), {440, 40, 96, 27});
}

void ScheduleEditor::buildModeFrame() {
    auto *frame = Place(new QGroupBox(QStringLiteral("模式配置"), this), QStringLiteral("巡航模式"),
                        {8, 104, 569, 121});
    for (const ModeBoxPlace &place : ModeBoxPlaces) {
        auto *box = Place(new QCheckBox(ModeBoxCaption(place.code), frame),
                          QStringLiteral("Check%1").arg(place.code + 1), place.geometry);
        box->setFont(EditorControlFont());
        m_modeBoxes[place.code] = box;
    }
}

QString ScheduleEditor::onTimeText() const {
    return m_onTime->text();
}

QString ScheduleEditor::offTimeText() const {
    return m_offTime->text();
}

QCheckBox *ScheduleEditor::modeBox(int code) {
    return code >= 0 && code < int(m_modeBoxes.size()) ? m_modeBoxes[code] : nullptr;
}

void ScheduleEditor::editRow(int row) {
    const RowFields fields = ReadRowFields(m_schedule.rowText(row));
    setTimes(fields.onTime, fields.offTime);
    showMode(fields.modeCode);
    m_rowName->setText(QStringLiteral("编辑第 %1 行").arg(RowIndexText(row)));
    showEditor();
}

void ScheduleEditor::showEditor() {
    if (!m_placed) {
        CentreWindow(this);
        m_placed = true;
    }
    // Before the window comes forward: it gives the keyboard back to the
    // control that had it last, 确定 after a click on it.
    m_onTime->setFocus(Qt::OtherFocusReason);
    m_onTime->selectAll();
    show();
    raise();
    activateWindow();
}

void ScheduleEditor::StoreEditorTimes(int row) {
    m_schedule.arm(row, onTimeText(), offTimeText());
}

void ScheduleEditor::writeRow(int row) {
    m_schedule.replaceRow(row, EditedRowText(row, onTimeText(), offTimeText(), m_mode));
    StoreEditorTimes(row);
}

// Ticking a box makes its mode the chosen one and clears the others;
// clearing the ticked box keeps the mode chosen last.
void ScheduleEditor::chooseMode(int code, bool ticked) {
    if (!ticked)
        return;
    for (int other = 0; other < int(m_modeBoxes.size()); ++other) {
        if (other != code)
            m_modeBoxes[other]->setChecked(false);
    }
    m_mode = ModeNames().at(code);
}

void ScheduleEditor::showMode(int code) {
    m_modeBoxes[code]->setChecked(true);
    // Already ticked, the box tells nothing.
    chooseMode(code, true);
}

void ScheduleEditor::confirm() {
    // A time that can never fire is not stored: the operator corrects it
    // first, in the box the warning names.
    for (QLineEdit *box : {m_onTime, m_offTime}) {
        if (!finishTimeBox(box))
            return;
    }
    hide();
    emit confirmed();
}

bool ScheduleEditor::finishTimeBox(QLineEdit *box) {
    if (const std::optional<QString> written = WrittenOutTime(box->text())) {
        if (*written != box->text())
            box->setText(*written);
        return true;
    }
    // In the box before the warning, so that its closing gives the focus
    // back there; again after it, whatever the receiver did. The cursor
    // stays where it was.
    box->setFocus(Qt::OtherFocusReason);
    emit message(BadTimeMessage);
    box->setFocus(Qt::OtherFocusReason);
    return false;
}

bool ScheduleEditor::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusOut && (watched == m_onTime || watched == m_offTime)) {
        // A window or menu coming up in front takes the focus only for a
        // while (the warning's own box among them): the operator is not
        // done with the box.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            reason != Qt::MenuBarFocusReason) {
            auto *box = static_cast<QLineEdit *>(watched);
            QTimer::singleShot(0, this, [this, box] { finishOnceReleased(box); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The check waits for the mouse button that moved the focus: the click
// (a mode box, 确定) comes first, and a warning must not take its release.
void ScheduleEditor::finishOnceReleased(QLineEdit *box) {
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        QTimer::singleShot(ReleasePollMs, this, [this, box] { finishOnceReleased(box); });
        return;
    }
    // 确定 has checked it already, the window was closed, or the operator
    // went back into the box.
    if (!isVisible() || box->hasFocus())
        return;
    finishTimeBox(box);
}

// As in a dialog: what the focused control leaves of Return or keypad
// Enter (a time box, a mode box; 确定 takes its own) presses 确定, and
// Escape closes the window.
void ScheduleEditor::keyPressEvent(QKeyEvent *event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool plain = modifiers == Qt::NoModifier;
    if ((event->key() == Qt::Key_Return && plain) ||
        (event->key() == Qt::Key_Enter && (plain || modifiers == Qt::KeypadModifier))) {
        m_okButton->click();
        return;
    }
    if (event->key() == Qt::Key_Escape && plain) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ScheduleEditor::closeEvent(QCloseEvent *event) {
    // Closing drops the controls' state but not the armed times or the mode;
    // the next showing starts from the first state, centred again.
    resetControls();
    m_placed = false;
    event->accept();
}

void ScheduleEditor::resetControls() {
    setTimes(InitialTime(), InitialTime());
    for (QCheckBox *box : m_modeBoxes) {
        const QSignalBlocker blocker(box);
        box->setChecked(false);
    }
}

void ScheduleEditor::setTimes(const QString &onTime, const QString &offTime) {
    m_onTime->setText(onTime);
    m_offTime->setText(offTime);
}

} // namespace tarvelo
