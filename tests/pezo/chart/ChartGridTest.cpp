// The piezometric chart-and-grid component as the graph window fills it: the axis divisions,
// the paging with shared boundary points and the ranges of a page, and what the off-screen
// picture and the table show (the mapping of a point, a line broken at a zero head, a table
// cell too narrow for its text, buildings by page, a single point not drawn), and where the
// printed page puts the labels of its points.

#include "pezo/chart/ChartGrid.h"
#include "pezo/chart/PezoGridControl.h"

#include "platform/core/ColorMath.h"

#include <QApplication>
#include <QPaintEngine>
#include <QRegularExpression>
#include <QTest>

#include <climits>

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct TDivisionCase
{
    double Min, Max;
    int Pixels;
    double Division;
    int Labels;
};

TEST(ChartDivisionTest, TheDivisionRoundsToTheGraphsStepsAndCountsItsLabels)
{
    const TDivisionCase cases[] = {
        {10, 10, 150, 0, 1}, // a range of 0: no division, one label
        {0, 45, 150, 4.5, 10}, // n = 10, D = 4.5
        {0, 3, 150, 0.5, 6}, // 0.3 gives 0.5
        {0, 8, 150, 1, 8}, // 0.8 gives 1
        {0, 13, 150, 1.5, 9}, // 1.3 gives 1.5
        {0, 22, 150, 2, 11}, // 2.2 gives 2
        {0, 26, 150, 2.5, 11}, // 2.6 gives 2.5
        {0, 29, 150, 3, 10}, // 2.9 gives 3
        {100, 127, 150, 2.5, 11}, // 2.7 gives 2.5
        {0, 45, 14, 0, 0}, // below 15 pixels: no labels
    };
    for (const TDivisionCase& c : cases) {
        int labels = -1;
        const double d = CalcDelenie(c.Min, c.Max, c.Pixels, labels);
        EXPECT_DOUBLE_EQ(d, c.Division) << c.Min << ".." << c.Max << " on " << c.Pixels;
        EXPECT_EQ(labels, c.Labels) << c.Min << ".." << c.Max << " on " << c.Pixels;
    }
}

// A printed page that keeps what is drawn on it, in order: rectangles and polygons with the pen
// and brush they were drawn with, and texts at their base line.
struct TDrawn
{
    enum TKind { Rect, Polygon, Words } Kind;
    QRectF Box;
    QPolygonF Points;
    QString Text;
    QPointF At;
    QPen Pen;
    QBrush Brush;
};

class TRecordingEngine : public QPaintEngine
{
public:
    TRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& s) override
    {
        if (s.state() & DirtyPen)
            fPen = s.pen();
        if (s.state() & DirtyBrush)
            fBrush = s.brush();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawRects(const QRect* r, int n) override
    {
        for (int i = 0; i < n; ++i)
            Drawn.append({TDrawn::Rect, QRectF(r[i]), {}, {}, {}, fPen, fBrush});
    }
    void drawRects(const QRectF* r, int n) override
    {
        for (int i = 0; i < n; ++i)
            Drawn.append({TDrawn::Rect, r[i], {}, {}, {}, fPen, fBrush});
    }
    void drawPolygon(const QPointF* p, int n, PolygonDrawMode mode) override
    {
        if (mode != PolylineMode)
            Drawn.append({TDrawn::Polygon, {}, QPolygonF(QList<QPointF>(p, p + n)), {}, {}, fPen, fBrush});
    }
    void drawPolygon(const QPoint* p, int n, PolygonDrawMode mode) override
    {
        QPolygonF f;
        for (int i = 0; i < n; ++i)
            f << QPointF(p[i]);
        drawPolygon(f.constData(), n, mode);
    }
    void drawTextItem(const QPointF& at, const QTextItem& t) override
    {
        Drawn.append({TDrawn::Words, {}, {}, t.text(), at, fPen, fBrush});
    }

    QList<TDrawn> Drawn;

private:
    QPen fPen;
    QBrush fBrush;
};

// A landscape page of 600 dots per inch.
class TRecordingPage : public QPaintDevice
{
public:
    QPaintEngine* paintEngine() const override { return &Engine; }
    mutable TRecordingEngine Engine;

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return 6600;
        case PdmHeight:
            return 4800;
        case PdmWidthMM:
            return 279;
        case PdmHeightMM:
            return 203;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 600;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(m);
        }
    }
};

class ChartGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fGrid.resize(900, 700);
        fGrid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fGrid));
        TPezoChart& ch = fGrid.Chart();
        const auto line = [](TPodObrSeries& s, QColor c) {
            s.LinePen() = QPen(c, 2);
            s.LineBrush() = QBrush(c);
        };
        line(ch.ForwardUch(), QColor(255, 0, 0));
        line(ch.BackUch(), QColor(0, 0, 255));
        line(ch.ForwardUch2(), QColor(255, 128, 0));
        line(ch.BackUch2(), QColor(0, 128, 255));
        ch.LevelSer().AreaBrush() = QBrush(QColor(0, 255, 128));
    }

    // A build as the window does it: points at X = 100 × i with the heads and levels given; a
    // head of 0 breaks the line before and after it.
    void Build(const QList<double>& pod, const QList<double>& obr, const QList<double>& level)
    {
        TPezoChart& ch = fGrid.Chart();
        fGrid.SetCanPaint(false);
        ch.Clear();
        for (int i = 0; i < pod.size(); ++i) {
            ch.ForwardUch().AddXY(100.0 * i, pod[i], pod[i] != 0 && (i == 0 || pod[i - 1] != 0));
            ch.ForwardUch().SetDlina(i, i + 1 < pod.size() ? 100 : 0);
            ch.ForwardUch().SetRashod(i, 12.345);
            if (i < obr.size()) {
                ch.BackUch().AddXY(100.0 * i, obr[i], obr[i] != 0 && (i == 0 || obr[i - 1] != 0));
                ch.BackUch().SetDlina(i, i + 1 < obr.size() ? 100 : 0);
            }
            if (i < level.size())
                ch.LevelSer().AddXY(100.0 * i, level[i], QStringLiteral("У%1").arg(i + 1));
        }
        fGrid.SetCanPaint(true);
    }
    QList<double> Heads(int n, double first)
    {
        QList<double> r;
        for (int i = 0; i < n; ++i)
            r.append(first - i);
        return r;
    }
    TChartCanvas Screen()
    {
        TChartCanvas c;
        c.PlotLeft = fGrid.Chart().Left();
        c.Base = fGrid.TopPanel()->height() - fGrid.Chart().Bottom();
        return c;
    }
    int Count(const QImage& img, QRgb color, const QRect& area) const
    {
        int n = 0;
        for (int y = std::max(0, area.top()); y <= std::min(img.height() - 1, area.bottom()); ++y)
            for (int x = std::max(0, area.left()); x <= std::min(img.width() - 1, area.right()); ++x)
                n += (img.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF) ? 1 : 0;
        return n;
    }

    TChartGrid fGrid;
};

struct TPageCase
{
    int Points;
    int Page;
    int Pages;
    int FirstIndex, LastIndex; // of the points on the page
    int Columns;
};

TEST_F(ChartGridTest, PagesShareTheirBoundaryPointsAndTheTableFollowsThePage)
{
    const TPageCase cases[] = {
        {9, 1, 2, 0, 4, 4},
        {9, 2, 2, 4, 8, 4},
        {10, 1, 3, 0, 4, 4},
        {10, 2, 3, 4, 8, 4},
        {10, 3, 3, 8, 9, 1},
        {4, 1, 1, 0, 3, 3},
    };
    for (const TPageCase& c : cases) {
        fGrid.Chart().SetMaxPoints(0);
        Build(Heads(c.Points, 80), Heads(c.Points, 40), {});
        fGrid.Chart().SetMaxPoints(5);
        EXPECT_EQ(fGrid.Pages(), c.Pages) << c.Points << " points";
        fGrid.SetPage(c.Page);
        ASSERT_EQ(fGrid.Page(), c.Page);
        EXPECT_DOUBLE_EQ(fGrid.Chart().BottomAxis().Minimum(), 100.0 * c.FirstIndex) << c.Points << "/" << c.Page;
        EXPECT_DOUBLE_EQ(fGrid.Chart().BottomAxis().Maximum(), 100.0 * c.LastIndex) << c.Points << "/" << c.Page;
        EXPECT_EQ(fGrid.Grid().ColCount(), c.Columns) << c.Points << "/" << c.Page;
        // The table shows the page's segments from the store.
        EXPECT_EQ(fGrid.Grid().GetCell(0, 4), QStringLiteral("12") + QLocale().decimalPoint() + QStringLiteral("35"));
    }
    // Growing the route while it is paged adds pages one by one.
    fGrid.Chart().SetMaxPoints(5);
    Build(Heads(9, 80), {}, {});
    EXPECT_EQ(fGrid.Pages(), 2);
}

