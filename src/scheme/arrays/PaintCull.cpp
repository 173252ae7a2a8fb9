#include "scheme/arrays/PaintCull.h"

#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/arrays/SpatialIndex.h"
#include "scheme/model/EditorState.h"
#include "scheme/model/SchemServices.h"
#include "scheme/objects/SchemAppearance.h"
#include "scheme/objects/SchemObject.h"

#include <QFont>
#include <QFontMetrics>

#include <algorithm>
#include <array>
#include <cmath>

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
};

std::array<TCapReach, ObjTypeCount>& Reaches()
{
    static std::array<TCapReach, ObjTypeCount> reaches;
    return reaches;
}

void Grow(TCapReach& r, TSchemObject* o)
{
    auto* cap = dynamic_cast<ICapObject*>(o);
    if (!cap)
        return;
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

void Rebuild(TCapReach& r, const TSchemArrayAccess& arr)
{
    r = TCapReach {};
    const int n = arr.Length();
    for (int i = 0; i < n; ++i) {
        TSchemObject* o = arr.ObjectAt(i);
        if (!o)
            continue;
        // The elements of an array are of one class: without captions, nothing to measure.
        if (!dynamic_cast<ICapObject*>(o))
            return;
        Grow(r, o);
    }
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
    r.Built = true;
    r.Stamp = stamp;
    r.Reorders = reorders;
    r.TakenOut = taken;
    r.Length = length;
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

} // namespace

bool PaintCandidates(TObjType kind, const TSchemArrayAccess& arr, ISchemWindow& window, std::vector<int>& out)
{
    out.clear();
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
    // Most of the array in view (a small zoom): the walk over the array is the cheaper visit.
    bool over = false;
    const std::size_t limit = std::size_t(std::max(arr.Length(), 0)) / 2;
    if (!SpatialRectCandidatesUpTo(kind, x1, y1, x2, y2, limit, out, over) || over)
        return false;
    // The object being edited may paint in XOR wherever it is.
    if (EditorState.ObjType() == kind) {
        const int i = EditorState.ObjIndex();
        if (i >= 0 && i < arr.Length()) {
            auto at = std::lower_bound(out.begin(), out.end(), i);
            if (at == out.end() || *at != i)
                out.insert(at, i);
        }
    }
    return true;
}
