#include "app/mainwindow.h"

#include "app/aboutwindow.h"
#include "app/clock.h"
#include "app/directionbutton.h"
#include "app/firstframe.h"
#include "app/joystickdrive.h"
#include "app/keydrive.h"
#include "app/lastrun.h"
#include "app/loginstartchoice.h"
#include "app/logpanel.h"
#include "app/operatorcommands.h"
#include "app/operatormessages.h"
#include "app/platformwindow.h"
#include "app/schedulesleephold.h"
#include "app/sessionend.h"

#include "feedback/receivegatherer.h"
#include "feedback/replydecoder.h"
#include "journal/journal.h"
#include "journal/journalevents.h"
#include "journal/linkjournal.h"
#include "link/linkcontroller.h"
#include "link/networklink.h"
#include "link/portsearch.h"
#include "link/seriallink.h"
#include "protocol/commlog.h"
#include "protocol/notsentnotices.h"
#include "protocol/transmitter.h"
#include "schedule/scheduleeditor.h"
#include "schedule/schedulelist.h"
#include "schedule/schedulemodel.h"
#include "schedule/schedulerunner.h"
#include "state/statefiles.h"
#include "state/statestore.h"
#include "widgets/centrewindow.h"
#include "widgets/choicelist.h"
#include "widgets/statusline.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

Q_LOGGING_CATEGORY(lcClock, "tarvelo.clock", QtWarningMsg)

