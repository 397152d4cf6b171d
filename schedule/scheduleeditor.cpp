#include "scheduleeditor.h"

#include "onelinevalidator.h"
#include "schedulemodel.h"
#include "timecheck.h"

#include "widgets/centrewindow.h"
#include "widgets/fonts.h"
#include "widgets/linelabel.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>

namespace tarvelo {

namespace {

const QString InitialTime = QStringLiteral("00:00:00");

const QString BadTimeMessage =
    QStringLiteral("输入时间有误，请重新输入，如有疑问请点击面板上的“定时配置说明”查看");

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
    auto *box = Place(new QLineEdit(InitialTime, parent), name, geometry);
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
    // Return presses it while it has the focus, as in a dialog.
    m_okButton->setAutoDefault(true);

    connect(m_onTime, &QLineEdit::textChanged, this, &ScheduleEditor::checkTimeText);
    connect(m_offTime, &QLineEdit::textChanged, this, &ScheduleEditor::checkTimeText);
    for (int code = 0; code < int(m_modeBoxes.size()); ++code)
        connect(m_modeBoxes[code], &QCheckBox::toggled, this,
                [this, code](bool ticked) { chooseMode(code, ticked); });
    connect(m_okButton, &QPushButton::clicked, this, [this] {
        hide();
        emit confirmed();
    });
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

void ScheduleEditor::showEditor() {
    if (!m_placed) {
        CentreWindow(this);
        m_placed = true;
    }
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

void ScheduleEditor::checkTimeText(const QString &text) {
    // Only a warning: the text stays as typed.
    if (!IsDateOrTime(text))
        emit message(BadTimeMessage);
}

void ScheduleEditor::closeEvent(QCloseEvent *event) {
    // Closing drops the controls' state but not the armed times or the mode;
    // the next showing starts from the first state, centred again.
    resetControls();
    m_placed = false;
    event->accept();
}

void ScheduleEditor::resetControls() {
    for (QLineEdit *box : {m_onTime, m_offTime}) {
        const QSignalBlocker blocker(box);
        box->setText(InitialTime);
    }
    for (QCheckBox *box : m_modeBoxes) {
        const QSignalBlocker blocker(box);
        box->setChecked(false);
    }
}

} // namespace tarvelo
