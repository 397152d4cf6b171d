// Where tarvelo-sim puts its window when asked to keep clear of the
// program's centred window: beside it where the screen has room, else on top
// of it in a corner and kept above it, never outside what the screen's panels
// leave.

#include "tools/sim/placement.h"

#include <QTest>

using namespace tarvelo::sim;

namespace {

const QSize Program(1037, 578);
const QSize Wanted(640, 480);
const QSize Smallest(360, 300);
// A window manager's frame (Openbox's), which the window's sizes include.
const QMargins Frame(1, 20, 1, 5);

bool AtCorner(const QRect &place, const QRect &available) {
    return (place.left() == available.left() || place.right() == available.right()) &&
           (place.top() == available.top() || place.bottom() == available.bottom());
}

} // namespace

class PlacementTest : public QObject {
    Q_OBJECT
private slots:
    void windowGoesBesideTheCentredWindow_data();
    void windowGoesBesideTheCentredWindow();
    void windowStaysOnTheScreenAndCoversTheOtherOnlyInACorner();
    void onCommonScreensTheWholeWindowIsInSight_data();
    void onCommonScreensTheWholeWindowIsInSight();
};

void PlacementTest::windowGoesBesideTheCentredWindow_data() {
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("place");

    const QRect fullHd(0, 0, 1920, 1080);
    QTest::newRow("full HD: narrowed to the strip on the right")
        << fullHd << fullHd << QRect(1486, 299, 434, 480);
    QTest::newRow("wide screen: full size on the right")
        << QRect(0, 0, 2560, 1440) << QRect(0, 0, 2560, 1440) << QRect(1806, 479, 640, 480);
    QTest::newRow("dock on the right: the wider strip on the left")
        << fullHd << QRect(0, 0, 1850, 1080) << QRect(0, 299, 433, 480);
    QTest::newRow("second screen to the right of the first")
        << QRect(1920, 0, 1920, 1080) << QRect(1920, 0, 1920, 1080) << QRect(3406, 299, 434, 480);
    QTest::newRow("low screen: as high as the panels leave")
        << QRect(0, 0, 2560, 480) << QRect(0, 40, 2560, 440) << QRect(1806, 40, 640, 440);
    QTest::newRow("tall screen, narrow strips: below, level with its centre")
        << QRect(0, 0, 1600, 1200) << QRect(0, 0, 1600, 1200) << QRect(479, 897, 640, 303);
    // No strip holds the smallest window: it goes on top, smallest, into the
    // lower left corner, unless another covers clearly less of the other (the
    // odd column that centring leaves on the right does not count).
    QTest::newRow("1600x1000: strips too narrow, lower left corner")
        << QRect(0, 0, 1600, 1000) << QRect(0, 0, 1600, 1000) << QRect(0, 700, 360, 300);
    QTest::newRow("small laptop: lower left corner")
        << QRect(0, 0, 1366, 768) << QRect(0, 0, 1366, 768) << QRect(0, 468, 360, 300);
    QTest::newRow("tall panel at the bottom: an upper corner covers less")
        << QRect(0, 0, 1600, 1000) << QRect(0, 0, 1600, 880) << QRect(0, 0, 360, 300);
    QTest::newRow("panel on the left: the right corner covers less")
        << QRect(0, 0, 1600, 1000) << QRect(120, 0, 1480, 1000) << QRect(1240, 700, 360, 300);
    QTest::newRow("screen smaller than the other window: covered alike, lower left")
        << QRect(0, 0, 800, 600) << QRect(0, 0, 800, 600) << QRect(0, 300, 360, 300);
    QTest::newRow("screen smaller than the smallest window: the whole screen")
        << QRect(0, 0, 320, 240) << QRect(0, 0, 320, 240) << QRect(0, 0, 320, 240);
}

void PlacementTest::windowGoesBesideTheCentredWindow() {
    QFETCH(QRect, screen);
    QFETCH(QRect, available);
    QFETCH(QRect, place);
    QCOMPARE(PlaceBeside(screen, available, Program, Wanted, Smallest).outer, place);
}

