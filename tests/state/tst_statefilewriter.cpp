// The writer when a save is cut short or the file is not a file of one
// name: a real save in a child process, killed part way by a file size
// limit (SIGXFSZ) at every length of what it writes.

#include "filebytes.h"

#include "state/statefiles.h"
#include "state/statefilewriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

#ifdef Q_OS_UNIX
constexpr uid_t NobodyId = 65534;

ino_t InodeOf(const QString &path) {
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Runs `work` in a child process, as `user` (unless -1) and with no file
// allowed to grow past `limit` bytes (unless -1): a write past it kills the
// child. True when the child was killed.
template<typename Work> bool KilledInChild(long limit, uid_t user, Work work) {
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        std::signal(SIGXFSZ, SIG_DFL);
        if (user != uid_t(-1) && ::setuid(user) != 0)
            ::_exit(3);
        if (limit >= 0) {
            const rlimit size{rlim_t(limit), rlim_t(limit)};
            ::setrlimit(RLIMIT_FSIZE, &size);
        }
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status);
}
#endif

#ifdef Q_OS_UNIX
// $XDG_RUNTIME_DIR set to `folder` while it lives (unless empty).
class RuntimeFolder {
public:
    explicit RuntimeFolder(const QString &folder)
        : m_set(!folder.isEmpty()) {
        m_old = qgetenv("XDG_RUNTIME_DIR");
        m_hadOld = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        if (m_set)
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    }
    ~RuntimeFolder() {
        if (!m_set)
            return;
        if (m_hadOld)
            qputenv("XDG_RUNTIME_DIR", m_old);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

private:
    bool m_set;
    bool m_hadOld = false;
    QByteArray m_old;
};
#endif

// The name a copy away from its file has, in the temporary folder.
QString InTemporaryFolder(const QString &copyAway) {
    return QDir(QDir::tempPath()).filePath(QFileInfo(copyAway).fileName());
}

bool WriteFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray Lines(char fill, int count) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += QByteArray(20, fill) + "\r\n";
    return bytes;
}

} // namespace

class StateFileWriterTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void hardLinkedFileStaysLinked();
    void inPlaceSaveCutShortReadsBackAsOldOrNew_data();
    void inPlaceSaveCutShortReadsBackAsOldOrNew();
    void temporaryFilesOfASaveCutShortAreRemovedAtStart();
    void copyThatIsNotTheProgramsOwnIsNeverPutBack();
    void copyNotYetPutBackIsNeverWrittenOver();
    void aCopysNameTakenByAnythingElseNeitherStopsTheSaveNorIsFollowed_data();
    void aCopysNameTakenByAnythingElseNeitherStopsTheSaveNorIsFollowed();

private:
    QString pathOf(const QString &name) const { return m_dir->filePath(name); }
    QStringList entries() const {
        return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void StateFileWriterTest::initTestCase() {
    // The user's data folder, where a copy may go, is the test's own.
    QStandardPaths::setTestModeEnabled(true);
}

void StateFileWriterTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void StateFileWriterTest::hardLinkedFileStaysLinked() {
#ifdef Q_OS_UNIX
    const QString path = pathOf(RowsFileName);
    const QString other = pathOf(QStringLiteral("rows-link.ini"));
    QVERIFY(WriteFile(path, Lines('o', 3)));
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);

    for (const QByteArray &content : {Lines('n', 5), Lines('s', 1)}) {
        QVERIFY(WriteStateFile(path, content));
        QCOMPARE(readFile(other), content);
        QCOMPARE(InodeOf(path), InodeOf(other));
    }
    QCOMPARE(entries(), (QStringList{RowsFileName, QStringLiteral("rows-link.ini")}));
#else
    QSKIP("hard links are made with POSIX calls here");
#endif
}

void StateFileWriterTest::inPlaceSaveCutShortReadsBackAsOldOrNew_data() {
    QTest::addColumn<bool>("asNobody");
    // A second name makes the save write in place, whoever runs it.
    QTest::newRow("hard-linked file") << false;
    // nobody may write the file but make nothing in root's folder.
    QTest::newRow("folder that takes no new file") << true;
}

