#pragma once

#include <QList>
#include <QtGlobal>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QWidget;

namespace tarvelo {

class ChoiceList;
class DirectionButton;
class ScheduleList;
class StatusLine;

// A button of the direction pad and the direction bits it drives.
struct PadButton {
    DirectionButton *button = nullptr;
    quint8 directionBits = 0;
};

// Every control and timer of the main window that its handlers use, as the
// layout made them; the names in the comments are their object names.
struct MainWindowControls {
    // 通讯设置
    QPushButton *search = nullptr;        // 搜索
    QCheckBox *serialBox = nullptr;       // 串口
    ChoiceList *portList = nullptr;       // ComboComm
    QCheckBox *networkBox = nullptr;      // 网络
    QLineEdit *host = nullptr;            // 设备IP
    QPushButton *connectButton = nullptr; // 连接And断开连接
    QLabel *switchOff = nullptr;          // ImgSwitchOff
    QLabel *switchOn = nullptr;           // ImgSwitchOn

    // 显示区
    QPushButton *clearLog = nullptr;   // CmdClearReceive
    QPlainTextEdit *display = nullptr; // TxtDisplay

    // 定时配置区
    ScheduleList *schedule = nullptr;    // 定时配置
    QPushButton *scheduleHelp = nullptr; // 定时配置说明

    // 设备控制区
    ChoiceList *address = nullptr;        // 探照灯
    ChoiceList *cruiseMode = nullptr;     // 巡航模式
    ChoiceList *panSpeed = nullptr;       // 水平速度
    ChoiceList *tiltSpeed = nullptr;      // 垂直速度
    QLineEdit *panAngle = nullptr;        // 水平角度
    QLineEdit *tiltAngle = nullptr;       // 垂直角度
    QPushButton *sendAngles = nullptr;    // 确认发送角度
    QPushButton *queryPosition = nullptr; // 查询位置
    ChoiceList *preset = nullptr;         // 预置位
    ChoiceList *track = nullptr;          // 巡迹
    QPushButton *callPreset = nullptr;    // 调用
    QPushButton *setPreset = nullptr;     // 设置
    QPushButton *deletePreset = nullptr;  // 删除
    QPushButton *callTrack = nullptr;     // 调用巡迹
    QPushButton *stopTrack = nullptr;     // 停止巡迹
    QPushButton *lampOn = nullptr;        // 开
    QPushButton *lampOff = nullptr;       // 关
    // In the order the cruise toggle locks and unlocks them.
    QList<PadButton> pad;
    QPushButton *cruise = nullptr; // 中

    // 瞎搞区
    QPushButton *about = nullptr;        // CmdAbout
    QCheckBox *startAtLogin = nullptr;   // ChkStartAtLogin
    StatusLine *status = nullptr;        // TxtStatus: the link's
    QLabel *banner = nullptr;            // Image1
    StatusLine *journalNotice = nullptr; // TxtJournal: the journal's, when it cannot be written
    QLineEdit *date = nullptr;           // TxtDate
    QLineEdit *time = nullptr;           // TxtTime
    QPushButton *exit = nullptr;         // CmdExit

    QTimer *clockTimer = nullptr;   // TmrDateTime
    QTimer *receiveTimer = nullptr; // Rtimer
    QTimer *queryTimer = nullptr;   // AngleGetFromEnquipmentTimer
    QTimer *angleTimer = nullptr;   // AngleToEnquipmentTimer
};

// Gives the window its frame, size, colours and every control at its place,
// each named so that the window can be inspected by name.
MainWindowControls LayOutMainWindow(QWidget *window);

} // namespace tarvelo
