// Replies reach the log through both transports; typed angles and the
// position query go out as paced pairs of frames, stepped tick by tick.

#include "appfixture.h"
#include "hextext.h"
#include "linkhelpers.h"
#include "operatorinput.h"

#include "app/logpanel.h"
#include "link/networklink.h"
#include "protocol/commlog.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTextDocument>
#include <QTimer>

#include <functional>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

const QString Host = QStringLiteral("127.0.2.21");
const QString StreamHost = QStringLiteral("127.111.0.1");

// Builds the whole log entry for a pan reply, line breaks included. The angle is passed as text,
// so the number format is checked too: hundredths of 9000 must read "90", not "90.00".
QString panEntry(const char *angle) {
    return QStringLiteral("\r\n<--水平角度：%1 °\r\n").arg(QLatin1String(angle));
}

// The peer writes `reply` every 5 ms for `ms` (a head answering without a
// pause), the window's event loop running meanwhile; `eachTurn` after each.
qint64 streamReplies(TcpPeer &peer, const QByteArray &reply, int ms,
                     const std::function<void()> &eachTurn = {}) {
    QElapsedTimer stream;
    stream.start();
    while (stream.elapsed() < ms) {
        peer.write(reply);
        QTest::qWait(5);
        if (eachTurn)
            eachTurn();
    }
    return stream.elapsed();
}

// Builds the log entry for a frame that went out. The frame is given as spaced upper-case hex
// without a trailing space, because the template adds one before the line break.
QString sentEntry(const char *frame) {
    return QStringLiteral("\r\n-->发送：%1 \r\n").arg(QLatin1String(frame));
}

} // namespace

class FeedbackTest : public QObject {
    Q_OBJECT
private slots:
    void serialReplyIsReadOnTheThirdTick();
    void secondDataEventDuringGatheringDoesNotRestartTheCount();
    void serialChunkWakesTheGatheringOnce();
    void networkDeliveriesAreDecodedOneByOne();
    void angleReplyTooLongForOneKeepsOnlyItsLabel_data();
    void angleReplyTooLongForOneKeepsOnlyItsLabel();
    void angleBoxesRejectOutOfRangeValues_data();
    void angleBoxesRejectOutOfRangeValues();
    void typedAnglesGoOutAsPanThenTiltFrames_data();
    void typedAnglesGoOutAsPanThenTiltFrames();
    void repeatedClicksStillSendOnePairAndEmptyBoxesAreSkipped();
    void angleBoxWithoutANumberIsMarkedWhenTheOtherGoesAlone_data();
    void angleBoxWithoutANumberIsMarkedWhenTheOtherGoesAlone();
    void queryCarriesTheAddressAsItStandsAtEachFrame();
    void queryAnsweredByThePeerShowsBothAngles();
    void floodOfRepliesKeepsTheLogSmallAndTheClockTicking();
    void logPanelShowsTheLogAsAWholeRedrawWouldAtEveryStep();
    void logPanelShowsALoneReplyAtOnceAndAFloodAtItsPace();
    void logPanelTakesAStreamAtTheStreamPaceUntilAQuietSpell();
};

// A serial reply is not decoded when it arrives: its arrival starts Rtimer, and the third tick
// reads what has gathered. Bytes 23 28 are 0x2328 = 9000 hundredths, so the entry reads 90.
void FeedbackTest::serialReplyIsReadOnTheThirdTick() {
    AppFixture app;
    PtyPair pty;
    QVERIFY(connectSerial(app, pty));
    QVERIFY(pty.writeMaster(Hex("FF 01 00 59 23 28 A5")));
    // Waiting on the port directly delivers its data signal without running the event loop, so
    // Rtimer is started here but cannot fire by itself before the manual ticks.
    QVERIFY(app.window->serialLink().port()->waitForReadyRead(2000));
    QVERIFY(app.timer("Rtimer")->isActive());

    // Stepped by hand: no event loop runs between the ticks.
    app.window->RtimerTick();
    app.window->RtimerTick();
    QCOMPARE(app.window->commLog().text(), QString());
    QCOMPARE(app.window->receiveTickCount(), 2);
    app.window->RtimerTick();
    QCOMPARE(app.window->commLog().text(), panEntry("90"));
    // The same tick that reads the chunk also stops the timer and zeroes the count, which leaves
    // the next reply a full three ticks to gather.
    QVERIFY(!app.timer("Rtimer")->isActive());
    QCOMPARE(app.window->receiveTickCount(), 0);
}

