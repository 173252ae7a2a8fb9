#pragma once

// Splitting of pipes and channels at a press of the split operation (TPipe::Devide and
// TKanal::Devide are defined in Split.cpp). The first part keeps the line and its id and ends
// at the pressed point, an object of the chosen kind is inserted there and the second part
// becomes a new line that the server copies from the first. The lengths stored in the section
// data are divided in proportion to the drawn lengths.
//
// A split that fails half-way is reported and the lines and objects it touched are reloaded
// from the server, so that the scheme shows what the server holds.

#include "schemdefs/SchemObjTypes.h"

#include <QList>
#include <QPoint>
#include <QString>

#include <span>

class ISchemWindow;

// The press of a split relative to a line's origin: in pixels of the window's zoom (Pp) and
// in scheme units rounded to whole numbers (P).
struct TSplitPress
{
    QPoint Pp;
    QPoint P;
};
TSplitPress SplitPressPoint(const ISchemWindow& Sender, qint32 LParam, float Xo, float Yo);

// The segment from vertex i - 1 to vertex i, drawn Tol pixels wide at the zoom factor dScale
// (square ends), holds the press point Pp (pixels relative to the origin).
bool SplitSegmentHit(std::span<const TRealPoint> pix, int i, float dScale, int Tol, QPoint Pp);

// The question asked before a split inserts an object of the server type code: pipes name
// the object, channels ask only for a chamber; any other kind asks an empty question.
QString SplitQuestion(bool kanal, int lTip);

// The options text of the server's copy of the second part.
QString SplitCopyOptions(int base);
