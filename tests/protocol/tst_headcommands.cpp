// The operator's commands on their own: the frames they build from their
// fields, the fields they mark, the cruise toggle, the host a device number
// rewrites, and what goes out while the link is up or down.

#include "commandfixture.h"
#include "hextext.h"

#include <QSignalSpy>
#include <QTest>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

using Field = CommandField;

// A command as a button gives it.
void Give(HeadCommands &commands, const QString &command) {
    // The frame builders are passed as functions, since the address and number are read from the
    // fields first and no frame is sent if either is no byte. sendWithNumber reads the address and
    // the named field, sendWithAddress the address alone.
    if (command == u"设置")
        commands.sendWithNumber(Field::Preset, SetPresetFrame);
    else if (command == u"调用")
        commands.sendWithNumber(Field::Preset, CallPresetFrame);
    else if (command == u"删除")
        commands.sendWithNumber(Field::Preset, DeletePresetFrame);
    else if (command == u"调用巡迹")
        commands.sendWithNumber(Field::Track, CallTrackFrame);
    else if (command == u"停止巡迹")
        commands.sendWithAddress(StopFrame);
    else if (command == u"开")
        commands.sendWithAddress(LampOnFrame);
    else if (command == u"关")
        commands.sendWithAddress(LampOffFrame);
    else
        QFAIL(qPrintable(QStringLiteral("no such command: ") + command));
}

} // namespace

// Each test builds its own CommandFixture and so starts with fresh fields, marks, link and log.
class HeadCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void commandReadsItsFieldsAndSendsItsFrame_data();
    void commandReadsItsFieldsAndSendsItsFrame();
    void fieldThatIsNoByteIsMarkedUntilItIsOne();
    void movementReadsOnlyTheSpeedsOfItsAxes_data();
    void movementReadsOnlyTheSpeedsOfItsAxes();
    void frameGoesOutAndIsToldOnlyWhileTheLinkIsUp();
    void cruiseTogglesOnlyOnALinkAndWithAnAddress();
    void deviceNumberChosenRewritesTheHostItCanRead_data();
    void deviceNumberChosenRewritesTheHostItCanRead();
    void thirdCruiseModeSetsBothSpeeds();
};

void HeadCommandsTest::commandReadsItsFieldsAndSendsItsFrame_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("number"); // the preset or the track
    // An empty frame means that the command must send nothing and log nothing.
    QTest::addColumn<QByteArray>("frame");
    const auto row = [](const char *command, const char *address, const char *number,
                        const char *frame) {
        // The name joins the three inputs, so a failing row shows what was typed; two rows with
        // the same inputs would share a name.
        QTest::newRow((QByteArray(command) + " " + address + " " + number).constData())
            << QString::fromUtf8(command) << QString::fromLatin1(address)
            << QString::fromLatin1(number) << Hex(frame);
    };
    // The last byte is the sum of bytes 1 to 5, kept to eight bits: 01 + 03 + 01 gives 05.
    row("设置", "01", "01", "FF 01 00 03 00 01 05");
    row("调用", "01", "99", "FF 01 00 07 00 63 6B");
    // 255 is the highest number a field can give. The sum 01 + 05 + FF is 105 hex, and only its
    // low byte 05 is sent.
    row("删除", "01", "255", "FF 01 00 05 00 FF 05");
    // A leading zero does not mean octal: "064" is 64, or 40 hex. The 0 shows that the lowest
    // number is accepted too.
    row("调用", "064", "0", "FF 40 00 07 00 00 47");
    // A track frame has 01 in byte 4 and the number in byte 5, where a preset frame has 00 in byte
    // 4.
    row("调用巡迹", "01", "03", "FF 01 00 4F 01 03 54");
    row("调用巡迹", "01", "200", "FF 01 00 4F 01 C8 19");
    // The number is empty and the frame still goes out, so a command that needs only the address
    // must not read the number fields.
    row("停止巡迹", "01", "", "FF 01 00 00 00 00 01");
    row("开", "01", "", "FF 01 00 09 00 02 0C");
    row("关", "255", "", "FF FF 00 0B 00 02 0C");
    // 256 is one past a byte. A good preset does not help: one unreadable field among those a
    // command needs holds back the whole frame.
    row("调用", "256", "05", "");
    row("调用", "01", "", "");
    row("调用巡迹", "01", "x", "");
    row("开", "", "", "");
}

