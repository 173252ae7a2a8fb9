/*
 * Reads a pipe from its dataset row and writes it back, together with the ids of its two ends.
 * Load keeps what it could read of a broken row but marks the pipe unsavable, and Save refuses
 * such a pipe until a later load succeeds. For a new pipe, Save and TPipe::GetInfo share
 * fEndsPending so that the ends are written once, by whichever comes first.
 */
#include "scheme/objects/Pipe.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "scheme/objects/KindRowGateways.h"
#include "scheme/objects/LineEnds.h"
#include "scheme/objects/SchemRow.h"

#include <QScopeGuard>

namespace {

constexpr int kTipPipe = 2;

const QString kUnsavable =
    QStringLiteral("Участок загружен с сервера не полностью; запись отменена. Перезагрузите схему.");

} // namespace

// ---------------------------------------------------------------------------------------
// TPipe

VD_KIND_ROW_GATEWAY(TPipe, TKindRowGateway<TPolyPixObject>)

void TKindRowGateway<TPipe>::Load(TSchemObject& obj, TClientDataSet& ds) const
{
    auto& o = static_cast<TPipe&>(obj);
    const int remembered = BeginRowReload(o);
    try {
        LoadRowHead(o, ds);
        LoadRowPlace(o, ds, true);
        o.fNusel = EndIdFieldValue(ds, QStringLiteral("Nusel"));
        o.fKusel = EndIdFieldValue(ds, QStringLiteral("Kusel"));
        bool whole = true;
        // The vertices are stored before the count is judged, so a mismatch still leaves something
        // to draw.
        o.fPix = DecodeVertices(ds.FieldByName(QStringLiteral("XY"))->AsBytes(),
            ds.FieldByName(QStringLiteral("XYCount"))->AsInteger(), false, &whole);
        if (!whole)
            throw EDataSetError(QStringLiteral("the vertex list does not match its count"));
        o.fUnsavable = false;
    } catch (const std::exception& e) {
        // What was read stays, so that the pipe can be seen; it must not be written back.
        o.fUnsavable = true;
        // Goes to the log and not to a message box, because rows may be read on several threads at
        // once.
        qWarning("Pipe %d was not read whole and will not be saved: %s", o.fId, e.what());
    }
    LoadRowTail(o, remembered);
}

void TKindRowGateway<TPipe>::Save(TSchemObject& obj, bool DoVertex) const
{
    auto& o = static_cast<TPipe&>(obj);
    if (o.fUnsavable) {
        qWarning("Pipe %d: the save was refused, its row was not read whole", o.fId);
        ShowMessageBox(kUnsavable);
        return;
    }
    TObjRef self(&o);
    // Noted before saving, since the save may give the pipe its id.
    const bool wasNew = o.fId == -1;
    const TFoundEnds found = TakeFoundEnds();

    // Has to be set before SaveSchemRow, during which the passport may open and GetInfo clear it.
    o.fEndsPending = wasNew;
    const bool saved = SaveSchemRow(o, LineRowSave(o, kTipPipe, kSectionRowError, kSectionVertexError));
    if (!saved) {
        o.fEndsPending = false;
        return;
    }
    if (wasNew) {
        // Placed without a passport (fast placing): the ids are written all the same.
        if (o.fEndsPending && o.StillLoaded()) {
            const auto clear = qScopeGuard([] {
                LineEnds.NuselIdText.clear();
                LineEnds.KuselIdText.clear();
            });
            o.WriteNewEnds();
        }
        return;
    }
    // Runs only for an existing pipe whose vertices were saved; here an empty answer from the
    // server counts as no error.
    if (DoVertex)
        RewriteFoundEnds(TLineKind::Pipe, found, o.fNusel, o.fKusel,
            [&o](const QString& n, const QString& k) { o.WriteEnds(n, k, true, true); });
}
