// tools/windows/check.sh on a small project whose Windows build chooses
// other files than its Linux one: it compiles what Windows compiles, with
// the build's own definitions, and fails on any error or warning there.

#include "../install/commands.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Each data row copies the fixture into a temporary folder, puts at most one extra line into one
// copied file, runs the script there and compares the outcome with the row's `fails`. Working on a
// copy leaves the source tree as it was, so no row sees another's fault. A row that must fail also
// has to find the changed file named in the script's errors, so a failure for some other reason
// does not pass for the right one.
const QString Fixture = QStringLiteral(TARVELO_SOURCE_DIR "/tests/tools/windowsfixture");
const QString Check = QStringLiteral(TARVELO_SOURCE_DIR "/tools/windows/check.sh");

// Copies the files directly inside `from`; folders below it are left out. QFile::copy does not
// overwrite, so a file already present in `to` makes this return false.
bool CopyFolder(const QString &from, const QString &to) {
    if (!QDir().mkpath(to))
        return false;
    for (const QString &name : QDir(from).entryList(QDir::Files)) {
        if (!QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name)))
            return false;
    }
    return true;
}

// Puts `text` into `file` before the line that starts with `before`.
bool Insert(const QString &file, const QByteArray &before, const QByteArray &text) {
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QByteArray content = source.readAll();
    source.close();
    // The leading newline ties the match to the start of a line, so the very first line of a file
    // cannot be found. `at` is that newline and at + 1 the start of the found line, which the new
    // text pushes down.
    const qsizetype at = content.indexOf("\n" + before);
    // The file is truncated only once the place is known. A missing line returns false and leaves
    // the file whole, so a row that no longer matches the fixture fails instead of testing
    // unchanged code.
    if (at < 0 || !source.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    content.insert(at + 1, text + "\n");
    return source.write(content) == content.size();
}

} // namespace

class WindowsCheckTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void checkFailsOnAFaultOfTheWindowsBuildOnly_data();
    void checkFailsOnAFaultOfTheWindowsBuildOnly();
};

void WindowsCheckTest::initTestCase() {
    // A skip in initTestCase skips the test function with all its rows, too.
    if (QStandardPaths::findExecutable(QStringLiteral("x86_64-w64-mingw32-g++-posix")).isEmpty())
        QSKIP("the mingw-w64 cross compiler is not installed (tools/dev.sh test installs it)");
}

void WindowsCheckTest::checkFailsOnAFaultOfTheWindowsBuildOnly_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("fails");
    // The Linux-only file holds Linux-only calls and is never compiled.
    QTest::newRow("as it stands") << QString() << QByteArray() << QByteArray() << false;
    QTest::newRow("a type error in the Windows branch of a shared file")
        << QStringLiteral("shared.cpp") << QByteArray("    return id;")
        << QByteArray("    const HANDLE *wrong = &id;") << true;
    // An unused variable is legal C++, so this row fails only if the script treats warnings as
    // errors.
    QTest::newRow("a warning in a Windows-only file")
        << QStringLiteral("only_windows.cpp") << QByteArray("    return socket")
        << QByteArray("    int unused = 0;") << true;
    // An integer does not convert to a pointer, so this line would be an error if compiled; the
    // preprocessor drops the branch where _WIN32 is defined.
    QTest::newRow("the same fault in the Linux branch counts for nothing here")
        << QStringLiteral("shared.cpp") << QByteArray("    return static_cast")
        << QByteArray("    const void **wrong = getpid();") << false;
}

void WindowsCheckTest::checkFailsOnAFaultOfTheWindowsBuildOnly() {
    QFETCH(QString, file);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, text);
    QFETCH(bool, fails);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source"));
    QVERIFY(CopyFolder(Fixture, source));
    if (!file.isEmpty())
        QVERIFY(Insert(QDir(source).filePath(file), before, text));

    const CommandRun check =
        RunCommand(QStringLiteral("bash"), {Check, source, dir.filePath(QStringLiteral("build"))});
    // The two must differ: a row with `fails` false needs `finished` true, and the reverse.
    QVERIFY2(check.finished != fails, Said(check).constData());
    if (fails)
        QVERIFY2(check.errors.contains(QDir(source).filePath(file).toUtf8()),
                 Said(check).constData());
}

QTEST_GUILESS_MAIN(WindowsCheckTest)
#include "tst_windowscheck.moc"
