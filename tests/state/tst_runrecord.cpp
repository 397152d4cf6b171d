// The run record, lastrun.txt: what it holds reads back as it was written,
// a text that is no record is taken for none, and the file is read and
// written only as a file of the program's own, whole or not at all.

#include "filebytes.h"

#include "state/runrecord.h"
#include "state/statefiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

// Reads the digits and then relabels them as UTC without converting them, so 18:30:01 stays
// 18:30:01 whatever zone the test runs in.
QDateTime Face(const QString &text) {
    QDateTime moment = QDateTime::fromString(text, Qt::ISODate);
    moment.setTimeSpec(Qt::UTC);
    return moment;
}

RunRecord Sample() {
    RunRecord record;
    record.ending = RunRecord::Ending::System;
    record.saved = Face("2024-02-03T18:30:01");
    record.transport = RunRecord::Transport::Network;
    record.peer = QStringLiteral("192.168.1.7");
    // The seconds are counted from midnight: 18 * 3600 + 30 * 60 = 66600 stands for 18:30:00. The
    // second row pairs -1 with 0 on purpose, as the two must stay apart in the text.
    record.rows = {{5, 18 * 3600 + 30 * 60, 6 * 3600, Face("2024-02-03T18:30:00")},
                   {98, -1, 0, Face("2024-02-02T23:59:59")}};
    return record;
}

} // namespace

class RunRecordTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs each private slot as a test. One ending in _data is run first instead, to fill
    // the table whose rows the slot of the same name is then called with, one at a time.
    void whatIsWrittenReadsBack_data();
    void whatIsWrittenReadsBack();
    void aPersonCanReadIt();
    void aTextThatIsNoRecordIsNone_data();
    void aTextThatIsNoRecordIsNone();
    void linesItDoesNotKnowArePassedOver();
    void onlyAFileOfItsOwnIsReadOrWritten();
    void aWriteReplacesTheFileWholeAndAStartTidiesWhatACutShortOneLeft();
};

void RunRecordTest::whatIsWrittenReadsBack_data() {
    QTest::addColumn<RunRecord>("record");
    QTest::newRow("the network, two rows") << Sample();
    RunRecord serial = Sample();
    serial.ending = RunRecord::Ending::Running;
    serial.transport = RunRecord::Transport::Serial;
    // The space means the peer has to be read to the end of its line; split at spaces, it would
    // come back cut off after the first word.
    serial.peer = QStringLiteral("/dev/serial/by-id/usb-云台 adapter-if00");
    QTest::newRow("a serial name with a space and Chinese") << serial;
    RunRecord none;
    none.ending = RunRecord::Ending::Operator;
    none.saved = Face("2024-02-03T00:00:00");
    QTest::newRow("no link, no rows, after 退出程序") << none;
}

void RunRecordTest::whatIsWrittenReadsBack() {
    QFETCH(RunRecord, record);
    // Text alone first, then through a file: a failure here lies in the format, one further down
    // in the reading or writing of the file.
    QCOMPARE(ParseRunRecord(RunRecordText(record)), record);
    QTemporaryDir dir;
    const QString path = dir.filePath(RunRecordFileName);
    QVERIFY(WriteRunRecord(path, record));
    QCOMPARE(ReadRunRecord(path), record);
}

void RunRecordTest::aPersonCanReadIt() {
    // Compared byte for byte, so any change to the format shows here. Row 5 is padded to 05, and
    // -1 becomes a dash while 0 is written as 00:00:00.
    QCOMPARE(RunRecordText(Sample()),
             QByteArray("# Tarvelo: how the last run ended, for the next start\n"
                        "ended system\n"
                        "saved 2024-02-03T18:30:01\n"
                        "link network 192.168.1.7\n"
                        "row 05 18:30:00 06:00:00 2024-02-03T18:30:00\n"
                        "row 98 - 00:00:00 2024-02-02T23:59:59\n"));
}

void RunRecordTest::aTextThatIsNoRecordIsNone_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no ending") << QByteArray("saved 2024-02-03T18:30:01\nlink none\n");
    // An unknown ending spoils the whole text, whereas an unknown link or a malformed row costs
    // only its own line.
    QTest::newRow("an ending it does not know") << QByteArray("ended crashed\n");
    QTest::newRow("a state file") << gbk(QStringLiteral("05 开：18:30:00\r\n"));
}

