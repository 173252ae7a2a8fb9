/*
 * Checks the table of object kinds while compiling, so that a wrongly ordered or incomplete row
 * stops the build, and supplies small conversions for the scheme objects: kinds to captions,
 * stored numbers to kinds, edit modes to text, and rectangle and caption helpers. The functions
 * keep no state and can be called in any order.
 */
#include "schemdefs/SchemObjTypes.h"

namespace {

// A kind's numeric value must equal its index in the table, so a new kind goes into the enum and
// the table at the same place.
constexpr bool InKindOrder()
{
    for (std::size_t i = 0; i < ObjKinds.size(); ++i)
        if (static_cast<std::size_t>(ObjKinds[i].Kind) != i)
            return false;
    return true;
}
static_assert(InKindOrder(), "the table of kinds lists the kinds in TObjType order");

// Every copied kind has a kind code and one place in the copy and one in the paste, the places
// running from 0 without a gap.
constexpr bool CopyPlacesAreWhole()
{
    int copied = 0;
    for (const TObjKind& k : ObjKinds) {
        const bool copies = k.CopyKind != 0;
        if (copies != (k.CopyOrder >= 0) || copies != (k.PasteOrder >= 0))
            return false;
        copied += copies ? 1 : 0;
    }
    // With n copied kinds, finding each place from 0 to n-1 exactly once leaves no kind for a
    // higher place. Three kinds at 0, 1, 3 fail at place 2; at 0, 1, 1 they fail at place 1.
    for (int place = 0; place < copied; ++place) {
        int inCopy = 0;
        int inPaste = 0;
        for (const TObjKind& k : ObjKinds) {
            inCopy += k.CopyOrder == place ? 1 : 0;
            inPaste += k.PasteOrder == place ? 1 : 0;
        }
        if (inCopy != 1 || inPaste != 1)
            return false;
    }
    return true;
}
static_assert(CopyPlacesAreWhole(), "each copied kind has one place in the copy and one in the paste");

// The places of one order run from 0 without a gap, one kind at each.
template <int TObjKind::*Place> constexpr bool PlacesAreWhole()
{
    int placed = 0;
    for (const TObjKind& k : ObjKinds)
        placed += k.*Place >= 0 ? 1 : 0;
    for (int place = 0; place < placed; ++place) {
        int at = 0;
        for (const TObjKind& k : ObjKinds)
            at += k.*Place == place ? 1 : 0;
        if (at != 1)
            return false;
    }
    return true;
}
static_assert(PlacesAreWhole<&TObjKind::SaveOrder>() && PlacesAreWhole<&TObjKind::ListOrder>() &&
        PlacesAreWhole<&TObjKind::DeleteOrder>() && PlacesAreWhole<&TObjKind::NetworkOrder>() &&
        PlacesAreWhole<&TObjKind::SelectOrder>(),
    "each order of the group window and of the selection window has one kind at each place");

} // namespace

QString ObjTypeCaption(TObjType t)
{
    // The unsigned cast turns a negative value into a very large one, so a single comparison
    // covers both ends.
    const auto i = static_cast<unsigned>(t);
    if (i >= ObjTypeCaps.size())
        return {};
    return QString::fromUtf8(ObjTypeCaps[i]);
}

TObjType ObjTypeFromTip(int tip, bool* ok)
{
    // The position in ObjTypeTips is the kind's value; the first match wins. An unknown number
    // gives obNil, and ok may be null.
    for (std::size_t i = 0; i < ObjTypeTips.size(); ++i) {
        if (ObjTypeTips[i] == tip) {
            if (ok)
                *ok = true;
            return static_cast<TObjType>(i);
        }
    }
    if (ok)
        *ok = false;
    return obNil;
}

QString EditModesText(TEditModes modes)
{
    QString text;
    // Words follow bit order and are joined with no separator added here; no modes give an empty
    // text.
    for (int bit = 0; bit < EditModeCount; ++bit) {
        if (modes.Contains(static_cast<TEditMode>(bit)))
            text += QString::fromUtf8(EditModeWords[static_cast<std::size_t>(bit)]);
    }
    return text;
}

bool PtInRealRect(const TRealRect& r, const TRealPoint& p)
{
    // All four edges count as inside. A rectangle with Left above Right or Top above Bottom
    // contains no point.
    return r.Left <= p.X && p.X <= r.Right && r.Top <= p.Y && p.Y <= r.Bottom;
}

TIntRect TIntRect::FromQRect(const QRect& r)
{
    // Right and Bottom are one past the last pixel, unlike QRect::right(): QRect(10, 20, 30, 40)
    // becomes 10, 20, 40, 60, and ToQRect restores the same width and height.
    return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

QRect TIntRect::ToQRect() const
{
    return QRect(Left, Top, Right - Left, Bottom - Top);
}

bool RectsOverlap(const TIntRect& a, const TIntRect& b)
{
    // Touching edges count as overlap: spans 0 to 10 and 10 to 20 meet, 0 to 10 and 11 to 20 do
    // not.
    return a.Right >= b.Left && a.Left <= b.Right && a.Bottom >= b.Top && a.Top <= b.Bottom;
}

QString TPezoWay::CutCap(const QString& cap)
{
    if (cap.size() <= PezoWayCapMax)
        return cap;
    // The limit counts UTF-16 units, so a cut caption may come out one unit shorter than
    // PezoWayCapMax.
    qsizetype n = PezoWayCapMax;
    // Cutting between the halves of a surrogate pair would leave a broken character.
    if (cap.at(n - 1).isHighSurrogate())
        --n;
    return cap.left(n);
}
