/*
 * Turns system colours into plain ones and computes shades and mixtures from them. A shade goes
 * from RGB to hue, luminance and saturation, has its luminance shifted, and comes back; a mixture
 * works on the three channels directly. Everything is integer arithmetic with half the divisor
 * added for rounding, so a round trip can move a channel slightly.
 */
#include "platform/core/ColorMath.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

TColor ColorToRGB(TColor c)
{
    // The system flag is the sign bit, so a non-negative value is returned untouched, clNone and
    // clDefault included.
    if (c >= 0)
        return c;
    QPalette palette;
    // Before the application object exists there is no application palette to ask, and a
    // default-built one stands in.
    if (qGuiApp)
        palette = QGuiApplication::palette();
    QColor colour;
    switch (c & 0xFF) {
    case 13:
        colour = palette.color(QPalette::Active, QPalette::Highlight);
        break;
    case 15:
        colour = palette.color(QPalette::Active, QPalette::Button);
        break;
    case 16:
        colour = palette.color(QPalette::Active, QPalette::Dark);
        break;
    case 17:
        colour = palette.color(QPalette::Disabled, QPalette::Text);
        break;
    case 18:
        colour = palette.color(QPalette::Active, QPalette::ButtonText);
        break;
    case 20:
        colour = palette.color(QPalette::Active, QPalette::Light);
        break;
    case 24:
        colour = palette.color(QPalette::Active, QPalette::ToolTipBase);
        break;
    case 26:
        colour = palette.color(QPalette::Active, QPalette::Link);
        break;
    case 5:
        colour = palette.color(QPalette::Active, QPalette::Base);
        break;
    case 8:
        colour = palette.color(QPalette::Active, QPalette::Text);
        break;
    default:
        colour = palette.color(QPalette::Active, QPalette::WindowText);
        break;
    }
    return QColorToColor(colour);
}

// For pure red the sum and the spread are both 255: luminance (255 * 240 + 255) / 510 = 120,
// saturation 240, hue 40 - 40 = 0.
void ColorRGBToHLS(TColor c, int& hue, int& luminance, int& saturation)
{
    constexpr int HLSMAX = 240, RGBMAX = 255;
    const TColor rgb = ColorToRGB(c);
    const int r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
    const int cMax = std::max({r, g, b});
    const int cMin = std::min({r, g, b});
    luminance = ((cMax + cMin) * HLSMAX + RGBMAX) / (2 * RGBMAX);
    // Greys leave here because the divisions by diff below, and by sum for black, would be by
    // zero.
    if (cMax == cMin) {
        saturation = 0;
        hue = HLSMAX * 2 / 3;
        return;
    }
    const int sum = cMax + cMin, diff = cMax - cMin;
    if (luminance <= HLSMAX / 2)
        saturation = (diff * HLSMAX + sum / 2) / sum;
    else
        saturation = (diff * HLSMAX + (2 * RGBMAX - sum) / 2) / (2 * RGBMAX - sum);
    const int rd = ((cMax - r) * (HLSMAX / 6) + diff / 2) / diff;
    const int gd = ((cMax - g) * (HLSMAX / 6) + diff / 2) / diff;
    const int bd = ((cMax - b) * (HLSMAX / 6) + diff / 2) / diff;
    if (r == cMax)
        hue = bd - gd;
    else if (g == cMax)
        hue = HLSMAX / 3 + rd - bd;
    else
        hue = 2 * HLSMAX / 3 + gd - rd;
    // Red with more blue than green lands below zero: magenta gives 0 - 40, which becomes 200.
    if (hue < 0)
        hue += HLSMAX;
    if (hue > HLSMAX)
        hue -= HLSMAX;
}

namespace {
int HueToRGB(int n1, int n2, int hue)
{
    constexpr int HLSMAX = 240;
    if (hue < 0)
        hue += HLSMAX;
    if (hue > HLSMAX)
        hue -= HLSMAX;
    if (hue < HLSMAX / 6)
        return n1 + ((n2 - n1) * hue + HLSMAX / 12) / (HLSMAX / 6);
    if (hue < HLSMAX / 2)
        return n2;
    if (hue < HLSMAX * 2 / 3)
        return n1 + ((n2 - n1) * (HLSMAX * 2 / 3 - hue) + HLSMAX / 12) / (HLSMAX / 6);
    return n1;
}
} // namespace

TColor ColorHLSToRGB(int hue, int luminance, int saturation)
{
    constexpr int HLSMAX = 240, RGBMAX = 255;
    luminance = std::clamp(luminance, 0, HLSMAX);
    saturation = std::clamp(saturation, 0, HLSMAX);
    if (saturation == 0) {
        const int v = (luminance * RGBMAX + HLSMAX / 2) / HLSMAX;
        return RGBToColor(v, v, v);
    }
    const int m2 = luminance <= HLSMAX / 2 ? (luminance * (HLSMAX + saturation) + HLSMAX / 2) / HLSMAX
                                           : luminance + saturation - (luminance * saturation + HLSMAX / 2) / HLSMAX;
    // m1 and m2 are the lowest and highest channel levels, still on the 0..240 scale. Luminance
    // 120 at full saturation gives 0 and 240.
    const int m1 = 2 * luminance - m2;
    const int r = (HueToRGB(m1, m2, hue + HLSMAX / 3) * RGBMAX + HLSMAX / 2) / HLSMAX;
    const int g = (HueToRGB(m1, m2, hue) * RGBMAX + HLSMAX / 2) / HLSMAX;
    const int b = (HueToRGB(m1, m2, hue - HLSMAX / 3) * RGBMAX + HLSMAX / 2) / HLSMAX;
    return RGBToColor(r, g, b);
}

// Silver (192) has luminance 181; shifted by -50 it is 131, which comes back as grey 139. An
// Amount of 0 is no exact identity: grey 8 returns as 9.
TColor ColorAdjustLuma(TColor c, int Amount)
{
    int h = 0, l = 0, s = 0;
    ColorRGBToHLS(c, h, l, s);
    return ColorHLSToRGB(h, std::clamp(l + Amount, 0, 240), s);
}

TColor GetShadowColor(TColor c, int Amount)
{
    // Both marks are positive numbers, so the arithmetic would otherwise take their low bytes for
    // white and black.
    if (c == clNone || c == clDefault)
        return c;
    return ColorAdjustLuma(c, Amount);
}

TColor GetHighLightColor(TColor c, int Amount)
{
    if (c == clNone || c == clDefault)
        return c;
    return ColorAdjustLuma(c, Amount);
}

TColor MixColors(TColor A, TColor B)
{
    // Two default colours give clDefault back, since ColorToRGB leaves it alone.
    if (A == clDefault)
        return ColorToRGB(B);
    if (B == clDefault)
        return ColorToRGB(A);
    const TColor a = ColorToRGB(A), b = ColorToRGB(B);
    return RGBToColor((GetRValue(a) + GetRValue(b) + 1) / 2, (GetGValue(a) + GetGValue(b) + 1) / 2,
        (GetBValue(a) + GetBValue(b) + 1) / 2);
}