// The second reply comes after tick one. If it reset the count, two more ticks would not reach the
// read and the log would still be empty at the end. The pan bytes 30 39 are 0x3039 = 12345, shown
// as 123.45.
void FeedbackTest::secondDataEventDuringGatheringDoesNotRestartTheCount() {
    AppFixture app;
    PtyPair pty;
    QVERIFY(connectSerial(app, pty));
    QVERIFY(pty.writeMaster(Hex("FF 01 00 59 30 39 C4")));
    QVERIFY(app.window->serialLink().port()->waitForReadyRead(2000));
    app.window->RtimerTick();
    QVERIFY(pty.writeMaster(Hex("FF 01 00 5B 00 05 61")));
    QVERIFY(app.window->serialLink().port()->waitForReadyRead(2000));
    QCOMPARE(app.window->receiveTickCount(), 1);
    app.window->RtimerTick();
    app.window->RtimerTick();
    // Both replies form one chunk: the pan entry only.
    QCOMPARE(app.window->commLog().text(), panEntry("123.45"));
}

// At the real pace the read comes on the third tick of Rtimer, and the
// timer wakes the program for that tick alone.
void FeedbackTest::serialChunkWakesTheGatheringOnce() {
    AppFixture app;
    PtyPair pty;
    QVERIFY(connectSerial(app, pty));
    QSignalSpy ticks(app.timer("Rtimer"), &QTimer::timeout);
    QVERIFY(pty.writeMaster(Hex("FF 01 00 59 23 28 A5")));
    QTRY_COMPARE(app.window->commLog().text(), panEntry("90"));
    QCOMPARE(ticks.count(), 1);
    QVERIFY(!app.timer("Rtimer")->isActive());
    QCOMPARE(app.timer("Rtimer")->interval(), 10);
    QCOMPARE(app.window->receiveTickCount(), 0);
}

// The network path has no gathering step: whatever one delivery brings is decoded alone. Code 5B
// marks a tilt reply, and 00 05 is five hundredths, hence 0.05.
void FeedbackTest::networkDeliveriesAreDecodedOneByOne() {
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(connectNetwork(app, peer, Host));
    peer.write(Hex("FF 01 00 5B 00 05 61"));
    QTRY_COMPARE(app.window->commLog().text(), QStringLiteral("\r\n<--垂直角度：0.05 °\r\n"));

    app.window->commLog().clear();
    // Waiting for a delivery after each write keeps the two halves apart. Written back to back,
    // they could arrive as one piece and decode as a full reply.
    QSignalSpy deliveries(&app.window->networkLink(), &NetworkLink::dataArrived);
    peer.write(Hex("FF 01 00"));
    QVERIFY(deliveries.wait());
    peer.write(Hex("59 23 28 A5"));
    QVERIFY(deliveries.wait());
    QCOMPARE(app.window->commLog().text(), QString()); // a reply cut in two is lost

    // Code 07 is neither of the two angle replies, so the bytes are logged as plain hex. The entry
    // holds just these seven bytes, which also shows that the halves sent before were not kept and
    // joined to it.
    peer.write(Hex("FF 01 00 07 00 01 09"));
    QTRY_COMPARE(app.window->commLog().text(),
                 QStringLiteral("\r\n<--接收：FF 01 00 07 00 01 09 \r\n"));
}

void FeedbackTest::angleReplyTooLongForOneKeepsOnlyItsLabel_data() {
    QTest::addColumn<bool>("network");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("entry");
    const QString label = QStringLiteral("\r\n<--水平角度：\r\n");
    // The limit is the same for both transports: a chunk of 257 bytes still yields an angle, and
    // from 258 on only the label is left. 0x1111 is 4369, so the angle shown is 43.69.
    for (const bool network : {true, false}) {
        const QByteArray transport = network ? "network, " : "serial, ";
        QTest::newRow(transport + "304 bytes in one write") << network << 304 << label;
        QTest::newRow(transport + "258 bytes") << network << 258 << label;
        QTest::newRow(transport + "257 bytes still an angle")
            << network << 257 << panEntry("43.69");
    }
}

