/*
 * Valves, regulators, washers, jumpers, meters and water wells get their symbols and passport
 * handling here. The valve paints its own polygon; the others call PaintEquipBox, which draws the
 * frame and then calls back a function for the symbol inside or above it. GetInfo fills a passport
 * request and may add a function that takes the saved values back into the object, as new colours,
 * a kind or a stored name. Water networks open different passports for valves and regulators than
 * other networks do.
 */
#include "scheme/objects/Equipment.h"

#include "platform/core/Rounding.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/SchemColors.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemRow.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QFont>
#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <algorithm>

namespace {

const QString kCommon = ColElementCaption(ceCommon);

const QString kZadElement = ColElementCaption(obZad);
const QString kRegElement = ColElementCaption(obRegul);
const QString kShaibaElement = ColElementCaption(obShaiba);
const QString kPeremElement = ColElementCaption(obPeremuchka);
const QString kSchetElement = ColElementCaption(obSchetchik);
const QString kGidrantElement = ColElementCaption(obPozhGidr);

// The value of ActiveNetwork.Base that switches valves and regulators to their hydro passports.
constexpr int kWaterBase = 2;
// The view mode that recolours valves and regulators by their passports.
constexpr TViewModes8 kStateViewMode = 1u << 1;
// Below this scale the symbols inside the boxes of washers and jumpers, and their captions, are left out.
constexpr float kLegibleScale = 0.6f;

// Only the kind and the active object's id are filled in; the caller gets its own copy and can add
// more, as the jumper does with the window caption.
TEquipPassport PassportOf(TEquipPassport::TKind kind)
{
    TEquipPassport p;
    p.Kind = kind;
    p.IdObject = ActiveObjectId;
    return p;
}

bool HeadIsSet(const QString& text)
{
    // The comparison is made on the text: an empty string and exactly "0" mean that no head is
    // set, and any other text counts as set.
    return !text.isEmpty() && text != QStringLiteral("0");
}

} // namespace

// ---------------------------------------------------------------------------------------
// TZadvizhka

TPixList TZadvizhka::ValveOutline()
{
    // The order of the points makes the shape. The side from (0, 9) to (9, 0) and the closing side
    // from (9, 9) to (0, 0) cross at (4.5, 4.5), which gives two triangles; listing the corners
    // around the box would give a plain square.
    return {{0, 0}, {0, 9}, {9, 0}, {9, 9}};
}

TZadvizhka::TZadvizhka()
{
    fObjType = obZad;
    fIsPolygon = true;
    // Every new valve has the standard outline from the start, so it can be drawn and hit before
    // anything else sets its vertices.
    fPix = ValveOutline();
    fIdNetwork = ActiveNetwork.Id;
    TakeElementColors(*this, kZadElement);
}

TZadvizhka::~TZadvizhka() = default;

bool TZadvizhka::HitTest(int X, int Y, int Scale)
{
    // The two triangles alone hold next to no pixel at a small zoom and none on the line where
    // they touch, which is where the pipe runs: the whole box answers, at least one pixel of
    // it however small the zoom.
    const TIntRect r = GetRect();
    // Scale is a percentage here, unlike the factor that Paint receives: 100 means full size.
    const double sc = Scale / 100.0;
    const auto span = [sc](int from, int to, int at) {
        int a = RoundHalfEven(from * sc);
        int b = RoundHalfEven(to * sc);
        // Both edges can round to the same pixel and leave nothing to hit. For edges 100 and 109
        // at 5 percent both give 5, so the middle, 104.5 * 0.05 = 5.225, is rounded to 5 and the
        // span becomes the single pixel 5.
        if (b <= a) {
            a = RoundHalfEven((from + to) / 2.0 * sc);
            b = a + 1;
        }
        // The upper end is excluded: edges 100 and 109 at full size answer for 100 to 108.
        return at >= a && at < b;
    };
    return span(r.Left, r.Right, X) && span(r.Top, r.Bottom, Y);
}

