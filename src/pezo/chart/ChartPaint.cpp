// The painting of the chart-and-grid component: one routine draws the graph on the screen's
// off-screen image and on a printed page or metafile, where the page's scales, the captions
// and the labels of zero heads differ.

#include "pezo/chart/ChartGrid.h"

#include "platform/core/LocaleNumber.h"
#include "platform/ui/PaintedText.h"
#include "pezo/chart/ChartPaintTools.h"
#include "pezo/chart/PezoGridControl.h"

#include "platform/core/ColorMath.h"
#include "platform/core/Rounding.h"
#include "platform/report/Report.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QSplitter>
#include <QStaticText>
#include <QtMath>

#include <cmath>

namespace {
constexpr TColor kCaptionBox = 14465430;
constexpr TColor kPrintCaptionBox = 13816530;
// Fills a printed cell in place of a text that is wider than its column.
constexpr TColor kPrintTooNarrow = 15461355;
// The least size a table caption is drawn in.
constexpr double kLeastCaptionSize = 6;
} // namespace

namespace ChartPaint {

QColor Rgb(TColor c)
{
    return ColorToQColor(ColorToRGB(c));
}

// The outline of the rectangle from (l, t) to (r, b), its right column and bottom row left out.
void OutlineRect(QPainter& p, int l, int t, int r, int b)
{
    // With a one-pixel pen drawRect paints one column and one row more than the size it is given,
    // hence the - 1: from l = 5 to r = 80 the width is 74 and the stroke covers the columns 5 to
    // 79. The bounds at 0 keep a collapsed rectangle from getting a negative size.
    p.drawRect(QRect(l, t, std::max(0, r - l - 1), std::max(0, b - t - 1)));
}

namespace {
// The screen's texts laid out once per font: a long route repeats the same few hundred labels
// at every paint.
const QStaticText* ScreenText(QPainter& p, const QString& text)
{
    // Null for a device that is not an image: there the callers measure and draw with the device's
    // own font metrics.
    if (!p.device() || p.device()->devType() != QInternal::Image)
        return nullptr;
    // Keyed by font, then by text. The static store has no lock, so it relies on painting staying
    // on one thread.
    static QHash<QString, QHash<QString, QStaticText>> cache;
    QHash<QString, QStaticText>& texts = cache[p.font().key()];
    // Emptied before the lookup, so the entry returned is not the one thrown away. The pointer
    // holds only until the next call, which may insert and move entries; callers use it at once.
    if (texts.size() > 20000)
        texts.clear();
    auto it = texts.find(text);
    if (it == texts.end()) {
        QStaticText st(text);
        // By default QStaticText guesses whether a text is rich text, and a label with markup
        // characters could lose them.
        st.setTextFormat(Qt::PlainText);
        st.prepare(QTransform(), p.font());
        it = texts.insert(text, st);
    }
    return &*it;
}
} // namespace

int TextWidth(QPainter& p, const QString& text)
{
    // Measures the same layout that TextOut draws, rounded up to whole pixels, so a text centred
    // by this width and its background agree.
    if (const QStaticText* st = ScreenText(p, text))
        return qCeil(st->size().width());
    return p.fontMetrics().horizontalAdvance(text);
}

// The text with its top left corner at (x, y), on an opaque background when one is given.
void TextOut(QPainter& p, int x, int y, const QString& text, const QColor& background)
{
    // Noted before the two ways of drawing part, since the one for images returns early.
    if (PaintedTextRecorded()) {
        const QFontMetricsF fm(p.font(), p.device());
        NotePaintedText({text, p.font(), QRectF(x, y, fm.horizontalAdvance(text) + 1, fm.height()),
            Qt::AlignLeft | Qt::AlignTop, "graph"});
    }
    if (const QStaticText* st = ScreenText(p, text)) {
        if (background.isValid())
            p.fillRect(QRect(x, y, qCeil(st->size().width()), qCeil(st->size().height())), background);
        p.drawStaticText(QPoint(x, y), *st);
        return;
    }
    const QFontMetrics fm = p.fontMetrics();
    if (background.isValid())
        p.fillRect(QRect(x, y, fm.horizontalAdvance(text), fm.height()), background);
    // drawText takes the baseline while drawStaticText takes the top left corner; adding the
    // ascent makes y the top of the text in both.
    p.drawText(QPoint(x, y + fm.ascent()), text);
}

int TextHeight(QPainter& p)
{
    return p.fontMetrics().height();
}

void SetFont(QPainter& p, double points, bool bold, const QString& face)
{
    // Starts from the painter's current font, so the face set by an earlier call stays unless one
    // is given, while size and weight are replaced at each call. A size in points grows with the
    // device's resolution, so printed text needs no scale factor here.
    QFont f = p.font();
    if (!face.isEmpty())
        f.setFamily(face);
    f.setPointSizeF(points);
    f.setBold(bold);
    p.setFont(f);
}

QPen Pen(TColor color, int width, Qt::PenStyle style)
{
    // Qt's default square cap would lengthen each line by half its width at both ends; the flat
    // cap ends it at its points, which shows on the thick strokes of printed buildings.
    QPen pen(Rgb(color), width, style);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// A label of a point in its box: above or below the point; offsets of the screen or, with
// o, l and m, of a printed page.
void PointLabel(TChartCanvas& c, const QPoint& at, const QString& text, TColor marks, bool below, bool pageOffsets)
{
    // The box is filled, so it hides what was drawn under it. c.TextHeight must already hold the
    // height of the painter's current font; both series set it just before their labels. On the
    // screen a text 20 wide and 13 high above the point (100, 50) gets a box from (88, 32) to
    // (112, 47) with the text at (90, 33).
    QPainter& p = *c.P;
    const int w = TextWidth(p, text), h = c.TextHeight;
    const int x = at.x(), y = at.y();
    static const QPen screenPen = Pen(kMarkPen, 1), printPen = Pen(kMarkPen, 2);
    p.setPen(c.Printed ? printPen : screenPen);
    p.setBrush(Rgb(marks));
    if (!c.Printed || !pageOffsets) {
        if (below)
            OutlineRect(p, x - w / 2 - 2, y + 3, x - w / 2 + w + 2, y + h + 5);
        else
            OutlineRect(p, x - w / 2 - 2, y - h - 5, x - w / 2 + w + 2, y - 3);
        p.setPen(Qt::black);
        TextOut(p, x - w / 2, below ? y + 4 : y - h - 4, text);
        return;
    }
    // All three offsets, the vertical ones too, follow the horizontal scale. With S = 4 they are
    // 8, 16 and 4: a label below its point has its text 16 under the point and its box from 12 to
    // 20 + h under it.
    const int o = RoundHalfEven(2 * c.S), l = RoundHalfEven(4 * c.S), m = RoundHalfEven(c.S);
    if (below)
        OutlineRect(p, x - w / 2 - o, y + l - m, x - w / 2 + w + o, y + l + m + h);
    else
        OutlineRect(p, x - w / 2 - o, y - h - l - m, x - w / 2 + w + o, y + m - l);
    p.setPen(Qt::black);
    TextOut(p, x - w / 2, below ? y + l : y - h - l, text);
}

void Diamond(QPainter& p, const QPoint& at, int half)
{
    p.drawPolygon(QPolygon({QPoint(at.x(), at.y() - half), QPoint(at.x() + half, at.y()), QPoint(at.x(), at.y() + half),
        QPoint(at.x() - half, at.y())}));
}

} // namespace ChartPaint

using namespace ChartPaint;

// ---------------------------------------------------------------------------------------------
// Axes

void TAxis::DrawLabels(TChartCanvas& c)
{
    // Works from the labels of MakeLabels and the cell sizes of CalcCells, so both must have run.
    // In print only the cells are computed anew, and the labels are those the axis already holds.
    QPainter& p = *c.P;
    TChartGrid& owner = *AOwner->Owner();
    SetFont(p, c.Printed ? 8 : 9);
    p.setPen(Qt::black);
    // An invalid colour tells TextOut to paint no background.
    const QColor background = c.Printed ? QColor() : Rgb(owner.Color());
    const int n = int(fLabels.size());
    const double plotW = AOwner->PlotWidth(), plotH = AOwner->PlotHeight();
    const int gap = c.Printed ? 15 : 3;
    if (fType == axVert) {
        double y = c.Base;
        // A single label has no division to step by and stands at the middle of the axis.
        if (n == 1)
            y = c.Base - plotH / 2;
        int lastTop = 0;
        // Goes upwards from the lowest label. The step is in the loop header so that a skipped
        // label still moves y on.
        for (int i = 0; i < n; ++i, y -= AOwner->VertDelCell()) {
            const int w = TextWidth(p, fLabels[i]), h = TextHeight(p);
            const int top = RoundHalfEven(y - h / 2.0);
            // A label is drawn only when its bottom lies above the top of the last one drawn. With
            // h = 14, a label at y = 400 has its top at 393; one at 390 would end at 397 and is
            // skipped, one at 380 ends at 387 and is drawn.
            if (i > 0 && !(lastTop > RoundHalfEven(y - h / 2.0 + h)))
                continue;
            TextOut(p, c.PlotLeft - w - gap, top, fLabels[i], background);
            lastTop = top;
        }
    } else {
        double x = c.PlotLeft;
        if (n == 1)
            x = c.PlotLeft + plotW / 2;
        int remembered = 0;
        for (int i = 0; i < n; ++i, x += AOwner->HorDelCell()) {
            const int w = TextWidth(p, fLabels[i]);
            const int left = RoundHalfEven(x - w / 2.0);
            // The room is tested with the current label's own width. After a label whose left edge
            // is 100, remembered is 103, so one 30 wide is skipped at 133 and drawn at 134.
            if (i > 0 && !(remembered + w < left))
                continue;
            TextOut(p, left, c.Base + (c.Printed ? 15 : 3), fLabels[i], background);
            remembered = left + 3;
        }
    }
    // The title.
    SetFont(p, c.Printed ? 10 : 9, !c.Printed);
    const int tw = TextWidth(p, fTitle), th = TextHeight(p);
    if (!c.Printed) {
        if (fType == axVert)
            TextOut(p, c.PlotLeft - tw / 2, c.PlotTop - th, fTitle, background);
        else
            TextOut(
                p, c.PlotLeft + int(plotW) / 2 - tw / 2, owner.TopPanel()->height() - 13 - th / 2, fTitle, background);
        return;
    }
    if (fType == axHor) {
        TextOut(p, c.PlotLeft + int(plotW) / 2 - tw / 2, c.Base + (c.OnPrinter ? 150 : 50) - th / 2, fTitle);
        return;
    }
    // Turned by 90 degrees, centred on the plot's height.
    p.save();
    // The face changes after tw was taken, so the width is measured again below. Turned by -90
    // degrees the text runs upwards, so it starts half its width under the middle: 200 wide around
    // 500, it runs from 600 up to 400. The restore drops both the turn and the face.
    QFont f = p.font();
    f.setFamily(QStringLiteral("MS Sans Serif"));
    p.setFont(f);
    const int x = RoundHalfEven(83 * c.S);
    const int middle = c.PlotTop + int(plotH) / 2;
    p.translate(x, middle + TextWidth(p, fTitle) / 2);
    p.rotate(-90);
    TextOut(p, 0, 0, fTitle);
    p.restore();
}

// ---------------------------------------------------------------------------------------------
// Series and buildings

void TLevelSeries::Paint(TChartCanvas& c)
{
    const TPezoChart& ch = *AOwner;
    int first = 0, last = 0;
    if (!PageSpan(first, last))
        return;
    QPainter& p = *c.P;
    p.save();
    p.setBrush(fAreaBrush);
    p.setPen(fAreaPen);
    QPolygon poly;
    // The outline goes up from the bottom at the first point, along the terrain and down again at
    // the last. The plot's frame lies on the row Base - 1, so the area's corners stay one row
    // above it.
    poly << QPoint(ch.MapX(fXValues[first], c), c.Base - 2);
    for (int i = first; i <= last; ++i)
        poly << QPoint(ch.MapX(fXValues[i], c), ch.MapY(fYValues[i], c));
    poly << QPoint(ch.MapX(fXValues[last], c), c.Base - 2);
    p.drawPolygon(poly);
    if (fVisLabs) {
        SetFont(p, 8);
        c.TextHeight = TextHeight(p);
        for (int i = first; i <= last; ++i) {
            // Counted from 1 on each page, so in the alternating placement the page's first
            // terrain label is below its point. The head series count from 0 and put their first
            // label above.
            const int number = i - first + 1;
            const bool below = fLabPosition == lpBottom || (fLabPosition == lpChess && number % 2 == 1);
            // Printed, the terrain's labels keep the screen's offsets; only their box's pen is wider.
            PointLabel(
                c, QPoint(ch.MapX(fXValues[i], c), ch.MapY(fYValues[i], c)), fCods.value(i), fMarksColor, below, false);
        }
    }
    p.restore();
}

void TBuilding::Paint(TChartCanvas& c)
{
    TPezoChart& ch = *AOwner;
    TLevelSeries& level = ch.LevelSer();
    const int n = level.XCount();
    if (!fVisible || fHeight == 0 || n == 0)
        return;
    const int page = ch.Owner()->Page();
    // The start building belongs to the first page and the end building to the last page the
    // terrain fills; without pages both are drawn.
    const bool onPage = ch.MaxPoints() == 0 || (fType == btStart ? page == 1 : page == ch.SeriesPages(n));
    if (!onPage)
        return;
    const int i = fType == btStart ? 0 : n - 1;
    const double bDel = ch.BottomAxis().Delenie(), lDel = ch.LeftAxis().Delenie();
    const double lMin = ch.LeftAxis().Minimum();
    // A cell is the pixels of one division, so a distance becomes pixels as distance * cell /
    // division: 250 from the minimum with a division of 100 and a cell of 40 gives 100 pixels. A
    // division of 0 means an empty range; the building then stands in the middle, which also
    // avoids dividing by zero.
    const int x = bDel == 0
        ? c.PlotLeft + int(ch.PlotWidth()) / 2
        : c.PlotLeft + RoundHalfEven((level.GetX(i) - ch.BottomAxis().Minimum()) * ch.HorDelCell() / bDel);
    const int y0 = lDel == 0 ? c.Base - int(ch.PlotHeight()) / 2
                             : c.Base - RoundHalfEven((level.GetY(i) - lMin) * ch.VertDelCell() / lDel);
    // The top is measured from the ground's pixel, not from the axis, so the minimum plays no
    // part: a height of 30 with a division of 10 and a cell of 20 is 60 pixels.
    const int yT = lDel == 0 ? y0 - int(ch.PlotHeight()) / 2 : y0 - RoundHalfEven(fHeight * ch.VertDelCell() / lDel);
    QPainter& p = *c.P;
    p.save();
    if (!c.Printed) {
        p.setPen(Pen(fColor, fLineWidth));
        p.drawLine(x, y0, x, yT);
        p.setPen(Pen(fColor, 2));
        p.drawLine(x - fWidth / 2, yT + 1, x + fWidth / 2, yT + 1);
        // The label gives the level of the roof, ground plus height: 120.5 and 9 make 129.5. It
        // stands to the left of the wall, inside the plot, as the end building is at the route's
        // last point.
        if (fType == btFinish && fVisLabel) {
            SetFont(p, 8);
            const QString text = LocaleNumber(level.GetY(n - 1) + fHeight, 2);
            p.setPen(Qt::black);
            TextOut(p, x - TextWidth(p, text) - 2, yT + 5, text, Rgb(level.MarksColor()));
        }
    } else {
        p.setPen(Pen(fColor, std::max(1, RoundHalfEven(fLineWidth * c.V))));
        p.drawLine(x, y0, x, yT);
        // The printed roof is 8 thick and centred 4 above yT, so it rests on the end of the wall.
        p.setPen(Pen(fColor, 8));
        p.drawLine(RoundHalfEven(x - c.V * fWidth / 2), yT - 4, RoundHalfEven(x + c.V * fWidth / 2), yT - 4);
    }
    p.restore();
}

void TPodObrSeries::Paint(TChartCanvas& c)
{
    TPezoChart& ch = *AOwner;
    int first = 0, last = 0;
    if (!PageSpan(first, last))
        return;
    QPainter& p = *c.P;
    p.save();
    const QVector<QPoint> pts = PagePoints(c, first, last);
    QPen line = fLinePen;
    if (c.Printed)
        line.setWidth(std::max(1, RoundHalfEven(c.V)));
    // Segments are drawn one by one, and round caps close the notches where two of them meet at an
    // angle.
    line.setCapStyle(Qt::RoundCap);
    p.setPen(line);
    p.setBrush(fLineBrush);
    // The flag of a point governs the segment that ends there, so the flag of the page's first
    // point is not used. On a page that starts at index 20 the first segment depends on
    // fValuesVis[21].
    for (int i = 1; i < pts.size(); ++i)
        if (fValuesVis[i + first])
            p.drawLine(pts[i - 1], pts[i]);
    const QColor color = fLineBrush.color();
    const int o = c.Printed ? RoundHalfEven(2 * c.S) : 3;
    SetFont(p, 8);
    c.TextHeight = TextHeight(p);
    const QPen markPen = c.Printed ? QPen(color, 1) : QPen(Qt::black, 1);
    // Painting these series on the screen also sets the table's column widths, which PrintTable
    // later scales for the page.
    const bool table = !c.Printed && (fType == srPod1 || fType == srObr1);
    for (int i = 0; i < pts.size(); ++i) {
        const QPoint at = pts[i];
        p.setPen(markPen);
        p.setBrush(color);
        Diamond(p, at, o);
        const double head = fYValues[i + first];
        // A head of 0 gets no label on the screen but is labelled in print; its diamond is drawn
        // in both.
        if (fVisLabs && (head != 0 || c.Printed)) {
            const bool below = fLabPosition == lpBottom || (fLabPosition == lpChess && i % 2 == 1);
            PointLabel(c, at, LocaleNumber(head, 1), fMarksColor, below);
        }
        // One pixel is left for the line between columns: points at 130 and 210 give a column 79
        // wide. The last point starts no segment and so no column.
        if (table && i + 1 < pts.size())
            ch.Owner()->Grid().SetColWidth(i, pts[i + 1].x() - at.x() - 1);
    }
    p.restore();
}

// ---------------------------------------------------------------------------------------------
// The chart

void TPezoChart::Paint()
{
    if (!AOwner->CanPaint())
        return;
    QWidget* top = AOwner->TopPanel();
    // At least one pixel each way, because a painter cannot open on an empty image. A new image
    // has undefined content, so the fill below has to cover all of it.
    QImage img(top->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter p(&img);
    const int cw = top->width(), chh = top->height();
    // The whole client area in the component's colour, then the plot.
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Rgb(AOwner->Color()));
    OutlineRect(p, 0, 0, cw, chh);
    // PrintChart overwrites the plot's width and height with those of the page, so they are
    // computed here before anything uses them.
    CalcWidth();
    CalcHeight();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Rgb(fChartColor));
    OutlineRect(p, fLeft, fTop, cw - fRight, chh - fBottom);
    p.setFont(AOwner->Font());
    if (!AOwner->Caption().isEmpty()) {
        const QString& cap = AOwner->Caption();
        p.setPen(Qt::black);
        TextOut(p, fLeft + int(fWidth) / 2 - TextWidth(p, cap) / 2, fTop / 2 - TextHeight(p) / 2, cap,
            Rgb(AOwner->Color()));
    }
    // The order matters: the division depends on the axis's pixels, the labels on the division,
    // and Draw needs the finished cells.
    fLeftAxis.CalcDelenie();
    fLeftAxis.MakeLabels();
    fBottomAxis.CalcDelenie();
    fBottomAxis.MakeLabels();
    CalcCells();
    TChartCanvas c;
    c.P = &p;
    c.PlotLeft = fLeft;
    c.PlotTop = fTop;
    c.PlotRight = cw - fRight;
    c.Base = chh - fBottom;
    Draw(c);
    // The painter must let go of the image before it is moved.
    p.end();
    fImage = std::move(img);
    top->update();
}

