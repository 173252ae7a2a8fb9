#pragma once

// A small reader of HP-GL and HP-GL/2 plot files: pen moves (PU, PD, PA, PR), pen choice (SP),
// circles (CI), arcs (AA, AR), rectangles (EA, ER) and labels (LB with its terminator, DT, SI).
// Plotter units become millimetres (40 units to the millimetre). Unknown instructions and
// PCL escape sequences are passed over.

#include <QByteArray>

class TCadDrawing;

void ReadHpgl(const QByteArray& data, TCadDrawing& drawing);
