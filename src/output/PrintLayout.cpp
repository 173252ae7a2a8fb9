/*
 * Chooses the objects to print, divides the scheme into sheets and paints them. Collect fills the
 * arrays' operation buffers and sets the origin, CalcBorder measures those objects relative to it,
 * CalcFactor derives device pixels per scheme unit from the printer set in SetPrinter, and
 * UpdateSheetGrid combines bounds, factor and sheet size into columns and rows. The order matters,
 * since each step reads fields left by earlier ones. PaintSheet computes the scroll of one sheet
 * and hands the drawing to PaintObjects. Because the operation buffers are shared with the
 * selection, Restore must follow when printing ends.
 */
#include "output/PrintLayout.h"

#include "platform/core/Rounding.h"
#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/PaintCull.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/objects/BgndLists.h"
#include "scheme/objects/BgndObj.h"
#include "scheme/objects/SchemObject.h"
#include "scheme/objects/VectPodl.h"
#include "scheme/view/BgndGrid.h"

#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The running minimum starts far beyond any scheme coordinate.
constexpr float kNoMinimum = 1e11f;
// The printed objects' top edge lies this far below the origin: room for the contour caption.
constexpr float kTopMargin = 40;

// What a kind needs to be printed.
struct TKindRule
{
    TObjType Kind;
    bool (*Network)(const TPrintChoice& c); // the active network's condition
    bool NeedsVisible;
    bool Networked; // lowers the origin and counts as found; else a drawing object
};

bool Always(const TPrintChoice&)
{
    return true;
}
bool HeatOrAll(const TPrintChoice& c)
{
    // Also true for a negative base, unlike HeatOrWater, whose range starts at 0.
    return c.NetworkBase < 2;
}
bool HeatOrWater(const TPrintChoice& c)
{
    return c.NetworkBase >= 0 && c.NetworkBase <= 2;
}
bool Water(const TPrintChoice& c)
{
    return c.NetworkBase == 2;
}
bool Drain(const TPrintChoice& c)
{
    return c.NetworkBase == 3;
}
bool NotDrain(const TPrintChoice& c)
{
    return c.NetworkBase != 3;
}
// The exact opposite of OneNetwork, so obKanal and obTruba are not collected in the same print;
// the two label conditions below are split by the same test.
bool AllNetworks(const TPrintChoice& c)
{
    return c.NetworkId == 0;
}
bool OneNetwork(const TPrintChoice& c)
{
    return c.NetworkId != 0;
}
bool PipeLabels(const TPrintChoice& c)
{
    return c.NetworkId != 0 && c.PipeLabels;
}
bool SectionLabels(const TPrintChoice& c)
{
    return c.NetworkId == 0 && c.PipeLabels;
}

// The first flag of a row is NeedsVisible, the second Networked; where the first is false, hidden
// objects are printed too. Collect follows this table while painting follows PrintPaintOrder, so a
// new kind has to be entered in both to appear on paper.
const TKindRule kRules[] = {
    {obKadastr, Always, true, false},
    {obLine, Always, true, false},
    {obTxt, Always, true, false},
    {obKotel, HeatOrAll, false, true},
    {obCTP, HeatOrAll, false, true},
    {obPNS, HeatOrWater, true, true},
    {obReservuar, Water, true, true},
    {obDrClear, Drain, true, true},
    {obPotr, Always, true, true},
    {obKanal, AllNetworks, true, true},
    {obTruba, OneNetwork, true, true},
    {obTKam, NotDrain, false, true},
    {obUsel, OneNetwork, true, true},
    {obZad, HeatOrWater, true, true},
    {obRegul, HeatOrWater, true, true},
    {obPeremuchka, HeatOrWater, true, true},
    {obSchetchik, HeatOrWater, true, true},
    {obShaiba, HeatOrWater, true, true},
    {obPozhGidr, Water, true, true},
    {obDrKolodec, Drain, true, true},
    {obPipeLab, PipeLabels, true, true},
    {obUchLab, SectionLabels, true, true},
    {obGeoLab, Always, false, true},
};