// Later parts cover earlier ones: the terrain is painted over the feet of the buildings, and the
// heads over the terrain and the dashed level line. Nothing here computes the cells or divisions;
// Paint and PrintChart prepare them.
void TPezoChart::Draw(TChartCanvas& c)
{
    QPainter& p = *c.P;
    for (TAxis* a : {&fLeftAxis, &fBottomAxis})
        if (a->Visible())
            a->DrawLabels(c);
    // Dotted grid.
    p.setPen(Pen(clGray, 1, Qt::DotLine));
    const int reach = c.Printed ? 15 : 3;
    // With a cell of 0 the line would never move and the loop would not end. Each position is
    // computed from k rather than added up, so rounding does not accumulate: a cell of 33.3 above
    // 400 gives 367, 333 and 300.
    if (fVertDelCell > 0)
        for (int k = 1;; ++k) {
            const int y = RoundHalfEven(c.Base - k * fVertDelCell);
            if (!(y > c.PlotTop + 1))
                break;
            p.drawLine(c.PlotLeft - reach, y, c.PlotRight - 2, y);
        }
    if (fHorDelCell > 0)
        for (int k = 1;; ++k) {
            const int x = RoundHalfEven(c.PlotLeft + k * fHorDelCell);
            if (!(x < c.PlotRight - 1))
                break;
            p.drawLine(x, c.Base + reach, x, c.PlotTop);
        }
    fBuilding1.Paint(c);
    fBuilding2.Paint(c);
    fLevelSer.Paint(c);
    if (fIsNullLevel) {
        const double d = fLeftAxis.Delenie();
        int yN = 0;
        if (!c.Printed)
            yN = d == 0 ? RoundHalfEven(fTop + fVertDelCell)
                        : fTop + int(fHeight) - RoundHalfEven((fNullLevel - fLeftAxis.Minimum()) * fVertDelCell / d);
        else
            yN = d == 0 ? c.PlotTop + RoundHalfEven(fVertDelCell)
                        : c.Base - RoundHalfEven((fNullLevel - fLeftAxis.Minimum()) * fVertDelCell / d);
        p.setPen(Pen(clBlack, c.Printed ? std::max(1, RoundHalfEven(2 * c.S)) : 1, Qt::DashLine));
        p.drawLine(c.PlotLeft + 1, yN, c.Printed ? c.PlotRight - 4 : fLeft + int(fWidth) - 4, yN);
    }
    AOwner->PaintSeries(c);
    PaintLegend(c);
}

