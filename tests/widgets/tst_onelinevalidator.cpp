// The validator of the boxes whose text is saved as one line of a state
// file: a line end cuts what comes with it, a character GBK cannot hold is
// refused, and without the codec only the line end counts.

#include "widgets/onelinevalidator.h"

#include "operatorinput.h"

#include <QLineEdit>
#include <QTest>

using namespace tarvelo;
using namespace tarvelo::testing;

// The table calls validate() directly and checks the three things it gives back: the state, the
// text and the cursor, the last two changed in place through its arguments. The second test puts
// the validator into a real QLineEdit and pastes and types, where a refused text has to leave the
// box as it was.
class OneLineValidatorTest : public QObject {
    Q_OBJECT
private slots:
    void keepsTheTextBeforeTheFirstLineEndAndRefusesWhatGbkCannotHold_data();
    void keepsTheTextBeforeTheFirstLineEndAndRefusesWhatGbkCannotHold();
    void pastedIntoABoxGivesWhatTheFileCanHold();
};

void OneLineValidatorTest::keepsTheTextBeforeTheFirstLineEndAndRefusesWhatGbkCannotHold_data() {
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("pos");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<int>("keptPos");
    const QByteArray gbk = GbkCodec;
    const QByteArray missing = "no-such-codec";
    QTest::newRow("a time") << gbk << "18:30:00" << 8 << true << "18:30:00" << 8;
    QTest::newRow("Chinese GBK holds") << gbk << "开：18:30" << 2 << true << "开：18:30" << 2;
    QTest::newRow("empty") << gbk << "" << 0 << true << "" << 0;
    // The cursor stands at the end, 8 + 2 + 8 = 18, which lies beyond the cut, so it has to come
    // back to 8, the end of the kept text.
    QTest::newRow("CR LF and more")
        << gbk << "12:00:00\r\n13:00:00" << 18 << true << "12:00:00" << 8;
    // A cursor before the cut stays where it is.
    QTest::newRow("a lone LF") << gbk << "192.168.1.7\nx" << 3 << true << "192.168.1.7" << 3;
    // Nothing is left before the line end, and the empty text is still acceptable.
    QTest::newRow("a line end first") << gbk << "\r18:30" << 6 << true << "" << 0;
    // The emoji takes two UTF-16 units, so the cursor at the end is 7 + 2 = 9.
    QTest::newRow("an emoji") << gbk << QString::fromUtf8("13:00:0😀") << 9 << false << "" << 0;
    // The cut has to come before the GBK check: the emoji goes with the second line and no longer
    // counts against the text.
    QTest::newRow("an emoji after the line end")
        << gbk << QString::fromUtf8("13:00:00\n😀") << 11 << true << "13:00:00" << 8;
    // A byte read from a file that starts no GBK character is written back.
    QTest::newRow("a byte kept from a file")
        << gbk << QStringLiteral("18:30") + QChar(0xDC80 + 0x7F) << 6 << true
        << QStringLiteral("18:30") + QChar(0xDC80 + 0x7F) << 6;
    // The emoji passes here since there is no codec to refuse it; the cursor goes from 4 to 2, the
    // emoji's length in UTF-16 units.
    QTest::newRow("no codec: the line end still counts")
        << missing << QString::fromUtf8("😀\r\n") << 4 << true << QString::fromUtf8("😀") << 2;
}

void OneLineValidatorTest::keepsTheTextBeforeTheFirstLineEndAndRefusesWhatGbkCannotHold() {
    QFETCH(QByteArray, codec);
    QFETCH(QString, input);
    QFETCH(int, pos);
    QFETCH(bool, valid);
    QFETCH(QString, kept);
    QFETCH(int, keptPos);
    const OneLineValidator validator(nullptr, codec.constData());
    const QValidator::State state = validator.validate(input, pos);
    QCOMPARE(state, valid ? QValidator::Acceptable : QValidator::Invalid);
    // For a refused text `kept` and `keptPos` are only fillers and are not compared.
    if (valid) {
        QCOMPARE(input, kept);
        QCOMPARE(pos, keptPos);
    }
}

void OneLineValidatorTest::pastedIntoABoxGivesWhatTheFileCanHold() {
    QLineEdit box(QStringLiteral("00:00:00"));
    // setValidator does not take ownership; the box deletes the validator because it is its
    // parent.
    box.setValidator(new OneLineValidator(&box));
    box.show();
    QVERIFY(QTest::qWaitForWindowActive(&box));

    QVERIFY(pasteInto(&box, QStringLiteral("12:00:00\r\n13:00:00\r\n")));
    QCOMPARE(box.text(), QStringLiteral("12:00:00"));
    // Refused whole: the box keeps what it had.
    QVERIFY(pasteInto(&box, QString::fromUtf8("13:00:0😀")));
    QCOMPARE(box.text(), QStringLiteral("12:00:00"));
    // Selects the whole text, so that the typed keys replace it instead of adding to it. Each step
    // on the way, such as "6:", has to be accepted as well.
    QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(typeKeys(QStringLiteral("6:00")));
    QCOMPARE(box.text(), QStringLiteral("6:00"));
}

QTEST_MAIN(OneLineValidatorTest)
#include "tst_onelinevalidator.moc"
