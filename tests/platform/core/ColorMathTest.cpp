// Colour arithmetic: the luminance scale, shades and mixtures.

#include "platform/core/ColorMath.h"
#include "platform/core/Contrast.h"

#include <gtest/gtest.h>

#include <ios>

TEST(ColorMath, MixColors)
{
    struct TCase
    {
        TColor a, b, expected;
    } cases[] = {
        {clDefault, 0x0000FF, 0x0000FF},
        {0x0000FF, clDefault, 0x0000FF},
        {clBlack, clWhite, 0x808080},
        {0x000001, 0x000002, 0x000002},
        {0x102030, 0x000000, 0x081018},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(MixColors(c.a, c.b), c.expected) << std::hex << c.a << " " << c.b;
    EXPECT_EQ(MixColors(clBtnFace, clBtnFace), ColorToRGB(clBtnFace));
    EXPECT_GE(ColorToRGB(clBtnFace), 0);
}

TEST(ColorMath, LuminanceShiftDarkensAndLightens)
{
    int h = 0, l = 0, s = 0;
    ColorRGBToHLS(0x808080, h, l, s);
    EXPECT_EQ(s, 0);
    const TColor darker = ColorAdjustLuma(0x808080, -40);
    const TColor lighter = ColorAdjustLuma(0x808080, 40);
    EXPECT_LT(GetRValue(darker), 0x80);
    EXPECT_GT(GetRValue(lighter), 0x80);
    EXPECT_EQ(ColorAdjustLuma(clWhite, 50), clWhite);
    EXPECT_EQ(GetShadowColor(clNone, -30), clNone);
    EXPECT_EQ(GetHighLightColor(clDefault), clDefault);
}

// Text reads on its ground by the contrast of their luminances: black on white at 21, a colour
// on itself at 1; a colour that does not read there gives way to black or white, whichever reads.
TEST(ColorMath, TextTakesAColourThatReadsOnItsGround)
{
    EXPECT_NEAR(ContrastRatio(clBlack, clWhite), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(clNavy, clNavy), 1.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(clWhite, clBlack), ContrastRatio(clBlack, clWhite), 1e-9);
    const struct
    {
        TColor Text, Ground, Shown;
    } cases[] = {
        {clBlack, clNavy, clWhite}, // the current row of a grid
        {clBlack, clWhite, clBlack},
        {clWhite, clWhite, clBlack},
        {clBlue, clWhite, clBlue}, // reads: kept
        {RGBToColor(255, 255, 0), clWhite, clBlack},
        {clBlack, RGBToColor(0, 121, 242), clBlack},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadableOn(c.Text, c.Ground), c.Shown) << std::hex << c.Text << " on " << c.Ground;
        EXPECT_GE(ContrastRatio(ReadableOn(c.Text, c.Ground), c.Ground), kReadableContrast);
    }
}
