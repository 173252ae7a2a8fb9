#pragma once

// Captions that carry where they may break: a designed caption writes a word broken over two
// lines as "отопле- ния", the hyphen and blank standing where the line ends. Shown in a box of
// another width, such a break would read as a hyphen in the middle of a line; as a soft hyphen
// it breaks the line there when the line must break and is invisible otherwise.

#include <QString>

inline constexpr QChar kSoftHyphen = QChar(0x00AD);

// The caption with each designed word break ("- " between two letters, the second a small one)
// turned into a soft hyphen; a hyphen that belongs to the word ("Кол- во") stays, without the
// blank, so that the line may still break after it.
QString BreakableCaption(const QString& designed);
// The caption as one line of text reads it (a file's cell, a hint): soft hyphens removed.
QString PlainCaptionText(const QString& caption);

class QFontMetricsF;

// The caption with a soft hyphen in each word wider than `width` in that font, after a vowel
// where the word's first part and a hyphen still fit (the last such place), so that a caption
// in a designed box too narrow for its longest word breaks that word as a typesetter would
// rather than losing its ends. Words that fit are left as they are.
QString WithWordBreaks(const QString& caption, const QFontMetricsF& fm, double width);
