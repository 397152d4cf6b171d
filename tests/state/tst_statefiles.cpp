/*
 * Checks how the rows, flags and address files are saved and loaded as GBK lines, down to the
 * bytes on disk. init() gives each run an empty temporary folder, fixtures are written there byte
 * by byte, and results are compared both with what the loaders return and with the raw file. A
 * line that could not be taken is std::nullopt in its place in the list, and a file that could not
 * be read at all is std::nullopt as a whole or an empty list, depending on the loader. After a
 * save that must fail, the tests look at the old content too, because a failure may not cost the
 * user the previous file. The functions ending in _data fill the table from which the test of the
 * same name is run once per row.
 */
#include "schedule/schedulemodel.h"
#include "state/statefiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

using namespace tarvelo;

namespace {

QStringList InitialRows() {
    QStringList rows;
    for (int row = 0; row < ScheduleRowCount; ++row)
        rows.append(InitialRowText(row));
    return rows;
}

// Lines as the reader gives them when every one could be taken.
QList<FileLine> Taken(const QStringList &lines) {
    // The loaders give FileLine values, which may be empty, so plain strings have to be wrapped
    // before the two lists can be compared.
    return QList<FileLine>(lines.begin(), lines.end());
}

QByteArray Gbk(const QString &text) {
    // A fixture that cannot be encoded turns into a visible marker rather than no bytes, which
    // could pass for an empty line.
    return EncodeGbk(text).value_or("<not encodable>");
}

} // namespace

class StateFilesTest : public QObject {
    Q_OBJECT
private slots:
    void init();

    void initialRowsAreSavedAs45GbkBytesWithCrLf();
    void flagsAndAddressAreSavedAsCrLfLines();
    void savedFilesReadBackUnchanged();

    void linesEndAtCrOrCrLf_data();
    void linesEndAtCrOrCrLf();
    void programsOwnTextDecodesWithoutTheCodecAsTheCodecDecodesIt();
    void otherBytesAreLeftToTheCodec_data();
    void otherBytesAreLeftToTheCodec();
    void bytesThatAreNoGbkEncodeBackUnchanged_data();
    void bytesThatAreNoGbkEncodeBackUnchanged();
    void rowsFileIsWrittenBackByteForByte();
    void longestRowsTheEditorWritesReadBack_data();
    void longestRowsTheEditorWritesReadBack();
    void missingCodecReadsNothingAndReplacesNothing();
    void textGbkCannotHoldReplacesNothing_data();
    void textGbkCannotHoldReplacesNothing();
    void binaryGarbageReadsWithoutHarm();

    void shortRowsFileGivesTheRowsItHas();
    void rowsFileLinesBeyondTheCountAreIgnored();
    void flagsStopBeforeTheFirstBadLine();
    void flagTextsReadAsBooleans_data();
    void flagTextsReadAsBooleans();
    void addressIsTheFirstLineOnly_data();
    void addressIsTheFirstLineOnly();
    void missingFileOrDirectoryReadsAsNothing_data();
    void missingFileOrDirectoryReadsAsNothing();

    void largeFileIsReadOnlyAsFarAsNeeded();
    void overlongLineIsPassedOverAndTheLinesAfterItRead();

    void fileNotReadAsItStandsIsToldApart_data();
    void fileNotReadAsItStandsIsToldApart();

    void saveIntoMissingFolderOrOntoDirectoryFails();
    void shortWriteFailsAndKeepsTheOldFile_data();
    void shortWriteFailsAndKeepsTheOldFile();
    void onlyARegularFileIsWrittenOver_data();
    void onlyARegularFileIsWrittenOver();

private:
    // Only builds the path; nothing is created, so it also serves for files that must not exist.
    QString pathOf(const QString &name) const { return m_dir->filePath(name); }
    QString writeFile(const QString &name, const QByteArray &bytes) const;
    static QByteArray readFile(const QString &path);

    std::unique_ptr<QTemporaryDir> m_dir;
};

