/*
 * Opens, writes, renames and syncs files through the system's own calls, one branch for Windows
 * and one for POSIX, and turns a failure into a FileError or a plain false or 0. OpenOwnFile makes
 * the system handle itself, checks what it got and only then gives it to the QFile, which closes
 * it from then on. WriteBytes and SyncToDisk work on a file already open, reaching its descriptor
 * through handle(). No state is kept between calls; FileErrorText is the last step, where a result
 * becomes words.
 */
#include "state/filesystem.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <system_error>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarvelo {

namespace {

using Kind = FileError::Kind;

// What Qt says after a failed open or write, where the system's own code
// is out of reach.
FileError FromQtError(const QFileDevice &file) {
    switch (file.error()) {
    case QFileDevice::NoError:
        // Called only after something failed, so even NoError must not become None: a caller
        // testing the result would take that for success.
        return {Kind::Other, QString()};
    case QFileDevice::ResourceError:
        return {Kind::DiskFull, file.errorString()};
    case QFileDevice::PermissionsError:
        return {Kind::NotPermitted, file.errorString()};
    default:
        return {Kind::Other, file.errorString()};
    }
}

#ifndef Q_OS_WIN
// Takes errno straight after the failed call, before another call can overwrite it. Only the
// default case carries the system's words, as FileErrorText reads them for Other alone.
FileError FromErrno(int code) {
    switch (code) {
    case 0:
        return {};
    case ENOSPC:
    case EDQUOT:
        return {Kind::DiskFull, QString()};
    case EFBIG:
        return {Kind::TooLarge, QString()};
    case EACCES:
    case EPERM:
        return {Kind::NotPermitted, QString()};
    case EROFS:
        return {Kind::ReadOnlyDisk, QString()};
    // What open() reports when O_NOFOLLOW meets a link, so one put at the name after KindAtName
    // looked still comes out as Link.
    case ELOOP:
        return {Kind::Link, QString()};
    case EEXIST:
        return {Kind::NameTaken, QString()};
    case ENOENT:
        return {Kind::Missing, QString()};
    case EISDIR:
    // A folder opened for writing gives EISDIR; a pipe with no reader, opened write-only without
    // blocking, gives ENXIO.
    case ENXIO:
        return {Kind::NotRegular, QString()};
    default:
        return {Kind::Other, QString::fromLocal8Bit(std::generic_category().message(code).c_str())};
    }
}

// What is at a name, the name itself: a link is not followed.
FileError KindAtName(const QByteArray &name) {
    struct stat info = {};
    // Nothing at the name is no error here: a writing open will make the file, and a reading one
    // fails by itself with ENOENT, which becomes Missing.
    if (::lstat(name.constData(), &info) != 0)
        return errno == ENOENT ? FileError{} : FromErrno(errno);
    if (S_ISLNK(info.st_mode))
        return {Kind::Link, QString()};
    if (!S_ISREG(info.st_mode))
        return {Kind::NotRegular, QString()};
    return {};
}

// A regular file of one name that this user owns: one the program may have made.
FileError KindOfOpenFile(int fd) {
    // Asks about the descriptor, not the name, so the answer holds for the file really opened,
    // whatever the name has come to mean since.
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        return FromErrno(errno);
    if (!S_ISREG(info.st_mode))
        return {Kind::NotRegular, QString()};
    // A file that open() has just made passes: one name, owned by the effective user. A second
    // hard link makes the count 2 and the file is refused.
    if (info.st_nlink != 1 || info.st_uid != ::geteuid())
        return {Kind::NotOwn, QString()};
    return {};
}

// Not blocking while it opens: a pipe put at the name after it was looked
// at waits for no reader.
int OpenFlags(QIODevice::OpenMode mode) {
    // O_NOFOLLOW covers the last part of the path only; links among its folders are followed.
    // O_TRUNC is left out: it would empty an existing file before KindOfOpenFile could refuse it.
    int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    // ReadWrite is two bits (ReadOnly 1, WriteOnly 2), so the masked value is compared with the
    // whole: mode 1 gives 1, not 3, and goes on to O_RDONLY without creating anything.
    if ((mode & QIODevice::ReadWrite) == QIODevice::ReadWrite)
        flags |= O_RDWR | O_CREAT;
    else if (mode & QIODevice::WriteOnly)
        flags |= O_WRONLY | O_CREAT;
    else
        flags |= O_RDONLY;
    // Append is a bit of its own and does not bring WriteOnly with it; alone it would leave the
    // file opened read-only.
    if (mode & QIODevice::Append)
        flags |= O_APPEND;
    return flags;
}
#endif

} // namespace

