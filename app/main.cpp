#include "app/clock.h"
#include "app/main_window.h"
#include "app/operatormessages.h"
#include "widgets/fonts.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvelo"));
    QApplication::setFont(tarvelo::Fonts::Default());
    // Closing a message box or the About window must never end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    tarvelo::MessageBoxMessages messages;
    tarvelo::SystemClock clock;
    tarvelo::MainWindowServices services;
    services.messages = &messages;
    services.clock = &clock;
    services.stateFolder = QCoreApplication::applicationDirPath();
    services.endProgram = [] { QCoreApplication::exit(0); };

    tarvelo::MainWindow window(services);
    window.show();
    return app.exec();
}
