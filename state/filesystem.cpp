/*
 * Answers questions about files through the system's own calls, Win32 on Windows and POSIX
 * elsewhere. The functions share no state, and a failed system call comes back as 0 or false.
 */
#include "state/filesystem.h"

#include <QFile>
#include <QFileDevice>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarvelo {

int HardLinkCount(const QString &path) {
#ifdef Q_OS_WIN
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return 0;
    BY_HANDLE_FILE_INFORMATION info = {};
    const bool known = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    return known ? int(info.nNumberOfLinks) : 0;
#else
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return int(info.st_nlink);
#endif
}

bool OwnedByThisUser(const QString &path) {
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return true;
#else
    struct stat info = {};
    // lstat looks at a symbolic link itself, so a link is judged by its own owner, not its
    // target's; a path that cannot be queried counts as not owned.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && info.st_uid == ::geteuid();
#endif
}

bool SyncToDisk(QFileDevice &file) {
    // Bytes still in Qt's buffer are unknown to the system, so they are handed over before it is
    // asked to sync.
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle);
#else
    return ::fsync(file.handle()) == 0;
#endif
}

} // namespace tarvelo
