/*
 * Drives SerialLink against real pseudo-terminals: the link opens the slave end as its device,
 * while the test plays the far device through the master end. A new pair and a new, unconfigured
 * link are made before each test, which then configures and opens the link as it needs and checks
 * bytes, signals or results. Where the port object's own word is not enough, the tests ask the
 * system instead, through termios, FIONREAD, inotify or a probe process run as another user. The
 * last tests cover how a device is recognised and when a lost port may be opened again.
 */
#include "asnobody.h"

#include "link/portidentity.h"
#include "link/portnames.h"
#include "link/portsearch.h"
#include "link/seriallink.h"
#include "pty.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <vector>

using namespace tarvelo;
using namespace tarvelo::testing;
using OpenResult = SerialLink::OpenResult;

namespace {

// Gives the link a device at 9600,N,8,1 and returns whether the link took it. Opening is a
// separate step, so a test can tell refused settings from a failed open.
bool Configure(SerialLink &link, const QString &name) {
    return link.SetSerialPortSettings(name, QStringLiteral("9600"), QStringLiteral("N"),
                                      QStringLiteral("8"), QStringLiteral("1"));
}

// A second port object on the device, as another program would hold it.
std::unique_ptr<QSerialPort> Hold(const QString &device) {
    // The returned pointer owns the open port, so the device stays held until the pointer goes out
    // of scope; null tells the caller that the open failed.
    auto holder = std::make_unique<QSerialPort>(device);
    return holder->open(QIODevice::ReadWrite) ? std::move(holder) : nullptr;
}

// Bytes waiting in the system for the port, not yet taken by it.
int WaitingInSystem(QSerialPort &port) {
    // Starts at zero so that a failed ioctl reads as nothing waiting, and the loops that poll this
    // run into their limit instead of ending on a random value.
    int count = 0;
    ioctl(int(port.handle()), FIONREAD, &count);
    return count;
}

} // namespace

class SerialLinkTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opensAtTheLineSettingsItWasGiven();
    void settingsThatCannotBeReadAreRefused_data();
    void settingsThatCannotBeReadAreRefused();
    void aRefusedNameKeepsThePortItHeld();
    void openTellsBusyFromEveryOtherFailure_data();
    void openTellsBusyFromEveryOtherFailure();
    void aDeviceTheUserMayNotOpenIsNotAllowedRatherThanBusy();
    void aMissingDeviceIsTriedWithoutWritingALockFile();
    void searchListsFreeAndHeldPortsOnlyAndOpensNothing();
    void searchOnAThreadOfItsOwnFindsTheSameQuietlyAndOnce();
    void framesGoOutUnchangedAndArrivalsAreAnnounced();
    void readTakesEveryWaitingByteEvenBeyondAHundred();
    void waitingBytesAreHandedOnAsOneChunk();
    void discardDropsUnreadBytes();
    void farEndGoneClosesThePortAndReportsLossOnce();
    void closingOnPurposeIsNoLoss();
    void aDeviceIsKnownByWhatItIsRatherThanByItsName();
    void aLostPortIsOpenedAgainOnlyWhileItsNameNamesItsDevice_data();
    void aLostPortIsOpenedAgainOnlyWhileItsNameNamesItsDevice();

private:
    // Declared before the link, and so destroyed after it if the members go on their own; cleanup
    // keeps the same order.
    std::unique_ptr<PtyPair> m_pty;
    std::unique_ptr<SerialLink> m_link;
};

void SerialLinkTest::init() {
    m_pty = std::make_unique<PtyPair>();
    // A check that fails in init keeps Qt Test from running the test function, so no test meets a
    // broken pair or a null link.
    QVERIFY(m_pty->ok());
    m_link = std::make_unique<SerialLink>();
}

void SerialLinkTest::cleanup() {
    // The link goes first: if the master closed before it, a port still open would see its far end
    // vanish while being torn down.
    m_link.reset();
    m_pty.reset();
}