// The kinds whose objects widen the sheet grid.
const TObjType kBorderKinds[] = {obKotel, obCTP, obPNS, obReservuar, obPotr, obKanal, obTruba, obTKam, obUsel, obZad,
    obRegul, obDrKolodec, obDrClear};

bool InArea(TSchemObject& o, TObjType kind, const TPrintChoice& c)
{
    if (!c.Selected && !c.CurrentKontur)
        return true;
    // Texts are taken whatever their contour when the current contour is printed.
    if (kind == obTxt && c.CurrentKontur)
        return true;
    // With both restrictions set, an object needs to meet just one of them.
    return (c.Selected && o.IsSelected()) || (c.CurrentKontur && o.IdKontur() == c.Kontur);
}

// Lowers the minimum to the object's left point and its caption's corner.
void LowerMinimum(TSchemObject& o, float& minX, float& minY)
{
    const TRealPoint p = o.LeftPoint();
    minX = std::min(minX, p.X);
    minY = std::min(minY, p.Y);
    if (const auto* cap = dynamic_cast<const ICapObject*>(&o)) {
        const double x = double(o.Xo()) + cap->GetxCap();
        const double y = double(o.Yo()) + cap->GetyCap();
        // A caption offset matters only when negative, as only then does the caption start before
        // the object's own point: Xo 100 with an offset of -30 gives 70.
        if (cap->GetxCap() < 0 && x < minX)
            minX = float(x);
        if (cap->GetyCap() < 0 && y < minY)
            minY = float(y);
    }
}

// Cuts towards zero and clamps first, because converting a double outside the int range is
// undefined in C++. The negated comparison also catches NaN, which becomes INT_MIN.
int TruncToInt(double v)
{
    if (!(v > double(INT_MIN)))
        return INT_MIN;
    if (!(v < double(INT_MAX)))
        return INT_MAX;
    return int(std::trunc(v));
}

// A font of a height in pixels of the device painted on.
QFont PixelFont(const QString& family, int pixels, bool bold = false)
{
    QFont f(family.isEmpty() ? QStringLiteral("Arial") : family);
    f.setPixelSize(std::max(1, pixels));
    f.setBold(bold);
    return f;
}

// Paints the text on a white box so that the drawing beneath does not show through. The metrics
// are taken for the painter's device, which makes the box match the text at the printer's
// resolution.
void DrawOpaqueText(QPainter& p, int x, int y, const QString& text, const QFont& font, const QColor& color)
{
    p.setFont(font);
    const QFontMetrics fm(font, p.device());
    const QRect r(x, y, fm.horizontalAdvance(text) + 2, fm.height());
    p.fillRect(r, Qt::white);
    p.setPen(color);
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop, text);
}

} // namespace

const std::vector<TObjType>& PrintPaintOrder()
{
    // Later kinds cover earlier ones, so the drawing objects come first and the labels last.
    static const std::vector<TObjType> order = {obLine, obKadastr, obTxt, obPotr, obKotel, obCTP, obPNS, obReservuar,
        obDrClear, obKanal, obTruba, obTKam, obUsel, obZad, obRegul, obPeremuchka, obSchetchik, obShaiba, obPozhGidr,
        obDrKolodec, obPipeLab, obUchLab, obGeoLab};
    return order;
}

void TPrintLayout::SetPrinter(int dpi, int pageWidth, int pageHeight)
{
    // A resolution below 1 is replaced by 600, which keeps the factor from becoming zero. The page
    // loses 200 pixels in each direction, so a width of 4960 leaves 4760, and the lower limit of 1
    // protects the divisions in UpdateSheetGrid.
    fDpi = dpi < 1 ? 600 : dpi;
    fSheetWidth = std::max(1, pageWidth - 200);
    fSheetHeight = std::max(1, pageHeight - 200);
}

