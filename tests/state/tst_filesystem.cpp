// The file questions Qt has no word for: opening only a file the program
// may have made, never through a link nor into a pipe, and the system's
// reason for a write that failed.

#include "state/filesystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace tarvelo;

// Makes the enum a meta type, so that addColumn and QFETCH can carry it through the data table as
// a value.
Q_DECLARE_METATYPE(tarvelo::FileError::Kind)

namespace {

// chown takes the number as it is, so no account with this id has to exist. It only has to differ
// from root, who runs the row that uses it.
constexpr uid_t NobodyId = 65534;

// Replaces whatever the file held, since WriteOnly alone truncates. A write that takes fewer bytes
// than given counts as failed.
bool WriteFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class FileSystemTest : public QObject {
    Q_OBJECT
private slots:
    void onlyAFileOfItsOwnIsOpened_data();
    void onlyAFileOfItsOwnIsOpened();
    void aFullDiskIsToldAsSuch();
};

// The atName column is more than a label: the test compares it with fixed words to decide what to
// build at the path. A word it doesn't know, such as "nothing", leaves the path empty, so a
// mistyped name would quietly test a missing file.
void FileSystemTest::onlyAFileOfItsOwnIsOpened_data() {
    QTest::addColumn<QString>("atName");
    QTest::addColumn<bool>("write");
    QTest::addColumn<FileError::Kind>("expected");
    using Kind = FileError::Kind;
    QTest::newRow("own file") << "own" << true << Kind::None;
    QTest::newRow("nothing, to write: made") << "nothing" << true << Kind::None;
    QTest::newRow("nothing, to read") << "nothing" << false << Kind::Missing;
    QTest::newRow("link to an own file") << "link" << false << Kind::Link;
    QTest::newRow("link leading nowhere, to write") << "dangling link" << true << Kind::Link;
    QTest::newRow("pipe") << "pipe" << true << Kind::NotRegular;
    QTest::newRow("folder") << "folder" << true << Kind::NotRegular;
    QTest::newRow("second name of a file") << "hard link" << true << Kind::NotOwn;
    QTest::newRow("another user's file") << "foreign" << false << Kind::NotOwn;
}

void FileSystemTest::onlyAFileOfItsOwnIsOpened() {
    QFETCH(QString, atName);
    QFETCH(bool, write);
    QFETCH(FileError::Kind, expected);
    // Skips before anything is built, because only root may give a file away.
    if (atName == u"foreign" && ::geteuid() != 0)
        QSKIP("needs root to give a file to the user nobody");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("2026-12-24.log"));
    const QString other = dir.filePath(QStringLiteral("other"));
    const QByteArray local = QFile::encodeName(path);
    if (atName != u"dangling link")
        QVERIFY(WriteFile(other, "other\n"));
    if (atName == u"own" || atName == u"foreign")
        QVERIFY(WriteFile(path, "own\n"));
    // A group of -1 leaves the group unchanged, so the owner is the only thing foreign about the
    // file.
    if (atName == u"foreign")
        QCOMPARE(::chown(local.constData(), NobodyId, gid_t(-1)), 0);
    // "link", "dangling link" and "hard link" all end in "link". The first two become symbolic
    // links here; the third is a plain second name and is made below.
    if (atName.endsWith(u"link") && atName != u"hard link")
        QVERIFY(QFile::link(other, path));
    // Both names now lead to one file that still belongs to the test's own user, so checking the
    // owner alone would not give NotOwn.
    if (atName == u"hard link")
        QCOMPARE(::link(QFile::encodeName(other).constData(), local.constData()), 0);
    if (atName == u"pipe")
        QCOMPARE(::mkfifo(local.constData(), 0600), 0);
    if (atName == u"folder")
        QVERIFY(QDir().mkdir(path));

    QFile file(path);
    const QIODevice::OpenMode mode =
        write ? QIODevice::ReadWrite | QIODevice::Append : QIODevice::ReadOnly;
    const FileError error = OpenOwnFile(file, mode);
    QCOMPARE(error.kind, expected);
    // A refused file must also come back closed, whatever had to be opened to find out.
    QCOMPARE(file.isOpen(), expected == FileError::Kind::None);
    // Nothing is made where a link points.
    if (atName == u"dangling link")
        QVERIFY(!QFileInfo::exists(other));
    // Only the "own" and "nothing" rows get this far. An error converts to true when something
    // went wrong, so the call below has to give false.
    if (!error && write) {
        qint64 written = 0;
        QVERIFY(!WriteBytes(file, "line\n", &written));
        QCOMPARE(written, 5);
    }
}

void FileSystemTest::aFullDiskIsToldAsSuch() {
    // Every write to /dev/full fails as a full disk does.
    QFile full(QStringLiteral("/dev/full"));
    // Unbuffered, so that the device's refusal shows in the write itself. With a buffer, QFile
    // could accept the five bytes and fail only at a later flush.
    if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        QSKIP("/dev/full is missing");
    // Starts at -1, so the 0 expected below proves that the count is set on failure too.
    qint64 written = -1;
    const FileError error = WriteBytes(full, "line\n", &written);
    QCOMPARE(error.kind, FileError::Kind::DiskFull);
    QCOMPARE(written, 0);
    QCOMPARE(FileErrorText(error), QStringLiteral("磁盘已满"));
}

QTEST_GUILESS_MAIN(FileSystemTest)
#include "tst_filesystem.moc"
