/*
 * Compares colours by the light they give off. ReadableOn keeps the wanted text colour if
 * ContrastRatio reaches the threshold.
 */
#include "platform/core/Contrast.h"

#include "platform/core/ColorMath.h"

#include <algorithm>
#include <cmath>

namespace {

// Channels are made linear before weighting; the weights add up to 1, so white gives 1.
double RelativeLuminance(TColor c)
{
    const TColor rgb = ColorToRGB(c);
    const auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(GetRValue(rgb)) + 0.7152 * linear(GetGValue(rgb)) + 0.0722 * linear(GetBValue(rgb));
}

} // namespace

double ContrastRatio(TColor a, TColor b)
{
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TColor ReadableOn(TColor text, TColor ground)
{
    if (ContrastRatio(text, ground) >= kReadableContrast)
        return text;
    // Grey 128 on white reaches about 3.95, so black replaces it.
    return ContrastRatio(clBlack, ground) >= ContrastRatio(clWhite, ground) ? clBlack : clWhite;
}