bool TZadvizhka::Paint(
    QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR, TObjPaintMode ObjPaintMode)
{
    // A valve in XOR drawing skips the view test, because the second drawing that takes the
    // outline away must not be dropped when the first was made.
    if (!CanPaint() || !IsVisible() || !(fXorPaint || IsInView(HorzPos, VertPos, ClipR, Scale)))
        return false;
    const QPolygon pts = EquipScreenPolygon(fPix, fXo, fYo, Scale, HorzPos, VertPos);
    const TEquipColors c = EquipPaintColors(*this, ObjPaintMode, kZadElement, zadBorderBW, zadBgndBW);
    PaintEquipPolygon(Cnv, pts, fXorPaint, ColorToQColor(c.Pen), ColorToQColor(c.Brush));

    if (fOnWay && !pts.isEmpty())
        DrawWayFlag(Cnv, pts.first().x(), pts.first().y());
    // The caption is left out while the outline is drawn in XOR.
    if (!fXorPaint)
        PaintCaption(Cnv, HorzPos, kEquipCaptionMinScale, ObjPaintMode, ClipR, VertPos, Scale);
    return true;
}

void TZadvizhka::GetInfo()
{
    const bool heat = ActiveNetwork.Base != kWaterBase;
    const TEquipPassport p = PassportOf(heat ? TEquipPassport::TKind::ZadDat : TEquipPassport::TKind::ZadHydroDat);
    // On a water network this stays empty, so a saved passport changes nothing in the valve's
    // colours.
    TEquipAfterSave afterSave;
    if (heat)
        afterSave = [this](const TEquipPassport& r) {
            // Outside the state view mode the valve keeps the colours it has.
            if (!(ZadViewModes & kStateViewMode))
                return;
            // The mixed state is the default and the tests run in order of weight. InfoZad wins
            // over both counts; 0 and 0 give zadOpen; 1 and 2 give zadClose; 1 and 0 match no test
            // and stay zadOpenClose.
            int row = zadOpenClose;
            if (r.InfoZad)
                row = zadInfo;
            else if (r.ZakrP == 0 && r.ZakrO == 0)
                row = zadOpen;
            else if (r.ZakrP >= 1 && r.ZakrO >= 1)
                row = zadClose;
            const TColor col = SchemElementColor(kZadElement, row);
            // Border and fill take the same colour, so the whole symbol shows the state.
            fColBorder = col;
            fColBgnd = col;
        };
    RunEquipPassport(*this, p, afterSave);
}

// ---------------------------------------------------------------------------------------
// TRegul

TRegul::TRegul() : TEquipFixed(obRegul, 20, 20, kRegElement) {}

TRegul::~TRegul() = default;

bool TRegul::Paint(
    QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR, TObjPaintMode ObjPaintMode)
{
    return PaintEquipBox(Cnv, Scale, HorzPos, VertPos, ClipR, ObjPaintMode, {kRegElement, regBorderBW, regBgndBW},
        [&](const TEquipBox& b, const TEquipColors&) {
            // The letters are half as high as the 20-unit box: 10 pixels at scale 1 and 6 at the
            // limit of 0.6.
            const int height = RoundHalfEven(Scale * 10.0);
            // A pixel size must be above zero for QFont, so the height is tested before the font
            // is made.
            if (fXorPaint || Scale < kLegibleScale || height <= 0)
                return;
            // The choice follows the order of EquipPaintColors, but has no case for editing, and
            // in the active contour it takes the sign's own row instead of the border colour.
            TColor sign = 0;
            if (ObjPaintMode == opmPrintBW)
                sign = SchemElementColor(kRegElement, regBorderBW);
            else if (ShowsSelection(ObjPaintMode))
                sign = SchemElementColor(kCommon, rowSelBorder);
            else if (fIdKontur == ActiveKontur.Id || ParamSet.ViewAllKonturs)
                sign = SchemElementColor(kRegElement, regZnak);
            else
                sign = SchemElementColor(kCommon, rowOutBorder);
            QFont f(QStringLiteral("Arial"));
            f.setPixelSize(height);
            f.setBold(false);
            f.setItalic(false);
            Cnv.setFont(f);
            Cnv.setPen(ColorToQColor(sign));
            Cnv.setBackgroundMode(Qt::TransparentMode);
            // QRect takes its second point as included, so one is subtracted from the excluded
            // right and bottom edges to centre the text in the full box.
            Cnv.drawText(QRect(QPoint(b.Left, b.Top), QPoint(b.Right - 1, b.Bottom - 1)),
                Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("РД"));
        });
}