TEST_F(ChartGridTest, RefusedPointsPerPageAndPagesOutOfRangeChangeNothing)
{
    Build(Heads(10, 80), Heads(10, 40), {});
    fGrid.Chart().SetMaxPoints(5);
    fGrid.SetPage(2);
    const double min = fGrid.Chart().BottomAxis().Minimum();
    fGrid.Chart().SetMaxPoints(1);
    EXPECT_EQ(fGrid.Chart().MaxPoints(), 5);
    EXPECT_EQ(fGrid.Page(), 2);
    for (int page : {0, 4, -1}) {
        fGrid.SetPage(page);
        EXPECT_EQ(fGrid.Page(), 2) << page;
        EXPECT_DOUBLE_EQ(fGrid.Chart().BottomAxis().Minimum(), min) << page;
    }
    fGrid.Chart().SetMaxPoints(0);
    EXPECT_EQ(fGrid.Pages(), 1);
    EXPECT_EQ(fGrid.Grid().ColCount(), 9);
}

TEST_F(ChartGridTest, AZeroHeadIsNoHeadInTheMinimumButATerrainLevelOfZeroCounts)
{
    TPezoChart& ch = fGrid.Chart();
    ch.LevelSer().SetVisible(false);
    Build({0, 50, 42}, {30, 0, 28}, {});
    EXPECT_DOUBLE_EQ(ch.LeftAxis().Minimum(), 28);
    EXPECT_DOUBLE_EQ(ch.ForwardUch().MinYVal(), 42);
    ch.LevelSer().SetVisible(true);
    Build({0, 50, 42}, {30, 0, 28}, {5, 0, 3});
    EXPECT_DOUBLE_EQ(ch.LeftAxis().Minimum(), 0);
    EXPECT_DOUBLE_EQ(ch.LeftAxis().Maximum(), 50 + 50.0 / 20);
    TPodObrSeries empty(&ch, srPod2);
    EXPECT_DOUBLE_EQ(empty.MaxYVal(), 0);
    EXPECT_DOUBLE_EQ(empty.MinYVal(), 0);
}

TEST_F(ChartGridTest, APointLiesWhereTheAxesMapItAndAZeroHeadBreaksTheLine)
{
    TPezoChart& ch = fGrid.Chart();
    ch.ForwardUch().SetMarks(false);
    ch.BackUch().SetMarks(false);
    ch.LevelSer().SetVisible(false);
    Build({60, 0, 50, 45}, {20, 18, 16, 14}, {});
    const QImage img = ch.Image();
    ASSERT_FALSE(img.isNull());
    const TChartCanvas c = Screen();
    const QRgb red = qRgb(255, 0, 0);
    // Each drawn point's mark is centred where the mapping puts it.
    for (int i : {0, 2, 3}) {
        const QPoint at(ch.MapX(100.0 * i, c), ch.MapY(ch.ForwardUch().GetY(i), c));
        EXPECT_EQ(img.pixel(at) & 0xFFFFFF, red & 0xFFFFFF) << "point " << i;
    }
    // The first point maps to the left edge of the plot, and the axis's span covers the route.
    EXPECT_EQ(ch.MapX(0, c), ch.Left());
    // Segments 0-1 and 1-2 touch the zero head: no red between their ends; 2-3 is drawn.
    const auto middle = [&](int a, int b) {
        return QPoint((ch.MapX(100.0 * a, c) + ch.MapX(100.0 * b, c)) / 2,
            (ch.MapY(ch.ForwardUch().GetY(a), c) + ch.MapY(ch.ForwardUch().GetY(b), c)) / 2);
    };
    EXPECT_EQ(Count(img, red, QRect(middle(0, 1) - QPoint(2, 2), QSize(5, 5))), 0);
    EXPECT_EQ(Count(img, red, QRect(middle(1, 2) - QPoint(2, 2), QSize(5, 5))), 0);
    EXPECT_GT(Count(img, red, QRect(middle(2, 3) - QPoint(2, 2), QSize(5, 5))), 0);
}

