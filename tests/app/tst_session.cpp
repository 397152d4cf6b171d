// What the window asks of the operator's session. While a row of the
// schedule waits to fire (it is ticked with a time that can fire, and fires
// every day), a stand-in logind on a private bus holds one block on sleep
// for the program, however many rows wait, until the last of them is
// unticked; without logind the schedule goes on and the journal says so
// once. 登录时启动, ticked and cleared by a
// click or Space, writes and removes this copy's entry in an autostart
// folder of the test's own.

#include "appfixture.h"
#include "filebytes.h"
#include "operatorinput.h"
#include "schedulehelpers.h"
#include "standinlogind.h"

#include "app/schedulesleephold.h"
#include "journal/journal.h"
#include "session/loginstart.h"
#include "session/sleepinhibitor.h"
#include "state/statefiles.h"

#include <QCheckBox>
#include <QProcess>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

const QString BoxName = QStringLiteral("ChkStartAtLogin");

// The journal's lines of the fixture clock's day that start with `word`.
QStringList JournalLines(AppFixture &app, const QString &word) {
    app.window->journal().flush();
    QFile file(QDir(app.folder.path()).filePath(QStringLiteral("journal/2024-02-03.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString event = line.section(u' ', 2);
        if (event.startsWith(word))
            lines << event;
    }
    return lines;
}

// The window with its sleep hold on `inhibitor`, on state files that
// `prepare` may write.
std::unique_ptr<AppFixture> WindowWith(SleepInhibitor &inhibitor,
                                       const std::function<bool(const QDir &)> &prepare = {}) {
    return std::make_unique<AppFixture>(
        prepare, GbkCodec,
        [&inhibitor](MainWindowServices &services) { services.sleepInhibitor = &inhibitor; });
}

// A click on the row's text makes it current; Space then ticks or clears it.
[[nodiscard]] bool spaceOnRow(AppFixture &app, int row) {
    ScheduleList &list = app.window->scheduleList();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowSpot(list, row));
    return list.currentIndex().row() == row && pressKey(Qt::Key_Space);
}

} // namespace

class AppSessionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void aRowKeepsTheMachineAwakeAsLongAsItIsTickedToFire();
    void withoutLogindTheScheduleGoesOnAndTheJournalSaysSoOnce();
    void theHoldIsAskedForOnlyOnceTheWindowIsOut();
    void theLoginBoxWritesAndRemovesThisCopysEntry_data();
    void theLoginBoxWritesAndRemovesThisCopysEntry();
    void theLoginBoxShowsTheEntryAsItStands_data();
    void theLoginBoxShowsTheEntryAsItStands();
    void anEntryThatCannotBeWrittenPutsTheBoxBackAndSaysWhere();

private:
    std::unique_ptr<PrivateBus> m_bus;
    QTemporaryDir m_home;
    QString m_autostart;
};

void AppSessionTest::initTestCase() {
    m_bus = std::make_unique<PrivateBus>();
    QVERIFY2(m_bus->isRunning(), "dbus-daemon (Debian's dbus-daemon) did not start");
    QVERIFY(m_home.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path()));
    m_autostart = QDir(m_home.path()).filePath(QStringLiteral("autostart"));
}

void AppSessionTest::init() {
    QDir(m_autostart).removeRecursively();
    QFile::remove(m_autostart);
}

void AppSessionTest::aRowKeepsTheMachineAwakeAsLongAsItIsTickedToFire() {
    StandInLogind logind(m_bus->address);
    QVERIFY(logind.registered);
    const auto inhibitor = SleepInhibitor::ForThisSystem(ScheduleSleepHold::Reason, m_bus->address);
    // Row 2 comes from the files ticked, with times that fire every day.
    const auto app = WindowWith(*inhibitor, [](const QDir &dir) {
        return writeFile(dir, RowsFileName,
                         gbk(InitialRowText(0) + "\r\n" + InitialRowText(1) + "\r\n" +
                             EditedRowText(2, "09:30:00", "10:00:00", "巡航") + "\r\n")) &&
               writeFile(dir, FlagsFileName, "False\r\nFalse\r\nTrue\r\n");
    });
    QVERIFY(app->prepared);
    QVERIFY(app->showActive());
    QTRY_VERIFY(inhibitor->isHeld());
    QCOMPARE(logind.openHolds(), 1);
    QCOMPARE(logind.calls[0].arguments,
             (QStringList{"sleep", "Tarvelo", "定时任务等待执行", "block"}));

    // A second row waiting: one hold all along, also once both have fired:
    // they fire again tomorrow.
    QVERIFY(armRow(*app, 5, "09:05:10", "09:05:12", 0));
    tickAt(*app, QTime(9, 5, 10));
    tickAt(*app, QTime(9, 5, 12));
    QTest::qWait(100);
    QCOMPARE(logind.calls.size(), 1);
    QCOMPARE(logind.openHolds(), 1);
    // Both cleared: nothing waits, the machine may sleep.
    QVERIFY(spaceOnRow(*app, 2));
    QCOMPARE(logind.openHolds(), 1);
    QVERIFY(spaceOnRow(*app, 5));
    QTRY_COMPARE(logind.openHolds(), 0);
    // Row 5 ticked again: its times wait again.
    QVERIFY(spaceOnRow(*app, 5));
    QTRY_VERIFY(inhibitor->isHeld());
    QCOMPARE(logind.openHolds(), 1);
    QCOMPARE(logind.calls.size(), 2);

    QCOMPARE(
        JournalLines(*app, "休眠阻止"),
        (QStringList{"休眠阻止 定时任务等待执行", "休眠阻止解除", "休眠阻止 定时任务等待执行"}));
}

