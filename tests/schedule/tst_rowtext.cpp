/*
 * Checks the text of a schedule row in both directions: two tests build it from an index, times
 * and a mode, and two read it back. The readers follow different rules: LookupRowMode goes by a
 * piece's position between colons, ReadRowFields by the labels, so one row can give them different
 * modes. Many reading cases take their input from EditedRowText, so a change to its format shows
 * up there too. The tests share no state and run in any order.
 */
#include "schedule/rowtext.h"

#include <QTest>

using namespace tarvelo;

// Qt Test pairs a slot with its table by name: it calls the one ending in _data first, then the
// test once for each row added. Rename both together.
class RowTextTest : public QObject {
    Q_OBJECT
private slots:
    void initialRowsShowTheirIndexAndZeroTimes_data();
    void initialRowsShowTheirIndexAndZeroTimes();
    void editedRowsJoinIndexTimesAndModeAsTyped_data();
    void editedRowsJoinIndexTimesAndModeAsTyped();
    void rowModeIsReadFromTheEighthPiece_data();
    void rowModeIsReadFromTheEighthPiece();
    void rowFieldsAreReadBackFromTheText_data();
    void rowFieldsAreReadBackFromTheText();
};

void RowTextTest::initialRowsShowTheirIndexAndZeroTimes_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    // Plain literals put into a QString column are decoded as UTF-8, so this source must stay in
    // UTF-8.
    QTest::newRow("first") << 0 << "00 开：00:00:00   关：00:00:00   自动巡航：NO";
    QTest::newRow("one digit") << 7 << "07 开：00:00:00   关：00:00:00   自动巡航：NO";
    QTest::newRow("last") << 98 << "98 开：00:00:00   关：00:00:00   自动巡航：NO";
}

void RowTextTest::initialRowsShowTheirIndexAndZeroTimes() {
    QFETCH(int, row);
    QFETCH(QString, text);
    QCOMPARE(InitialRowText(row), text);
}

void RowTextTest::editedRowsJoinIndexTimesAndModeAsTyped_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("onTime");
    QTest::addColumn<QString>("offTime");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("text");
    QTest::newRow("row 0") << 0 << "00:00:00"
                           << "00:00:00"
                           << "无巡航"
                           << "00 开：00:00:00   关：00:00:00   运动模式：无巡航";
    QTest::newRow("row 5") << 5 << "18:30:00"
                           << "06:00:00"
                           << "巡迹二"
                           << "05 开：18:30:00   关：06:00:00   运动模式：巡迹二";
    // Only the index is padded, 9 to 09; the times 8:5:0 and 06:00 go in as typed.
    QTest::newRow("row 9 has a leading zero") << 9 << "8:5:0"
                                              << "06:00"
                                              << "巡航"
                                              << "09 开：8:5:0   关：06:00   运动模式：巡航";
    QTest::newRow("row 10 has none") << 10 << "12:00:00"
                                     << "13:00:00"
                                     << "巡迹八"
                                     << "10 开：12:00:00   关：13:00:00   运动模式：巡迹八";
    // The labels and the spaces between them stay even when nothing stands behind them.
    QTest::newRow("empty times stay empty") << 98 << ""
                                            << ""
                                            << ""
                                            << "98 开：   关：   运动模式：";
}

void RowTextTest::editedRowsJoinIndexTimesAndModeAsTyped() {
    QFETCH(int, row);
    QFETCH(QString, onTime);
    QFETCH(QString, offTime);
    QFETCH(QString, mode);
    QFETCH(QString, text);
    QCOMPARE(EditedRowText(row, onTime, offTime, mode), text);
}

