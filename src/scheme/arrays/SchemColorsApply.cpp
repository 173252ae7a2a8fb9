/*
 * Recolours the objects already loaded: the colour keys of each kind, gathered once from ObjKinds,
 * are turned into current colours array by array and handed to the objects there.
 */
#include "scheme/arrays/SchemColorsApply.h"

#include "scheme/arrays/SchemArrayRegistry.h"
#include "schemdefs/SchemColors.h"
#include "scheme/objects/SchemObject.h"

const std::vector<TArrayColorKeys>& ArrayColorKeys()
{
    static const std::vector<TArrayColorKeys> table = [] {
        std::vector<TArrayColorKeys> t;
        for (const TObjKind& kind : ObjKinds) {
            const TKindColorKeys& c = kind.Colors;
            // A null Border leaves the kind out. Only Border is tested, so a kind that sets it
            // needs the other three: a null one would become an empty key and go to SchemColor.
            if (c.Border)
                t.push_back({kind.Kind, QString::fromLatin1(c.Border), QString::fromLatin1(c.Bgnd),
                    QString::fromLatin1(c.EditBorder), QString::fromLatin1(c.EditBgnd)});
        }
        return t;
    }();
    return table;
}

TColor ArrayColorOf(const QString& key)
{
    if (key == KeepOwnColor)
        return -1;
    if (key == BlackColor)
        return 0;
    return SchemColor(key);
}

void ApplySchemColors()
{
    for (const TArrayColorKeys& a : ArrayColorKeys()) {
        // Looked up once per array, not per object; "-" gives -1 and "0" gives 0 without reaching
        // SchemColor.
        const TColor border = ArrayColorOf(a.Border);
        const TColor bgnd = ArrayColorOf(a.Bgnd);
        const TColor editBorder = ArrayColorOf(a.EditBorder);
        const TColor editBgnd = ArrayColorOf(a.EditBgnd);
        const int n = SchemArrayLength(a.Kind);
        for (int i = 0; i < n; ++i)
            if (TSchemObject* o = SchemArrayObjectAt(a.Kind, i))
                o->UpdateColors(border, bgnd, editBorder, editBgnd);
    }
}