// Over screens from a netbook's to a wall's, with and without panels: the
// window is always within what the panels leave, and it covers the other
// window only when no strip beside it holds the smallest window, and then
// at the smallest size in a corner.
void PlacementTest::windowStaysOnTheScreenAndCoversTheOtherOnlyInACorner() {
    for (int width = 640; width <= 3840; width += 37) {
        for (int height = 480; height <= 2160; height += 41) {
            const QRect screen(100, -50, width, height);
            for (const QMargins &panels : {QMargins(), QMargins(0, 32, 0, 0),
                                           QMargins(64, 0, 0, 48), QMargins(0, 0, 90, 0)}) {
                const QRect available = screen.marginsRemoved(panels);
                const Placement placement =
                    PlaceBeside(screen, available, Program, Wanted, Smallest);
                const QRect place = placement.outer;
                const QRect other(screen.topLeft() + QPoint((width - Program.width()) / 2,
                                                            (height - Program.height()) / 2),
                                  Program);
                const QByteArray where =
                    QStringLiteral("screen %1x%2, panels %3 %4 %5 %6: %7,%8 %9x%10")
                        .arg(width)
                        .arg(height)
                        .arg(panels.left())
                        .arg(panels.top())
                        .arg(panels.right())
                        .arg(panels.bottom())
                        .arg(place.x())
                        .arg(place.y())
                        .arg(place.width())
                        .arg(place.height())
                        .toUtf8();
                QVERIFY2(available.contains(place), where.constData());
                QCOMPARE(placement.onTop, place.intersects(other));
                if (place.intersects(other)) {
                    QVERIFY2(place.size() == Smallest.boundedTo(available.size()),
                             where.constData());
                    QVERIFY2(AtCorner(place, available), where.constData());
                } else {
                    QVERIFY2(
                        place.width() >= Smallest.width() && place.height() >= Smallest.height() &&
                            place.width() <= Wanted.width() && place.height() <= Wanted.height(),
                        where.constData());
                }
            }
        }
    }
}

void PlacementTest::onCommonScreensTheWholeWindowIsInSight_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QMargins>("panels");
    QTest::addColumn<bool>("onTop");
    const QMargins none;
    const QMargins topBar(0, 32, 0, 0);   // GNOME's
    const QMargins taskbar(0, 0, 0, 48);  // Windows'
    const QMargins leftDock(64, 0, 0, 0); // Ubuntu's
    // Narrower than about 1900 pixels no strip beside the program's window
    // holds the window: it lies on that window, in a corner, above it.
    QTest::newRow("1024x768") << QSize(1024, 768) << none << true;
    QTest::newRow("1280x800") << QSize(1280, 800) << none << true;
    QTest::newRow("1280x1024") << QSize(1280, 1024) << none << true;
    QTest::newRow("1366x768") << QSize(1366, 768) << none << true;
    QTest::newRow("1366x768, taskbar") << QSize(1366, 768) << taskbar << true;
    QTest::newRow("1440x900") << QSize(1440, 900) << none << true;
    QTest::newRow("1536x864") << QSize(1536, 864) << none << true;
    QTest::newRow("1600x900") << QSize(1600, 900) << none << true;
    QTest::newRow("1600x900, top bar") << QSize(1600, 900) << topBar << true;
    QTest::newRow("1680x1050, dock on the left") << QSize(1680, 1050) << leftDock << true;
    QTest::newRow("1920x1080") << QSize(1920, 1080) << none << false;
    QTest::newRow("1920x1080, taskbar") << QSize(1920, 1080) << taskbar << false;
    QTest::newRow("1920x1080, top bar") << QSize(1920, 1080) << topBar << false;
    QTest::newRow("1920x1200") << QSize(1920, 1200) << none << false;
    QTest::newRow("2560x1080") << QSize(2560, 1080) << none << false;
    QTest::newRow("2560x1440") << QSize(2560, 1440) << none << false;
    QTest::newRow("3840x2160") << QSize(3840, 2160) << taskbar << false;
}

// Frame included: the whole window within what the panels leave, and either
// clear of the program's window or above it, at its smallest, in a corner.
void PlacementTest::onCommonScreensTheWholeWindowIsInSight() {
    QFETCH(QSize, screen);
    QFETCH(QMargins, panels);
    QFETCH(bool, onTop);
    const QRect full(QPoint(), screen);
    const QRect available = full.marginsRemoved(panels);
    const Placement placement =
        PlaceBeside(full, available, Program, Wanted.grownBy(Frame), Smallest.grownBy(Frame));
    const QRect other(
        QPoint((screen.width() - Program.width()) / 2, (screen.height() - Program.height()) / 2),
        Program);
    QVERIFY(available.contains(placement.outer));
    QCOMPARE(placement.onTop, onTop);
    QCOMPARE(placement.outer.intersects(other), onTop);
    if (onTop) {
        QCOMPARE(placement.outer.size(), Smallest.grownBy(Frame));
        QVERIFY(AtCorner(placement.outer, available));
    }
}

QTEST_APPLESS_MAIN(PlacementTest)
#include "tst_placement.moc"
