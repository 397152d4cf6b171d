// The notice that a command went nowhere: why, at most once a second, and
// one per press of the pad however long it was held.

#include "protocol/notsentnotices.h"

#include <QTest>

using namespace tarvelo;

namespace {

const QDateTime At(QDate(2024, 2, 3), QTime(18, 30, 0));

// The notices' lines in the log, without their line ends.
QStringList Told(const CommLog &log) {
    return log.text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

} // namespace

Q_DECLARE_METATYPE(FrameOrigin)
Q_DECLARE_METATYPE(SendOutcome)

class NotSentNoticesTest : public QObject {
    Q_OBJECT
private slots:
    void frameThatWentNowhereSaysWhy_data();
    void frameThatWentNowhereSaysWhy();
    void atMostOneNoticeASecondAndOnePerPressOfThePad();
};

void NotSentNoticesTest::frameThatWentNowhereSaysWhy_data() {
    QTest::addColumn<FrameOrigin>("origin");
    QTest::addColumn<SendOutcome>("outcome");
    QTest::addColumn<bool>("rebuilding");
    QTest::addColumn<QString>("told"); // empty: nothing
    using O = FrameOrigin;
    using S = SendOutcome;
    QTest::newRow("sent") << O::Operator << S::Sent << false << QString();
    QTest::newRow("no link") << O::Operator << S::NoLink << false
                             << QStringLiteral("==指令未发送：未连接设备，18:30:00");
    QTest::newRow("being rebuilt") << O::Operator << S::NoLink << true
                                   << QStringLiteral("==指令未发送：正在重新连接，18:30:00");
    QTest::newRow("the link failed to take it")
        << O::Operator << S::LinkFailed << true
        << QStringLiteral("==指令未发送：链路写入失败，18:30:00");
    // The schedule holds what it could not send, and says so itself.
    QTest::newRow("the schedule's, no link") << O::LateSchedule << S::NoLink << false << QString();
    QTest::newRow("the schedule's, failed on the link")
        << O::Schedule << S::LinkFailed << false
        << QStringLiteral("==指令未发送：链路写入失败，18:30:00");
}

void NotSentNoticesTest::frameThatWentNowhereSaysWhy() {
    QFETCH(FrameOrigin, origin);
    QFETCH(SendOutcome, outcome);
    QFETCH(bool, rebuilding);
    QFETCH(QString, told);
    CommLog log;
    NotSentNotices notices(log);
    notices.settled(LampOnFrame(1), origin, outcome, rebuilding, At);
    QCOMPARE(Told(log), told.isEmpty() ? QStringList() : QStringList{told});
}

void NotSentNoticesTest::atMostOneNoticeASecondAndOnePerPressOfThePad() {
    CommLog log;
    NotSentNotices notices(log);
    const auto press = [&](const Frame &frame, const QDateTime &at) {
        notices.settled(frame, FrameOrigin::Operator, SendOutcome::NoLink, false, at);
    };
    press(LampOnFrame(1), At);
    press(LampOffFrame(1), At.addMSecs(999));
    QCOMPARE(Told(log).size(), 1);
    // The pad held for five seconds: its stop adds nothing.
    press(MoveFrame(1, DirUp, 0, 63), At.addSecs(1));
    press(StopFrame(1), At.addSecs(6));
    QCOMPARE(Told(log).size(), 2);
    // 停止巡迹 on its own is a press.
    press(StopFrame(1), At.addSecs(8));
    // A clock set back does not silence the next one.
    press(LampOnFrame(1), At.addSecs(-60));
    QCOMPARE(
        Told(log),
        (QStringList{"==指令未发送：未连接设备，18:30:00", "==指令未发送：未连接设备，18:30:01",
                     "==指令未发送：未连接设备，18:30:08", "==指令未发送：未连接设备，18:29:00"}));
}

QTEST_GUILESS_MAIN(NotSentNoticesTest)
#include "tst_notsentnotices.moc"
