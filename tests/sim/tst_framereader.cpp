/*
 * Checks how seven-byte frames are cut out of a raw byte stream, whatever the pieces they arrive
 * in and whatever junk lies between them. The tests build streams from known frames, feed them to
 * a FrameReader and sort the returned items into frames and rejections. The reader keeps an
 * unfinished frame between calls, so the pieces of a stream must go to the same reader in order;
 * pendingSize tells how many bytes it still holds.
 */
#include "hextext.h"
#include "tools/sim/framereader.h"

#include <QRandomGenerator>
#include <QTest>

using namespace tarvelo::sim;
using tarvelo::testing::Hex;

namespace {

// Keeps the frames in the order they were read and drops the rejections, so comparing with the
// frames sent also checks their order.
QList<Frame> FramesOf(const QList<ReadItem> &items) {
    QList<Frame> frames;
    for (const ReadItem &item : items) {
        if (const auto *frame = std::get_if<Frame>(&item))
            frames.append(*frame);
    }
    return frames;
}

QList<Rejection> RejectionsOf(const QList<ReadItem> &items) {
    QList<Rejection> rejections;
    for (const ReadItem &item : items) {
        if (const auto *rejection = std::get_if<Rejection>(&item))
            rejections.append(*rejection);
    }
    return rejections;
}

// Gathers what each feed returns. The last piece may be shorter: 21 bytes in pieces of 8 go in as
// 8, 8 and 5. The piece size must be above zero, or the loop would not move on.
QList<ReadItem> FeedInPieces(FrameReader &reader, const QByteArray &bytes, qsizetype piece) {
    QList<ReadItem> items;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        items += reader.feed(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
    return items;
}

// The arguments are address, two command bytes and two data bytes; 0x2328 is 9000, the pan angle
// in hundredths of a degree. Address 00 is accepted by a reader built without an argument.
const Frame SetPan90 = MakeFrame(0x00, 0x00, 0x4B, 0x23, 0x28);
const Frame QueryPan = MakeFrame(0x00, 0x00, 0x51, 0x00, 0x00);
const Frame LampOn = MakeFrame(0x00, 0x00, 0x09, 0x00, 0x02);

} // namespace

class FrameReaderTest : public QObject {
    Q_OBJECT

private slots:
    void checksumMatchesKnownFrames_data();
    void checksumMatchesKnownFrames();
    void framesArriveWholeWhateverTheirPieces_data();
    void framesArriveWholeWhateverTheirPieces();
    void junkBeforeAFrameIsRejectedAndTheFrameSurvives_data();
    void junkBeforeAFrameIsRejectedAndTheFrameSurvives();
    void falseStartIsShownOnceAndSparesTheNextFrame_data();
    void falseStartIsShownOnceAndSparesTheNextFrame();
    void frameForAnotherAddressIsRejectedWhole();
    void addressFFIsReadLikeAnyOther();
    void garbageFloodLeavesNoBacklog();
    void syncFloodIsReportedSparinglyAndTheFrameSurvives();
    void discardedHalfFrameIsNotGluedToTheNextFrame();
};

// The last byte of a frame is the sum of the five bytes after the sync byte, cut to eight bits.
// For address 255 that is FF + 00 + 12 + 40 + 40 = 191, so the checksum is 91.
void FrameReaderTest::checksumMatchesKnownFrames_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("move left") << Hex("FF0100043F0044");
    QTest::newRow("move down-right, address 255") << Hex("FFFF0012404091");
    QTest::newRow("set pan 360") << Hex("FF01004B8CA078");
    QTest::newRow("cruise") << Hex("FF01000700636B");
    QTest::newRow("pan reply") << Hex("FF01005923 28A5");
}

// Hands over just the five middle bytes of the known frame. Sync byte and checksum are added by
// the code under test, so comparing all seven bytes checks both.
void FrameReaderTest::checksumMatchesKnownFrames() {
    QFETCH(QByteArray, frame);
    const Frame built = MakeFrame(quint8(frame[1]), quint8(frame[2]), quint8(frame[3]),
                                  quint8(frame[4]), quint8(frame[5]));
    QCOMPARE(FrameBytes(built), frame);
}

void FrameReaderTest::framesArriveWholeWhateverTheirPieces_data() {
    QTest::addColumn<qsizetype>("piece");
    QTest::newRow("one byte at a time, as the network link sends") << qsizetype(1);
    QTest::newRow("pieces of 2") << qsizetype(2);
    QTest::newRow("pieces of 4") << qsizetype(4);
    QTest::newRow("pieces of 6") << qsizetype(6);
    // The first piece holds one whole frame and the first byte of the next, which the reader must
    // keep for the following call.
    QTest::newRow("pieces of 8, frames straddle pieces") << qsizetype(8);
    QTest::newRow("all three frames in one piece") << qsizetype(21);
}

