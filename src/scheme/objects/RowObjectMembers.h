#pragma once

// The members every small scheme object with a row and a passport of its own overrides: the
// gateway of its row, the painting and the passport. One list keeps the many such classes
// down to what sets each apart.
#define VD_ROW_OBJECT_MEMBERS                                                                                          \
    VD_ROW_GATEWAY;                                                                                                    \
    bool Paint(QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR,                            \
        TObjPaintMode ObjPaintMode) override;                                                                          \
    void GetInfo() override
