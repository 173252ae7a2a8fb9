/*
 * Shows a TChart in a widget, lets a legend switch its series on and off, and exports it as an
 * image or a metafile. Screen, image and metafile all go through TChart::Paint and differ only in
 * the device and the scale. The legend keeps no visibility of its own: Toggle flips the flag in
 * the view's series, and Paint derives the swatch from it, so code that changes the flag directly
 * has to call Sync.
 */
#include "platform/chart/ChartView.h"

#include "platform/report/EmfPaintDevice.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

TChartView::TChartView(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(200, 150);
}

void TChartView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    fChart.Paint(p, QRectF(rect()));
}

QImage TChartView::Render(bool whiteBackground) const
{
    // The changes are made on a copy, so the view keeps its own background and gradient.
    TChart copy = fChart;
    if (whiteBackground) {
        copy.Background = qRgb(255, 255, 255);
        copy.Gradient = false;
    }
    return ChartImage(copy, size());
}

TChartLegend::TChartLegend(QWidget* parent) : QWidget(parent), fLayout(new QVBoxLayout(this))
{
    fLayout->setContentsMargins(4, 4, 4, 4);
    fLayout->setSpacing(2);
    fLayout->addStretch();
}

int TChartLegend::AddEntry(TChartView* view, int series, const QString& caption, QRgb swatch)
{
    // The series must already be in the view's chart, since the swatch is painted from it before
    // this returns. The view is held by plain pointer and must outlive the use of the entry.
    TEntry e;
    e.View = view;
    e.Series = series;
    e.Color = swatch;
    e.Row = new QWidget(this);
    auto* h = new QHBoxLayout(e.Row);
    h->setContentsMargins(0, 0, 0, 0);
    e.Button = new QToolButton(e.Row);
    e.Button->setText(caption);
    e.Button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    e.Button->setIconSize(QSize(28, 12));
    e.Button->setAutoRaise(true);
    e.Button->setCheckable(true);
    e.Button->setToolTip(caption);
    auto* label = new QLabel(caption, e.Row);
    label->setWordWrap(true);
    h->addWidget(e.Button);
    h->addWidget(label, 1);
    // Goes in before the stretch added by the constructor, which keeps the rows packed at the top.
    fLayout->insertWidget(fLayout->count() - 1, e.Row);
    const int index = int(fEntries.size());
    fEntries.append(e);
    // The index is captured, not a reference to the entry, because the list may move its entries
    // as it grows.
    connect(e.Button, &QToolButton::clicked, this, [this, index] { Toggle(index); });
    Paint(fEntries.last());
    return index;
}

void TChartLegend::SetEntryShown(int entry, bool shown)
{
    fEntries[entry].Row->setVisible(shown);
    Paint(fEntries[entry]);
}

bool TChartLegend::EntryShown(int entry) const
{
    // Asks for the row's own flag; isVisible would also be false while the window is not on the
    // screen.
    return !fEntries.at(entry).Row->isHidden();
}

void TChartLegend::Toggle(int entry)
{
    TEntry& e = fEntries[entry];
    TChartSeries& s = e.View->Chart().Series(e.Series);
    s.Visible = !s.Visible;
    Paint(e);
    e.View->update();
    emit Toggled(entry, s.Visible);
}

void TChartLegend::Sync()
{
    for (const TEntry& e : fEntries)
        Paint(e);
}

void TChartLegend::Paint(const TEntry& e)
{
    const bool visible = e.View->Chart().Series(e.Series).Visible;
    QPixmap pm(e.Button->iconSize());
    pm.fill(Qt::white);
    {
        QPainter p(&pm);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QBrush(QColor(e.Color), visible ? Qt::SolidPattern : Qt::DiagCrossPattern));
        p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    }
    e.Button->setIcon(QIcon(pm));
    // A click has already flipped the checkable button, so its state is set again from the series.
    e.Button->setChecked(visible);
}

QImage ChartImage(const TChart& chart, const QSize& size)
{
    // An empty size is raised to one pixel, because a painter cannot work on a null image.
    QImage img(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    chart.Paint(p, QRectF(QPointF(0, 0), QSizeF(img.size())));
    return img;
}

QByteArray ChartMetafile(const TChart& chart, const QSize& size)
{
    // The metafile keeps 720 units to the inch; the chart is laid out as on a 96 dpi screen.
    const double scale = 720.0 / 96.0;
    // The device takes millimetres, the painter units: 960 pixels are 254 mm, or 10 inches, and
    // 7200 units.
    TEmfPaintDevice emf(QSizeF(size.width() * 25.4 / 96.0, size.height() * 25.4 / 96.0));
    {
        // The block ends the painter before Data is called.
        QPainter p(&emf);
        chart.Paint(p, QRectF(0, 0, size.width() * scale, size.height() * scale), scale);
    }
    return emf.Data();
}

void CopyChartToClipboard(const TChart& chart, const QSize& size, bool metafile)
{
    auto* data = new QMimeData;
    data->setImageData(ChartImage(chart, size));
    if (metafile)
        data->setData(QStringLiteral("image/x-emf"), ChartMetafile(chart, size));
    // The clipboard takes ownership of the data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
}