void FrameReaderTest::framesArriveWholeWhateverTheirPieces() {
    QFETCH(qsizetype, piece);
    FrameReader reader;
    const QByteArray stream = FrameBytes(SetPan90) + FrameBytes(QueryPan) + FrameBytes(LampOn);
    const QList<ReadItem> items = FeedInPieces(reader, stream, piece);
    QCOMPARE(FramesOf(items), (QList<Frame>{SetPan90, QueryPan, LampOn}));
    QVERIFY(RejectionsOf(items).isEmpty());
    QCOMPARE(reader.pendingSize(), 0);
}

void FrameReaderTest::junkBeforeAFrameIsRejectedAndTheFrameSurvives_data() {
    QTest::addColumn<QByteArray>("junk");
    QTest::newRow("line noise") << Hex("1234567890");
    QTest::newRow("stray FF") << Hex("FF");
    QTest::newRow("three stray FF") << Hex("FFFFFF");
    QTest::newRow("noise, then FF") << Hex("00FF");
    QTest::newRow("front of a frame cut off") << Hex("FF0000");
    QTest::newRow("tail of a frame") << Hex("4B2328 96");
    QTest::newRow("six bytes of a frame with a bad end") << Hex("FF00004B2328");
    // Cut-off frames whose bytes and the frame's own 0xFF add up by chance.
    QTest::newRow("two starts cut off, adding up") << Hex("FF0000FF0000");
    // The bytes after the first FF add up to FF, and the sync byte of the real frame stands where
    // the checksum would. The sum alone would pass this as a frame, so the command bytes have to
    // be looked at too.
    QTest::newRow("unknown first command byte, adding up") << Hex("FF00FF000000");
    QTest::newRow("zoom command, adding up") << Hex("FF00002000DF");
    // With the frame's first two bytes this reads FF 00 00 01 00 FF 00. The sum is 100, whose low
    // byte 00 matches the last one; accepting it would swallow the start of the real frame.
    QTest::newRow("five bytes adding up with the frame's first two") << Hex("FF00000100");
}

// The junk goes in byte by byte and then in one piece, each time to a fresh reader, as the outcome
// must not depend on how the bytes arrive. How many rejections it gives is left open.
void FrameReaderTest::junkBeforeAFrameIsRejectedAndTheFrameSurvives() {
    QFETCH(QByteArray, junk);
    const QByteArray stream = junk + FrameBytes(QueryPan);
    for (qsizetype piece : {qsizetype(1), stream.size()}) {
        FrameReader reader;
        const QList<ReadItem> items = FeedInPieces(reader, stream, piece);
        QCOMPARE(FramesOf(items), QList<Frame>{QueryPan});
        QVERIFY(!RejectionsOf(items).isEmpty());
        QCOMPARE(reader.pendingSize(), 0);
    }
}

void FrameReaderTest::falseStartIsShownOnceAndSparesTheNextFrame_data() {
    QTest::addColumn<QByteArray>("falseStart");
    QTest::addColumn<RejectReason>("reason");
    QTest::addColumn<QString>("text");
    QTest::newRow("bad checksum") << Hex("FF00004B232897") << RejectReason::BadChecksum
                                  << QStringLiteral("bad checksum (expected 96)");
    // The five middle bytes add up to FF and the last byte is FF, so the checksum holds and the
    // command has to be the reason for the rejection.
    QTest::newRow("adds up but names no command")
        << Hex("FF0000FF0000FF") << RejectReason::UnknownCommand
        << QStringLiteral("unknown command");
}

// The second false start has more FF bytes inside, each a possible start of a frame. They must not
// bring a second rejection, and the lamp frame right behind must still come out.
void FrameReaderTest::falseStartIsShownOnceAndSparesTheNextFrame() {
    QFETCH(QByteArray, falseStart);
    QFETCH(RejectReason, reason);
    QFETCH(QString, text);
    FrameReader reader;
    const QList<ReadItem> items = reader.feed(QByteArray(falseStart + FrameBytes(LampOn)));
    const QList<Rejection> rejections = RejectionsOf(items);
    QCOMPARE(rejections.size(), 1);
    QCOMPARE(rejections[0].reason, reason);
    QCOMPARE(rejections[0].bytes, falseStart);
    QCOMPARE(ReasonText(rejections[0]), text);
    QCOMPARE(FramesOf(items), QList<Frame>{LampOn});
}