void TRegul::GetInfo()
{
    const bool heat = ActiveNetwork.Base != kWaterBase;
    const TEquipPassport p = PassportOf(heat ? TEquipPassport::TKind::RegulDat : TEquipPassport::TKind::RegulHydroDat);
    RunEquipPassport(*this, p, [this, heat](const TEquipPassport& r) {
        // The colours are touched only in the state view mode; otherwise the saved passport leaves
        // them alone.
        if (!(RegViewModes & kStateViewMode))
            return;
        // On a heat network either head is enough: "0" and "35" count as fixed. On a water network
        // only FixNaporP is looked at.
        const bool fixed = HeadIsSet(r.FixNaporP) || (heat && HeadIsSet(r.FixNaporO));
        fColBorder = SchemElementColor(kRegElement, rowBorder);
        // A regulator with a fixed head gets the ordinary fill, one without it the regInfo fill.
        fColBgnd = SchemElementColor(kRegElement, fixed ? rowBgnd : regInfo);
    });
}

// ---------------------------------------------------------------------------------------
// TShaiba

TShaiba::TShaiba() : TEquipFixed(obShaiba, 14, 15, kShaibaElement) {}

TShaiba::~TShaiba() = default;

bool TShaiba::Paint(
    QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR, TObjPaintMode ObjPaintMode)
{
    // After the two black-and-white rows come the pen width, the choice of a rectangle over an
    // ellipse, and the smallest scale at which the caption is painted.
    const TFrame frame {kShaibaElement, rowBorderBW, rowBgndBW, 1, false, kLegibleScale};
    return PaintEquipBox(
        Cnv, Scale, HorzPos, VertPos, ClipR, ObjPaintMode, frame, [&](const TEquipBox& b, const TEquipColors& c) {
            if (fXorPaint || Scale < kLegibleScale)
                return;
            // Two triangles pointing at each other across the middle of the box.
            Cnv.setBrush(ColorToQColor(c.Pen));
            // At scale 1 a box from (0, 0) is 14 by 15, so mid is 7.5 and tenth 1.5. The upper
            // triangle runs from row 0 to its tip in row 6, the lower one from row 14 to its tip
            // in row 8, and row 7 stays free between them.
            const double mid = (b.Top + b.Bottom) / 2.0;
            const double tenth = (b.Bottom - b.Top) / 10.0;
            const int cx = RoundHalfEven((b.Left + b.Right) / 2.0);
            const int w = RoundHalfEven(3.0 * Scale);
            // The 1 taken off keeps the lower triangle inside the box, whose bottom edge is
            // excluded, and makes it mirror the upper one.
            const QPoint lower[] = {
                {cx, RoundHalfEven(mid + tenth) - 1}, {cx - w, b.Bottom - 1}, {cx + w, b.Bottom - 1}};
            const QPoint upper[] = {{cx, RoundHalfEven(mid - tenth)}, {cx - w, b.Top}, {cx + w, b.Top}};
            Cnv.drawPolygon(lower, 3);
            Cnv.drawPolygon(upper, 3);
        });
}

