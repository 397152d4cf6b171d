// Construction of the main window: every control at its place, one builder
// per region, the controls named so the window can be inspected by name.
// The builders hand back the controls; the window connects them.

#include "app/mainwindowlayout.h"

#include "app/directionbutton.h"
#include "app/wrappingbutton.h"

#include "protocol/frame.h"
#include "schedule/schedulelist.h"
#include "widgets/choicelist.h"
#include "widgets/fonts.h"
#include "widgets/linelabel.h"
#include "widgets/onelinevalidator.h"
#include "widgets/statusline.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <initializer_list>

namespace tarvelo {

namespace {

template<class W> W *place(QWidget *parent, const QString &name, const QRect &geometry) {
    auto *widget = new W(parent);
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption,
                    const QRect &geometry) {
    auto *widget = place<QPushButton>(parent, name, geometry);
    widget->setText(caption);
    // Return and Enter press a focused button, as on Windows.
    widget->setAutoDefault(true);
    return widget;
}

// A label whose text stands at x, y, at the top of its line, level with
// the text of the field beside it.
QLabel *label(QWidget *parent, const QString &name, const QString &caption, int x, int y,
              int width = -1) {
    auto *widget = new QLabel(caption, parent);
    widget->setObjectName(name);
    PlaceOneLineLabel(widget, {x, y}, width);
    return widget;
}

ChoiceList *comboBox(QWidget *parent, const QString &name, const QRect &geometry,
                     const QStringList &entries) {
    auto *widget = place<ChoiceList>(parent, name, geometry);
    // Editable through a line edit of its own: setEditable(true) would
    // also build the open list's window now, for each list at every start,
    // instead of at the list's first opening.
    auto *edit = new QLineEdit(widget);
    edit->setPalette(widget->palette());
    widget->setLineEdit(edit);
    // A typed value is used as it stands, never added to the list.
    widget->setInsertPolicy(QComboBox::NoInsert);
    // Typing 7 must give 7, not the first entry that starts with it (70).
    widget->setCompleter(nullptr);
    widget->addItems(entries);
    widget->setMaxVisibleItems(12);
    return widget;
}

QGroupBox *frame(QWidget *parent, const QString &name, const QString &caption,
                 const QRect &geometry) {
    auto *widget = place<QGroupBox>(parent, name, geometry);
    widget->setTitle(caption);
    return widget;
}

template<class W = QLineEdit>
W *statusBox(QWidget *parent, const QString &name, const QRect &geometry, Qt::Alignment alignment) {
    auto *widget = place<W>(parent, name, geometry);
    widget->setReadOnly(true);
    widget->setFocusPolicy(Qt::NoFocus);
    widget->setAlignment(alignment);
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    widget->setPalette(pal);
    return widget;
}

QLabel *picture(QWidget *parent, const QString &name, const QRect &geometry,
                const QString &resource = {}) {
    auto *widget = place<QLabel>(parent, name, geometry);
    if (!resource.isEmpty())
        widget->setPixmap(QPixmap(resource));
    return widget;
}

// Decimal texts from..to, two digits below 100: "00", "01", ..., "255".
QStringList numberTexts(int from, int to) {
    QStringList texts;
    for (int n = from; n <= to; ++n)
        texts << QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    return texts;
}

void setCaptionColour(QGroupBox *box, const QColor &colour) {
    // Only the caption is red; the controls inside keep the normal colours.
    const QColor normal = box->palette().color(QPalette::WindowText);
    QPalette pal = box->palette();
    pal.setColor(QPalette::WindowText, colour);
    box->setPalette(pal);
    for (QWidget *child : box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        QPalette own = child->palette();
        own.setColor(QPalette::WindowText, normal);
        child->setPalette(own);
    }
}

void BuildPortFrame(QWidget *window, MainWindowControls &c) {
    auto *box =
        frame(window, QStringLiteral("FramePort"), QStringLiteral("通讯设置"), {8, 32, 257, 193});
    c.search =
        button(box, QStringLiteral("搜索"), QStringLiteral("重新搜索串口"), {144, 16, 105, 25});
    c.serialBox = place<QCheckBox>(box, QStringLiteral("串口"), {8, 46, 80, 25});
    c.serialBox->setText(QStringLiteral("串口通讯"));
    label(box, QStringLiteral("LblPort"), QStringLiteral("端口号"), 97, 49);
    c.portList = comboBox(box, QStringLiteral("ComboComm"), {144, 48, 105, 20}, {});
    c.networkBox = place<QCheckBox>(box, QStringLiteral("网络"), {8, 88, 80, 25});
    c.networkBox->setText(QStringLiteral("网络通讯"));
    label(box, QStringLiteral("IP地址"), QStringLiteral("IP 地址"), 96, 92);
    c.host = place<QLineEdit>(box, QStringLiteral("设备IP"), {144, 88, 105, 20});
    c.host->setEnabled(false);
    // The address is saved as the one line of 123.ini.
    c.host->setValidator(new OneLineValidator(c.host));
    c.connectButton =
        button(box, QStringLiteral("连接And断开连接"), QStringLiteral("连   接"), {8, 144, 81, 27});
    c.connectButton->setFont(Fonts::SongTi(10.5));
    c.switchOff = picture(box, QStringLiteral("ImgSwitchOff"), {184, 144, 32, 32},
                          QStringLiteral(":/icons/switch_off.png"));
    c.switchOn = picture(box, QStringLiteral("ImgSwitchOn"), {184, 144, 32, 32},
                         QStringLiteral(":/icons/switch_on.png"));
    c.switchOn->hide();
    setCaptionColour(box, Qt::red);
}

void BuildDisplayFrame(QWidget *window, MainWindowControls &c) {
    auto *box = frame(window, QStringLiteral("显示区"), {}, {8, 232, 257, 233});
    label(box, QStringLiteral("Label3"), QStringLiteral("提示区"), 8, 24);
    c.clearLog = button(box, QStringLiteral("CmdClearReceive"), QStringLiteral("清空提示区"),
                        {176, 16, 73, 25});
    c.display = place<QPlainTextEdit>(box, QStringLiteral("TxtDisplay"), {8, 40, 241, 185});
    c.display->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    c.display->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    c.display->setReadOnly(true);
    // Entries are added to it for weeks: no history of them is kept.
    c.display->setUndoRedoEnabled(false);
    c.display->setTextInteractionFlags(Qt::NoTextInteraction);
    // Display only: the operator cannot type, select or scroll, yet the
    // traffic must stay readable, so the disabled look keeps normal text.
    QPalette pal = c.display->palette();
    pal.setColor(QPalette::Disabled, QPalette::Text, pal.color(QPalette::Active, QPalette::Text));
    pal.setColor(QPalette::Disabled, QPalette::Base, pal.color(QPalette::Active, QPalette::Base));
    c.display->setPalette(pal);
}

void BuildScheduleFrame(QWidget *window, MainWindowControls &c) {
    auto *box =
        frame(window, QStringLiteral("Frame1"), QStringLiteral("定时配置区"), {272, 32, 465, 433});
    c.schedule = new ScheduleList(box);
    c.schedule->setGeometry(8, 16, 449, 388);
    c.scheduleHelp = button(box, QStringLiteral("定时配置说明"), QStringLiteral("定时配置说明"),
                            {8, 403, 89, 25});
}

void BuildDirectionPad(QGroupBox *box, MainWindowControls &c) {
    struct PadPlace {
        const char *name;
        const char *arrow;
        int column, row;
        quint8 directionBits;
    };
    // In the order the cruise toggle locks and unlocks them.
    static const PadPlace pad[] = {
        {"左上", "↖", 0, 0, DirLeft | DirUp},    {"上", "↑", 1, 0, DirUp},
        {"右上", "↗", 2, 0, DirRight | DirUp},   {"右", "→", 2, 1, DirRight},
        {"右下", "↘", 2, 2, DirRight | DirDown}, {"下", "↓", 1, 2, DirDown},
        {"左下", "↙", 0, 2, DirLeft | DirDown},  {"左", "←", 0, 1, DirLeft},
    };
    const int xs[] = {24, 112, 200};
    const int ys[] = {240, 304, 368};
    for (const PadPlace &p : pad) {
        auto *b = new DirectionButton(QString::fromUtf8(p.arrow), box);
        b->setObjectName(QString::fromUtf8(p.name));
        b->setGeometry(xs[p.column], ys[p.row], 56, 56);
        b->setFont(Fonts::SongTi(42, true));
        b->setFocusPolicy(Qt::NoFocus);
        c.pad << PadButton{b, p.directionBits};
    }
    c.cruise = new WrappingButton(QStringLiteral("自动  巡航"), box);
    c.cruise->setObjectName(QStringLiteral("中"));
    c.cruise->setGeometry(104, 304, 73, 57);
    c.cruise->setFont(Fonts::YaHei(14.25, true));
    c.cruise->setAutoDefault(true);
}

void BuildControlFrame(QWidget *window, MainWindowControls &c) {
    auto *box =
        frame(window, QStringLiteral("配置"), QStringLiteral("设备控制区"), {744, 32, 281, 433});

    struct LabelPlace {
        int index;
        const char *caption;
        int x, y, width;
    };
    static const LabelPlace labels[] = {
        {10, "设备编号：", 8, 24, 65}, {11, "巡航模式：", 144, 24, 65},
        {12, "水平速度：", 8, 47, 65}, {13, "垂直速度：", 144, 47, 65},
        {0, "水平角度：", 8, 71, 65},  {1, "垂直角度：", 144, 71, 65},
        {2, "预置位：", 8, 132, 49},   {3, "巡迹：", 8, 165, 49},
        {14, "灯光：", 24, 200, 41},
    };
    for (const LabelPlace &l : labels)
        label(box, QStringLiteral("Lab3(%1)").arg(l.index), QString::fromUtf8(l.caption), l.x, l.y,
              l.width);

    const QStringList speeds = numberTexts(0, 64);
    c.address = comboBox(box, QStringLiteral("探照灯"), {64, 20, 73, 20}, numberTexts(0, 255));
    c.cruiseMode =
        comboBox(box, QStringLiteral("巡航模式"), {200, 20, 73, 20},
                 {QStringLiteral("巡航一"), QStringLiteral("巡航二"), QStringLiteral("巡航三")});
    c.panSpeed = comboBox(box, QStringLiteral("水平速度"), {64, 43, 73, 20}, speeds);
    c.tiltSpeed = comboBox(box, QStringLiteral("垂直速度"), {200, 44, 73, 20}, speeds);
    c.panAngle = place<QLineEdit>(box, QStringLiteral("水平角度"), {64, 67, 73, 20});
    c.panAngle->setText(QStringLiteral("60"));
    c.tiltAngle = place<QLineEdit>(box, QStringLiteral("垂直角度"), {200, 67, 73, 20});
    c.tiltAngle->setText(QStringLiteral("60"));
    c.sendAngles = button(box, QStringLiteral("确认发送角度"), QStringLiteral("确认发送角度"),
                          {8, 91, 82, 25});
    c.queryPosition =
        button(box, QStringLiteral("查询位置"), QStringLiteral("位置查询"), {192, 91, 82, 25});
    // Built row by row, so that Tab follows the rows as they stand: each
    // list, then the buttons that use it.
    struct ButtonPlace {
        QPushButton *MainWindowControls::*control;
        const char *name;
        QRect geometry;
    };
    const auto buttons = [&c, box](std::initializer_list<ButtonPlace> row) {
        for (const ButtonPlace &b : row)
            c.*b.control =
                button(box, QString::fromUtf8(b.name), QString::fromUtf8(b.name), b.geometry);
    };
    c.preset = comboBox(box, QStringLiteral("预置位"), {53, 128, 57, 20}, numberTexts(1, 255));
    buttons({
        {&MainWindowControls::callPreset, "调用", {112, 125, 49, 25}},
        {&MainWindowControls::setPreset, "设置", {168, 125, 49, 25}},
        {&MainWindowControls::deletePreset, "删除", {224, 125, 49, 25}},
    });
    c.track = comboBox(box, QStringLiteral("巡迹"), {53, 161, 57, 20}, numberTexts(0, 7));
    buttons({
        {&MainWindowControls::callTrack, "调用巡迹", {112, 157, 73, 25}},
        {&MainWindowControls::stopTrack, "停止巡迹", {200, 157, 73, 25}},
    });
    buttons({
        {&MainWindowControls::lampOn, "开", {56, 193, 81, 25}},
        {&MainWindowControls::lampOff, "关", {168, 193, 81, 25}},
    });

    const int lineYs[] = {88, 120, 152, 184, 224};
    for (int i = 0; i < 5; ++i) {
        auto *line =
            place<QFrame>(box, QStringLiteral("Line%1").arg(i + 1), {0, lineYs[i], 281, 2});
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
    }

    BuildDirectionPad(box, c);
}

// The bar along the bottom; the window's timers belong to it.
QGroupBox *BuildStatusBar(QWidget *window, MainWindowControls &c) {
    auto *box = frame(window, QStringLiteral("瞎搞区"), {}, {8, 464, 1017, 81});
    c.about = button(box, QStringLiteral("CmdAbout"), QStringLiteral("关于"), {8, 16, 49, 25});
    // Beside 关于, on the row the window's own matters keep.
    c.startAtLogin = place<QCheckBox>(box, QStringLiteral("ChkStartAtLogin"), {72, 16, 100, 25});
    c.startAtLogin->setText(QStringLiteral("登录时启动"));
    c.status =
        statusBox<StatusLine>(box, QStringLiteral("TxtStatus"), {8, 48, 225, 25}, Qt::AlignLeft);
    c.banner = picture(box, QStringLiteral("Image1"), {408, 13, 150, 60});
    // The journal's own word, on the status line's row between the picture
    // and the date; shown only once there is something to say.
    c.journalNotice =
        statusBox<StatusLine>(box, QStringLiteral("TxtJournal"), {566, 48, 250, 25}, Qt::AlignLeft);
    c.journalNotice->hide();
    c.date = statusBox(box, QStringLiteral("TxtDate"), {824, 48, 105, 25}, Qt::AlignCenter);
    c.time = statusBox(box, QStringLiteral("TxtTime"), {928, 48, 81, 25}, Qt::AlignCenter);
    c.exit = button(box, QStringLiteral("CmdExit"), QStringLiteral("退出程序"), {944, 16, 65, 25});
    return box;
}

void BuildTimers(QGroupBox *owner, MainWindowControls &c) {
    // Where each timer goes in the controls, its object name and interval.
    struct TimerSetting {
        QTimer *MainWindowControls::*timer;
        const char *name;
        int interval;
    };
    static const TimerSetting timers[] = {
        // Its first tick only: each tick sets the next at the next second.
        {&MainWindowControls::clockTimer, "TmrDateTime", 100},
        {&MainWindowControls::receiveTimer, "Rtimer", 10},
        {&MainWindowControls::queryTimer, "AngleGetFromEnquipmentTimer", 20},
        {&MainWindowControls::angleTimer, "AngleToEnquipmentTimer", 20},
    };
    for (const TimerSetting &t : timers) {
        auto *timer = new QTimer(owner);
        timer->setObjectName(QString::fromUtf8(t.name));
        timer->setInterval(t.interval);
        // Pacing matters (the pairs of frames 100 ms apart): no
        // coarse-timer slack.
        timer->setTimerType(Qt::PreciseTimer);
        c.*t.timer = timer;
    }
}

void BuildWindowFrame(QWidget *window) {
    window->setObjectName(QStringLiteral("云台控制"));
    window->setWindowTitle(QStringLiteral("Tarvelo 云台控制"));
    QIcon icon(QStringLiteral(":/icons/app.png"));
    icon.addFile(QStringLiteral(":/icons/app16.png"));
    window->setWindowIcon(icon);
    // Minimise only: no maximise button, no close button.
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowMinimizeButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    window->setFixedSize(1031, 551);
    window->setFont(Fonts::Default());
    window->setAutoFillBackground(true);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, QColor(224, 224, 224));
    window->setPalette(pal);

    auto *title = place<QLabel>(window, QStringLiteral("LblTitle"), {392, 0, 261, 33});
    title->setText(QStringLiteral("Tarvelo"));
    title->setFont(Fonts::SongTi(24));
    title->setAlignment(Qt::AlignCenter);
    QPalette red = title->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    title->setPalette(red);
}

} // namespace

MainWindowControls LayOutMainWindow(QWidget *window) {
    MainWindowControls controls;
    BuildWindowFrame(window);
    BuildPortFrame(window, controls);
    BuildDisplayFrame(window, controls);
    BuildScheduleFrame(window, controls);
    BuildControlFrame(window, controls);
    BuildTimers(BuildStatusBar(window, controls), controls);
    return controls;
}

} // namespace tarvelo
