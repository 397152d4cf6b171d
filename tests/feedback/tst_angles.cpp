/*
 * Checks, row by row, how typed angle text is judged and turned into frame bytes. CheckAngleText
 * sorts a text against a maximum, AngleTextToCount gives it as a 16-bit count of hundredths or
 * nothing, and the last test carries that count through the position frames to the wire. Qt Test
 * calls each _data function before the test of the same name and runs that test once per row, so
 * column names and types must match the QFETCH calls.
 */
#include "feedback/angles.h"
#include "protocol/frame.h"

#include <QTest>

using namespace tarvelo;

// Lets a table column and QFETCH carry an AngleCheck; the macro has to stand outside any
// namespace, hence the qualified name.
Q_DECLARE_METATYPE(tarvelo::AngleCheck)

class AnglesTest : public QObject {
    Q_OBJECT
private slots:
    void rangeCheckOfTheAngleBoxes_data();
    void rangeCheckOfTheAngleBoxes();
    void angleTextBecomesHundredthsRoundedHalfToEven_data();
    void angleTextBecomesHundredthsRoundedHalfToEven();
    void typedAnglesGiveTheirPositionFrames_data();
    void typedAnglesGiveTheirPositionFrames();
};

void AnglesTest::rangeCheckOfTheAngleBoxes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<AngleCheck>("check");

    const auto in = AngleCheck::InRange;
    const auto out = AngleCheck::OutOfRange;
    const auto nan = AngleCheck::NotANumber;
    QTest::newRow("pan 360") << "360" << PanMaximum << in;
    QTest::newRow("pan 0") << "0" << PanMaximum << in;
    QTest::newRow("pan 360.5") << "360.5" << PanMaximum << out;
    QTest::newRow("pan -0.5") << "-0.5" << PanMaximum << out;
    QTest::newRow("pan -5") << "-5" << PanMaximum << out;
    // The next three rows follow the box key by key: the verdict turns only at the third digit, so
    // half-typed text is not marked early.
    QTest::newRow("typing 370: 3") << "3" << PanMaximum << in;
    QTest::newRow("typing 370: 37") << "37" << PanMaximum << in;
    QTest::newRow("typing 370: 370") << "370" << PanMaximum << out;
    QTest::newRow("tilt 180") << "180" << TiltMaximum << in;
    QTest::newRow("tilt 181") << "181" << TiltMaximum << out;
    // Rounded to hundredths this would equal 180, so the check has to compare the unrounded value.
    QTest::newRow("tilt just above 180") << "180.001" << TiltMaximum << out;
    QTest::newRow("minus sign alone") << "-" << PanMaximum << nan;
    QTest::newRow("letters") << "abc" << PanMaximum << nan;
    QTest::newRow("empty") << "" << PanMaximum << nan;
    QTest::newRow("number then letters") << "12abc" << PanMaximum << nan;
    QTest::newRow("infinity") << "inf" << PanMaximum << nan;
    QTest::newRow("not a number") << "nan" << PanMaximum << nan;
    // Too large for a finite double, and expected as not a number rather than as out of range.
    QTest::newRow("beyond double range") << "1e400" << PanMaximum << nan;
    QTest::newRow("exponent is a number") << "1e2" << PanMaximum << in;
    QTest::newRow("surrounding blanks are read past") << " 12 " << PanMaximum << in;
}

void AnglesTest::rangeCheckOfTheAngleBoxes() {
    QFETCH(QString, text);
    QFETCH(double, maximum);
    QFETCH(AngleCheck, check);
    QCOMPARE(CheckAngleText(text, maximum), check);
}

void AnglesTest::angleTextBecomesHundredthsRoundedHalfToEven_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count"); // -1: no count
    QTest::newRow("60") << "60" << 6000;
    QTest::newRow("12.34 despite binary fractions") << "12.34" << 1234;
    QTest::newRow("1.5") << "1.5" << 150;
    QTest::newRow("0") << "0" << 0;
    // 0.125 and 0.375 are exact in binary, so 12.5 and 37.5 are true ties: 12 and 38 are the even
    // neighbours. Rounding half up would give 13 in the first row, rounding half down 37 in the
    // second.
    QTest::newRow("half rounds down to even") << "0.125" << 12;
    QTest::newRow("half rounds up to even") << "0.375" << 38;
    QTest::newRow("below half rounds down") << "0.124" << 12;
    QTest::newRow("above half rounds up") << "0.126" << 13;
    QTest::newRow("largest count") << "655.35" << 65535;
    // 65536 would wrap to 0 in a quint16, so no count may come back.
    QTest::newRow("beyond 16 bits") << "655.36" << -1;
    QTest::newRow("negative") << "-1" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("letters") << "abc" << -1;
}

void AnglesTest::angleTextBecomesHundredthsRoundedHalfToEven() {
    QFETCH(QString, text);
    QFETCH(int, count);
    const std::optional<quint16> result = AngleTextToCount(text);
    if (count < 0) {
        QCOMPARE(result, std::nullopt);
    } else {
        QVERIFY(result.has_value());
        QCOMPARE(int(*result), count);
    }
}

void AnglesTest::typedAnglesGiveTheirPositionFrames_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("tilt");
    QTest::addColumn<QByteArray>("wire");
    // 60 degrees is 6000 hundredths, 0x1770, sent high byte first. The last byte sums the five
    // after FF: 01 + 00 + 4B + 17 + 70 = D3.
    QTest::newRow("pan 60") << "60" << false << QByteArray::fromHex("FF 01 00 4B 17 70 D3");
    QTest::newRow("tilt 60") << "60" << true << QByteArray::fromHex("FF 01 00 4D 17 70 D5");
    QTest::newRow("pan 45, high byte 0x11")
        << "45" << false << QByteArray::fromHex("FF 01 00 4B 11 94 F1");
    QTest::newRow("tilt 45") << "45" << true << QByteArray::fromHex("FF 01 00 4D 11 94 F3");
    QTest::newRow("pan 0") << "0" << false << QByteArray::fromHex("FF 01 00 4B 00 00 4C");
    // 36000 is 0x8CA0 and the sum reaches 0x178, so this row also shows that the checksum keeps
    // only its low byte.
    QTest::newRow("pan 360") << "360" << false << QByteArray::fromHex("FF 01 00 4B 8C A0 78");
    QTest::newRow("tilt 180") << "180" << true << QByteArray::fromHex("FF 01 00 4D 46 50 E4");
    QTest::newRow("pan 12.34") << "12.34" << false << QByteArray::fromHex("FF 01 00 4B 04 D2 22");
    QTest::newRow("pan 1.5") << "1.5" << false << QByteArray::fromHex("FF 01 00 4B 00 96 E2");
}

void AnglesTest::typedAnglesGiveTheirPositionFrames() {
    QFETCH(QString, text);
    QFETCH(bool, tilt);
    QFETCH(QByteArray, wire);
    const std::optional<quint16> count = AngleTextToCount(text);
    // QVERIFY leaves the function on failure, so the count is read below only when there is one.
    QVERIFY(count.has_value());
    const Frame frame =
        tilt ? SetTiltPositionFrame(0x01, *count) : SetPanPositionFrame(0x01, *count);
    const QByteArray built = FrameBytes(frame);
    QCOMPARE(built.toHex(' ').toUpper(), wire.toHex(' ').toUpper());
}

QTEST_APPLESS_MAIN(AnglesTest)
#include "tst_angles.moc"
