// The wastewater profile component as the profile window fills it: the pipe as a band one
// diameter high with the water inside it, the water following a step of the invert, the labels
// of a level of 0 in print only, the pages of a shorter route after a longer one, the level
// range with its twentieth above and below and the widest pipe's allowance, the axis labels with
// two decimals, and the table's rows by their flags.

#include "pezo/chart/DrainChartGrid.h"
#include "pezo/chart/PezoGridControl.h"

#include "platform/core/ColorMath.h"
#include "platform/core/Rounding.h"

#include <QApplication>
#include <QRegularExpression>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QRgb kWater = qRgb(35, 150, 255);
const QRgb kMarks = qRgb(255, 0, 255);

struct TProfilePoint
{
    double Level, Diam, HD;
};

class DrainChartGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fGrid.resize(900, 700);
        fGrid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fGrid));
        fGrid.ProfileSer().LinePen() = QPen(Qt::black, 2);
        fGrid.ProfileSer().LineBrush() = QBrush(Qt::black);
        fGrid.ProfileSer().SetMarksColor(0x00FF00FF); // kMarks
        fGrid.Chart().LevelSer().AreaBrush() = QBrush(QColor(0, 255, 128));
        fGrid.Chart().LevelSer().SetMarks(false);
    }

    // A build as the window does it: points 100 m apart, the terrain two metres over the crown.
    void Build(const QList<TProfilePoint>& points, bool terrain = true)
    {
        TPezoChart& ch = fGrid.Chart();
        fGrid.SetCanPaint(false);
        fGrid.ProfileSer().SetVisible(true);
        ch.LevelSer().SetVisible(terrain);
        fGrid.Clear();
        for (int i = 0; i < points.size(); ++i) {
            fGrid.ProfileSer().AddXY(100.0 * i, points[i].Level, true);
            fGrid.ProfileSer().SetDlina(i, i + 1 < points.size() ? 100 : 0);
            fGrid.ProfileSer().SetDiametr(i, points[i].Diam);
            fGrid.ProfileSer().SetHD(i, points[i].HD);
            ch.LevelSer().AddXY(100.0 * i, points[i].Level + 2, QStringLiteral("К%1").arg(i + 1));
        }
        fGrid.SetCanPaint(true);
    }
    QList<TProfilePoint> Falling(int n)
    {
        QList<TProfilePoint> r;
        for (int i = 0; i < n; ++i)
            r.append({100 - 0.1 * i, 300, 0.4});
        return r;
    }
    TChartCanvas Screen()
    {
        TChartCanvas c;
        c.PlotLeft = fGrid.Chart().Left();
        c.Base = fGrid.TopPanel()->height() - fGrid.Chart().Bottom();
        return c;
    }
    int DiamPixels(double diam)
    {
        TPezoChart& ch = fGrid.Chart();
        return RoundHalfEven(diam / 1000 * ch.VertDelCell() / ch.LeftAxis().Delenie());
    }
    // The rows of one column that hold the colour.
    static QList<int> RowsOf(const QImage& img, int x, QRgb colour)
    {
        QList<int> r;
        for (int y = 0; y < img.height(); ++y)
            if ((img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                r.append(y);
        return r;
    }
    // The separate patches of the colour bigger than a few pixels (the label boxes).
    static int Patches(const QImage& img, QRgb colour)
    {
        QVector<bool> seen(img.width() * img.height());
        const auto is = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < img.width() && y < img.height() &&
                (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        };
        int patches = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                if (seen[y * img.width() + x] || !is(x, y))
                    continue;
                int size = 0;
                QList<QPoint> stack = {QPoint(x, y)};
                seen[y * img.width() + x] = true;
                while (!stack.isEmpty()) {
                    const QPoint p = stack.takeLast();
                    ++size;
                    for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                        const QPoint q = p + d;
                        if (is(q.x(), q.y()) && !seen[q.y() * img.width() + q.x()]) {
                            seen[q.y() * img.width() + q.x()] = true;
                            stack.append(q);
                        }
                    }
                }
                patches += size > 20 ? 1 : 0;
            }
        return patches;
    }
    QImage Printed()
    {
        QImage page(1800, 1100, QImage::Format_RGB32);
        page.fill(Qt::white);
        fGrid.Print(page, false);
        return page;
    }

    TDrainChartGrid fGrid;
};