void AppSessionTest::withoutLogindTheScheduleGoesOnAndTheJournalSaysSoOnce() {
    // A bus on which nobody answers for logind.
    const auto inhibitor = SleepInhibitor::ForThisSystem(ScheduleSleepHold::Reason, m_bus->address);
    const auto app = WindowWith(*inhibitor);
    QVERIFY(app->showActive());
    tickAt(*app, QTime(9, 5, 8));
    QVERIFY(armRow(*app, 5, "09:05:10", "09:05:30", 0));
    QTRY_COMPARE(JournalLines(*app, "休眠阻止").size(), 1);
    // Cleared and ticked again, another row armed: asked again, told once.
    QVERIFY(spaceOnRow(*app, 5));
    QVERIFY(spaceOnRow(*app, 5));
    QVERIFY(armRow(*app, 7, "10:00:00", "11:00:00", 0));
    QTest::qWait(300);
    const QStringList lines = JournalLines(*app, "休眠阻止");
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith("休眠阻止不可用 ") && lines[0].size() > 8, qPrintable(lines[0]));

    tickAt(*app, QTime(9, 5, 10));
    QCOMPARE(app->messages.texts, QStringList());
}

// Asking for the hold may wait on the system's bus: a row already armed
// when the window is built (as one kept across a restart would be) is
// asked for once the window's first frame is out.
void AppSessionTest::theHoldIsAskedForOnlyOnceTheWindowIsOut() {
    StandInLogind logind(m_bus->address);
    QVERIFY(logind.registered);
    const auto inhibitor = SleepInhibitor::ForThisSystem(ScheduleSleepHold::Reason, m_bus->address);
    const auto app = WindowWith(*inhibitor);
    ScheduleModel &rows = app->window->scheduleModel();
    rows.arm(5, QStringLiteral("18:30:00"), QStringLiteral("06:00:00"));
    rows.setTicked(5, true);
    QVERIFY(rows.hasArmedRow());
    QTest::qWait(100);
    QCOMPARE(logind.calls.size(), 0);
    QVERIFY(app->showActive());
    QTRY_VERIFY(inhibitor->isHeld());
    QCOMPARE(logind.calls.size(), 1);
}

void AppSessionTest::theLoginBoxWritesAndRemovesThisCopysEntry_data() {
    QTest::addColumn<bool>("bySpace");
    QTest::newRow("click") << false;
    QTest::newRow("Space") << true;
}

void AppSessionTest::theLoginBoxWritesAndRemovesThisCopysEntry() {
    QFETCH(bool, bySpace);
    AppFixture app;
    QVERIFY(app.showActive());
    auto *box = app.child<QCheckBox>(BoxName);
    QCOMPARE(box->text(), "登录时启动");
    QVERIFY(!box->isChecked());
    const auto choose = [&] {
        if (!bySpace) {
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
            return true;
        }
        box->setFocus(Qt::TabFocusReason);
        return pressKey(Qt::Key_Space);
    };

    QVERIFY(choose());
    QVERIFY(box->isChecked());
    const LoginStart start(QCoreApplication::applicationFilePath());
    const QString entry =
        QDir(m_autostart).filePath(start.entryName() + QStringLiteral(".desktop"));
    QVERIFY(QFile::exists(entry));
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(QStringLiteral("desktop-file-validate"), {entry});
    QVERIFY2(check.waitForFinished(10000),
             "desktop-file-validate (desktop-file-utils) did not run");
    QVERIFY2(check.exitCode() == 0, check.readAll().constData());
    QFile written(entry);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().contains(
        "\nExec=\"" + QFile::encodeName(QCoreApplication::applicationFilePath()) + "\"\n"));

    QVERIFY(choose());
    QVERIFY(!box->isChecked());
    QVERIFY(!QFile::exists(entry));
    QCOMPARE(app.messages.texts, QStringList());
}

void AppSessionTest::theLoginBoxShowsTheEntryAsItStands_data() {
    QTest::addColumn<QByteArray>("added");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("as written") << QByteArray() << true;
    QTest::newRow("turned off by the desktop") << QByteArray("Hidden=true\n") << false;
}

void AppSessionTest::theLoginBoxShowsTheEntryAsItStands() {
    QFETCH(QByteArray, added);
    QFETCH(bool, ticked);
    const LoginStart start(QCoreApplication::applicationFilePath());
    QCOMPARE(start.setOn(true), std::nullopt);
    QFile entry(QDir(m_autostart).filePath(start.entryName() + QStringLiteral(".desktop")));
    QVERIFY(entry.open(QIODevice::Append));
    entry.write(added);
    entry.close();

    AppFixture app;
    QCOMPARE(app.child<QCheckBox>(BoxName)->isChecked(), ticked);
}

void AppSessionTest::anEntryThatCannotBeWrittenPutsTheBoxBackAndSaysWhere() {
    // A file where the autostart folder belongs.
    QVERIFY(writeFile(m_autostart, "x"));
    AppFixture app;
    QVERIFY(app.showActive());
    auto *box = app.child<QCheckBox>(BoxName);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    QVERIFY(!box->isChecked());
    const LoginStart start(QCoreApplication::applicationFilePath());
    QCOMPARE(app.messages.texts, QStringList{"无法设置登录时启动：" + start.place()});
}

QTEST_MAIN(AppSessionTest)
#include "tst_session.moc"
