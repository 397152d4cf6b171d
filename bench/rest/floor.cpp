// The floor of tarvelo at rest: a bare Qt window whose label shows the
// time, updated at the start of each second. What any Qt program that shows
// a clock pays while nothing else happens.

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QTimer>

namespace {

// A millisecond past the second's start, so the tick never lands before it.
int MillisecondsToNextSecond() {
    return 1001 - int(QDateTime::currentMSecsSinceEpoch() % 1000);
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QLabel clock;
    clock.setWindowTitle(QStringLiteral("floor"));
    clock.resize(240, 60);
    QTimer tick;
    tick.setSingleShot(true);
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, &clock, [&] {
        clock.setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
        tick.start(MillisecondsToNextSecond());
    });
    tick.start(0);
    clock.show();
    return app.exec();
}
