// The floor of the program under replies: a bare Qt reader that connects to
// the head's port (TCP) or opens a serial device, reads every byte it is
// handed and drops it.
//
//   tarvelo-bench-reader tcp HOST PORT
//   tarvelo-bench-reader serial DEVICE

#include <QCoreApplication>
#include <QSerialPort>
#include <QTcpSocket>

#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTcpSocket socket;
    QSerialPort port;
    QIODevice *device = nullptr;
    if (args.size() == 4 && args[1] == u"tcp") {
        socket.connectToHost(args[2], quint16(args[3].toUInt()));
        device = &socket;
    } else if (args.size() == 3 && args[1] == u"serial") {
        port.setPortName(args[2]);
        if (!port.open(QIODevice::ReadWrite)) {
            std::fprintf(stderr, "tarvelo-bench-reader: cannot open %s\n", qPrintable(args[2]));
            return 1;
        }
        port.setBaudRate(9600);
        device = &port;
    } else {
        std::fprintf(stderr, "usage: tarvelo-bench-reader tcp HOST PORT | serial DEVICE\n");
        return 2;
    }
    QObject::connect(device, &QIODevice::readyRead, device, [device] { device->readAll(); });
    return app.exec();
}
