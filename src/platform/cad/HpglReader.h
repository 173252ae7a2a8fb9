#pragma once

// A small reader of HP-GL and HP-GL/2 plot files: pen moves (PU, PD, PA, PR), pen choice (SP),
// circles (CI), arcs (AA, AR), rectangles (EA, ER) and labels (LB with its terminator, DT, SI).
// Plotter units become millimetres (40 units to the millimetre). Unknown instructions and
// PCL escape sequences are passed over. A plot past the drawing's budget (TCadBudget: a circle
// makes 73 points of four bytes) is refused: false with the reason in error, the primitives up
// to the bound kept in the drawing.

#include <QByteArray>
#include <QString>

class TCadDrawing;

bool ReadHpgl(const QByteArray& data, TCadDrawing& drawing, QString* error = nullptr);
