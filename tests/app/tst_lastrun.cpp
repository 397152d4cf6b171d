// The window started again on the files of a run that ended: after a
// crash or the system's end it connects by itself to the device of that
// run, as a lost link is rebuilt, and carries out late what fell due
// meanwhile, once; after 退出程序 it waits for the operator and carries out
// nothing late. A ticked row that can never fire stands out in the list.

#include "appfixture.h"
#include "hextext.h"
#include "linkhelpers.h"
#include "operatortexts.h"
#include "schedulehelpers.h"

#include "journal/journal.h"
#include "link/linkcontroller.h"
#include "protocol/commlog.h"
#include "schedule/schedulelist.h"
#include "state/runrecord.h"
#include "state/statefiles.h"

#include <QHelpEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolTip>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

const QString Host = QStringLiteral("127.109.2.1");
const char *On3 = "FF 01 02 00 00 00 03 FF 01 02 00 00 00 03 FF 01 02 00 00 00 03";
// At the next start the device address is the first entry's, 00, as at any
// start.
const char *Off3At00 = "FF 00 04 00 00 00 04 FF 00 04 00 00 00 04 FF 00 04 00 00 00 04";

enum class End { Crash, System, Operator };

// What a run leaves in its folder, for the next run's.
const QStringList LeftFiles{AddressFileName, RowsFileName, FlagsFileName, RunRecordFileName};

// The next start, on the files `before` left, by `clock`.
std::unique_ptr<AppFixture> StartAgain(const QString &before, FakeClock &clock) {
    return std::make_unique<AppFixture>(
        [&before](const QDir &dir) {
            for (const QString &name : LeftFiles) {
                if (QFile::exists(QDir(before).filePath(name)) &&
                    !QFile::copy(QDir(before).filePath(name), dir.filePath(name)))
                    return false;
            }
            return true;
        },
        GbkCodec, [&clock](MainWindowServices &services) { services.clock = &clock; });
}

QString Status(AppFixture &app) {
    return app.child<QLineEdit>(QStringLiteral("TxtStatus"))->text();
}

