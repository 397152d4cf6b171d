/*
 * Checks whether a recorded process number still belongs to the program recorded with it, by
 * asking the system and, on Linux, comparing names too. Doubt counts as still running.
 */
#include "app/processes.h"

#include <QFile>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#endif

namespace tarvelo {

namespace {

#ifdef Q_OS_LINUX
// The kernel's name of a process, its program's name cut to 15 bytes;
// anyone may read it. Empty where it cannot be told.
QString KernelNameOf(qint64 pid) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(comm.readAll().trimmed());
}
#endif

} // namespace

bool ProcessIsGone(qint64 pid, const QString &programName) {
    if (pid <= 0)
        return false;
#ifdef Q_OS_WIN
    Q_UNUSED(programName);
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    // Only this error says that no process has the number; access denied, for one, means it
    // exists.
    if (!process)
        return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    CloseHandle(process);
    return ended;
#else
    // Signal 0 delivers nothing and only checks; EPERM would mean the process exists.
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return true;
#ifdef Q_OS_LINUX
    const QString name = KernelNameOf(pid);
    // Cut as the kernel cuts its own, or longer names would never match: tarvelo-bench-journal
    // becomes tarvelo-bench-j.
    const QByteArray recorded = QFile::encodeName(programName).left(15);
    return !name.isEmpty() && !recorded.isEmpty() && QFile::encodeName(name) != recorded;
#else
    Q_UNUSED(programName);
    return false;
#endif
#endif
}

} // namespace tarvelo
