// A window is centred on its screen with its frame, whether or not the
// window system has framed it yet when it is placed.

#include "widgets/centrewindow.h"

#include <QScreen>
#include <QTest>
#include <QWidget>

using namespace tarvelo;

class CentreWindowTest : public QObject {
    Q_OBJECT
private slots:
    void centredTopLeftSharesTheRoomEvenly_data();
    void centredTopLeftSharesTheRoomEvenly();
    void windowIsCentredOnItsFrameOnceShown();
    void laterWindowIsCentredBeforeItIsShown();
    void windowMovedBeforeItIsFramedStaysWhereItWasPut();
    void windowLargerThanTheScreenShowsItsTitleBarAndLeftSide();
};

void CentreWindowTest::centredTopLeftSharesTheRoomEvenly_data() {
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QPoint>("topLeft");
    // The main window's 1031 x 551 inside a frame of 1, 20, 1 and 1 pixels.
    const QSize mainWindow(1033, 572);
    QTest::newRow("main window") << QRect(0, 0, 1280, 1024) << QRect(0, 0, 1280, 984) << mainWindow
                                 << QPoint(123, 226);
    QTest::newRow("odd room rounds down")
        << QRect(0, 0, 1025, 769) << QRect(0, 0, 1025, 769) << QSize(1000, 700) << QPoint(12, 34);
    QTest::newRow("second screen") << QRect(1920, 0, 1920, 1080) << QRect(1920, 0, 1920, 1040)
                                   << QSize(587, 294) << QPoint(2586, 393);
    QTest::newRow("screen above the first")
        << QRect(0, -768, 1024, 768) << QRect(0, -768, 1024, 768) << QSize(427, 141)
        << QPoint(298, -455);
    // 1920 x 1080 at a scale factor of 2, a panel along the bottom.
    QTest::newRow("larger than the screen: its top left")
        << QRect(0, 0, 960, 540) << QRect(0, 0, 960, 516) << mainWindow << QPoint(0, 0);
    QTest::newRow("wider only: left edge, centred height")
        << QRect(0, 0, 800, 600) << QRect(0, 0, 800, 600) << mainWindow << QPoint(0, 14);
    QTest::newRow("panels on the left and at the top")
        << QRect(0, 0, 960, 540) << QRect(48, 30, 912, 510) << mainWindow << QPoint(48, 30);
    QTest::newRow("second screen, larger than it")
        << QRect(1920, 0, 960, 540) << QRect(1920, 0, 960, 516) << mainWindow << QPoint(1920, 0);
}

void CentreWindowTest::centredTopLeftSharesTheRoomEvenly() {
    QFETCH(QRect, screen);
    QFETCH(QRect, available);
    QFETCH(QSize, outer);
    QFETCH(QPoint, topLeft);
    QCOMPARE(CentredTopLeft(screen, available, outer), topLeft);
}

namespace {

// Where the frame's corner belongs on the window's own screen.
QPoint centred(const QWidget &window) {
    const QScreen *screen = window.screen();
    return CentredTopLeft(screen->geometry(), screen->availableGeometry(),
                          window.frameGeometry().size());
}

} // namespace

void CentreWindowTest::windowIsCentredOnItsFrameOnceShown() {
    QWidget window;
    window.setFixedSize(425, 120);
    CentreWindow(&window); // before the window system has framed it
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.frameGeometry().size() != window.size()); // it has a frame now
    QTRY_COMPARE(window.frameGeometry().topLeft(), centred(window));
}

void CentreWindowTest::laterWindowIsCentredBeforeItIsShown() {
    QWidget first;
    first.setFixedSize(300, 200);
    first.show();
    QVERIFY(QTest::qWaitForWindowExposed(&first));

    // Framed like the first one: its place is right before it shows.
    QWidget later;
    later.setFixedSize(585, 273);
    CentreWindow(&later);
    const QPoint placed = later.pos();
    later.show();
    QVERIFY(QTest::qWaitForWindowExposed(&later));
    QCOMPARE(placed, centred(later));
    QCOMPARE(later.frameGeometry().topLeft(), placed);
}

void CentreWindowTest::windowMovedBeforeItIsFramedStaysWhereItWasPut() {
    QWidget window;
    window.setFixedSize(200, 100);
    CentreWindow(&window);
    window.move(10, 20);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);
    QCOMPARE(window.pos(), QPoint(10, 20));
}

void CentreWindowTest::windowLargerThanTheScreenShowsItsTitleBarAndLeftSide() {
    QWidget window;
    const QRect available = window.screen()->availableGeometry();
    window.setFixedSize(available.size() + QSize(200, 150));
    CentreWindow(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(window.frameGeometry().topLeft(), available.topLeft());
}

QTEST_MAIN(CentreWindowTest)
#include "tst_centrewindow.moc"
