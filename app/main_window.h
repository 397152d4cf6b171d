#pragma once

#include "main_window_layout.h"

#include "protocol/frame.h"
#include "state/originalkeeper.h"
#include "state/statefiles.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace tarvelo {

class AboutWindow;
class Clock;
class CommLog;
class Journal;
class LinkJournal;
class LinkController;
class NetworkLink;
class OperatorCommands;
class OperatorMessages;
class PortSearch;
class ReceiveGatherer;
class ScheduledActions;
class ScheduleEditor;
class ScheduleList;
class ScheduleModel;
class Scheduler;
struct DueAction;
class SerialLink;
class SessionEnd;
class StateAutosave;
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
    void CommandApply3Tick();
    void CommandApply5Tick();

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
    AboutWindow *aboutWindow() const;
    bool autoCruiseActive() const;
    int Shuangjihang() const { return m_Shuangjihang; }
    int Moshi() const;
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

    // Start-up.
    void Load();
    void SearchSerialPorts();
    void fillPortList(const QStringList &names);
    void loadStateFiles();

    // The link controls mirror the controller.
    void showLinkView(const LinkView &view);
    void pressConnect();
    void logLinkEvent(const QString &label, const QString &peer);

    void decodeChunk(const QByteArray &chunk);

    // The journal's view of the link: up (with its peer), lost, taken down.
    void connectJournal();
    void recordLinkState();

    ScheduleEditor &editor();
    void rowDoubleClicked(int row);
    void editorConfirmed();
    void SchedulerTick(const QDateTime &now);
    void carryOutScheduled(const QList<DueAction> &actions);
    void connectScheduleToLink();

    QStringList saveStateFiles();
    bool saveStateFile(const QString &name);
    bool keepOriginalBeforeSave(const QString &path);
    void watchStateForAutosave();
    QString statePath(const QString &name) const;
    QString loadPath(const QString &name) const;

    void showAbout();
    void message(const QString &text);
    void runExit(const std::function<void(const QString &)> &report);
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
    OriginalKeeper m_originals; // of the files not read as they stand
    std::unique_ptr<ReceiveGatherer> m_gatherer;
    std::unique_ptr<OperatorCommands> m_commands;
    std::unique_ptr<ScheduleModel> m_schedule;
    std::unique_ptr<Scheduler> m_scheduler;
    std::unique_ptr<ScheduledActions> m_scheduled;
    SessionEnd *m_sessionEnd = nullptr;
    StateAutosave *m_autosave = nullptr; // the state files, soon after each change

    ScheduleEditor *m_editor = nullptr; // built at its first use
    QPointer<AboutWindow> m_about;
};

} // namespace tarvelo
