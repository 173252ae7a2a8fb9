#include "platform/core/Color.h"

#include <gtest/gtest.h>

namespace {

struct ColorCase
{
    TColor stored;
    int r, g, b;
};

// Stored values as they come from the settings file and the server.
const ColorCase kColors[] = {
    {0x000000, 0, 0, 0}, {0xFFFFFF, 255, 255, 255}, {0x0000FF, 255, 0, 0}, // red sits in the low byte
    {0x00FF00, 0, 255, 0}, {0xFF0000, 0, 0, 255}, {0x283C5F, 0x5F, 0x3C, 0x28}, // RGB(95, 60, 40)
    {15257079, 247, 205, 232}, // a decimal value as written in "VDclient.ini"
};

TEST(Color, ComponentsOfStoredValues)
{
    for (const auto& c : kColors) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(GetRValue(c.stored), c.r);
        EXPECT_EQ(GetGValue(c.stored), c.g);
        EXPECT_EQ(GetBValue(c.stored), c.b);
        EXPECT_EQ(RGBToColor(c.r, c.g, c.b), c.stored);
    }
}

TEST(Color, RoundTripsThroughQColor)
{
    for (const auto& c : kColors) {
        SCOPED_TRACE(c.stored);
        const QColor q = ColorToQColor(c.stored);
        EXPECT_EQ(q.red(), c.r);
        EXPECT_EQ(q.green(), c.g);
        EXPECT_EQ(q.blue(), c.b);
        EXPECT_EQ(q.alpha(), 255);
        EXPECT_EQ(QColorToColor(q), c.stored);
    }
}

TEST(Color, OddInputs)
{
    // Flag bits in the high byte do not change the colour.
    EXPECT_EQ(ColorToQColor(static_cast<TColor>(0x80FF8040)), QColor(0x40, 0x80, 0xFF));
    EXPECT_EQ(ColorToQColor(-1), QColor(255, 255, 255));
    // Components out of range are clamped, not wrapped.
    EXPECT_EQ(RGBToColor(256, -1, 300), RGBToColor(255, 0, 255));
    // Alpha is dropped; other colour models convert; an invalid colour is black.
    EXPECT_EQ(QColorToColor(QColor(10, 20, 30, 0)), RGBToColor(10, 20, 30));
    EXPECT_EQ(QColorToColor(QColor::fromHsv(0, 255, 255)), RGBToColor(255, 0, 0));
    EXPECT_EQ(QColorToColor(QColor()), 0);
}

} // namespace