namespace tarvelo {

namespace {

const QString ScheduleHelpMessage =
    QStringLiteral("自动巡航模式的定时设置，必须在“英文输入法”下设置时间,格式如下：12:12:12");

} // namespace

MainWindow::MainWindow(const MainWindowServices &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_startSearch(std::make_unique<PortSearch>())
    , m_log(std::make_unique<CommLog>())
    , m_journal(
          std::make_unique<Journal>(QDir(services.stateFolder).filePath(Journal::FolderName),
                                    [clock = services.clock] { return clock->msecsSinceEpoch(); }))
    , m_linkJournal(std::make_unique<LinkJournal>(*m_journal))
    , m_serial(std::make_unique<SerialLink>())
    , m_network(std::make_unique<NetworkLink>())
    , m_controller(
          std::make_unique<LinkController>(*m_serial, *m_network, services.linkTiming,
                                           [clock = services.clock] { return clock->now(); }))
    , m_transmitter(std::make_unique<Transmitter>(*m_controller, *m_log))
    , m_notSent(std::make_unique<NotSentNotices>(*m_log))
    , m_schedule(std::make_unique<ScheduleModel>()) {
    m_journal->record(JournalEvent::Started(QDir::toNativeSeparators(services.stateFolder)));
    m_serial->port()->setObjectName(QStringLiteral("MSComm"));
    m_network->socket()->setObjectName(QStringLiteral("网络Client"));
    m_controls = LayOutMainWindow(this);
    m_controls.schedule->setModel(m_schedule.get());
    m_gatherer = std::make_unique<ReceiveGatherer>(*m_controls.receiveTimer,
                                                   [this] { m_serial->passOnWaitingBytes(); });
    m_commands = std::make_unique<OperatorCommands>(m_controls, *m_transmitter, *m_controller);
    m_runner = std::make_unique<ScheduleRunner>(
        *m_schedule, [this] { return m_transmitter->linkCarriesFrames(); },
        [this](const FrameBuilder &build, FrameOrigin origin) {
            return m_commands->head().sendWithAddress(build, origin);
        },
        [clock = services.clock] { return clock->now(); }, this);
    m_sessionEnd = new SessionEnd(this);
    QLineEdit *host = m_controls.host;
    const ScheduleModel *schedule = m_schedule.get();
    const StateStore::Content held{[host] { return host->text(); },
                                   [schedule] { return schedule->rowTexts(); },
                                   [schedule] { return schedule->ticks(); }};
    m_stateStore = std::make_unique<StateStore>(
        StateFolders{services.stateFolder, services.startingFolder}, services.userDataFolder,
        services.stateFileCodec, held, [clock = services.clock] { return clock->now(); }, this);
    connectEvents();
    // A joystick or gamepad and the direction keys hold the head moving as
    // the pad does.
    new JoystickDrive(m_commands->head(), m_commands->motion(), this);
    new KeyDrive(this, m_commands->motion());
    new LoginStartChoice(
        m_controls.startAtLogin, LoginStart(QCoreApplication::applicationFilePath()),
        [this](const QString &text) { message(text); }, this);
    Load();
    resumeLastRun();
    // Asked for from the rows as loaded on, once the window is out: the
    // hold is asked of the system's bus.
    if (SleepInhibitor *inhibitor = services.sleepInhibitor)
        FirstFrame::Then(this, this, [this, inhibitor] {
            new ScheduleSleepHold(*m_schedule, *inhibitor, *m_journal, this);
        });
}

MainWindow::~MainWindow() {
    delete m_about;
}

void MainWindow::connectEvents() {
    const MainWindowControls &c = m_controls;
    connect(c.exit, &QPushButton::clicked, this, &MainWindow::CmdExit);
    connect(c.about, &QPushButton::clicked, this, &MainWindow::showAbout);
    connect(c.scheduleHelp, &QPushButton::clicked, this, [this] { message(ScheduleHelpMessage); });
    connect(c.clearLog, &QPushButton::clicked, this, [this] {
        m_log->clear();
        if (m_serial->isOpen())
            m_serial->discardInput();
    });
    new LogPanel(*m_log, *c.display, this);
    connectLink();
    connectJournal();
    connectCommands();
    connectSchedule();
    connectStateFiles();
    connect(c.clockTimer, &QTimer::timeout, this, &MainWindow::TmrDateTimeTick);
    connect(m_sessionEnd, &SessionEnd::ending, this, &MainWindow::exitAtSystemRequest);
}

void MainWindow::connectLink() {
    const MainWindowControls &c = m_controls;
    connect(c.search, &QPushButton::clicked, this, &MainWindow::SearchSerialPorts);
    connect(c.connectButton, &QPushButton::clicked, this, &MainWindow::pressConnect);
    // The transport boxes run their handlers on every change of their
    // tick, the program's own included; the mirror of the view blocks that.
    connect(c.serialBox, &QCheckBox::toggled, m_controller.get(), &LinkController::serialClicked);
    connect(c.networkBox, &QCheckBox::toggled, m_controller.get(), &LinkController::networkClicked);
    connect(m_controller.get(), &LinkController::viewChanged, this, &MainWindow::showLinkView);
    // The head never moves on unseen once the program lets go of the link.
    connect(m_controller.get(), &LinkController::aboutToTakeDown, this,
            [this] { m_commands->motion().stopIfMoving(); });
    connect(m_controller.get(), &LinkController::message, this, &MainWindow::message);
    // A link that drops and comes back by itself goes on record, once each.
    connect(m_controller.get(), &LinkController::linkLost, this,
            [this](const QString &peer) { logLinkEvent(CommLog::LinkLostLabel, peer); });
    // A stop dropped while the link was away (a pad released meanwhile) goes
    // out first: the head has moved on unseen since.
    connect(m_controller.get(), &LinkController::linkRestored, this, [this](const QString &peer) {
        logLinkEvent(CommLog::LinkRestoredLabel, peer);
        m_commands->motion().stopIfMoving();
    });

    // Serial bytes are gathered for three ticks and then read as one chunk;
    // each TCP delivery is a chunk. Either reaches the decoder the same way.
    connect(m_serial.get(), &SerialLink::bytesWaiting, m_gatherer.get(),
            &ReceiveGatherer::dataReceived);
    connect(c.receiveTimer, &QTimer::timeout, m_gatherer.get(), &ReceiveGatherer::readTickDue);
    const DeviceLink *links[] = {m_serial.get(), m_network.get()};
    for (const DeviceLink *link : links)
        connect(link, &DeviceLink::dataArrived, this, &MainWindow::decodeChunk);
}

void MainWindow::connectCommands() {
    const MainWindowControls &c = m_controls;
    HeadCommands *head = &m_commands->head();
    HeadMotion *motion = &m_commands->motion();
    PositionCommands *position = &m_commands->position();
    // The commands are the connections' context: a button let go while the
    // window is being taken apart (a key held at the end) reaches nothing.
    QObject *commands = m_commands.get();
    const auto clicked = [commands](QPushButton *button, auto handler) {
        connect(button, &QPushButton::clicked, commands, handler);
    };
    using Field = CommandField;
    clicked(c.setPreset, [=] { head->sendWithNumber(Field::Preset, SetPresetFrame); });
    clicked(c.callPreset, [=] { head->sendWithNumber(Field::Preset, CallPresetFrame); });
    clicked(c.deletePreset, [=] { head->sendWithNumber(Field::Preset, DeletePresetFrame); });
    clicked(c.callTrack, [=] { head->sendWithNumber(Field::Track, CallTrackFrame); });
    clicked(c.stopTrack, [=] { head->sendWithAddress(StopFrame); });
    clicked(c.lampOn, [=] { head->sendWithAddress(LampOnFrame); });
    clicked(c.lampOff, [=] { head->sendWithAddress(LampOffFrame); });
    clicked(c.cruise, [=] { head->toggleCruise(); });
    clicked(c.sendAngles, [=] { position->startSendingAngles(); });
    clicked(c.queryPosition, [=] { position->startQueryingPosition(); });
    for (const PadButton &pad : c.pad) {
        const quint8 bits = pad.directionBits;
        connect(pad.button, &DirectionButton::held, commands, [=] { motion->padHeld(bits); });
        connect(pad.button, &DirectionButton::letGo, motion, &HeadMotion::padLetGo);
    }

    // A chosen entry, never typing: a typed number is only read by the
    // frames that follow.
    connect(c.address, &ChoiceList::chosen, m_commands.get(),
            &OperatorCommands::deviceNumberSelected);
    connect(c.cruiseMode, &ChoiceList::chosen, head, &HeadCommands::cruiseModeSelected);
    const std::pair<QComboBox *, Field> fields[] = {{c.address, Field::Address},
                                                    {c.panSpeed, Field::PanSpeed},
                                                    {c.tiltSpeed, Field::TiltSpeed},
                                                    {c.preset, Field::Preset},
                                                    {c.track, Field::Track}};
    for (const auto &[list, field] : fields) {
        connect(list, &QComboBox::editTextChanged, head,
                [=](const QString &text) { head->fieldEdited(field, text); });
    }
    connect(c.panAngle, &QLineEdit::textChanged, position,
            [=] { position->checkAngle(Field::PanAngle); });
    connect(c.tiltAngle, &QLineEdit::textChanged, position,
            [=] { position->checkAngle(Field::TiltAngle); });
    connect(m_commands.get(), &OperatorCommands::message, this, &MainWindow::message);
    // Whoever sent it, a command that went nowhere says so.
    m_transmitter->addObserver([this](const Frame &frame, FrameOrigin origin, SendOutcome outcome) {
        m_notSent->settled(frame, origin, outcome, linkBeingRebuilt(), m_services.clock->now());
    });

    connect(c.queryTimer, &QTimer::timeout, position, &PositionCommands::queryTimerTick);
    connect(c.angleTimer, &QTimer::timeout, position, &PositionCommands::angleTimerTick);
}

void MainWindow::connectSchedule() {
    connect(m_controls.schedule, &ScheduleList::rowDoubleClicked, this,
            &MainWindow::rowDoubleClicked);
    // Each action is named just before its frames: in the journal, and in
    // the log panel when it goes out late.
    connect(m_runner.get(), &ScheduleRunner::actionGoingOut, this, [this](const DueAction &due) {
        const QString content = DueActionContent(due, m_services.clock->now());
        if (!due.late) {
            m_journal->record(JournalEvent::ScheduledAction(content));
            return;
        }
        m_log->appendEntry(LateActionLabel, content);
        m_journal->record(JournalEvent::LateAction(content));
    });
    // The runner learns of the link from the controller. What fell due
    // while no link was up goes out once one is: queued, so that the
    // controller's handlers (the restored link's stop among them) have
    // finished when the frames go out.
    connect(m_controller.get(), &LinkController::stateChanged, m_runner.get(), [this] {
        if (!m_controller->linkUp())
            m_runner->linkWentDown();
    });
    connect(
        m_controller.get(), &LinkController::stateChanged, m_runner.get(),
        [this] {
            if (m_controller->linkUp())
                m_runner->linkCameUp();
        },
        Qt::QueuedConnection);
    connect(m_controller.get(), &LinkController::linkLost, m_runner.get(),
            &ScheduleRunner::linkFoundLost);
}

// What the state files hold lives in the address box and the schedule; the
// store writes each file soon after what it holds changes: a new address, a
// tick, a confirmed edit (the list's rows change then, never while the
// editor is being typed into).
void MainWindow::connectStateFiles() {
    const auto changed = [this] { m_stateStore->changed(); };
    connect(m_controls.host, &QLineEdit::textChanged, m_stateStore.get(), changed);
    const QAbstractItemModel *rows = m_schedule.get();
    connect(rows, &QAbstractItemModel::dataChanged, m_stateStore.get(), changed);
    connect(rows, &QAbstractItemModel::rowsInserted, m_stateStore.get(), changed);
    connect(rows, &QAbstractItemModel::rowsRemoved, m_stateStore.get(), changed);
    connect(m_stateStore.get(), &StateStore::originalKept, this, &MainWindow::showOriginalKept);
}

// ---- Start-up -------------------------------------------------------------

void MainWindow::Load() {
    const MainWindowControls &c = m_controls;
    CentreWindow(this);
    PlatformWindow::RemoveCloseAndMaximize(this);
    c.banner->setPixmap(QPixmap(QStringLiteral(":/images/bitmap102.png")));

    // The search that began with the window: its trial opens are done by now
    // or are waited for here, and its list is filled as the button fills it.
    fillPortList(m_startSearch->take());
    m_startSearch.reset();
    const StateStore::Loaded state = m_stateStore->load(ScheduleRowCount, c.host->maxLength());
    if (state.address)
        c.host->setText(*state.address);
    m_controller->setLinkActive(false);
    m_serial->ConfigureSerialPort(c.portList->currentText(), DeviceLine.speed, DeviceLine.parity,
                                  DeviceLine.dataBits, DeviceLine.stopBits);
    // 串口 ticked: Serial ready. The transport controls show the view this
    // announces.
    m_controller->serialClicked(true);
    c.display->setEnabled(false);

    c.address->setCurrentIndex(0);
    m_commands->deviceNumberSelected(0);
    c.preset->setCurrentIndex(0);
    c.track->setCurrentIndex(0);
    c.cruiseMode->setCurrentIndex(2);
    m_commands->head().cruiseModeSelected(2);
    c.cruiseMode->setEnabled(false);

    showSchedule(state.ticks, state.rows);
    m_stateStore->takeAsSaved();
    // Form2, loaded hidden with Check1 ticked, is built when it is first
    // needed: editor().

    c.clockTimer->start();
}

// After the state files: a run that ended without the operator's choice
// left its link and what fell due meanwhile to be taken up.
void MainWindow::resumeLastRun() {
    m_lastRun = new LastRun(
        QDir(m_services.stateFolder).filePath(RunRecordFileName), *m_controller, *m_runner,
        *m_schedule, [clock = m_services.clock] { return clock->now(); }, this);
    const std::optional<HeldLink> link = m_lastRun->resume();
    if (!link)
        return;
    if (link->kind == LinkKind::Serial)
        m_controls.portList->setCurrentText(link->peer);
    m_controller->rebuild(*link);
    if (m_controller->linkActive())
        m_linkJournal->resumed(link->kind == LinkKind::Network
                                   ? QStringLiteral("%1:%2").arg(link->peer).arg(DevicePort)
                                   : m_controller->peerAddress());
}

void MainWindow::SearchSerialPorts() {
    fillPortList(SerialLink::SearchSerialPorts());
}

void MainWindow::fillPortList(const QStringList &names) {
    m_controls.portList->clear();
    m_controls.portList->addItems(names);
    if (m_controls.portList->count() > 0)
        m_controls.portList->setCurrentIndex(0);
}

// The marks first, then the texts, as far as the files were read.
void MainWindow::showSchedule(const QList<bool> &ticks, const QList<std::optional<QString>> &rows) {
    for (int row = 0; row < ticks.size(); ++row)
        m_schedule->setTicked(row, ticks[row]);
    for (int row = 0; row < rows.size(); ++row) {
        // A line too long to be a row leaves the row as it was.
        if (rows[row])
            m_schedule->setRowText(row, *rows[row]);
    }
}

// ---- The window's life ----------------------------------------------------

void MainWindow::closeEvent(QCloseEvent *event) {
    // Only 退出程序 ends the program.
    if (m_exiting)
        event->accept();
    else
        event->ignore();
}

// Once a second, at its start: the texts change then, and the scheduler
// counts every second since its last tick, so a tick that comes late (a
// busy or suspended machine, a clock set) loses nothing.
void MainWindow::TmrDateTimeTick() {
    const QDateTime now = m_services.clock->now();
    m_controls.date->setText(now.toString(QStringLiteral("yyyy-MM-dd")));
    m_controls.time->setText(now.toString(QStringLiteral("HH:mm:ss")));
    if (!m_firstTickLogged) {
        m_firstTickLogged = true;
        qCDebug(lcClock) << "first tick";
    }
    m_runner->SchedulerTick(now);
    if (!m_exiting)
        m_controls.clockTimer->start(MillisecondsToNextSecond(m_services.clock->msecsSinceEpoch()));
}

AboutWindow *MainWindow::aboutWindow() const {
    return m_about;
}

void MainWindow::showAbout() {
    if (!m_about) {
        // Without an owner: it neither stays above nor hides with the main window.
        m_about = new AboutWindow;
        CentreWindow(m_about);
    }
    m_about->loadPicture();
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

void MainWindow::message(const QString &text) {
    m_services.messages->show(this, text);
}

void MainWindow::CmdExit() {
    runExit([this](const QString &text) { message(text); }, false);
}

void MainWindow::exitAtSystemRequest() {
    runExit(ReportOnStandardError, true);
    // The operator's exit may be waiting on its box: the system does not wait.
    endProgram();
}

// Runs once, whoever asks and however often: a second request while the
// first one's box is up must neither save again nor show another box.
void MainWindow::runExit(const std::function<void(const QString &)> &report, bool bySystem) {
    if (m_exitStarted)
        return;
    m_exitStarted = true;
    // A full day's journal still says how the program ended.
    m_journal->beginEnding();
    m_commands->motion().stopIfMoving();
    // With the link as it is before it goes: the next start takes it up
    // after the system's end, not after the operator's.
    m_lastRun->end(bySystem ? RunRecord::Ending::System : RunRecord::Ending::Operator);
    // Both transports closed, and no rebuild of a lost link follows.
    m_controller->setLinkActive(false);
    const QStringList failed = m_stateStore->saveAll();
    for (const QString &name : {AddressFileName, RowsFileName, FlagsFileName})
        m_journal->record(JournalEvent::Saved(name, !failed.contains(name)));
    if (!failed.isEmpty())
        report(QStringLiteral("以下文件未能保存：%1").arg(failed.join(QStringLiteral("、"))));
    if (m_editor)
        m_editor->close();
    endProgram();
}

void MainWindow::endProgram() {
    if (m_exiting)
        return;
    m_exiting = true;
    // No handler runs and no timer fires any more.
    for (QTimer *timer : findChildren<QTimer *>())
        timer->stop();
    m_network->disconnect(this);
    m_serial->disconnect();
    // Written out before the state folder is let go to another copy.
    m_journal->record(JournalEvent::Ended());
    m_journal->close();
    if (m_services.endProgram)
        m_services.endProgram();
}

void MainWindow::comeForward() {
    m_journal->record(JournalEvent::AnotherCopyStarted());
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    // A box that waits for the operator stays in front of its window.
    if (QWidget *box = QApplication::activeModalWidget()) {
        box->raise();
        box->activateWindow();
    }
}

// ---- Link -----------------------------------------------------------------

void MainWindow::showLinkView(const LinkView &view) {
    const MainWindowControls &c = m_controls;
    const QSignalBlocker serialBlock(c.serialBox);
    const QSignalBlocker networkBlock(c.networkBox);
    c.serialBox->setChecked(view.serialTicked);
    c.networkBox->setChecked(view.networkTicked);
    c.serialBox->setEnabled(view.serialBoxEnabled);
    c.networkBox->setEnabled(view.networkBoxEnabled);
    c.search->setEnabled(view.searchEnabled);
    c.portList->setEnabled(view.portListEnabled);
    c.host->setEnabled(view.hostEnabled);
    c.switchOn->setVisible(view.switchOn);
    c.switchOff->setVisible(!view.switchOn);
    c.connectButton->setText(view.caption);
    const StatusText status = LinkStatusText(view.status);
    c.status->showStatus(status.before, status.peer, status.after);
}

void MainWindow::pressConnect() {
    m_controller->press(m_controls.portList->currentText(), m_controls.host->text());
}

void MainWindow::logLinkEvent(const QString &label, const QString &peer) {
    const QString time = m_services.clock->now().toString(QStringLiteral("HH:mm:ss"));
    m_log->appendNotice(label, peer + QStringLiteral("，") + time);
}

bool MainWindow::linkBeingRebuilt() const {
    const LinkController::State state = m_controller->state();
    return state == LinkController::State::SerialRebuilding ||
           state == LinkController::State::NetworkRebuilding;
}

// ---- Commands and feedback ------------------------------------------------

const Frame &MainWindow::commandFrame() const {
    return m_commands->head().commandFrame();
}

bool MainWindow::autoCruiseActive() const {
    return m_commands->head().autoCruiseActive();
}

int MainWindow::receiveTickCount() const {
    return m_gatherer->count();
}

int MainWindow::setAngleTickCount() const {
    return m_commands->position().setAngleTickCount();
}

int MainWindow::queryTickCount() const {
    return m_commands->position().queryTickCount();
}

void MainWindow::RtimerTick() {
    m_gatherer->tick();
}

void MainWindow::AngleGetFromEnquipmentTimerTick() {
    m_commands->position().queryTimerTick();
}

void MainWindow::AngleToEnquipmentTimerTick() {
    m_commands->position().angleTimerTick();
}

void MainWindow::decodeChunk(const QByteArray &chunk) {
    // A chunk of megabytes would be emptied from the log at once: its text
    // is built only as far as the log could keep it.
    if (const auto entry = DecodeReply(chunk, m_log->contentRoom(CommLog::ReceivedLabel)))
        m_log->appendEntry(entry->label, entry->content);
    // The journal keeps a long chunk's beginning and its length.
    const QByteArray shown = chunk.first(qMin(chunk.size(), JournalEvent::ReplyBytesShown));
    if (const auto entry = DecodeReply(shown))
        m_journal->record(
            JournalEvent::Received(entry->label, entry->content, chunk.size() - shown.size()));
}

// ---- Journal -------------------------------------------------------------
// What reaches the journal from the window's parts; the reply, the saves and
// the end are recorded where they happen.

void MainWindow::connectJournal() {
    m_transmitter->addObserver([this](const Frame &frame, FrameOrigin origin, SendOutcome outcome) {
        if (outcome == SendOutcome::Sent)
            m_journal->record(JournalEvent::Sent(frame, origin));
    });
    // In a place of its own: the status box is the link's.
    connect(m_journal.get(), &Journal::unwritable, this, [this](const QString &folder) {
        m_controls.journalNotice->showStatus(QStringLiteral("日志无法写入："),
                                             QDir::toNativeSeparators(folder));
        m_controls.journalNotice->show();
    });
    // The take-down comes after the link's own handlers of aboutToTakeDown:
    // the stop that goes out before it is journalled on that link.
    const LinkController *link = m_controller.get();
    LinkJournal *record = m_linkJournal.get();
    const auto journalled = [this, link, record](auto signal,
                                                 void (LinkJournal::*line)(const QString &)) {
        connect(link, signal, this, [link, record, line] { (record->*line)(link->peerAddress()); });
    };
    journalled(&LinkController::linkConnected, &LinkJournal::connected);
    journalled(&LinkController::linkLost, &LinkJournal::lost);
    journalled(&LinkController::linkRestored, &LinkJournal::restored);
    journalled(&LinkController::linkTakenDown, &LinkJournal::takenDown);
}

// ---- Schedule -------------------------------------------------------------

// Form2 as the load sequence leaves it, built when it is first shown or
// asked for.
ScheduleEditor &MainWindow::editor() {
    if (!m_editor) {
        m_editor = new ScheduleEditor(*m_schedule, this);
        m_editor->setWindowFlag(Qt::Window);
        connect(m_editor, &ScheduleEditor::confirmed, this, &MainWindow::editorConfirmed);
        // The editor's warnings belong to the editor: the operator goes on
        // typing there once the box is closed.
        connect(m_editor, &ScheduleEditor::message, this,
                [this](const QString &text) { m_services.messages->show(m_editor, text); });
        m_editor->modeBox(0)->setChecked(true);
    }
    return *m_editor;
}

void MainWindow::rowDoubleClicked(int row) {
    m_Shuangjihang = row;
    editor().editRow(row);
}

void MainWindow::editorConfirmed() {
    m_editor->writeRow(m_Shuangjihang);
}

// The log panel says where a file's original was kept; a path too long for
// even an empty log is shown by its name.
void MainWindow::showOriginalKept(const QString &path) {
    const QString label = QStringLiteral("已保留原文件：");
    QString shown = QDir::toNativeSeparators(path);
    if (CommLog::roomInEmptyLog(label) < shown.size())
        shown = QFileInfo(path).fileName();
    m_log->appendNotice(label, shown);
}

} // namespace tarvelo
