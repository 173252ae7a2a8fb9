#pragma once
// A chart on the screen and its legend. The view paints its chart; the legend lists entries,
// each a swatch button and a caption: a click on the swatch shows or hides the entry's
// series (the swatch solid while shown, cross-hatched while hidden). Entries are declared
// with their own caption and swatch colour, which need not be the series' own.
//
// The chart can be copied to the clipboard as a bitmap, or as an enhanced metafile
// ("image/x-emf") with the bitmap beside it for programs that take no metafile.
//
// User-interface thread only.

#include "platform/chart/Chart.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QWidget>

class QToolButton;
class QVBoxLayout;

class TChartView : public QWidget
{
    Q_OBJECT

public:
    explicit TChartView(QWidget* parent = nullptr);

    TChart& Chart() { return fChart; }
    const TChart& Chart() const { return fChart; }

    // What the view shows, painted into an image of its size on a white background.
    QImage Render(bool whiteBackground) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TChart fChart;
};

class TChartLegend : public QWidget
{
    Q_OBJECT

public:
    explicit TChartLegend(QWidget* parent = nullptr);

    // An entry for series `series` of the view; the swatch button's caption is `caption`.
    // Returns its index.
    int AddEntry(TChartView* view, int series, const QString& caption, QRgb swatch);
    int EntryCount() const { return int(fEntries.size()); }
    // Whether the entry is listed at all (a curve the window does not draw stays unlisted).
    void SetEntryShown(int entry, bool shown);
    bool EntryShown(int entry) const;
    QToolButton* Swatch(int entry) const { return fEntries.at(entry).Button; }
    // Shows or hides the entry's series, as a click on its swatch does.
    void Toggle(int entry);
    // Brings every swatch in line with its series.
    void Sync();

signals:
    void Toggled(int entry, bool visible);

private:
    struct TEntry
    {
        TChartView* View = nullptr;
        int Series = 0;
        QRgb Color = 0;
        QWidget* Row = nullptr;
        QToolButton* Button = nullptr;
    };
    void Paint(const TEntry& e);
    QList<TEntry> fEntries;
    QVBoxLayout* fLayout;
};

// The chart as a picture of `size` pixels.
QImage ChartImage(const TChart& chart, const QSize& size);
// The chart as an enhanced metafile of `size` screen pixels (at 96 per inch).
QByteArray ChartMetafile(const TChart& chart, const QSize& size);
// Copies the chart to the clipboard: as a bitmap, or as a metafile beside the bitmap.
void CopyChartToClipboard(const TChart& chart, const QSize& size, bool metafile);