void StateFileWriterTest::inPlaceSaveCutShortReadsBackAsOldOrNew() {
#ifdef Q_OS_UNIX
    QFETCH(bool, asNobody);
    if (asNobody && ::geteuid() != 0)
        QSKIP("needs root to hand the save to the user nobody");
    const QString path = pathOf(RowsFileName);
    const QByteArray oldBytes = Lines('o', 10);
    const QByteArray newBytes = Lines('n', 40);
    // nobody has no data folder here: its copies go to a runtime folder of its own.
    const QString runtime = pathOf(QStringLiteral("run"));
    const RuntimeFolder runtimeFolder(asNobody ? runtime : QString());
    if (asNobody) {
        QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
        QVERIFY(QDir().mkdir(runtime));
        QCOMPARE(::chown(QFile::encodeName(runtime).constData(), NobodyId, gid_t(-1)), 0);
        QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    } else {
        QVERIFY(WriteFile(pathOf(QStringLiteral("old")), oldBytes));
        QCOMPARE(::link(QFile::encodeName(pathOf(QStringLiteral("old"))).constData(),
                        QFile::encodeName(path).constData()),
                 0);
    }

    bool cutInTheMiddle = false; // of writing over the old bytes
    for (long limit = 0; limit <= newBytes.size(); limit += 17) {
        QVERIFY(WriteFile(path, oldBytes));
        if (asNobody)
            QCOMPARE(::chown(QFile::encodeName(path).constData(), NobodyId, gid_t(-1)), 0);
        const bool killed = KilledInChild(limit, asNobody ? NobodyId : uid_t(-1),
                                          [&] { WriteStateFile(path, newBytes); });
        const QByteArray left = readFile(path);
        cutInTheMiddle = cutInTheMiddle || (left != oldBytes && left != newBytes);
        // The next start, by the same user.
        QVERIFY(!KilledInChild(-1, asNobody ? NobodyId : uid_t(-1),
                               [&] { TidyStateFolder(m_dir->path()); }));
        const QByteArray readBack = readFile(path);
        QVERIFY2(readBack == oldBytes || readBack == newBytes,
                 qPrintable(QStringLiteral("limit %1: %2 bytes").arg(limit).arg(readBack.size())));
        QCOMPARE(killed, limit < newBytes.size());
        for (const QString &copy : InterruptedSaveCopies(path))
            QVERIFY2(!QFile::exists(copy), qPrintable(copy));
        if (asNobody)
            QCOMPARE(QDir(runtime).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
    QVERIFY(cutInTheMiddle);
    const QStringList expected =
        asNobody ? QStringList{RowsFileName} : QStringList{RowsFileName, QStringLiteral("old")};
    QCOMPARE(entries(), expected);
#else
    QSKIP("a save is cut short through a file size limit here");
#endif
}

void StateFileWriterTest::temporaryFilesOfASaveCutShortAreRemovedAtStart() {
    const QString path = pathOf(FlagsFileName);
    QVERIFY(WriteFile(path, "True\r\n"));
    // Where Qt names its temporary file only at the rename (Linux), a save
    // killed there leaves one as these, of the file and of the copy of an
    // in-place save.
    const QStringList stale{QStringLiteral("322.ini.hJAfaF"),
                            QStringLiteral("322.ini.before-save.Q9zkP0")};
    // Files of other names, and of other programs, stay.
    const QStringList others{QStringLiteral("322.ini.keep"), QStringLiteral("322.ini.abc"),
                             QStringLiteral("other.ini.hJAfaF")};
    for (const QString &name : stale + others)
        QVERIFY(WriteFile(pathOf(name), "False\r\n"));

    TidyStateFolder(m_dir->path());
    QStringList expected = others + QStringList{FlagsFileName};
    expected.sort();
    QCOMPARE(entries(), expected);
    QCOMPARE(readFile(path), QByteArray("True\r\n"));
}

void StateFileWriterTest::copyThatIsNotTheProgramsOwnIsNeverPutBack() {
#ifdef Q_OS_UNIX
    const QString path = pathOf(RowsFileName);
    const QStringList copies = InterruptedSaveCopies(path);
    const QString planted = pathOf(QStringLiteral("planted"));
    QVERIFY(WriteFile(planted, "planted\r\n"));
    // Another user's file in the shared temporary folder, where earlier
    // versions kept their copies, and a link beside the file.
    const QString inTemp = InTemporaryFolder(copies.at(1));
    QVERIFY(QFile::link(planted, copies.constFirst()));
    if (::geteuid() == 0) {
        QVERIFY(WriteFile(inTemp, "planted\r\n"));
        QCOMPARE(::chown(QFile::encodeName(inTemp).constData(), NobodyId, gid_t(-1)), 0);
    }
    QVERIFY(WriteFile(path, "mine\r\n"));
    TidyStateFolder(m_dir->path());
    QFile::remove(inTemp);
    QCOMPARE(readFile(path), QByteArray("mine\r\n"));
#else
    QSKIP("links and owners are POSIX here");
#endif
}

void StateFileWriterTest::copyNotYetPutBackIsNeverWrittenOver() {
#ifdef Q_OS_UNIX
    // A start that could not put the old content back leaves its copy; the
    // file itself holds a mix. A later in-place save keeps the copy as it is
    // and does not write.
    const QString path = pathOf(RowsFileName);
    const QString linked = pathOf(QStringLiteral("linked"));
    QVERIFY(WriteFile(path, "nnnnold\r\n"));
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(linked).constData()), 0);
    const QString copy = InterruptedSaveCopies(path).constFirst();
    QVERIFY(WriteFile(copy, "oldold\r\n"));

    QVERIFY(!WriteStateFile(path, "new\r\n"));
    QCOMPARE(readFile(copy), QByteArray("oldold\r\n"));
    QCOMPARE(readFile(path), QByteArray("nnnnold\r\n"));
    TidyStateFolder(m_dir->path());
    QCOMPARE(readFile(linked), QByteArray("oldold\r\n"));
    QVERIFY(WriteStateFile(path, "new\r\n"));
    QCOMPARE(readFile(linked), QByteArray("new\r\n"));
#else
    QSKIP("hard links are made with POSIX calls here");
#endif
}