void RowTextTest::rowModeIsReadFromTheEighthPiece_data() {
    QTest::addColumn<QString>("rowText");
    QTest::addColumn<int>("code");

    const QStringList &names = ModeNames();
    // The loop takes its expected codes from the list itself, so it would not notice a new order.
    // The cases below with fixed codes do: 巡迹一 is 1, 巡迹二 is 2, 巡航 is 9.
    QCOMPARE(names.size(), 10);
    for (int code = 0; code < names.size(); ++code) {
        QTest::addRow("mode %d %s", code, qPrintable(names.at(code)))
            << EditedRowText(3, "18:30:00", "06:00:00", names.at(code)) << code;
    }
    // The eighth piece is NO, which is no mode name. Code 0 is both the first name's code and the
    // answer when no name matches.
    QTest::newRow("initial row ends in NO") << InitialRowText(0) << 0;
    QTest::newRow("NO in an edited row") << EditedRowText(1, "18:30:00", "06:00:00", "NO") << 0;
    // Both kinds of colon split. The three labels give three and two full times four, so seven
    // colons make eight pieces. 12:30 has one colon fewer, which leaves seven pieces and the name
    // in slot 6, counted from 0.
    QTest::newRow("one-colon on time leaves slot 7 empty")
        << EditedRowText(4, "12:30", "06:00:00", "巡迹二") << 0;
    // Three colons in one time and one in the other again add up to four, so the name is back in
    // slot 7.
    QTest::newRow("four colons split between the times still count")
        << EditedRowText(4, "12:30:00:00", "06:00", "巡迹一") << 1;
    QTest::newRow("full-width colons in the times split too")
        << EditedRowText(4, "12：30：00", "06：00：00", "巡航") << 9;
    // Five colons in the times push the name to the ninth piece; slot 7 then holds the end of the
    // off time and the mode label.
    QTest::newRow("more than eight pieces")
        << EditedRowText(4, "12:30:00:00", "06:00:00", "巡迹一") << 0;
    // The piece is compared untrimmed here, whereas ReadRowFields accepts a name with a space
    // after it.
    QTest::newRow("mode name with a trailing space")
        << EditedRowText(4, "12:30:00", "06:00:00", "巡航 ") << 0;
    QTest::newRow("mode name that only starts like one")
        << EditedRowText(4, "12:30:00", "06:00:00", "巡迹") << 0;
    QTest::newRow("empty text") << QString() << 0;
    QTest::newRow("only colons") << ":::::::巡航" << 9;
    // A time typed with a stray half of a surrogate pair is still text to split.
    QTest::newRow("lone surrogate in a time")
        << EditedRowText(5, QStringLiteral("18:30:00") + QChar(0xD800), "06:00:00", "巡迹二") << 2;
}

void RowTextTest::rowModeIsReadFromTheEighthPiece() {
    QFETCH(QString, rowText);
    QFETCH(int, code);
    QCOMPARE(LookupRowMode(rowText), code);
}

void RowTextTest::rowFieldsAreReadBackFromTheText_data() {
    QTest::addColumn<QString>("rowText");
    QTest::addColumn<QString>("onTime");
    QTest::addColumn<QString>("offTime");
    QTest::addColumn<int>("code");

    const QStringList &names = ModeNames();
    for (int code = 0; code < names.size(); ++code) {
        QTest::addRow("written with %s", qPrintable(names.at(code)))
            << EditedRowText(37, "18:30:00", "06:00:00", names.at(code)) << "18:30:00"
            << "06:00:00" << code;
    }
    QTest::newRow("initial row") << InitialRowText(12) << "00:00:00"
                                 << "00:00:00" << 0;
    // Whatever the scheduler would make of them, the times are the row's own.
    QTest::newRow("times that can never fire")
        << EditedRowText(4, "12:30", "06：00：00", "巡迹二") << "12:30"
        << "06：00：00" << 2;
    // A label with nothing behind it gives an empty time; a missing label gives 00:00:00.
    QTest::newRow("empty times") << EditedRowText(98, "", "", "巡航") << ""
                                 << "" << 9;
    QTest::newRow("spaces around the parts")
        << "05 开： 18:30:00    关：06:00:00    运动模式：巡迹二 "
        << "18:30:00"
        << "06:00:00" << 2;
    QTest::newRow("no mode label") << "05 开：18:30:00   关：06:00:00"
                                   << "18:30:00"
                                   << "06:00:00" << 0;
    // The on time must end at the mode label when the off label is not there.
    QTest::newRow("no off label") << "05 开：18:30:00   运动模式：巡航"
                                  << "18:30:00"
                                  << "00:00:00" << 9;
    QTest::newRow("a name that is no mode")
        << EditedRowText(5, "18:30:00", "06:00:00", "巡航二") << "18:30:00"
        << "06:00:00" << 0;
    // 开 without its full-width colon is not taken as a label.
    QTest::newRow("no labels at all") << "开灯 18:30"
                                      << "00:00:00"
                                      << "00:00:00" << 0;
    QTest::newRow("empty text") << QString() << "00:00:00"
                                << "00:00:00" << 0;
}

void RowTextTest::rowFieldsAreReadBackFromTheText() {
    QFETCH(QString, rowText);
    QFETCH(QString, onTime);
    QFETCH(QString, offTime);
    QFETCH(int, code);
    const RowFields fields = ReadRowFields(rowText);
    QCOMPARE(fields.onTime, onTime);
    QCOMPARE(fields.offTime, offTime);
    QCOMPARE(fields.modeCode, code);
}

// No application object is created, so the functions tested here must not come to need one.
QTEST_APPLESS_MAIN(RowTextTest)
#include "tst_rowtext.moc"
