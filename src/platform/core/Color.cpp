#include "platform/core/Color.h"

QColor ColorToQColor(TColor c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TColor QColorToColor(const QColor& c)
{
    if (!c.isValid())
        return 0;
    const QColor rgb = c.toRgb(); // HSV, CMYK and HSL colours keep their look
    return RGBToColor(rgb.red(), rgb.green(), rgb.blue());
}