void SerialLinkTest::opensAtTheLineSettingsItWasGiven() {
    QVERIFY(Configure(*m_link, m_pty->slavePath()));
    QCOMPARE(m_link->open(), OpenResult::Opened);
    QVERIFY(m_link->isOpen());
    QCOMPARE(m_link->displayName(), PortNames::DisplayName(m_pty->slavePath()));
    // On Linux the slave is /dev/pts/N, and the name shown leaves out /dev/, as in pts/3.
    QVERIFY(m_link->displayName().startsWith(QStringLiteral("pts/")));
    QCOMPARE(m_link->lineSettings(), QStringLiteral("9600,N,8,1"));

    // What the terminal itself was set to, not what the port object says.
    termios settings{};
    QCOMPARE(tcgetattr(int(m_link->port()->handle()), &settings), 0);
    QCOMPARE(cfgetospeed(&settings), speed_t(B9600));
    QCOMPARE(cfgetispeed(&settings), speed_t(B9600));
    // CSIZE masks the bits for the character size, so this holds only for exactly eight data bits.
    QCOMPARE(settings.c_cflag & CSIZE, tcflag_t(CS8));
    // All three bits clear mean no parity, one stop bit and no hardware flow control.
    QCOMPARE(settings.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    QCOMPARE(settings.c_lflag & (ICANON | ECHO), tcflag_t(0)); // raw bytes
    // With these set, the terminal would swallow 0x11 and 0x13 as flow control or turn 0x0D into
    // 0x0A inside a binary frame.
    QCOMPARE(settings.c_iflag & (IXON | IXOFF | ICRNL), tcflag_t(0));
}

void SerialLinkTest::settingsThatCannotBeReadAreRefused_data() {
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("parity");
    QTest::addColumn<QString>("dataBits");
    QTest::addColumn<QString>("stopBits");
    QTest::addColumn<QString>("lineSettings"); // empty: refused

    QTest::newRow("usual") << "9600"
                           << "N"
                           << "8"
                           << "1"
                           << "9600,N,8,1";
    // A whole word is accepted for the parity, but the link reports it as one letter: Even comes
    // back as E.
    QTest::newRow("parity by its first letter") << "4800"
                                                << "Even"
                                                << "7"
                                                << "2"
                                                << "4800,E,7,2";
    // From here on each row spoils just one field of the usual row, so a refusal can only come
    // from that field.
    QTest::newRow("speed not a number") << "fast"
                                        << "N"
                                        << "8"
                                        << "1"
                                        << "";
    QTest::newRow("speed zero") << "0"
                                << "N"
                                << "8"
                                << "1"
                                << "";
    QTest::newRow("unknown parity") << "9600"
                                    << "X"
                                    << "8"
                                    << "1"
                                    << "";
    QTest::newRow("no parity text") << "9600"
                                    << ""
                                    << "8"
                                    << "1"
                                    << "";
    QTest::newRow("nine data bits") << "9600"
                                    << "N"
                                    << "9"
                                    << "1"
                                    << "";
    QTest::newRow("three stop bits") << "9600"
                                     << "N"
                                     << "8"
                                     << "3"
                                     << "";
}

void SerialLinkTest::settingsThatCannotBeReadAreRefused() {
    QFETCH(QString, speed);
    QFETCH(QString, parity);
    QFETCH(QString, dataBits);
    QFETCH(QString, stopBits);
    QFETCH(QString, lineSettings);

    const bool accepted =
        m_link->SetSerialPortSettings(m_pty->slavePath(), speed, parity, dataBits, stopBits);
    QCOMPARE(accepted, !lineSettings.isEmpty());
    if (accepted)
        QCOMPARE(m_link->lineSettings(), lineSettings);
    // The name was taken before the settings were looked at.
    QCOMPARE(m_link->displayName(), PortNames::DisplayName(m_pty->slavePath()));
}

void SerialLinkTest::aRefusedNameKeepsThePortItHeld() {
    QVERIFY(Configure(*m_link, m_pty->slavePath()));
    const QString held = m_link->displayName();
    // Both names must be turned down before they replace the held one. Refused line settings
    // behave differently: there the new name is taken all the same, as the test above checks.
    for (const QString &name : {QStringLiteral(""), QStringLiteral("S0")}) {
        QVERIFY(!Configure(*m_link, name));
        QCOMPARE(m_link->displayName(), held);
    }
    // It still opens the port it held.
    QCOMPARE(m_link->open(), OpenResult::Opened);
}

void SerialLinkTest::openTellsBusyFromEveryOtherFailure_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<OpenResult>("result");

    QTest::newRow("free pseudo-terminal") << "free" << OpenResult::Opened;
    // Of these rows only this one may report Busy: the device is fine, but another port object has
    // it.
    QTest::newRow("held by another port object") << "held" << OpenResult::Busy;
    QTest::newRow("missing device") << "missing" << OpenResult::Failed;
    QTest::newRow("regular file") << "file" << OpenResult::Failed;
    QTest::newRow("directory") << "directory" << OpenResult::Failed;
    QTest::newRow("not a terminal") << "null" << OpenResult::Failed;
}

