/*
 * Pictures are brought to the list's one size as they come in, so drawing and reading use the
 * stored ones as they are. Indexes are checked against the present count. OnChange goes out after
 * the store has changed, so a listener already reads the new state.
 */
#include "platform/ui/ImageList.h"

#include <QPainter>

#include <algorithm>

TCustomImageList::TCustomImageList(int width, int height, QObject* parent)
    : QObject(parent), fWidth(std::max(width, 1)), fHeight(std::max(height, 1))
{}

QImage TCustomImageList::Fit(const QImage& image) const
{
    QImage fitted(fWidth, fHeight, QImage::Format_ARGB32);
    fitted.fill(Qt::transparent);
    QPainter p(&fitted);
    // The picture's pixels, alpha included, replace the transparent ground instead of blending
    // with it.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, image);
    return fitted;
}

int TCustomImageList::Add(const QImage& image)
{
    fImages.append(Fit(image));
    emit OnChange();
    return Count() - 1;
}

void TCustomImageList::Replace(int Index, const QImage& image)
{
    if (Index < 0 || Index >= Count())
        return;
    fImages[Index] = Fit(image);
    emit OnChange();
}

void TCustomImageList::Clear()
{
    // Clearing an empty list changes nothing, so listeners hear nothing.
    if (fImages.isEmpty())
        return;
    fImages.clear();
    emit OnChange();
}

QImage TCustomImageList::Image(int Index) const
{
    if (Index < 0 || Index >= Count())
        return {};
    return fImages.at(Index);
}

void TCustomImageList::Draw(QPainter& canvas, int X, int Y, int Index) const
{
    if (Index < 0 || Index >= Count())
        return;
    canvas.drawImage(X, Y, fImages.at(Index));
}
