#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QDeadlineTimer;
class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace tarvelo {

// One copy of the program per state folder: two copies on the same files
// would both run the schedule, and the last to end would write over the
// other's edits. The first copy holds a lock file in the folder and listens
// for later copies, which ask it to come forward and end; a copy started at
// the same instant waits briefly for the first to listen. A lock left by a
// copy that is gone is taken over where the folder allows it, whoever's it
// was; copies on different folders run side by side.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        Taken,            // this copy runs on the folder
        OtherCameForward, // the copy that runs on it was asked to the front
        OtherRunning,     // another copy holds it and did not answer
        Blocked,          // a lock is in the way that this start may not take over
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
    // The operator's message when a lock is in the way: which file, who
    // left it, and how to clear it.
    QString blockedMessage() const;
    // The name later copies reach this one by, made from the folder's
    // canonical path and this user's home: a socket's path in the user's
    // runtime folder where there is one, else a bare name.
    static QString ServerName(const QString &stateFolder);

signals:
    // A later copy on the same folder asks this one to come to the front.
    void comeForwardRequested();

private:
    // Who holds a lock file, as far as this machine can tell.
    struct Holder {
        enum class State {
            Running,      // a live process of this machine
            Gone,         // its process has ended
            OtherMachine, // a process of another machine, which cannot be asked
            Unknown,      // the lock cannot be read (or is being written)
        };
        State state = State::Unknown;
        qint64 pid = 0;
        QString host;
        QString owner; // the user the lock file belongs to
    };
    static Holder HolderOf(const QString &lockPath);

    enum class Asked { CameForward, NotListening, NoAnswer };

    bool lock();
    bool takeOver() const;
    void listen();
    Asked askToComeForward(const QDeadlineTimer &patience) const;
    void answer(QLocalSocket *socket);

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QString m_lockPath; // the lock this start tried last
    Holder m_holder;    // who held it
    QLocalServer *m_server = nullptr;
};

} // namespace tarvelo
