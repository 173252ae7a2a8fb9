// The pens and brushes that the per-object paint paths keep follow every change of colour
// or shape.

#include "scheme/objects/PaintState.h"

#include <gtest/gtest.h>

namespace {

TEST(PaintStateTest, KeptPensAndBrushesFollowEveryChange)
{
    TPenCache pens;
    const QPen& first = pens.Pen(QColor(Qt::red), 1);
    EXPECT_EQ(first, QPen(QColor(Qt::red), 1, Qt::SolidLine));
    struct TCase
    {
        const char* name;
        QColor color;
        int width;
        Qt::PenStyle style;
        Qt::PenJoinStyle join;
        qreal miter;
    } cases[] = {
        {"same again", Qt::red, 1, Qt::SolidLine, Qt::BevelJoin, 2},
        {"colour", Qt::blue, 1, Qt::SolidLine, Qt::BevelJoin, 2},
        {"width", Qt::blue, 3, Qt::SolidLine, Qt::BevelJoin, 2},
        {"style", Qt::blue, 3, Qt::DashLine, Qt::BevelJoin, 2},
        {"join and miter", Qt::blue, 3, Qt::DashLine, Qt::MiterJoin, 1},
        {"back to the first", Qt::red, 1, Qt::SolidLine, Qt::BevelJoin, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QPen expected(QBrush(c.color), c.width, c.style, Qt::SquareCap, c.join);
        expected.setMiterLimit(c.miter);
        EXPECT_EQ(pens.Pen(c.color, c.width, c.style, Qt::SquareCap, c.join, c.miter), expected);
    }

    TBrushCache brushes;
    for (const QColor& c : {QColor(Qt::green), QColor(Qt::green), QColor(Qt::yellow), QColor(Qt::green)})
        EXPECT_EQ(brushes.Brush(c), QBrush(c));
}

} // namespace
