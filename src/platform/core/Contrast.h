#pragma once

// Whether a text stands out from the ground it is drawn on, and the colour that makes it.

#include "platform/core/Color.h"

// How text of one colour reads on a ground of the other: the ratio of their relative
// luminances, the lighter's over the darker's, each plus 0.05 (1 for equal colours, 21 for black
// on white). System colours are resolved first.
double ContrastRatio(TColor a, TColor b);
// The least ratio at which ordinary text reads.
inline constexpr double kReadableContrast = 4.5;
// The text colour to draw on the ground: the wanted one where it reads there, else black or
// white, whichever reads better.
TColor ReadableOn(TColor text, TColor ground);