int HardLinkCount(const QString &path) {
#ifdef Q_OS_WIN
    // Access 0 asks for neither reading nor writing, which is enough to query the file's
    // information.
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
    // Follows a link, so the count is that of the file it points to, unlike the lstat in
    // OwnedByThisUser.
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
    // Judges a link by the link's own owner. A name that cannot be looked up counts as not owned.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && info.st_uid == ::geteuid();
#endif
}

FileError OpenOwnFile(QFile &file, QIODevice::OpenMode mode) {
#ifdef Q_OS_WIN
    // The name itself is opened, a reparse point (a link) included, and
    // looked at before anything is read or written.
    const bool reads = mode.testFlag(QIODevice::ReadOnly);
    const bool writes = mode.testFlag(QIODevice::WriteOnly);
    const bool appends = mode.testFlag(QIODevice::Append);
    DWORD access = 0;
    if (reads)
        access |= GENERIC_READ;
    // With FILE_APPEND_DATA and no general write right, the system puts each write at the end of
    // the file.
    if (writes)
        access |= appends ? FILE_APPEND_DATA : GENERIC_WRITE;
    const HANDLE handle =
        CreateFileW(reinterpret_cast<const wchar_t *>(file.fileName().utf16()), access,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    writes ? OPEN_ALWAYS : OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_ACCESS_DENIED)
            return {Kind::NotPermitted, QString()};
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return {Kind::Missing, QString()};
        if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL)
            return {Kind::DiskFull, QString()};
        return {Kind::Other, QString::fromStdString(std::system_category().message(int(code)))};
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    FileError kind;
    // The link test comes before the folder test, so a link to a folder is reported as Link.
    if (!GetFileInformationByHandle(handle, &info))
        kind = {Kind::Other, QString()};
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        kind = {Kind::Link, QString()};
    else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
             GetFileType(handle) != FILE_TYPE_DISK)
        kind = {Kind::NotRegular, QString()};
    else if (info.nNumberOfLinks != 1)
        kind = {Kind::NotOwn, QString()};
    if (kind) {
        CloseHandle(handle);
        return kind;
    }
    // _O_BINARY keeps the C runtime from changing line ends. WriteOnly with Append, for example,
    // gives _O_BINARY, _O_WRONLY and _O_APPEND.
    int flags = _O_BINARY | (!writes ? _O_RDONLY : reads ? _O_RDWR : _O_WRONLY);
    if (appends)
        flags |= _O_APPEND;
    // Once this succeeds the descriptor owns the handle, so later failures use _close(fd) and must
    // not call CloseHandle as well.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
    if (fd < 0) {
        CloseHandle(handle);
        return {Kind::Other, QString()};
    }
#else
    const QByteArray name = QFile::encodeName(file.fileName());
    // Looked at first, so that a pipe is not opened (which could block)
    // nor a device; the open itself refuses a link put there meanwhile.
    if (const FileError atName = KindAtName(name))
        return atName;
    const int fd = ::open(name.constData(), OpenFlags(mode), 0666);
    if (fd < 0)
        return FromErrno(errno);
    // Checked again after opening, as the name may have changed hands since KindAtName. O_NONBLOCK
    // served only the open and is cleared once the file is known to be regular.
    if (const FileError kind = KindOfOpenFile(fd)) {
        ::close(fd);
        return kind;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
#endif
    // AutoCloseHandle passes the descriptor to `file` on success only; after a failure it is still
    // ours to close.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        const FileError error = FromQtError(file);
#ifdef Q_OS_WIN
        _close(fd);
#else
        ::close(fd);
#endif
        return error;
    }
    return {};
}