// The order decides what lies on top. On the screen both second series go first, so neither covers
// a main line; in print the series go pair by pair, and BackUch2 is painted over ForwardUch where
// they cross.
void TChartGrid::PaintSeries(TChartCanvas& c)
{
    TPezoChart& ch = *fChart;
    if (c.Printed) {
        for (TPodObrSeries* s : {&ch.ForwardUch2(), &ch.ForwardUch(), &ch.BackUch2(), &ch.BackUch()})
            s->Paint(c);
    } else {
        for (TPodObrSeries* s : {&ch.ForwardUch2(), &ch.BackUch2(), &ch.ForwardUch(), &ch.BackUch()})
            s->Paint(c);
    }
}

// The parameter is not needed, as each entry carries both its screen and its printed text. The
// colours are read from the pens and brushes at each call, so the swatches follow a change of
// them.
QList<TLegendEntry> TChartGrid::LegendEntries(bool)
{
    TPezoChart& ch = *fChart;
    return {
        {QStringLiteral("Подающая"), QString(), QStringLiteral("Подающая"), false, ch.ForwardUch().LinePen().color()},
        {QStringLiteral("Обратная"), QString(), QStringLiteral("Обратная"), false, ch.BackUch().LinePen().color()},
        {QStringLiteral("Уровень"), QStringLiteral("местности"), QStringLiteral("Местность"), true,
            ch.LevelSer().AreaBrush().color()},
        {QStringLiteral("Высота"), QStringLiteral("строения"), QStringLiteral("Строения"), true,
            Rgb(ch.Building1().Color())}};
}