void HeadCommandsTest::commandReadsItsFieldsAndSendsItsFrame() {
    QFETCH(QString, command);
    QFETCH(QString, address);
    QFETCH(QString, number);
    QFETCH(QByteArray, frame);
    CommandFixture head;
    head.setField(Field::Address, address);
    // The number goes into both fields because a row does not say which one its command reads.
    head.setField(Field::Preset, number);
    head.setField(Field::Track, number);
    Give(head.commands, command);
    QCOMPARE(head.link.take().toHex(' '), frame.toHex(' '));
    // One sent line in the log for a frame that went out, none for a command that was held back.
    QCOMPARE(head.log.text().count(CommLog::SentLabel), frame.isEmpty() ? 0 : 1);
}

void HeadCommandsTest::fieldThatIsNoByteIsMarkedUntilItIsOne() {
    CommandFixture head;
    // Counts how often a mark changes, not how often a command fails: the first failed command
    // sets the mark, the second adds no signal, and typing "100" clears it, which makes two.
    QSignalSpy marks(&head.commands, &HeadCommands::markChanged);
    head.setField(Field::Preset, QStringLiteral("1000"));
    QVERIFY(!head.commands.isMarked(Field::Preset)); // typing alone marks nothing
    Give(head.commands, QStringLiteral("调用"));
    QVERIFY(head.commands.isMarked(Field::Preset));
    // The address was readable, so only the field at fault is marked.
    QVERIFY(!head.commands.isMarked(Field::Address));
    QCOMPARE(head.link.take(), QByteArray());

    // Still no byte: still marked, told once.
    head.setField(Field::Preset, QStringLiteral("100a"));
    Give(head.commands, QStringLiteral("调用"));
    QVERIFY(head.commands.isMarked(Field::Preset));
    // A byte again: the mark goes as it is typed, before any command.
    head.setField(Field::Preset, QStringLiteral("100"));
    QVERIFY(!head.commands.isMarked(Field::Preset));
    QCOMPARE(marks.count(), 2);
    Give(head.commands, QStringLiteral("调用"));
    // 100 is 64 hex, and 01 + 07 + 64 gives the checksum 6C.
    QCOMPARE(head.link.take().toHex(' '), Hex("FF 01 00 07 00 64 6C").toHex(' '));
}

void HeadCommandsTest::movementReadsOnlyTheSpeedsOfItsAxes_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("pan");
    QTest::addColumn<QString>("tilt");
    QTest::addColumn<QString>("speeds"); // "pan,tilt", or "none"
    QTest::addColumn<QString>("marked"); // the speed fields marked after it
    // The pan text "6x" is no byte, yet up moves only the tilt: pan comes back as 0 and its field
    // stays unmarked.
    QTest::newRow("up: the pan field is not read") << int(DirUp) << "6x"
                                                   << "20"
                                                   << "0,20"
                                                   << "";
    QTest::newRow("right: the tilt field is not read") << int(DirRight) << "64"
                                                       << ""
                                                       << "64,0"
                                                       << "";
    QTest::newRow("up-left reads both") << int(DirUp | DirLeft) << "0"
                                        << "63"
                                        << "0,63"
                                        << "";
    // 65536 would become 0 if it were cut to 8 or 16 bits, so this row tells a refused value from
    // one that wrapped round.
    QTest::newRow("right with a pan that is no byte") << int(DirRight) << "65536"
                                                      << "63"
                                                      << "none"
                                                      << "pan";
    // Both fields end up marked, so the reading must not stop at the first one that fails.
    QTest::newRow("down-right with both no byte") << int(DirDown | DirRight) << ""
                                                  << "-1"
                                                  << "none"
                                                  << "pan tilt";
}