// The rule holds for a chunk as it arrives: one delivery on the network,
// one gathering on the serial line.
void FeedbackTest::angleReplyTooLongForOneKeepsOnlyItsLabel() {
    QFETCH(bool, network);
    QFETCH(int, size);
    QFETCH(QString, entry);
    QByteArray reply = Hex("FF 01 00 59 11 11");
    // The first six bytes hold the header, the pan code and the angle; the filler brings the chunk
    // to the wanted size, for example 251 bytes for 257. Its value is also the tilt reply code,
    // yet no tilt entry is expected, since one chunk gives one entry.
    reply.append(size - reply.size(), char(0x5B));
    AppFixture app;
    if (network) {
        TcpPeer peer(Host);
        QVERIFY(connectNetwork(app, peer, Host));
        QSignalSpy deliveries(&app.window->networkLink(), &NetworkLink::dataArrived);
        peer.write(reply);
        QVERIFY(deliveries.wait());
        // Length is judged per delivery, so a reply split by the network would test a shorter
        // chunk than the row names. This check makes such a run fail for the visible reason.
        QCOMPARE(deliveries.count(), 1);
    } else {
        PtyPair pty;
        QVERIFY(connectSerial(app, pty));
        QVERIFY(pty.writeMaster(reply));
        QVERIFY(app.window->serialLink().port()->waitForReadyRead(2000));
        app.window->RtimerTick();
        app.window->RtimerTick();
        app.window->RtimerTick();
    }
    QCOMPARE(app.window->commLog().text(), entry);
}

// An empty message means the text is accepted and stays in the box. Both ends of each range are
// valid. Text that is not a number, such as a lone minus or letters, also stays without a message;
// only a number outside the range is refused.
void FeedbackTest::angleBoxesRejectOutOfRangeValues_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString pan = QStringLiteral("角度范围：0-360，请输入正确的角度");
    const QString tilt = QStringLiteral("角度范围：0-180，请输入正确的角度");
    QTest::newRow("pan 360") << "水平角度"
                             << "360" << QString();
    QTest::newRow("pan 0") << "水平角度"
                           << "0" << QString();
    QTest::newRow("pan 360.5") << "水平角度"
                               << "360.5" << pan;
    QTest::newRow("pan -0.5") << "水平角度"
                              << "-0.5" << pan;
    QTest::newRow("pan minus alone") << "水平角度"
                                     << "-" << QString();
    QTest::newRow("pan letters") << "水平角度"
                                 << "abc" << QString();
    QTest::newRow("tilt 180") << "垂直角度"
                              << "180" << QString();
    QTest::newRow("tilt 181") << "垂直角度"
                              << "181" << tilt;
}

void FeedbackTest::angleBoxesRejectOutOfRangeValues() {
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, message);
    AppFixture app;
    QVERIFY(app.showActive());
    auto *edit = app.child<QLineEdit>(box);
    QVERIFY(typeInto(edit, text));
    if (message.isEmpty()) {
        QVERIFY(app.messages.texts.isEmpty());
        QCOMPARE(edit->text(), text);
    } else {
        // The whole list is compared, so a second message for the same typing would fail as well.
        // A refused value is also wiped from the box.
        QCOMPARE(app.messages.texts, QStringList{message});
        QCOMPARE(edit->text(), QString());
    }
}

