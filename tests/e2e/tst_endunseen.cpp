// The real program, from a folder of its own, against a device on a
// loopback address of this test's own, run by the wall clock: killed with
// SIGKILL and ended with SIGTERM, each next start connects to the device by
// itself, with no box, and carries out, once and late, what fell due while
// no copy ran; what went out before the end does not go out again.

#include "filebytes.h"

#include "schedule/rowtext.h"
#include "state/runrecord.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

const QString Host = QStringLiteral("127.109.1.1");
const QString ProgramName = QStringLiteral("tarvelo");
// The rows that fire, each with its own on time, mode 巡迹一; their off
// times lie far from the test.
constexpr int Rows[] = {5, 6, 7};
// Device address 00: the schedule's on frame three times, then track 0.
const QByteArray OnAction =
    QByteArray::fromHex("FF000200000002").repeated(3) + QByteArray::fromHex("FF00004F010050");

QString ClockText(const QTime &time) {
    return time.toString(QStringLiteral("HH:mm:ss"));
}

// The device: takes each connection the program makes and keeps what each
// brought.
class Device : public QObject {
public:
    Device() {
        m_server.listen(QHostAddress(Host), 4196);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                const qsizetype index = received.size();
                received.append(QByteArray());
                connect(socket, &QTcpSocket::readyRead, this,
                        [this, socket, index] { received[index] += socket->readAll(); });
            }
        });
    }
    bool listening() const { return m_server.isListening(); }
    // Waits until connection `index` brought `count` bytes, and a moment
    // more, so that a frame too many shows.
    QByteArray on(qsizetype index, qsizetype count, int ms) {
        const bool came = QTest::qWaitFor(
            [&] { return received.size() > index && received[index].size() >= count; }, ms);
        if (came)
            QTest::qWait(1500);
        return received.value(index);
    }
    QList<QByteArray> received; // one per connection, in order

private:
    QTcpServer m_server;
};

// One run of the program, offscreen, on no bus at all.
class Run {
public:
    explicit Run(const QString &folder) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
        const QString noBus = QStringLiteral("unix:path=") + QDir(folder).filePath("no-bus");
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), noBus);
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), noBus);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(folder).filePath("config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), QDir(folder).filePath("data"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setWorkingDirectory(folder);
        m_process.start(QDir(folder).filePath(ProgramName), QStringList());
    }
    ~Run() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool started() { return m_process.waitForStarted(10000); }
    // Gone without a chance to save, as a crash or a power cut leaves it.
    bool kill() {
        return ::kill(pid_t(m_process.processId()), SIGKILL) == 0 &&
               m_process.waitForFinished(10000) && m_process.exitStatus() == QProcess::CrashExit;
    }
    // Ended as the system ends it at logout or shutdown.
    bool terminate() {
        m_process.terminate();
        return m_process.waitForFinished(20000) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};

