/*
 * Checks how typed text becomes a byte, and how a host address gets a device number as its last
 * part. TextToByte accepts plain ASCII digits with a value up to 255 and otherwise gives no value.
 * ReplaceHostOctet keeps up to three leading parts, fills missing ones with 0 and puts the number
 * last. Bad input yields an empty optional, never a guessed value.
 */
#include "protocol/texttobyte.h"

#include <QTest>

using namespace tarvelo;

class TextToByteTest : public QObject {
    Q_OBJECT
private slots:
    void wholeNumbersUpTo255BecomeTheirByte_data();
    void wholeNumbersUpTo255BecomeTheirByte();
    void anyOtherTextGivesNoByte_data();
    void anyOtherTextGivesNoByte();
    void hostKeepsItsFirstPartsAndEndsInTheDeviceNumber_data();
    void hostKeepsItsFirstPartsAndEndsInTheDeviceNumber();
    void unreadableHostGivesNothing_data();
    void unreadableHostGivesNothing();
};

void TextToByteTest::wholeNumbersUpTo255BecomeTheirByte_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("byte");
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("list entry 00") << "00" << 0;
    QTest::newRow("list entry 07") << "07" << 7;
    QTest::newRow("typed 064") << "064" << 64;
    QTest::newRow("largest") << "255" << 255;
    QTest::newRow("many leading zeros") << "0000000007" << 7;
    // The value decides, not the length: 303 characters are accepted here, so a limit on the
    // number of digits would be wrong.
    QTest::newRow("hundreds of leading zeros") << QString(300, u'0') + "255" << 255;
}

void TextToByteTest::wholeNumbersUpTo255BecomeTheirByte() {
    QFETCH(QString, text);
    QFETCH(int, byte);
    const std::optional<quint8> result = TextToByte(text);
    // Zero is a valid result, so success has to be read from the optional and not from the byte.
    QVERIFY(result.has_value());
    QCOMPARE(int(*result), byte);
}

void TextToByteTest::anyOtherTextGivesNoByte_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("blank") << " ";
    QTest::newRow("letters") << "abc";
    QTest::newRow("digits then letter") << "12a";
    QTest::newRow("one above a byte") << "256";
    QTest::newRow("far above a byte") << "1000";
    QTest::newRow("negative") << "-1";
    // The sign is refused although the value would fit, since only digits may appear.
    QTest::newRow("plus sign") << "+5";
    QTest::newRow("fraction") << "1.5";
    QTest::newRow("leading blank") << " 5";
    QTest::newRow("trailing blank") << "5 ";
    // QChar::isDigit is true for this character and for the Arabic-Indic one below, so the check
    // has to compare with '0' to '9' directly.
    QTest::newRow("full-width digit") << QStringLiteral("５");
    QTest::newRow("arabic-indic digit") << QStringLiteral("٣");
    QTest::newRow("hex") << "0x10";
    // Must not wrap around into the range of a byte while the digits are being added up.
    QTest::newRow("digits beyond 64 bits") << "99999999999999999999999";
    QTest::newRow("one then hundreds of zeros") << "1" + QString(300, u'0');
}

void TextToByteTest::anyOtherTextGivesNoByte() {
    QFETCH(QString, text);
    QCOMPARE(TextToByte(text), std::nullopt);
}

void TextToByteTest::hostKeepsItsFirstPartsAndEndsInTheDeviceNumber_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("rewritten");
    QTest::newRow("four parts") << "10.1.2.20" << 5 << "10.1.2.5";
    QTest::newRow("leading zeros disappear") << "10.001.002.020" << 5 << "10.1.2.5";
    // The missing third part becomes 0 and the number still lands in fourth place, not directly
    // after the parts given.
    QTest::newRow("two parts") << "10.1" << 5 << "10.1.0.5";
    QTest::newRow("two parts, number 200") << "10.1" << 200 << "10.1.0.200";
    QTest::newRow("one part") << "7" << 255 << "7.0.0.255";
    QTest::newRow("three parts") << "192.168.1" << 0 << "192.168.1.0";
    // Completely empty text counts as no parts at all and is filled with zeros, whereas an empty
    // piece next to a dot is refused.
    QTest::newRow("empty") << "" << 5 << "0.0.0.5";
    QTest::newRow("empty, number 12") << "" << 12 << "0.0.0.12";
}

void TextToByteTest::hostKeepsItsFirstPartsAndEndsInTheDeviceNumber() {
    QFETCH(QString, host);
    QFETCH(int, number);
    QFETCH(QString, rewritten);
    QCOMPARE(ReplaceHostOctet(host, quint16(number)), std::optional<QString>(rewritten));
}

void TextToByteTest::unreadableHostGivesNothing_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("number");
    QTest::newRow("five pieces") << "1.2.3.4.5" << 5;
    QTest::newRow("trailing dot") << "10.1.2." << 5;
    QTest::newRow("lone dot") << "." << 5;
    QTest::newRow("empty middle piece") << "10..2.3" << 5;
    // The fourth piece would be replaced anyway, but it must still be readable for the host to be
    // accepted.
    QTest::newRow("bad fourth piece") << "10.1.2.abc" << 5;
    QTest::newRow("piece above a byte") << "10.1.256.1" << 5;
    QTest::newRow("blank around a piece") << " 10.1.2.3" << 5;
    // The number is passed as quint16, so 256 arrives intact and can be refused; in a quint8 it
    // would wrap to 0 and look valid.
    QTest::newRow("number above a byte") << "10.1.2.3" << 256;
}

void TextToByteTest::unreadableHostGivesNothing() {
    QFETCH(QString, host);
    QFETCH(int, number);
    QCOMPARE(ReplaceHostOctet(host, quint16(number)), std::nullopt);
}

QTEST_APPLESS_MAIN(TextToByteTest)
#include "tst_texttobyte.moc"
