#include "link/seriallink.h"

#include "link/portnames.h"

#include <optional>

namespace tarvelo {

namespace {

struct LineSettings {
    qint32 baudRate = 0;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
};

std::optional<QSerialPort::Parity> ParityFromLetter(const QString &parity) {
    switch (parity.left(1).toUpper().front().unicode()) {
    case u'N':
        return QSerialPort::NoParity;
    case u'E':
        return QSerialPort::EvenParity;
    case u'O':
        return QSerialPort::OddParity;
    case u'M':
        return QSerialPort::MarkParity;
    case u'S':
        return QSerialPort::SpaceParity;
    default:
        return std::nullopt;
    }
}

std::optional<QSerialPort::StopBits> StopBitsFromText(const QString &stopBits) {
    if (stopBits == u"1")
        return QSerialPort::OneStop;
    if (stopBits == u"1.5")
        return QSerialPort::OneAndHalfStop;
    if (stopBits == u"2")
        return QSerialPort::TwoStop;
    return std::nullopt;
}

std::optional<LineSettings> ParseLineSettings(const QString &speed, const QString &parity,
                                              const QString &dataBits, const QString &stopBits) {
    bool speedOk = false;
    bool bitsOk = false;
    const int baudRate = speed.toInt(&speedOk);
    const int bits = dataBits.toInt(&bitsOk);
    const auto parityValue = parity.isEmpty() ? std::nullopt : ParityFromLetter(parity);
    const auto stopValue = StopBitsFromText(stopBits);
    if (!speedOk || baudRate <= 0 || !bitsOk || bits < 5 || bits > 8 || !parityValue || !stopValue)
        return std::nullopt;
    return LineSettings{baudRate, *parityValue, QSerialPort::DataBits(bits), *stopValue};
}

} // namespace

SerialLink::SerialLink(QObject *parent)
    : DeviceLink(parent)
    , m_device(PortNames::DeviceFor(PortNames::DefaultPortName()))
    , m_displayName(PortNames::DisplayName(PortNames::DefaultPortName())) {
    m_port.setPortName(m_device);
    connect(&m_port, &QSerialPort::readyRead, this, [this] {
        if (!m_pulling)
            emit bytesWaiting();
    });
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialLink::onPortError);
}

QStringList SerialLink::SearchSerialPorts() {
    return SearchAmong(PortNames::Candidates());
}

QStringList SerialLink::SearchAmong(const QStringList &names) {
    QStringList found;
    for (const QString &name : names) {
        const QString device = PortNames::DeviceFor(name);
        QSerialPort trial;
        trial.setPortName(device);
        if (trial.open(QIODevice::ReadWrite)) {
            trial.close();
            found << name;
        } else if (PortNames::HeldByAnotherProgram(device, trial.error())) {
            found << name;
        }
    }
    return found;
}

void SerialLink::ConfigureSerialPort(const QString &name, const QString &speed,
                                     const QString &parity, const QString &dataBits,
                                     const QString &stopBits) {
    if (!SetSerialPortSettings(name, speed, parity, dataBits, stopBits))
        return;
    // The device was built for 100-byte buffers in both directions. A read
    // buffer of that size here would hold bytes back in the system until
    // the next read, so the port's own buffer stays unbounded: every read
    // returns all bytes that wait, and each arrival is announced at once.
    m_port.setReadBufferSize(0);
    // The port is normally closed at this point; there is nothing to discard.
    if (m_port.isOpen())
        m_port.clear(QSerialPort::AllDirections);
}

bool SerialLink::SetSerialPortSettings(const QString &name, const QString &speed,
                                       const QString &parity, const QString &dataBits,
                                       const QString &stopBits) {
    const QString device = PortNames::DeviceFor(name);
    if (device.isEmpty())
        return false;
    m_device = device;
    m_opened.reset();
    m_displayName = PortNames::DisplayName(name);
    m_port.setPortName(device);

    const auto settings = ParseLineSettings(speed, parity, dataBits, stopBits);
    if (!settings)
        return false;
    const bool applied =
        m_port.setBaudRate(settings->baudRate) && m_port.setParity(settings->parity) &&
        m_port.setDataBits(settings->dataBits) && m_port.setStopBits(settings->stopBits) &&
        m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!applied)
        return false;
    m_lineSettings = QStringList{speed, parity.left(1), dataBits, stopBits}.join(u',');
    return true;
}