// Every line of the folder's journal, its days in order.
QString Journal(const QString &folder) {
    QString text;
    QDir dir(QDir(folder).filePath(QStringLiteral("journal")));
    for (const QString &name : dir.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

} // namespace

class EndUnseenTest : public QObject {
    Q_OBJECT
private slots:
    void eachStartAfterAKillOrTheSystemsEndTakesUpTheLinkAndWhatFellDue();
};

void EndUnseenTest::eachStartAfterAKillOrTheSystemsEndTakesUpTheLinkAndWhatFellDue() {
    Device device;
    QVERIFY(device.listening());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path();
    QVERIFY(QFile::copy(QStringLiteral(TARVELO_PATH), QDir(folder).filePath(ProgramName)));

    // Row 5 fires during the first run, row 6 between the first and the
    // second, row 7 between the second and the third.
    const QDateTime start = QDateTime::currentDateTime();
    const QDateTime due[] = {start.addSecs(15), start.addSecs(30), start.addSecs(55)};
    const QTime now = start.time();
    const QTime onTimes[] = {due[0].time(), due[1].time(), due[2].time()};
    QStringList rows;
    QList<bool> ticks(99, false);
    for (int row = 0; row < 99; ++row)
        rows << InitialRowText(row);
    for (int i = 0; i < 3; ++i) {
        rows[Rows[i]] = EditedRowText(Rows[i], ClockText(onTimes[i]),
                                      ClockText(now.addSecs(-6 * 3600)), ModeNames().at(1));
        ticks[Rows[i]] = true;
    }
    QByteArray rowFile;
    QByteArray flagFile;
    for (int row = 0; row < 99; ++row) {
        rowFile += gbk(rows[row]) + "\r\n";
        flagFile += ticks[row] ? "True\r\n" : "False\r\n";
    }
    QVERIFY(writeFile(QDir(folder), QStringLiteral("321.ini"), rowFile));
    QVERIFY(writeFile(QDir(folder), QStringLiteral("322.ini"), flagFile));
    QVERIFY(writeFile(QDir(folder), QStringLiteral("123.ini"), Host.toLatin1() + "\r\n"));
    // The run before ended with the system's end, on the network to the
    // device; it left nothing owed.
    RunRecord before;
    before.ending = RunRecord::Ending::System;
    before.transport = RunRecord::Transport::Network;
    before.peer = Host;
    const QString record = QDir(folder).filePath(RunRecordFileName);
    QVERIFY(WriteRunRecord(record, before));
    const auto waitUntil = [](const QDateTime &time) {
        while (QDateTime::currentDateTime() < time)
            QTest::qWait(100);
    };
    // The record holds that the row's action due then went out.
    const auto recorded = [&](int index, RunRecord::Ending ending) {
        const QTime at(onTimes[index].hour(), onTimes[index].minute(), onTimes[index].second());
        return QTest::qWaitFor(
            [&] {
                const std::optional<RunRecord> written = ReadRunRecord(record);
                return written && written->ending == ending && written->rows.size() == 3 &&
                       written->rows[index].doneThrough.time() == at;
            },
            10000);
    };

    // The first run connects by itself; row 5 goes out at its time.
    {
        Run first(folder);
        QVERIFY(first.started());
        QCOMPARE(device.on(0, OnAction.size(), 30000).toHex(' '), OnAction.toHex(' '));
        // The record says so before it is killed.
        QVERIFY(recorded(0, RunRecord::Ending::Running));
        QVERIFY(first.kill());
    }
    waitUntil(due[1].addSecs(1));

    // Killed: the next start takes up the link and row 6, late; row 5 went
    // out already.
    {
        Run second(folder);
        QVERIFY(second.started());
        QCOMPARE(device.on(1, OnAction.size(), 30000).toHex(' '), OnAction.toHex(' '));
        QVERIFY(recorded(1, RunRecord::Ending::Running));
        QVERIFY2(QDateTime::currentDateTime() < due[2], "the second run outlasted row 7's time");
        QVERIFY(second.terminate());
    }
    QVERIFY(recorded(1, RunRecord::Ending::System));
    waitUntil(due[2].addSecs(1));

    // Ended by the system: the same for row 7.
    {
        Run third(folder);
        QVERIFY(third.started());
        QCOMPARE(device.on(2, OnAction.size(), 30000).toHex(' '), OnAction.toHex(' '));
        QVERIFY(third.terminate());
    }
    QCOMPARE(device.received.size(), 3);

    const QString journal = Journal(folder);
    QCOMPARE(journal.count(QStringLiteral(" 链路续接 ") + Host + QStringLiteral(":4196\n")), 3);
    for (int i = 0; i < 3; ++i) {
        const QString late = QStringLiteral(" 定时补发 %1 开：").arg(RowIndexText(Rows[i]));
        QVERIFY2(journal.count(late) == (i == 0 ? 0 : 1), qPrintable(journal));
    }
    QCOMPARE(journal.count(QStringLiteral(" 定时 05 开：")), 1);
    // The state files stay as they were: nothing was edited.
    QFile rowsAfter(QDir(folder).filePath(QStringLiteral("321.ini")));
    QVERIFY(rowsAfter.open(QIODevice::ReadOnly));
    QCOMPARE(rowsAfter.readAll(), rowFile);
}

QTEST_GUILESS_MAIN(EndUnseenTest)
#include "tst_endunseen.moc"