TEST_F(DrainChartGridTest, APipeIsABandOneDiameterHighHalfFilledAtHalfFill)
{
    Build({{100, 500, 0.5}, {99, 500, 0.5}}, false);
    TPezoChart& ch = fGrid.Chart();
    const QImage img = ch.Image();
    const TChartCanvas c = Screen();
    const int d = DiamPixels(500);
    ASSERT_GT(d, 12) << "a band high enough to measure";
    // Halfway along the segment: the crown line at the mapped level, the invert one diameter
    // below it, the lower half of the band water.
    const int x = (ch.MapX(0, c) + ch.MapX(100, c)) / 2;
    const double crown = (ch.MapY(100, c) + ch.MapY(99, c)) / 2.0;
    const QList<int> water = RowsOf(img, x, kWater);
    ASSERT_FALSE(water.isEmpty());
    EXPECT_NEAR(water.size(), d / 2.0, 3);
    EXPECT_NEAR(water.first(), crown + d / 2.0, 3) << "the surface halfway down";
    EXPECT_NEAR(water.last(), crown + d, 3) << "down to the invert";
    // The black rows of the band and its surroundings (the plot's frame lies far off).
    QList<int> black;
    for (int y : RowsOf(img, x, qRgb(0, 0, 0)))
        if (y > crown - 6 && y < crown + d + 6)
            black.append(y);
    ASSERT_GE(black.size(), 2);
    EXPECT_LE(black.size(), 6) << "two lines, nothing black inside the band";
    EXPECT_NEAR(black.first(), crown, 2) << "the crown line";
    EXPECT_NEAR(black.last(), crown + d, 2) << "the invert line";
}

TEST_F(DrainChartGridTest, TheWaterFollowsTheInvertsStepWhereItLiesBelowThePreviousInvert)
{
    // A narrow pipe half full, then a wide one a tenth full from the middle point on.
    Build({{100, 200, 0.5}, {99.8, 1000, 0.1}, {99.6, 1000, 0.1}}, false);
    TPezoChart& ch = fGrid.Chart();
    const QImage img = ch.Image();
    const TChartCanvas c = Screen();
    const int narrow = DiamPixels(200), wide = DiamPixels(1000);
    const int x1 = ch.MapX(100, c), y1 = ch.MapY(99.8, c);
    const int surface = RoundHalfEven(y1 + wide - wide * 0.1), before = y1 + narrow;
    ASSERT_GT(surface, before + 10) << "the wide pipe's water lies below the narrow pipe's invert";
    // The invert steps down at the middle point: a vertical line from the narrow pipe's invert
    // to the wide one's.
    const auto black = [&](int y) {
        for (int x = x1 - 1; x <= x1 + 1; ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == 0)
                return true;
        return false;
    };
    EXPECT_TRUE(black(before + 5));
    EXPECT_TRUE(black(y1 + wide - 5));
    // Just after the step the water fills from its surface down to the wide invert.
    const QList<int> after = RowsOf(img, x1 + 4, kWater);
    ASSERT_FALSE(after.isEmpty());
    EXPECT_GE(after.first(), surface - 2);
    EXPECT_NEAR(after.last(), y1 + wide, 3);
    // Halfway along the narrow pipe its water stays inside it, above its invert.
    const int xm = (ch.MapX(0, c) + x1) / 2, ym = (ch.MapY(100, c) + y1) / 2;
    const QList<int> inNarrow = RowsOf(img, xm, kWater);
    ASSERT_FALSE(inNarrow.isEmpty());
    EXPECT_LE(inNarrow.last(), ym + narrow + 2);
    EXPECT_GE(inNarrow.first(), ym + narrow / 2 - 2);
}

TEST_F(DrainChartGridTest, ALevelOfZeroIsLabelledInPrintOnly)
{
    // A terrain down to 0 keeps the zero level inside the range.
    TPezoChart& ch = fGrid.Chart();
    ch.SetIsNullLevel(false);
    fGrid.SetCanPaint(false);
    fGrid.Clear();
    const double levels[] = {5, 0, 4}, terrain[] = {7, 0, 6};
    for (int i = 0; i < 3; ++i) {
        fGrid.ProfileSer().AddXY(100.0 * i, levels[i], true);
        fGrid.ProfileSer().SetDiametr(i, 300);
        fGrid.ProfileSer().SetHD(i, 0.3);
        ch.LevelSer().AddXY(100.0 * i, terrain[i], QString());
    }
    fGrid.SetCanPaint(true);
    EXPECT_EQ(Patches(ch.Image(), kMarks), 2) << "the zero level's diamond has no label on the screen";
    EXPECT_EQ(Patches(Printed(), kMarks), 3) << "in print every point has its label";
    fGrid.ProfileSer().SetMarks(false);
    EXPECT_EQ(Patches(ch.Image(), kMarks), 0);
    EXPECT_EQ(Patches(Printed(), kMarks), 0);
}

