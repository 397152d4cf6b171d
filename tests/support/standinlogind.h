#pragma once

// A D-Bus of the test's own (Debian's dbus-daemon, run with its session
// configuration, never the system's bus) and a stand-in for logind on it:
// it records each Inhibit call and hands out the write end of a pipe as
// the hold, keeping the read end, so the test sees the hold let go when
// the read end comes to its end.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tarvelo::testing {

class PrivateBus {
public:
    PrivateBus() {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--print-address"),
                        QStringLiteral("--nofork"), QStringLiteral("--nopidfile")});
        if (!m_daemon.waitForStarted(5000))
            return;
        QDeadlineTimer deadline(5000);
        while (!m_daemon.canReadLine() && !deadline.hasExpired())
            m_daemon.waitForReadyRead(100);
        address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    bool isRunning() const { return !address.isEmpty(); }

    QString address; // as a client connects to it

private:
    QProcess m_daemon;
};

class StandInLogind : public QDBusVirtualObject {
public:
    enum class Answer { Grant, Refuse, Later };

    struct Call {
        QStringList arguments; // what, who, why, mode
        int readEnd = -1;      // of the pipe whose write end went out
    };

    explicit StandInLogind(const QString &busAddress, Answer answer = Answer::Grant)
        : m_answer(answer)
        , m_bus(QDBusConnection::connectToBus(busAddress, QStringLiteral("stand-in-logind"))) {
        registered = m_bus.registerVirtualObject(QStringLiteral("/org/freedesktop/login1"), this) &&
                     m_bus.registerService(QStringLiteral("org.freedesktop.login1"));
    }
    ~StandInLogind() override {
        for (const Call &call : std::as_const(calls))
            ::close(call.readEnd);
        m_bus.unregisterService(QStringLiteral("org.freedesktop.login1"));
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-logind"));
    }

    QString introspect(const QString &) const override {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.login1.Manager\">"
            "<method name=\"Inhibit\"><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"s\" direction=\"in\"/><arg type=\"h\" direction=\"out\"/></method>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
        if (message.interface() != QStringLiteral("org.freedesktop.login1.Manager") ||
            message.member() != QStringLiteral("Inhibit"))
            return false;
        Call call;
        for (const QVariant &argument : message.arguments())
            call.arguments << argument.toString();
        if (m_answer == Answer::Refuse) {
            calls << call;
            connection.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                         QStringLiteral("Permission denied")));
            return true;
        }
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return false;
        call.readEnd = ends[0];
        calls << call;
        // The reply holds a copy of the write end; ours is closed at once.
        const QDBusMessage reply =
            message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(ends[1])));
        ::close(ends[1]);
        if (m_answer == Answer::Later)
            m_waiting << reply;
        else
            connection.send(reply);
        return true;
    }

    // The answers held back go out now.
    void answerNow() {
        for (const QDBusMessage &reply : std::as_const(m_waiting))
            m_bus.send(reply);
        m_waiting.clear();
    }

    // Holds whose write end is still open somewhere: in the program, or in
    // an answer not yet sent.
    int openHolds() const {
        int open = 0;
        for (const Call &call : calls) {
            if (call.readEnd < 0)
                continue;
            pollfd end{call.readEnd, POLLIN, 0};
            if (::poll(&end, 1, 0) == 0)
                ++open;
        }
        return open;
    }

    bool registered = false;
    QList<Call> calls;

private:
    Answer m_answer;
    QDBusConnection m_bus;
    QList<QDBusMessage> m_waiting;
};

} // namespace tarvelo::testing
