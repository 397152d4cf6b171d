// tarvelo_state_probe FOLDER [--address TEXT] [--file-size-limit BYTES] [--exit]
//                     [--message-boxes] [--run]
//
// Starts the main window on the state files in FOLDER, as the program does
// (offscreen), in a process of its own, so that a test can run it as another
// user or under a file-size limit. With --address the address box is typed
// over; with --file-size-limit no file may grow past BYTES from then on;
// with --exit 退出程序 is pressed. With --message-boxes messages are real
// modal boxes, which nobody closes, each announced as it opens
// ("box <text>"); with --run it prints "ready" and runs until the program
// ends (a signal, say), pressing 退出程序 only then. Then it prints what the
// window holds, one fact a line, tab-separated:
//   row <index> <1 if ticked, else 0> <text>
//   address <text>
//   message <text>        (each message shown, in order)
//   ended <1 if the program's end ran, else 0>

#include "app/clock.h"
#include "app/mainwindow.h"
#include "app/operatormessages.h"
#include "schedule/schedulemodel.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <optional>
#include <sys/resource.h>

namespace {

class RecordedMessages : public tarvelo::OperatorMessages {
public:
    void show(QWidget *, const QString &text) override { texts << text; }
    QStringList texts;
};

void PrintLine(const QStringList &fields);

// A real box, as the operator would see it, said aloud first so that a test
// knows it is up.
class AnnouncedMessageBoxes : public tarvelo::MessageBoxMessages {
public:
    void show(QWidget *parent, const QString &text) override {
        PrintLine({QStringLiteral("box"), text});
        std::fflush(stdout);
        MessageBoxMessages::show(parent, text);
    }
};

struct Options {
    QString folder;
    std::optional<QString> address;
    std::optional<rlim_t> fileSizeLimit;
    bool exit = false;
    bool messageBoxes = false;
    bool run = false;
};

std::optional<Options> ParseOptions(const QStringList &args) {
    if (args.size() < 2)
        return std::nullopt;
    Options options;
    options.folder = args[1];
    for (int i = 2; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == u"--exit") {
            options.exit = true;
        } else if (args[i] == u"--message-boxes") {
            options.messageBoxes = true;
        } else if (args[i] == u"--run") {
            options.run = true;
        } else if (args[i] == u"--address" && hasValue) {
            options.address = args[++i];
        } else if (args[i] == u"--file-size-limit" && hasValue) {
            bool ok = false;
            options.fileSizeLimit = args[++i].toULongLong(&ok);
            if (!ok)
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

// A write past the limit then fails with EFBIG instead of ending the process
// with SIGXFSZ, which is what a full disk looks like to the program.
bool LimitFileSize(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

void PrintLine(const QStringList &fields) {
    const QByteArray line = fields.join(u'\t').toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
}

void PrintWindow(tarvelo::MainWindow &window, const RecordedMessages &messages, bool ended) {
    const tarvelo::ScheduleModel &rows = window.scheduleModel();
    for (int row = 0; row < rows.rowCount(); ++row) {
        PrintLine({QStringLiteral("row"), QString::number(row),
                   rows.isTicked(row) ? QStringLiteral("1") : QStringLiteral("0"),
                   rows.rowText(row)});
    }
    PrintLine({QStringLiteral("address"),
               window.findChild<QLineEdit *>(QStringLiteral("设备IP"))->text()});
    for (const QString &text : messages.texts)
        PrintLine({QStringLiteral("message"), text});
    PrintLine({QStringLiteral("ended"), ended ? QStringLiteral("1") : QStringLiteral("0")});
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::optional<Options> options = ParseOptions(QCoreApplication::arguments());
    if (!options) {
        std::fputs("usage: tarvelo_state_probe FOLDER [--address TEXT] "
                   "[--file-size-limit BYTES] [--exit] [--message-boxes] [--run]\n",
                   stderr);
        return 2;
    }

    RecordedMessages messages;
    AnnouncedMessageBoxes boxes;
    tarvelo::SystemClock clock;
    bool ended = false;
    tarvelo::MainWindowServices services;
    services.messages =
        options->messageBoxes ? static_cast<tarvelo::OperatorMessages *>(&boxes) : &messages;
    services.clock = &clock;
    services.stateFolder = options->folder;
    services.endProgram = [&ended] {
        ended = true;
        QCoreApplication::exit(0);
    };
    tarvelo::MainWindow window(services);

    if (options->address)
        window.findChild<QLineEdit *>(QStringLiteral("设备IP"))->setText(*options->address);
    if (options->fileSizeLimit && !LimitFileSize(*options->fileSizeLimit)) {
        std::perror("setrlimit");
        return 3;
    }
    if (options->run) {
        if (options->exit)
            QTimer::singleShot(0, &window, &tarvelo::MainWindow::CmdExit);
        PrintLine({QStringLiteral("ready")});
        std::fflush(stdout);
        QApplication::exec();
    } else if (options->exit) {
        window.CmdExit();
    }
    PrintWindow(window, messages, ended);
    return 0;
}