void TPezoChart::PaintLegend(TChartCanvas& c)
{
    QPainter& p = *c.P;
    p.save();
    const double H = c.Printed ? c.Base - c.PlotTop : fHeight;
    // The spacing is a quarter of the height whatever the number of entries, so a variant's list
    // should have at most four. With H = 400 and the plot's top at 30 the screen's entries start
    // at 33, 133, 233 and 333.
    const double cq = H / 4;
    const int top = c.PlotTop;
    SetFont(p, 9, false, QStringLiteral("MS Sans Serif"));
    const int t = TextHeight(p);
    const QList<TLegendEntry> entries = AOwner->LegendEntries(c.Printed);
    if (!c.Printed) {
        // A grey rectangle moved by 3 pixels goes first and shows as a shadow beside the box drawn
        // over it.
        p.setPen(Pen(clGray, 1));
        p.setBrush(Rgb(clGray));
        OutlineRect(p, 8, top + 3, 83, top + int(H) + 3);
        p.setPen(Pen(clBlack, 1));
        p.setBrush(Rgb(fLegendColor));
        OutlineRect(p, 5, top, 80, top + int(H));
    } else {
        p.setPen(Pen(clBlack, 1));
        p.setBrush(Qt::white);
        OutlineRect(p, RoundHalfEven(5 * c.S), top, RoundHalfEven(80 * c.S), c.Base);
    }
    const int first = c.Printed ? top + RoundHalfEven(3 * c.V) : top + 3;
    // 85 is the sum of the box's edges 5 and 80, so (85 - width) / 2 centres a text between them:
    // one 45 wide runs from 20 to 65, 15 pixels from each edge.
    const int boxWidth = c.Printed ? RoundHalfEven(85 * c.S) : 85;
    const int x1 = c.Printed ? RoundHalfEven(25 * c.S) : 25, x2 = c.Printed ? RoundHalfEven(60 * c.S) : 60;
    for (int i = 0; i < entries.size(); ++i) {
        const TLegendEntry& e = entries[i];
        const int y = i == 0 ? first : RoundHalfEven(first + i * cq);
        p.setPen(Qt::black);
        const QString& text = c.Printed ? e.Printed : e.Text;
        TextOut(p, (boxWidth - TextWidth(p, text)) / 2, y, text);
        if (!c.Printed && !e.Second.isEmpty())
            TextOut(p, (85 - TextWidth(p, e.Second)) / 2, y + t, e.Second);
        int y1 = 0, y2 = 0;
        // Printed entries have a single line of text, so LowSwatch counts only on the screen,
        // where it moves the swatch down by one more line.
        if (c.Printed) {
            y1 = RoundHalfEven(top + t + 5 * c.V + i * cq);
            y2 = RoundHalfEven(top + t + 10 * c.V + i * cq);
        } else if (!e.LowSwatch) {
            y1 = RoundHalfEven(top + t + 5 + i * cq);
            y2 = RoundHalfEven(top + t + 10 + i * cq);
        } else {
            y1 = RoundHalfEven(i * cq + top + 2 * t + 5);
            y2 = RoundHalfEven(i * cq + top + 2 * t + 10);
        }
        p.setPen(QPen(e.Colour, 1));
        p.setBrush(e.Colour);
        OutlineRect(p, x1, y1, x2, y2);
    }
    p.restore();
}

