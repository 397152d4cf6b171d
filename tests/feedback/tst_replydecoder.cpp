/*
 * Checks how DecodeReply turns one received chunk into at most one log entry and how that entry
 * fits into CommLog. A chunk needs four bytes and a leading FF; its fourth byte then chooses
 * between a pan angle, a tilt angle and plain hex text. Angles are read from the next two bytes as
 * hundredths and written by AngleText. For hex text, the room reported by the log can be passed in
 * to bound the work, and the last test shows that the log ends up the same either way.
 */
#include "feedback/replydecoder.h"
#include "hextext.h"
#include "protocol/commlog.h"

#include <QTest>

using namespace tarvelo;
using tarvelo::testing::Hex;

namespace {

// An angle reply with the given position, padded with filler to size bytes.
QByteArray LongPanReply(qsizetype size) {
    // 30 39 is 12345 hundredths, 123.45 degrees. The filler equals the tilt code, so a pan label
    // also shows that later bytes do not choose it. The size must be at least the six bytes given
    // here.
    QByteArray chunk = Hex("FF 01 00 59 30 39");
    chunk.append(size - chunk.size(), char(0x5B));
    return chunk;
}

} // namespace

class ReplyDecoderTest : public QObject {
    Q_OBJECT
private slots:
    void chunkBecomesAtMostOneEntry_data();
    void chunkBecomesAtMostOneEntry();
    void chunksWithoutAnEntry_data();
    void chunksWithoutAnEntry();
    void angleTextIsExactFromTheHundredths_data();
    void angleTextIsExactFromTheHundredths();
    void angleReplyEntersTheLogBetweenLineEnds();
    void rawTextIsBuiltOnlyAsFarAsTheLogCanKeepIt_data();
    void rawTextIsBuiltOnlyAsFarAsTheLogCanKeepIt();
};

void ReplyDecoderTest::chunkBecomesAtMostOneEntry_data() {
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("content");

    const QString pan = CommLog::PanLabel;
    const QString tilt = CommLog::TiltLabel;
    // 0x2328 is 9000 hundredths, so the text is 90 without decimals.
    QTest::newRow("pan 90") << Hex("FF 01 00 59 23 28 A5") << pan << "90 °";
    QTest::newRow("tilt 0.05") << Hex("FF 01 00 5B 00 05 61") << tilt << "0.05 °";
    QTest::newRow("pan 123.45") << Hex("FF 01 00 59 30 39 00") << pan << "123.45 °";
    QTest::newRow("FF FF is 655.35, no range test")
        << Hex("FF 01 00 5B FF FF 00") << tilt << "655.35 °";
    QTest::newRow("address and checksum are not checked")
        << Hex("FF 07 00 59 23 28 00") << pan << "90 °";
    QTest::newRow("4-byte pan reads position 0") << Hex("FF 01 00 59") << pan << "0 °";
    // The missing low byte counts as 0: 0x0100 is 256 hundredths.
    QTest::newRow("5-byte pan reads the low byte as 0") << Hex("FF 01 00 59 01") << pan << "2.56 °";
    QTest::newRow("pan and tilt in one chunk give the pan entry only")
        << Hex("FF 01 00 59 23 28 A5 FF 01 00 5B 00 05 61") << pan << "90 °";
    // 257 bytes is the longest chunk whose angle is read; from 258 on the entry stays but its
    // content is empty.
    QTest::newRow("257-byte angle chunk still decodes") << LongPanReply(257) << pan << "123.45 °";
    QTest::newRow("258-byte angle chunk keeps only its label") << LongPanReply(258) << pan << "";
    QTest::newRow("300-byte tilt chunk keeps only its label")
        << LongPanReply(300).replace(3, 1, Hex("5B")) << tilt << "";
    QTest::newRow("70000-byte angle chunk keeps only its label")
        << LongPanReply(70000) << pan << "";

    const QString raw = CommLog::ReceivedLabel;
    QTest::newRow("other reply in hex")
        << Hex("FF 01 00 07 00 01 09") << raw << "FF 01 00 07 00 01 09 ";
    QTest::newRow("shortest other reply") << Hex("FF 00 0A 00") << raw << "FF 00 0A 00 ";
}

void ReplyDecoderTest::chunkBecomesAtMostOneEntry() {
    QFETCH(QByteArray, chunk);
    QFETCH(QString, label);
    QFETCH(QString, content);
    QCOMPARE(DecodeReply(chunk), std::optional<LogEntry>(LogEntry{label, content}));
}

void ReplyDecoderTest::chunksWithoutAnEntry_data() {
    QTest::addColumn<QByteArray>("chunk");
    QTest::newRow("empty read") << QByteArray();
    QTest::newRow("three bytes") << Hex("FF 01 00");
    QTest::newRow("foreign first byte") << Hex("FE 01 00 59 23 28 A5");
    // A chunk is judged by itself, so the rest of a reply whose start came earlier gives nothing.
    QTest::newRow("tail of a split reply") << Hex("59 23 28 A5");
}

