#include "scheme/arrays/PaintCull.h"

#include "platform/core/Rounding.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SpatialIndex.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/SchemServices.h"
#include "scheme/objects/Labels.h"
#include "scheme/objects/SchemAppearance.h"
#include "scheme/objects/SchemObject.h"

#include <QFont>
#include <QFontMetrics>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// Above this zoom captions are painted and count for the view test (the captioned objects'
// IsInView compares the single-precision zoom factor the same way).
constexpr double kCaptionMinScale = 0.6;
// A caption's box in the view test has a margin of 5 pixels on every side; one more for
// rounding.
constexpr double kCapMargin = 6;
// The widest glyph of the primary font bounds one character's advance; a glyph taken from a
// fallback font may be wider, hence the allowance.
constexpr double kGlyphAllowance = 1.5;
// Labels paint nothing below this zoom.
constexpr float kLabelMinScale = 0.65f;
// Pixels a label's picture can lie beyond its table and leader: the view test's margin of 2
// and the roundings of the origin and of the leader's vertices.
constexpr double kLabelMargin = 5;

// How far the captions of one kind lie beyond their objects' rectangles: the caption anchor
// (origin plus caption offset) at most Left units left of the rectangle, Right units right
// of it, and so on; the longest caption in characters.
struct TCapReach
{
    bool Built = false;
    quint64 Stamp = 0;
    quint64 Reorders = 0;
    std::size_t TakenOut = 0;
    int Length = 0;
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    qsizetype MaxChars = 0;
    // Labels: the table's largest characters and rows; whether one is not ready (in view
    // everywhere); the union of their leader boxes (GetRect) taken as scheme rectangles, as
    // the objects' own view test takes them.
    QSize Cells;
    bool Unready = false;
    double BoxLeft = std::numeric_limits<double>::max(), BoxTop = std::numeric_limits<double>::max();
    double BoxRight = std::numeric_limits<double>::lowest(), BoxBottom = std::numeric_limits<double>::lowest();
};

std::array<TCapReach, ObjTypeCount>& Reaches()
{
    static std::array<TCapReach, ObjTypeCount> reaches;
    return reaches;
}

// A label reaches from its origin by its leader's vertices (Left .. Bottom, scheme units)
// and by its table (Cells, laid out at the zoom).
void GrowLabel(TCapReach& r, TLabObject& lab)
{
    r.Unready = r.Unready || !lab.IsReady();
    for (int v = 0; v < lab.PixCount(); ++v) {
        const TRealPoint p = lab.GetRVertex(v);
        if (!std::isfinite(p.X) || !std::isfinite(p.Y)) {
            r.Unready = true;
            continue;
        }
        r.Left = std::max(r.Left, -double(p.X));
        r.Right = std::max(r.Right, double(p.X));
        r.Top = std::max(r.Top, -double(p.Y));
        r.Bottom = std::max(r.Bottom, double(p.Y));
    }
    r.Cells = r.Cells.expandedTo(lab.TableCells());
    const TIntRect b = lab.GetRect();
    r.BoxLeft = std::min(r.BoxLeft, double(b.Left));
    r.BoxTop = std::min(r.BoxTop, double(b.Top));
    r.BoxRight = std::max(r.BoxRight, double(b.Right));
    r.BoxBottom = std::max(r.BoxBottom, double(b.Bottom));
}

void GrowCaptioned(TCapReach& r, TSchemObject* o, const ICapObject* cap)
{
    TIntRect rc;
    try {
        rc = o->GetRect();
    } catch (...) {
        // No rectangle: the object is not in the index either, which then hands it out
        // everywhere; its caption is found with it.
        return;
    }
    const double ax = double(o->Xo()) + cap->GetxCap();
    const double ay = double(o->Yo()) + cap->GetyCap();
    if (!std::isfinite(ax) || !std::isfinite(ay))
        return;
    r.Left = std::max(r.Left, rc.Left - ax);
    r.Right = std::max(r.Right, ax - rc.Right);
    r.Top = std::max(r.Top, rc.Top - ay);
    r.Bottom = std::max(r.Bottom, ay - rc.Bottom);
    r.MaxChars = std::max(r.MaxChars, cap->GetCaption().size());
}

void Grow(TCapReach& r, TSchemObject* o)
{
    if (auto* lab = dynamic_cast<TLabObject*>(o))
        GrowLabel(r, *lab);
    else if (const auto* cap = dynamic_cast<const ICapObject*>(o))
        GrowCaptioned(r, o, cap);
}

