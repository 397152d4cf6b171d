#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace tarvelo::sim {

// A byte stream to one peer of the simulator: the TCP server or the
// pseudo-terminal. Each link has its own frame reader in the simulator.
class SimLink : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QString name() const = 0;
    virtual void send(const QByteArray &bytes) = 0;

signals:
    void bytesArrived(const QByteArray &bytes);
    // The peer went away or a new one came: a frame begun is void.
    void peerChanged();
    // A connection event worth a line in the log.
    void note(const QString &text);
};

} // namespace tarvelo::sim
