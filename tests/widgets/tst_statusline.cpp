// A status too wide for its box keeps in view what is said: the name in
// its middle gives way first, the words around it never.

#include "widgets/statusline.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>

using namespace tarvelo;

// The table gives FitAround three parts and a width in pixels and checks which part was shortened.
// The second test checks the same fitting inside the widget, which has to repeat it when its width
// changes while the tooltip keeps the whole text. Widths depend on the font, so shortened texts
// are checked by their ends or against Qt's own eliding, not letter by letter.
class StatusLineTest : public QObject {
    Q_OBJECT
private slots:
    void theMiddleGivesWayBeforeTheWordsAroundIt_data();
    void theMiddleGivesWayBeforeTheWordsAroundIt();
    void aNarrowerBoxFitsItsTextAgainAndKeepsItWholeInTheTooltip();
};

void StatusLineTest::theMiddleGivesWayBeforeTheWordsAroundIt_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("middle");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("room");
    QTest::addColumn<QString>("shown"); // "*": the middle shortened

    const QString address = QStringLiteral("127.103.000.071");
    QTest::newRow("fits whole") << "无法连接 " << address << "：连接被拒绝" << 400
                                << "无法连接 127.103.000.071：连接被拒绝";
    QTest::newRow("the address gives way")
        << "无法连接 " << address << "：连接被拒绝" << 180 << "*";
    // An empty `shown` stands for the joined text cut at its right end by Qt.
    QTest::newRow("nothing in the middle: cut at the end")
        << "连接已断开，正在等待设备重新上线" << QString() << QString() << 100 << "";
    QTest::newRow("no room for the words around it: cut at the end")
        << "无法连接 " << address << "：连接被拒绝" << 90 << "";
}

void StatusLineTest::theMiddleGivesWayBeforeTheWordsAroundIt() {
    QFETCH(QString, before);
    QFETCH(QString, middle);
    QFETCH(QString, after);
    QFETCH(int, room);
    QFETCH(QString, shown);
    const QFontMetrics metrics(QApplication::font());
    const QString fitted = FitAround(before, middle, after, metrics, room);
    // Holds for every row, however the text was shortened.
    QVERIFY2(metrics.horizontalAdvance(fitted) <= room, qPrintable(fitted));
    if (shown == u"*") {
        // At least two characters must remain at each end of the middle: for the address the
        // result starts with "无法连接 12" and ends with "71：连接被拒绝".
        QVERIFY2(fitted.startsWith(before + middle.left(2)) &&
                     fitted.endsWith(middle.right(2) + after),
                 qPrintable(fitted));
        QVERIFY(fitted.contains(QStringLiteral("…")));
    } else if (!shown.isEmpty()) {
        QCOMPARE(fitted, shown);
    } else {
        // Measured with the same metrics and room as the call above, so both cuts fall at the same
        // place in any font.
        QCOMPARE(fitted, metrics.elidedText(before + middle + after, Qt::ElideRight, room));
    }
}

void StatusLineTest::aNarrowerBoxFitsItsTextAgainAndKeepsItWholeInTheTooltip() {
    StatusLine box;
    box.resize(600, 25);
    box.show();
    box.showStatus(QStringLiteral("已连接到 : "), QStringLiteral("fe80::1234:5678:9abc:def0%eth0"));
    const QString whole = box.wholeText();
    // At 600 pixels the status is expected to fit, so the text is the whole one.
    QCOMPARE(box.text(), whole);
    QCOMPARE(box.toolTip(), whole);

    // showStatus is not called again: the box has to refit from the text it kept. It is visible,
    // so the resize event arrives within this call and the checks can follow at once.
    box.resize(150, 25);
    QVERIFY(box.text() != whole);
    QVERIFY(box.text().startsWith(QStringLiteral("已连接到 : fe")));
    QVERIFY(box.fontMetrics().horizontalAdvance(box.text()) <= box.room());
    QCOMPARE(box.toolTip(), whole);
    // A cursor at the start keeps the beginning of the text in view.
    QCOMPARE(box.cursorPosition(), 0);
}

QTEST_MAIN(StatusLineTest)
#include "tst_statusline.moc"