// Runs before each test function and before each row of its table, so no file of one row is seen
// by the next.
void StateFilesTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Replaces the file if it exists. A fixture that cannot be written ends the whole run through
// qFatal(), as the test's result would mean nothing. The file is closed on return, so the bytes
// are on disk before the caller loads them.
QString StateFilesTest::writeFile(const QString &name, const QByteArray &bytes) const {
    QFile file(pathOf(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture %s", qPrintable(file.fileName()));
    return file.fileName();
}

// An unreadable file gives no bytes. The callers compare with content that is not empty, so a lost
// file still fails their checks.
QByteArray StateFilesTest::readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void StateFilesTest::initialRowsAreSavedAs45GbkBytesWithCrLf() {
    const QString path = pathOf(RowsFileName);
    QVERIFY(SaveRowsFile(path, InitialRows()));

    const QByteArray bytes = readFile(path);
    // Written out as bytes instead of going through Gbk(), so that a mistake shared by encoding
    // and decoding would still show.
    const QByteArray firstRow =
        QByteArray::fromHex("303020bfaaa3ba30303a30303a3030202020b9d8a3ba30303a30303a3030"
                            "202020d7d4b6afd1b2babda3ba4e4f");
    QCOMPARE(firstRow.size(), 45);
    // This holds only because the initial rows are equally long in bytes: 45 and two for CR LF.
    // Other tests find a row at a multiple of 47 for the same reason.
    QCOMPARE(bytes.size(), ScheduleRowCount * (45 + 2));
    QCOMPARE(bytes.first(47), firstRow + "\r\n");
    // With 99 rows counted from 0, the last is 98. It has its line end too, so the file does not
    // stop in the middle of a line.
    QVERIFY(bytes.endsWith(QByteArray(Gbk(InitialRowText(98)) + "\r\n")));
}

void StateFilesTest::flagsAndAddressAreSavedAsCrLfLines() {
    QVERIFY(SaveFlagsFile(pathOf(FlagsFileName), {true, false, true}));
    QCOMPARE(readFile(pathOf(FlagsFileName)), "True\r\nFalse\r\nTrue\r\n");

    QVERIFY(SaveAddressFile(pathOf(AddressFileName), "192.168.1.10"));
    QCOMPARE(readFile(pathOf(AddressFileName)), "192.168.1.10\r\n");

    // An empty address is still written as a line. An empty file would read back as no address at
    // all, while this one reads back as an empty text.
    QVERIFY(SaveAddressFile(pathOf(AddressFileName), ""));
    QCOMPARE(readFile(pathOf(AddressFileName)), "\r\n");
}

void StateFilesTest::savedFilesReadBackUnchanged() {
    QStringList rows = InitialRows();
    rows[5] = EditedRowText(5, "18:30:00", "06:00:00", "巡迹二");
    // An empty time and one without leading zeros: whatever text the row is given must come back
    // exactly, not tidied up.
    rows[60] = EditedRowText(60, "", "8:5:0", "巡航");
    QVERIFY(SaveRowsFile(pathOf(RowsFileName), rows));
    QCOMPARE(LoadRowsFile(pathOf(RowsFileName), ScheduleRowCount), Taken(rows));
    // Rows 0 to 4 are still initial rows of 47 bytes, so row 5 starts at byte 235. The sixth byte
    // compared is the first half of the character after the one named.
    QCOMPARE(readFile(pathOf(RowsFileName)).mid(5 * 47, 6),
             QByteArray::fromHex("303520bfaaa3")); // "05 开" in GBK

    QList<bool> flags(ScheduleRowCount, false);
    // The first, a middle and the last place, so that a shift by one row or a lost last line would
    // show.
    flags[0] = flags[5] = flags[98] = true;
    QVERIFY(SaveFlagsFile(pathOf(FlagsFileName), flags));
    QCOMPARE(LoadFlagsFile(pathOf(FlagsFileName), ScheduleRowCount), flags);

    // The address is kept as free text and goes through GBK as well; nothing checks here that it
    // is a valid IP.
    QVERIFY(SaveAddressFile(pathOf(AddressFileName), "设备 10.0.0.7"));
    QCOMPARE(LoadAddressFile(pathOf(AddressFileName)), "设备 10.0.0.7");
}

void StateFilesTest::linesEndAtCrOrCrLf_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("CR only") << QByteArray("a\rb\r") << QStringList{"a", "b"};
    QTest::newRow("mixed") << QByteArray("a\rb\r\nc\r") << QStringList{"a", "b", "c"};
    QTest::newRow("last line without an end") << QByteArray("a\r\nb") << QStringList{"a", "b"};
    QTest::newRow("empty lines count") << QByteArray("\r\n\r\nc") << QStringList{"", "", "c"};
    // The first CR ends "a" by itself. The second CR and its LF then end a line with nothing in
    // it.
    QTest::newRow("CR CR LF is an empty line")
        << QByteArray("a\r\r\nb") << QStringList{"a", "", "b"};
    QTest::newRow("a lone LF stays in the line")
        << QByteArray("a\nb\r\nc") << QStringList{"a\nb", "c"};
    // The first LF belongs to the CR before it. The second has no CR of its own, so it becomes the
    // text of a last line without an end.
    QTest::newRow("LF after the last CR starts a line")
        << QByteArray("a\r\n\n") << QStringList{"a", "\n"};
    QTest::newRow("GBK text") << Gbk(QStringLiteral("开：\r关："))
                              << QStringList{QStringLiteral("开："), QStringLiteral("关：")};
    // An empty file was read and has no lines, which is an empty list. A file that cannot be read
    // gives std::nullopt instead.
    QTest::newRow("empty file") << QByteArray() << QStringList{};
}

void StateFilesTest::linesEndAtCrOrCrLf() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    // The limit of 10 lines is above what any row of the table holds, so it cuts nothing off.
    QCOMPARE(ReadGbkLines(writeFile(QStringLiteral("lines.ini"), bytes), 10), Taken(lines));
}

