#pragma once

// Texts that the program paints itself, into a box of its own choosing, rather than through a
// widget that lays its caption out: grouped header titles, table cells, report cells. Each painter
// tells the recorder what it drew, in which font and box, so that a check can read whether every
// caption and number had the room it needed. Without a recorder nothing is kept.

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <functional>

class QPaintDevice;
class QPainter;

struct TPaintedText
{
    QString Text;
    QFont Font;
    QRectF Box; // the room the text was given, in the device's units
    int Flags = 0; // Qt::AlignmentFlag | Qt::TextFlag as drawn
    const char* Painter = ""; // who drew it
    bool Number = false; // a numeric cell (data text that may elide is not noted)
    // Where the text is drawn at a point rather than into a room: the area its drawing covers
    // (its letters, or the box behind them), the part of the device that shows (the painter's
    // clip, else the device), and the device, so that texts covering each other or running
    // out of sight can be told. Empty for a text given a room.
    QRectF Covers;
    QRectF Shows;
    const void* Device = nullptr;
    // The colour of the letters and of the ground under them, where the painter fills the
    // ground itself (invalid elsewhere), so that a text that does not stand out can be told.
    QColor Pen;
    QColor Ground;
    // The size in points of the font the text was meant for, where the painter drew it in a
    // smaller one to fit its box (0: drawn in the font meant).
    double MeantSize = 0;
};

using TPaintedTextHook = std::function<void(const TPaintedText&)>;

// Installs the recorder (an empty one removes it); returns the one it replaces.
TPaintedTextHook SetPaintedTextHook(TPaintedTextHook hook);
bool PaintedTextRecorded();
void NotePaintedText(const TPaintedText& text);
// Notes a text the painter draws in its current font into `room` with `flags`, as it lies on
// the device: the room, what the letters (or `behind`, a box drawn under them) cover, and the
// part of the device that shows through the painter's clip.
void NoteDrawnText(QPainter& p, const QString& text, const QRectF& room, int flags, const char* painter,
    const QRectF& behind = QRectF());

// The least size, in points, a designed caption or figure takes where its designed box is too
// narrow for it in the window's font: below it the letters no longer read.
inline constexpr double kLeastReadableSize = 6;

// Whether a text laid out with these flags in that font fits the box: no line wider, not taller.
bool TextFitsBox(const QString& text, const QFont& font, const QRectF& box, int flags);
// The font, made smaller by half points down to least, in which the text fits the box (the
// least one where none does): a caption drawn in a designed box meant for a narrower font.
QFont FontToFit(const QString& text, QFont font, const QRectF& box, int flags, double least);
