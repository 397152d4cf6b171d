// The state files written a moment after what they hold changes: changes in
// quick succession together, at most the delay after the first, and only
// the files whose content changed.

#include "state/stateautosave.h"

#include <QTest>

using namespace tarvelo;

namespace {

// A file as the autosave sees it: what it would hold now, what a write has
// put on disk, and whether writes succeed.
struct HeldFile {
    QStringList content{QStringLiteral("first")};
    QStringList onDisk = content;
    int writes = 0;
    bool writable = true;
};

class Autosave {
public:
    Autosave()
        : autosave({file("123.ini", address), file("321.ini", rows)}) {}

    // The pause is over, as the timer ends it.
    void elapse() {
        QVERIFY(autosave.timer()->isActive());
        QMetaObject::invokeMethod(autosave.timer(), "timeout");
        autosave.timer()->stop();
    }

    HeldFile address;
    HeldFile rows;
    StateAutosave autosave;

private:
    static StateAutosave::File file(const char *name, HeldFile &held) {
        return {QString::fromLatin1(name), [&held] { return held.content; },
                [&held] {
                    ++held.writes;
                    if (held.writable)
                        held.onDisk = held.content;
                    return held.writable;
                }};
    }
};

} // namespace

class StateAutosaveTest : public QObject {
    Q_OBJECT
private slots:
    void changesInQuickSuccessionAreWrittenOnceFileByFile();
    void fileThatCouldNotBeWrittenIsTriedAgainAtTheNextChange();
    void nothingIsWrittenOnceStoppedOrOfWhatWasTakenAsSaved();
};

void StateAutosaveTest::changesInQuickSuccessionAreWrittenOnceFileByFile() {
    Autosave a;
    a.address.content = {QStringLiteral("1")};
    a.autosave.changed();
    QCOMPARE(a.autosave.timer()->interval(), int(StateAutosave::Delay.count()));
    const int pause = a.autosave.timer()->timerId();
    a.address.content = {QStringLiteral("12")};
    a.autosave.changed();
    // Not restarted: a steady stream of changes is still written soon.
    QCOMPARE(a.autosave.timer()->timerId(), pause);
    a.elapse();
    QCOMPARE(a.address.onDisk, QStringList{"12"});
    QCOMPARE(a.address.writes, 1);
    QCOMPARE(a.rows.writes, 0); // unchanged, not written
}

void StateAutosaveTest::fileThatCouldNotBeWrittenIsTriedAgainAtTheNextChange() {
    Autosave a;
    a.rows.writable = false;
    a.rows.content = {QStringLiteral("edited")};
    a.autosave.changed();
    a.elapse();
    QCOMPARE(a.rows.writes, 1);
    QVERIFY(!a.autosave.timer()->isActive());

    a.rows.writable = true;
    a.address.content = {QStringLiteral("elsewhere")};
    a.autosave.changed();
    a.elapse();
    QCOMPARE(a.rows.onDisk, QStringList{"edited"});
    QCOMPARE(a.address.onDisk, QStringList{"elsewhere"});
    a.autosave.changed();
    a.elapse();
    QCOMPARE(a.rows.writes, 2);
}

void StateAutosaveTest::nothingIsWrittenOnceStoppedOrOfWhatWasTakenAsSaved() {
    Autosave a;
    a.address.content = {QStringLiteral("read at start-up")};
    a.autosave.takeAsSaved();
    a.autosave.changed();
    a.elapse();
    QCOMPARE(a.address.writes, 0);

    a.autosave.stop();
    a.address.content = {QStringLiteral("typed at the end")};
    a.autosave.changed();
    QVERIFY(!a.autosave.timer()->isActive());
    QCOMPARE(a.address.writes, 0);
}

QTEST_GUILESS_MAIN(StateAutosaveTest)
#include "tst_stateautosave.moc"
