#include "scheme/arrays/SchemColorsApply.h"

#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/model/SchemColors.h"
#include "scheme/objects/SchemObject.h"

const std::vector<TArrayColorKeys>& ArrayColorKeys()
{
    static const std::vector<TArrayColorKeys> table = [] {
        const auto k = [](const char* key) { return QString::fromLatin1(key); };
        std::vector<TArrayColorKeys> t;
        auto add = [&](TObjTypeSet kinds, const QString& border, const QString& bgnd, const QString& editBorder,
                       const QString& editBgnd) {
            for (const TObjKind& kind : ObjKinds)
                if (kinds.Contains(kind.Kind))
                    t.push_back({kind.Kind, border, bgnd, editBorder, editBgnd});
        };
        add({obPotr}, k("PotrBorder"), k("PotrBgnd"), k("PotrBorderEdit"), k("PotrBgndEdit"));
        add(SourceTypes, k("IstBorder"), k("IstBgnd"), k("IstBorderEdit"), k("IstBgndEdit"));
        // Pipes and channel sections draw their line in the fill colour.
        add({obKanal}, k("UchEdit"), k("UchMain"), k("UchEdit"), k("UchEdit"));
        add({obTruba}, k("PipeEdit"), k("PipeMain"), k("PipeEdit"), k("PipeEdit"));
        add({obTKam, obUsel}, k("TKBorder"), k("TKBgnd"), k("TKBorderEdit"), k("TKBgndEdit"));
        add({obZad}, k("ZadBorder"), k("ZadBgnd"), k("ZadBorderEdit"), k("ZadBgndEdit"));
        add({obRegul}, k("RegBorder"), k("RegBgnd"), k("RegBorderEdit"), k("RegBgndEdit"));
        add({obShaiba}, k("ShaibaBorder"), k("ShaibaBgnd"), k("ShaibaBorderEdit"), k("ShaibaBgndEdit"));
        add({obPeremuchka}, k("PeremBorder"), k("PeremBgnd"), k("PeremBorderEdit"), k("PeremBgndEdit"));
        add({obPipeLab}, k("LabMain"), BlackColor, k("LabEdit"), BlackColor);
        // Lines, polygons and texts keep the colours each of them stores.
        add({obLine}, KeepOwnColor, KeepOwnColor, k("LineBorderEdit"), k("LineBgndEdit"));
        add({obSchetchik}, k("SchetBorder"), k("SchetBgnd"), k("SchetBorderEdit"), k("SchetBgndEdit"));
        add({obPozhGidr}, k("GidrantBorder"), k("GidrantBgnd"), k("GidrantBorderEdit"), k("GidrantBgndEdit"));
        add({obTxt}, KeepOwnColor, KeepOwnColor, k("TextEdit"), k("TextEdit"));
        add({obGeoLab}, k("GeoBorder"), k("GeoBgnd"), k("GeoBorderEdit"), k("GeoBgndEdit"));
        add({obKadastr}, k("KadastrBorder"), k("KadastrBorder"), k("KadastrBorderEdit"), k("KadastrBorderEdit"));
        add({obDrKolodec}, k("DrKolodecBorder"), k("DrKolodecBgnd"), k("DrKolodecBorderEdit"), k("DrKolodecBgndEdit"));
        add({obDrClear}, k("DrClearBorder"), k("DrClearBgnd"), k("DrClearBorderEdit"), k("DrClearBgndEdit"));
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