SerialLink::OpenResult SerialLink::open() {
    if (m_port.isOpen())
        return OpenResult::Opened;
    m_port.clearError();
    if (PortNames::KnownMissing(m_device)) {
        m_openError = QSerialPort::DeviceNotFoundError;
        return OpenResult::Failed;
    }
    // Seen before the open: the device that the open then takes.
    std::optional<PortSighting> sighting = SightPort(m_device);
    if (m_port.open(QIODevice::ReadWrite)) {
        ++m_generation;
        m_opened = std::move(sighting);
        return OpenResult::Opened;
    }
    const QSerialPort::SerialPortError error = m_port.error();
    m_openError = error;
    m_port.clearError();
    if (PortNames::HeldByAnotherProgram(m_device, error))
        return OpenResult::Busy;
    if (PortNames::MayNotBeOpenedByThisUser(m_device, error))
        return OpenResult::NotAllowed;
    return OpenResult::Failed;
}

SerialLink::ReopenResult SerialLink::reopen() {
    if (m_port.isOpen())
        return ReopenResult::Opened;
    // A port not opened in this run (taken up from the run before) has
    // nothing to be told apart from; but a pseudo-terminal's number may
    // have gone to another program meanwhile.
    const std::optional<PortSighting> now = SightPort(m_device);
    const ReopenVerdict verdict = m_opened ? MayReopen(*m_opened, now)
                                  : now && now->identity.pseudoTerminal && !now->viaLink
                                      ? ReopenVerdict::Never
                                      : ReopenVerdict::Open;
    if (verdict == ReopenVerdict::Never)
        return ReopenResult::Never;
    if (verdict == ReopenVerdict::NotYet)
        return ReopenResult::NotYet;
    return open() == OpenResult::Opened ? ReopenResult::Opened : ReopenResult::NotYet;
}

bool SerialLink::mayComeBack() const {
    return !m_opened || MayReopen(*m_opened, std::nullopt) != ReopenVerdict::Never;
}

void SerialLink::close() {
    if (!m_port.isOpen())
        return;
    ++m_generation;
    m_port.close();
    m_port.clearError();
}

bool SerialLink::send(const QByteArray &bytes) {
    if (!m_port.isOpen() || m_port.write(bytes) != bytes.size())
        return false;
    // Hand the bytes to the system now rather than on the next return to
    // the event loop: a close right after a send (a stop at exit) keeps them.
    m_port.flush();
    return true;
}

QByteArray SerialLink::readAll() {
    if (!m_port.isOpen())
        return QByteArray();
    pullWaitingBytes();
    return m_port.readAll();
}

void SerialLink::passOnWaitingBytes() {
    if (!m_port.isOpen())
        return;
    emit dataArrived(readAll());
}

void SerialLink::discardInput() {
    if (m_port.isOpen())
        m_port.clear(QSerialPort::Input);
}

void SerialLink::pullWaitingBytes() {
    // The port reads from the system only when its notifier fires, so bytes
    // that arrived since then are still outside its buffer. A zero wait takes
    // them in without blocking; the announcement it makes is not passed on,
    // as the caller is reading already. A few rounds are enough for any
    // line speed; the bound keeps a flooding peer from holding us here.
    constexpr int MaxRounds = 16;
    m_pulling = true;
    for (int round = 0; round < MaxRounds && m_port.isOpen() && m_port.waitForReadyRead(0);
         ++round) {
    }
    m_pulling = false;
}

void SerialLink::onPortError(QSerialPort::SerialPortError error) {
    const bool failedUnderneath = error == QSerialPort::ReadError ||
                                  error == QSerialPort::WriteError ||
                                  error == QSerialPort::ResourceError;
    if (!failedUnderneath || !m_port.isOpen() || m_lossPending)
        return;
    // The port keeps reporting until it is closed, but it must not be closed
    // from inside its own notification; close it once control has left it.
    m_lossPending = true;
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this, [this, generation] { finishLoss(generation); }, Qt::QueuedConnection);
}

void SerialLink::finishLoss(quint64 generation) {
    m_lossPending = false;
    if (generation != m_generation || !m_port.isOpen())
        return; // closed (and maybe opened again) on purpose meanwhile
    close();
    emit lost();
}

} // namespace tarvelo