void StateFileWriterTest::aCopysNameTakenByAnythingElseNeitherStopsTheSaveNorIsFollowed_data() {
    // What is put where, as "what:place": another user's regular file or a
    // link leading nowhere, beside the file, in the data folder, or in the
    // temporary folder (where earlier versions kept their copies).
    QTest::addColumn<QStringList>("planted");
    QTest::newRow("another user's file in the temporary folder") << QStringList{"foreign:temp"};
    QTest::newRow("another user's file beside the file") << QStringList{"foreign:beside"};
    QTest::newRow("links beside the file and in the temporary folder")
        << QStringList{"link:beside", "link:temp"};
    QTest::newRow("links beside and in the data folder: the runtime folder")
        << QStringList{"link:beside", "link:data"};
    QTest::newRow("everywhere but the runtime folder")
        << QStringList{"foreign:beside", "link:data", "foreign:temp"};
}

void StateFileWriterTest::aCopysNameTakenByAnythingElseNeitherStopsTheSaveNorIsFollowed() {
#ifdef Q_OS_UNIX
    QFETCH(QStringList, planted);
    if (planted.join(u' ').contains(u"foreign") && ::geteuid() != 0)
        QSKIP("needs root to give a file to the user nobody");
    const QString runtime = pathOf(QStringLiteral("run"));
    QVERIFY(QDir().mkdir(runtime));
    const RuntimeFolder runtimeFolder(runtime);
    // A second name: the file is written in place, through a copy.
    const QString path = pathOf(RowsFileName);
    QVERIFY(WriteFile(path, "old\r\n"));
    QCOMPARE(::link(QFile::encodeName(path).constData(),
                    QFile::encodeName(pathOf(QStringLiteral("linked"))).constData()),
             0);
    const QStringList copies = InterruptedSaveCopies(path);
    const QMap<QString, QString> places{{QStringLiteral("beside"), copies.at(0)},
                                        {QStringLiteral("data"), copies.at(1)},
                                        {QStringLiteral("temp"), InTemporaryFolder(copies.at(1))}};
    QStringList plantedPaths;
    QStringList targets;
    for (const QString &plant : planted) {
        const QString at = places.value(plant.section(u':', 1));
        QDir().mkpath(QFileInfo(at).absolutePath());
        plantedPaths << at;
        if (plant.startsWith(u"foreign")) {
            QVERIFY(WriteFile(at, "planted\r\n"));
            QCOMPARE(::chown(QFile::encodeName(at).constData(), NobodyId, gid_t(-1)), 0);
        } else {
            targets << pathOf(QStringLiteral("target-%1").arg(targets.size()));
            QVERIFY(QFile::link(targets.constLast(), at));
        }
    }
    const auto removePlants = qScopeGuard([&] {
        for (const QString &at : plantedPaths)
            QFile::remove(at);
    });

    for (const QByteArray &content : {QByteArray("new\r\n"), QByteArray("newer\r\n")}) {
        QVERIFY(WriteStateFile(path, content));
        QCOMPARE(readFile(pathOf(QStringLiteral("linked"))), content);
    }
    for (const QString &target : targets)
        QVERIFY2(!QFileInfo(target).isSymLink() && !QFile::exists(target), qPrintable(target));
    for (int i = 0; i < planted.size(); ++i) {
        const QFileInfo info(plantedPaths[i]);
        QVERIFY(planted[i].startsWith(u"link") ? info.isSymLink()
                                               : readFile(plantedPaths[i]) == "planted\r\n");
    }
    // No copy is left behind where nothing was put.
    for (const QString &copy : copies + QStringList{places.value(QStringLiteral("temp"))}) {
        if (!plantedPaths.contains(copy))
            QVERIFY2(!QFileInfo(copy).isSymLink() && !QFile::exists(copy), qPrintable(copy));
    }
    QCOMPARE(QDir(runtime).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
#else
    QSKIP("links and owners are POSIX here");
#endif
}

QTEST_GUILESS_MAIN(StateFileWriterTest)
#include "tst_statefilewriter.moc"