// An intact frame for another address is rejected once, with all seven bytes, and reading goes on
// right behind it.
void FrameReaderTest::frameForAnotherAddressIsRejectedWhole() {
    FrameReader reader(0x05);
    const Frame forOne = MakeFrame(0x01, 0x00, 0x51, 0x00, 0x00);
    const Frame forFive = MakeFrame(0x05, 0x00, 0x51, 0x00, 0x00);
    const QList<ReadItem> items = reader.feed(QByteArray(FrameBytes(forOne) + FrameBytes(forFive)));
    const QList<Rejection> rejections = RejectionsOf(items);
    QCOMPARE(rejections.size(), 1);
    QCOMPARE(rejections[0].reason, RejectReason::WrongAddress);
    QCOMPARE(rejections[0].bytes, FrameBytes(forOne));
    QCOMPARE(ReasonText(rejections[0]), QStringLiteral("address 01 is not ours (05)"));
    QCOMPARE(FramesOf(items), QList<Frame>{forFive});
}

void FrameReaderTest::addressFFIsReadLikeAnyOther() {
    // Address 255 repeats the sync byte; nothing is escaped on the line.
    FrameReader reader(0xFF);
    const QByteArray frame = Hex("FFFF0012404091");
    // The stray FF makes FF FF FF 00 12 40 40 the first candidate. Its sum is 250, so the last
    // byte would have to be 50, not 40, and the real frame begins one byte further on.
    const QList<ReadItem> items = FeedInPieces(reader, Hex("FF") + frame + frame, 1);
    QCOMPARE(FramesOf(items).size(), 2);
    QCOMPARE(FrameBytes(FramesOf(items)[0]), frame);
}

// The seed is fixed, so the stream is the same in each run. The round number goes into the frame's
// data bytes, so a lost, doubled or swapped frame shows in the final comparison.
void FrameReaderTest::garbageFloodLeavesNoBacklog() {
    QRandomGenerator random(20240611);
    FrameReader reader;
    QList<Frame> sent;
    QByteArray stream;
    for (int round = 0; round < 200; ++round) {
        for (int i = 0; i < 500; ++i)
            stream.append(char(random.bounded(0xFF))); // anything but the sync byte
        const Frame frame = MakeFrame(0x00, 0x00, 0x4B, quint8(round >> 8), quint8(round));
        stream.append(FrameBytes(frame));
        sent.append(frame);
    }
    QList<Frame> received;
    // A round is 507 bytes long, so pieces of 997 do not line up with it and the cuts fall at
    // shifting places.
    for (qsizetype at = 0; at < stream.size(); at += 997) {
        received += FramesOf(reader.feed(
            QByteArrayView(stream).sliced(at, std::min<qsizetype>(997, stream.size() - at))));
        // Seven bytes are enough to accept or reject a candidate, so fewer than that may wait
        // between calls.
        QVERIFY(reader.pendingSize() < 7);
    }
    QCOMPARE(received, sent);
}

void FrameReaderTest::syncFloodIsReportedSparinglyAndTheFrameSurvives() {
    FrameReader reader;
    // Seven FF bytes do not make a frame: five times FF is 4FB, which leaves FB where FF stands.
    const QByteArray flood(7000, char(0xFF));
    QList<ReadItem> items = FeedInPieces(reader, flood, 100);
    items += reader.feed(FrameBytes(QueryPan));
    QCOMPARE(FramesOf(items), QList<Frame>{QueryPan});
    // Each flooding byte is shown in one rejection at most, not seven.
    qsizetype shown = 0;
    for (const Rejection &rejection : RejectionsOf(items))
        shown += rejection.bytes.size();
    // Seven bytes reported for each position in the flood would come to about 49000; the limit is
    // 7007, the flood plus the length of one frame.
    QVERIFY2(shown <= flood.size() + 7, qPrintable(QString::number(shown)));
}

// Left in place, FF 00 00 would form a false candidate with the first four bytes of the next
// frame. discardPending hands the rest back as one rejection and empties the reader, so a second
// call gives nothing and the next frame comes out as the single item.
void FrameReaderTest::discardedHalfFrameIsNotGluedToTheNextFrame() {
    FrameReader reader;
    QVERIFY(reader.feed(Hex("FF0000")).isEmpty());
    const auto dropped = reader.discardPending();
    QVERIFY(dropped);
    QCOMPARE(dropped->reason, RejectReason::Incomplete);
    QCOMPARE(dropped->bytes, Hex("FF0000"));
    QVERIFY(!reader.discardPending());

    const QList<ReadItem> items = reader.feed(FrameBytes(QueryPan));
    QCOMPARE(items.size(), 1);
    QCOMPARE(FramesOf(items), QList<Frame>{QueryPan});
}

QTEST_APPLESS_MAIN(FrameReaderTest)
#include "tst_framereader.moc"
