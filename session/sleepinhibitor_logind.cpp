// The block on sleep on Linux: logind's Inhibit (what "sleep", mode
// "block") over D-Bus. logind hands back a file descriptor; the hold lasts
// while it is open, so closing it lets go, and a program that ends or
// crashes lets go with it.

#include "session/sleepinhibitor.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>

#include <optional>

namespace tarvelo {

namespace {

const QString LogindService = QStringLiteral("org.freedesktop.login1");
const QString LogindPath = QStringLiteral("/org/freedesktop/login1");
const QString LogindManager = QStringLiteral("org.freedesktop.login1.Manager");

class LogindSleepInhibitor final : public SleepInhibitor {
public:
    LogindSleepInhibitor(const QString &reason, const QString &busAddress)
        : m_reason(reason)
        , m_busAddress(busAddress)
        , m_busName(busAddress.isEmpty() ? QString() : NextBusName()) {}

    ~LogindSleepInhibitor() override {
        // An answer still on its way finds no one and its hold closes.
        delete m_asking;
        m_hold = QDBusUnixFileDescriptor();
        if (m_bus && !m_busName.isEmpty())
            QDBusConnection::disconnectFromBus(m_busName);
    }

    void setWanted(bool wanted) override {
        m_wanted = wanted;
        if (!wanted)
            letGo();
        else if (!isHeld() && !m_asking)
            ask();
    }

    bool isHeld() const override { return m_hold.isValid(); }

private:
    static QString NextBusName() {
        static int count = 0;
        return QStringLiteral("tarvelo-sleep-inhibitor-%1").arg(++count);
    }

    // Connected when the hold is first asked for: a run without an armed
    // row has no D-Bus connection, nor its thread.
    QDBusConnection &bus() {
        if (!m_bus)
            m_bus = m_busAddress.isEmpty() ? QDBusConnection::systemBus()
                                           : QDBusConnection::connectToBus(m_busAddress, m_busName);
        return *m_bus;
    }

    // Asked without waiting: a logind that is slow to answer must not hold
    // up the clock and the schedule.
    void ask() {
        if (!bus().isConnected()) {
            const QDBusError error = bus().lastError();
            emit refused(error.isValid() ? error.message()
                                         : QStringLiteral("no connection to D-Bus"));
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(LogindService, LogindPath, LogindManager,
                                                           QStringLiteral("Inhibit"));
        call << QStringLiteral("sleep") << QStringLiteral("Tarvelo") << m_reason
             << QStringLiteral("block");
        m_asking = new QDBusPendingCallWatcher(bus().asyncCall(call), this);
        connect(m_asking, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher *watcher) { answered(watcher); });
    }

    void answered(QDBusPendingCallWatcher *watcher) {
        // The answer keeps a copy of the descriptor until it goes: soon,
        // and before anyone could ask to let go of the hold taken from it.
        watcher->deleteLater();
        m_asking = nullptr;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
        if (reply.isError()) {
            emit refused(reply.error().message().isEmpty() ? reply.error().name()
                                                           : reply.error().message());
            return;
        }
        // Let go of before it came: it closes with the answer.
        if (!m_wanted || !reply.value().isValid())
            return;
        m_hold = reply.value();
        emit held();
    }

    void letGo() {
        if (!isHeld())
            return;
        m_hold = QDBusUnixFileDescriptor();
        emit released();
    }

    const QString m_reason;
    const QString m_busAddress; // empty for the system bus
    const QString m_busName;    // of a private bus, for tests; empty on the system bus
    std::optional<QDBusConnection> m_bus;
    bool m_wanted = false;
    QDBusPendingCallWatcher *m_asking = nullptr;
    QDBusUnixFileDescriptor m_hold; // open while sleep is blocked
};

} // namespace

std::unique_ptr<SleepInhibitor> SleepInhibitor::ForThisSystem(const QString &reason,
                                                              const QString &busAddress) {
    return std::make_unique<LogindSleepInhibitor>(reason, busAddress);
}

} // namespace tarvelo