TEST_F(ChartGridTest, ASinglePointSeriesIsNotDrawnAndBuildingsStandOnTheirPages)
{
    TPezoChart& ch = fGrid.Chart();
    Build({60}, {}, {10});
    // The plot holds no red (the legend's swatch stands left of it).
    const QRect inside(ch.Left() + 1, ch.Top() + 1, int(ch.PlotWidth()) - 2, int(ch.PlotHeight()) - 2);
    EXPECT_EQ(Count(ch.Image(), qRgb(255, 0, 0), inside), 0);

    const QRgb maroon = ColorToQColor(clMaroon).rgb();
    ch.Building1().SetVisible(true);
    ch.Building2().SetVisible(true);
    ch.Building2().SetVisLabel(false);
    fGrid.SetCanPaint(false);
    Build(Heads(9, 80), Heads(9, 40), QList<double>(9, 10));
    ch.Building1().SetHeight(15);
    ch.Building2().SetHeight(20);
    fGrid.SetCanPaint(true);
    ch.SetMaxPoints(5);
    const QRect plot(ch.Left() - 10, 0, fGrid.TopPanel()->width() - ch.Left(), fGrid.TopPanel()->height());
    const QRect left(ch.Left() - 10, 0, 20, fGrid.TopPanel()->height());
    const QRect right(fGrid.TopPanel()->width() - ch.Right() - 15, 0, 20, fGrid.TopPanel()->height());
    fGrid.SetPage(1);
    EXPECT_GT(Count(ch.Image(), maroon, left), 0) << "building 1 on page 1";
    EXPECT_EQ(Count(ch.Image(), maroon, right), 0) << "building 2 not on page 1";
    // The last page's range takes building 2's roof.
    fGrid.SetPage(2);
    EXPECT_GE(ch.LeftAxis().Maximum(), 10 + 20);
    EXPECT_EQ(Count(ch.Image(), maroon, left), 0) << "building 1 not on page 2";
    EXPECT_GT(Count(ch.Image(), maroon, plot), 0) << "building 2 on the last page";
    ch.Building2().SetHeight(0);
    fGrid.RepaintAll();
    EXPECT_EQ(Count(ch.Image(), maroon, plot), 0) << "a building of height 0";
}

TEST_F(ChartGridTest, ACellTooNarrowForItsTextIsColouredAndEmpty)
{
    TPezoChart& ch = fGrid.Chart();
    fGrid.SetCanPaint(false);
    ch.Clear();
    // Two long segments and a short one between them.
    const double xs[] = {0, 1000, 1010, 2000};
    for (int i = 0; i < 4; ++i) {
        ch.ForwardUch().AddXY(xs[i], 50 - i, true);
        ch.ForwardUch().SetRashod(i, 123.45);
        ch.BackUch().AddXY(xs[i], 20 - i, true);
    }
    fGrid.SetCanPaint(true);
    TPezoGridControl* grid = fGrid.Grid().Grid();
    ASSERT_EQ(grid->ColCount(), 3);
    EXPECT_LT(grid->ColWidth(1), 20);
    EXPECT_GT(grid->ColWidth(0), 100);
    const QImage pic = grid->grab().toImage();
    const QRect narrow = grid->CellRect(1, 4), wide = grid->CellRect(0, 4);
    ASSERT_FALSE(narrow.isEmpty());
    const QRgb tooNarrow = ColorToQColor(11832530).rgb();
    EXPECT_EQ(Count(pic, tooNarrow, narrow), narrow.width() * narrow.height());
    EXPECT_EQ(Count(pic, tooNarrow, wide), 0);
    EXPECT_LT(Count(pic, ColorToQColor(fGrid.Grid().GridColor()).rgb(), wide), wide.width() * wide.height())
        << "the wide cell shows its text";
}

