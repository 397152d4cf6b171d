// The transmit path: a frame counts as sent (logged, told to the observers
// as sent, a movement marked) only once a live link took it; what went
// nowhere says why and changes nothing else.

#include "hextext.h"
#include "protocol/commlog.h"
#include "protocol/devicelink.h"
#include "protocol/transmitter.h"

#include <QTest>

using namespace tarvelo;
using tarvelo::testing::Hex;

namespace {

// The device's end of a link in memory: it keeps what it is given, and can
// refuse the bytes, have hung up without the program noticing yet, or go
// down while they are written (a reset that the write runs into).
class HeldLink final : public DeviceLink, public LinkChoice {
public:
    enum Behaviour { Takes, Refuses, HungUpUnseen, GoesDownWhileWriting };

    bool send(const QByteArray &bytes) override {
        if (behaviour == Refuses)
            return false;
        received += bytes;
        if (behaviour == GoesDownWhileWriting)
            up = false;
        return true;
    }
    void close() override { up = false; }
    bool isOpen() const override { return up; }
    bool peerStillThere() const override { return up && behaviour != HungUpUnseen; }
    DeviceLink *connectedLink() const override {
        return up ? const_cast<HeldLink *>(this) : nullptr;
    }

    bool up = true;
    Behaviour behaviour = Takes;
    QByteArray received;
};

const Frame MoveUp{0xFF, 0x01, 0x00, 0x08, 0x00, 0x3F, 0xAA}; // byte 6 from an earlier frame
const QString MoveUpEntry = QStringLiteral("\r\n-->发送：FF 01 00 08 00 3F 48 \r\n");

} // namespace

Q_DECLARE_METATYPE(HeldLink::Behaviour)
Q_DECLARE_METATYPE(SendOutcome)

class TransmitterTest : public QObject {
    Q_OBJECT
private slots:
    void frameCountsAsSentOnlyOnceALiveLinkTookIt_data();
    void frameCountsAsSentOnlyOnceALiveLinkTookIt();
};

void TransmitterTest::frameCountsAsSentOnlyOnceALiveLinkTookIt_data() {
    QTest::addColumn<bool>("up");
    QTest::addColumn<HeldLink::Behaviour>("behaviour");
    QTest::addColumn<SendOutcome>("outcome");
    QTest::newRow("a live link takes it") << true << HeldLink::Takes << SendOutcome::Sent;
    QTest::newRow("no link up") << false << HeldLink::Takes << SendOutcome::NoLink;
    QTest::newRow("the link refuses the bytes")
        << true << HeldLink::Refuses << SendOutcome::LinkFailed;
    QTest::newRow("the far end hung up unseen")
        << true << HeldLink::HungUpUnseen << SendOutcome::LinkFailed;
    QTest::newRow("the link goes down while writing")
        << true << HeldLink::GoesDownWhileWriting << SendOutcome::LinkFailed;
}

void TransmitterTest::frameCountsAsSentOnlyOnceALiveLinkTookIt() {
    QFETCH(bool, up);
    QFETCH(HeldLink::Behaviour, behaviour);
    QFETCH(SendOutcome, outcome);
    HeldLink link;
    link.up = up;
    link.behaviour = behaviour;
    CommLog log;
    Transmitter transmitter(link, log);
    QList<SendOutcome> observed;
    transmitter.addObserver(
        [&](const Frame &, FrameOrigin, SendOutcome settled) { observed << settled; });

    Frame frame = MoveUp;
    QCOMPARE(transmitter.SendFrame(frame), outcome);
    const bool sent = outcome == SendOutcome::Sent;
    QCOMPARE(log.text(), sent ? MoveUpEntry : QString());
    QCOMPARE(observed, QList<SendOutcome>{outcome}); // told once
    if (outcome == SendOutcome::NoLink)
        QCOMPARE(frame[6], quint8(0xAA)); // nothing computed either
    else
        QCOMPARE(frame[6], quint8(0x48));
    if (behaviour == HeldLink::HungUpUnseen || !up)
        QCOMPARE(link.received, QByteArray());
}

QTEST_GUILESS_MAIN(TransmitterTest)
#include "tst_transmitter.moc"
