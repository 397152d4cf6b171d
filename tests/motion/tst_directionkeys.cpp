// Held direction keys add up to one direction; a lock silences the keys
// held across it until they come up.

#include "directionletters.h"

#include "motion/directionkeys.h"

#include <QTest>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

// One step: "+3UL" key 3 goes down for up-left, "-3" key 3 comes up,
// "lock", "unlock", "all" (every key up), "silence" (the keys held count
// for nothing until they come up).
void Step(DirectionKeys &keys, QStringView step) {
    // A step that matches no word and has no + ends in the last branch as a release, so a new step
    // word needs its own test above that. A press takes one digit as the key because the letters
    // follow it directly: "+3UL" gives key 3 and "UL".
    if (step == u"lock")
        keys.setLocked(true);
    else if (step == u"unlock")
        keys.setLocked(false);
    else if (step == u"all")
        keys.releaseAll();
    else if (step == u"silence")
        keys.silenceHeld();
    else if (step.startsWith(u'+'))
        keys.press(step.mid(1, 1).toUInt(), BitsOf(step.mid(2)));
    else
        keys.release(step.mid(1).toUInt());
}

} // namespace

class DirectionKeysTest : public QObject {
    Q_OBJECT
private slots:
    void heldKeysAddUpToOneDirection_data();
    void heldKeysAddUpToOneDirection();
};

void DirectionKeysTest::heldKeysAddUpToOneDirection_data() {
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("directions"); // after each step
    QTest::newRow("one key") << "+1U -1"
                             << "U -";
    QTest::newRow("a second key turns it diagonal and back") << "+1U +2L -1 -2"
                                                             << "U UL L -";
    // Left and right cancel while both keys stay down. Letting go of key 1 leaves key 2 held, so R
    // comes out without a new press.
    QTest::newRow("opposites take each other back") << "+1L +2R -1 -2"
                                                    << "L - R -";
    QTest::newRow("diagonal key and an opposite arrow") << "+1UL +2R -1"
                                                        << "UL U R";
    // Presses of a key already down are not counted: three presses need one release, not three.
    QTest::newRow("a repeat changes nothing, one release lets go") << "+1D +1D +1D -1"
                                                                   << "D D D -";
    QTest::newRow("releasing a key that is not down") << "+1R -2 -1 -1"
                                                      << "R R - -";
    QTest::newRow("every key up at once") << "+1U +2R all -1 +3L"
                                          << "U UR - - L";
    // The +1U after the silence repeats a key that is still held, so it gives nothing. Key 3 then
    // counts alone, and R stays until that key comes up.
    QTest::newRow("silenced keys move nothing, a key pressed after them does")
        << "+1U +2L silence +1U +3R -1 -2 -3"
        << "U UL - - R R R -";
    QTest::newRow("a lock silences the held key until it comes up") << "+1U lock unlock -1 +1U"
                                                                    << "U - - - U";
    // Key 1 is still down when key 2 is pressed. Had the unlock woken it, that step would give UL
    // instead of U.
    QTest::newRow("a key pressed under the lock stays silent after it") << "lock +1L unlock +2U -1"
                                                                        << "- - - U U";
    QTest::newRow("a repeat after the lock does not wake the key") << "+1U lock unlock +1U -1 +1U"
                                                                   << "U - - - - U";
}

void DirectionKeysTest::heldKeysAddUpToOneDirection() {
    QFETCH(QString, steps);
    QFETCH(QString, directions);
    DirectionKeys keys;
    QStringList seen;
    for (const QString &step : steps.split(u' ')) {
        Step(keys, step);
        const QString letters = LettersOf(keys.direction());
        // An empty direction becomes "-", so each step adds one visible word and the joined text
        // shows at which step a run went wrong.
        seen << (letters.isEmpty() ? QStringLiteral("-") : letters);
    }
    QCOMPARE(seen.join(u' '), directions);
}

QTEST_MAIN(DirectionKeysTest)
#include "tst_directionkeys.moc"
