/*
 * Checks the text that CommLog builds from entries and the moment it empties itself. An entry is a
 * line end, a label, the content and another line end, added to the text so far. Once the total
 * would reach 512 characters the text is emptied, new entry included, while a notice is kept by
 * starting over with it alone. Each change is announced through textChanged with the resulting
 * text.
 */
#include "protocol/commlog.h"

#include <QSignalSpy>
#include <QTest>

using namespace tarvelo;

namespace {

const Frame CallPreset5{0xFF, 0x01, 0x00, 0x07, 0x00, 0x05, 0x0D};
// 31 characters: 2 for the line end, 6 for the label, 21 for seven bytes of three characters each,
// and 2 for the closing line end. The length sums in the tests below rest on this.
const QString CallPreset5Entry = QStringLiteral("\r\n-->发送：FF 01 00 07 00 05 0D \r\n");

} // namespace

class CommLogTest : public QObject {
    Q_OBJECT
private slots:
    void sentFrameIsAnEmptyLineLabelBytesAndLineEnd();
    void entriesAreSeparatedByAnEmptyLine();
    void sixteenSentEntriesStayAndTheSeventeenthEmptiesThePanel();
    void textReaching512CharactersIsEmptied_data();
    void textReaching512CharactersIsEmptied();
    void textChangedReportsEveryChangeIncludingClear();
    void noticeThatWouldReachTheLimitStaysInSight();
};

void CommLogTest::sentFrameIsAnEmptyLineLabelBytesAndLineEnd() {
    CommLog log;
    log.LogSentFrame(CallPreset5);
    QCOMPARE(log.text(), CallPreset5Entry);
    // The label's Chinese characters and full-width colon count one each.
    QCOMPARE(log.text().size(), 31);
}

void CommLogTest::entriesAreSeparatedByAnEmptyLine() {
    CommLog log;
    log.LogSentFrame(CallPreset5);
    log.appendEntry(CommLog::PanLabel, QStringLiteral("90 °"));
    log.appendEntry(CommLog::ReceivedLabel, QStringLiteral("FF 0A "));
    // The closing line end of one entry and the leading one of the next together make the empty
    // line between them.
    QCOMPARE(log.text(), CallPreset5Entry + QStringLiteral("\r\n<--水平角度：90 °\r\n") +
                             QStringLiteral("\r\n<--接收：FF 0A \r\n"));
}

void CommLogTest::sixteenSentEntriesStayAndTheSeventeenthEmptiesThePanel() {
    CommLog log;
    for (int i = 0; i < 16; ++i)
        log.LogSentFrame(CallPreset5);
    QCOMPARE(log.text(), CallPreset5Entry.repeated(16));
    QCOMPARE(log.text().size(), 496);

    log.LogSentFrame(CallPreset5);
    // 496 + 31 is 527, past the limit, so the seventeenth entry disappears along with the sixteen
    // before it.
    QCOMPARE(log.text(), QString());

    // The next entry starts an empty panel with its leading line end.
    log.LogSentFrame(CallPreset5);
    QCOMPARE(log.text(), CallPreset5Entry);
}

void CommLogTest::textReaching512CharactersIsEmptied_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("kept");
    QTest::newRow("511 stays") << 511 << true;
    QTest::newRow("512 is emptied") << 512 << false;
    QTest::newRow("far beyond is emptied") << 5000 << false;
}

void CommLogTest::textReaching512CharactersIsEmptied() {
    QFETCH(int, length);
    QFETCH(bool, kept);
    CommLog log;
    // An entry is already there, so the limit is tested on the whole text and not on the length of
    // the new entry.
    log.LogSentFrame(CallPreset5);
    // Two line ends of two characters each surround the content, and the label is empty. For 511
    // the content is 511 - 31 - 4 = 476 characters.
    const int lineEnds = 4;
    const QString content(length - CallPreset5Entry.size() - lineEnds, u'x');
    log.appendEntry(QString(), content);
    QCOMPARE(log.text().isEmpty(), !kept);
    if (kept)
        QCOMPARE(log.text().size(), length);
}

void CommLogTest::textChangedReportsEveryChangeIncludingClear() {
    CommLog log;
    QSignalSpy changes(&log, &CommLog::textChanged);

    log.LogSentFrame(CallPreset5);
    QCOMPARE(changes.size(), 1);
    // Taking the record out resets the count, so the next size check sees only the signals of the
    // next step.
    QCOMPARE(changes.takeFirst().at(0).toString(), CallPreset5Entry);

    // 31 + 600 + 4 is 635 characters. The log must report only the emptied text, not first the
    // overlong one and then the empty one.
    log.appendEntry(QString(), QString(600, u'x'));
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.takeFirst().at(0).toString(), QString());

    log.LogSentFrame(CallPreset5);
    // Drops the signal of the frame just logged, leaving only the one from clear to be counted.
    changes.clear();
    log.clear();
    QCOMPARE(log.text(), QString());
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.takeFirst().at(0).toString(), QString());
}

void CommLogTest::noticeThatWouldReachTheLimitStaysInSight() {
    const QString notice = QStringLiteral("127.0.0.1，19:02:53");
    const QString noticeEntry = QStringLiteral("\r\n==连接中断：127.0.0.1，19:02:53\r\n");
    CommLog log;
    log.LogSentFrame(CallPreset5);
    log.appendNotice(CommLog::LinkLostLabel, notice);
    QCOMPARE(log.text(), CallPreset5Entry + noticeEntry);

    // Fourteen more frames leave too little room: the notice starts afresh
    // where a plain entry would have emptied the panel with itself.
    for (int i = 0; i < 14; ++i)
        log.LogSentFrame(CallPreset5);
    // Two entries of 31 and 29 characters plus fourteen frames make 494. Another notice of 29
    // would give 523. With thirteen frames it would still fit, at 492.
    QVERIFY(log.contentRoom(CommLog::LinkLostLabel) < notice.size());
    log.appendNotice(CommLog::LinkLostLabel, notice);
    QCOMPARE(log.text(), noticeEntry);
}

QTEST_GUILESS_MAIN(CommLogTest)
#include "tst_commlog.moc"