void StateFilesTest::programsOwnTextDecodesWithoutTheCodecAsTheCodecDecodesIt() {
    // Qt's own codec is the reference here, not the program's functions. Stateless makes each call
    // stand alone, so half a character left by one call cannot spill into the next.
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    QVERIFY(encoder.isValid() && decoder.isValid());

    // Every character of the table, and every ASCII byte, byte for byte as
    // the codec has them.
    const QString own = OwnGbkCharacters();
    // With an empty table the loop below would check nothing and the test would pass.
    QVERIFY(!own.isEmpty());
    for (const QChar character : own) {
        const QByteArray bytes = encoder.encode(QString(character));
        // Together with the ASCII check further down this covers both lengths a GBK character can
        // have, one byte and two.
        QCOMPARE(bytes.size(), 2);
        QCOMPARE(DecodeOwnGbkText(bytes), std::optional<QString>(decoder.decode(bytes)));
        QCOMPARE(DecodeOwnGbkText(bytes), std::optional<QString>(QString(character)));
    }
    QByteArray ascii;
    // The 128 values from 0x00 to 0x7F, control characters such as CR and LF included.
    for (int byte = 0; byte < 0x80; ++byte)
        ascii += char(byte);
    QCOMPARE(DecodeOwnGbkText(ascii), std::optional<QString>(decoder.decode(ascii)));
    QVERIFY(!encoder.hasError() && !decoder.hasError());

    // Everything the program writes into its files takes that road.
    QStringList texts = InitialRows();
    // A mode name may bring characters that the initial rows do not have, so a row is made with
    // each. A new mode whose characters are not in the table fails here.
    for (const QString &mode : ModeNames())
        texts << EditedRowText(42, QStringLiteral("08:00:00"), QStringLiteral("20:30:00"), mode);
    texts << QStringLiteral("True") << QStringLiteral("False") << QStringLiteral("192.168.1.10");
    for (const QString &text : texts)
        QCOMPARE(DecodeOwnGbkText(Gbk(text)), std::optional<QString>(text));
}

void StateFilesTest::otherBytesAreLeftToTheCodec_data() {
    QTest::addColumn<QByteArray>("bytes");
    // The first character is in the table and the second is not. The whole text is refused then;
    // there is no half-decoded result.
    QTest::newRow("a Chinese character of no caption") << Gbk(QStringLiteral("开时"));
    QTest::newRow("lead byte at the end") << QByteArray("ab\xbf");
    QTest::newRow("lead byte before a digit") << QByteArray("\xbf\x30");
    QTest::newRow("a single byte above ASCII") << QByteArray("\x80");
    // The two bytes count only in their order: 0xBF 0xAA is a character of the table, 0xAA 0xBF is
    // not.
    QTest::newRow("a caption's bytes swapped") << QByteArray("\xaa\xbf");
}

void StateFilesTest::otherBytesAreLeftToTheCodec() {
    QFETCH(QByteArray, bytes);
    // nullopt says only that this shortcut does not apply. It does not mean that the bytes are no
    // GBK: the first row of the table is proper text.
    QCOMPARE(DecodeOwnGbkText(bytes), std::nullopt);
    // Read from a file, they decode as the codec has them, escapes included.
    const QString path =
        writeFile(QStringLiteral("other.ini"), bytes + "\r\n" + Gbk(InitialRowText(0)));
    // The file mixes both ways of decoding, one per line. In the row ending in a lead byte, that
    // byte stands right before the CR, and the line must still end there.
    QCOMPARE(ReadGbkLines(path, 10),
             std::optional<QList<FileLine>>({DecodeGbk(bytes), InitialRowText(0)}));
}

// In these rows 0x81 or 0xB0 opens a two-byte character that is never completed. Only that byte is
// set apart; the one after it stays text, so 0x81 0x30 'z' still shows "0z".
void StateFilesTest::bytesThatAreNoGbkEncodeBackUnchanged_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("readable"); // what decodes as text around them
    QTest::newRow("lead byte at the end") << QByteArray("ab\xb0") << QStringLiteral("ab");
    QTest::newRow("lead byte before a digit") << QByteArray("\x81\x30z") << QStringLiteral("0z");
    QTest::newRow("lead byte before DEL") << QByteArray("\x81\x7f") << QStringLiteral("\x7f");
    // After 0x81 comes the digit 1, which cannot be the second byte of a pair. The characters on
    // both sides must survive untouched.
    QTest::newRow("between GBK characters")
        << QByteArray(Gbk(QStringLiteral("开：")) + "\x81" + Gbk(QStringLiteral("1关")))
        << QStringLiteral("开：1关");
}

