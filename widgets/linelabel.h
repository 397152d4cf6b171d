#pragma once

#include <QPoint>

class QLabel;

namespace tarvelo {

// Puts a one-line label so that the top of its text stands at `textTop`,
// where the hand-placed layouts put the text beside its field. A font
// keeps a blank above its glyphs (three pixels and more for the CJK fonts
// at the windows' sizes); the label reaches up over it instead of pushing
// the text down. The label is one text line of its font high (at least 13
// pixels) and `width` wide, or as wide as its text when `width` is not
// given. Call once the label has its font and text.
void PlaceOneLineLabel(QLabel *label, QPoint textTop, int width = -1);

} // namespace tarvelo