QString JournalText(AppFixture &app, const QString &day) {
    app.window->journal().flush();
    QFile file(QDir(app.folder.path()).filePath(QStringLiteral("journal/%1.log").arg(day)));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class LastRunTest : public QObject {
    Q_OBJECT
private slots:
    void theNextStartTakesUpWhatAnEndNobodyChoseBrokeOff_data();
    void theNextStartTakesUpWhatAnEndNobodyChoseBrokeOff();
    void aTickedRowThatCanNeverFireStandsOutInTheList();
};

void LastRunTest::theNextStartTakesUpWhatAnEndNobodyChoseBrokeOff_data() {
    QTest::addColumn<End>("end");
    QTest::newRow("a crash") << End::Crash;
    QTest::newRow("the system's end") << End::System;
    QTest::newRow("退出程序") << End::Operator;
}

void LastRunTest::theNextStartTakesUpWhatAnEndNobodyChoseBrokeOff() {
    QFETCH(End, end);
    const bool takenUp = end != End::Operator;
    TcpPeer peer(Host);
    QVERIFY(peer.listening());

    // The evening's on time goes out; the row's off time is due next morning.
    auto first = std::make_unique<AppFixture>();
    QVERIFY(first->showActive());
    QVERIFY(connectNetwork(*first, peer, Host));
    QVERIFY(typeInto(first->child<QComboBox>(QStringLiteral("探照灯")), QStringLiteral("01")));
    QVERIFY(armRow(*first, 5, QStringLiteral("18:30:00"), QStringLiteral("06:00:00"), 2));
    tickAt(*first, QTime(18, 29, 59));
    tickAt(*first, QTime(18, 30, 0));
    QCOMPARE(peer.read(21).toHex(' '), Hex(On3).toHex(' '));
    QCOMPARE(peer.read(7).toHex(' '), Hex("FF 01 00 4F 01 01 52").toHex(' '));
    // The row is on disk, as a second after the edit.
    QTRY_VERIFY_WITH_TIMEOUT(first->stateFile(FlagsFileName)
                                 .startsWith(QByteArray("False\r\n").repeated(5) + "True\r\n"),
                             5000);
    QTest::qWait(50);
    switch (end) {
    case End::Crash:
        break;
    case End::System:
        first->window->exitAtSystemRequest();
        break;
    case End::Operator:
        click(*first, "CmdExit");
        break;
    }
    peer.closeClient();
    const QString folder = first->folder.path();
    const QByteArray rows = first->stateFile(RowsFileName);

    // The next morning.
    FakeClock morning;
    morning.time = QDateTime(QDate(2024, 2, 4), QTime(7, 0, 0));
    QTemporaryDir keep; // the first run's folder goes with its fixture
    for (const QString &name : LeftFiles)
        QFile::copy(QDir(folder).filePath(name), QDir(keep.path()).filePath(name));
    first.reset();
    const auto second = StartAgain(keep.path(), morning);
    QVERIFY(second->prepared);
    QSignalSpy shown(&second->window->commLog(), &CommLog::textChanged);
    QVERIFY(second->showActive());
    const LinkController &link = second->window->linkController();
    if (!takenUp) {
        // As the Parts have it: the operator connects, nothing goes out late.
        QCOMPARE(caption(*second), ConnectCaption);
        QCOMPARE(Status(*second), QStringLiteral("串口已就绪"));
        QTest::qWait(500);
        QVERIFY(!peer.waitForClient(0));
        QVERIFY(connectNetwork(*second, peer, Host));
        QCOMPARE(peer.readFor(1500), QByteArray());
        QVERIFY(!JournalText(*second, "2024-02-04").contains(QStringLiteral("定时补发")));
        return;
    }
    // Taken up as a lost link is rebuilt: no box, no press.
    QCOMPARE(caption(*second), DisconnectCaption);
    QVERIFY(second->child<QCheckBox>(QStringLiteral("网络"))->isChecked());
    QCOMPARE(LinkStatusText(link.view().status).whole(), Host + QStringLiteral(" 中断，正在重连"));
    QTRY_COMPARE(link.state(), LinkController::State::NetworkConnected);
    QVERIFY(peer.takeNextClient());
    QCOMPARE(second->messages.texts, QStringList());
    QCOMPARE(peer.read(21).toHex(' '), Hex(Off3At00).toHex(' '));
    QCOMPARE(peer.read(7, 3000).toHex(' '), Hex("FF 00 00 00 00 00 00").toHex(' '));
    // Once: the evening's on time is not owed, the morning's off no more.
    QCOMPARE(peer.readFor(1500), QByteArray());
    const auto showed = [&](const QString &entry) {
        return std::any_of(shown.cbegin(), shown.cend(), [&](const QList<QVariant> &text) {
            return text.at(0).toString().contains(entry);
        });
    };
    QVERIFY(showed(QStringLiteral("-->定时补发：05 关：06:00:00")));
    const QString journal = JournalText(*second, "2024-02-04");
    QVERIFY2(journal.contains(QStringLiteral(" 链路续接 127.109.2.1:4196\n")), qPrintable(journal));
    QVERIFY2(journal.contains(QStringLiteral(" 定时补发 05 关：06:00:00\n")), qPrintable(journal));
    QCOMPARE(journal.count(QStringLiteral(" 定时补发 ")), 1);
    // A restart now owes nothing more.
    second->window->exitAtSystemRequest();
    QCOMPARE(second->stateFile(RowsFileName), rows);
}

void LastRunTest::aTickedRowThatCanNeverFireStandsOutInTheList() {
    // Rows an earlier version let through: a time without its seconds.
    AppFixture app([](const QDir &dir) {
        QByteArray rows;
        for (int row = 0; row < 4; ++row) {
            rows += gbk(row == 3 ? QStringLiteral("03 开：18:30   关：6:00   运动模式：巡航")
                                 : InitialRowText(row)) +
                    "\r\n";
        }
        return writeFile(dir, RowsFileName, rows) &&
               writeFile(dir, FlagsFileName, "False\r\nFalse\r\nTrue\r\nTrue\r\n");
    });
    QVERIFY(app.prepared);
    QVERIFY(app.showActive());
    ScheduleList &list = app.window->scheduleList();
    const auto redInRow = [&](int row) {
        const QRect rect = list.visualRect(list.model()->index(row, 0));
        const QImage picture = list.viewport()->grab(rect).toImage();
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QColor colour = picture.pixelColor(x, y);
                if (colour.red() > 150 && colour.green() < 60 && colour.blue() < 60)
                    return true;
            }
        }
        return false;
    };
    QVERIFY(redInRow(3));
    QVERIFY(!redInRow(2)); // ticked, fires at 00:00:00
    QVERIFY(app.window->scheduleModel().isArmed(2));
    QVERIFY(!app.window->scheduleModel().isArmed(3));
    // The pointer resting on it says why.
    const QPoint spot = rowSpot(list, 3);
    QHelpEvent help(QEvent::ToolTip, spot, list.viewport()->mapToGlobal(spot));
    QCoreApplication::sendEvent(list.viewport(), &help);
    QTRY_COMPARE(QToolTip::text(), ScheduleModel::CannotFireTip);
    // Cleared, it is one row like the others.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, spot);
    QVERIFY(pressKey(Qt::Key_Space));
    QVERIFY(!app.window->scheduleModel().isTicked(3));
    QVERIFY(!redInRow(3));
}

QTEST_MAIN(LastRunTest)
#include "tst_lastrun.moc"
