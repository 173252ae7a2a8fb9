// The chart of the engineering windows: the ranges its axes take, the bars and their marks on a
// picture, the legend's swatches switching their curves, and the metafile copy.

#include "platform/chart/ChartView.h"

#include <QImage>
#include <QPainter>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Counts exact matches of the whole 32-bit value. qRgb gives alpha 255, so a blended edge pixel or
// a translucent one is not counted.
int PixelsOf(const QImage& img, QRgb color)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixel(x, y) == color ? 1 : 0;
    return n;
}

TEST(ChartTest, AxesTakeTheVisibleSeriesOrTheirManualRange)
{
    TChart c;
    TChartSeries line;
    line.Add(-10, 70);
    line.Add(26, 150);
    // The index returned here is the handle by which Series(l) hides the line further down.
    const int l = c.AddSeries(line);
    TChartSeries bubble;
    bubble.Kind = TSeriesKind::Bubble;
    bubble.AddBubble(5, 100, 1);
    c.AddSeries(bubble);
    // The line sets both ranges alone: the bubble at 100 with radius 1 lies inside 70..150.
    EXPECT_EQ(c.LeftRange(), std::make_pair(70.0, 150.0));
    EXPECT_EQ(c.BottomRange(), std::make_pair(-10.0, 26.0));
    c.Series(l).Visible = false;
    EXPECT_EQ(c.LeftRange(), std::make_pair(99.0, 101.0)) << "a bubble takes its radius";
    // A manual range wins over the series still visible: 0..150 replaces 99..101.
    c.Left.SetManual(0, 150);
    EXPECT_EQ(c.LeftRange(), std::make_pair(0.0, 150.0));
    TChart empty;
    EXPECT_EQ(empty.LeftRange(), std::make_pair(0.0, 1.0));

    TChart bars;
    TChartSeries b;
    b.Kind = TSeriesKind::Bar;
    b.Add(1, 12.5);
    b.Add(2, 8);
    bars.AddSeries(b);
    // The lowest bar is 8, yet the axis starts at 0. The bottom axis leaves half a unit beside the
    // outer bars, so 1 and 2 give 0.5..2.5.
    EXPECT_EQ(bars.LeftRange(), std::make_pair(0.0, 12.5)) << "bars stand on zero";
    EXPECT_EQ(bars.BottomRange(), std::make_pair(0.5, 2.5));

    struct TStep
    {
        double Min, Max;
        int Count;
        double Step;
    };
    // The span divided by Count goes up to a round step: 150 / 8 = 18.75 gives 20, and 36 / 10 =
    // 3.6 gives 5. An empty span gives 1 instead of a zero step.
    for (const TStep& s : {TStep {0, 150, 8, 20}, TStep {0, 1, 10, 0.1}, TStep {-26, 10, 10, 5}, TStep {0, 0, 5, 1}})
        EXPECT_DOUBLE_EQ(ChartTickStep(s.Min, s.Max, s.Count), s.Step) << s.Min << ".." << s.Max;
}

TEST(ChartTest, BarsAndLinesArePaintedInTheirColours)
{
    TChart c;
    TChartSeries b;
    b.Kind = TSeriesKind::Bar;
    b.Color = qRgb(200, 30, 30);
    b.Marks = true;
    b.Add(1, 10);
    const int bars = c.AddSeries(b);
    const QImage shown = ChartImage(c, QSize(300, 200));
    EXPECT_GT(PixelsOf(shown, qRgb(200, 30, 30)), 1000);
    // The second picture differs only in this flag, so a count of zero shows that the pixels
    // counted before came from the series.
    c.Series(bars).Visible = false;
    EXPECT_EQ(PixelsOf(ChartImage(c, QSize(300, 200)), qRgb(200, 30, 30)), 0);
}

TEST(ChartTest, TheLegendSwatchSwitchesItsCurveAndShowsIt)
{
    TChartView view;
    TChartSeries s;
    s.Color = qRgb(0, 0, 255);
    s.Width = 3;
    s.Add(0, 0);
    s.Add(10, 10);
    view.Chart().AddSeries(s);
    view.resize(300, 200);
    TChartLegend legend;
    // The entry is tied to series 0 of the view, and the index returned is the legend's own.
    const int e = legend.AddEntry(&view, 0, QStringLiteral("- Кривая"), qRgb(0, 0, 255));
    // The icon is copied out as an image before the click, since the click gives the swatch
    // another one to compare with.
    const QImage solid = legend.Swatch(e)->icon().pixmap(28, 12).toImage();
    legend.Swatch(e)->click();
    EXPECT_FALSE(view.Chart().Series(0).Visible);
    EXPECT_FALSE(legend.Swatch(e)->isChecked());
    const QImage hatched = legend.Swatch(e)->icon().pixmap(28, 12).toImage();
    EXPECT_NE(solid, hatched);
    legend.Swatch(e)->click();
    EXPECT_TRUE(view.Chart().Series(0).Visible);
    legend.SetEntryShown(e, false);
    EXPECT_FALSE(legend.EntryShown(e));
}

TEST(ChartTest, TheMetafileIsAnEnhancedMetafile)
{
    TChart c;
    c.Title = QStringLiteral("График");
    TChartSeries s;
    s.Add(0, 0);
    s.Add(1, 1);
    c.AddSeries(s);
    const QByteArray emf = ChartMetafile(c, QSize(400, 300));
    ASSERT_GT(emf.size(), 100);
    // The record type 1 is stored low byte first. The explicit length 4 is needed because the
    // literal holds zero bytes, at which a plain C string would end.
    EXPECT_EQ(emf.left(4), QByteArray("\x01\x00\x00\x00", 4)); // EMR_HEADER
    EXPECT_EQ(emf.mid(40, 4), QByteArray(" EMF"));
}

} // namespace
