#include "platform/ui/PaintedText.h"

#include <QFontMetricsF>

#include <algorithm>

namespace {

TPaintedTextHook& Hook()
{
    static TPaintedTextHook hook;
    return hook;
}

} // namespace

TPaintedTextHook SetPaintedTextHook(TPaintedTextHook hook)
{
    TPaintedTextHook old = std::move(Hook());
    Hook() = std::move(hook);
    return old;
}

bool PaintedTextRecorded()
{
    return bool(Hook());
}

void NotePaintedText(const TPaintedText& text)
{
    if (Hook() && !text.Text.isEmpty())
        Hook()(text);
}

bool TextFitsBox(const QString& text, const QFont& font, const QRectF& box, int flags)
{
    const QFontMetricsF fm(font);
    // Half a pixel of rounding either way is no cut the eye sees.
    const QRectF need = fm.boundingRect(QRectF(0, 0, box.width(), 1e6), flags & ~Qt::AlignVertical_Mask, text);
    return need.width() <= box.width() + 0.5 && need.height() <= box.height() + 0.5;
}

QFont FontToFit(const QString& text, QFont font, const QRectF& box, int flags, double least)
{
    while (font.pointSizeF() > least && !TextFitsBox(text, font, box, flags))
        font.setPointSizeF(std::max(least, font.pointSizeF() - 0.5));
    return font;
}
