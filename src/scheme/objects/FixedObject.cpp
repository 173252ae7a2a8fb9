/*
 * Derives the box and the scaled region of a fixed-size object from its origin and size, and
 * corrects the origin on scaling so that the centre moves as a point would.
 */
#include "scheme/objects/FixedObject.h"

#include "platform/core/Rounding.h"

#include <QPoint>
#include <QRect>

TFixedObject::TFixedObject() = default;

TFixedObject::~TFixedObject() = default;

TIntRect TFixedObject::GetRect()
{
    const int l = RoundHalfEven(fXo);
    const int t = RoundHalfEven(fYo);
    return {l, t, l + aWidth, t + aHeight};
}

QRegion TFixedObject::GetRegion(double sc)
{
    const int l = RoundHalfEven(fXo * sc);
    const int t = RoundHalfEven(fYo * sc);
    const int r = RoundHalfEven((fXo + aWidth) * sc);
    const int b = RoundHalfEven((fYo + aHeight) * sc);
    // A box that rounds away has an empty region: width 10 at origin 0 and scale 0.04 gives 0.4,
    // so r is 0.
    if (r <= l || b <= t)
        return {};
    // The area of the rectangle path: right and bottom edges excluded.
    return QRegion(QRect(QPoint(l, t), QPoint(r - 1, b - 1)));
}

void TFixedObject::ScaleObjLeftPoint(float sX, float sY, TRealPoint LeftPoint)
{
    TSchemObject::ScaleObjLeftPoint(sX, sY, LeftPoint);
    // With width 10, origin 10 and sX 2 about 0, the base gives 20 and this adds 5: the centre
    // goes from 15 to 30.
    fXo -= (1 - sX) * aWidth / 2;
    fYo -= (1 - sY) * aHeight / 2;
}

void TFixedObject::Cancel()
{
    // Keeps the object alive through the base cancel, since fId and Repaint are used after it.
    TObjRef self(this);
    TSchemObject::Cancel();
    if (fId < 0)
        return;
    Repaint();
}
