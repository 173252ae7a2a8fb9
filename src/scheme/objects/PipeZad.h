#pragma once

// TPipeZad: the small valve symbol that a pipe draws near its start or its end when the
// server's data show a valve at that end on the supply pipe, the return pipe or both. The
// pipe owns at most two of them and builds them from the valve fields of its row. A mark is
// not a scheme object: it has no place in the arrays, is not hit-tested and is not saved.

#include "schemdefs/SchemObjTypes.h"

#include <QList>
#include <QPoint>

class QPainter;

class TPipeZad
{
public:
    explicit TPipeZad(int _Id);

    // The shape back to the base shape: (0, 0), (0, 9), (9, 0), (9, 9), drawn as one closed
    // polygon (two triangles meeting at the centre).
    void CreatePix();
    // The base shape turned about its centre (4.5, 4.5) by A radians.
    void Rotate(double A);
    // Draws the mark near P1 on the side of P2 (screen pixels): its centre 10 x Scale pixels
    // from P1 towards P2, or on P1 when the segment is 10 pixels or shorter. Nothing when the
    // points coincide.
    void Paint(QPainter& Cnv, float Scale, QPoint P1, QPoint P2, TObjPaintMode ObjPaintMode, bool _isKontur);

    // The screen points the mark is drawn at; empty when P1 equals P2. Turns the shape as
    // Paint does.
    QList<QPoint> ScreenPoints(float Scale, QPoint P1, QPoint P2);

    int Id = 0;
    double fAng = 0;
    QList<TRealPoint> fPix;
    bool fPod = false; // a valve on the supply pipe
    bool fObr = false; // a valve on the return pipe
    bool fStepP = false; // the supply valve is open
    bool fStepO = false; // the return valve is open
};

// The angle of a pipe's first segment as the mark turns by it: arctan(dy / dx), and for a
// vertical segment the fixed value 1.55968567.
double PipeZadAngle(int dx, int dy);
