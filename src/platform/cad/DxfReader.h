#pragma once

// Reading DXF drawings (text DXF of any version dxflib knows) into a TCadDrawing: lines,
// polylines with bulges, arcs, circles, ellipses, splines (through their points), texts and
// multi-line texts, block references (expanded, arrays included), hatches, solids and faces.

#include "platform/cad/CadDrawing.h"

#include <QByteArray>
#include <QString>

#include <cstddef>

// The most memory the primitives of a drawing read from a DXF file take, as the drawing's
// budget counts them (TCadBudget). Reading holds the file's text twice more besides.
constexpr std::size_t kDxfMaxBytes = TCadBudget::kMaxBytes;

// False with a reason in error (in Russian) when the data is no DXF drawing or a drawing past
// the budget: block references expanding to more steps, primitives or memory than it allows,
// a count of points far beyond the points the file holds (checked before dxflib makes room for
// them), memory running out. A refused drawing keeps what was read up to a bound of the budget,
// for a caller that shows a part; memory running out leaves it empty. References nested more
// than 16 deep, to a missing block or as arrays of more than 10 000 copies are left out.
bool ReadDxf(const QByteArray& data, TCadDrawing& drawing, QString* error);