void SerialLinkTest::openTellsBusyFromEveryOtherFailure() {
    QFETCH(QString, kind);
    QFETCH(OpenResult, result);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Made for every row, though only the regular file row uses it; it lies in the temporary
    // folder and is removed with it.
    QFile file(dir.filePath(QStringLiteral("port")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    std::unique_ptr<QSerialPort> holder;
    // The free and held rows keep the pseudo-terminal; the others swap in a path that is missing
    // or is no serial port.
    QString device = m_pty->slavePath();
    if (kind == u"held") {
        holder = Hold(device);
        QVERIFY(holder);
    } else if (kind == u"missing") {
        device = QStringLiteral("/dev/tarvelo-no-such-port");
    } else if (kind == u"file") {
        device = file.fileName();
    } else if (kind == u"directory") {
        device = dir.path();
    } else if (kind == u"null") {
        device = QStringLiteral("/dev/null");
    }

    // Even a missing device or a directory is accepted as a name; the failure shows only at open.
    QVERIFY(Configure(*m_link, device));
    QCOMPARE(m_link->open(), result);
    QCOMPARE(m_link->isOpen(), result == OpenResult::Opened);
}

// A port whose name is gone is opened again every second while its link is
// being rebuilt: each try must not write (and sync) a lock file.
void SerialLinkTest::aMissingDeviceIsTriedWithoutWritingALockFile() {
    // The process number sets this name apart from that of another run at the same time, whose
    // files must not be mistaken for this one's.
    const QByteArray name =
        "tarvelo-gone-" + QByteArray::number(QCoreApplication::applicationPid());
    // Non-blocking, so that the reading loop below ends once the queue is empty instead of waiting
    // for a file that should never come.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    // Where Qt may keep its lock files.
    for (const char *folder : {"/var/lock", "/run/lock", "/tmp"})
        inotify_add_watch(watch, folder, IN_CREATE);
    QVERIFY(Configure(*m_link, QStringLiteral("/dev/") + QLatin1String(name)));
    for (int attempt = 0; attempt < 3; ++attempt) {
        QCOMPARE(m_link->open(), OpenResult::Failed);
        // Failed alone would also fit a device that exists but cannot be opened; the error shows
        // that the missing name was noticed.
        QCOMPARE(m_link->openError(), QSerialPort::DeviceNotFoundError);
    }
    // The bytes are read in place as inotify_event records, so the buffer needs their alignment.
    alignas(inotify_event) char events[64 * 1024];
    bool lockWritten = false;
    // One read can return several events, and a full queue can take several reads.
    for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;) {
        for (char *at = events; at < events + n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            // An event with len zero carries no name to read. Looking for the port's name anywhere
            // in the file name finds a lock file whatever is put around it.
            lockWritten = lockWritten || (event->len > 0 && QByteArray(event->name).contains(name));
            // Records vary in length: a 16-byte header, then len bytes of padded name. With len 32
            // the next record starts 48 bytes further on.
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    QVERIFY(!lockWritten);
}

void SerialLinkTest::aDeviceTheUserMayNotOpenIsNotAllowedRatherThanBusy() {
    // Root may open anything, so the probe runs as an ordinary user.
    if (const QString whyNot = WhyNotAsNobody(); !whyNot.isEmpty())
        QSKIP(qPrintable(whyNot));

    // Runs the probe program on the device as nobody and returns what it printed, trimmed. If the
    // probe cannot start, the text is empty and matches no expected word.
    const auto probeAsNobody = [&](const QString &device) {
        QProcess probe;
        probe.start(Runuser(), AsNobody(QStringLiteral(LINK_OPEN_PROBE), {device}));
        probe.waitForFinished(30000);
        return QString::fromLocal8Bit(probe.readAllStandardOutput()).trimmed();
    };
    // A missing device gives Failed whoever asks, so any other answer means that the probe itself
    // did not run, and the checks below would say nothing about the link.
    if (probeAsNobody(QStringLiteral("/dev/tarvelo-no-such-port")) != u"Failed")
        QSKIP("the probe cannot run as nobody here (a folder on its path is closed to it)");

    // The pseudo-terminal belongs to root and only root may use it.
    QCOMPARE(chmod(m_pty->slavePath().toLocal8Bit().constData(), 0600), 0);
    QCOMPARE(probeAsNobody(m_pty->slavePath()), QStringLiteral("NotAllowed"));

    // The same device, open to all but held by this process: busy for nobody.
    QCOMPARE(chmod(m_pty->slavePath().toLocal8Bit().constData(), 0666), 0);
    // The device is held only after its mode was opened to all, so permission can no longer be the
    // cause of the refusal.
    const auto holder = Hold(m_pty->slavePath());
    QVERIFY(holder);
    QCOMPARE(probeAsNobody(m_pty->slavePath()), QStringLiteral("Busy"));
}

void SerialLinkTest::searchListsFreeAndHeldPortsOnlyAndOpensNothing() {
    PtyPair second;
    QVERIFY(second.ok());
    const auto holder = Hold(second.slavePath());
    QVERIFY(holder);
    const QString missing = QStringLiteral("/dev/tarvelo-no-such-port");
    const QStringList names{m_pty->slavePath(), missing, second.slavePath(),
                            QStringLiteral("/dev/null")};

    // The held port is listed too, since a busy port is still a port, and the result keeps the
    // order of the names given.
    QCOMPARE(SerialLink::SearchAmong(names), (QStringList{m_pty->slavePath(), second.slavePath()}));

    // Nothing was kept open: the free port can still be taken.
    QVERIFY(Hold(m_pty->slavePath()));
}

void SerialLinkTest::searchOnAThreadOfItsOwnFindsTheSameQuietlyAndOnce() {
    PtyPair second;
    QVERIFY(second.ok());
    const auto holder = Hold(second.slavePath());
    QVERIFY(holder);
    const QStringList names{m_pty->slavePath(), QStringLiteral("/dev/tarvelo-no-such-port"),
                            second.slavePath()};
    // The trial opens' port objects complain on a thread without Qt's event
    // dispatcher.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

    // The names are captured by reference and must outlive the search; they are declared before
    // it, so they are destroyed after it.
    PortSearch search([&names] { return SerialLink::SearchAmong(names); });
    // The first take hands the result over and the second finds nothing left, so one search is not
    // reported twice.
    QCOMPARE(search.take(), (QStringList{m_pty->slavePath(), second.slavePath()}));
    QCOMPARE(search.take(), QStringList());
    QVERIFY(Hold(m_pty->slavePath()));
}

void SerialLinkTest::framesGoOutUnchangedAndArrivalsAreAnnounced() {
    QVERIFY(Configure(*m_link, m_pty->slavePath()));
    QCOMPARE(m_link->open(), OpenResult::Opened);

    // Bytes a text mode would change: CR, LF, XON/XOFF, 0xFF.
    const QByteArray frame = QByteArray::fromHex("ff010d0a11130dff");
    QVERIFY(m_link->send(frame));
    // Handed to the system at once: a close right after loses nothing.
    QCOMPARE(m_link->port()->bytesToWrite(), 0);
    QCOMPARE(m_pty->readMaster(5000), frame);

    // The spy is set up before the write, so the announcement cannot be missed.
    QSignalSpy announced(m_link.get(), &SerialLink::bytesWaiting);
    const QByteArray reply = QByteArray::fromHex("ff01005904d2300d0a");
    QVERIFY(m_pty->writeMaster(reply));
    QVERIFY(announced.wait(5000));
    // The nine bytes may arrive in pieces, so reading goes on until all are there or five seconds
    // pass without a new announcement.
    QByteArray received = m_link->readAll();
    while (received.size() < reply.size() && announced.wait(5000))
        received += m_link->readAll();
    QCOMPARE(received, reply);
}

void SerialLinkTest::readTakesEveryWaitingByteEvenBeyondAHundred() {
    // Configured as at start-up, then set again as at a connect.
    m_link->ConfigureSerialPort(m_pty->slavePath(), QStringLiteral("9600"), QStringLiteral("N"),
                                QStringLiteral("8"), QStringLiteral("1"));
    QVERIFY(Configure(*m_link, m_pty->slavePath()));
    QCOMPARE(m_link->open(), OpenResult::Opened);

    QByteArray burst;
    // Steps of seven, cut to one byte, run through all 256 values before repeating: 36 gives 252,
    // 37 gives 259 and so 3. A lost or swapped byte therefore shows in the comparison.
    for (int i = 0; i < 1000; ++i)
        burst.append(char(i * 7));
    QVERIFY(m_pty->writeMaster(burst));
    // Without running the event loop, so the port has not taken any of them
    // yet: they all wait in the system.
    for (int spin = 0; WaitingInSystem(*m_link->port()) < burst.size() && spin < 100000; ++spin)
        QThread::yieldCurrentThread();
    // The loop above also ends when its spins run out; this check makes sure that it ended because
    // all bytes had come.
    QCOMPARE(WaitingInSystem(*m_link->port()), int(burst.size()));

    QSignalSpy announced(m_link.get(), &SerialLink::bytesWaiting);
    QCOMPARE(m_link->readAll(), burst);
    QCOMPARE(announced.count(), 0); // the reader is reading: nothing to announce
}

void SerialLinkTest::waitingBytesAreHandedOnAsOneChunk() {
    QSignalSpy chunks(m_link.get(), &SerialLink::dataArrived);
    m_link->passOnWaitingBytes();
    QCOMPARE(chunks.count(), 0); // closed: there is no chunk, not even an empty one

    QVERIFY(Configure(*m_link, m_pty->slavePath()));
    QCOMPARE(m_link->open(), OpenResult::Opened);
    const QByteArray reply = QByteArray::fromHex("ff01005904d2300d0a");
    QVERIFY(m_pty->writeMaster(reply));
    // Waits by yielding rather than through the event loop, which would let the port take the
    // bytes itself before passOnWaitingBytes is called.
    for (int spin = 0; WaitingInSystem(*m_link->port()) < reply.size() && spin < 100000; ++spin)
        QThread::yieldCurrentThread();
    m_link->passOnWaitingBytes();
    QCOMPARE(chunks.count(), 1);
    // The first index picks the emission, the second its argument: the chunk carried by the only
    // dataArrived.
    QCOMPARE(chunks[0][0].toByteArray(), reply);
}

void SerialLinkTest::discardDropsUnreadBytes() {
    QVERIFY(Configure(*m_link, m_pty->slavePath()));
    QCOMPARE(m_link->open(), OpenResult::Opened);
    QSignalSpy announced(m_link.get(), &SerialLink::bytesWaiting);
    QVERIFY(m_pty->writeMaster("stale"));
    // The announcement shows that bytes have reached the link, so there is something to discard.
    QVERIFY(announced.wait(5000));

    m_link->discardInput();
    QVERIFY(m_link->readAll().isEmpty());
    QVERIFY(m_pty->writeMaster("fresh"));
    // Waiting on the same spy succeeds only on a new emission, so this also shows that discarding
    // does not silence later arrivals.
    QVERIFY(announced.wait(5000));
    QCOMPARE(m_link->readAll(), QByteArray("fresh"));
}

void SerialLinkTest::farEndGoneClosesThePortAndReportsLossOnce() {
    QVERIFY(Configure(*m_link, m_pty->slavePath()));
    QCOMPARE(m_link->open(), OpenResult::Opened);
    QSignalSpy lost(m_link.get(), &SerialLink::lost);

    // Closing the master hangs up the terminal; the link learns of it while the event loop runs
    // inside the wait.
    m_pty->closeMaster();
    QVERIFY(lost.wait(5000));
    QVERIFY(!m_link->isOpen());
    // Whatever was still queued behind the failure changes nothing more.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(lost.count(), 1);
    // After the loss the link object can still be called: sending is refused and reading gives
    // nothing.
    QVERIFY(!m_link->send("x"));
    QVERIFY(m_link->readAll().isEmpty());
}

void SerialLinkTest::closingOnPurposeIsNoLoss() {
    QVERIFY(Configure(*m_link, m_pty->slavePath()));
    QCOMPARE(m_link->open(), OpenResult::Opened);
    // Watched from before the close, because the close itself must not emit a loss either.
    QSignalSpy lost(m_link.get(), &SerialLink::lost);
    m_link->close();
    m_link->close(); // twice is harmless
    // The far end goes away when the link has already let go of the port, so there is nothing left
    // to lose.
    m_pty->closeMaster();
    QCoreApplication::processEvents();
    QCOMPARE(lost.count(), 0);
    QVERIFY(!m_link->isOpen());
}

void SerialLinkTest::aDeviceIsKnownByWhatItIsRatherThanByItsName() {
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("null"));
    const QString file = dir.filePath(QStringLiteral("file"));
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), link));
    QVERIFY(QFile(file).open(QIODevice::WriteOnly));
    const auto null = SightPort(QStringLiteral("/dev/null"));
    const auto linked = SightPort(link);
    const auto zero = SightPort(QStringLiteral("/dev/zero"));
    const auto terminal = SightPort(m_pty->slavePath());
    // The results are dereferenced below, so a sighting that failed has to end the test here.
    QVERIFY(null && linked && zero && terminal);
    // The device behind the link is reported, while viaLink keeps the fact that the name given was
    // only a link to it.
    QCOMPARE(linked->device, QStringLiteral("/dev/null"));
    QVERIFY(linked->viaLink && !null->viaLink);
    QVERIFY(linked->identity == null->identity);
    // Both are character devices and neither is a terminal, so the identity has to tell apart more
    // than the kind of file.
    QVERIFY(zero->identity != null->identity);
    QVERIFY(terminal->identity.pseudoTerminal && !null->identity.pseudoTerminal);
    // Nothing that could be a port.
    QVERIFY(!SightPort(file));
    QVERIFY(!SightPort(QStringLiteral("/dev/tarvelo-no-such-port")));
}