// Angles travel as hundredths of a degree, high byte first, and the last byte is the sum of the
// five bytes after FF, modulo 256. For 360 that is 36000 = 0x8CA0, and 01 + 00 + 4B + 8C + A0 =
// 0x178, sent as 78.
void FeedbackTest::typedAnglesGoOutAsPanThenTiltFrames_data() {
    QTest::addColumn<QString>("pan");
    QTest::addColumn<QString>("tilt");
    QTest::addColumn<QByteArray>("panFrame");
    QTest::addColumn<QByteArray>("tiltFrame");
    QTest::newRow("60/60") << "60"
                           << "60" << Hex("FF 01 00 4B 17 70 D3") << Hex("FF 01 00 4D 17 70 D5");
    QTest::newRow("45/45") << "45"
                           << "45" << Hex("FF 01 00 4B 11 94 F1") << Hex("FF 01 00 4D 11 94 F3");
    QTest::newRow("0/180") << "0"
                           << "180" << Hex("FF 01 00 4B 00 00 4C") << Hex("FF 01 00 4D 46 50 E4");
    QTest::newRow("360/12.34") << "360"
                               << "12.34" << Hex("FF 01 00 4B 8C A0 78")
                               << Hex("FF 01 00 4D 04 D2 24");
    // 0.125 degrees is 12.5 hundredths, a tie that goes to the even 12 = 0x0C; rounding half up
    // would give 0D. 1.5 is 150 = 0x96 with no rounding.
    QTest::newRow("1.5/0.125 half to even")
        << "1.5"
        << "0.125" << Hex("FF 01 00 4B 00 96 E2") << Hex("FF 01 00 4D 00 0C 5A");
}

void FeedbackTest::typedAnglesGoOutAsPanThenTiltFrames() {
    QFETCH(QString, pan);
    QFETCH(QString, tilt);
    QFETCH(QByteArray, panFrame);
    QFETCH(QByteArray, tiltFrame);
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(connectNetwork(app, peer, Host));
    QVERIFY(typeInto(app.child<QComboBox>(QStringLiteral("探照灯")), QStringLiteral("01")));
    QVERIFY(typeInto(app.child<QLineEdit>(QStringLiteral("水平角度")), pan));
    QVERIFY(typeInto(app.child<QLineEdit>(QStringLiteral("垂直角度")), tilt));
    click(app, "确认发送角度");
    QTimer *timer = app.timer("AngleToEnquipmentTimer");
    // The click only starts the timer; the frames come from its ticks. Blocking the timer's
    // signals below does not stop it, so isActive() still tells whether the sequence is running.
    QVERIFY(timer->isActive());
    // The test steps the ticks: the real ones are held back while the
    // event loop runs to carry the frames.
    const QSignalBlocker held(timer);

    app.window->AngleToEnquipmentTimerTick();
    QCOMPARE(peer.read(7).toHex(' '), panFrame.toHex(' '));
    // Ticks two to five are the pause between the frames and must send nothing. The tilt frame
    // belongs to tick six, which also ends the sequence and resets the count.
    for (int tick = 2; tick <= 5; ++tick)
        app.window->AngleToEnquipmentTimerTick();
    QCOMPARE(peer.readFor(20), QByteArray());
    app.window->AngleToEnquipmentTimerTick();
    QCOMPARE(peer.read(7).toHex(' '), tiltFrame.toHex(' '));
    QVERIFY(!timer->isActive());
    QCOMPARE(app.window->setAngleTickCount(), 0);
}

// With nothing typed, the frames carry address 00 and 60 degrees in both boxes. The extra clicks
// fall between tick one and tick two; if they restarted the sequence, a second pan frame would
// follow and the tilt frame would not be out by tick six.
void FeedbackTest::repeatedClicksStillSendOnePairAndEmptyBoxesAreSkipped() {
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(connectNetwork(app, peer, Host));
    const QSignalBlocker held(app.timer("AngleToEnquipmentTimer")); // stepped below
    click(app, "确认发送角度");
    app.window->AngleToEnquipmentTimerTick();
    click(app, "确认发送角度");
    click(app, "确认发送角度");
    for (int tick = 2; tick <= 6; ++tick)
        app.window->AngleToEnquipmentTimerTick();
    QCOMPARE(peer.read(14).toHex(' '), Hex("FF 00 00 4B 17 70 D2 FF 00 00 4D 17 70 D4").toHex(' '));

    // A box without a number has no frame; the sequence still ends.
    QVERIFY(typeInto(app.child<QLineEdit>(QStringLiteral("水平角度")), QStringLiteral("abc")));
    QVERIFY(typeInto(app.child<QLineEdit>(QStringLiteral("垂直角度")), QString()));
    click(app, "确认发送角度");
    for (int tick = 1; tick <= 6; ++tick)
        app.window->AngleToEnquipmentTimerTick();
    // Neither box holds a number now, so silence is the expected result, but the six ticks must
    // still run out and stop the timer, or a later click would meet a sequence in progress.
    QCOMPARE(peer.readFor(30), QByteArray());
    QVERIFY(!app.timer("AngleToEnquipmentTimer")->isActive());
}

