// Renders the program's windows to PNG files for reviewing the layout and
// for the README:  tarvelo-render-windows OUTPUT_FOLDER
// It runs on Qt's offscreen platform unless another one is asked for.

#include "app/aboutwindow.h"
#include "app/clock.h"
#include "app/mainwindow.h"
#include "app/operatormessages.h"
#include "feedback/replydecoder.h"
#include "protocol/commlog.h"
#include "protocol/frame.h"
#include "schedule/scheduleeditor.h"
#include "widgets/fonts.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

class PrintedMessages : public tarvelo::OperatorMessages {
public:
    void show(QWidget *, const QString &text) override {
        QTextStream(stdout) << "message: " << text << Qt::endl;
    }
};

class FixedClock : public tarvelo::Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 12, 22), QTime(9, 30, 0)); }
};

bool save(QWidget *window, const QDir &folder, const QString &name) {
    window->show();
    QCoreApplication::processEvents();
    const bool ok = window->grab().save(folder.filePath(name));
    QTextStream(stdout) << (ok ? "wrote " : "could not write ") << folder.filePath(name)
                        << Qt::endl;
    return ok;
}

} // namespace

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setFont(tarvelo::Fonts::Default());
    if (argc < 2) {
        QTextStream(stderr) << "usage: tarvelo-render-windows OUTPUT_FOLDER" << Qt::endl;
        return 2;
    }
    QDir output(QString::fromLocal8Bit(argv[1]));
    output.mkpath(QStringLiteral("."));

    PrintedMessages messages;
    FixedClock clock;
    QTemporaryDir state; // a window of its own, away from real state files
    tarvelo::MainWindowServices services;
    services.messages = &messages;
    services.clock = &clock;
    services.stateFolder = state.path();
    tarvelo::MainWindow window(services);
    window.TmrDateTimeTick();
    // A little traffic, so the log panel shows what it is for.
    tarvelo::CommLog &log = window.commLog();
    log.LogSentFrame(tarvelo::QueryPanFrame(1));
    log.appendEntry(tarvelo::CommLog::PanLabel, tarvelo::AngleText(12345));
    log.LogSentFrame(tarvelo::QueryTiltFrame(1));
    log.appendEntry(tarvelo::CommLog::TiltLabel, tarvelo::AngleText(4500));
    log.LogSentFrame(tarvelo::LampOnFrame(1));

    bool ok = save(&window, output, QStringLiteral("main-window.png"));
    window.findChild<QPushButton *>(QStringLiteral("CmdAbout"))->click();
    ok = save(window.aboutWindow(), output, QStringLiteral("about-window.png")) && ok;
    window.scheduleEditor().editRow(0);
    ok = save(&window.scheduleEditor(), output, QStringLiteral("editor-window.png")) && ok;
    return ok ? 0 : 1;
}