// ---------------------------------------------------------------------------------------------
// The table's panel

void TChartGrid::PaintBottom(QPainter& p)
{
    QWidget* bottom = fBottomPanel;
    // The background is filled even while painting is off, so the panel does not show stale
    // content.
    p.fillRect(bottom->rect(), Rgb(fColor));
    if (!fCanPaint)
        return;
    TPezoGridControl* grid = fGrid->Grid();
    const int t = grid->y(), r = fGrid->DefaultRowHeight();
    const int left = fChart->Left();
    p.setPen(Pen(clGray, 1));
    p.setBrush(Rgb(clGray));
    OutlineRect(p, 8, t + 5, grid->width() + left + 5, t + grid->height() + 5);
    p.save();
    p.setClipRect(
        QRect(QPoint(left - 129, t - 1), QPoint(bottom->width() - fChart->Right() - 1, t + grid->height() - 1)));
    SetFont(p, 8);
    // The caption column's width is the plot's left margin, measured for a narrower face than
    // the one at hand: where a caption is too wide for it, the column's captions take the
    // smaller size in which each fits.
    const auto room = [&](int k) {
        // k is the position among the visible rows, not the row number. Each row takes its height
        // and one pixel for a line: with r = 19 the room of k = 2 runs from t + 40 to t + 59.
        return QRect(QPoint(left - 126, t + k * r + k), QPoint(left - 3, t + (k + 1) * r + k));
    };
    const int flags = int(Qt::AlignRight | Qt::AlignTop);
    QFont captions = p.font();
    // The font found for one row is the starting font for the next, so the size can go down from
    // row to row. All rooms are equally large, so room(0) serves for each.
    for (int row = 0; row < TPezoGrid::RowCount; ++row)
        if (fGrid->RowVisible(row))
            captions = FontToFit(fGrid->RowCaption(row, false), captions, room(0), flags, kLeastCaptionSize);
    p.setFont(captions);
    int k = 0;
    for (int row = 0; row < TPezoGrid::RowCount; ++row) {
        if (!fGrid->RowVisible(row))
            continue;
        p.setPen(Pen(clGray, 1));
        p.setBrush(Rgb(kCaptionBox));
        // Neighbouring boxes share their border row: with r = 19 the first ends on t + 19 and the
        // second begins there.
        OutlineRect(p, left - 128, t + k * r + k - 1, left, t + (k + 1) * r + k + 1);
        const QString cap = fGrid->RowCaption(row, false);
        p.setPen(Qt::black);
        TextOut(p, left - TextWidth(p, cap) - 3, t + k * r + k + 2, cap);
        NotePaintedText({cap, captions, room(k), flags, "chart grid"});
        ++k;
    }
    p.restore();
}