bool TPrintLayout::Collect(const TPrintChoice& choice)
{
    // The buffers are emptied first, since whatever they hold afterwards is measured and painted
    // as part of the print.
    ClearOpersAll();
    fPrinted.assign(ObjTypeCount, {});
    fOriginX = 0;
    fOriginY = 0;
    float minX = kNoMinimum;
    float minY = kNoMinimum;
    const bool wholeScheme = !choice.Selected && !choice.CurrentKontur;
    bool found = false;
    for (const TKindRule& rule : kRules) {
        const TSchemArrayAccess* a = RegisteredSchemArray(rule.Kind);
        if (!a || !a->ElementToOper || !rule.Network(choice))
            continue;
        const int n = a->Length();
        for (int i = 0; i < n; ++i) {
            TSchemObject* o = a->ObjectAt(i);
            if (!o || !InArea(*o, rule.Kind, choice) || (rule.NeedsVisible && !o->IsVisible()))
                continue;
            a->ElementToOper(i);
            std::vector<bool>& printed = fPrinted[std::size_t(rule.Kind)];
            // The flags are sized at the first hit, so an empty vector means that no object of the
            // kind was collected.
            if (printed.empty())
                printed.resize(std::size_t(n));
            printed[std::size_t(i)] = true;
            // When only a selection or a contour is printed, drawing objects are collected but do
            // not move the origin.
            if (rule.Networked || wholeScheme)
                LowerMinimum(*o, minX, minY);
            // Drawing objects alone do not make a print: a scheme with nothing but lines and texts
            // returns false.
            found = found || rule.Networked;
        }
    }
    fFound = found;
    // The underlay objects are taken whole, without regard to the selection or the contour.
    if (found && choice.UnderlayObjects) {
        EnsureUnderlayLists();
        for (int k = 0; k < kBgndListCount; ++k) {
            for (TBgndObj* o : BgndObjs[std::size_t(k)]) {
                if (o)
                    BgndOperObjs[std::size_t(k)].append(o);
            }
        }
    }
    // An object exactly on an axis leaves the scheme where it is.
    if (found && minX != 0 && minY != 0) {
        // With minima of 120 and 300 the origin becomes 120 and 260, which puts the topmost point
        // 40 units below the sheet's top edge.
        fOriginX = minX;
        fOriginY = double(minY - kTopMargin);
    }
    return found;
}

void TPrintLayout::Restore()
{
    fOriginX = 0;
    fOriginY = 0;
    fFound = false;
    fPrinted.clear();
    // The operation buffers were the selection's before the print took them.
    FillOpersAll();
}

void TPrintLayout::CalcBorder()
{
    // The bounds start inverted, so the first rectangle replaces them. Values left at INT_MAX and
    // INT_MIN mean that nothing was measured, and MoveOrigin and UpdateSheetGrid test for that.
    fMinX = INT_MAX;
    fMinY = INT_MAX;
    fMaxX = INT_MIN;
    fMaxY = INT_MIN;
    if (!fFound)
        return;
    for (TObjType kind : kBorderKinds) {
        const TSchemArrayAccess* a = RegisteredSchemArray(kind);
        if (!a || !a->OperLength)
            continue;
        const int n = a->OperLength();
        for (int i = 0; i < n; ++i) {
            TSchemObject* o = a->OperObjectAt(i);
            if (!o)
                continue;
            const TIntRect r = o->GetRect();
            // Bounds are kept relative to the origin, so any later change of the origin has to
            // shift them too, as MoveOrigin does.
            fMinX = std::min(fMinX, RoundHalfEven(r.Left - fOriginX));
            fMinY = std::min(fMinY, RoundHalfEven(r.Top - fOriginY));
            fMaxX = std::max(fMaxX, RoundHalfEven(r.Right - fOriginX));
            fMaxY = std::max(fMaxY, RoundHalfEven(r.Bottom - fOriginY));
        }
    }
}

