/*
 * Lookups between object kinds, server codes and display texts, with the small rectangle and
 * caption helpers the scheme objects share.
 */
#include "scheme/model/SchemObjTypes.h"

QString ObjTypeCaption(TObjType t)
{
    const auto i = static_cast<unsigned>(t);
    if (i >= ObjTypeCaps.size())
        return {};
    return QString::fromUtf8(ObjTypeCaps[i]);
}

TObjType ObjTypeFromTip(int tip, bool* ok)
{
    for (std::size_t i = 0; i < ObjTypeTips.size(); ++i) {
        if (ObjTypeTips[i] == tip) {
            if (ok)
                *ok = true;
            // The position in ObjTypeTips is the kind itself: code 71 stands at index 5 and gives
            // obKotel.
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
    for (int bit = 0; bit < EditModeCount; ++bit) {
        // Each word brings its own leading space, so the words are joined without a separator.
        if (modes.Contains(static_cast<TEditMode>(bit)))
            text += QString::fromUtf8(EditModeWords[static_cast<std::size_t>(bit)]);
    }
    return text;
}

bool PtInRealRect(const TRealRect& r, const TRealPoint& p)
{
    return r.Left <= p.X && p.X <= r.Right && r.Top <= p.Y && p.Y <= r.Bottom;
}

TIntRect TIntRect::FromQRect(const QRect& r)
{
    // QRect(10, 20, 30, 40) gives Right 40 and Bottom 60, where QRect::right() would be 39.
    return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

QRect TIntRect::ToQRect() const
{
    return QRect(Left, Top, Right - Left, Bottom - Top);
}

bool RectsOverlap(const TIntRect& a, const TIntRect& b)
{
    return a.Right >= b.Left && a.Left <= b.Right && a.Bottom >= b.Top && a.Top <= b.Bottom;
}

QString TPezoWay::CutCap(const QString& cap)
{
    if (cap.size() <= PezoWayCapMax)
        return cap;
    qsizetype n = PezoWayCapMax;
    // Cutting between the halves of a surrogate pair would leave a broken character.
    if (cap.at(n - 1).isHighSurrogate())
        --n;
    return cap.left(n);
}
