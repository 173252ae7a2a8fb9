#pragma once

// Reading DXF drawings (text DXF of any version dxflib knows) into a TCadDrawing: lines,
// polylines with bulges, arcs, circles, ellipses, splines (through their points), texts and
// multi-line texts, block references (expanded, arrays included), hatches, solids and faces.

#include <QByteArray>
#include <QString>

class TCadDrawing;

// False with a reason in error when the data is no DXF drawing. The expansion of blocks stops
// at a depth of 16 and at a few million primitives, so that a hostile file cannot exhaust the
// memory.
bool ReadDxf(const QByteArray& data, TCadDrawing& drawing, QString* error);