void StateFilesTest::bytesThatAreNoGbkEncodeBackUnchanged() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, readable);
    const std::optional<QString> text = DecodeGbk(bytes);
    QVERIFY(text);
    // A replacement character would look the same for every bad byte, and the byte could not be
    // written back.
    QVERIFY(!text->contains(QChar::ReplacementCharacter));
    QString rest = *text;
    // A byte that is no GBK is held in the text as a lone low surrogate. GBK text has no
    // characters that need surrogates, so taking these out leaves just what was readable.
    rest.removeIf([](QChar c) { return c.isLowSurrogate(); });
    QCOMPARE(rest, readable);
    QCOMPARE(EncodeGbk(*text), std::optional<QByteArray>(bytes));
}

void StateFilesTest::rowsFileIsWrittenBackByteForByte() {
    // What an earlier run or another editor left: a row with bytes that are
    // no GBK, a lone LF inside a row, a line of 100,000 bytes.
    QByteArray bytes;
    QStringList expected = InitialRows();
    // Each line ends in CR LF, the end the saving writes, so the file can come back identical.
    // With bare CRs the line ends alone would differ.
    for (int row = 0; row < ScheduleRowCount; ++row) {
        QByteArray line = Gbk(InitialRowText(row));
        if (row == 3)
            line += "\x81\x30";
        // Not a line end, so row 4 stays one row and the rows after it keep their places.
        if (row == 4)
            line.insert(10, '\n');
        // Far longer than a usual row, yet within MaxLineBytes, so it has to be taken and not
        // passed over.
        if (row == 5)
            line = QByteArray(100000, '7');
        bytes += line + "\r\n";
    }
    const QString path = writeFile(RowsFileName, bytes);

    QStringList rows;
    // A row that was not taken becomes a marker, which then fails the comparison of bytes at the
    // end.
    for (const FileLine &row : LoadRowsFile(path, ScheduleRowCount))
        rows << row.value_or(QStringLiteral("<not taken>"));
    QCOMPARE(rows.size(), ScheduleRowCount);
    QVERIFY(SaveRowsFile(path, rows));
    QCOMPARE(readFile(path), bytes);
}

void StateFilesTest::longestRowsTheEditorWritesReadBack_data() {
    // Each time box holds at most 32,767 characters, of one or two bytes.
    QTest::addColumn<QChar>("character");
    QTest::newRow("ASCII") << QChar(u'9');
    QTest::newRow("Chinese, two bytes each") << QChar(u'时');
}

void StateFilesTest::longestRowsTheEditorWritesReadBack() {
    QFETCH(QChar, character);
    // Both time boxes full make 65,534 characters, or 131,068 bytes when each takes two.
    // MaxLineBytes must stay above that plus the captions and the mode, or the program could not
    // read its own file.
    const QString full(32767, character);
    QStringList rows = InitialRows();
    rows[5] = EditedRowText(5, full, full, ModeNames().at(9));
    rows[6] = EditedRowText(6, full, full, ModeNames().at(1));
    QVERIFY(SaveRowsFile(pathOf(RowsFileName), rows));
    QCOMPARE(LoadRowsFile(pathOf(RowsFileName), ScheduleRowCount), Taken(rows));
}

void StateFilesTest::missingCodecReadsNothingAndReplacesNothing() {
    // Qt without ICU has no GBK: nothing may be read as empty text, and
    // nothing written as no bytes.
    const char *missing = "no-such-codec";
    const QByteArray oldRows = Gbk(InitialRowText(0)) + "\r\n";
    writeFile(RowsFileName, oldRows);
    writeFile(FlagsFileName, "True\r\n");
    writeFile(AddressFileName, "127.0.0.1\r\n");

    // These files hold only text that DecodeOwnGbkText() can decode without a codec. Even so a
    // missing codec has to be reported as nothing read.
    QCOMPARE(ReadGbkLines(pathOf(RowsFileName), ScheduleRowCount, missing), std::nullopt);
    QCOMPARE(LoadRowsFile(pathOf(RowsFileName), ScheduleRowCount, missing), QList<FileLine>());
    QCOMPARE(LoadFlagsFile(pathOf(FlagsFileName), ScheduleRowCount, missing), QList<bool>());
    QCOMPARE(LoadAddressFile(pathOf(AddressFileName), missing), std::nullopt);

    QVERIFY(!SaveRowsFile(pathOf(RowsFileName), InitialRows(), missing));
    QVERIFY(!SaveFlagsFile(pathOf(FlagsFileName), {false}, missing));
    // Even an empty address, with no character to encode, must be refused.
    QVERIFY(!SaveAddressFile(pathOf(AddressFileName), QString(), missing));
    QCOMPARE(readFile(pathOf(RowsFileName)), oldRows);
    QCOMPARE(readFile(pathOf(FlagsFileName)), "True\r\n");
    QCOMPARE(readFile(pathOf(AddressFileName)), "127.0.0.1\r\n");
    // No rows and no old file: the save must fail before it creates anything.
    QVERIFY(!SaveRowsFile(pathOf(QStringLiteral("new.ini")), {}, missing));
    QVERIFY(!QFile::exists(pathOf(QStringLiteral("new.ini"))));
}