void Rebuild(TCapReach& r, const TSchemArrayAccess& arr)
{
    r = TCapReach {};
    const int n = arr.Length();
    int first = 0;
    while (first < n && !arr.ObjectAt(first))
        ++first;
    if (first == n)
        return;
    // The elements of an array are of one class, so the first one tells which measure applies
    // (a cast per element and kind tried would cost more than the measure itself at a million
    // elements); without captions there is nothing to measure.
    if (dynamic_cast<TLabObject*>(arr.ObjectAt(first))) {
        for (int i = first; i < n; ++i)
            if (auto* lab = dynamic_cast<TLabObject*>(arr.ObjectAt(i)))
                GrowLabel(r, *lab);
        return;
    }
    if (!dynamic_cast<const ICapObject*>(arr.ObjectAt(first)))
        return;
    for (int i = first; i < n; ++i) {
        TSchemObject* o = arr.ObjectAt(i);
        if (const auto* cap = dynamic_cast<const ICapObject*>(o))
            GrowCaptioned(r, o, cap);
    }
}

// The reach holds for the array as it stands, at the geometry stamp given.
void MarkMeasured(TCapReach& r, const TSchemArrayAccess& arr, quint64 stamp)
{
    r.Built = true;
    r.Stamp = stamp;
    r.Reorders = arr.Reorders ? arr.Reorders() : 0;
    r.TakenOut = arr.TakenOut ? arr.TakenOut().size() : 0;
    r.Length = arr.Length();
}

// The reach of kind, brought up to date with the changes since it was last asked for.
const TCapReach& CapReach(TObjType kind, const TSchemArrayAccess& arr)
{
    TCapReach& r = Reaches()[std::size_t(kind)];
    const quint64 reorders = arr.Reorders ? arr.Reorders() : 0;
    const int length = arr.Length();
    const quint64 stamp = SchemGeometryStamp();
    static std::vector<TSchemGeometryNote> notes;
    // Elements taken out leave the reach too large, which is harmless; a reorder may mean a
    // reload, and without the notes anything may have changed.
    const std::size_t taken = arr.TakenOut ? arr.TakenOut().size() : 0;
    bool current = r.Built && arr.Reorders && arr.TakenOut && r.Reorders == reorders && taken >= r.TakenOut;
    if (current && r.Stamp != stamp) {
        current = SchemGeometryNotesSince(r.Stamp, notes);
        // A noted object is looked for where it was, or where the elements taken out since
        // have moved it; one not found there belongs to another array or is gone.
        const int shift = int(taken - r.TakenOut);
        for (std::size_t k = 0; current && k < notes.size(); ++k) {
            const TSchemGeometryNote& note = notes[k];
            if (!note.Obj) {
                current = false;
                break;
            }
            for (int d = 0; d <= shift; ++d) {
                TSchemObject* o = arr.ObjectAt(note.ArrayIndex - d);
                if (o && static_cast<const void*>(o) == note.Obj) {
                    Grow(r, o);
                    break;
                }
            }
        }
    }
    if (current) {
        for (int i = std::max(0, r.Length - int(taken - r.TakenOut)); i < length; ++i) {
            if (TSchemObject* o = arr.ObjectAt(i))
                Grow(r, o);
        }
    } else {
        Rebuild(r, arr);
    }
    MarkMeasured(r, arr, stamp);
    return r;
}

// The largest screen extent, in pixels, that a caption of kind can have at zoom s.
double CaptionExtent(TObjType kind, double s, qsizetype chars)
{
    const TObjFont lf = LabelFont(kind);
    auto extent = [&](int height, double factor) {
        if (height <= 0)
            return 0.0;
        QFont f;
        if (!lf.fName.isEmpty())
            f.setFamily(lf.fName);
        f.setPixelSize(height);
        f.setStyleStrategy(QFont::PreferQuality);
        const QFontMetrics fm(f);
        const double w = double(chars) * fm.maxWidth() * kGlyphAllowance;
        return factor * std::max(w, double(fm.height()));
    };
    return std::max(extent(lf.fSize, s), extent(lf.fMaxSize, 1.0));
}

// The object being edited may paint in XOR wherever it is.
void AddEdited(TObjType kind, const TSchemArrayAccess& arr, std::vector<int>& out)
{
    if (EditorState.ObjType() != kind)
        return;
    const int i = EditorState.ObjIndex();
    if (i >= 0 && i < arr.Length()) {
        auto at = std::lower_bound(out.begin(), out.end(), i);
        if (at == out.end() || *at != i)
            out.insert(at, i);
    }
}

