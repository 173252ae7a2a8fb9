/*
 * A single hook, shared by the whole process, receives the texts that painters note, and while it
 * is empty the noting calls do nothing. The measuring functions stand apart from it: FontToFit
 * asks TextFitsBox again at each smaller size.
 */
#include "platform/ui/PaintedText.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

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
    // A moved-from function holds an unspecified value; the assignment below gives the hook a
    // definite state again.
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

void NoteDrawnText(
    QPainter& p, const QString& text, const QRectF& room, int flags, const char* painter, const QRectF& behind)
{
    if (!Hook() || text.isEmpty() || !p.device())
        return;
    const QTransform& t = p.transform();
    const QRectF letters = QFontMetricsF(p.font(), p.device()).boundingRect(room, flags, text);
    const QRectF device(0, 0, p.device()->width(), p.device()->height());
    TPaintedText n {text, p.font(), room, flags, painter};
    n.Covers = t.mapRect(behind.isEmpty() ? letters : behind.united(letters));
    // The clip comes in the painter's own coordinates, so it is mapped before it meets the
    // device's rectangle.
    n.Shows = p.hasClipping() ? t.mapRect(p.clipBoundingRect()).intersected(device) : device;
    n.Device = p.device();
    Hook()(n);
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
    // From 6.8 points with a least of 6 the sizes tried are 6.8, 6.3 and 6. A font set in pixels
    // reports -1 points and comes back unchanged.
    while (font.pointSizeF() > least && !TextFitsBox(text, font, box, flags))
        font.setPointSizeF(std::max(least, font.pointSizeF() - 0.5));
    return font;
}
