#pragma once

#include <QObject>

namespace tarvelo {

// Tells when the operating system ends the program from outside: the
// session manager asking to commit data (logout, shutdown) and, on Linux
// and macOS, SIGTERM. The receiver saves what CmdExit would save.
class SessionEnd : public QObject {
    Q_OBJECT
public:
    explicit SessionEnd(QObject *parent = nullptr);

signals:
    void ending();

private:
    void watchTerminationSignal();
};

} // namespace tarvelo
