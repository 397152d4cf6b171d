#pragma once

#include <QObject>
#include <QString>

namespace tarvelo {

// Tells when the operating system ends the program from outside: the
// session manager asking to commit data (logout, shutdown) and, on Linux
// and macOS, SIGTERM, SIGHUP (logout, a closed terminal) and SIGINT (Ctrl+C).
// Any number of them, in any burst, comes as ending() and never blocks the
// program. The receiver saves what CmdExit would save.
class SessionEnd : public QObject {
    Q_OBJECT
public:
    explicit SessionEnd(QObject *parent = nullptr);

signals:
    void ending();

private:
    void watchTerminationSignal();
};

// One line on standard error: when the system ends the program nobody may
// be there to close a message box, and the session's log keeps this.
void ReportOnStandardError(const QString &text);

} // namespace tarvelo
