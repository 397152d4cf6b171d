// Where the state files go: beside the executable while a save there can
// succeed, else the user's data folder with the program's folder as the
// starting content. The choice is made as an ordinary user, since root may
// write anywhere: as nobody when the test runs as root.

#include "filebytes.h"
#include "fileowner.h"
#include "state/statefiles.h"
#include "state/statefolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

constexpr uid_t NobodyId = 65534;
const QStringList StateFiles{AddressFileName, RowsFileName, FlagsFileName};

// The user the choice is made as.
uid_t testUser() {
    return geteuid() == 0 ? NobodyId : geteuid();
}

// Acts as the test user for as long as it lives.
class AsTestUser {
public:
    AsTestUser()
        : m_root(geteuid() == 0) {
        if (m_root)
            m_ok = ::setegid(NobodyId) == 0 && ::seteuid(NobodyId) == 0;
    }
    ~AsTestUser() {
        if (m_root) {
            [[maybe_unused]] const int user = ::seteuid(0);
            [[maybe_unused]] const int group = ::setegid(0);
        }
    }
    AsTestUser(const AsTestUser &) = delete;
    AsTestUser &operator=(const AsTestUser &) = delete;
    bool ok() const { return m_ok; }

private:
    bool m_root;
    bool m_ok = true;
};

QStringList entries(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class StateFoldersTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void filesStayBesideTheProgramWhileTheyCanBeSavedThere_data();
    void filesStayBesideTheProgramWhileTheyCanBeSavedThere();
    void theDataFolderIsMadeWhenChosen();
    void withoutADataFolderTheProgramsFolderStays();
    void installedCopyKeepsItsFilesInTheDataFolderWhoeverRunsIt();
    void relativeXdgDataHomeIsIgnored();
    void eachFileIsReadFromTheSaveFolderElseFromTheStartingFolder();

private:
    std::unique_ptr<QTemporaryDir> m_base;
    QString m_program;
    QString m_data;
};

void StateFoldersTest::init() {
    m_base = std::make_unique<QTemporaryDir>();
    QVERIFY(m_base->isValid());
    // The test user reaches the folders through the base folder.
    QVERIFY(setOwnerAndMode(m_base->path(), geteuid(), 0755));
    m_program = m_base->filePath(QStringLiteral("program folder"));
    QVERIFY(QDir().mkdir(m_program));
    // The data folder's parent belongs to the test user, as a home does.
    const QString home = m_base->filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkdir(home));
    QVERIFY(setOwnerAndMode(home, testUser(), 0755));
    m_data = QDir(home).filePath(QStringLiteral(".local/share/Tarvelo"));
}

void StateFoldersTest::cleanup() {
    // A read-only folder could not be emptied by its owner.
    setOwnerAndMode(m_program, geteuid(), 0755);
    m_base.reset();
}

void StateFoldersTest::filesStayBesideTheProgramWhileTheyCanBeSavedThere_data() {
    QTest::addColumn<bool>("folderWritable");
    // One letter per state file: w writable, r read-only, - missing, d a
    // folder in its place.
    QTest::addColumn<QString>("files");
    QTest::addColumn<bool>("beside");

    QTest::newRow("writable folder") << true << "---" << true;
    QTest::newRow("writable folder, read-only files") << true << "rrr" << true;
    QTest::newRow("read-only folder without files") << false << "---" << false;
    QTest::newRow("read-only folder, three writable files") << false << "www" << true;
    QTest::newRow("read-only folder, one file missing") << false << "w-w" << false;
    QTest::newRow("read-only folder, one file read-only") << false << "wwr" << false;
    QTest::newRow("read-only folder, a folder in a file's place") << false << "wwd" << false;
}

void StateFoldersTest::filesStayBesideTheProgramWhileTheyCanBeSavedThere() {
    QFETCH(bool, folderWritable);
    QFETCH(QString, files);
    QFETCH(bool, beside);

    for (int i = 0; i < StateFiles.size(); ++i) {
        const QString path = QDir(m_program).filePath(StateFiles[i]);
        if (files[i] == u'd') {
            QVERIFY(QDir().mkdir(path));
            QVERIFY(setOwnerAndMode(path, testUser(), 0755));
        } else if (files[i] != u'-') {
            QVERIFY(writeFile(path, "old\r\n"));
            QVERIFY(setOwnerAndMode(path, testUser(), files[i] == u'w' ? 0644 : 0444));
        }
    }
    QVERIFY(setOwnerAndMode(m_program, testUser(), folderWritable ? 0755 : 0555));
    const QStringList before = entries(m_program);

    StateFolders chosen;
    {
        AsTestUser user;
        QVERIFY(user.ok());
        chosen = ChooseStateFolders(m_program, m_data);
    }
    if (beside) {
        QCOMPARE(chosen.saveFolder, m_program);
        QCOMPARE(chosen.startingFolder, QString());
    } else {
        QCOMPARE(chosen.saveFolder, m_data);
        QCOMPARE(chosen.startingFolder, m_program);
    }
    // Trying leaves nothing behind, and the files keep their content.
    QCOMPARE(entries(m_program), before);
    for (int i = 0; i < StateFiles.size(); ++i) {
        QFile file(QDir(m_program).filePath(StateFiles[i]));
        if (files[i] == u'w' || files[i] == u'r') {
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("old\r\n"));
        }
    }
}

