#pragma once

// Colour arithmetic on TColor values beyond plain storage: the special values clNone and
// clDefault, system colours resolved from the application palette, the hue-luminance-saturation
// scale of 0..240 and the shades and mixtures that button faces are painted with.
//
// A system colour has the high bit set and its index in the low byte; any other value is
// 0x00BBGGRR.

#include "platform/core/Color.h"

constexpr TColor clNone = 0x1FFFFFFF; // no colour
constexpr TColor clDefault = 0x20000000; // the default colour of whoever draws
constexpr TColor clFuchsia = 0x00FF00FF; // the transparent key of work bitmaps and faces
constexpr TColor clBlack = 0x00000000;
constexpr TColor clWhite = 0x00FFFFFF;
constexpr TColor clNavy = 0x00800000;
constexpr TColor clBlue = 0x00FF0000;
constexpr TColor clGray = 0x00808080;
constexpr TColor clSilver = 0x00C0C0C0;

constexpr TColor SystemColor(int index)
{
    return static_cast<TColor>(0x80000000u | static_cast<unsigned>(index));
}
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clBtnHighlight = SystemColor(20);
constexpr TColor clInfoBk = SystemColor(24);
constexpr TColor clHotLight = SystemColor(26);

// A system colour resolved to 0x00BBGGRR from the application palette; any other value as it is.
TColor ColorToRGB(TColor c);

// Hue, luminance and saturation, each on the scale 0..240 (hue 160 for greys).
void ColorRGBToHLS(TColor c, int& hue, int& luminance, int& saturation);
TColor ColorHLSToRGB(int hue, int luminance, int saturation);

// The luminance shift: the colour with its luminance moved by Amount on the 0..240 scale
// (negative darkens, positive lightens), clamped to that scale.
TColor ColorAdjustLuma(TColor c, int Amount);
// The shadow and highlight variants of a colour: its luminance shifted by Amount. clNone and
// clDefault stay as they are.
TColor GetShadowColor(TColor c, int Amount = -50);
TColor GetHighLightColor(TColor c, int Amount = 19);

// The per-channel mean of two colours, rounded up, as 0x00BBGGRR (system colours resolved);
// with the default colour on one side the other colour alone.
TColor MixColors(TColor A, TColor B);
