/*
 * Turns button presses, timer ticks and due schedule rows into command frames for a pan and tilt
 * device, and what comes back over the serial port or the network into log text. The constructor
 * makes the links and the controls, then the connections, and loads the saved state last, as that
 * load counts on handlers being connected. Frames leave through SendFrame; replies from both links
 * meet in decodeChunk and reach the display through the log's signal. The clock tick writes the
 * time label and then runs the schedule from that label's text. An exit closes the links and saves
 * the files before endProgram stops the timers.
 */
#include "main_window.h"

#include "aboutwindow.h"
#include "clock.h"
#include "directionbutton.h"
#include "operatormessages.h"
#include "platformwindow.h"
#include "sessionend.h"

#include "feedback/angles.h"
#include "feedback/pacedsequence.h"
#include "feedback/replydecoder.h"
#include "link/linkcontroller.h"
#include "link/networklink.h"
#include "link/seriallink.h"
#include "protocol/commlog.h"
#include "protocol/texttobyte.h"
#include "protocol/transmitter.h"
#include "schedule/scheduleeditor.h"
#include "schedule/schedulefiles.h"
#include "schedule/schedulelist.h"
#include "schedule/schedulemodel.h"
#include "schedule/scheduler.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

// With the threshold at warning, the debug line of the first tick stays silent unless a logging
// rule turns this category on.
Q_LOGGING_CATEGORY(lcClock, "tarvelo.clock", QtWarningMsg)