// Each row spoils one box and leaves the other at its 60 degrees, so the frame expected is that of
// the untouched box. "4,5" counts as no number: a decimal comma is not accepted.
void FeedbackTest::angleBoxWithoutANumberIsMarkedWhenTheOtherGoesAlone_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("sent");
    const QByteArray tilt = Hex("FF 01 00 4D 17 70 D5");
    const QByteArray pan = Hex("FF 01 00 4B 17 70 D3");
    QTest::newRow("pan emptied") << "水平角度" << QString() << tilt;
    QTest::newRow("pan letters") << "水平角度"
                                 << "abc" << tilt;
    QTest::newRow("pan minus alone") << "水平角度"
                                     << "-" << tilt;
    QTest::newRow("tilt emptied") << "垂直角度" << QString() << pan;
    QTest::newRow("tilt comma") << "垂直角度"
                                << "4,5" << pan;
}

void FeedbackTest::angleBoxWithoutANumberIsMarkedWhenTheOtherGoesAlone() {
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QByteArray, sent);
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(connectNetwork(app, peer, Host));
    // Empties the list after connecting, so the check further down speaks only for typing and
    // sending: a box without a number is marked, never reported by a message.
    app.messages.texts.clear();
    QVERIFY(typeInto(app.child<QComboBox>(QStringLiteral("探照灯")), QStringLiteral("01"), 40));
    auto *edit = app.child<QLineEdit>(box);
    QVERIFY(typeInto(edit, text, 40));
    QVERIFY(edit->toolTip().isEmpty()); // typing alone marks nothing

    const QSignalBlocker held(app.timer("AngleToEnquipmentTimer")); // stepped below
    click(app, "确认发送角度");
    for (int tick = 1; tick <= 6; ++tick)
        app.window->AngleToEnquipmentTimerTick();
    QCOMPARE(peer.read(7).toHex(' '), sent.toHex(' '));
    // The mark has two parts, the "invalid" property and a tool tip. Both are set by sending and
    // both must go again when a number is typed.
    QVERIFY(edit->property("invalid").toBool());
    QVERIFY(!edit->toolTip().isEmpty());
    QVERIFY(app.messages.texts.isEmpty());

    // A number takes the mark away as it is typed, and both go out.
    QVERIFY(typeInto(edit, QStringLiteral("60"), 40));
    QVERIFY(!edit->property("invalid").toBool());
    QVERIFY(edit->toolTip().isEmpty());
    click(app, "确认发送角度");
    for (int tick = 1; tick <= 6; ++tick)
        app.window->AngleToEnquipmentTimerTick();
    QCOMPARE(peer.read(14).toHex(' '), Hex("FF 01 00 4B 17 70 D3 FF 01 00 4D 17 70 D5").toHex(' '));
}

