/*
 * Checks the seven-byte frames sent to the device against bytes written out by hand. A command
 * function fills in address, command and data bytes, and BuildFrame puts 0xFF in front and the
 * checksum at the end. The checksum is tested first with frames filled by hand, then each command
 * is compared as a whole, and last comes the text form of the bytes.
 */
#include "hextext.h"
#include "protocol/frame.h"

#include <QTest>

using namespace tarvelo;
using tarvelo::testing::Hex;

class FrameTest : public QObject {
    Q_OBJECT
private slots:
    void checksumIsTheSumOfBytesOneToFiveModulo256_data();
    void checksumIsTheSumOfBytesOneToFiveModulo256();
    void everyCommandBuildsItsWireBytes_data();
    void everyCommandBuildsItsWireBytes();
    void byteTextGivesTwoUppercaseDigitsAndASpacePerByte();
};

void FrameTest::checksumIsTheSumOfBytesOneToFiveModulo256_data() {
    QTest::addColumn<QByteArray>("firstSix");
    QTest::addColumn<int>("checksum");
    QTest::newRow("call preset 5") << Hex("FF 01 00 07 00 05") << 0x0D;
    QTest::newRow("stop") << Hex("FF 01 00 00 00 00") << 0x01;
    // 0A + 00 + 4B + 8C + A0 is 385 in decimal, and 385 - 256 leaves 129, which is 0x81. The
    // leading FF is not part of the sum.
    QTest::newRow("sum 385 wraps") << Hex("FF 0A 00 4B 8C A0") << 0x81;
    // Five bytes of 255 add up to 1275. Taking away 4 times 256 leaves 251, or 0xFB, so the sum
    // has to wrap more than once.
    QTest::newRow("largest sum 1275 wraps") << Hex("FF FF FF FF FF FF") << 0xFB;
}

void FrameTest::checksumIsTheSumOfBytesOneToFiveModulo256() {
    QFETCH(QByteArray, firstSix);
    QFETCH(int, checksum);
    // A stale byte 6 must not take part in the sum.
    Frame frame{0, 0, 0, 0, 0, 0, 0x77};
    // Copies six bytes only, leaving the 0x77 in the last place to disturb a sum that reaches too
    // far.
    std::copy(firstSix.cbegin(), firstSix.cend(), frame.begin());
    QCOMPARE(int(FrameChecksum(frame)), checksum);

    // Only bytes one to five are handed over, so the leading 0xFF and the checksum in the result
    // must come from BuildFrame itself.
    const Frame built = BuildFrame(frame[1], frame[2], frame[3], frame[4], frame[5]);
    QCOMPARE(FrameBytes(built), firstSix + char(checksum));
}