// A label is in view when its table (right of and below its origin's pixel), its leader, or
// its leader's box taken as a scheme rectangle meets the clip rectangle; the tables are laid
// out in the label font at the zoom, as the labels' Paint lays them out before that test.
bool LabelCandidates(TObjType kind, const TSchemArrayAccess& arr, ISchemWindow& window, std::vector<int>& out)
{
    const float zoom = window.dScale();
    const double s = zoom;
    if (zoom < kLabelMinScale) {
        AddEdited(kind, arr, out);
        return true;
    }
    const TCapReach& r = CapReach(kind, arr);
    if (r.Unready)
        return false;
    const TIntRect clip = window.ClipR();
    const double h = window.HorzPos();
    const double v = window.VertPos();
    // The leader boxes taken as scheme rectangles near the scheme's origin: when the view
    // meets them, every label may be in view.
    if (r.BoxLeft <= r.BoxRight && (r.BoxLeft - 1) * s - h <= clip.Right + 1 &&
        (r.BoxRight + 1) * s - h >= clip.Left - 1 && (r.BoxTop - 1) * s - v <= clip.Bottom + 1 &&
        (r.BoxBottom + 1) * s - v >= clip.Top - 1)
        return false;
    const TObjFont lf = LabelFont(obPipeLab);
    const int height = std::min(RoundHalfEven(lf.fSize * s), lf.fMaxSize);
    // Captions changed since the reach was measured were laid out, which LargestCells holds.
    const QSize cells = r.Cells.expandedTo(TLabObject::LargestCells());
    double tableW = 0;
    double tableH = 0;
    if (height > 0) {
        QFont f(lf.fName);
        f.setPixelSize(height);
        const QFontMetrics fm(f);
        tableW = double(cells.width()) * fm.horizontalAdvance(QLatin1Char('0'));
        tableH = double(std::max(0, fm.height() - 1)) * cells.height();
    }
    const QSize largest = TLabObject::TableReach();
    tableW = std::max(tableW, double(largest.width()));
    tableH = std::max(tableH, double(largest.height()));
    // The picture of a label with its origin's pixel at (x0, y0) lies within
    // [x0 - left, x0 + right] x [y0 - top, y0 + bottom].
    const double left = r.Left * s + kLabelMargin;
    const double top = r.Top * s + kLabelMargin;
    const double right = std::max(tableW, r.Right * s) + kLabelMargin;
    const double bottom = std::max(tableH, r.Bottom * s) + kLabelMargin;
    if (!SpatialOriginCandidates(kind, (clip.Left + h - right) / s, (clip.Top + v - bottom) / s,
            (clip.Right + h + left) / s, (clip.Bottom + v + top) / s, out))
        return false;
    AddEdited(kind, arr, out);
    return true;
}

} // namespace

namespace {

bool Candidates(TObjType kind, const TSchemArrayAccess& arr, ISchemWindow& window, std::vector<int>& out,
    std::vector<char>* inView, std::vector<TFiledRows>* rows)
{
    out.clear();
    if (inView)
        inView->clear();
    if (rows)
        rows->clear();
    if (SchemArrayHitsBesideOrigin(kind) && SpatialIndexEnabled())
        return LabelCandidates(kind, arr, window, out);
    const float zoom = window.dScale();
    const double s = zoom;
    if (!(s > 0) || !SpatialIndexEnabled())
        return false;
    const TIntRect clip = window.ClipR();
    const double h = window.HorzPos();
    const double v = window.VertPos();
    // An object is in view when its rectangle, scaled, shifted and rounded side by side,
    // meets the clip rectangle (edges included): half a pixel of rounding on each side.
    double x1 = (clip.Left + h - 1) / s;
    double y1 = (clip.Top + v - 1) / s;
    double x2 = (clip.Right + h + 1) / s;
    double y2 = (clip.Bottom + v + 1) / s;
    if (double(zoom) > kCaptionMinScale) {
        const TCapReach& r = CapReach(kind, arr);
        {
            const double d = CaptionExtent(kind, s, r.MaxChars) + kCapMargin;
            x1 -= r.Right + d / s;
            y1 -= r.Bottom + d / s;
            x2 += r.Left + kCapMargin / s;
            y2 += r.Top + kCapMargin / s;
        }
    }
    // Most of the array in view (a small zoom): the walk over the array is the cheaper visit,
    // unless the index tells which objects are in view.
    bool over = false;
    const std::size_t limit =
        inView ? std::numeric_limits<std::size_t>::max() : std::size_t(std::max(arr.Length(), 0)) / 2;
    const TScreenView view {zoom, window.HorzPos(), window.VertPos(), clip};
    if (!SpatialViewCandidatesUpTo(kind, x1, y1, x2, y2, limit, out, over, &view, inView, rows) || over)
        return false;
    if (inView && !inView->empty()) {
        // The object in edit may paint where its rectangle is not: it is listed to test itself.
        const int edited = EditorState.ObjType() == kind ? EditorState.ObjIndex() : -1;
        const auto at = std::lower_bound(out.begin(), out.end(), edited);
        if (at != out.end() && *at == edited) {
            (*inView)[std::size_t(at - out.begin())] = 0;
        } else if (edited >= 0 && edited < arr.Length()) {
            inView->insert(inView->begin() + (at - out.begin()), 0);
            if (rows && !rows->empty())
                rows->insert(rows->begin() + (at - out.begin()), TFiledRows {0, 0});
        }
    }
    AddEdited(kind, arr, out);
    return true;
}

} // namespace