void ReplyDecoderTest::chunksWithoutAnEntry() {
    QFETCH(QByteArray, chunk);
    QCOMPARE(DecodeReply(chunk), std::nullopt);
}

void ReplyDecoderTest::angleTextIsExactFromTheHundredths_data() {
    QTest::addColumn<int>("hundredths");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 9000 << "90 °";
    QTest::newRow("two decimals") << 12345 << "123.45 °";
    QTest::newRow("trailing zero dropped") << 12340 << "123.4 °";
    // The remainder 5 has to be padded to 05, or 10.05 would read as 10.5.
    QTest::newRow("inner zero kept") << 1005 << "10.05 °";
    QTest::newRow("below one keeps its zero") << 5 << "0.05 °";
    QTest::newRow("one tenth") << 10 << "0.1 °";
    QTest::newRow("zero") << 0 << "0 °";
    QTest::newRow("one") << 100 << "1 °";
    QTest::newRow("256") << 256 << "2.56 °";
    QTest::newRow("largest") << 65535 << "655.35 °";
}

void ReplyDecoderTest::angleTextIsExactFromTheHundredths() {
    QFETCH(int, hundredths);
    QFETCH(QString, text);
    QCOMPARE(AngleText(quint16(hundredths)), text);
}

void ReplyDecoderTest::angleReplyEntersTheLogBetweenLineEnds() {
    CommLog log;
    const std::optional<LogEntry> entry = DecodeReply(Hex("FF 01 00 59 23 28 A5"));
    QVERIFY(entry);
    log.appendEntry(entry->label, entry->content);
    QCOMPARE(log.text(), QStringLiteral("\r\n<--水平角度：90 °\r\n"));
}

void ReplyDecoderTest::rawTextIsBuiltOnlyAsFarAsTheLogCanKeepIt_data() {
    // The log keeps at most 511 characters: an entry is CR LF, "<--接收："
    // (6), three characters a byte and CR LF, so an empty log keeps 167
    // bytes. `filled` is the length of what the log holds already.
    QTest::addColumn<int>("filled");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("kept");
    QTest::newRow("empty log, 167 bytes are kept") << 0 << 167 << true;
    QTest::newRow("empty log, 168 bytes are not") << 0 << 168 << false;
    // 31 held, 10 for label and line ends and 3 * 156 = 468 make 509; one more byte makes 512,
    // past the limit of 511.
    QTest::newRow("31 characters in, 156 bytes are kept") << 31 << 156 << true;
    QTest::newRow("31 characters in, 157 bytes are not") << 31 << 157 << false;
    // Even an entry without content needs 10 characters and only 4 are left.
    QTest::newRow("no room for any entry") << 507 << 4 << false;
    QTest::newRow("a megabyte") << 0 << 1024 * 1024 << false;
}

void ReplyDecoderTest::rawTextIsBuiltOnlyAsFarAsTheLogCanKeepIt() {
    QFETCH(int, filled);
    QFETCH(int, size);
    QFETCH(bool, kept);
    // FF makes it a reply, and 0A as the fourth byte is no angle code, so the chunk takes the hex
    // path. The size must be at least 4.
    const QByteArray chunk = QByteArray(1, char(0xFF)) + QByteArray(size - 1, char(0x0A));
    CommLog whole;
    CommLog bounded;
    for (CommLog *log : {&whole, &bounded}) {
        // An entry with an empty label adds only its two line ends, 4 characters, so 27 letters
        // give a log of 31.
        if (filled > 0)
            log->appendEntry(QString(), QString(filled - 4, u'x'));
        QCOMPARE(log->text().size(), filled);
    }
    const qsizetype room = bounded.contentRoom(CommLog::ReceivedLabel);

    const std::optional<LogEntry> full = DecodeReply(chunk);
    // With the room given, the content may stop early; without it, the whole chunk is written out.
    const std::optional<LogEntry> entry = DecodeReply(chunk, room);
    QVERIFY(full && entry);
    QCOMPARE(entry->label, full->label);
    // The bounded text may only be cut at its end, never differ.
    QVERIFY(full->content.startsWith(entry->content));
    // Built for at most one byte beyond the room.
    QVERIFY2(entry->content.size() <= qMax<qsizetype>(room, 0) + 3,
             qPrintable(QString::number(entry->content.size())));
    whole.appendEntry(full->label, full->content);
    bounded.appendEntry(entry->label, entry->content);
    // A cut text must still be too long for the log. Were it trimmed to fit exactly, the bounded
    // log would keep a shortened entry that the other one refuses.
    QCOMPARE(bounded.text(), whole.text());
    // An entry that does not fit leaves the log empty, so the 31 characters held before it are
    // gone as well.
    QCOMPARE(!bounded.text().isEmpty(), kept);
}

QTEST_GUILESS_MAIN(ReplyDecoderTest)
#include "tst_replydecoder.moc"
