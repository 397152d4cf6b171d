#pragma once

#include "tools/sim/simlink.h"

#include <QSocketNotifier>

#include <memory>

namespace tarvelo::sim {

// The device's serial line as a pseudo-terminal: the program opens the slave
// path like a serial port. The simulator keeps the slave open itself, so the
// program may close and reopen the port as often as it likes. Each opening
// and closing of the port by a program is a new session, as a new TCP client
// is (seen where the system reports them: on Linux). Only on Unix-like
// systems; elsewhere open() fails with a message.
class PtyTransport : public SimLink {
    Q_OBJECT

public:
    explicit PtyTransport(QObject *parent = nullptr);
    ~PtyTransport() override;

    bool open(QString *error);
    QString slavePath() const { return m_slavePath; }

    QString name() const override { return QStringLiteral("pty"); }
    void send(const QByteArray &bytes) override;

private:
    void readMaster();
    void watchSessions();
    void readSessionEvents();

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    std::unique_ptr<QSocketNotifier> m_notifier;
    // Tells when a program opens or closes the slave path.
    int m_watch = -1;
    std::unique_ptr<QSocketNotifier> m_watchNotifier;
};

} // namespace tarvelo::sim
