// link_open_probe DEVICE
//   opens DEVICE as the program's serial link does and prints Opened, Busy,
//   NotAllowed or Failed.
// link_open_probe --press DEVICE
//   presses connect on the serial transport with DEVICE as the port and
//   prints the controller's state, then each message shown, a line each.
// The tests run it as an ordinary user to reach a device that user may not
// open.

#include "link/linkcontroller.h"
#include "link/networklink.h"
#include "link/seriallink.h"

#include <QCoreApplication>
#include <QMetaEnum>
#include <QTextStream>

namespace {

template<class Enum> const char *NameOf(Enum value) {
    return QMetaEnum::fromType<Enum>().valueToKey(int(value));
}

int Open(const QString &device) {
    tarvelo::SerialLink link;
    if (!link.SetSerialPortSettings(device, QStringLiteral("9600"), QStringLiteral("N"),
                                    QStringLiteral("8"), QStringLiteral("1")))
        return 3;
    QTextStream(stdout) << NameOf(link.open()) << Qt::endl;
    return 0;
}

int Press(const QString &device) {
    tarvelo::SerialLink serial;
    tarvelo::NetworkLink network;
    tarvelo::LinkController controller(serial, network);
    QStringList messages;
    QObject::connect(&controller, &tarvelo::LinkController::message,
                     [&messages](const QString &text) { messages << text; });
    controller.serialClicked(true);
    controller.press(device, QString());
    QTextStream out(stdout);
    out << NameOf(controller.state()) << Qt::endl;
    for (const QString &text : messages)
        out << text << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 2)
        return Open(args[1]);
    if (args.size() == 3 && args[1] == u"--press")
        return Press(args[2]);
    return 2;
}
