// link_open_probe DEVICE: opens DEVICE as the program's serial link does and
// prints Opened, Busy or Failed.

#include "link/seriallink.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    tarvelo::SerialLink link;
    if (!link.SetSerialPortSettings(QString::fromLocal8Bit(argv[1]), QStringLiteral("9600"),
                                    QStringLiteral("N"), QStringLiteral("8"), QStringLiteral("1")))
        return 3;
    using Result = tarvelo::SerialLink::OpenResult;
    const Result result = link.open();
    QTextStream(stdout) << (result == Result::Opened ? "Opened"
                            : result == Result::Busy ? "Busy"
                                                     : "Failed")
                        << Qt::endl;
    return 0;
}