void RunRecordTest::aTextThatIsNoRecordIsNone() {
    QFETCH(QByteArray, text);
    QCOMPARE(ParseRunRecord(text), std::nullopt);
}

void RunRecordTest::linesItDoesNotKnowArePassedOver() {
    const std::optional<RunRecord> record =
        ParseRunRecord("ended running\n"
                       "colour blue\n"
                       "link carrier-pigeon 127.0.0.1\n"
                       "row 05 18:30 06:00:00 2024-02-03\n"
                       "row x 18:30:00 - 2024-02-03T18:30:00\n"
                       "row 07 18:30:00 - 2024-02-03T18:30:00\n");
    // Has to come before the record is dereferenced: a failed check leaves the test at once.
    QVERIFY(record);
    QCOMPARE(record->ending, RunRecord::Ending::Running);
    QCOMPARE(record->transport, RunRecord::Transport::None);
    // Row 05 falls out for its time without seconds and its date without a time, row x for its
    // number. Row 07 stays, its dash read back as -1.
    QCOMPARE(record->rows,
             (QList<RunRecord::Row>{{7, 18 * 3600 + 30 * 60, -1, Face("2024-02-03T18:30:00")}}));
}

void RunRecordTest::onlyAFileOfItsOwnIsReadOrWritten() {
    QTemporaryDir dir;
    const QString path = dir.filePath(RunRecordFileName);
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.txt"));
    // The target holds a valid record, so when reading through the other name gives none, the
    // content cannot be the reason.
    QVERIFY(writeFile(elsewhere, RunRecordText(Sample())));

    // A link: not followed, neither to read nor to write.
    QVERIFY(QFile::link(elsewhere, path));
    QCOMPARE(ReadRunRecord(path), std::nullopt);
    QVERIFY(!WriteRunRecord(path, RunRecord{}));
    QVERIFY(QFileInfo(path).isSymLink());
    // Removes the link and not its target, which frees the name for the next case.
    QFile::remove(path);
    // A second name of another file.
    QVERIFY(::link(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path).constData()) ==
            0);
    QCOMPARE(ReadRunRecord(path), std::nullopt);
    QVERIFY(!WriteRunRecord(path, RunRecord{}));
    QFile::remove(path);
    QFile other(elsewhere);
    QVERIFY(other.open(QIODevice::ReadOnly));
    // Checked after both refused writes: an empty record written through either name would have
    // replaced this text.
    QCOMPARE(other.readAll(), RunRecordText(Sample()));
    // A folder.
    QVERIFY(QDir().mkdir(path));
    QVERIFY(!WriteRunRecord(path, RunRecord{}));
    QCOMPARE(ReadRunRecord(path), std::nullopt);
    QVERIFY(QDir().rmdir(path));
    // Far larger than any record: not one.
    QVERIFY(writeFile(path, "ended running\n" + QByteArray(1 << 20, '#')));
    // The first line alone would be enough for a record, so it is the size, over 1 MiB, that rules
    // the file out.
    QCOMPARE(ReadRunRecord(path), std::nullopt);
}

void RunRecordTest::aWriteReplacesTheFileWholeAndAStartTidiesWhatACutShortOneLeft() {
    QTemporaryDir dir;
    const QString path = dir.filePath(RunRecordFileName);
    QVERIFY(WriteRunRecord(path, Sample()));
    RunRecord next = Sample();
    // The second record is the shorter one, so rows left over from the first would show when it is
    // read back.
    next.rows.clear();
    QVERIFY(WriteRunRecord(path, next));
    QCOMPARE(ReadRunRecord(path), next);
    // Hidden files are listed too, so a leftover temporary file would be seen even under a dot
    // name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{RunRecordFileName});

    // A write killed before its rename leaves its temporary file.
    QVERIFY(writeFile(path + QStringLiteral(".aB3dE9"), "ended sys"));
    TidyStateFolder(dir.path());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{RunRecordFileName});
    // The tidying may take only the leftover; the finished record beside it has to survive
    // unchanged.
    QCOMPARE(ReadRunRecord(path), next);
}

QTEST_APPLESS_MAIN(RunRecordTest)
#include "tst_runrecord.moc"
