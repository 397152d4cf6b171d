// The original of a file that was not read as it stands, kept once before
// the first save over it: beside it, or elsewhere where its folder takes no
// file.

#include "filebytes.h"

#include "state/originalkeeper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

// The tests that need a closed folder take on this user id for a moment, since root can write to
// any folder here.
constexpr uid_t NobodyId = 65534;
// A fixed time makes the copy's name predictable: 24 December 2026, 18:05:09 gives the ending
// "20261224-180509".
const QDateTime Now(QDate(2026, 12, 24), QTime(18, 5, 9));

bool WriteFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Hidden files are included so that a leftover dot file would show up, and sorting by name lets
// the tests compare the whole list.
QStringList Entries(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class OriginalKeeperTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void originalIsKeptOnceBesideTheFile();
    void aFileReadAsItStandsIsKeptNowhere();
    void whereTheFolderTakesNoFileTheOriginalGoesElsewhere();
    void anOriginalThatCannotBeKeptStopsTheSave();
    void aLinkAtTheOriginalsNameIsNotFollowedAndTheNextNameIsTaken();

private:
    // Replaced before each test, which also removes the folder of the test before it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    // Only a path after init(), not a folder: one test checks that it is never made, others make
    // it themselves.
    QString m_elsewhere;
};

void OriginalKeeperTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // QTemporaryDir opens its folder to the owner alone. With 0755 the user nobody can pass
    // through to the folders inside, yet still create nothing at this level.
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
    m_folder = m_dir->filePath(QStringLiteral("program"));
    m_elsewhere = m_dir->filePath(QStringLiteral("data/Tarvelo"));
    QVERIFY(QDir().mkpath(m_folder));
}

void OriginalKeeperTest::originalIsKeptOnceBesideTheFile() {
    const QString path = QDir(m_folder).filePath(QStringLiteral("322.ini"));
    QVERIFY(WriteFile(path, "True\nTrue\n"));
    OriginalKeeper keeper(m_elsewhere);
    keeper.markNotReadWhole(path);

    const QString kept =
        QDir(m_folder).filePath(QStringLiteral("322.ini.original-20261224-180509"));
    // The result has three meanings: a path is the copy just made, an empty string means there was
    // nothing to keep, and no value at all means the copy failed and the save must not go ahead.
    QCOMPARE(keeper.keepBeforeSave(path, Now), std::optional<QString>(kept));
    QCOMPARE(readFile(kept), QByteArray("True\nTrue\n"));
    // The save goes ahead; the next one keeps nothing more.
    QVERIFY(WriteFile(path, "False\r\n"));
    // A minute later the name would end in 180609, so a second copy could not hide behind the
    // first one's name. The list below shows that none was made.
    QCOMPARE(keeper.keepBeforeSave(path, Now.addSecs(60)), std::optional<QString>(QString()));
    QCOMPARE(Entries(m_folder),
             (QStringList{QStringLiteral("322.ini"), QFileInfo(kept).fileName()}));

    // A later start that again finds it not whole, in the same second: a
    // second name, the first copy untouched.
    OriginalKeeper next(m_elsewhere);
    // A new keeper knows nothing of the earlier mark or copy, so the file has to be marked again.
    // It finds the first name taken on the disk itself.
    next.markNotReadWhole(path);
    QCOMPARE(next.keepBeforeSave(path, Now), std::optional<QString>(kept + QStringLiteral("-2")));
    QCOMPARE(readFile(kept), QByteArray("True\nTrue\n"));
    QCOMPARE(readFile(kept + QStringLiteral("-2")), QByteArray("False\r\n"));
}

void OriginalKeeperTest::aFileReadAsItStandsIsKeptNowhere() {
    const QString path = QDir(m_folder).filePath(QStringLiteral("321.ini"));
    QVERIFY(WriteFile(path, "row\r\n"));
    OriginalKeeper keeper(m_elsewhere);
    // Marks a neighbour in the same folder, to show that a mark holds for one path and not for the
    // folder.
    keeper.markNotReadWhole(QDir(m_folder).filePath(QStringLiteral("123.ini")));
    QCOMPARE(keeper.keepBeforeSave(path, Now), std::optional<QString>(QString()));
    // Marked, but gone since: nothing is left to keep.
    keeper.markNotReadWhole(path);
    QVERIFY(QFile::remove(path));
    QCOMPARE(keeper.keepBeforeSave(path, Now), std::optional<QString>(QString()));
    QCOMPARE(Entries(m_folder), QStringList());
    // The other folder is made only when a copy has to go there, not when the keeper is created.
    QVERIFY(!QFileInfo::exists(m_elsewhere));
}

