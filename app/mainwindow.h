#pragma once

#include "app/mainwindowlayout.h"

#include "link/linkcontroller.h"
#include "protocol/frame.h"
#include "state/gbk.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tarvelo {

class AboutWindow;
class Clock;
class CommLog;
class Journal;
class LastRun;
class LinkJournal;
class LinkController;
class NetworkLink;
class NotSentNotices;
class OperatorCommands;
class OperatorMessages;
class PortSearch;
class ReceiveGatherer;
class ScheduleEditor;
class ScheduleList;
class ScheduleModel;
class ScheduleRunner;
class SerialLink;
class SessionEnd;
class SleepInhibitor;
class StateStore;
class Transmitter;
struct LinkView;

// What the main window takes from outside, so tests can set the time,
// read the messages and keep the state files in a folder of their own.
struct MainWindowServices {
    OperatorMessages *messages = nullptr;
    Clock *clock = nullptr;
    QString stateFolder;                   // where 123.ini, 321.ini and 322.ini live
    QString startingFolder;                // a file missing from stateFolder is read from here
    const char *stateFileCodec = GbkCodec; // their encoding, by Qt's name for it
    QString userDataFolder;           // keeps a file's original where its own folder takes none
    std::function<void()> endProgram; // the last step of the exit
    // Held against idle sleep while a row is armed; without one nothing is
    // asked of the system.
    SleepInhibitor *sleepInhibitor = nullptr;
    // How long the link waits for what: the program's own unless a test
    // makes them short.
    LinkController::Timing linkTiming;
};

// 云台控制: the operator's one window. It holds the controls and connects
// their events to the link, the operator's commands, the receive path and
// the schedule.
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

    // 退出程序: saves, tells the operator in a box what could not be saved,
    // and ends the program.
    void CmdExit();
    // The system ends the program (logout, shutdown, an end signal): the same
    // steps, with what could not be saved on standard error, and an exit
    // already under way ends at once instead of waiting on its box.
    void exitAtSystemRequest();
    // Another copy was started on the same state files: this window comes
    // to the front (with its message box, if one is up), unfolded.
    void comeForward();

    // Read-only views for tests and tools.
    const Frame &commandFrame() const;
    LinkController &linkController() { return *m_controller; }
    SerialLink &serialLink() { return *m_serial; }
    NetworkLink &networkLink() { return *m_network; }
    CommLog &commLog() { return *m_log; }
    Journal &journal() { return *m_journal; }
    ScheduleEditor &scheduleEditor() { return editor(); }
    ScheduleList &scheduleList() { return *m_controls.schedule; }
    ScheduleModel &scheduleModel() { return *m_schedule; }
    ScheduleRunner &scheduleRunner() { return *m_runner; }
    AboutWindow *aboutWindow() const;
    bool autoCruiseActive() const;
    int Shuangjihang() const { return m_Shuangjihang; }
    int receiveTickCount() const;
    int setAngleTickCount() const;
    int queryTickCount() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void connectEvents();
    void connectLink();
    void connectCommands();
    void connectSchedule();
    void connectStateFiles();

    // Start-up.
    void Load();
    void SearchSerialPorts();
    void fillPortList(const QStringList &names);
    void showSchedule(const QList<bool> &ticks, const QList<std::optional<QString>> &rows);

    // The link controls mirror the controller.
    void showLinkView(const LinkView &view);
    void pressConnect();
    void logLinkEvent(const QString &label, const QString &peer);
    bool linkBeingRebuilt() const;

    void decodeChunk(const QByteArray &chunk);

    // What the journal records of the window's parts: the frames sent, the
    // link's ups and downs, and where it says that it cannot be written.
    void connectJournal();

    ScheduleEditor &editor();
    void rowDoubleClicked(int row);
    void editorConfirmed();
    void showOriginalKept(const QString &path);

    void showAbout();
    void message(const QString &text);
    void runExit(const std::function<void(const QString &)> &report, bool bySystem);
    void resumeLastRun();
    void endProgram();

    MainWindowServices m_services;
    // The start-up's port search, running while the controls are built;
    // the load fills the port list with its result.
    std::unique_ptr<PortSearch> m_startSearch;
    MainWindowControls m_controls;

    int m_Shuangjihang = 0;
    bool m_exitStarted = false; // the exit's steps run once
    bool m_exiting = false;     // the program's end has run
    bool m_firstTickLogged = false;

    std::unique_ptr<CommLog> m_log;
    // Beside the state files; written until the program's end.
    std::unique_ptr<Journal> m_journal;
    std::unique_ptr<LinkJournal> m_linkJournal;
    std::unique_ptr<SerialLink> m_serial;
    std::unique_ptr<NetworkLink> m_network;
    std::unique_ptr<LinkController> m_controller;
    std::unique_ptr<Transmitter> m_transmitter;
    // The operator's commands that went nowhere, in the log.
    std::unique_ptr<NotSentNotices> m_notSent;
    std::unique_ptr<ReceiveGatherer> m_gatherer;
    std::unique_ptr<OperatorCommands> m_commands;
    std::unique_ptr<ScheduleModel> m_schedule;
    // Children of the window, so that its timers are found by name, and
    // gone before the schedule and the commands they use.
    std::unique_ptr<ScheduleRunner> m_runner;
    std::unique_ptr<StateStore> m_stateStore; // the three state files
    LastRun *m_lastRun = nullptr;             // how this run ends, for the next start
    SessionEnd *m_sessionEnd = nullptr;

    ScheduleEditor *m_editor = nullptr; // built at its first use
    QPointer<AboutWindow> m_about;
};

} // namespace tarvelo
