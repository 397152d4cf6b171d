// The floor of tarvelo's start-up: what any Qt 6 program pays to show a
// window of the program's size with two lines of its Chinese text, in its
// fonts. One label is in the program's default font, the other is a row of
// the schedule list in that list's 10.5 pt bold. The font families are the
// program's own, so that the floor finds the same faces through fontconfig.
//
// Like the program, it starts a 100 ms clock timer just before the window is
// shown and writes "first tick" to its tarvelo.clock logging category (off
// unless switched on) at the first tick. Nothing else: no pictures, no
// serial or network library, no files.

#include <QApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QTimer>
#include <QWidget>

Q_LOGGING_CATEGORY(lcClock, "tarvelo.clock", QtWarningMsg)

namespace {

// "宋体" and the faces that stand in for it where it is missing.
QFont ProgramFont(qreal points, bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC"),
                      QStringLiteral("WenQuanYi Zen Hei")});
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The schedule list's font: the same face, fewer stand-ins.
QFont ScheduleListFont() {
    QFont font;
    font.setFamilies(
        {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC")});
    font.setPointSizeF(10.5);
    font.setBold(true);
    return font;
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setFont(ProgramFont(9, false));

    QWidget window;
    window.setWindowTitle(QStringLiteral("Tarvelo 云台控制"));
    window.setFixedSize(1031, 551);

    auto *caption = new QLabel(QStringLiteral("通讯设置"), &window);
    caption->move(16, 32);
    auto *row =
        new QLabel(QStringLiteral("00 开：00:00:00   关：00:00:00   自动巡航：NO"), &window);
    row->setFont(ScheduleListFont());
    row->move(280, 48);

    QTimer clock;
    clock.setInterval(100);
    clock.setTimerType(Qt::PreciseTimer);
    bool ticked = false;
    QObject::connect(&clock, &QTimer::timeout, &window, [&ticked] {
        if (!ticked) {
            ticked = true;
            qCDebug(lcClock) << "first tick";
        }
    });
    clock.start();

    window.show();
    return app.exec();
}
