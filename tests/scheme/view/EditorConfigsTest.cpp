// Thumbnails of the geometric configurations: how an outline maps onto the 26 x 26 glyph,
// and the outlines that get no drawing.

#include "scheme/view/EditorConfigs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>

namespace {

constexpr TColor kBorder = 0x7B5930;
constexpr TColor kFill = 0xCDB0B1;

struct TMapCase
{
    const char* Name;
    QVector<QPoint> Outline;
    QVector<QPoint> Expected;
};

// The wide outline is scaled by 0.24 across and 0.25 down; the tall one likewise, by the
// other branch. Halves go to the even neighbour (2.5 -> 2, 12.5 -> 12).
const TMapCase kMapCases[] = {
    {"wide 100 x 50", {{0, 0}, {100, 0}, {100, 50}, {0, 50}, {30, 10}, {50, 25}},
        {{1, 0}, {25, 0}, {25, 12}, {1, 12}, {8, 2}, {13, 6}}},
    {"tall 50 x 100", {{0, 0}, {50, 0}, {50, 100}, {0, 100}, {30, 10}, {25, 50}},
        {{1, 0}, {13, 0}, {13, 25}, {1, 25}, {8, 2}, {7, 12}}},
};

TEST(EditorConfigsGlyph, VerticesMapOntoTheGlyph)
{
    for (const TMapCase& c : kMapCases) {
        SCOPED_TRACE(c.Name);
        QVector<QPoint> out;
        ASSERT_TRUE(TEditorConfigs::ConfigGlyphVertices(26, 26, c.Outline, out));
        EXPECT_EQ(out, c.Expected);
    }
}

TEST(EditorConfigsGlyph, WideOutlineIsDrawnWithBorderAndFill)
{
    QImage bmp;
    const QVector<QPoint> rect {{0, 0}, {100, 0}, {100, 50}, {0, 50}};
    ASSERT_TRUE(TEditorConfigs::DrawConfigGlyph(26, 26, kBorder, bmp, rect, kFill));
    ASSERT_EQ(bmp.size(), QSize(26, 26));
    const QRgb border = qRgb(0x30, 0x59, 0x7B); // the colour value holds blue in its high byte
    const QRgb fill = qRgb(0xB1, 0xB0, 0xCD);
    const QRgb face = QApplication::palette().color(QPalette::Button).rgb();
    for (const QPoint& corner : {QPoint(1, 0), QPoint(25, 0), QPoint(25, 12), QPoint(1, 12)})
        EXPECT_EQ(bmp.pixel(corner), border) << corner.x() << "," << corner.y();
    EXPECT_EQ(bmp.pixel(13, 6), fill);
    EXPECT_EQ(bmp.pixel(13, 12), border);
    EXPECT_EQ(bmp.pixel(0, 6), face);
    EXPECT_EQ(bmp.pixel(13, 20), face);
}

struct TRefusal
{
    const char* Name;
    QVector<QPoint> Outline;
};

const TRefusal kRefusals[] = {
    {"three vertices", {{0, 0}, {10, 0}, {10, 10}}},
    {"no width", {{5, 0}, {5, 10}, {5, 20}, {5, 30}}},
    {"no height", {{0, 7}, {10, 7}, {20, 7}, {30, 7}}},
    {"one point", {{3, 3}, {3, 3}, {3, 3}, {3, 3}}},
};

TEST(EditorConfigsGlyph, OutlinesThatCannotBeDrawnLeaveTheBitmap)
{
    QImage before(26, 26, QImage::Format_RGB32);
    before.fill(Qt::magenta);
    for (const TRefusal& c : kRefusals) {
        SCOPED_TRACE(c.Name);
        QImage bmp = before;
        EXPECT_FALSE(TEditorConfigs::DrawConfigGlyph(26, 26, kBorder, bmp, c.Outline, kFill));
        EXPECT_EQ(bmp, before);
        QVector<QPoint> out {{9, 9}};
        EXPECT_FALSE(TEditorConfigs::ConfigGlyphVertices(26, 26, c.Outline, out));
        EXPECT_EQ(out, QVector<QPoint>({{9, 9}}));
    }
}

} // namespace
