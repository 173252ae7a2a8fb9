#pragma once

// Reading DXF drawings (text DXF of any version dxflib knows) into a TCadDrawing: lines,
// polylines with bulges, arcs, circles, ellipses, splines (through their points), texts and
// multi-line texts, block references (expanded, arrays included), hatches, solids and faces.

#include <QByteArray>
#include <QString>

class TCadDrawing;

#include <cstddef>

// About the most memory the primitives of a drawing read from a DXF file take: each one's
// record, points and texts.
constexpr std::size_t kDxfMaxBytes = std::size_t(256) << 20;

// False with a reason in error when the data is no DXF drawing. The expansion of blocks stops
// at a depth of 16, at a few million primitives and once the primitives take kDxfMaxBytes, so
// that a hostile file cannot exhaust the memory (a few kilobytes of nested block arrays would
// otherwise expand to gigabytes).
bool ReadDxf(const QByteArray& data, TCadDrawing& drawing, QString* error);