void TPrintLayout::CalcFactor(int prnScale, int geoDenominator, double metresPerUnit)
{
    // Dots per centimetre times 100 gives dots per metre on paper. At 600 dpi, 1:500 and one metre
    // per unit this is 600 / 2.54 * 100 / 500, about 47.24 pixels per unit. Without a denominator
    // prnScale is a percentage of the base resolution's size.
    if (geoDenominator > 0)
        fFactor = fDpi / kCmPerInch * 100 / geoDenominator * metresPerUnit;
    else
        fFactor = double(fDpi) / kBaseDpi / 100 * prnScale;
    // A zero, negative, infinite or NaN factor falls back to 100 percent; the negated test is what
    // catches NaN.
    if (!(fFactor > 0) || !std::isfinite(fFactor))
        fFactor = double(fDpi) / kBaseDpi;
}

void TPrintLayout::UpdateSheetGrid()
{
    // The sheet containing the far edge is found by truncation, and 1 is added because sheets
    // count from 1. With fMaxX 1000, a factor of 6.25 and a sheet width of 4760, 6250 / 4760 is
    // 1.31, which gives two columns.
    fCols = TruncToInt(fMaxX * fFactor / fSheetWidth) + (fMaxX == INT_MIN ? 0 : 1);
    fRows = TruncToInt(fMaxY * fFactor / fSheetHeight) + (fMaxY == INT_MIN ? 0 : 1);
    fFirstCol = TruncToInt(fMinX * fFactor / fSheetWidth) + 1;
    fFirstRow = TruncToInt(fMinY * fFactor / fSheetHeight) + 1;
    if (fMaxX == INT_MIN || fMaxY == INT_MIN) {
        // Nothing widens the grid: no sheets.
        fCols = 0;
        fRows = 0;
        fFirstCol = 1;
        fFirstRow = 1;
    }
}

void TPrintLayout::MoveOrigin(double& origin, int& min, int& max, int to)
{
    if (to == origin)
        return;
    // The same scheme points stay covered: moving the origin from 120 to 100 turns a minimum of 0
    // into 20. Unmeasured bounds are left alone, since shifting them would destroy the marks that
    // UpdateSheetGrid looks for.
    if (min != INT_MAX) {
        min = RoundHalfEven(min + origin - to);
        max = RoundHalfEven(origin + max - to);
    }
    origin = to;
    UpdateSheetGrid();
}

void TPrintLayout::MoveOriginX(int x)
{
    MoveOrigin(fOriginX, fMinX, fMaxX, x);
}

void TPrintLayout::MoveOriginY(int y)
{
    MoveOrigin(fOriginY, fMinY, fMaxY, y);
}

void TPrintLayout::PaintObjects(QPainter& p, double scale, int horzPos, int vertPos, const TIntRect& clip,
    const TSheetContent& content, bool inView) const
{
    if (!fFound)
        return;
    // The printed scheme is the live one less the origin: the origin goes into the scroll.
    const int h = RoundHalfEven(fOriginX * scale + horzPos);
    const int v = RoundHalfEven(fOriginY * scale + vertPos);
    // The raster and vector underlays take a whole percentage while the objects get the exact
    // scale: 6.254 is passed as 625 to the former.
    const int percent = RoundHalfEven(scale * 100);
    const QRect clipRect = clip.ToQRect();
    if (content.Raster) {
        p.save();
        BgndGrid.Paint(percent, p, clipRect, h, v);
        p.restore();
    }
    if (content.Vector) {
        p.save();
        VectPodl.Paint(percent, p, clipRect, h, v);
        p.restore();
    }
    if (content.UnderlayObjects) {
        p.save();
        for (const auto& list : BgndOperObjs) {
            for (TBgndObj* o : list) {
                if (o)
                    o->Paint(p, float(scale), h, v, clip, content.Mode);
            }
        }
        p.restore();
    }
    if (!content.Schem)
        return;
    TPaintView view(scale, h, v, clip);
    std::vector<int> candidates;
    for (TObjType kind : PrintPaintOrder()) {
        const TSchemArrayAccess* a = RegisteredSchemArray(kind);
        if (!a || !a->OperLength)
            continue;
        const int n = a->OperLength();
        if (n == 0)
            continue;
        // Objects may hand their pen and brush on to the next one of their array.
        p.save();
        // The candidates come in array order, which is the print list's order (collected so);
        // labels lay their tables out in a scheme window's font and are walked whole.
        const std::vector<bool>& printed = fPrinted.empty() ? std::vector<bool>() : fPrinted[std::size_t(kind)];
        // The flags are indexed like the live array, so they are used only while its length is the
        // same as when Collect sized them. If any condition fails, the whole operation buffer is
        // painted instead.
        if (inView && printed.size() == std::size_t(a->Length()) && !SchemArrayHitsBesideOrigin(kind) &&
            !WholeKindInView(kind, view) && PaintCandidates(kind, *a, view, candidates)) {
            for (int i : candidates) {
                // Candidates are picked by position from the live array, so objects that were not
                // collected must be dropped here.
                if (printed[std::size_t(i)]) {
                    if (TSchemObject* o = a->ObjectAt(i))
                        o->Paint(p, float(scale), h, v, clip, content.Mode);
                }
            }
        } else {
            for (int i = 0; i < n; ++i) {
                if (TSchemObject* o = a->OperObjectAt(i))
                    o->Paint(p, float(scale), h, v, clip, content.Mode);
            }
        }
        p.restore();
    }
}

