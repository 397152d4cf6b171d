#pragma once

// Running a program as the ordinary user nobody, through runuser: what only
// an ordinary user meets (a closed folder, a device of another group) means
// nothing to root, so the tests that need it hand the work to another
// process run as nobody.

#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <unistd.h>

namespace tarvelo::testing {

inline QString Runuser() {
    return QStandardPaths::findExecutable(QStringLiteral("runuser"));
}

// Why a program cannot be run as nobody here; empty when it can.
inline QString WhyNotAsNobody() {
    if (geteuid() != 0)
        return QStringLiteral("needs root to run a program as the user nobody");
    if (Runuser().isEmpty())
        return QStringLiteral("runuser is not installed");
    return QString();
}

// The arguments that make Runuser() start `program` with `arguments` as nobody.
inline QStringList AsNobody(const QString &program, const QStringList &arguments = {}) {
    return QStringList{QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
                       program} +
           arguments;
}

} // namespace tarvelo::testing