// The pan query (51) leaves on tick one and the tilt query (53) on tick six. The address is
// changed between them, so the second frame must carry 02 and a checksum to match, 02 + 53 = 55.
// The repeated clicks, before and during the run, must add no frames.
void FeedbackTest::queryCarriesTheAddressAsItStandsAtEachFrame() {
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(connectNetwork(app, peer, Host));
    const QSignalBlocker held(app.timer("AngleGetFromEnquipmentTimer")); // stepped below
    auto *address = app.child<QComboBox>(QStringLiteral("探照灯"));
    QVERIFY(typeInto(address, QStringLiteral("01")));
    click(app, "查询位置");
    click(app, "查询位置");
    app.window->AngleGetFromEnquipmentTimerTick();
    QCOMPARE(peer.read(7).toHex(' '), Hex("FF 01 00 51 00 00 52").toHex(' '));
    click(app, "查询位置");
    QVERIFY(typeInto(address, QStringLiteral("02")));
    for (int tick = 2; tick <= 6; ++tick)
        app.window->AngleGetFromEnquipmentTimerTick();
    QCOMPARE(peer.read(7).toHex(' '), Hex("FF 02 00 53 00 00 55").toHex(' '));
    QCOMPARE(peer.readFor(20), QByteArray());
    QVERIFY(!app.timer("AngleGetFromEnquipmentTimer")->isActive());
    QCOMPARE(app.window->queryTickCount(), 0);
    // Both queries are logged as sent, in sending order, and nothing else is in the log.
    QCOMPARE(app.window->commLog().text(),
             sentEntry("FF 01 00 51 00 00 52") + sentEntry("FF 02 00 53 00 00 55"));
}

void FeedbackTest::queryAnsweredByThePeerShowsBothAngles() {
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(connectNetwork(app, peer, Host));
    // The timer is left unblocked here, so the event loop paces the two queries. Each reply is
    // written only after its query has been read, which puts the pan reply ahead of the tilt query
    // and keeps the two in separate deliveries.
    click(app, "查询位置"); // real timer pacing
    QCOMPARE(peer.read(7).toHex(' '), Hex("FF 00 00 51 00 00 51").toHex(' '));
    peer.write(Hex("FF 00 00 59 46 50 EF")); // 180 degrees
    QCOMPARE(peer.read(7).toHex(' '), Hex("FF 00 00 53 00 00 53").toHex(' '));
    peer.write(Hex("FF 00 00 5B 11 94 00")); // 45 degrees, checksum not looked at
    // The tilt entry is the last to come, so once it is there the pan entry can be checked without
    // waiting.
    QTRY_VERIFY(app.window->commLog().text().contains(QStringLiteral("<--垂直角度：45 °")));
    QVERIFY(app.window->commLog().text().contains(QStringLiteral("<--水平角度：180 °")));
}

void FeedbackTest::floodOfRepliesKeepsTheLogSmallAndTheClockTicking() {
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(connectNetwork(app, peer, Host));
    // The clock runs at the real pace from 0.3 s before a second begins,
    // and its tick comes at the start of each second.
    app.clock.time = QDateTime(QDate(2024, 2, 3), QTime(9, 5, 7, 700));
    app.clock.running.start();
    app.window->TmrDateTimeTick();
    auto *time = app.child<QLineEdit>(QStringLiteral("TxtTime"));
    QCOMPARE(time->text(), QStringLiteral("09:05:07"));
    qsizetype longest = 0;
    QObject::connect(&app.window->commLog(), &CommLog::textChanged,
                     [&](const QString &text) { longest = qMax(longest, text.size()); });
    const QByteArray reply = Hex("FF 01 00 59 23 28 A5");
    for (int burst = 0; burst < 60; ++burst) {
        peer.write(reply.repeated(250));
        QTest::qWait(10);
    }
    // The second that began while the replies poured in was shown then.
    QVERIFY2(app.clock.running.elapsed() > 400, "the flood was too short to cross a second");
    QCOMPARE(time->text(), QStringLiteral("09:05:08"));
    QTest::qWait(100);
    QVERIFY(longest < 512);
    QVERIFY(app.window->commLog().text().size() < 512);
}