void TPrintLayout::PaintSheet(QPainter& p, int col, int row, int w, int h, int w1, int h1, const TSheetContent& content,
    TSheetTarget target) const
{
    // Columns and rows count from 1. The scroll step w1, h1 is separate from the painted size w,
    // h, so the two may differ.
    const int horzPos = (col - 1) * w1;
    const int vertPos = (row - 1) * h1;
    const TIntRect clip {0, 0, w, h};
    p.save();
    p.setClipRect(QRect(0, 0, w, h));
    PaintObjects(p, fFactor, horzPos, vertPos, clip, content);
    if (!content.KonturCaption.isEmpty() && row == 1) {
        // Points become pixels at 72 points per inch: 12 points at 600 dpi are 100 pixels. A font
        // sized in pixels reports -1 points, which the lower limit turns into 1.
        const int pixels = RoundHalfEven(std::max(1, content.KonturFont.pointSize()) * double(fDpi) / 72);
        const int at = RoundHalfEven(fFactor * 10);
        // Each further column shifts the caption left by one sheet width, so a caption too long
        // for the first sheet continues on the next.
        DrawOpaqueText(p, at + (1 - col) * w, at, content.KonturCaption,
            PixelFont(content.KonturFont.family(), pixels, content.KonturFont.bold()), content.KonturColor);
    }
    // The border's right and bottom lines lie at w and h, just outside the clip rectangle, and
    // would be cut off if clipping stayed on.
    p.setClipping(false);
    const QString label = QString::number(row) + QStringLiteral(", ") + QString::number(col);
    if (target != TSheetTarget::MetafileGrid) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(0, 0, w, h));
        // Five points high on the printer.
        const int pixels = RoundHalfEven(5.0 * fDpi / 72);
        DrawOpaqueText(p, 1, 1, label, PixelFont(QStringLiteral("Arial"), pixels), Qt::black);
    }
    if (content.FrameWidth > 0 && target != TSheetTarget::MetafilePage) {
        // The frame width scales with the drawing but does not fall below one pixel.
        QPen pen(content.FrameColor, std::max(1, RoundHalfEven(content.FrameWidth * fFactor)), Qt::SolidLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        if (target == TSheetTarget::MetafileGrid) {
            p.drawRect(QRect(0, 0, w, h));
        } else {
            // Only the outer edges of the grid.
            if (row == 1)
                p.drawLine(0, 0, w, 0);
            // fRows and fCols come from UpdateSheetGrid, so the grid must be current before a
            // sheet is painted, or the closing edges land on the wrong sheet.
            if (row == fRows)
                p.drawLine(0, h, w, h);
            if (col == 1)
                p.drawLine(0, 0, 0, h);
            if (col == fCols)
                p.drawLine(w, 0, w, h);
        }
    }
    p.restore();
}