void TShaiba::GetInfo()
{
    const TEquipPassport p = PassportOf(TEquipPassport::TKind::ShaibaDat);
    // The name is copied before the passport opens, since editing can change the caption, and the
    // function below keeps its own copy to go back to.
    const QString stored = GetCaption();
    // The passport edits the three data sets; the washer stores them itself after a save. Its
    // name is in the scheme row: a refused write of that row keeps the name the server holds.
    RunEquipPassport(*this, p, [this, stored](const TEquipPassport&) {
        TDm* dm = RequireDataModule();
        // Each data set is stored on its own: a refusal shows a message and the loop goes on to
        // the next, so one save can bring up to three messages.
        for (TClientDataSet* ds : {dm->cdsSchema, dm->cdsPotrInfo, dm->cdsUchastki}) {
            bool written = false;
            // A remote error is swallowed here and leaves written false, so it is reported in the
            // same way as updates that come back with errors.
            try {
                // Post is for a record still being edited or inserted; in other states there is
                // nothing to post and the pending updates are sent at once.
                if (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert)
                    ds->Post();
                // With -1 the number of errors does not stop the update, and a result of zero
                // means that every change was accepted.
                written = ds->ApplyUpdates(-1) == 0;
            } catch (const ERemoteError&) {}
            if (written)
                continue;
            ShowMessageBox(QStringLiteral("Проблемы при записи объекта Магистральная шайба"));
            // Only the scheme row carries the name, so a refusal of the other two sets leaves the
            // caption as edited.
            if (ds == dm->cdsSchema)
                SetCaption(stored);
        }
    });
}

// ---------------------------------------------------------------------------------------
// TPeremuchka

TPeremuchka::TPeremuchka() : TEquipFixed(obPeremuchka, 14, 14, kPeremElement) {}

TPeremuchka::~TPeremuchka() = default;

bool TPeremuchka::Paint(
    QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR, TObjPaintMode ObjPaintMode)
{
    const TFrame frame {kPeremElement, rowBorderBW, rowBgndBW, 1, false, kLegibleScale};
    return PaintEquipBox(
        Cnv, Scale, HorzPos, VertPos, ClipR, ObjPaintMode, frame, [&](const TEquipBox& b, const TEquipColors& c) {
            if (fXorPaint || Scale < kLegibleScale)
                return;
            // Two bars across the box joined by a dashed line down its middle.
            const double d = 3.0 * Scale;
            // The line grows with the zoom, 2 pixels at scale 2, and never falls below one pixel.
            const int w = std::max(1, RoundHalfEven(Scale));
            const int cx = RoundHalfEven((b.Left + b.Right) / 2.0);
            // The bars stand 3 units in from the edges. For a 14 by 14 box at (0, 0) and scale 1
            // they run from x = 3 to 11 at y = 3 and y = 11, with the dashed line at x = 7.
            const int x1 = RoundHalfEven(b.Left + d);
            const int x2 = RoundHalfEven(b.Right - d);
            const int y1 = RoundHalfEven(b.Top + d);
            const int y2 = RoundHalfEven(b.Bottom - d);
            // The pens set here need no resetting, because PaintEquipBox restores the painter
            // after the symbol.
            Cnv.setPen(QPen(ColorToQColor(c.Pen), w, Qt::SolidLine));
            Cnv.drawLine(x1, y1, x2, y1);
            Cnv.drawLine(x1, y2, x2, y2);
            Cnv.setPen(QPen(ColorToQColor(c.Pen), w, Qt::DashLine));
            Cnv.drawLine(cx, y1, cx, y2);
        });
}

void TPeremuchka::GetInfo()
{
    TEquipPassport p = PassportOf(TEquipPassport::TKind::PeremDat);
    // The window title carries the caption as it stands when the passport is opened.
    p.WindowCaption = QStringLiteral("Перемычка: ") + fCap;
    RunEquipPassport(*this, p);
}

// ---------------------------------------------------------------------------------------
// TSchetchik

TSchetchik::TSchetchik() : TEquipFixed(obSchetchik, 12, 12, kSchetElement) {}

