#pragma once

// TFixedObject: a point object of fixed width and height (chambers, nodes, regulators,
// washers, jumpers, water wells, meters, drop wells, geodetic marks). The origin is the
// top-left corner of its box.

#include "scheme/objects/SchemObject.h"

class TFixedObject : public TSchemObject
{
public:
    TFixedObject();

    int Width() const { return aWidth; }
    void SetWidth(int v) { aWidth = v; }
    int Height() const { return aHeight; }
    void SetHeight(int v) { aHeight = v; }

    // The origin is scaled about the point and the box keeps its size: its centre follows.
    void ScaleObjLeftPoint(float sX, float sY, TRealPoint LeftPoint) override;
    // The base cancel; a saved object is then painted again.
    void Cancel() override;
    TIntRect GetRect() override;
    QRegion GetRegion(double sc) override;

protected:
    ~TFixedObject() override;

    int aWidth = 10;
    int aHeight = 10;
};