void SerialLinkTest::aLostPortIsOpenedAgainOnlyWhileItsNameNamesItsDevice_data() {
    QTest::addColumn<bool>("viaLink");
    QTest::addColumn<QString>("then"); // what becomes of the name meanwhile
    QTest::addColumn<SerialLink::ReopenResult>("result");
    using Result = SerialLink::ReopenResult;
    // A pseudo-terminal's number is handed out again, so a later device under the bare number is a
    // different one, and trying further is pointless.
    QTest::newRow("a terminal's number, given to another program")
        << false << "renumbered" << Result::Never;
    // The link leads to the other program's terminal for now but may be pointed elsewhere later,
    // hence NotYet rather than Never.
    QTest::newRow("a link to that number") << true << "renumbered" << Result::NotYet;
    QTest::newRow("a link removed") << true << "removed" << Result::NotYet;
    // A link that leads to a different terminal is opened, although that is not the device that
    // was lost: here the link's name decides.
    QTest::newRow("a link pointed anew") << true << "repointed" << Result::Opened;
}

// The far end of a pseudo-terminal goes away, and with it the terminal: its
// number is free for the next program that asks for one.
void SerialLinkTest::aLostPortIsOpenedAgainOnlyWhileItsNameNamesItsDevice() {
    QFETCH(bool, viaLink);
    QFETCH(QString, then);
    QFETCH(SerialLink::ReopenResult, result);
    QTemporaryDir dir;
    const QString path = m_pty->slavePath();
    const QString link = dir.filePath(QStringLiteral("ptz-head"));
    // The link is made only for rows that ask for one; otherwise the left side is already true and
    // QFile::link is not called.
    QVERIFY(!viaLink || QFile::link(path, link));
    QVERIFY(Configure(*m_link, viaLink ? link : path));
    QCOMPARE(m_link->open(), OpenResult::Opened);
    QSignalSpy lost(m_link.get(), &SerialLink::lost);
    m_pty->closeMaster();
    QVERIFY(lost.wait(5000));
    // Settled right after the loss, before any attempt: only a port opened through a link may come
    // back.
    QCOMPARE(m_link->mayComeBack(), viaLink);

    // Another program is given the number; others on the machine may take
    // it first.
    std::vector<std::unique_ptr<PtyPair>> others;
    // A destroyed pair would free its number, so all pairs are kept in the vector and each new one
    // gets another number, until the lost one turns up or 64 pairs are open.
    while (others.size() < 64 && (others.empty() || others.back()->slavePath() != path)) {
        others.push_back(std::make_unique<PtyPair>());
        QVERIFY(others.back()->ok());
    }
    // Unless this test itself holds the number again, it cannot watch that terminal for changes,
    // so the row is skipped rather than failed.
    if (others.back()->slavePath() != path)
        QSKIP("the terminal's number went to another program on the machine");
    PtyPair &other = *others.back();
    termios before{};
    // The line settings are read through the master, so the slave, which reopen must leave alone,
    // is not opened by the test either.
    QCOMPARE(tcgetattr(other.masterFd(), &before), 0);
    // Made only after the lost number is taken again; made earlier, it could have been given that
    // number itself.
    PtyPair elsewhere;
    if (then == u"removed")
        QVERIFY(QFile::remove(link));
    // QFile::link does not replace an existing name, so the old link has to be removed first.
    if (then == u"repointed")
        QVERIFY(QFile::remove(link) && QFile::link(elsewhere.slavePath(), link));

    QCOMPARE(m_link->reopen(), result);
    QCOMPARE(m_link->isOpen(), result == SerialLink::ReopenResult::Opened);
    // The other program's terminal was never touched: its line is as it was.
    termios after{};
    QCOMPARE(tcgetattr(other.masterFd(), &after), 0);
    // A new pseudo-terminal on Linux starts at 38400, so a link that had opened it by mistake and
    // set 9600 would show here.
    QCOMPARE(cfgetospeed(&after), cfgetospeed(&before));
    QCOMPARE(after.c_cflag, before.c_cflag);
    if (then == u"repointed") {
        // The length is given because the frame holds zeros: built from the text alone, the array
        // would end after two bytes instead of seven.
        QVERIFY(m_link->send(QByteArray("\xFF\x01\x00\x00\x00\x00\x01", 7)));
        // Arrival at the new pair's master proves that the link followed its name to the new
        // terminal, not merely that some open succeeded.
        QCOMPARE(elsewhere.readMaster(3000).size(), 7);
    }
}

// Runs with a QCoreApplication and no GUI, which is enough for the event loop that the waits need.
QTEST_GUILESS_MAIN(SerialLinkTest)
#include "tst_seriallink.moc"
