// Where tarvelo-sim puts its window when asked to keep clear of the
// program's centred window: beside it where the screen has room, else at the
// screen's edge, never outside what the screen's panels leave.

#include "tools/sim/placement.h"

#include <QTest>

using namespace tarvelo::sim;

namespace {

const QSize Program(1037, 578);
const QSize Wanted(640, 480);
const QSize Smallest(360, 300);

} // namespace

class PlacementTest : public QObject {
    Q_OBJECT
private slots:
    void windowGoesBesideTheCentredWindow_data();
    void windowGoesBesideTheCentredWindow();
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
    QTest::newRow("small laptop: smallest width at the right edge")
        << QRect(0, 0, 1366, 768) << QRect(0, 0, 1366, 768) << QRect(1006, 143, 360, 480);
    QTest::newRow("low screen: as high as the panels leave")
        << QRect(0, 0, 2560, 480) << QRect(0, 40, 2560, 440) << QRect(1806, 40, 640, 440);
}

void PlacementTest::windowGoesBesideTheCentredWindow() {
    QFETCH(QRect, screen);
    QFETCH(QRect, available);
    QFETCH(QRect, place);
    QCOMPARE(PlaceBeside(screen, available, Program, Wanted, Smallest), place);
}

QTEST_APPLESS_MAIN(PlacementTest)
#include "tst_placement.moc"
