/*
 * Reads a channel from its server row and writes it back together with its end bindings. A load
 * runs from BeginRowReload to LoadRowTail, with fields and vertices read in between. A save writes
 * the row first, then the ends, and last creates or reloads the channel's pipes.
 */
#include "scheme/objects/Kanal.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "scheme/objects/KindRowGateways.h"
#include "scheme/objects/LineEnds.h"
#include "scheme/objects/SchemRow.h"

#include <QScopeGuard>

namespace {

constexpr int kTipKanal = 20;

} // namespace

// ---------------------------------------------------------------------------------------
// TKanal

VD_KIND_ROW_GATEWAY(TKanal, TKindRowGateway<TPolyPixObject>)

void TKindRowGateway<TKanal>::Load(TSchemObject& obj, TClientDataSet& ds) const
{
    auto& o = static_cast<TKanal&>(obj);
    const int remembered = BeginRowReload(o);
    LoadRowHead(o, ds);
    LoadRowPlace(o, ds, true);
    o.fNusel = EndIdFieldValue(ds, QStringLiteral("UNusel"));
    o.fKusel = EndIdFieldValue(ds, QStringLiteral("UKusel"));
    o.LoadXY(ds, false);
    LoadRowTail(o, remembered);
}

void TKindRowGateway<TKanal>::Save(TSchemObject& obj, bool DoVertex) const
{
    auto& o = static_cast<TKanal&>(obj);
    TObjRef self(&o);
    const bool wasNew = o.fId == -1;
    const TFoundEnds found = TakeFoundEnds();

    // Set before the save because the passport may open during it; GetInfo then writes the ends
    // and clears the flag.
    o.fEndsPending = wasNew;
    const bool saved = SaveSchemRow(o, LineRowSave(o, kTipKanal, kSectionRowError, kSectionVertexError));
    if (!saved)
        o.fEndsPending = false;
    if (saved && wasNew && o.StillLoaded()) {
        // Placed without a passport (fast placing): the ids are written all the same.
        if (o.fEndsPending)
            o.WriteNewEnds();
        o.CreateChilds();
        // Emptied so that these texts cannot pass to the next new line.
        LineEnds.NuselIdText.clear();
        LineEnds.KuselIdText.clear();
    } else if (saved && !wasNew && DoVertex) {
        // For an existing channel a missing section row is accepted silently, hence the true.
        RewriteFoundEnds(TLineKind::Kanal, found, o.fNusel, o.fKusel,
            [&o](const QString& n, const QString& k) { o.WriteEnds(n, k, true); });
    }
    // The carried pipes follow the channel's new geometry, also after a refused row.
    if (DoVertex && o.fId > 0 && o.StillLoaded())
        o.ReloadCarriedPipes();
}
