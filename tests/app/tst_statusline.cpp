// The status box as the operator reads it: 225 pixels wide, whatever the
// link has to say. The address or port and what became of it stay in
// view; a text too long for the box shortens its name in the middle, and
// the whole text is the box's tooltip.

#include "appfixture.h"
#include "linkhelpers.h"
#include "operatorinput.h"

#include "link/linkcontroller.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionFrame>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

// This test program's own address, typed with every part three digits
// long: the longest an address reads.
const QString Host = QStringLiteral("127.103.0.71");
const QString LongHost = QStringLiteral("127.103.000.071");

// The pixels a line box has for its text: its contents less the margin
// QLineEdit keeps on either side.
int TextRoom(QLineEdit *box) {
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    return box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box).width() - 4;
}

} // namespace

class StatusLineTest : public QObject {
    Q_OBJECT
private slots:
    void theNameAndWhatBecameOfItStayInView_data();
    void theNameAndWhatBecameOfItStayInView();
};

void StatusLineTest::theNameAndWhatBecameOfItStayInView_data() {
    QTest::addColumn<QString>("transport");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("what");      // refused, lost, or nothing to wait for
    QTest::addColumn<QString>("whole");     // a pattern
    QTest::addColumn<QString>("shownName"); // empty: shortened

    QTest::newRow("an address that is none")
        << "网络"
        << "127.0.71"
        << "" << QRegularExpression::escape("“127.0.71”不是有效的 IP 地址") << "127.0.71";
    QTest::newRow("a refused connection")
        << "网络" << LongHost << "refused"
        << QRegularExpression::escape("无法连接 " + LongHost + "：连接被拒绝") << LongHost;
    // Two seconds after the clock's time, varied a little.
    QTest::newRow("a lost connection waiting for its next attempt")
        << "网络" << LongHost << "lost"
        << QRegularExpression::escape(LongHost) + " 中断，09:05:0[89] 重连" << LongHost;
    const QString byId =
        QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    QTest::newRow("a port by a long name that is missing")
        << "串口" << byId << ""
        << QRegularExpression::escape("无法打开串口 " + byId.mid(5) + "：串口不存在") << QString();
}

void StatusLineTest::theNameAndWhatBecameOfItStayInView() {
    QFETCH(QString, transport);
    QFETCH(QString, typed);
    QFETCH(QString, what);
    QFETCH(QString, whole);
    QFETCH(QString, shownName);
    AppFixture app;
    QVERIFY(app.showActive());
    QVERIFY(chooseTransport(app, transport));
    auto *status = app.child<QLineEdit>(QStringLiteral("TxtStatus"));
    if (what == u"lost") {
        TcpPeer peer(Host);
        QVERIFY(connectNetwork(app, peer, typed));
        peer.goAway();
    } else {
        QWidget *field =
            transport == u"网络"
                ? static_cast<QWidget *>(app.child<QLineEdit>(QStringLiteral("设备IP")))
                : app.child<QComboBox>(QStringLiteral("ComboComm"));
        QVERIFY(typeInto(field, typed));
        pressConnect(app);
    }
    // A lost link says when it tries next once its first attempt failed.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(whole));
    QTRY_VERIFY2_WITH_TIMEOUT(pattern.match(status->toolTip()).hasMatch(),
                              qPrintable(status->toolTip()), 5000);

    const QString shown = status->text();
    QVERIFY2(status->fontMetrics().horizontalAdvance(shown) <= TextRoom(status), qPrintable(shown));
    QCOMPARE(status->cursorPosition(), 0);
    if (!shownName.isEmpty()) {
        QCOMPARE(shown, status->toolTip());
        QVERIFY(shown.contains(shownName));
    } else {
        // The port's name keeps its beginning and its end, the reason is whole.
        QVERIFY2(shown.startsWith(QStringLiteral("无法打开串口 se")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("…")) &&
                     shown.endsWith(QStringLiteral("port0：串口不存在")),
                 qPrintable(shown));
    }
}

QTEST_MAIN(StatusLineTest)
#include "tst_statusline.moc"
