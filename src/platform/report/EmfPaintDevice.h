#pragma once

#include <QByteArray>
#include <QPaintDevice>
#include <QSizeF>

#include <memory>

class TEmfPaintEngine;

// A page drawn with QPainter kept as an enhanced metafile (EMF records): lines, rectangles,
// polygons, fills and text, with pens, brushes and fonts as metafile objects. Pictures are
// left out. The device has 720 units to the inch, the unit of report pages.
class TEmfPaintDevice final : public QPaintDevice
{
public:
    // paperMm: the page size in millimetres.
    explicit TEmfPaintDevice(const QSizeF& paperMm);
    ~TEmfPaintDevice() override;

    QPaintEngine* paintEngine() const override;
    // The metafile's description in its header (the program's name); none by default.
    void SetDescription(const QString& text);
    // The metafile, complete once the painter has ended.
    QByteArray Data() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSizeF fPaperMm;
    std::unique_ptr<TEmfPaintEngine> fEngine;
};
