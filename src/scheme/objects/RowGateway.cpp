/*
 * Moves scheme rows between objects and a client data set. The free functions at the end ask an
 * object for its gateway and pass the call on, so the object's kind picks the code by virtual
 * dispatch. The static load helpers are steps that a kind's own Load puts together, handing the
 * old id from the first step to the last. SaveSchemRow runs a whole save over the shared cdsSchema
 * and itself changes the object's id and edit state only after the server has accepted the row.
 */
#include "scheme/objects/RowGateway.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/SchemRow.h"
#include "shell/ClientDataModul.h"

#include <algorithm>

void TSchemRowGateway::Load(TSchemObject&, TClientDataSet&) const {}

void TSchemRowGateway::Save(TSchemObject& o, bool) const
{
    o.SaveDepends();
}

void TSchemRowGateway::LoadGraphic(TSchemObject& o, TClientDataSet& ds) const
{
    o.SetXo(float(RowWhole(ds, QStringLiteral("Xo"))));
    o.SetYo(float(RowWhole(ds, QStringLiteral("Yo"))));
}

int TSchemRowGateway::LoadRowHead(TSchemObject& o, TClientDataSet& ds)
{
    // Taken before "Id" overwrites it: the old id is what later tells a reload from a first load.
    const int remembered = o.fId;
    o.fIsReady = true;
    o.fId = ds.FieldByName(QStringLiteral("Id"))->AsInteger();
    o.fXo = float(RowWhole(ds, QStringLiteral("Xo")));
    o.fYo = float(RowWhole(ds, QStringLiteral("Yo")));
    o.fzBuf = ds.FieldByName(QStringLiteral("zBuf"))->AsInteger();
    o.SetMUID(ReadMuidField(ds));
    return remembered;
}

int TSchemRowGateway::BeginRowReload(TSchemObject& o)
{
    const int remembered = o.fId;
    o.fIsReady = true;
    // A new object carries -1 and has no old place to clear. For a reload this must come before
    // the row's coordinates replace the old ones.
    if (remembered > 0)
        o.ClearPlace(nullptr);
    return remembered;
}

void TSchemRowGateway::LoadRowPlace(TSchemObject& o, TClientDataSet& ds, bool readNetwork)
{
    o.fIdKontur = ds.FieldByName(QStringLiteral("IdKontur"))->AsInteger();
    o.fIdLayer = ds.FieldByName(QStringLiteral("IdLayer"))->AsInteger();
    // A stored -1 becomes 0; with readNetwork false the object keeps the network it had.
    if (readNetwork)
        o.fIdNetwork = std::max(0, ds.FieldByName(QStringLiteral("IdNetwork"))->AsInteger());
}

void TSchemRowGateway::LoadRowTail(TSchemObject& o, int rememberedId)
{
    o.fOnWay = false;
    if (rememberedId > 0)
        o.UpdateAllWindows(nullptr);
}

bool TSchemRowGateway::SaveSchemRow(TSchemObject& o, const TSchemRowSave& how)
{
    TObjRef self(&o);
    TDm* dm = RequireDataModule();
    TClientDataSet& ds = *dm->cdsSchema;
    const bool wasNew = o.fId == -1;
    // DoQuery works on this copy, so after a refused save a new object still has -1 and the next
    // try counts as new again.
    int id = o.fId;
    try {
        ds.Close();
        int& second = how.Second == TSchemRowSave::TSecond::ActiveNetwork ? ActiveNetwork.Id : ActiveObjectId;
        const TArg kontur = how.Kontur == TSchemRowSave::TKontur::OwnByValue ? TArg(o.fIdKontur)
            : how.Kontur == TSchemRowSave::TKontur::OwnByRef                 ? TArg::Ref(o.fIdKontur)
                                                                             : TArg::Ref(ActiveKontur.Id);
        TSchemObject::DoQuery(id, second, kontur, how.Tip, 1);
        ds.Open();
        ds.Edit();
        if (how.WriteVertices && !how.WriteVertices(ds))
            throw ESchemSaveAbort(how.VertexError);
        ds.FieldByName(QStringLiteral("Xo"))->SetAsFloat(o.fXo);
        ds.FieldByName(QStringLiteral("Yo"))->SetAsFloat(o.fYo);
        if (how.WriteFields)
            how.WriteFields(ds);
        WriteMuidField(ds, o.MUID());
        ds.FieldByName(QStringLiteral("IdObject"))->SetAsInteger(ActiveObjectId);
        ds.FieldByName(QStringLiteral("IdKontur"))->SetAsInteger(o.fIdKontur);
        ds.FieldByName(QStringLiteral("IdLayer"))->SetAsInteger(o.fIdLayer);
        ds.FieldByName(QStringLiteral("IdNetwork"))->SetAsInteger(how.NetworkValue ? how.NetworkValue() : o.fIdNetwork);
        ds.FieldByName(QStringLiteral("zBuf"))->SetAsInteger(o.fzBuf);
        ds.Post();
        if (ds.ApplyUpdates(-1) > 0) {
            // Nothing was stored: the object stays in edit, as it was, so that the user can
            // save again or cancel; it is never shown as saved.
            ds.Close();
            ShowMessageBox(how.RowError);
            return false;
        }
    } catch (const ESchemSaveAbort& e) {
        ShowMessageBox(e.Message());
        return false;
    }
    ds.Close();

    // Erase comes before the edit flag and the AfterErase hook change how the object looks, and
    // Repaint after both, so that the new picture shows the saved state.
    o.Erase();
    o.fInEdit = false;
    if (how.AfterErase)
        how.AfterErase();
    o.Repaint();

    bool passportShown = false;
    // For example, an object with -1 for which DoQuery left 57 in id becomes 57 here, before its
    // passport opens; an object that already had an id skips this block.
    if (wasNew) {
        o.fId = id;
        o.TakeArrayIdNow(EditorState.ObjIndex());
        EditorState.ObjId = id;
        if (how.PassportAlways || EditorState.Operation() != opFastElems) {
            if (auto* info = dynamic_cast<IObjInfo*>(&o)) {
                passportShown = true;
                info->GetInfo();
            }
        }
    }
    // Cleared only after the passport, which therefore runs with ObjId still naming the new
    // object.
    EditorState.SetCurIndex(-1);
    EditorState.ObjId = -1;
    EditorState.SetObjType(obNil);

    // After the passport the object is trusted only when its array still holds it.
    if (how.SaveDependsAfter && (!passportShown || o.StillLoaded()))
        o.SaveDepends();
    return true;
}

const TSchemRowGateway& TSchemObject::RowGateway() const
{
    // One instance serves the objects whose class does not override RowGateway; it can be shared
    // because it holds no state.
    static const TSchemRowGateway gateway;
    return gateway;
}

void LoadRow(TSchemObject& o, TClientDataSet& ds)
{
    o.RowGateway().Load(o, ds);
}

void SaveRow(TSchemObject& o, bool doVertex)
{
    o.RowGateway().Save(o, doVertex);
}

void LoadGraphicRow(TSchemObject& o, TClientDataSet& ds)
{
    o.RowGateway().LoadGraphic(o, ds);
}
