#include "singleinstance.h"

#include "platformwindow.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTimer>

Q_LOGGING_CATEGORY(lcInstance, "tarvelo.instance", QtWarningMsg)

namespace tarvelo {

namespace {

const QByteArray Request = QByteArrayLiteral("tarvelo come forward");
const QByteArray Answer = QByteArrayLiteral("coming");
constexpr qint64 LongestRequest = 64;

constexpr int ConnectMs = 1000;
constexpr int AnswerMs = 2000;
// A copy that is ending stops answering a moment before it lets its lock go.
constexpr int LockWaitMs = 2000;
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
    if (lock(0)) {
        listen();
        return Claim::Taken;
    }
    if (askToComeForward())
        return Claim::OtherCameForward;
    if (lock(LockWaitMs)) {
        listen();
        return Claim::Taken;
    }
    return Claim::OtherRunning;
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

bool SingleInstance::lock(int waitMs) {
    m_lock = LockAt(QDir(m_folder).filePath(LockFileName));
    if (m_lock->tryLock(waitMs))
        return true;
    if (m_lock->error() == QLockFile::LockFailedError)
        return false;
    // The folder takes no new file (its files are written in place): the
    // lock lives beside the socket, named after the folder.
    const QString name = ServerName(m_folder) + QStringLiteral(".lock");
    m_lock = LockAt(QDir::isAbsolutePath(name) ? name : QDir(QDir::tempPath()).filePath(name));
    if (m_lock->tryLock(waitMs))
        return true;
    if (m_lock->error() == QLockFile::LockFailedError)
        return false;
    // Better a second copy than none at all.
    qCWarning(lcInstance, "no lock can be held for %ls; running without one",
              qUtf16Printable(m_folder));
    m_lock.reset();
    return true;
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

bool SingleInstance::askToComeForward() const {
    PlatformWindow::LetAnotherProcessComeForward();
    QLocalSocket socket;
    socket.connectToServer(ServerName(m_folder));
    if (!socket.waitForConnected(ConnectMs))
        return false;
    socket.write(Request + '\n');
    socket.flush();
    const QDeadlineTimer deadline(AnswerMs);
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    return socket.readLine(LongestRequest + 1).trimmed() == Answer;
}

} // namespace tarvelo
