// The SDL library is looked at before it is loaded: a cut-short copy would
// be mapped all the same and end the program with SIGBUS at the first touch
// of a page past its end. The file checks run on copies of an ELF file cut
// at telling places; the last case loads such a copy in a process of its
// own, where the loader finds it first.

#include "joystick/libraryfile.h"
#include "joystick/sdlfunctions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace tarvelo;

namespace {

const QString SdlName = QStringLiteral("libSDL2-2.0.so.0");
const char LoadTwice[] = "--load-sdl-twice";

QByteArray ReadAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Fields of a 64-bit little-endian ELF header.
qsizetype HeaderField(const QByteArray &elf, qsizetype at, int size) {
    qsizetype value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | quint8(elf[at + i]);
    return value;
}

qsizetype ProgramHeadersEnd(const QByteArray &elf) {
    return HeaderField(elf, 32, 8) + HeaderField(elf, 54, 2) * HeaderField(elf, 56, 2);
}

// Where the bytes of the segment that reaches furthest end.
qsizetype SegmentsEnd(const QByteArray &elf) {
    qsizetype end = 0;
    const qsizetype table = HeaderField(elf, 32, 8);
    for (qsizetype i = 0; i < HeaderField(elf, 56, 2); ++i) {
        const qsizetype entry = table + i * HeaderField(elf, 54, 2);
        end = qMax(end, HeaderField(elf, entry + 8, 8) + HeaderField(elf, entry + 32, 8));
    }
    return end;
}

// The section headers come after every segment; the loader never reads them.
qsizetype SectionHeadersStart(const QByteArray &elf) {
    return HeaderField(elf, 40, 8);
}

// The child: loads SDL twice and says whether it got it.
int LoadSdlTwice() {
    const bool first = LoadSdl() != nullptr;
    const bool second = LoadSdl() != nullptr;
    std::printf("loaded %d %d\n", int(first), int(second));
    return 0;
}

} // namespace

class LibraryFileTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void aFileIsLoadedOnlyWhenItsSegmentsLieInsideIt_data();
    void aFileIsLoadedOnlyWhenItsSegmentsLieInsideIt();
    void theLoadersSearchFindsLdLibraryPathFirst();
    void aCutShortSdlIsNotLoadedAndSaysSoOnce_data();
    void aCutShortSdlIsNotLoadedAndSaysSoOnce();

private:
    QTemporaryDir m_dir;
    QByteArray m_elf; // a whole ELF file: this test's own executable
};

void LibraryFileTest::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_elf = ReadAll(QCoreApplication::applicationFilePath());
    QVERIFY(m_elf.startsWith("\x7f"
                             "ELF\x02\x01"));
}

void LibraryFileTest::aFileIsLoadedOnlyWhenItsSegmentsLieInsideIt_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("fault"); // a part of what is said; empty: none
    const qsizetype headersEnd = ProgramHeadersEnd(m_elf);
    QTest::newRow("whole") << m_elf << QString();
    QTest::newRow("without its section headers")
        << m_elf.left(SectionHeadersStart(m_elf)) << QString();
    QTest::newRow("a byte short of its last segment")
        << m_elf.left(SegmentsEnd(m_elf) - 1) << QStringLiteral("cut short");
    QTest::newRow("cut after the program headers")
        << m_elf.left(headersEnd) << QStringLiteral("cut short");
    QTest::newRow("cut inside the program headers")
        << m_elf.left(headersEnd - 1) << QStringLiteral("inside its program headers");
    QTest::newRow("cut inside the ELF header")
        << m_elf.left(40) << QStringLiteral("inside its ELF header");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("no ELF");
    QTest::newRow("a linker script")
        << QByteArray("INPUT(libSDL2-2.0.so.0)\n") << QStringLiteral("no ELF");
}

void LibraryFileTest::aFileIsLoadedOnlyWhenItsSegmentsLieInsideIt() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fault);
    const QString path = m_dir.filePath(QStringLiteral("library.so"));
    QVERIFY(WriteAll(path, bytes));
    const std::optional<QString> found = ElfLibraryFault(path);
    if (fault.isEmpty()) {
        QCOMPARE(found, std::nullopt);
    } else {
        QVERIFY(found);
        QVERIFY2(found->contains(fault), qPrintable(*found));
    }
}

void LibraryFileTest::theLoadersSearchFindsLdLibraryPathFirst() {
    const QString folder = m_dir.filePath(QStringLiteral("first"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(WriteAll(QDir(folder).filePath(SdlName), m_elf));
    const QByteArray before = qgetenv("LD_LIBRARY_PATH");
    qputenv("LD_LIBRARY_PATH",
            QFile::encodeName(m_dir.filePath(QStringLiteral("none")) + u':' + folder));
    const QString found = LoaderLibraryPath(SdlName);
    qputenv("LD_LIBRARY_PATH", before);
    QCOMPARE(found, QDir(folder).filePath(SdlName));
    QCOMPARE(LoaderLibraryPath(QStringLiteral("libtarvelo-nothing-by-this-name.so.0")), QString());
}

void LibraryFileTest::aCutShortSdlIsNotLoadedAndSaysSoOnce_data() {
    QTest::addColumn<bool>("cutShort");
    QTest::newRow("whole") << false;
    QTest::newRow("cut short") << true;
}

void LibraryFileTest::aCutShortSdlIsNotLoadedAndSaysSoOnce() {
    QFETCH(bool, cutShort);
    const QString system = LoaderLibraryPath(SdlName);
    if (system.isEmpty())
        QSKIP("SDL 2 is not installed here");
    const QByteArray sdl = ReadAll(system);
    QVERIFY(ElfLibraryFault(system) == std::nullopt);
    // Cut as a full disk cuts a copy: headers whole, the code half there.
    const QString folder =
        m_dir.filePath(cutShort ? QStringLiteral("cut") : QStringLiteral("whole"));
    QVERIFY(QDir().mkpath(folder));
    const QString copy = QDir(folder).filePath(SdlName);
    QVERIFY(WriteAll(copy, cutShort ? sdl.left(sdl.size() / 2) : sdl));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), folder);
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tarvelo.joystick=true"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(LoadTwice)});
    QVERIFY(child.waitForFinished(30000));
    const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(errors));
    QCOMPARE(child.readAllStandardOutput(),
             cutShort ? QByteArray("loaded 0 0\n") : QByteArray("loaded 1 1\n"));
    const QStringList said = errors.split(u'\n').filter(QStringLiteral("no joystick support"));
    if (cutShort) {
        QCOMPARE(said.size(), 1);
        QVERIFY2(said[0].contains(copy) && said[0].contains(QStringLiteral("cut short")),
                 qPrintable(said[0]));
    } else {
        QCOMPARE(said, QStringList());
    }
}

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], LoadTwice) == 0)
        return LoadSdlTwice();
    LibraryFileTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_libraryfile.moc"
