#pragma once

#include "protocol/frame.h"
#include "schedule/schedulefiles.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace tarvelo {

class AboutWindow;
class Clock;
class CommLog;
class DirectionButton;
class LinkController;
class NetworkLink;
class OperatorMessages;
class PacedSequence;
class ReceiveGatherer;
class ScheduleEditor;
class ScheduleList;
class SerialLink;
class SessionEnd;
class Transmitter;
struct LinkView;

// What the main window takes from outside, so tests can set the time,
// read the messages and keep the state files in a folder of their own.
struct MainWindowServices {
    OperatorMessages *messages = nullptr;
    Clock *clock = nullptr;
    QString stateFolder;                   // where 123.ini, 321.ini and 322.ini live
    const char *stateFileCodec = GbkCodec; // their encoding, by Qt's name for it
    std::function<void()> endProgram;      // the last step of the exit
};

// 云台控制: the operator's one window. It holds the controls and forwards
// their events to the link, protocol, feedback and schedule parts.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(const MainWindowServices &services, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The steps of the timers' ticks, connected to the timers and callable
    // directly so that paced sequences can be stepped.
    void TmrDateTimeTick();
    void RtimerTick();
    void AngleGetFromEnquipmentTimerTick();
    void AngleToEnquipmentTimerTick();
    void CommandApply3Tick();
    void CommandApply5Tick();

    // 退出程序: saves, tells the operator in a box what could not be saved,
    // and ends the program.
    void CmdExit();
    // The system ends the program (logout, shutdown, SIGTERM): the same
    // steps, with what could not be saved on standard error, and an exit
    // already under way ends at once instead of waiting on its box.
    void exitAtSystemRequest();

    // Read-only views for tests and tools.
    const Frame &commandFrame() const { return m_commandFrame; }
    LinkController &linkController() { return *m_controller; }
    SerialLink &serialLink() { return *m_serial; }
    NetworkLink &networkLink() { return *m_network; }
    CommLog &commLog() { return *m_log; }
    ScheduleEditor &scheduleEditor() { return *m_editor; }
    ScheduleList &scheduleList() { return *m_schedule; }
    AboutWindow *aboutWindow() const;
    bool autoCruiseActive() const { return m_autoCruiseActive; }
    int Shuangjihang() const { return m_Shuangjihang; }
    int Moshi() const { return m_Moshi; }
    int receiveTickCount() const;
    int setAngleTickCount() const;
    int queryTickCount() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Construction, one builder per region.
    void buildWindow();
    void buildPortFrame();
    void buildDisplayFrame();
    void buildScheduleFrame();
    void buildControlFrame();
    void buildDirectionPad(QGroupBox *frame);
    void buildStatusBar();
    void buildTimers();
    void connectEvents();

    // Start-up.
    void Load();
    void CentreWindow();
    void SearchSerialPorts();

    // The link controls mirror the controller.
    void showLinkView(const LinkView &view);
    void pressConnect();

    // Commands.
    void SendFrame(const Frame &built);
    std::optional<quint8> fieldByte(QComboBox *field);
    std::optional<quint8> DeviceAddress();
    void sendWithAddress(const std::function<Frame(quint8)> &build);
    void directionHeld(quint8 directionBits);
    void directionLetGo();
    void sendWithNumber(QComboBox *field, Frame (*build)(quint8, quint8));
    void toggleCruise();
    void cruiseModeSelected(int index);
    void deviceNumberSelected(int index);

    // Feedback.
    void readSerialChunk();
    void decodeChunk(const QByteArray &chunk);
    void checkAngleBox(QLineEdit *box, double maximum, const QString &warning);
    void sendAngle(QLineEdit *box, Frame (*build)(quint8, quint16));

    // Schedule.
    void rowDoubleClicked(int row);
    void editorConfirmed();
    void SchedulerTick();
    void ScheduleOnAction();
    void ScheduleOffAction();
    void sendScheduled(Frame (*build)(quint8), QTimer *followUp);
    void SendModeFollowUp(int mode);
    void SendStopFollowUp();
    void loadStateFiles();
    QStringList saveStateFiles();
    QString statePath(const QString &name) const;

    void showAbout();
    void message(const QString &text);
    void runExit(const std::function<void(const QString &)> &report);
    void endProgram();

    MainWindowServices m_services;

    // Shared state of the window.
    Frame m_commandFrame{};
    bool m_autoCruiseActive = false;
    int m_Shuangjihang = 0;
    int m_Moshi = 0;
    bool m_exitStarted = false; // the exit's steps run once
    bool m_exiting = false;     // the program's end has run
    bool m_firstTickLogged = false;

    std::unique_ptr<CommLog> m_log;
    std::unique_ptr<SerialLink> m_serial;
    std::unique_ptr<NetworkLink> m_network;
    std::unique_ptr<LinkController> m_controller;
    std::unique_ptr<Transmitter> m_transmitter;
    std::unique_ptr<ReceiveGatherer> m_gatherer;
    std::unique_ptr<PacedSequence> m_angleSequence;
    std::unique_ptr<PacedSequence> m_querySequence;
    SessionEnd *m_sessionEnd = nullptr;

    // Controls, by region.
    QPushButton *m_search = nullptr;
    QCheckBox *m_serialBox = nullptr;
    QComboBox *m_portList = nullptr;
    QCheckBox *m_networkBox = nullptr;
    QLineEdit *m_host = nullptr;
    QPushButton *m_connect = nullptr;
    QLabel *m_switchOff = nullptr;
    QLabel *m_switchOn = nullptr;

    QPlainTextEdit *m_display = nullptr;

    ScheduleList *m_schedule = nullptr;

    QComboBox *m_address = nullptr;
    QComboBox *m_cruiseMode = nullptr;
    QComboBox *m_panSpeed = nullptr;
    QComboBox *m_tiltSpeed = nullptr;
    QLineEdit *m_panAngle = nullptr;
    QLineEdit *m_tiltAngle = nullptr;
    QComboBox *m_preset = nullptr;
    QComboBox *m_track = nullptr;
    QList<DirectionButton *> m_directionButtons;
    QPushButton *m_cruise = nullptr;

    QLineEdit *m_status = nullptr;
    QLabel *m_banner = nullptr;
    QLineEdit *m_date = nullptr;
    QLineEdit *m_time = nullptr;

    QTimer *m_clockTimer = nullptr;
    QTimer *m_receiveTimer = nullptr;
    QTimer *m_queryTimer = nullptr;
    QTimer *m_angleTimer = nullptr;
    QTimer *m_modeFollowUpTimer = nullptr;
    QTimer *m_stopFollowUpTimer = nullptr;

    ScheduleEditor *m_editor = nullptr;
    QPointer<AboutWindow> m_about;
};

} // namespace tarvelo
