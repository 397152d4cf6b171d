/*
 * Turns the program's arguments into an answer and, as a separate step, writes that answer to the
 * standard streams. ReadCommandLine only decides: it neither prints nor ends the process, so the
 * caller checks run, prints the answer and returns exitStatus itself. It uses the parser's parse()
 * rather than process(), which needs an application object and may exit on its own.
 */
#include "app/commandline.h"

#include "app/platformwindow.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>

namespace tarvelo {

namespace {

const QString Program = QStringLiteral("tarvelo");

QString Help() {
    return QStringLiteral(
        "Usage: tarvelo [--help | --version]\n"
        "\n"
        "Controls a pan/tilt head with a lamp over a serial line or TCP from one\n"
        "window. There is nothing to set on the command line: the program keeps\n"
        "its state in 123.ini, 321.ini and 322.ini, beside it or in the user's\n"
        "data folder (see tarvelo(1)).\n"
        "\n"
        "Options:\n"
        "  -h, --help     Show this help and end.\n"
        "  -v, --version  Show the version and end.\n");
}

CommandLineAnswer Refusal(const QString &what) {
    CommandLineAnswer answer;
    answer.run = false;
    answer.exitStatus = UsageErrorStatus;
    // Both values go in with one arg() call, which fills the places in a single pass: a "%1" the
    // user typed, quoted in what, stays as it is.
    answer.errorOutput = QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(Program, what);
    return answer;
}

CommandLineAnswer Printed(const QString &text) {
    CommandLineAnswer answer;
    answer.run = false;
    answer.output = text;
    return answer;
}

void Print(const QString &text, FILE *stream) {
    if (text.isEmpty())
        return;
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

CommandLineAnswer ReadCommandLine(int argc, char **argv) {
    // The program's own name stays in the list, because the parser skips the first element.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    // "-session" is one option, not the letters s, e, s...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and end."));
    const QCommandLineOption showVersion({QStringLiteral("v"), QStringLiteral("version")},
                                         QStringLiteral("Show the version and end."));
    parser.addOptions({help, showVersion});
    // Qt's own options (QGuiApplication, QApplication) are taken by the
    // application object and left alone here: "-platform offscreen", and the
    // session the desktop's session manager starts the program again with.
    for (const char *name :
         {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
          "qwindowicon", "qwindowtitle", "display", "geometry", "session", "style", "stylesheet"}) {
        // The value name makes the option take the next argument too; without it "offscreen" in
        // "-platform offscreen" would count as positional and be refused below.
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : {"reverse", "nograb", "dograb", "sync", "widgetcount"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    // Mistakes are looked for before the requests, so "--help extra" is refused with status 2
    // instead of showing the help. With both --help and --version, the help wins.
    if (!parser.parse(arguments))
        return Refusal(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return Refusal(QStringLiteral("Unexpected argument '%1'.")
                           .arg(parser.positionalArguments().constFirst()));
    if (parser.isSet(help))
        return Printed(Help());
    if (parser.isSet(showVersion))
        return Printed(QStringLiteral("%1 %2\n").arg(Program, QStringLiteral(TARVELO_VERSION)));
    return {};
}

void PrintCommandLineAnswer(const CommandLineAnswer &answer) {
    PlatformWindow::ReachTheStartingConsole();
    // At most one of these writes: Printed fills output, Refusal fills errorOutput, and Print
    // skips an empty text.
    Print(answer.output, stdout);
    Print(answer.errorOutput, stderr);
}

} // namespace tarvelo
