/*
 * Turns the command line into SimOptions. WantsWindow and ParseOptions both go through Read, so
 * the two cannot disagree about what an argument means. WantsWindow runs first, with no
 * application object, and therefore strips Qt's own options itself; ParseOptions runs later and
 * delivers the values or the error text. Read declares the options, parses, then checks the values
 * one after another and returns at the first bad one, so *error holds a single message.
 */
#include "tools/sim/simoptions.h"

#include "link/networklink.h"

#include <QCommandLineParser>

namespace tarvelo::sim {

namespace {

// On failure toUInt returns 0, so only `ok` tells a bad text from a real "0". The limit is
// inclusive: with max 255, "255" passes and "256" gives nullopt.
std::optional<uint> WholeNumber(const QString &text, uint max) {
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value > max)
        return std::nullopt;
    return value;
}

// "1037x578"
std::optional<QSize> WindowSize(const QString &text) {
    // Only a small x separates: "1037x578" gives 1037 and 578, while "1037" (one part) and "1x2x3"
    // (three) are refused. An empty side, as in "x578", fails as a number.
    const QStringList parts = text.split(u'x');
    if (parts.size() != 2)
        return std::nullopt;
    const auto width = WholeNumber(parts[0], 100000);
    const auto height = WholeNumber(parts[1], 100000);
    if (!width || !height || *width == 0 || *height == 0)
        return std::nullopt;
    // The limit of 100000 on each side keeps both casts within int.
    return QSize(int(*width), int(*height));
}

// The options read with `parser`. When help or the version is asked for,
// *printed is set and nothing else is read.
std::optional<SimOptions> Read(QCommandLineParser &parser, const QStringList &arguments,
                               QString *error, bool *printed) {
    // Options are added to the parser here, so each caller hands in a fresh one.
    parser.setApplicationDescription(
        QStringLiteral("A pan/tilt head with a lamp that answers the Tarvelo command frames."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Listen on ADDR (default 127.0.0.1)."),
                                    QStringLiteral("ADDR"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("TCP port (default 4196; 0 picks a free one)."),
                                  QStringLiteral("N"), QStringLiteral("4196"));
    const QCommandLineOption allowRemote(QStringLiteral("allow-remote"),
                                         QStringLiteral("Allow an address that is not loopback."));
    const QCommandLineOption noTcp(QStringLiteral("no-tcp"),
                                   QStringLiteral("Do not listen on TCP."));
    const QCommandLineOption pty(QStringLiteral("pty"),
                                 QStringLiteral("Open a pseudo-terminal as the serial line."));
    const QCommandLineOption address(QStringLiteral("address"),
                                     QStringLiteral("Device address 0-255 (default 0)."),
                                     QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption instant(QStringLiteral("instant"),
                                     QStringLiteral("Reach presets and set angles at once."));
    const QCommandLineOption window(QStringLiteral("window"), QStringLiteral("Show the head."));
    const QCommandLineOption snapshot(QStringLiteral("snapshot"),
                                      QStringLiteral("Render the window to FILE.png and exit."),
                                      QStringLiteral("FILE"));
    const QCommandLineOption beside(
        QStringLiteral("beside"),
        QStringLiteral("Open the window beside a window of WxH pixels (its frame included) "
                       "centred on the screen."),
        QStringLiteral("WxH"));
    parser.addOptions(
        {listen, port, allowRemote, noTcp, pty, address, instant, window, snapshot, beside});
    // parse() hands errors back to us; process() would exit on them itself.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    *printed = parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")) ||
               parser.isSet(QStringLiteral("version"));
    // These are plain defaults, not what the user typed; a caller has to look at *printed before
    // using them.
    if (*printed)
        return SimOptions{};
    // Every setting goes by an option name, so a stray word such as "4196" without --port is an
    // error rather than being ignored.
    if (!parser.positionalArguments().isEmpty()) {
        *error =
            QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first());
        return std::nullopt;
    }

    SimOptions options;
    // Read as the program reads its 设备IP: a text that would name another
    // machine there (octal or hexadecimal parts, "127.1", one number) or a
    // name that needs a lookup is refused here too.
    const auto listenAddress = DeviceHostAddress(parser.value(listen));
    if (!listenAddress) {
        *error = QStringLiteral("--listen needs four decimal parts 0-255 (as in 127.0.0.1) or an "
                                "IPv6 address, not \"%1\"")
                     .arg(parser.value(listen));
        return std::nullopt;
    }
    // Listening beyond this machine has to be asked for twice, by --listen and by --allow-remote.
    // The address is checked even with --no-tcp, which is read only further down.
    if (!listenAddress->isLoopback() && !parser.isSet(allowRemote)) {
        *error = QStringLiteral("%1 is not a loopback address; add --allow-remote to listen on it")
                     .arg(listenAddress->toString());
        return std::nullopt;
    }
    options.listenAddress = *listenAddress;
    // An option left out yields its default text, which passes through the same check. 0 is
    // allowed because it asks for a free port, and the limit of 65535 means the cast to quint16
    // loses nothing.
    const auto portNumber = WholeNumber(parser.value(port), 65535);
    if (!portNumber) {
        *error = QStringLiteral("--port needs a number 0-65535");
        return std::nullopt;
    }
    options.port = quint16(*portNumber);
    // The limit of 255 makes the cast to quint8 exact; 256 would otherwise wrap to address 0.
    const auto deviceAddress = WholeNumber(parser.value(address), 255);
    if (!deviceAddress) {
        *error = QStringLiteral("--address needs a number 0-255");
        return std::nullopt;
    }
    options.address = quint8(*deviceAddress);
    options.tcp = !parser.isSet(noTcp);
    options.pty = parser.isSet(pty);
    // With neither TCP nor a pseudo-terminal no frame could ever arrive. A snapshot is let through
    // because it renders the window and exits without needing any.
    if (!options.tcp && !options.pty && !parser.isSet(snapshot)) {
        *error = QStringLiteral("--no-tcp without --pty leaves no way in");
        return std::nullopt;
    }
    options.instant = parser.isSet(instant);
    // Without --snapshot this is empty, and the next line relies on that: a file name turns the
    // window on even when --window is not given.
    options.snapshotFile = parser.value(snapshot);
    options.window = parser.isSet(window) || !options.snapshotFile.isEmpty();
    // Left out, `beside` stays an invalid QSize. A size that was given is at least 1x1, since
    // WindowSize refuses zero, so the two cases can be told apart.
    if (parser.isSet(beside)) {
        const auto size = WindowSize(parser.value(beside));
        if (!size) {
            *error = QStringLiteral("--beside needs a size such as 1037x578");
            return std::nullopt;
        }
        options.beside = *size;
    }
    return options;
}

// The arguments without Qt's own window-system options ("-platform
// offscreen"), which QApplication takes away before the options are read.
QStringList WithoutQtOptions(const QStringList &arguments) {
    // These options take a value, which may be the next argument and then has to be dropped with
    // them. The flags below stand alone.
    static const QStringList withValue{
        QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
        QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
        QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"),    QStringLiteral("display"),
        QStringLiteral("geometry"),        QStringLiteral("session"),
        QStringLiteral("style"),           QStringLiteral("stylesheet")};
    static const QStringList flags{QStringLiteral("reverse"), QStringLiteral("nograb"),
                                   QStringLiteral("dograb"), QStringLiteral("sync"),
                                   QStringLiteral("widgetcount")};
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // One dash or two give the same name. A word with no dash gets an empty name, matches
        // neither list and is kept.
        QString name = argument.startsWith(QLatin1String("--")) ? argument.mid(2)
                       : argument.startsWith(u'-')              ? argument.mid(1)
                                                                : QString();
        // "-platform=offscreen" carries its value with it, so the argument after it must stay. The
        // name is cut at the first equals sign for the lookup.
        const bool joined = name.contains(u'=');
        name = name.section(u'=', 0, 0);
        // Argument 0 is the program's own name and is kept whatever it looks like, because the
        // parser skips the first entry. For example, "sim -platform offscreen --window" becomes
        // "sim --window". If the value is missing at the end, the extra step just ends the loop.
        if (i > 0 && withValue.contains(name)) {
            if (!joined)
                ++i; // its value
        } else if (i == 0 || !flags.contains(name)) {
            kept << argument;
        }
    }
    return kept;
}

} // namespace

// The error text is dropped here: a failed read only means no window, and ParseOptions reads the
// arguments again and hands the message on.
bool WantsWindow(int argc, char **argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // No QApplication has removed these yet. Left in, they would be unknown options, the read
    // would fail and a wanted window would be answered with false.
    arguments = WithoutQtOptions(arguments);
    QCommandLineParser parser;
    QString error;
    bool printed = false;
    const auto options = Read(parser, arguments, &error, &printed);
    return options && !printed && options->window;
}

std::optional<SimOptions> ParseOptions(const QStringList &arguments, QString *error) {
    QCommandLineParser parser;
    bool printed = false;
    const auto options = Read(parser, arguments, error, &printed);
    // process() parses the same arguments again and ends the program, so the return below is
    // reached only when neither help nor the version was asked for.
    if (printed)
        parser.process(arguments); // prints the help or the version and exits
    return options;
}

} // namespace tarvelo::sim