// ---------------------------------------------------------------------------------------------
// Print

void TChartGrid::Print(QPaintDevice& device, bool onPrint)
{
    const QString route = RouteCaption();
    const int W = device.width(), Hp = device.height();
    QPainter p;
    // Nothing has been changed yet at this point, so a device that cannot be opened needs no
    // repaint.
    if (!p.begin(&device))
        return;
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f(QStringLiteral("Arial"));
    // A fortieth of the page's height, 50 pixels for 2000, and at least 1 because Qt rejects a
    // pixel size of 0.
    f.setPixelSize(std::max(1, int(std::trunc(Hp / 100.0 * 5 / 2))));
    p.setFont(f);
    p.setPen(Qt::black);
    const int fh = p.fontMetrics().height();
    const QString title = PrintTitle();
    TextOut(p, (W - TextWidth(p, title)) / 2, 5, title);
    f.setBold(true);
    p.setFont(f);
    TextOut(p, (W - TextWidth(p, route)) / 2, fh + 5, route);
    const int header = 2 * fh + 5;
    SetFont(p, 8, true);
    const QString stamp = QStringLiteral("Распечатано: ") + PrintedDate();
    TextOut(p, W - TextWidth(p, stamp), 1, stamp);
    SetFont(p, 8, false);
    TextOut(p, 1, 1, QStringLiteral("Ведомир"));

    int rowHeight = 0, rows = 0;
    // The table comes first, since the height of its rows decides how much of the page PrintChart
    // has for the graph.
    PrintTable(p, W, Hp, rowHeight, rows);
    TChartCanvas c;
    c.P = &p;
    c.Printed = true;
    c.OnPrinter = onPrint;
    PrintChart(c, W, Hp, header, rowHeight, rows);
    p.end();
    // PrintChart leaves the plot's sizes and cells in page pixels, so the screen's must be
    // computed again.
    RepaintAll();
}

