#pragma once
// Colours as the client stores them: the integers of the settings file and of
// the server, 0x00BBGGRR (red in the low byte, then green, then blue).

#include <QColor>

#include <cstdint>

using TColor = std::int32_t;

constexpr std::uint8_t GetRValue(TColor c)
{
    return static_cast<std::uint8_t>(c & 0xFF);
}
constexpr std::uint8_t GetGValue(TColor c)
{
    return static_cast<std::uint8_t>((c >> 8) & 0xFF);
}
constexpr std::uint8_t GetBValue(TColor c)
{
    return static_cast<std::uint8_t>((c >> 16) & 0xFF);
}

// Components outside 0..255 (a computed shade that overshoots) are clamped to
// that range rather than wrapped into another colour.
constexpr TColor RGBToColor(int r, int g, int b)
{
    auto clamp = [](int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
    return static_cast<TColor>(clamp(r) | (clamp(g) << 8) | (clamp(b) << 16));
}

// The high byte (system-colour and palette flags under Windows) is
// ignored: only the three components are taken. The result is always opaque.
QColor ColorToQColor(TColor c);

// The components of an opaque colour; alpha is dropped. An invalid QColor
// gives 0 (black).
TColor QColorToColor(const QColor& c);