namespace tarvelo {

namespace {

const QString InvalidFieldTip = QStringLiteral("请输入 0 到 255 之间的整数");
const QString NotConnectedMessage = QStringLiteral("请先连接设备再操作!");
const QString ScheduleHelpMessage =
    QStringLiteral("自动巡航模式的定时设置，必须在“英文输入法”下设置时间,格式如下：12:12:12");
const QString PanRangeMessage = QStringLiteral("角度范围：0-360，请输入正确的角度");
const QString TiltRangeMessage = QStringLiteral("角度范围：0-180，请输入正确的角度");
const QString CruiseStartCaption = QStringLiteral("自动  巡航");
const QString CruiseCancelCaption = QStringLiteral("取消  巡航");

// A field whose text is no frame byte is marked until it is one again.
void markField(QComboBox *field, bool invalid) {
    // A field never marked has no such property, which reads as false, so it counts as valid.
    // Leaving early spares a new style sheet at every send, since each read of a field comes
    // through here.
    if (field->property("invalid").toBool() == invalid)
        return;
    field->setProperty("invalid", invalid);
    field->setStyleSheet(invalid ? QStringLiteral("QComboBox { background: #ffb0b0; }")
                                 : QString());
    field->setToolTip(invalid ? InvalidFieldTip : QString());
}

} // namespace

// The controller holds on to both links and the transmitter is built from the controller, the
// links and the log. Members are built in the order the class declares them, not in the order of
// this list, so the declarations must keep log, links, controller, transmitter in that order.
MainWindow::MainWindow(const MainWindowServices &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_log(std::make_unique<CommLog>())
    , m_serial(std::make_unique<SerialLink>())
    , m_network(std::make_unique<NetworkLink>())
    , m_controller(std::make_unique<LinkController>(*m_serial, *m_network))
    , m_transmitter(std::make_unique<Transmitter>(*m_controller, *m_serial, *m_network, *m_log)) {
    m_serial->port()->setObjectName(QStringLiteral("MSComm"));
    m_network->socket()->setObjectName(QStringLiteral("网络Client"));
    // Must come before the sequences below, which dereference the timers.
    buildWindow();
    m_gatherer = std::make_unique<ReceiveGatherer>(*m_receiveTimer, [this] { readSerialChunk(); });
    // Each step reads its box when it runs, not when the button is pressed: an angle edited
    // between the two steps goes out as edited.
    m_angleSequence = std::make_unique<PacedSequence>(
        *m_angleTimer, [this] { sendAngle(m_panAngle, SetPanPositionFrame); },
        [this] { sendAngle(m_tiltAngle, SetTiltPositionFrame); });
    m_querySequence = std::make_unique<PacedSequence>(
        *m_queryTimer, [this] { sendWithAddress(QueryPanFrame); },
        [this] { sendWithAddress(QueryTiltFrame); });
    m_editor = new ScheduleEditor(this);
    // The flag makes a widget that has a parent a window of its own, rather than a control drawn
    // inside this one.
    m_editor->setWindowFlag(Qt::Window);
    m_sessionEnd = new SessionEnd(this);
    connectEvents();
    Load();
}

// The About window is made without a parent, so no other object deletes it. If it was never opened
// the pointer is null, and the delete does nothing.
MainWindow::~MainWindow() {
    delete m_about;
}

void MainWindow::connectEvents() {
    // Finds a button by its object name, so the names here must match those given when the window
    // is built. A name that is not found yields a null sender: Qt prints a warning at run time and
    // the button does nothing, with no error from the compiler.
    auto clicked = [this](const QString &name, auto handler) {
        connect(findChild<QPushButton *>(name), &QPushButton::clicked, this, handler);
    };
    clicked(QStringLiteral("CmdExit"), [this] { CmdExit(); });
    clicked(QStringLiteral("CmdAbout"), [this] { showAbout(); });
    clicked(QStringLiteral("定时配置说明"), [this] { message(ScheduleHelpMessage); });
    clicked(QStringLiteral("CmdClearReceive"), [this] {
        m_log->clear();
        // Bytes that came in before the press go too; left in the port, they would be read later
        // and turn up in the log just cleared.
        if (m_serial->isOpen())
            m_serial->discardInput();
    });
    clicked(QStringLiteral("搜索"), [this] { SearchSerialPorts(); });
    clicked(QStringLiteral("连接And断开连接"), [this] { pressConnect(); });
    clicked(QStringLiteral("设置"), [this] { sendWithNumber(m_preset, SetPresetFrame); });
    clicked(QStringLiteral("调用"), [this] { sendWithNumber(m_preset, CallPresetFrame); });
    clicked(QStringLiteral("删除"), [this] { sendWithNumber(m_preset, DeletePresetFrame); });
    clicked(QStringLiteral("调用巡迹"), [this] { sendWithNumber(m_track, CallTrackFrame); });
    clicked(QStringLiteral("停止巡迹"), [this] { sendWithAddress(StopFrame); });
    clicked(QStringLiteral("开"), [this] { sendWithAddress(LampOnFrame); });
    clicked(QStringLiteral("关"), [this] { sendWithAddress(LampOffFrame); });
    clicked(QStringLiteral("中"), [this] { toggleCruise(); });
    clicked(QStringLiteral("确认发送角度"), [this] { m_angleSequence->start(); });
    clicked(QStringLiteral("查询位置"), [this] { m_querySequence->start(); });

    // The transport boxes run their handlers on every change of their
    // tick, the program's own included; the mirror of the view blocks that.
    connect(m_serialBox, &QCheckBox::toggled, m_controller.get(), &LinkController::serialClicked);
    connect(m_networkBox, &QCheckBox::toggled, m_controller.get(), &LinkController::networkClicked);
    connect(m_controller.get(), &LinkController::viewChanged, this, &MainWindow::showLinkView);
    connect(m_controller.get(), &LinkController::message, this, &MainWindow::message);

    // A chosen entry, never typing.
    connect(m_address, &QComboBox::activated, this, &MainWindow::deviceNumberSelected);
    connect(m_cruiseMode, &QComboBox::activated, this, &MainWindow::cruiseModeSelected);
    // This handler only takes a mark off. The mark is set when a field is read for a frame, so a
    // number still being typed is not flagged halfway.
    for (QComboBox *field : {m_address, m_panSpeed, m_tiltSpeed, m_preset, m_track}) {
        connect(field, &QComboBox::editTextChanged, this, [field](const QString &text) {
            if (field->property("invalid").toBool() && TextToByte(text))
                markField(field, false);
        });
    }

    connect(m_panAngle, &QLineEdit::textChanged, this,
            [this] { checkAngleBox(m_panAngle, PanMaximum, PanRangeMessage); });
    connect(m_tiltAngle, &QLineEdit::textChanged, this,
            [this] { checkAngleBox(m_tiltAngle, TiltMaximum, TiltRangeMessage); });

    connect(m_log.get(), &CommLog::textChanged, this, [this](const QString &text) {
        m_display->setPlainText(
            QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        // Replacing the whole text takes the view back to its start. The bar is moved after the
        // text is set, because its maximum is only then that of the new text.
        m_display->verticalScrollBar()->setValue(m_display->verticalScrollBar()->maximum());
    });

    // The two links differ here: the serial signal only tells the gatherer that bytes are there,
    // and readSerialChunk fetches them when the gatherer calls it, while a network chunk is
    // decoded as it arrives.
    connect(m_serial.get(), &SerialLink::dataReceived, m_gatherer.get(),
            &ReceiveGatherer::dataReceived);
    connect(m_network.get(), &NetworkLink::dataArrived, this, &MainWindow::decodeChunk);

    connect(m_schedule, &ScheduleList::rowDoubleClicked, this, &MainWindow::rowDoubleClicked);
    connect(m_editor, &ScheduleEditor::confirmed, this, &MainWindow::editorConfirmed);
    connect(m_editor, &ScheduleEditor::message, this, &MainWindow::message);

    connect(m_clockTimer, &QTimer::timeout, this, &MainWindow::TmrDateTimeTick);
    connect(m_receiveTimer, &QTimer::timeout, m_gatherer.get(), &ReceiveGatherer::tick);
    connect(m_queryTimer, &QTimer::timeout, m_querySequence.get(), &PacedSequence::tick);
    connect(m_angleTimer, &QTimer::timeout, m_angleSequence.get(), &PacedSequence::tick);
    connect(m_modeFollowUpTimer, &QTimer::timeout, this, &MainWindow::CommandApply3Tick);
    connect(m_stopFollowUpTimer, &QTimer::timeout, this, &MainWindow::CommandApply5Tick);

    connect(m_sessionEnd, &SessionEnd::ending, this, &MainWindow::exitAtSystemRequest);
}

// ---- Start-up -------------------------------------------------------------

void MainWindow::Load() {
    CentreWindow();
    PlatformWindow::RemoveCloseAndMaximize(this);
    m_banner->setPixmap(QPixmap(QStringLiteral(":/images/bitmap102.png")));

    SearchSerialPorts();
    // Without an address from the file, the host box keeps the text it was built with.
    if (auto address = LoadAddressFile(statePath(AddressFileName), m_services.stateFileCodec))
        m_host->setText(*address);
    m_controller->setLinkActive(false);
    // Comes after the search, as the port name is the list's current text, the first port found.
    m_serial->ConfigureSerialPort(m_portList->currentText(), QStringLiteral("9600"),
                                  QStringLiteral("N"), QStringLiteral("8"), QStringLiteral("1"));
    m_switchOn->hide();
    m_switchOff->show();
    // toggled is emitted only when the state changes, so this relies on the box having been clear
    // until now.
    m_serialBox->setChecked(true); // runs its handler: Serial ready
    m_networkBox->setChecked(false);
    m_host->setEnabled(false);
    m_portList->setEnabled(true);
    m_display->setEnabled(false);

    m_address->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which comes from the operator's choice alone, so
    // the handler is called by hand. While the network box is unticked it returns at once and
    // leaves the host as loaded.
    deviceNumberSelected(0);
    m_preset->setCurrentIndex(0);
    m_track->setCurrentIndex(0);
    m_cruiseMode->setCurrentIndex(2);
    // Called by hand for the same reason; entry 2 is the one that puts 63 into both speed fields.
    cruiseModeSelected(2);
    m_cruiseMode->setEnabled(false);

    loadStateFiles();
    m_editor->modeBox(0)->setChecked(true);

    // Started last, so that the first tick finds the rows and their ticks loaded.
    m_clockTimer->start();
}

void MainWindow::CentreWindow() {
    const QRect screen = this->screen()->geometry();
    const QSize outer = frameGeometry().size();
    // The screen's own corner counts when there are several: on a screen 1280 wide that begins at
    // x 1920, a window 800 wide goes to 1920 + (1280 - 800) / 2 = 2160.
    move(screen.x() + (screen.width() - outer.width()) / 2,
         screen.y() + (screen.height() - outer.height()) / 2);
}

void MainWindow::SearchSerialPorts() {
    // A new search replaces the list, and the choice goes back to the first port found, whatever
    // was chosen before.
    m_portList->clear();
    m_portList->addItems(SerialLink::SearchSerialPorts());
    if (m_portList->count() > 0)
        m_portList->setCurrentIndex(0);
}

void MainWindow::loadStateFiles() {
    const char *codec = m_services.stateFileCodec;
    // The loops run over what was read, so rows beyond the entries returned keep the tick and text
    // they have.
    const QList<bool> flags = LoadFlagsFile(statePath(FlagsFileName), ScheduleRowCount, codec);
    for (int row = 0; row < flags.size(); ++row)
        m_schedule->setTicked(row, flags[row]);
    const QList<FileLine> rows = LoadRowsFile(statePath(RowsFileName), ScheduleRowCount, codec);
    for (int row = 0; row < rows.size(); ++row) {
        // A line too long to be a row leaves the row as it was.
        if (rows[row])
            m_schedule->setRowText(row, *rows[row]);
    }
}

QString MainWindow::statePath(const QString &name) const {
    return QDir(m_services.stateFolder).filePath(name);
}

// ---- The window's life ----------------------------------------------------

void MainWindow::closeEvent(QCloseEvent *event) {
    // Only 退出程序 ends the program.
    if (m_exiting)
        event->accept();
    else
        event->ignore();
}

void MainWindow::TmrDateTimeTick() {
    // Read once for both labels: two readings around midnight could pair the old date with the new
    // time.
    const QDateTime now = m_services.clock->now();
    m_date->setText(now.toString(QStringLiteral("yyyy-MM-dd")));
    // This text is also what SchedulerTick hands to the scheduler, so it must be set before that
    // call, and a change of its format changes what the armed times are matched against.
    m_time->setText(now.toString(QStringLiteral("HH:mm:ss")));
    if (!m_firstTickLogged) {
        m_firstTickLogged = true;
        qCDebug(lcClock) << "first tick";
    }
    SchedulerTick();
}

AboutWindow *MainWindow::aboutWindow() const {
    return m_about;
}

void MainWindow::showAbout() {
    if (!m_about) {
        // Without an owner: it neither stays above nor hides with the main window.
        m_about = new AboutWindow;
        // Done only for a new window: one that is opened again is not moved back to the centre.
        m_about->centreOnScreen();
    }
    m_about->loadPicture();
    m_about->show();
    // show does nothing for a window that is already visible, perhaps behind others; these two
    // calls bring it to the front.
    m_about->raise();
    m_about->activateWindow();
}

void MainWindow::message(const QString &text) {
    m_services.messages->show(this, text);
}

void MainWindow::CmdExit() {
    runExit([this](const QString &text) { message(text); });
}

void MainWindow::exitAtSystemRequest() {
    // If no exit was under way, this does all the steps and the endProgram below finds its work
    // done. If one was, this returns at once and the endProgram below does the ending.
    runExit(ReportOnStandardError);
    // The operator's exit may be waiting on its box: the system does not wait.
    endProgram();
}

// Runs once, whoever asks and however often: a second request while the
// first one's box is up must neither save again nor show another box.
void MainWindow::runExit(const std::function<void(const QString &)> &report) {
    if (m_exitStarted)
        return;
    m_exitStarted = true;
    if (m_serial->isOpen())
        m_serial->close();
    m_network->close();
    const QStringList failed = saveStateFiles();
    if (!failed.isEmpty())
        report(QStringLiteral("以下文件未能保存：%1").arg(failed.join(QStringLiteral("、"))));
    m_editor->close();
    // When the system's request came while the box was up, the program's end has already run, and
    // this call returns at its first test.
    endProgram();
}

// Each file is tried whatever became of the one before, so one failure does not cost the others.
// The result names the files that failed and is empty when all were saved.
QStringList MainWindow::saveStateFiles() {
    const char *codec = m_services.stateFileCodec;
    QStringList failed;
    if (!SaveAddressFile(statePath(AddressFileName), m_host->text(), codec))
        failed << AddressFileName;
    if (!SaveRowsFile(statePath(RowsFileName), m_schedule->rowTexts(), codec))
        failed << RowsFileName;
    if (!SaveFlagsFile(statePath(FlagsFileName), m_schedule->ticks(), codec))
        failed << FlagsFileName;
    return failed;
}

void MainWindow::endProgram() {
    if (m_exiting)
        return;
    // From here on closeEvent accepts; until then it refuses every close, so the flag must be set
    // before the step that ends the application.
    m_exiting = true;
    // No handler runs and no timer fires any more.
    for (QTimer *timer : findChildren<QTimer *>())
        timer->stop();
    // The network link loses only its connections to this window. The serial link loses all of its
    // connections, because its data signal goes to the gatherer, which a disconnect from this
    // window would not reach.
    m_network->disconnect(this);
    m_serial->disconnect();
    if (m_services.endProgram)
        m_services.endProgram();
}

// ---- Link -----------------------------------------------------------------

void MainWindow::showLinkView(const LinkView &view) {
    // Both blockers last to the end of the method. Without them, setChecked would call back into
    // the controller while it is still announcing this view.
    const QSignalBlocker serialBlock(m_serialBox);
    const QSignalBlocker networkBlock(m_networkBox);
    m_serialBox->setChecked(view.serialTicked);
    m_networkBox->setChecked(view.networkTicked);
    m_serialBox->setEnabled(view.serialBoxEnabled);
    m_networkBox->setEnabled(view.networkBoxEnabled);
    m_search->setEnabled(view.searchEnabled);
    m_portList->setEnabled(view.portListEnabled);
    m_host->setEnabled(view.hostEnabled);
    m_switchOn->setVisible(view.switchOn);
    m_switchOff->setVisible(!view.switchOn);
    m_connect->setText(view.caption);
    m_status->setText(view.status);
}

void MainWindow::pressConnect() {
    m_controller->press(m_portList->currentText(), m_host->text());
}

// ---- Commands -------------------------------------------------------------

void MainWindow::SendFrame(const Frame &built) {
    // Builders fill bytes 0 to 5; the transmit path owns byte 6.
    std::copy_n(built.begin(), 6, m_commandFrame.begin());
    // The frame handed on is the window's own, so between sends it still holds bytes 0 to 5 of the
    // last command.
    m_transmitter->SendFrame(m_commandFrame);
}

// Reading and marking are one step: a field that yields no byte turns red as the command that
// needed it is dropped, and a good one loses its mark.
std::optional<quint8> MainWindow::fieldByte(QComboBox *field) {
    const std::optional<quint8> byte = TextToByte(field->currentText());
    markField(field, !byte);
    return byte;
}

std::optional<quint8> MainWindow::DeviceAddress() {
    return fieldByte(m_address);
}

// Without a valid address nothing is sent, and the marked field is the only sign of it; no box is
// shown.
void MainWindow::sendWithAddress(const std::function<Frame(quint8)> &build) {
    if (const auto address = DeviceAddress())
        SendFrame(build(*address));
}

void MainWindow::directionHeld(quint8 directionBits) {
    // Only the speeds the movement uses are read: the pan speed of an up
    // move cannot stop it.
    const auto speed = [this](bool used, QComboBox *field) {
        // A speed that is not used counts as 0 and its field is not marked: an up move sends pan 0
        // and the tilt field's value, a diagonal one reads both.
        return used ? fieldByte(field) : std::optional<quint8>(0);
    };
    // All the fields are read before the test below, so one press marks every bad field and not
    // just the first.
    const auto address = DeviceAddress();
    const auto pan = speed(directionBits & (DirLeft | DirRight), m_panSpeed);
    const auto tilt = speed(directionBits & (DirUp | DirDown), m_tiltSpeed);
    if (address && pan && tilt)
        SendFrame(MoveFrame(*address, directionBits, *pan, *tilt));
}

// A stop needs the address alone; a speed field that cannot be read does not hold it back.
void MainWindow::directionLetGo() {
    sendWithAddress(StopFrame);
}

// The number reaches the builder as typed, without the shift by one that SendModeFollowUp makes
// for tracks.
void MainWindow::sendWithNumber(QComboBox *field, Frame (*build)(quint8, quint8)) {
    const auto address = DeviceAddress();
    const auto number = fieldByte(field);
    if (address && number)
        SendFrame(build(*address, *number));
}

void MainWindow::toggleCruise() {
    // Tested before anything changes, so a refused press leaves the flag, the caption and the
    // direction buttons as they were.
    if (!m_controller->linkUp()) {
        message(NotConnectedMessage);
        return;
    }
    m_autoCruiseActive = !m_autoCruiseActive;
    m_cruise->setText(m_autoCruiseActive ? CruiseCancelCaption : CruiseStartCaption);
    for (DirectionButton *button : std::as_const(m_directionButtons))
        button->setEnabled(!m_autoCruiseActive);
    sendWithAddress(m_autoCruiseActive ? CruiseStartFrame : StopFrame);
}

void MainWindow::cruiseModeSelected(int index) {
    if (index == 2) {
        // Setting the text emits editTextChanged when it differs, so a mark left on a speed field
        // goes with the old text.
        m_panSpeed->setEditText(QStringLiteral("63"));
        m_tiltSpeed->setEditText(QStringLiteral("63"));
    }
}

void MainWindow::deviceNumberSelected(int index) {
    // The chosen number is written into the host address, which matters only for the network; on
    // the serial line it counts just as the address in the frames.
    if (!m_networkBox->isChecked())
        return;
    m_controller->deviceNumberSelected();
    const std::optional<quint8> number = TextToByte(m_address->itemText(index));
    if (!number)
        return;
    // A host text that cannot be read is left as the operator typed it.
    if (const auto host = ReplaceHostOctet(m_host->text(), *number))
        m_host->setText(*host);
}

// ---- Feedback -------------------------------------------------------------

int MainWindow::receiveTickCount() const {
    return m_gatherer->count();
}

int MainWindow::setAngleTickCount() const {
    return m_angleSequence->count();
}

int MainWindow::queryTickCount() const {
    return m_querySequence->count();
}

void MainWindow::RtimerTick() {
    m_gatherer->tick();
}

void MainWindow::AngleGetFromEnquipmentTimerTick() {
    m_querySequence->tick();
}

void MainWindow::AngleToEnquipmentTimerTick() {
    m_angleSequence->tick();
}

void MainWindow::readSerialChunk() {
    // The gatherer's call follows a timer, so it can come after the port was closed.
    if (!m_serial->isOpen())
        return;
    decodeChunk(m_serial->readAll());
}

void MainWindow::decodeChunk(const QByteArray &chunk) {
    // A chunk of megabytes would be emptied from the log at once: its text
    // is built only as far as the log could keep it.
    if (const auto entry = DecodeReply(chunk, m_log->contentRoom(CommLog::ReceivedLabel)))
        m_log->appendEntry(entry->label, entry->content);
}

void MainWindow::checkAngleBox(QLineEdit *box, double maximum, const QString &warning) {
    // Only a number out of range is refused while typing. Text that is not a number passes here,
    // and sendAngle then sends nothing for it.
    if (CheckAngleText(box->text(), maximum) != AngleCheck::OutOfRange)
        return;
    message(warning);
    // Clearing emits textChanged, so this method runs once more, nested, with the box empty.
    box->clear();
}

void MainWindow::sendAngle(QLineEdit *box, Frame (*build)(quint8, quint16)) {
    // A box that holds no number has no frame to send.
    const auto count = AngleTextToCount(box->text());
    // Tests whether there is a count, not whether it is zero: an angle that comes to a count of 0
    // is sent.
    if (!count)
        return;
    if (const auto address = DeviceAddress())
        SendFrame(build(*address, *count));
}

// ---- Schedule -------------------------------------------------------------

void MainWindow::rowDoubleClicked(int row) {
    // The editor does not carry the row itself; it is kept here until editorConfirmed asks for it.
    m_Shuangjihang = row;
    m_editor->showEditor();
}

void MainWindow::editorConfirmed() {
    const int row = m_Shuangjihang;
    const QString text = EditedRowText(row, m_editor->onTimeText(), m_editor->offTimeText(),
                                       m_editor->Yundongmoshi());
    // The list is given the step that stores the editor's times and runs it as part of the
    // replacement. The row is captured by value, so it stays the row this text was made for.
    m_schedule->replaceRow(row, text, [this, row] { m_editor->StoreEditorTimes(row); });
}

void MainWindow::SchedulerTick() {
    // The namespace is needed: inside the class the plain name finds this member, not the free
    // function. The ticks are asked for through the lambda, so the list's present state counts.
    const QList<ScheduleAction> actions =
        tarvelo::SchedulerTick(m_time->text(), m_editor->armedTimes(),
                               [this](int row) { return m_schedule->isTicked(row); });
    for (const ScheduleAction &action : actions) {
        // Kept in a member because the follow-up reads it after this tick is over. When several
        // actions fall in one tick, the follow-up uses the mode of the last.
        m_Moshi = LookupRowMode(m_schedule->rowText(action.row));
        if (action.kind == ScheduleAction::On)
            ScheduleOnAction();
        else
            ScheduleOffAction();
    }
}

void MainWindow::ScheduleOnAction() {
    sendScheduled(ScheduleOnFrame, m_modeFollowUpTimer);
}

// On and off have a timer each, so a pending follow-up of one kind does not keep the other from
// starting.
void MainWindow::ScheduleOffAction() {
    sendScheduled(ScheduleOffFrame, m_stopFollowUpTimer);
}

// The frame three times in a row, then the follow-up one second later.
void MainWindow::sendScheduled(Frame (*build)(quint8), QTimer *followUp) {
    for (int i = 0; i < 3; ++i)
        sendWithAddress(build);
    // A pending follow-up is not started again: it still comes once.
    if (!followUp->isActive())
        followUp->start();
}

void MainWindow::SendModeFollowUp(int mode) {
    // Modes count from 1 and tracks from 0: mode 1 calls track 0 and mode 8 calls track 7. Mode 9
    // starts the cruise, and any other value sends nothing.
    if (mode >= 1 && mode <= 8)
        sendWithAddress(
            [mode](quint8 address) { return CallTrackFrame(address, quint8(mode - 1)); });
    else if (mode == 9)
        sendWithAddress(CruiseStartFrame);
}

void MainWindow::SendStopFollowUp() {
    sendWithAddress(StopFrame);
}

void MainWindow::CommandApply3Tick() {
    SendModeFollowUp(m_Moshi);
    // Stopping the timer keeps the follow-up to one, and makes it inactive again so that the next
    // on action can start it.
    m_modeFollowUpTimer->stop();
}

void MainWindow::CommandApply5Tick() {
    SendStopFollowUp();
    // As above, for the next off action.
    m_stopFollowUpTimer->stop();
}

} // namespace tarvelo