// What a panel's text area shows; its frame is the window's.
QImage Drawn(QPlainTextEdit *panel) {
    return panel->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QString AsShown(const QString &logText) {
    return QString(logText).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// A panel like the window's, drawn afresh from the whole text each time.
class RedrawnPanel {
public:
    // A window of its own, shown: a hidden widget draws no text.
    explicit RedrawnPanel(QPlainTextEdit *display) {
        m_panel.setFont(display->font());
        m_panel.resize(display->size());
        m_panel.setHorizontalScrollBarPolicy(display->horizontalScrollBarPolicy());
        m_panel.setVerticalScrollBarPolicy(display->verticalScrollBarPolicy());
        m_panel.setReadOnly(true);
        m_panel.setTextInteractionFlags(display->textInteractionFlags());
        m_panel.setPalette(display->palette());
        m_panel.setEnabled(display->isEnabled());
        m_panel.show();
    }
    QImage show(const QString &logText) {
        m_panel.setPlainText(AsShown(logText));
        m_panel.verticalScrollBar()->setValue(m_panel.verticalScrollBar()->maximum());
        return Drawn(&m_panel);
    }
    QPlainTextEdit m_panel;
};

// Each time the panel's text area is painted: does it hold the log's text?
class PaintWatch : public QObject {
public:
    PaintWatch(QPlainTextEdit *display, const CommLog &log)
        : m_display(display)
        , m_log(log) {
        display->viewport()->installEventFilter(this);
    }
    int paints = 0;
    int otherThanTheLog = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            otherThanTheLog += m_display->toPlainText() != AsShown(m_log.text());
        }
        return false;
    }

private:
    QPlainTextEdit *m_display;
    const CommLog &m_log;
};

void FeedbackTest::logPanelShowsTheLogAsAWholeRedrawWouldAtEveryStep() {
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(connectNetwork(app, peer, Host));
    QVERIFY(app.showActive());
    auto *display = app.child<QPlainTextEdit>(QStringLiteral("TxtDisplay"));
    RedrawnPanel redrawn(display);
    const CommLog &log = app.window->commLog();
    PaintWatch watch(display, log);
    int step = 0;
    // Once the panel has taken the change: drawn as the whole text would be.
    const auto sameAsRedrawn = [&] {
        ++step;
        return QTest::qWaitFor([&] { return display->toPlainText() == AsShown(log.text()); }) &&
               Drawn(display) == redrawn.show(log.text());
    };
    // Replies of every kind, long raw ones that wrap over lines, sent
    // frames, the log emptied at the limit and by its button.
    const QByteArray replies[] = {Hex("FF 01 00 59 23 28 A5"), Hex("FF 01 00 5B 00 05 61"),
                                  Hex("FF 01 00 07 00 01 09").repeated(6),
                                  Hex("FF 01 00 59 30 39 00"),
                                  Hex("FF 01 00 07 00 01 09").repeated(3)};
    for (int round = 0; round < 4; ++round) {
        for (const QByteArray &reply : replies) {
            const QString before = log.text();
            peer.write(reply);
            QTRY_VERIFY(log.text() != before);
            QVERIFY2(sameAsRedrawn(), qPrintable(QStringLiteral("after step %1").arg(step)));
        }
        click(app, "开");
        QVERIFY2(sameAsRedrawn(), qPrintable(QStringLiteral("after step %1").arg(step)));
    }
    click(app, "CmdClearReceive");
    QVERIFY(sameAsRedrawn());
    QCOMPARE(display->toPlainText(), QString());

    // Replies faster than the screen refreshes while the operator moves the
    // mouse over the buttons (each lights up): whenever the panel is painted
    // it shows the log as it is then, and it ends with the log.
    QWidget *buttons[] = {app.child<QPushButton>(QStringLiteral("开")),
                          app.child<QPushButton>(QStringLiteral("关"))};
    for (int reply = 0; reply < 300; ++reply) {
        peer.write(replies[reply % 2]);
        QTest::mouseMove(buttons[reply % 2]);
        QTest::qWait(1);
    }
    QVERIFY(sameAsRedrawn());
    QVERIFY(watch.paints > 0);
    QCOMPARE(watch.otherThanTheLog, 0);
}

