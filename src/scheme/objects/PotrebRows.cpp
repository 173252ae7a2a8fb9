#include "scheme/objects/Potreb.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/KindRowGateways.h"
#include "scheme/objects/SchemRow.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"
#include "shell/RequestForm.h"

namespace {

constexpr int kTipPotreb = 1;
constexpr int kSaveCode = 1;

QString Text(TClientDataSet& ds, const char* field)
{
    return ds.FieldByName(QLatin1String(field))->AsString();
}

// A caption offset read as a whole number; a missing or unreadable field gives 0.
double WholeOrZero(TClientDataSet& ds, const QString& field)
{
    try {
        TField* f = ds.FindField(field);
        if (!f || f->IsNull())
            return 0;
        return RowWhole(ds, field);
    } catch (const std::exception& e) {
        qWarning("Consumer row: field %s unreadable (%s), taken as 0", qPrintable(field), e.what());
        return 0;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// TPotreb

template <> class TKindRowGateway<TPotreb> final : public TKindRowGateway<TPolyPixObject>
{
public:
    // The consumer's row: its own save sequence, the passport of a new consumer also
    // during the fast placement, and its heirs on request; false when nothing was stored.
    static bool SaveConsumerRow(TPotreb& o);

    void Load(TSchemObject& obj, TClientDataSet& ds) const override;
    void Save(TSchemObject& obj, bool DoVertex) const override;
};

void TKindRowGateway<TPotreb>::Load(TSchemObject& obj, TClientDataSet& ds) const
{
    auto& o = static_cast<TPotreb&>(obj);
    const int remembered = BeginRowReload(o);
    try {
        LoadRowHead(o, ds);
        o.fCapAngle = qint16(ds.FieldByName(QStringLiteral("CapAng"))->AsInteger());
        TPotrebCapParts parts;
        parts.ShortCap = Text(ds, "ShortCap");
        parts.Cap = Text(ds, "Cap");
        parts.Number = Text(ds, "Number");
        parts.Block = Text(ds, "Block");
        parts.Structure = Text(ds, "Structure");
        parts.VvodNumber = Text(ds, "VvodNumber");
        parts.AbonNumber = Text(ds, "AbonNumber");
        o.SetCaption(PotrebCaption(parts, ParamSet.ViewObj.PotrNameType));
        o.fCapVis = ds.FieldByName(QStringLiteral("IsCapVisible"))->AsBoolean();
        o.fXcap = WholeOrZero(ds, QStringLiteral("Xcap"));
        o.fYcap = WholeOrZero(ds, QStringLiteral("Ycap"));
        LoadRowPlace(o, ds, true);
        o.LoadXY(ds);
        o.MeasureCaption();
    } catch (...) {
        if (remembered > 0)
            o.UpdateAllWindows(nullptr);
        throw;
    }
    if (remembered > 0)
        o.UpdateAllWindows(nullptr);
}

void TKindRowGateway<TPotreb>::Save(TSchemObject& obj, bool DoVertex) const
{
    auto& o = static_cast<TPotreb&>(obj);
    SaveConsumerRow(o);
}

bool TPotreb::SaveRow()
{
    return TKindRowGateway<TPotreb>::SaveConsumerRow(*this);
}

bool TKindRowGateway<TPotreb>::SaveConsumerRow(TPotreb& o)
{
    TObjRef self(&o);
    bool saved = false;
    TClientDataSet* ds = nullptr;
    try {
        TDm* dm = RequireDataModule();
        ds = dm->cdsSchema;
        int id = o.fId; // the server returns a new consumer's id here
        ds->Close();
        TSchemObject::DoQuery(id, ActiveObjectId, o.fIdKontur, kTipPotreb, kSaveCode);
        ds->Open();
        ds->Edit();
        if (!o.SaveXY(*ds))
            throw ESchemSaveAbort(QStringLiteral("Ошибка при записи координат объекта потребителя!"));
        // Neither the caption text nor its visibility: the caption follows from the address
        // and the caption setting, and the passport stores the visibility.
        ds->FieldByName(QStringLiteral("Tip"))->SetAsInteger(o.GetTip());
        ds->FieldByName(QStringLiteral("Xo"))->SetAsFloat(o.fXo);
        ds->FieldByName(QStringLiteral("Yo"))->SetAsFloat(o.fYo);
        ds->FieldByName(QStringLiteral("Xcap"))->SetAsFloat(o.fXcap);
        ds->FieldByName(QStringLiteral("Ycap"))->SetAsFloat(o.fYcap);
        ds->FieldByName(QStringLiteral("CapAng"))->SetAsInteger(o.fCapAngle);
        ds->FieldByName(QStringLiteral("IdObject"))->SetAsInteger(ActiveObjectId);
        ds->FieldByName(QStringLiteral("IdKontur"))->SetAsInteger(o.fIdKontur);
        ds->FieldByName(QStringLiteral("IdLayer"))->SetAsInteger(o.fIdLayer);
        ds->FieldByName(QStringLiteral("IdNetwork"))->SetAsInteger(o.fIdNetwork);
        ds->FieldByName(QStringLiteral("zBuf"))->SetAsInteger(o.fzBuf);
        // A MUID taken over from the underlay is kept only in memory until this save.
        WriteMuidField(*ds, o.MUID());
        ds->Post();
        if (ds->ApplyUpdates(-1) > 0) {
            // Nothing was stored: the consumer stays in edit as it was, never shown as saved.
            throw ESchemSaveAbort(QStringLiteral("Проблемы при записи потребителя -> ") + o.fCap);
        }
        ds->Close();

        o.Erase();
        o.fIsVisibleVertex = false;
        o.fInEdit = false;
        o.Repaint();

        if (o.fId == -1) {
            o.fId = id;
            o.TakeArrayIdNow(EditorState.ObjIndex());
            EditorState.ObjId = id;
            // Also while elements are placed fast: a consumer needs its building data.
            o.GetInfo();
            if (ParamSet.DoChilds && ActiveNetwork.Base == -1 &&
                Request(QStringLiteral("Создать наследников во всех типах сетей?")))
                o.MakeHeirs();
        }
        EditorState.SetCurIndex(-1);
        EditorState.ObjId = -1;
        EditorState.SetObjType(obNil);
        o.SaveDepends();
        saved = true;
    } catch (const ESchemSaveAbort& e) {
        if (ds)
            ds->Close();
        ShowMessageBox(e.Message());
    }
    if (o.fId > 0)
        o.SaveDepends();
    return saved;
}

const TSchemRowGateway& TPotreb::RowGateway() const
{
    return KindRowGateway<TPotreb>();
}