void TChartGrid::PrintTable(QPainter& p, int W, int Hp, int& rowHeight, int& rows)
{
    QFont f = p.font();
    f.setPointSizeF(8);
    p.setFont(f);
    const int th = TextHeight(p);
    const int pr = th + RoundHalfEven(0.1 * th);
    const int n = fGrid->VisibleRows();
    rowHeight = pr;
    rows = n;
    // The same scale as c.S in PrintChart; the two must stay equal for the columns to stand under
    // their segments.
    const double s = double(W) / std::max(1, width());
    TPezoGridControl* grid = fGrid->Grid();
    const int q0 = RoundHalfEven(s * fChart->Left());
    const int e = int(std::trunc(2 * s));
    // The table is laid out from the page's bottom edge: with Hp = 2000, three rows of 55 and e =
    // 4 it runs from 1831 to 1996.
    const int yT = Hp - n * pr - e, yB = Hp - e;
    p.setPen(QPen(Qt::black, 1));
    p.fillRect(QRect(QPoint(1, yT), QPoint(q0 - 1, yB - 1)), Rgb(kPrintCaptionBox));
    p.drawLine(1, yT, 1, yB);
    p.drawLine(q0, yT, q0, yB);
    int x = q0;
    for (int col = 0; col < grid->ColCount(); ++col) {
        const int cw = RoundHalfEven(grid->ColWidth(col) * s);
        int k = 0;
        for (int row = 0; row < TPezoGrid::RowCount; ++row) {
            if (!fGrid->RowVisible(row))
                continue;
            const int yk = Hp - (n - k) * pr - e;
            // Captions are drawn along with the first column, so a table without columns prints
            // none.
            if (col == 0) {
                const QString cap = fGrid->RowCaption(row, true);
                p.setPen(Qt::black);
                TextOut(p, q0 - TextWidth(p, cap) - 15, yk, cap, Rgb(kPrintCaptionBox));
            }
            const QString text = grid->Cell(col, row);
            const int tw = TextWidth(p, text);
            if (tw < cw) {
                p.setPen(Qt::black);
                TextOut(p, x + (cw - tw) / 2, yk, text);
            } else {
                p.fillRect(QRect(QPoint(x - 1, yk), QPoint(x + cw, yk + pr)), Rgb(kPrintTooNarrow));
            }
            ++k;
        }
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(x + cw, yT, x + cw, yB);
        // The added s is the scaled line between two columns. With s = 3 a column 79 wide that
        // starts at 390 becomes 237, and the next starts at 630, which is the screen's 210 times
        // 3.
        x = RoundHalfEven(x + cw + s);
    }
    p.setPen(QPen(Qt::black, 1));
    // Runs to n inclusive, as n rows have n + 1 lines. By now x is the table's right edge, so this
    // has to follow the columns.
    for (int k = 0; k <= n; ++k) {
        const int y = Hp - k * pr - e;
        p.drawLine(1, y, x, y);
    }
}