void StateFoldersTest::theDataFolderIsMadeWhenChosen() {
    QVERIFY(setOwnerAndMode(m_program, testUser(), 0555));
    StateFolders chosen;
    {
        AsTestUser user;
        QVERIFY(user.ok());
        chosen = ChooseStateFolders(m_program, m_data);
    }
    QCOMPARE(chosen.saveFolder, m_data);
    QVERIFY(QFileInfo(m_data).isDir());
    QVERIFY(entries(m_data).isEmpty());

    // A data folder that cannot be made is still the choice: the saves at
    // exit fail there and say so.
    const QString blocked = m_base->filePath(QStringLiteral("home/file/Tarvelo"));
    QVERIFY(writeFile(m_base->filePath(QStringLiteral("home/file")), "not a folder"));
    {
        AsTestUser user;
        QVERIFY(user.ok());
        chosen = ChooseStateFolders(m_program, blocked);
    }
    QCOMPARE(chosen.saveFolder, blocked);
    QCOMPARE(chosen.startingFolder, m_program);
}

void StateFoldersTest::withoutADataFolderTheProgramsFolderStays() {
    // Files saved relative to the working folder would land anywhere.
    QVERIFY(setOwnerAndMode(m_program, testUser(), 0555));
    AsTestUser user;
    QVERIFY(user.ok());
    const StateFolders chosen = ChooseStateFolders(m_program, QString());
    QCOMPARE(chosen.saveFolder, m_program);
    QCOMPARE(chosen.startingFolder, QString());
}

void StateFoldersTest::installedCopyKeepsItsFilesInTheDataFolderWhoeverRunsIt() {
    // Run by root or by its owner, the folder takes new files: an installed
    // copy still saves away from it, even when reached through a link.
    QVERIFY(writeFile(QDir(m_program).filePath(RowsFileName), "shipped\r\n"));
    const QString link = m_base->filePath(QStringLiteral("bin"));
    QVERIFY(QFile::link(m_program, link));
    for (const QString &installed : {m_program, link}) {
        const StateFolders chosen =
            ChooseStateFolders(m_program, m_data, {QStringLiteral("/nonexistent"), installed});
        QCOMPARE(chosen.saveFolder, m_data);
        QCOMPARE(chosen.startingFolder, m_program);
    }
    QVERIFY(QFileInfo(m_data).isDir());
    // Any other copy stays beside itself.
    const StateFolders beside =
        ChooseStateFolders(m_program, m_data, {m_base->filePath(QStringLiteral("home"))});
    QCOMPARE(beside.saveFolder, m_program);
    QCOMPARE(entries(m_program), QStringList{RowsFileName});
}

void StateFoldersTest::relativeXdgDataHomeIsIgnored() {
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_base->filePath(QStringLiteral("home"))));
    qputenv("XDG_DATA_HOME", "relative/data");
    const QString ignored = UserDataFolder();
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_base->filePath(QStringLiteral("xdg"))));
    const QString taken = UserDataFolder();
    qputenv("HOME", home);
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);

    // As if it were not set: the home's data folder, whatever the working folder.
    QCOMPARE(QFileInfo(ignored).absolutePath(),
             m_base->filePath(QStringLiteral("home/.local/share")));
    QCOMPARE(QFileInfo(taken).absolutePath(), m_base->filePath(QStringLiteral("xdg")));
}

void StateFoldersTest::eachFileIsReadFromTheSaveFolderElseFromTheStartingFolder() {
    QVERIFY(QDir().mkpath(m_data));
    QVERIFY(writeFile(QDir(m_data).filePath(AddressFileName), "saved\r\n"));
    QVERIFY(writeFile(QDir(m_program).filePath(AddressFileName), "shipped\r\n"));
    QVERIFY(writeFile(QDir(m_program).filePath(RowsFileName), "shipped\r\n"));
    const QDir data(m_data);
    const QDir program(m_program);

    const StateFolders away{m_data, m_program};
    QCOMPARE(StateFileToRead(away, AddressFileName), data.filePath(AddressFileName));
    QCOMPARE(StateFileToRead(away, RowsFileName), program.filePath(RowsFileName));

    const StateFolders beside{m_program, QString()};
    QCOMPARE(StateFileToRead(beside, FlagsFileName), program.filePath(FlagsFileName));
}

QTEST_GUILESS_MAIN(StateFoldersTest)
#include "tst_statefolders.moc"