void StateFilesTest::textGbkCannotHoldReplacesNothing_data() {
    QTest::addColumn<QString>("text");
    // The emoji is a surrogate pair. Its low half must not be taken for one of the escapes that
    // stand for a single byte.
    QTest::newRow("emoji") << QStringLiteral("08:00:00 \U0001F600");
    QTest::newRow("replacement character") << QString(QChar::ReplacementCharacter);
    // Only low surrogates stand for bytes, so a high one by itself has no encoding.
    QTest::newRow("lone high surrogate") << QString(QChar(0xD800));
    QTest::newRow("Hangul") << QStringLiteral("한");
}

void StateFilesTest::textGbkCannotHoldReplacesNothing() {
    QFETCH(QString, text);
    const QByteArray oldRows = "old\r\n";
    writeFile(RowsFileName, oldRows);
    QStringList rows = InitialRows();
    // One bad row among 99 is enough to refuse the whole save; the other rows are not written
    // without it.
    rows[7] = EditedRowText(7, text, QStringLiteral("06:00:00"), ModeNames().at(0));
    QCOMPARE(EncodeGbk(rows[7]), std::nullopt);
    QVERIFY(!SaveRowsFile(pathOf(RowsFileName), rows));
    QCOMPARE(readFile(pathOf(RowsFileName)), oldRows);
}

void StateFilesTest::binaryGarbageReadsWithoutHarm() {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator random(20240229);
    QByteArray garbage(64 * 1024, Qt::Uninitialized);
    for (char &byte : garbage)
        byte = char(random.bounded(256));
    const QString path = writeFile(RowsFileName, garbage);

    const QList<FileLine> rows = LoadRowsFile(path, ScheduleRowCount);
    // About one byte in 256 is a CR, so 65,536 bytes make some 256 lines, more than the rows asked
    // for. Bytes that are no GBK do not make a line unreadable.
    QVERIFY(!rows.isEmpty());
    QVERIFY(rows.size() <= ScheduleRowCount);
    QVERIFY(LoadFlagsFile(path, ScheduleRowCount).size() <= ScheduleRowCount);
    QVERIFY(LoadAddressFile(path).has_value());
}

void StateFilesTest::shortRowsFileGivesTheRowsItHas() {
    const QStringList rows = InitialRows().first(50);
    QVERIFY(SaveRowsFile(pathOf(RowsFileName), rows));
    // The list is not filled up to ScheduleRowCount: 50 lines give 50 rows, and its size tells how
    // far the file went.
    QCOMPARE(LoadRowsFile(pathOf(RowsFileName), ScheduleRowCount), Taken(rows));
}

void StateFilesTest::rowsFileLinesBeyondTheCountAreIgnored() {
    QStringList lines = InitialRows();
    // Two lines past the 99 rows must neither appear in the result nor push a row out of its
    // place.
    lines << "extra one"
          << "extra two";
    QVERIFY(SaveRowsFile(pathOf(RowsFileName), lines));
    QCOMPARE(LoadRowsFile(pathOf(RowsFileName), ScheduleRowCount), Taken(InitialRows()));
}

void StateFilesTest::flagsStopBeforeTheFirstBadLine() {
    const QString path = writeFile(FlagsFileName, "True\r\nfalse\r\n-1\r\nyes\r\nTrue\r\n");
    // The third flag comes from "-1", as a number other than zero is true. The True after "yes" is
    // lost on purpose: a list of bool has no room for a gap, so skipping the bad line would hand
    // that flag to the wrong row.
    QCOMPARE(LoadFlagsFile(path, ScheduleRowCount), (QList<bool>{true, false, true}));
    // Here the count ends the reading, before the bad line is reached.
    QCOMPARE(LoadFlagsFile(path, 2), (QList<bool>{true, false}));
}

void StateFilesTest::flagTextsReadAsBooleans_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("flag"); // -1: not a flag
    QTest::newRow("True") << "True" << 1;
    QTest::newRow("TRUE") << "TRUE" << 1;
    QTest::newRow("false") << "false" << 0;
    QTest::newRow("FALSE") << "FALSE" << 0;
    QTest::newRow("fAlSe") << "fAlSe" << 0;
    QTest::newRow("1") << "1" << 1;
    QTest::newRow("-1") << "-1" << 1;
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("-0") << "-0" << 0;
    QTest::newRow("0.0") << "0.0" << 0;
    // Not zero, so true. Cutting the number down to an integer first would make it false.
    QTest::newRow("0.5") << "0.5" << 1;
    QTest::newRow("leading space") << " 1" << 1;
    QTest::newRow("spaces around a word") << " False\t" << 0;
    // Forty nines do not fit in 64 bits, so an integer conversion would fail on a text that is
    // plainly not zero.
    QTest::newRow("a number too large for any integer") << QString(40, QLatin1Char('9')) << 1;
    QTest::newRow("yes") << "yes" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("blank") << "  " << -1;
    QTest::newRow("Truey") << "Truey" << -1;
    QTest::newRow("sign alone") << "-" << -1;
    QTest::newRow("inner space") << "1 0" << -1;
    QTest::newRow("hexadecimal") << "0x1" << -1;
    // Unicode counts this character as a digit too, so a test for digits in general would let it
    // in.
    QTest::newRow("full-width digit") << "１" << -1;
}