void HeadCommandsTest::movementReadsOnlyTheSpeedsOfItsAxes() {
    QFETCH(int, bits);
    QFETCH(QString, pan);
    QFETCH(QString, tilt);
    QFETCH(QString, speeds);
    QFETCH(QString, marked);
    CommandFixture head;
    head.setField(Field::PanSpeed, pan);
    head.setField(Field::TiltSpeed, tilt);
    // Reading the speeds has a side effect, as it also marks the fields it cannot read. The marks
    // therefore have to be checked after this call.
    const auto read = head.commands.fieldSpeeds(quint8(bits));
    QCOMPARE(read ? QStringLiteral("%1,%2").arg(read->pan).arg(read->tilt) : QStringLiteral("none"),
             speeds);
    QStringList marks;
    if (head.commands.isMarked(Field::PanSpeed))
        marks << QStringLiteral("pan");
    if (head.commands.isMarked(Field::TiltSpeed))
        marks << QStringLiteral("tilt");
    QCOMPARE(marks.join(u' '), marked);
}

void HeadCommandsTest::frameGoesOutAndIsToldOnlyWhileTheLinkIsUp() {
    CommandFixture head;
    QList<Frame> told;
    connect(&head.commands, &HeadCommands::frameSent, this,
            [&told](const Frame &frame) { told << frame; });

    // With the link down the frame is still kept as the current command, but the log and the
    // listeners of frameSent hear nothing of it.
    head.link.up = false;
    head.commands.SendFrame(BuildFrame(0x01, 0x00, 0x07, 0x00, 0x05));
    // Bytes 0 to 5 are the command's; the checksum is written only for a
    // frame that goes out.
    QCOMPARE(head.commands.commandFrame(), (Frame{0xFF, 0x01, 0x00, 0x07, 0x00, 0x05, 0x00}));
    QVERIFY(told.isEmpty());
    QCOMPARE(head.log.text(), QString());

    head.link.up = true;
    // The checksum is passed as 00 and filled in on the way out: 0A + 4B + 8C + A0 is 181 hex,
    // which leaves 81.
    head.commands.SendFrame(Frame{0xFF, 0x0A, 0x00, 0x4B, 0x8C, 0xA0, 0x00});
    QCOMPARE(head.link.take().toHex(' '), Hex("FF 0A 00 4B 8C A0 81").toHex(' '));
    // Listeners get the frame with its checksum already written, the same seven bytes that the
    // commands keep.
    QCOMPARE(told, QList<Frame>{head.commands.commandFrame()});
    QCOMPARE(head.commands.commandFrame()[6], quint8(0x81));
    QCOMPARE(head.log.text().count(CommLog::SentLabel), 1);
}

void HeadCommandsTest::cruiseTogglesOnlyOnALinkAndWithAnAddress() {
    CommandFixture head;
    QSignalSpy messages(&head.commands, &HeadCommands::message);
    QSignalSpy cruise(&head.commands, &HeadCommands::cruiseChanged);

    head.link.up = false;
    // Without a link the try ends in a message and cruise stays off, so the state cannot claim a
    // cruise that was never sent.
    head.commands.toggleCruise();
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.first().first().toString(), QStringLiteral("请先连接设备再操作!"));
    QVERIFY(!head.commands.autoCruiseActive());

    // On a link but with no address to send to, nothing changes.
    head.link.up = true;
    head.setField(Field::Address, QStringLiteral("x"));
    head.commands.toggleCruise();
    QVERIFY(!head.commands.autoCruiseActive());
    // An unreadable address is shown by marking its field, not by a second message; the count at
    // the end is still 1.
    QVERIFY(head.commands.isMarked(Field::Address));
    // Neither failed try may signal a change, since whoever listens would then show a cruise that
    // is not running.
    QCOMPARE(cruise.count(), 0);

    head.setField(Field::Address, QStringLiteral("01"));
    head.commands.toggleCruise();
    QVERIFY(head.commands.autoCruiseActive());
    head.commands.toggleCruise();
    QVERIFY(!head.commands.autoCruiseActive());
    // The link is read once, at the end, so this also proves that the two failed tries wrote
    // nothing. Cruise starts with the same frame as calling preset 99 (63 hex) and ends with the
    // stop frame.
    QCOMPARE(head.link.take().toHex(' '),
             Hex("FF 01 00 07 00 63 6B FF 01 00 00 00 00 01").toHex(' '));
    QCOMPARE(cruise.count(), 2);
    QCOMPARE(cruise.at(0).first().toBool(), true);
    QCOMPARE(cruise.at(1).first().toBool(), false);
    QCOMPARE(messages.count(), 1);
}

