// Stands for a test program that owns a loopback address: it listens there
// for a moment and says whether it could.

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QThread>

#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTcpServer device;
    if (!device.listen(QHostAddress(QStringLiteral("127.0.91.1")), 4196)) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(device.errorString()));
        return 1;
    }
    QThread::msleep(1500);
    return 0;
}
