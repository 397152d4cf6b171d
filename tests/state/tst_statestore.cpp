// The three state files as the program keeps them: read at start-up from
// where each is, written soon after a change and all at the end, and the
// original of a file not read as it stands kept before the first save.

#include "filebytes.h"
#include "state/statefiles.h"
#include "state/statestore.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

const QDateTime Now(QDate(2026, 12, 24), QTime(18, 5, 9));

// What the program holds, and a store of its files in a folder of the test's own.
class Store {
public:
    explicit Store(const QString &saveFolder, const QString &startingFolder = QString())
        : store({saveFolder, startingFolder}, QString(), GbkCodec,
                {[this] { return address; }, [this] { return rows; }, [this] { return ticks; }},
                [] { return Now; }) {}

    QString address = QStringLiteral("127.0.0.1");
    QStringList rows{QStringLiteral("00 row"), QStringLiteral("01 row")};
    QList<bool> ticks{true, false};
    StateStore store;
};

} // namespace

class StateStoreTest : public QObject {
    Q_OBJECT
private slots:
    void startUpReadsEachFileWhereItIs();
    void fileNotReadAsItStandsKeepsItsOriginalOnceBeforeItsFirstSave();
    void changedFileIsWrittenSoonAndAllThreeAtTheEnd();
    void endNamesTheFilesThatCouldNotBeWritten();
};

void StateStoreTest::startUpReadsEachFileWhereItIs() {
    QTemporaryDir saved;
    QTemporaryDir shipped;
    QVERIFY(writeFile(QDir(saved.path()), RowsFileName, gbk("甲\r\n乙\r\n丙\r\n")));
    QVERIFY(writeFile(QDir(shipped.path()), AddressFileName, "192.168.1.7\r\n"));
    QVERIFY(writeFile(QDir(shipped.path()), RowsFileName, "not this one\r\n"));
    Store s(saved.path(), shipped.path());
    const StateStore::Loaded loaded = s.store.load(2, 100);
    QCOMPARE(loaded.address.value_or(QString()), QStringLiteral("192.168.1.7"));
    QCOMPARE(loaded.rows, (QList<FileLine>{QStringLiteral("甲"), QStringLiteral("乙")}));
    QVERIFY(loaded.ticks.isEmpty()); // no marks anywhere
    // Starting writes nothing.
    QCOMPARE(QDir(saved.path()).entryList(QDir::Files), QStringList{RowsFileName});
}

void StateStoreTest::fileNotReadAsItStandsKeepsItsOriginalOnceBeforeItsFirstSave() {
    QTemporaryDir folder;
    const QDir dir(folder.path());
    QVERIFY(writeFile(dir, AddressFileName, "127.0.0.123456\r\n"));
    Store s(folder.path());
    QSignalSpy kept(&s.store, &StateStore::originalKept);
    // Longer than the box holds: cut, so not read as it stands.
    QCOMPARE(s.store.load(2, 9).address.value_or(QString()), QStringLiteral("127.0.0.1"));
    QVERIFY(s.store.saveAll().isEmpty());
    const QString original = dir.filePath(AddressFileName + ".original-20261224-180509");
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.at(0).at(0).toString(), original);
    QCOMPARE(readFile(original), QByteArray("127.0.0.123456\r\n"));
    QCOMPARE(readFile(dir.filePath(AddressFileName)), QByteArray("127.0.0.1\r\n"));

    QVERIFY(s.store.saveAll().isEmpty());
    QCOMPARE(kept.size(), 1);
}

void StateStoreTest::changedFileIsWrittenSoonAndAllThreeAtTheEnd() {
    QTemporaryDir folder;
    const QDir dir(folder.path());
    Store s(folder.path());
    s.store.load(2, 100);
    s.store.takeAsSaved();
    s.address = QStringLiteral("127.0.0.2");
    s.store.changed();
    QTimer *pause = s.store.autosaveTimer();
    QVERIFY(pause->isActive());
    QMetaObject::invokeMethod(pause, "timeout"); // its second is over
    QCOMPARE(readFile(dir.filePath(AddressFileName)), QByteArray("127.0.0.2\r\n"));
    QCOMPARE(dir.entryList(QDir::Files), QStringList{AddressFileName});

    QVERIFY(s.store.saveAll().isEmpty());
    QCOMPARE(readFile(dir.filePath(RowsFileName)), QByteArray("00 row\r\n01 row\r\n"));
    QCOMPARE(readFile(dir.filePath(FlagsFileName)), QByteArray("True\r\nFalse\r\n"));
    // Nothing more by itself after the end.
    s.address = QStringLiteral("127.0.0.3");
    s.store.changed();
    QVERIFY(!pause->isActive());
}

void StateStoreTest::endNamesTheFilesThatCouldNotBeWritten() {
    QTemporaryDir folder;
    // A file where the folder should be: nothing can be written there.
    const QString notAFolder = QDir(folder.path()).filePath(QStringLiteral("file"));
    QVERIFY(writeFile(notAFolder, "x"));
    Store s(notAFolder);
    s.store.load(2, 100);
    QCOMPARE(s.store.saveAll(), (QStringList{AddressFileName, RowsFileName, FlagsFileName}));
}

QTEST_GUILESS_MAIN(StateStoreTest)
#include "tst_statestore.moc"