FileError WriteBytes(QFileDevice &file, QByteArrayView bytes, qint64 *written) {
    *written = 0;
#ifdef Q_OS_WIN
    // Qt's count is all there is: it gives the reason only when it wrote nothing.
    while (*written < bytes.size()) {
        const qint64 n = file.write(bytes.data() + *written, bytes.size() - *written);
        if (n <= 0)
            return FromQtError(file);
        *written += n;
    }
    return {};
#else
    // Written here, not through Qt, which loses the system's reason once
    // part of the bytes went out.
    while (*written < bytes.size()) {
        // Bypasses Qt's buffer, hence the need for an unbuffered file. Of 100 bytes the system may
        // take 60; the next round offers 40, and if that fails with ENOSPC the result is DiskFull
        // with `written` at 60.
        const ssize_t n =
            ::write(file.handle(), bytes.data() + *written, size_t(bytes.size() - *written));
        // A signal came before any byte was taken, so the same bytes are offered again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return FromErrno(errno);
        // Without this, a write that takes nothing and reports no error would loop forever.
        if (n == 0)
            return {Kind::Other, QString()};
        *written += n;
    }
    return {};
#endif
}

FileError RenameWithoutReplacing(const QString &from, const QString &to) {
#ifdef Q_OS_WIN
    // Without MOVEFILE_REPLACE_EXISTING nothing at `to` is replaced; a link
    // is moved as itself.
    if (MoveFileExW(reinterpret_cast<const wchar_t *>(from.utf16()),
                    reinterpret_cast<const wchar_t *>(to.utf16()), 0))
        return {};
    const DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
        return {Kind::NameTaken, QString()};
    if (code == ERROR_ACCESS_DENIED)
        return {Kind::NotPermitted, QString()};
    return {Kind::Other, QString::fromStdString(std::system_category().message(int(code)))};
#else
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return {};
    // Only a file system without the flag (EINVAL) or a kernel without the call (ENOSYS) goes on
    // to link(), which also fails with EEXIST when the target exists. Other errors are final.
    if (errno != EINVAL && errno != ENOSYS)
        return FromErrno(errno);
#endif
    // A second name, then the first let go: link() makes a name for a link
    // itself, never for what it points to.
    if (::link(source.constData(), target.constData()) != 0)
        return FromErrno(errno);
    ::unlink(source.constData());
    return {};
#endif
}

bool SyncToDisk(QFileDevice &file) {
    // Qt's buffer must reach the system first, as the sync below covers only what the system
    // already has.
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle);
#else
    return ::fsync(file.handle()) == 0;
#endif
}

QString FileErrorText(const FileError &error) {
    switch (error.kind) {
    case Kind::None:
        return QString();
    case Kind::DiskFull:
        return QStringLiteral("磁盘已满");
    case Kind::TooLarge:
        return QStringLiteral("文件已达系统允许的大小上限");
    case Kind::NotPermitted:
        return QStringLiteral("没有权限");
    case Kind::ReadOnlyDisk:
        return QStringLiteral("磁盘为只读");
    case Kind::Link:
        return QStringLiteral("是符号链接");
    case Kind::NotRegular:
        return QStringLiteral("不是普通文件");
    case Kind::NotOwn:
        return QStringLiteral("不是本程序创建的文件");
    case Kind::NameTaken:
        return QStringLiteral("名称已被占用");
    case Kind::Missing:
        return QStringLiteral("文件不存在");
    case Kind::Other:
        break;
    }
    // Reached by Other alone; some failures, such as a write that took nothing, bring no system
    // text.
    return error.systemText.isEmpty() ? QStringLiteral("原因不明") : error.systemText;
}

} // namespace tarvelo