void StateFilesTest::flagTextsReadAsBooleans() {
    QFETCH(QString, text);
    QFETCH(int, flag);
    const std::optional<bool> parsed = ParseFlag(text);
    // Whether the text is a flag at all is checked first, because the value may be looked at only
    // when there is one.
    QCOMPARE(parsed.has_value(), flag >= 0);
    if (parsed)
        QCOMPARE(*parsed, flag == 1);
}

void StateFilesTest::addressIsTheFirstLineOnly_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::optional<QString>>("address");
    // No line at all gives no address, whereas an empty first line in the next row gives an empty
    // one. Callers can tell the two apart.
    QTest::newRow("empty file") << QByteArray() << std::optional<QString>();
    QTest::newRow("empty first line")
        << QByteArray("\r\n10.0.0.9\r\n") << std::optional<QString>("");
    QTest::newRow("several lines")
        << QByteArray("192.168.0.178\r\n10.0.0.9\r\nx") << std::optional<QString>("192.168.0.178");
    QTest::newRow("one line without an end")
        << QByteArray("192.168.0.178") << std::optional<QString>("192.168.0.178");
}

void StateFilesTest::addressIsTheFirstLineOnly() {
    QFETCH(QByteArray, bytes);
    QFETCH(std::optional<QString>, address);
    QCOMPARE(LoadAddressFile(writeFile(AddressFileName, bytes)), address);
}

void StateFilesTest::missingFileOrDirectoryReadsAsNothing_data() {
    QTest::addColumn<bool>("directory");
    QTest::newRow("missing") << false;
    QTest::newRow("directory") << true;
}

void StateFilesTest::missingFileOrDirectoryReadsAsNothing() {
    QFETCH(bool, directory);
    for (const QString &name : {AddressFileName, RowsFileName, FlagsFileName}) {
        // A folder under the file's name exists but cannot be read as a file, so a check for
        // existence alone would be misled.
        if (directory)
            QVERIFY(QDir(m_dir->path()).mkdir(name));
        QCOMPARE(ReadGbkLines(pathOf(name), ScheduleRowCount), std::nullopt);
    }
    QCOMPARE(LoadAddressFile(pathOf(AddressFileName)), std::nullopt);
    // Rows and flags have no separate answer for an unreadable file. It looks like an empty one,
    // unlike the address, which stays std::nullopt.
    QCOMPARE(LoadRowsFile(pathOf(RowsFileName), ScheduleRowCount), QList<FileLine>());
    QCOMPARE(LoadFlagsFile(pathOf(FlagsFileName), ScheduleRowCount), QList<bool>());
}

void StateFilesTest::largeFileIsReadOnlyAsFarAsNeeded() {
    // The rows, then some megabytes of lines the program never wrote.
    QByteArray bytes;
    for (const QString &row : InitialRows())
        bytes += Gbk(row) + "\r\n";
    // 1002 bytes with the line end. The 4000 copies add about 4 MB, while the rows in front of
    // them take less than 5 KB.
    const QByteArray junkLine = QByteArray(1000, 'x') + "\r\n";
    bytes.reserve(bytes.size() + 4000 * junkLine.size());
    for (int i = 0; i < 4000; ++i)
        bytes += junkLine;
    const QString path = writeFile(RowsFileName, bytes);

    QCOMPARE(LoadRowsFile(path, ScheduleRowCount), Taken(InitialRows()));
}

