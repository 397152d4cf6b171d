#include "app/clock.h"
#include "app/commandline.h"
#include "app/localzone.h"
#include "app/mainwindow.h"
#include "app/operatormessages.h"
#include "app/schedulesleephold.h"
#include "app/singleinstance.h"
#include "session/sleepinhibitor.h"
#include "state/statefolders.h"
#include "widgets/fonts.h"

#include <QApplication>
#include <QStringList>
#include <QThreadPool>

int main(int argc, char *argv[]) {
    // Answered before the application exists: help and version need no
    // display, and print without opening a window.
    const tarvelo::CommandLineAnswer answer = tarvelo::ReadCommandLine(argc, argv);
    if (!answer.run) {
        tarvelo::PrintCommandLineAnswer(answer);
        return answer.exitStatus;
    }

    // Before any thread starts, as it sets TZ.
    tarvelo::ReadLocalZoneOnce();
    QApplication app(argc, argv);
    // Qt's drawing splits a large fill across a thread a processor (the
    // group boxes' frames at the first paint), each thread with its stack
    // and heap: for a window this size one thread does as well.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QApplication::setApplicationName(QStringLiteral("Tarvelo"));
    // The desktop matches the window to its launcher by this name.
    QApplication::setDesktopFileName(QStringLiteral("com.tarvelo.Tarvelo"));
    QApplication::setFont(tarvelo::Fonts::Default());
    // Closing a message box or the About window must never end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    tarvelo::MessageBoxMessages messages;
    tarvelo::SystemClock clock;
    tarvelo::MainWindowServices services;
    services.messages = &messages;
    services.clock = &clock;
    // Where an installed copy runs from.
    const QStringList installedFolders{QStringLiteral(TARVELO_INSTALL_BINDIR),
                                       QStringLiteral(TARVELO_PACKAGE_BINDIR)};
    const QString dataFolder = tarvelo::UserDataFolder();
    const tarvelo::StateFolders folders = tarvelo::ChooseStateFolders(
        QCoreApplication::applicationDirPath(), dataFolder, installedFolders);
    services.stateFolder = folders.saveFolder;
    services.startingFolder = folders.startingFolder;
    services.userDataFolder = dataFolder;

    // One copy per state folder; a later one brings the first forward and
    // ends before it reads or writes anything.
    tarvelo::SingleInstance instance(folders.saveFolder);
    switch (instance.claim()) {
    case tarvelo::SingleInstance::Claim::Taken:
        break;
    case tarvelo::SingleInstance::Claim::OtherCameForward:
        return 0;
    case tarvelo::SingleInstance::Claim::OtherRunning:
        messages.show(nullptr, instance.alreadyRunningMessage());
        return 0;
    case tarvelo::SingleInstance::Claim::Blocked:
        messages.show(nullptr, instance.blockedMessage());
        return 0;
    }
    // The files are saved by now: the next copy may have the folder.
    services.endProgram = [&instance] {
        instance.release();
        QCoreApplication::exit(0);
    };

    // On the system's own bus; it outlives the window, and its hold goes
    // with the process at the latest.
    const std::unique_ptr<tarvelo::SleepInhibitor> sleepInhibitor =
        tarvelo::SleepInhibitor::ForThisSystem(tarvelo::ScheduleSleepHold::Reason);
    services.sleepInhibitor = sleepInhibitor.get();

    tarvelo::MainWindow window(services);
    QObject::connect(&instance, &tarvelo::SingleInstance::comeForwardRequested, &window,
                     &tarvelo::MainWindow::comeForward);
    window.show();
    const tarvelo::LocalZoneWatch zoneWatch;
    return app.exec();
}