TEST_F(DrainChartGridTest, AShorterRouteAfterALongerOneHasItsOwnPages)
{
    fGrid.Chart().SetMaxPoints(5);
    Build(Falling(30));
    EXPECT_EQ(fGrid.Pages(), 8);
    Build(Falling(9));
    EXPECT_EQ(fGrid.Pages(), 2);
    ASSERT_EQ(fGrid.Page(), 1);
    EXPECT_EQ(fGrid.Grid().ColCount(), 4);
    fGrid.SetPage(2);
    EXPECT_DOUBLE_EQ(fGrid.Chart().BottomAxis().Minimum(), 400);
    EXPECT_DOUBLE_EQ(fGrid.Chart().BottomAxis().Maximum(), 800);
    // The table's store: length, diameter, fill of each segment.
    EXPECT_EQ(fGrid.Grid().Cells().size(), 9);
    EXPECT_EQ(fGrid.Grid().Cells()[0][1], QStringLiteral("300"));
}

struct TRangeCase
{
    int MaxPoints;
    bool Terrain;
    double Min, Max; // before the twentieth
};

TEST_F(DrainChartGridTest, TheLevelRangeKeepsATwentiethAboveAndBelow)
{
    // Crowns 100 and 98 under terrain 102 and 100; the widest pipe 800 mm.
    const QList<TProfilePoint> points = {{100, 300, 0.5}, {98, 800, 0.5}};
    const TRangeCase cases[] = {
        {0, true, 98 - 0.8, 102}, // without pages the widest pipe's invert is in the range
        {0, false, 98 - 0.8, 100},
        {5, true, 98, 102}, // a page takes its points' levels only
        {5, false, 98, 100},
    };
    for (const TRangeCase& c : cases) {
        fGrid.Chart().SetMaxPoints(c.MaxPoints);
        Build(points, c.Terrain);
        const double t = (c.Max - c.Min) / 20;
        EXPECT_NEAR(fGrid.Chart().LeftAxis().Minimum(), c.Min - t, 1e-9) << c.MaxPoints << c.Terrain;
        EXPECT_NEAR(fGrid.Chart().LeftAxis().Maximum(), c.Max + t, 1e-9) << c.MaxPoints << c.Terrain;
        EXPECT_DOUBLE_EQ(fGrid.ProfileSer().MinYVal(), 98 - 0.8);
    }
    // The labels have two decimals.
    const QStringList labels = fGrid.Chart().LeftAxis().Labels();
    ASSERT_FALSE(labels.isEmpty());
    for (const QString& l : labels)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+[.,]\\d\\d$")).match(l).hasMatch()) << l.toStdString();
    // An empty chart with pages keeps its ranges.
    fGrid.SetCanPaint(false);
    fGrid.Clear();
    fGrid.SetCanPaint(true);
    fGrid.Chart().SetMaxPoints(5);
    EXPECT_DOUBLE_EQ(fGrid.Chart().LeftAxis().Maximum(), 0);
}

TEST_F(DrainChartGridTest, TheTableShowsTheRowsItsFlagsAskForWithTheirCaptions)
{
    Build(Falling(4));
    TPezoGrid& g = fGrid.Grid();
    TRowCaps& caps = g.RowCaps();
    caps.SetShown(TRowCaps::Dlina, true);
    caps.SetShown(TRowCaps::Diam, true);
    caps.SetHD(true);
    EXPECT_EQ(g.VisibleRows(), 3);
    EXPECT_EQ(g.RowCaption(0, false), QStringLiteral("Длина, м"));
    EXPECT_EQ(g.RowCaption(1, true), QStringLiteral("Диаметр, мм"));
    EXPECT_EQ(g.RowCaption(2, false), QStringLiteral("h/D"));
    EXPECT_EQ(g.GetCell(0, 2), QStringLiteral("0") + QLocale().decimalPoint() + QStringLiteral("4"));
    caps.SetShown(TRowCaps::Diam, false);
    EXPECT_EQ(g.VisibleRows(), 2);
    EXPECT_LT(g.Grid()->RowHeight(1), 0);
    // All three off with the auto height: the graph takes all but the margins and the splitter.
    g.SetUpdateGrid(true);
    caps.SetShown(TRowCaps::Dlina, false);
    caps.SetHD(false);
    EXPECT_EQ(g.VisibleRows(), 0);
    const int t = g.Grid()->y();
    EXPECT_NEAR(fGrid.TopPanel()->height(), fGrid.height() - 2 * t - fGrid.Splitter()->handleWidth(), 2);
}

} // namespace
