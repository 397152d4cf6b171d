#pragma once

// A network namespace of the test program's own, where a routing rule can
// make one loopback address swallow everything sent to it, as a cable cut
// beyond a switch does: no FIN, no reset, nothing at all. Its rules vanish
// with the process. Making one needs root; the tests skip without it.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <sched.h>

namespace tarvelo::testing {

// Empty when it ran, else what it said.
inline QString Ip(const QStringList &arguments) {
    QProcess ip;
    ip.start(QStringLiteral("ip"), arguments);
    if (!ip.waitForFinished(5000))
        return QStringLiteral("ip did not run: ") + ip.errorString();
    if (ip.exitStatus() != QProcess::NormalExit || ip.exitCode() != 0)
        return QString::fromLocal8Bit(ip.readAllStandardError()).trimmed();
    return QString();
}

// Called from main before any thread exists. Empty when the program has its
// namespace, else why not.
inline QString EnterNetworkNamespaceOfItsOwn() {
    if (unshare(CLONE_NEWNET) != 0)
        return QStringLiteral("no network namespace of its own (needs root): ") +
               QString::fromLocal8Bit(strerror(errno));
    return QString();
}

// Once in the namespace: loopback up, and the local table's rule moved
// behind the place where SilenceAddress puts its rules (the local table
// holds the rule of the lowest number). Empty when done, else what failed.
inline QString PrepareLoopback() {
    for (const QStringList &arguments :
         {QStringList{QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
                      QStringLiteral("up")},
          QStringList{QStringLiteral("rule"), QStringLiteral("add"), QStringLiteral("pref"),
                      QStringLiteral("1"), QStringLiteral("lookup"), QStringLiteral("local")},
          QStringList{QStringLiteral("rule"), QStringLiteral("del"), QStringLiteral("pref"),
                      QStringLiteral("0")}}) {
        if (const QString failed = Ip(arguments); !failed.isEmpty())
            return failed;
    }
    return QString();
}

// Everything sent to the address vanishes (true), or goes through again.
// Empty when done, else what ip said.
inline QString SilenceAddress(const QString &host, bool silent) {
    return Ip({QStringLiteral("rule"), silent ? QStringLiteral("add") : QStringLiteral("del"),
               QStringLiteral("pref"), QStringLiteral("0"), QStringLiteral("to"), host,
               QStringLiteral("blackhole")});
}

} // namespace tarvelo::testing