void StateFilesTest::overlongLineIsPassedOverAndTheLinesAfterItRead() {
    const QString first = QStringLiteral("first");
    const QString last = QStringLiteral("last");
    const QByteArray longest(MaxLineBytes, 'a');
    const QString fits =
        writeFile(QStringLiteral("fits.ini"), "first\r\n" + longest + "\r\nlast\r\n");
    // The limit counts the text of a line without its end: exactly MaxLineBytes plus CR LF is
    // still taken, and a single byte more is not.
    QCOMPARE(ReadGbkLines(fits, 10), Taken({first, QString::fromLatin1(longest), last}));

    const QString tooLong =
        writeFile(QStringLiteral("toolong.ini"), "first\r\n" + longest + "a\r\nlast\r\n");
    // The long line leaves an empty place in the list, so that "last" stays the third line and
    // rows would keep their numbers.
    QCOMPARE(ReadGbkLines(tooLong, 10), (QList<FileLine>{first, std::nullopt, last}));
    // Not a flag: the marks stop there, as at any bad line.
    const QString flags = writeFile(FlagsFileName, "True\r\n" + longest + "1\r\nTrue\r\n");
    QCOMPARE(LoadFlagsFile(flags, ScheduleRowCount), QList<bool>{true});

    // A multi-megabyte file that is one line holds no address and no rows.
    const QString huge = writeFile(AddressFileName, QByteArray(4 * 1024 * 1024, '1'));
    // 4 MiB is above MaxLineBytes but below the point where reading stops. The line is passed
    // over, and the address is not looked for in a later one.
    QCOMPARE(LoadAddressFile(huge), std::nullopt);
    QCOMPARE(LoadFlagsFile(huge, ScheduleRowCount), QList<bool>());

    // Past 16 MiB a line is not read to its end: the reading ends there.
    const QString endless = writeFile(QStringLiteral("endless.ini"),
                                      "first\r\n" + QByteArray(17 * 1024 * 1024, 'x') + "\r\nlast");
    // Unlike the line that was merely too long, this one leaves no empty place, and "last" behind
    // it is not reached.
    QCOMPARE(ReadGbkLines(endless, 10), QList<FileLine>{first});
}

void StateFilesTest::fileNotReadAsItStandsIsToldApart_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("whole");
    QByteArray rows;
    for (const QString &row : InitialRows())
        rows += Gbk(row) + "\r\n";
    const QByteArray flags = QByteArray("True\r\n").repeated(ScheduleRowCount);
    QByteArray utf16;
    for (const QString &row : InitialRows().first(3)) {
        const QString line = row + QStringLiteral("\r\n");
        // The raw memory of the string, two bytes per UTF-16 unit in the machine's own order and
        // without a byte order mark.
        utf16 += QByteArray(reinterpret_cast<const char *>(line.utf16()), line.size() * 2);
    }

    // As the program writes them, or as the reading may leave them out.
    QTest::newRow("rows as written") << RowsFileName << rows << true;
    // Ten rows of 47 bytes, cut exactly at a line end.
    QTest::newRow("rows, fewer lines") << RowsFileName << rows.first(10 * 47) << true;
    QTest::newRow("rows, lines after the last row") << RowsFileName << rows + "more\r\n" << true;
    // replace() changes the array it is called on, so it works on a copy; the rows further down
    // still need the CR LF version.
    QTest::newRow("rows, CR only")
        << RowsFileName << QByteArray(rows).replace("\r\n", "\r") << true;
    QTest::newRow("marks in lower case") << FlagsFileName << flags.toLower() << true;
    QTest::newRow("address of several lines")
        << AddressFileName << QByteArray("a\r\nb\r\n") << true;
    // What a save would lose.
    QTest::newRow("rows, a line too long")
        << RowsFileName << QByteArray(300 * 1024, 'x') + "\r\n" + rows << false;
    QTest::newRow("rows, a line past reading")
        << RowsFileName << QByteArray(17 * 1024 * 1024, 'x') + "\r\n" + rows << false;
    // Without any CR the whole file is a single line, so the rows in it are not found as rows.
    QTest::newRow("rows, LF line ends")
        << RowsFileName << QByteArray(rows).replace("\r\n", "\n") << false;
    QTest::newRow("rows in UTF-16") << RowsFileName << utf16 << false;
    // The line can still be taken, with the byte escaped, but the file counts as not read as it
    // stands.
    QTest::newRow("rows, a byte that is no GBK") << RowsFileName << "\x81\x30" + rows << false;
    QTest::newRow("marks, LF line ends")
        << FlagsFileName << QByteArray(flags).replace("\r\n", "\n") << false;
    QTest::newRow("marks, a word that is no mark")
        << FlagsFileName << QByteArray("True\r\nTrue\r\nTrue\r\nyes\r\n") << false;
}

void StateFilesTest::fileNotReadAsItStandsIsToldApart() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, whole);
    const QString path = writeFile(name, bytes);
    // Starts as the opposite of what is expected, so a loader that never sets the flag fails the
    // test.
    bool read = !whole;
    if (name == RowsFileName)
        LoadRowsFile(path, ScheduleRowCount, GbkCodec, &read);
    else if (name == FlagsFileName)
        LoadFlagsFile(path, ScheduleRowCount, GbkCodec, &read);
    else
        LoadAddressFile(path, GbkCodec, &read);
    QCOMPARE(read, whole);
}

void StateFilesTest::saveIntoMissingFolderOrOntoDirectoryFails() {
    const QString inMissingFolder = pathOf("no such folder/" + RowsFileName);
    QVERIFY(!SaveRowsFile(inMissingFolder, InitialRows()));
    // The missing folder must not be created just to make the save succeed.
    QVERIFY(!QFile::exists(inMissingFolder));

    const QString directory = pathOf(FlagsFileName);
    QVERIFY(QDir(m_dir->path()).mkdir(FlagsFileName));
    QVERIFY(!SaveFlagsFile(directory, {true}));
    QVERIFY(QFileInfo(directory).isDir());
    // The folder is still the only entry, so the failed save left no temporary file beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{FlagsFileName});
}

