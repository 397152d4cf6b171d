#include "app/singleinstance.h"

#include "app/platformwindow.h"
#include "app/processes.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

Q_LOGGING_CATEGORY(lcInstance, "tarvelo.instance", QtWarningMsg)

namespace tarvelo {

namespace {

const QByteArray Request = QByteArrayLiteral("tarvelo come forward");
const QByteArray Answer = QByteArrayLiteral("coming");
constexpr qint64 LongestRequest = 64;

// How long a start waits for the copy that holds the folder: one started
// at the same instant takes a moment to listen and to answer (it answers
// once its window is up), and one that is ending stops answering a moment
// before it lets its lock go.
constexpr int PatienceMs = 5000;
constexpr int RetryMs = 50;
// Once asked, the copy has at least this long to answer.
constexpr int AnswerMs = 2000;
// A caller that says nothing is not waited for.
constexpr int SilentCallerMs = 5000;

// The user's own folder for sockets and locks that last one session, where
// the system gives one (Linux: $XDG_RUNTIME_DIR, closed to other users), so
// that no other user can take the names first. Elsewhere, and on Windows
// where the name is a pipe's, the temporary folder.
QString PrivateFolder() {
#ifdef Q_OS_UNIX
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
#endif
    return QString();
}

QString CanonicalFolder(const QString &folder) {
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// Only a copy that is gone leaves a stale lock: a lock is never stale for
// its age alone, which a clock set forward would fake.
std::unique_ptr<QLockFile> LockAt(const QString &path) {
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    return lock;
}

} // namespace

SingleInstance::SingleInstance(const QString &stateFolder, QObject *parent)
    : QObject(parent)
    , m_folder(CanonicalFolder(stateFolder)) {}

SingleInstance::~SingleInstance() {
    release();
}

QString SingleInstance::ServerName(const QString &stateFolder) {
    QString folder = CanonicalFolder(stateFolder);
#ifdef Q_OS_WIN
    // The same folder may be spelled in any case there.
    folder = folder.toLower();
#endif
    // Per user as well: another user's copy cannot be reached (the server
    // takes only its own user's calls), nor its socket be taken over.
    const QByteArray key = folder.toUtf8() + '\n' + QDir::homePath().toUtf8();
    const QString name =
        QStringLiteral("tarvelo-") +
        QString::fromLatin1(
            QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32));
    const QString privateFolder = PrivateFolder();
    return privateFolder.isEmpty() ? name : QDir(privateFolder).filePath(name);
}

SingleInstance::Claim SingleInstance::claim() {
    const QDeadlineTimer patience(PatienceMs);
    bool asked = false;
    for (;;) {
        if (lock()) {
            listen();
            return Claim::Taken;
        }
        m_holder = HolderOf(m_lockPath);
        using State = Holder::State;
        if (m_holder.state == State::OtherMachine)
            return Claim::Blocked;
        if (m_holder.state == State::Gone && !takeOver())
            return Claim::Blocked;
        // Asked once only: the copy comes forward once.
        if (m_holder.state == State::Running && !asked) {
            const Asked answer = askToComeForward(patience);
            if (answer == Asked::CameForward)
                return Claim::OtherCameForward;
            asked = answer == Asked::NoAnswer;
        }
        if (patience.hasExpired())
            return m_holder.state == State::Running ? Claim::OtherRunning : Claim::Blocked;
        QThread::msleep(RetryMs);
    }
}

void SingleInstance::release() {
    delete m_server;
    m_server = nullptr;
    m_lock.reset();
}

QString SingleInstance::alreadyRunningMessage() const {
    return QStringLiteral("本程序已在运行，请使用已打开的窗口。\n状态文件夹：%1")
        .arg(QDir::toNativeSeparators(m_folder));
}

QString SingleInstance::blockedMessage() const {
    const QString where =
        QStringLiteral("\n锁文件：%1\n状态文件夹：%2\n")
            .arg(QDir::toNativeSeparators(m_lockPath), QDir::toNativeSeparators(m_folder));
    const QString asWhom = m_holder.owner.isEmpty()
                               ? QStringLiteral("管理员")
                               : QStringLiteral("用户 %1 或管理员").arg(m_holder.owner);
    const QString pid = QString::number(m_holder.pid);
    switch (m_holder.state) {
    case Holder::State::Gone:
        return QStringLiteral("本程序未能启动：状态文件夹中的锁文件是一个已经结束的程序（进程号 "
                              "%1）留下的，本用户无权删除它。%2请以%3的身份删除这个锁文件，"
                              "然后再启动本程序。")
            .arg(pid, where, asWhom);
    case Holder::State::OtherMachine:
        return QStringLiteral("本程序未能启动：状态文件夹正由计算机 %1 上的副本（进程号 %2）使用。"
                              "%3若那台计算机上已没有本程序在运行，请删除这个锁文件，"
                              "然后再启动本程序。")
            .arg(m_holder.host, pid, where);
    case Holder::State::Running:
    case Holder::State::Unknown:
        break;
    }
    return QStringLiteral("本程序未能启动：状态文件夹中有一个锁文件，读不出是哪个程序留下的。"
                          "%1若本程序没有在运行，请以%2的身份删除这个锁文件，然后再启动本程序。")
        .arg(where, asWhom);
}

// True when the lock is this start's, or no lock can be held at all.
bool SingleInstance::lock() {
    // Where the folder takes no new file (its files are written in place),
    // the lock lives beside the socket, named after the folder.
    const QString away = ServerName(m_folder) + QStringLiteral(".lock");
    for (const QString &path :
         {QDir(m_folder).filePath(LockFileName),
          QDir::isAbsolutePath(away) ? away : QDir(QDir::tempPath()).filePath(away)}) {
        m_lockPath = path;
        m_lock = LockAt(path);
        if (m_lock->tryLock(0))
            return true;
        if (m_lock->error() == QLockFile::LockFailedError)
            return false;
    }
    // Better a second copy than none at all.
    qCWarning(lcInstance, "no lock can be held for %ls; running without one",
              qUtf16Printable(m_folder));
    m_lock.reset();
    return true;
}

SingleInstance::Holder SingleInstance::HolderOf(const QString &lockPath) {
    Holder holder;
    holder.owner = QFileInfo(lockPath).owner();
    QString program;
    if (!QLockFile(lockPath).getLockInfo(&holder.pid, &holder.host, &program) || holder.pid <= 0)
        return holder;
    if (!holder.host.isEmpty() && holder.host != QSysInfo::machineHostName())
        holder.state = Holder::State::OtherMachine;
    else if (ProcessIsGone(holder.pid, QFileInfo(program).fileName()))
        holder.state = Holder::State::Gone;
    else
        holder.state = Holder::State::Running;
    return holder;
}

// A lock whose process is gone but that Qt could not remove (it opens the
// lock for writing first, which another user's lock refuses) is removed
// here, where the folder allows it. Under Qt's own guard, and looked at
// again under it, so that a lock another start has just taken is never
// removed. False when it may not be removed.
bool SingleInstance::takeOver() const {
    QLockFile guard(m_lockPath + QStringLiteral(".rmlock"));
    if (!guard.tryLock(AnswerMs))
        return guard.error() == QLockFile::LockFailedError;
    if (HolderOf(m_lockPath).state != Holder::State::Gone)
        return true;
    // Gone meanwhile is as good.
    return QFile::remove(m_lockPath) || !QFileInfo::exists(m_lockPath);
}

void SingleInstance::listen() {
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = ServerName(m_folder);
    if (!m_server->listen(name)) {
        // A socket left by a copy that crashed: the lock says nobody uses it.
        QLocalServer::removeServer(name);
        if (!m_server->listen(name)) {
            qCWarning(lcInstance, "later copies cannot reach this one: %ls",
                      qUtf16Printable(m_server->errorString()));
            return;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            answer(socket);
    });
}

void SingleInstance::answer(QLocalSocket *socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(SilentCallerMs, socket, [socket] { socket->abort(); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > LongestRequest)
                socket->abort();
            return;
        }
        if (socket->readLine(LongestRequest + 1).trimmed() == Request) {
            emit comeForwardRequested();
            socket->write(Answer + '\n');
        }
        socket->disconnectFromServer();
    });
}

SingleInstance::Asked SingleInstance::askToComeForward(const QDeadlineTimer &patience) const {
    PlatformWindow::LetAnotherProcessComeForward();
    QLocalSocket socket;
    socket.connectToServer(ServerName(m_folder));
    // Refused at once while nobody listens yet.
    if (!socket.waitForConnected(int(qMax<qint64>(patience.remainingTime(), RetryMs))))
        return Asked::NotListening;
    socket.write(Request + '\n');
    socket.flush();
    const QDeadlineTimer deadline(qMax<qint64>(patience.remainingTime(), AnswerMs));
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            return Asked::NoAnswer;
    }
    return socket.readLine(LongestRequest + 1).trimmed() == Answer ? Asked::CameForward
                                                                   : Asked::NoAnswer;
}

} // namespace tarvelo