void OriginalKeeperTest::whereTheFolderTakesNoFileTheOriginalGoesElsewhere() {
    if (::geteuid() != 0)
        QSKIP("needs root to act as the user nobody, for whom the folder is closed");
    const QString path = QDir(m_folder).filePath(QStringLiteral("123.ini"));
    QVERIFY(WriteFile(path, "10.0.0.7\nmore\r\n"));
    QVERIFY(QDir().mkpath(m_elsewhere));
    // mkpath ran as root, so both levels, "data" and the folder in it, have to be handed over one
    // by one. The program folder stays root's, which closes it to nobody.
    QCOMPARE(::chown(QFile::encodeName(m_dir->filePath(QStringLiteral("data"))).constData(),
                     NobodyId, gid_t(-1)),
             0);
    QCOMPARE(::chown(QFile::encodeName(m_elsewhere).constData(), NobodyId, gid_t(-1)), 0);
    OriginalKeeper keeper(m_elsewhere);
    keeper.markNotReadWhole(path);
    std::optional<QString> kept;
    // Only the effective id changes, so the process can return to root afterwards. Nothing is
    // compared until it has: a failed QCOMPARE leaves the function at once, and the tests after it
    // would run as nobody.
    QCOMPARE(::seteuid(NobodyId), 0);
    kept = keeper.keepBeforeSave(path, Now);
    QCOMPARE(::seteuid(0), 0);
    QCOMPARE(kept,
             std::optional<QString>(
                 QDir(m_elsewhere).filePath(QStringLiteral("123.ini.original-20261224-180509"))));
    // Reading through the optional is sound only because the comparison above returns from the
    // test when it is empty.
    QCOMPARE(readFile(*kept), QByteArray("10.0.0.7\nmore\r\n"));
    // The failed attempt beside the file must leave no partial copy behind.
    QCOMPARE(Entries(m_folder), QStringList{QStringLiteral("123.ini")});
}

void OriginalKeeperTest::anOriginalThatCannotBeKeptStopsTheSave() {
    if (::geteuid() != 0)
        QSKIP("needs root to act as the user nobody, for whom the folders are closed");
    const QString path = QDir(m_folder).filePath(QStringLiteral("321.ini"));
    QVERIFY(WriteFile(path, "row\n"));
    OriginalKeeper keeper(m_elsewhere); // under root's folder: nobody cannot make it
    keeper.markNotReadWhole(path);
    QCOMPARE(::seteuid(NobodyId), 0);
    const std::optional<QString> kept = keeper.keepBeforeSave(path, Now);
    QCOMPARE(::seteuid(0), 0);
    // No value, as opposed to an empty string: the original still needs keeping, but neither place
    // took it.
    QCOMPARE(kept, std::nullopt);
    // Still owed: the next save tries again.
    QCOMPARE(keeper.keepBeforeSave(path, Now),
             std::optional<QString>(
                 QDir(m_folder).filePath(QStringLiteral("321.ini.original-20261224-180509"))));
}

void OriginalKeeperTest::aLinkAtTheOriginalsNameIsNotFollowedAndTheNextNameIsTaken() {
    // Links leading nowhere at the name the copy would have, in both places.
    const QString path = QDir(m_folder).filePath(QStringLiteral("322.ini"));
    // As the test's own user, who can write to both folders, so only the links stand in the way.
    QVERIFY(WriteFile(path, "yes\r\n"));
    QVERIFY(QDir().mkpath(m_elsewhere));
    const QString name = QStringLiteral("322.ini.original-20261224-180509");
    const QString target = m_dir->filePath(QStringLiteral("target"));
    // A link that leads nowhere looks like a free name to a check that follows links, and a plain
    // open for writing would then create the target. Both folders get one, so going elsewhere
    // under the same name would meet a link as well.
    for (const QString &folder : {m_folder, m_elsewhere})
        QVERIFY(QFile::link(target, QDir(folder).filePath(name)));

    OriginalKeeper keeper(m_elsewhere);
    keeper.markNotReadWhole(path);
    // A taken name is answered with the next number in the same folder, before the other folder is
    // considered.
    const QString kept = QDir(m_folder).filePath(name + QStringLiteral("-2"));
    QCOMPARE(keeper.keepBeforeSave(path, Now), std::optional<QString>(kept));
    QCOMPARE(readFile(kept), QByteArray("yes\r\n"));
    QVERIFY(!QFileInfo::exists(target));
    // isSymLink looks at the link itself, where exists() would follow it and report false. The
    // link must be left as it was, not replaced by the copy.
    QVERIFY(QFileInfo(QDir(m_folder).filePath(name)).isSymLink());
}

QTEST_GUILESS_MAIN(OriginalKeeperTest)
#include "tst_originalkeeper.moc"
