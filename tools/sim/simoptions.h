#pragma once

#include <QHostAddress>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarvelo::sim {

struct SimOptions {
    QHostAddress listenAddress{QHostAddress::LocalHost};
    quint16 port = 4196;
    bool tcp = true;
    bool pty = false;
    quint8 address = 0;
    bool instant = false;
    bool window = false;
    QString snapshotFile;
    QSize beside; // the window keeps clear of a centred window of this size
};

// Whether the arguments ask for a window; decided before any application
// object exists, because that decides which one to make. Help, the version
// and arguments that are wrong ask for none: they are answered on the
// terminal, with or without a display.
bool WantsWindow(int argc, char **argv);

// The options, or nullopt with *error saying what is wrong. Help and the
// version are printed here and end the program (an application object must
// exist).
std::optional<SimOptions> ParseOptions(const QStringList &arguments, QString *error);

} // namespace tarvelo::sim