// A reply after a quiet spell is shown at the next turn of the event loop;
// replies a few milliseconds apart are laid out and painted at the panel's
// pace, many at a time, not one by one.
void FeedbackTest::logPanelShowsALoneReplyAtOnceAndAFloodAtItsPace() {
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(connectNetwork(app, peer, Host));
    QVERIFY(app.showActive());
    auto *display = app.child<QPlainTextEdit>(QStringLiteral("TxtDisplay"));
    const CommLog &log = app.window->commLog();
    const QByteArray reply = Hex("FF 01 00 59 23 28 A5");
    QTest::qWait(2 * LogPanel::TakePaceMs);

    QSignalSpy deliveries(&app.window->networkLink(), &NetworkLink::dataArrived);
    peer.write(reply);
    QVERIFY(deliveries.wait());
    // No time to speak of passes here: a take put off to the pace's end
    // would not come.
    for (int turn = 0; turn < 5 && display->toPlainText() != AsShown(log.text()); ++turn)
        QCoreApplication::processEvents();
    QCOMPARE(display->toPlainText(), AsShown(log.text()));

    PaintWatch watch(display, log);
    int edits = 0;
    QObject::connect(display->document(), &QTextDocument::contentsChanged, [&] { ++edits; });
    int entries = 0;
    QObject::connect(&log, &CommLog::textChanged, [&] { ++entries; });
    const qint64 flood = streamReplies(peer, reply, 1000);
    QTRY_COMPARE(display->toPlainText(), AsShown(log.text()));
    // A take a pace, and one at each of the clock's new texts, which paint
    // the window: each is an emptying and an insertion at most.
    const qint64 takes = flood / LogPanel::TakePaceMs + 1 + 2;
    QVERIFY2(entries >= 2 * takes, qPrintable(QString::number(entries)));
    QVERIFY2(watch.paints <= takes, qPrintable(QString::number(watch.paints)));
    QVERIFY2(edits <= 2 * takes, qPrintable(QString::number(edits)));
    QCOMPARE(watch.otherThanTheLog, 0);
}

// Replies that never pause for a pace are taken at the slower stream pace
// once they have kept coming for a while; after a quiet spell a lone reply
// shows at once again and the next waits no more than the ordinary pace.
void FeedbackTest::logPanelTakesAStreamAtTheStreamPaceUntilAQuietSpell() {
    AppFixture app;
    TcpPeer peer(StreamHost);
    QVERIFY(connectNetwork(app, peer, StreamHost));
    QVERIFY(app.showActive());
    auto *display = app.child<QPlainTextEdit>(QStringLiteral("TxtDisplay"));
    const QTimer *pace = app.window->findChild<LogPanel *>()->paceTimer();
    const CommLog &log = app.window->commLog();
    const QByteArray reply = Hex("FF 01 00 59 23 28 A5");
    QSignalSpy deliveries(&app.window->networkLink(), &NetworkLink::dataArrived);

    streamReplies(peer, reply, LogPanel::StreamAfterMs);
    int edits = 0;
    QObject::connect(display->document(), &QTextDocument::contentsChanged, [&] { ++edits; });
    int longestWait = 0;
    const qint64 streaming = streamReplies(peer, reply, 1500, [&] {
        if (pace->isActive())
            longestWait = qMax(longestWait, pace->remainingTime());
    });
    QTRY_COMPARE(display->toPlainText(), AsShown(log.text()));
    QVERIFY2(longestWait > LogPanel::TakePaceMs, qPrintable(QString::number(longestWait)));
    // A take a stream pace, and one at each of the clock's new texts: each
    // an emptying and an insertion at most.
    const qint64 takes = streaming / LogPanel::StreamPaceMs + 1 + 2;
    QVERIFY2(edits <= 2 * takes, qPrintable(QString::number(edits)));

    QTest::qWait(2 * LogPanel::StreamPaceMs);
    deliveries.clear();
    peer.write(reply);
    QVERIFY(deliveries.wait());
    for (int turn = 0; turn < 5 && display->toPlainText() != AsShown(log.text()); ++turn)
        QCoreApplication::processEvents();
    QCOMPARE(display->toPlainText(), AsShown(log.text()));
    peer.write(reply);
    QVERIFY(deliveries.wait());
    QVERIFY(pace->isActive());
    QVERIFY2(pace->remainingTime() <= LogPanel::TakePaceMs,
             qPrintable(QString::number(pace->remainingTime())));
    QTRY_COMPARE(display->toPlainText(), AsShown(log.text()));
}

QTEST_MAIN(FeedbackTest)
#include "tst_feedback.moc"