TSchetchik::~TSchetchik() = default;

bool TSchetchik::Paint(
    QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR, TObjPaintMode ObjPaintMode)
{
    return PaintEquipBox(Cnv, Scale, HorzPos, VertPos, ClipR, ObjPaintMode,
        {kSchetElement, rowBorderBW, rowBgndBW, 1, true}, [&](const TEquipBox& b, const TEquipColors&) {
            // The limit is strict: at exactly 0.8 the circle is still empty.
            if (Scale <= 0.8f)
                return;
            // A chevron pointing along the pipe; drawn while rubber-banding too.
            const int W = b.Right - b.Left;
            const int H = b.Bottom - b.Top;
            // The sides are cut in thirds. A 12 by 12 box at (0, 0) gives 4 and 4, so the line
            // goes (4, 4), (8, 6), (4, 8): open on the left with its tip on the right.
            const int cw = RoundHalfEven(W / 3.0);
            const int ch = RoundHalfEven(H / 3.0);
            const QPoint chevron[] = {{b.Left + cw, b.Top + ch}, {b.Left + W - cw, RoundHalfEven(b.Top + H / 2.0)},
                {b.Left + cw, b.Top + H - ch}};
            Cnv.drawPolyline(chevron, 3);
        });
}

void TSchetchik::GetInfo()
{
    RunEquipPassport(*this, PassportOf(TEquipPassport::TKind::SchetDat));
}

// ---------------------------------------------------------------------------------------
// TPozhGidr

TPozhGidr::TPozhGidr() : TEquipFixed(obPozhGidr, 14, 14, kGidrantElement) {}

TPozhGidr::~TPozhGidr() = default;

bool TPozhGidr::Paint(
    QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR, TObjPaintMode ObjPaintMode)
{
    return PaintEquipBox(Cnv, Scale, HorzPos, VertPos, ClipR, ObjPaintMode,
        {kGidrantElement, rowBorderBW, rowBgndBW, 2, true}, [&](const TEquipBox& b, const TEquipColors& c) {
            // A plain well, tipKolodec, is only the circle. This symbol has no scale limit and is
            // drawn in XOR as well.
            if (fTip != tipGidrant && fTip != tipKolonka)
                return;
            // The upright above the circle: a hydrant's cap or a standpipe's bar and spout.
            const double s = Scale;
            const int cx = (b.Left + b.Right) / 2;
            const int a = RoundHalfEven(2 * s);
            // The upright rises 10 units above the box, outside its bounds. With the top at 20, cx
            // at 7 and scale 1 it ends at y = 10 and mid is 13; the hydrant's cap is then (5, 13),
            // (7, 10), (9, 13), and the standpipe has a bar from x = 5 to 9 and a spout from 7 to
            // 11.
            const int top = RoundHalfEven(b.Top - 10 * s);
            const int mid = RoundHalfEven(b.Top - 7 * s);
            Cnv.drawLine(cx, b.Top, cx, top);
            if (fTip == tipGidrant) {
                Cnv.setBrush(ColorToQColor(c.Pen));
                const QPoint cap[] = {{cx - a, mid}, {cx, top}, {cx + a, mid}};
                Cnv.drawPolygon(cap, 3);
            } else {
                Cnv.drawLine(cx - a, top, cx + a, top);
                Cnv.drawLine(cx, mid, RoundHalfEven(cx + 4 * s), mid);
            }
        });
}

void TPozhGidr::GetInfo()
{
    const TEquipPassport p = PassportOf(TEquipPassport::TKind::HydroKolodec);
    RunEquipPassport(*this, p, [this](const TEquipPassport& r) {
        // The passport counts kinds from 0 and the object from 1: index 1 becomes 2, tipGidrant. A
        // negative index means no choice and keeps the present kind.
        if (r.TypeIndex >= 0)
            fTip = quint8(r.TypeIndex + 1);
    });
}
