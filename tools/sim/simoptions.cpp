#include "tools/sim/simoptions.h"

#include "link/networklink.h"

#include <QCommandLineParser>

#include <cstring>

namespace tarvelo::sim {

namespace {

std::optional<uint> WholeNumber(const QString &text, uint max) {
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value > max)
        return std::nullopt;
    return value;
}

// "1037x578"
std::optional<QSize> WindowSize(const QString &text) {
    const QStringList parts = text.split(u'x');
    if (parts.size() != 2)
        return std::nullopt;
    const auto width = WholeNumber(parts[0], 100000);
    const auto height = WholeNumber(parts[1], 100000);
    if (!width || !height || *width == 0 || *height == 0)
        return std::nullopt;
    return QSize(int(*width), int(*height));
}

} // namespace

bool WantsWindow(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--window") == 0 || std::strcmp(argv[i], "--snapshot") == 0 ||
            std::strncmp(argv[i], "--snapshot=", 11) == 0)
            return true;
    }
    return false;
}

std::optional<SimOptions> ParseOptions(const QStringList &arguments, QString *error) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A pan/tilt head with a lamp that answers the Tarvelo command frames."));
    parser.addHelpOption();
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
        QStringLiteral("Open the window beside a window of WxH pixels centred on the screen."),
        QStringLiteral("WxH"));
    parser.addOptions(
        {listen, port, allowRemote, noTcp, pty, address, instant, window, snapshot, beside});
    // parse() hands errors back to us; process() would exit on them itself.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")))
        parser.process(arguments); // prints the help and exits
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
    if (!listenAddress->isLoopback() && !parser.isSet(allowRemote)) {
        *error = QStringLiteral("%1 is not a loopback address; add --allow-remote to listen on it")
                     .arg(listenAddress->toString());
        return std::nullopt;
    }
    options.listenAddress = *listenAddress;
    const auto portNumber = WholeNumber(parser.value(port), 65535);
    if (!portNumber) {
        *error = QStringLiteral("--port needs a number 0-65535");
        return std::nullopt;
    }
    options.port = quint16(*portNumber);
    const auto deviceAddress = WholeNumber(parser.value(address), 255);
    if (!deviceAddress) {
        *error = QStringLiteral("--address needs a number 0-255");
        return std::nullopt;
    }
    options.address = quint8(*deviceAddress);
    options.tcp = !parser.isSet(noTcp);
    options.pty = parser.isSet(pty);
    if (!options.tcp && !options.pty && !parser.isSet(snapshot)) {
        *error = QStringLiteral("--no-tcp without --pty leaves no way in");
        return std::nullopt;
    }
    options.instant = parser.isSet(instant);
    options.snapshotFile = parser.value(snapshot);
    options.window = parser.isSet(window) || !options.snapshotFile.isEmpty();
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

} // namespace tarvelo::sim