void FrameTest::everyCommandBuildsItsWireBytes_data() {
    QTest::addColumn<QByteArray>("built");
    QTest::addColumn<QByteArray>("wire");

    // A tilt speed of 63 is passed too, but with no up or down direction its byte must be 0.
    QTest::newRow("left, pan 63") << FrameBytes(MoveFrame(0x01, DirLeft, 63, 63))
                                  << Hex("FF 01 00 04 3F 00 44");
    // Directions are bits of one command byte: left 0x04 and up 0x08 combine to 0x0C. With both
    // axes moving, both speeds are sent.
    QTest::newRow("left up, both 63")
        << FrameBytes(MoveFrame(0x01, DirLeft | DirUp, 63, 63)) << Hex("FF 01 00 0C 3F 3F 8B");
    QTest::newRow("right down, address 255, both 64")
        << FrameBytes(MoveFrame(0xFF, DirRight | DirDown, 64, 64)) << Hex("FF FF 00 12 40 40 91");
    QTest::newRow("down ignores the pan speed")
        << FrameBytes(MoveFrame(0x05, DirDown, 20, 64)) << Hex("FF 05 00 10 00 40 55");
    QTest::newRow("up ignores the pan speed")
        << FrameBytes(MoveFrame(0x01, DirUp, 20, 10)) << Hex("FF 01 00 08 00 0A 13");
    QTest::newRow("right ignores the tilt speed")
        << FrameBytes(MoveFrame(0x01, DirRight, 10, 20)) << Hex("FF 01 00 02 0A 00 0D");
    // Speed 0 still sends the direction bits, so this frame differs from a stop.
    QTest::newRow("right up, speed 0")
        << FrameBytes(MoveFrame(0x01, DirRight | DirUp, 0, 0)) << Hex("FF 01 00 0A 00 00 0B");
    QTest::newRow("left down") << FrameBytes(MoveFrame(0x01, DirLeft | DirDown, 1, 2))
                               << Hex("FF 01 00 14 01 02 18");
    QTest::newRow("stop") << FrameBytes(StopFrame(0x01)) << Hex("FF 01 00 00 00 00 01");

    QTest::newRow("set preset 1") << FrameBytes(SetPresetFrame(0x01, 1))
                                  << Hex("FF 01 00 03 00 01 05");
    QTest::newRow("call preset 99")
        << FrameBytes(CallPresetFrame(0x01, 99)) << Hex("FF 01 00 07 00 63 6B");
    QTest::newRow("delete preset 255")
        << FrameBytes(DeletePresetFrame(0x01, 255)) << Hex("FF 01 00 05 00 FF 05");
    // Byte four is a fixed 01 and the track number goes into byte five, unlike the preset frames,
    // where byte four is 00.
    QTest::newRow("call track 3") << FrameBytes(CallTrackFrame(0x01, 3))
                                  << Hex("FF 01 00 4F 01 03 54");
    QTest::newRow("call track 200")
        << FrameBytes(CallTrackFrame(0x01, 200)) << Hex("FF 01 00 4F 01 C8 19");
    QTest::newRow("lamp on") << FrameBytes(LampOnFrame(0x01)) << Hex("FF 01 00 09 00 02 0C");
    QTest::newRow("lamp off") << FrameBytes(LampOffFrame(0x01)) << Hex("FF 01 00 0B 00 02 0E");
    // Gives the same bytes as the row for calling preset 99, so changing one of the two commands
    // must not silently break this match.
    QTest::newRow("cruise start is call preset 99")
        << FrameBytes(CruiseStartFrame(0x01)) << Hex("FF 01 00 07 00 63 6B");

    // 4500 is 0x1194, sent as 11 and then 94. Swapping the two would leave the checksum F1
    // unchanged, so only the byte order in the comparison reveals it.
    QTest::newRow("set pan 4500 sends the high byte first")
        << FrameBytes(SetPanPositionFrame(0x01, 4500)) << Hex("FF 01 00 4B 11 94 F1");
    QTest::newRow("set tilt 65535")
        << FrameBytes(SetTiltPositionFrame(0x01, 65535)) << Hex("FF 01 00 4D FF FF 4C");
    QTest::newRow("query pan") << FrameBytes(QueryPanFrame(0x01)) << Hex("FF 01 00 51 00 00 52");
    QTest::newRow("query tilt") << FrameBytes(QueryTiltFrame(0x01)) << Hex("FF 01 00 53 00 00 54");

    // The schedule commands are the rows that use byte two, 02 for on and 04 for off, with the
    // remaining data bytes at 0.
    QTest::newRow("schedule on") << FrameBytes(ScheduleOnFrame(0x01))
                                 << Hex("FF 01 02 00 00 00 03");
    QTest::newRow("schedule off") << FrameBytes(ScheduleOffFrame(0x01))
                                  << Hex("FF 01 04 00 00 00 05");
    QTest::newRow("scheduled track 0")
        << FrameBytes(CallTrackFrame(0x01, 0)) << Hex("FF 01 00 4F 01 00 51");
}

void FrameTest::everyCommandBuildsItsWireBytes() {
    QFETCH(QByteArray, built);
    QFETCH(QByteArray, wire);
    // Compared as hex text so that a mismatch is printed as readable bytes.
    QCOMPARE(built.toHex(' ').toUpper(), wire.toHex(' ').toUpper());
}

void FrameTest::byteTextGivesTwoUppercaseDigitsAndASpacePerByte() {
    QCOMPARE(ByteText(Frame{0xFF, 0x01, 0x00, 0x07, 0x00, 0x05, 0x0D}),
             QStringLiteral("FF 01 00 07 00 05 0D "));
    const quint8 bytes[] = {0x0A, 0xAB, 0x10, 0x09};
    // Values below 0x10 keep their leading zero, and the last byte is also followed by a space,
    // which callers that join texts must expect.
    QCOMPARE(ByteText(bytes, 4), QStringLiteral("0A AB 10 09 "));
    QCOMPARE(ByteText(bytes, 0), QString());
}

QTEST_APPLESS_MAIN(FrameTest)
#include "tst_frame.moc"