// The second limit is one byte short of the full file, so only the very last byte does not fit.
void StateFilesTest::shortWriteFailsAndKeepsTheOldFile_data() {
    QTest::addColumn<int>("limit");
    // The 99 initial rows take 99 * 47 = 4653 bytes.
    QTest::newRow("disk full in the middle") << 1000;
    // Nothing is written after the last line, so no later write reports the
    // shortfall as an error.
    QTest::newRow("disk full in the last line") << 4652;
}

void StateFilesTest::shortWriteFailsAndKeepsTheOldFile() {
#ifdef Q_OS_UNIX
    QFETCH(int, limit);
    // A file size limit makes write() stop part way, as a full disk does,
    // without needing a small file system.
    const QByteArray oldBytes = "old row\r\n";
    const QString path = writeFile(RowsFileName, oldBytes);

    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // A lower limit set from outside would stop the write at another place than the table says.
    if (saved.rlim_cur != RLIM_INFINITY && saved.rlim_cur < rlim_t(limit))
        QSKIP("the file size limit is already smaller than this test needs");
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the saving can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without special rights.
    small.rlim_cur = rlim_t(limit);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is stored and checked only after the limit and the signal handler are back. A
    // failed check returns at once and would leave the small limit in force for the following
    // tests and for the log.
    const bool written = SaveRowsFile(path, InitialRows());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!written);
    QCOMPARE(readFile(path), oldBytes);
    // What was written up to the limit must be gone as well, wherever the save had put it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{RowsFileName});
#else
    QSKIP("no cheap way to make a write stop short here");
#endif
}

void StateFilesTest::onlyARegularFileIsWrittenOver_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("saved");
    QTest::newRow("link to a regular file") << "file" << true;
    QTest::newRow("link to a character device") << "device" << false;
    QTest::newRow("FIFO") << "fifo" << false;
    // The same kind as the row above. Only the row's name tells them apart, since the test reads
    // from it whether to go through a link.
    QTest::newRow("link to a FIFO") << "fifo" << false;
    QTest::newRow("link leading nowhere") << "nothing" << false;
}

void StateFilesTest::onlyARegularFileIsWrittenOver() {
#ifdef Q_OS_UNIX
    QFETCH(QString, kind);
    QFETCH(bool, saved);
    // Rows that are to go through a link must have a name starting with "link"; renaming one
    // changes what is tested.
    const bool viaLink = QByteArray(QTest::currentDataTag()).startsWith("link");
    // Everything lives in the test's own folder: a device node of its own
    // with the numbers of /dev/null, so nothing outside can be harmed.
    const QString target = pathOf(QStringLiteral("target"));
    const QByteArray local = QFile::encodeName(target);
    // For the kind "nothing" no branch applies, so the link made below points to a file that does
    // not exist.
    if (kind == u"file")
        writeFile(QStringLiteral("target"), "old\r\n");
    else if (kind == u"fifo")
        QCOMPARE(::mkfifo(local.constData(), 0666), 0);
    else if (kind == u"device" && ::mknod(local.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        QSKIP("no device node can be made here (mknod needs root)");
    const QString path = pathOf(RowsFileName);
    if (viaLink)
        QVERIFY(QFile::link(target, path));
    else
        QVERIFY(QFile::rename(target, path));
    // lstat() does not follow links, so for a linked case the target itself has to be looked at,
    // before and after the save.
    const QString reached = viaLink ? target : path;
    struct stat before {};
    const bool existed = ::lstat(QFile::encodeName(reached).constData(), &before) == 0;

    // Opening a FIFO for writing normally waits until someone reads it. The save has to find out
    // what it is dealing with first, or the test would hang here.
    QCOMPARE(SaveRowsFile(path, InitialRows()), saved);

    struct stat after {};
    const bool exists = ::lstat(QFile::encodeName(reached).constData(), &after) == 0;
    // For the link leading nowhere this also means that the save did not create the target.
    QCOMPARE(exists, existed);
    // The kind of file must be the same as before: a FIFO or device may not have been swapped for
    // a regular file.
    if (exists)
        QCOMPARE(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
    // Renaming a finished file over the path would replace the link itself. It must stay a link,
    // with the new rows in the file it points to.
    if (viaLink)
        QVERIFY(QFileInfo(path).isSymLink());
    if (saved)
        QCOMPARE(LoadRowsFile(path, ScheduleRowCount), Taken(InitialRows()));
#else
    QSKIP("links, FIFOs and device nodes are made with POSIX calls");
#endif
}

// Runs on a QCoreApplication, so no display is needed. The moc output is included after it because
// the class with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(StateFilesTest)
#include "tst_statefiles.moc"
