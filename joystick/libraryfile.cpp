/*
 * Finds a shared library by name in the folders of the dynamic loader, and checks from its ELF
 * headers that the file is whole without mapping it. The two functions share no state; the SDL
 * loader calls LoaderLibraryPath() first and hands the path it gets to ElfLibraryFault(). The
 * check reads the identification, the header and the program header table in turn, each step
 * relying on the bounds proved by the one before.
 */
#include "joystick/libraryfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace tarvelo {

namespace {

// A field of `size` bytes at `at`, in the file's byte order.
quint64 Field(const QByteArray &bytes, qsizetype at, int size, bool bigEndian) {
    // Bytes are taken most significant first, so a little-endian field is walked backwards: 34 12
    // gives 0x1234. There is no bounds check; the caller must have read at + size bytes.
    quint64 value = 0;
    for (int i = 0; i < size; ++i) {
        const quint8 byte = quint8(bytes[at + (bigEndian ? i : size - 1 - i)]);
        value = value << 8 | byte;
    }
    return value;
}

// The layout of the two ELF classes.
struct ElfLayout {
    // Byte positions of the ELF fields. A segment's type needs no entry: it is the first four
    // bytes in both classes.
    qsizetype headerSize, phOffsetAt, phOffsetSize, phEntrySizeAt, phCountAt;
    qsizetype entrySize, segmentOffsetAt, segmentFileSizeAt, wordSize;
};
constexpr ElfLayout Elf32{52, 28, 4, 42, 44, 32, 4, 16, 4};
constexpr ElfLayout Elf64{64, 32, 8, 54, 56, 56, 8, 32, 8};
constexpr quint32 LoadableSegment = 1; // PT_LOAD

} // namespace

std::optional<QString> ElfLibraryFault(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be read");
    const quint64 fileSize = quint64(file.size());
    const QByteArray ident = file.read(16);
    // The literal is split because the E would otherwise be read as another digit of the hex
    // escape.
    if (ident.size() < 16 || !ident.startsWith("\x7f"
                                               "ELF"))
        return QStringLiteral("is no ELF file");
    // Byte 4 is the class (1 for 32 bits, 2 for 64), byte 5 the byte order (1 little, 2 big).
    if ((ident[4] != 1 && ident[4] != 2) || (ident[5] != 1 && ident[5] != 2))
        return QStringLiteral("is no ELF file of a known class and byte order");
    const ElfLayout &elf = ident[4] == 1 ? Elf32 : Elf64;
    const bool bigEndian = ident[5] == 2;

    file.seek(0);
    const QByteArray header = file.read(elf.headerSize);
    if (header.size() < elf.headerSize)
        return QStringLiteral("ends inside its ELF header");
    const quint64 phOffset = Field(header, elf.phOffsetAt, int(elf.phOffsetSize), bigEndian);
    const quint64 entrySize = Field(header, elf.phEntrySizeAt, 2, bigEndian);
    const quint64 count = Field(header, elf.phCountAt, 2, bigEndian);
    // Larger entries than the known layout are accepted, as the table is stepped through by the
    // file's own entry size.
    if (count == 0 || entrySize < quint64(elf.entrySize))
        return QStringLiteral("has no program headers");
    // The offset is compared first, so the subtraction cannot wrap below zero. In a file of 1000
    // bytes, three entries of 56 at 900 need 168 where 100 are left.
    if (phOffset > fileSize || count * entrySize > fileSize - phOffset)
        return QStringLiteral("ends inside its program headers");

    file.seek(qint64(phOffset));
    const QByteArray table = file.read(qint64(count * entrySize));
    bool loadable = false;
    for (quint64 i = 0; i < count; ++i) {
        const qsizetype at = qsizetype(i * entrySize);
        const quint64 type = Field(table, at, 4, bigEndian);
        const quint64 offset = Field(table, at + elf.segmentOffsetAt, int(elf.wordSize), bigEndian);
        const quint64 size = Field(table, at + elf.segmentFileSizeAt, int(elf.wordSize), bigEndian);
        loadable = loadable || type == LoadableSegment;
        // Checked for every segment, loadable or not. With offset 4096, size 8192 and a file of
        // 10000 bytes, only 5904 are left, so the file is cut short.
        if (offset > fileSize || size > fileSize - offset) {
            return QStringLiteral("is cut short: segment %1 needs %2 bytes, the file has %3")
                .arg(i)
                .arg(offset + size)
                .arg(fileSize);
        }
    }
    if (!loadable)
        return QStringLiteral("has no loadable segment");
    return std::nullopt;
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)

namespace {

// The folders /etc/ld.so.conf names, following its include lines.
void AddConfiguredFolders(const QString &path, QStringList &folders, int depth = 0) {
    QFile file(path);
    // The depth limit ends files that include each other in a circle. A file that cannot be opened
    // adds no folders.
    if (depth > 8 || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    while (!file.atEnd()) {
        QString line = QString::fromLocal8Bit(file.readLine());
        // Without a # indexOf() gives -1, and left(-1) keeps the whole line.
        line = line.left(line.indexOf(u'#')).trimmed();
        if (line.isEmpty())
            continue;
        // The space after the word keeps a folder whose name merely begins with "include" from
        // being taken for a directive.
        if (line.startsWith(QLatin1String("include")) && line.size() > 7 && line[7].isSpace()) {
            // A relative pattern counts from the folder of the file that names it. Wildcards work
            // in the last part only, and matches are followed in name order, their folders added
            // where the include line stands.
            const QFileInfo pattern(QDir(QFileInfo(path).path()), line.mid(8).trimmed());
            const QDir dir = pattern.dir();
            for (const QString &name : dir.entryList({pattern.fileName()}, QDir::Files, QDir::Name))
                AddConfiguredFolders(dir.filePath(name), folders, depth + 1);
        } else {
            folders << line;
        }
    }
}

} // namespace

QString LoaderLibraryPath(const QString &name) {
    // The order of this list is the search order: the first folder holding the name wins, so the
    // environment goes before the configuration and the system's folders come last.
    QStringList folders = qEnvironmentVariable("LD_LIBRARY_PATH").split(u':', Qt::SkipEmptyParts);
    AddConfiguredFolders(QStringLiteral("/etc/ld.so.conf"), folders);
    folders << QStringLiteral("/lib64") << QStringLiteral("/usr/lib64") << QStringLiteral("/lib")
            << QStringLiteral("/usr/lib");
    for (const QString &folder : std::as_const(folders)) {
        const QString path = QDir(folder).filePath(name);
        // isFile() follows links, so a soname link counts and its own path is returned. Whether
        // the file suits this program is not looked at here.
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

#else

// No search is made on these systems, so an empty result says nothing about whether the library
// exists.
QString LoaderLibraryPath(const QString &) {
    return {};
}

#endif

} // namespace tarvelo