void HeadCommandsTest::deviceNumberChosenRewritesTheHostItCanRead_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("rewritten"); // empty: left as it is
    // The entry is read as a number, so "05" replaces 20 as 5, without its zero.
    QTest::newRow("last part replaced") << "10.1.2.20"
                                        << "05"
                                        << "10.1.2.5";
    QTest::newRow("leading zeros go") << "10.001.002.020"
                                      << "05"
                                      << "10.1.2.5";
    QTest::newRow("missing parts are 0") << "10.1"
                                         << "200"
                                         << "10.1.0.200";
    QTest::newRow("empty host") << ""
                                << "12"
                                << "0.0.0.12";
    QTest::newRow("five parts: left as typed") << "1.2.3.4.5"
                                               << "05"
                                               << "";
    // Parts that are missing count as 0, but a trailing dot leaves an empty fourth part, and that
    // makes the host unreadable.
    QTest::newRow("a trailing dot: left as typed") << "10.1.2."
                                                   << "05"
                                                   << "";
    // The host is fine here; the entry alone is enough to prevent the rewrite.
    QTest::newRow("an entry that is no byte") << "10.1.2.20"
                                              << "x"
                                              << "";
}

void HeadCommandsTest::deviceNumberChosenRewritesTheHostItCanRead() {
    QFETCH(QString, host);
    QFETCH(QString, entry);
    QFETCH(QString, rewritten);
    CommandFixture head;
    head.fields.texts[Field::Host] = host;
    QSignalSpy rewrites(&head.commands, &HeadCommands::fieldRewritten);
    head.commands.deviceNumberChosen(entry);
    // A host or entry that cannot be read must give no signal at all, not one that carries the old
    // text.
    QCOMPARE(rewrites.count(), rewritten.isEmpty() ? 0 : 1);
    if (!rewritten.isEmpty()) {
        QCOMPARE(rewrites.first().at(0).value<CommandField>(), Field::Host);
        QCOMPARE(rewrites.first().at(1).toString(), rewritten);
    }
    // Choosing a device number only changes the text of the host; nothing is sent to the head.
    QCOMPARE(head.link.take(), QByteArray());
}

void HeadCommandsTest::thirdCruiseModeSetsBothSpeeds() {
    CommandFixture head;
    QSignalSpy rewrites(&head.commands, &HeadCommands::fieldRewritten);
    // The modes count from 0, so index 2 is the third. The first two must leave the speeds as the
    // operator typed them.
    head.commands.cruiseModeSelected(0);
    head.commands.cruiseModeSelected(1);
    QCOMPARE(rewrites.count(), 0);
    head.commands.cruiseModeSelected(2);
    QCOMPARE(rewrites.count(), 2);
    // Pan is rewritten before tilt, and the checks hold the two signals to that order.
    QCOMPARE(rewrites.at(0).at(0).value<CommandField>(), Field::PanSpeed);
    QCOMPARE(rewrites.at(1).at(0).value<CommandField>(), Field::TiltSpeed);
    for (const QList<QVariant> &rewrite : rewrites)
        QCOMPARE(rewrite.at(1).toString(), QStringLiteral("63"));
}

// The fields are plain texts in the fixture, so the commands run without any GUI.
QTEST_GUILESS_MAIN(HeadCommandsTest)
#include "tst_headcommands.moc"