bool PaintCandidates(TObjType kind, const TSchemArrayAccess& arr, ISchemWindow& window, std::vector<int>& out)
{
    return Candidates(kind, arr, window, out, nullptr, nullptr);
}

bool PaintCandidates(TObjType kind, const TSchemArrayAccess& arr, ISchemWindow& window, std::vector<int>& out,
    std::vector<char>& inView, std::vector<TFiledRows>* rows)
{
    return Candidates(kind, arr, window, out, &inView, rows);
}

bool CaptionHitCandidates(
    TObjType kind, const TSchemArrayAccess& arr, double px, double py, double s, std::vector<int>& out)
{
    out.clear();
    if (!(s > 0) || !SpatialIndexEnabled() || !SchemArrayHitsOnCaption(kind))
        return false;
    const TCapReach& r = CapReach(kind, arr);
    // The caption's box stands right of and below its anchor's pixel (rounded), as wide and as
    // high as its text at the zoom: no more than the longest caption of the kind can reach.
    const double reach = CaptionExtent(kind, s, r.MaxChars) + 1;
    // A unit more on every side: the anchors are kept in single precision.
    return SpatialAnchorCandidates(
        kind, (px - reach) / s - 1, (py - reach) / s - 1, (px + 1) / s + 1, (py + 1) / s + 1, out);
}

void BuildPaintIndexes()
{
    const quint64 stamp = SchemGeometryStamp();
    std::vector<std::pair<TObjType, const TSchemArrayAccess*>> kinds;
    for (int k = 0; k < ObjTypeCount; ++k) {
        const auto kind = TObjType(k);
        const TSchemArrayAccess* arr = RegisteredSchemArray(kind);
        // Labels lay their tables out in the label font as they are measured: the first paint
        // that needs them measures them.
        if (arr && !SchemArrayHitsBesideOrigin(kind))
            kinds.emplace_back(kind, arr);
    }
    ForKindsOnThreads(
        kinds,
        [stamp](TObjType kind, const TSchemArrayAccess& arr) {
            TCapReach& r = Reaches()[std::size_t(kind)];
            Rebuild(r, arr);
            MarkMeasured(r, arr, stamp);
        },
        [] { BuildSpatialIndexes(); });
}

bool WholeKindInView(TObjType kind, ISchemWindow& window)
{
    const float zoom = window.dScale();
    const double s = zoom;
    TIntRect b;
    if (!(s > 0) || SchemArrayHitsBesideOrigin(kind) || !SpatialIndexEnabled() || !SpatialRectBounds(kind, b))
        return false;
    if (b.Left > b.Right || b.Top > b.Bottom)
        return false;
    // The screen rectangles round side by side and in step with the scheme's: every object's
    // lies within the box's, which lies within the clip rectangle.
    const TIntRect clip = window.ClipR();
    const int h = window.HorzPos();
    const int v = window.VertPos();
    return RoundHalfEven(b.Left * s - h) >= clip.Left && RoundHalfEven(b.Right * s - h) <= clip.Right &&
        RoundHalfEven(b.Top * s - v) >= clip.Top && RoundHalfEven(b.Bottom * s - v) <= clip.Bottom;
}