void TChartGrid::PrintChart(TChartCanvas& c, int W, int Hp, int header, int rowHeight, int rows)
{
    QPainter& p = *c.P;
    TPezoChart& ch = *fChart;
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    c.S = double(W) / std::max(1, width());
    // Plot and bottom margin share the height left by header and table. With Hp = 2000, three rows
    // of 55 and a header of 105, 1720 remain; for a plot of 390 and a margin of 40 the scale is 4,
    // so the plot ends at 1670 and 160 are left for the bottom axis.
    c.V = double(Hp - rows * rowHeight - header - 10) / std::max(1.0, ch.fHeight + ch.fBottom);
    const int left = RoundHalfEven(ch.fLeft * c.S);
    const int top = header + 5;
    const int right = RoundHalfEven(c.S * (ch.fLeft + ch.fWidth));
    const int bottom = RoundHalfEven(ch.fHeight * c.V) + top;
    OutlineRect(p, left, top, right, bottom);
    // Only now may the screen's sizes be replaced, because the scale and the edges above were
    // computed from them. CalcCells must follow, so that the axes, the grid and the points are
    // mapped in page pixels.
    ch.fWidth = right - left;
    ch.fHeight = bottom - top;
    ch.CalcCells();
    c.PlotLeft = left;
    c.PlotTop = top;
    c.PlotRight = right;
    c.Base = bottom;
    ch.Draw(c);
}