// On paper the terrain's labels stand off their points by the screen's pixels, in boxes drawn
// with a pen 2 wide; the heads' labels stand off by the page's scale.
TEST_F(ChartGridTest, ThePrintedTerrainLabelsKeepTheScreensOffsetsWithAWiderPen)
{
    TPezoChart& ch = fGrid.Chart();
    ch.BackUch().SetMarks(false);
    ch.ForwardUch().SetMarks(true);
    ch.LevelSer().SetMarks(true);
    ch.LevelSer().SetLabPostion(lpChess);
    Build(Heads(5, 60), Heads(5, 30), {10, 14, 12, 16, 11});
    TRecordingPage page;
    fGrid.Print(page, true);
    const QList<TDrawn>& drawn = page.Engine.Drawn;
    const QColor markPen = ColorToQColor(ColorToRGB(826829));
    const double s = 6600.0 / fGrid.width();

    // The terrain's points: its polygon's vertices between the two on the base line.
    QPolygonF terrain;
    for (const TDrawn& d : drawn)
        if (d.Kind == TDrawn::Polygon && d.Brush.color() == QColor(0, 255, 128))
            terrain = d.Points;
    ASSERT_EQ(terrain.size(), 7);
    int terrainLabels = 0, headLabels = 0;
    QPointF head; // the last head mark's point
    for (int i = 1; i < drawn.size(); ++i) {
        const TDrawn& d = drawn[i];
        if (d.Kind == TDrawn::Polygon && d.Points.size() == 4 && d.Brush.color() == QColor(255, 0, 0))
            head = QPointF(d.Points[0].x(), d.Points[1].y());
        if (d.Kind != TDrawn::Words)
            continue;
        // A label: its box drawn just before it.
        const TDrawn& box = drawn[i - 1];
        const QRegularExpression code(QStringLiteral("^У(\\d)$"));
        const QRegularExpressionMatch m = code.match(d.Text);
        const bool isHead = d.Text.contains(QRegularExpression(QStringLiteral("^\\d+[.,]\\d$")));
        if (!m.hasMatch() && !isHead)
            continue;
        SCOPED_TRACE(d.Text.toStdString());
        ASSERT_EQ(box.Kind, TDrawn::Rect);
        EXPECT_EQ(box.Pen.color(), markPen);
        EXPECT_EQ(box.Pen.width(), 2);
        const double left = box.Box.left(), top = box.Box.top();
        const double right = left + box.Box.width() + 1, bottom = top + box.Box.height() + 1;
        const double w = right - left;
        if (m.hasMatch()) {
            const int number = m.captured(1).toInt();
            const QPointF at = terrain[number];
            ++terrainLabels;
            // Two pixels each side of the text, three between the box and its point.
            EXPECT_EQ(d.At.x(), left + 2);
            if (number == 1 || number == terrain.size() - 2) {
                // The first and last points stand on the plot's edges: their labels slide inwards
                // along the line, clear of the axis labels and the frame, and keep three pixels
                // from their point on whichever side stays inside the plot.
                const double slid = (left + right) / 2 - at.x();
                EXPECT_LE(std::abs(slid), w) << "a label slides by no more than its width";
                EXPECT_GE(number == 1 ? slid : -slid, -1) << "a label slides inwards";
                EXPECT_TRUE(top == at.y() + 3 || bottom == at.y() - 3) << top << " " << bottom << " " << at.y();
            } else {
                EXPECT_NEAR((left + right) / 2, at.x(), 1);
                if (number % 2 == 1)
                    EXPECT_EQ(top, at.y() + 3) << "odd points are labelled below";
                else
                    EXPECT_EQ(bottom, at.y() - 3) << "even points are labelled above";
            }
            EXPECT_GT(w, 4);
        } else {
            ++headLabels;
            const int o = qRound(2 * s), l = qRound(4 * s), mm = qRound(s);
            EXPECT_EQ(d.At.x(), left + o);
            const bool edge =
                std::abs(head.x() - terrain[1].x()) < 1 || std::abs(head.x() - terrain[terrain.size() - 2].x()) < 1;
            if (edge)
                EXPECT_LE(std::abs((left + right) / 2 - head.x()), w) << "a label at the plot's edge slides inwards";
            else
                EXPECT_NEAR((left + right) / 2, head.x(), 1);
            EXPECT_EQ(bottom, head.y() + mm - l);
        }
    }
    EXPECT_EQ(terrainLabels, 5);
    EXPECT_EQ(headLabels, 5);
}

} // namespace
