// Two runs of one test program at the same time (two build folders tested
// at once) take turns instead of meeting on the program's address.

#include <QProcess>
#include <QTest>

#include <memory>

class OneRunTest : public QObject {
    Q_OBJECT
private slots:
    void twoRunsOfOneProgramTakeTurns();
};

void OneRunTest::twoRunsOfOneProgramTakeTurns() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // As the suite starts them: not from inside a run that holds the lock.
    environment.remove(QStringLiteral("TARVELO_TEST_RUN_HELD"));
    std::unique_ptr<QProcess> runs[2];
    for (auto &run : runs) {
        run = std::make_unique<QProcess>();
        run->setProcessEnvironment(environment);
        run->start(QStringLiteral(ONE_RUN_PROBE));
        QVERIFY(run->waitForStarted(5000));
    }
    int waited = 0;
    for (auto &run : runs) {
        QVERIFY(run->waitForFinished(20000));
        const QByteArray errors = run->readAllStandardError();
        QVERIFY2(run->exitStatus() == QProcess::NormalExit && run->exitCode() == 0,
                 errors.constData());
        waited += errors.contains("waiting for it to end");
    }
    QCOMPARE(waited, 1);
}

QTEST_GUILESS_MAIN(OneRunTest)
#include "tst_onerun.moc"
