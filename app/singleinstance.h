#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace tarvelo {

// One copy of the program per state folder: two copies on the same files
// would both run the schedule, and the last to end would write over the
// other's edits. The first copy holds a lock file in the folder and listens
// for later copies, which ask it to come forward and end. A lock left by a
// copy that crashed is taken over; copies on different folders run side by
// side.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        Taken,            // this copy runs on the folder
        OtherCameForward, // the copy that runs on it was asked to the front
        OtherRunning,     // another copy holds it and did not answer
    };

    static inline const QString LockFileName = QStringLiteral(".tarvelo.lock");

    explicit SingleInstance(const QString &stateFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Touches no file unless the folder is free (or held by a copy that is
    // gone): then takes the lock and starts listening.
    Claim claim();
    // Lets the folder go, once its files are saved.
    void release();

    // The operator's message when another copy runs and cannot be reached.
    QString alreadyRunningMessage() const;
    // The name later copies reach this one by, made from the folder's
    // canonical path and this user's home: a socket's path in the user's
    // runtime folder where there is one, else a bare name.
    static QString ServerName(const QString &stateFolder);

signals:
    // A later copy on the same folder asks this one to come to the front.
    void comeForwardRequested();

private:
    bool lock(int waitMs);
    void listen();
    bool askToComeForward() const;
    void answer(QLocalSocket *socket);

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace tarvelo
