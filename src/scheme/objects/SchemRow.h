#pragma once

// The scheme row as the objects read and write it, and the vertex list of line and area
// objects in field "XY": "XYCount" vertices of 8 bytes each, X then Y relative to the origin,
// IEEE 754 single precision, little-endian, with nothing before or after them. A second form
// with 32-bit little-endian signed integers is read only where a caller asks for it (shape
// templates); scheme rows always hold the single-precision form.

#include "schemdefs/SchemObjTypes.h"
#include "scheme/objects/PixList.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <initializer_list>
#include <span>

class TClientDataSet;

// The blob of a vertex list in the single-precision form.
QByteArray EncodeVertices(std::span<const TRealPoint> pix);
inline QByteArray EncodeVertices(std::initializer_list<TRealPoint> pix)
{
    return EncodeVertices(std::span(pix.begin(), pix.size()));
}

// The vertices of a blob. The list is sized by count but never read past the blob: a blob
// shorter than count * 8 bytes gives as many whole vertices as it holds. A count that does
// not match the blob (short, long, or a partial vertex at the end) is logged as a warning;
// *matched tells whether it matched. A negative count reads nothing.
TPixList DecodeVertices(const QByteArray& blob, int count, bool isInteger = false, bool* matched = nullptr);

// Re-basing of a vertex list before it is written: a list whose first vertex is not at (0, 0)
// is re-based, one whose first vertex is at (0, 0) (or an empty one) is stored as it is.
bool NeedsRebase(std::span<const TRealPoint> pix);
// The smallest X and the smallest Y of the vertices become 0 and the origin moves by the same
// amounts (absolute positions stay); returns the shift (mx, my), (0, 0) for an empty list.
TRealPoint RebaseOrigin(float& xo, float& yo, std::span<TRealPoint> pix);

// Writes "XY" and "XYCount" of the current row (no re-basing here).
void WriteVertexFields(TClientDataSet& ds, std::span<const TRealPoint> pix);
inline void WriteVertexFields(TClientDataSet& ds, std::initializer_list<TRealPoint> pix)
{
    WriteVertexFields(ds, std::span(pix.begin(), pix.size()));
}
// Reads the vertex list of the current row from "XY" and "XYCount".
TPixList ReadVertexFields(TClientDataSet& ds, bool isInteger = false);

// Field readers of a row. A float field read "as a whole number" is rounded half to even.
int RowWhole(TClientDataSet& ds, const QString& field);
// A text field; a row without the field, or with a null one, gives an empty text.
QString FieldText(TClientDataSet& ds, const QString& name);

// The place of a row's caption: offsets, angle and visibility.
void ReadCaptionPlace(TClientDataSet& ds, double& xCap, double& yCap, qint16& angle, bool& vis);
// The caption text and place; a row that carries no vertices also gets a vertex count of 0.
void WriteCaptionRow(TClientDataSet& ds, const QString& cap, double xCap, double yCap, qint16 angle, bool noVertices);

// The external identifier (MUID) a scheme object carries, in field "Muid" of its row. A row
// without the field, or with an empty one, gives "0" (none); writing skips a row without it.
QString ReadMuidField(TClientDataSet& ds);
void WriteMuidField(TClientDataSet& ds, const QString& muid);
