#include "scheme/view/CopyPaste.h"

#include "platform/core/Rounding.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/objects/LineEnds.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemCalls.h"
#include "scheme/view/SchemForm.h"
#include "shell/ClientDataModul.h"
#include "shell/MsgForm.h"
#include "shell/WaitForm.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// One record of a copy buffer, whatever the array's class.
struct TCopied
{
    int Id = 0;
    int IdObject = 0;
    int IdNetwork = 0;
};

// What the copy and the paste need of one object array.
struct TCopyArray
{
    TObjType Type = obNil;
    int Kind = 0; // the kind code of the server's copy
    bool ActiveOnly = true; // only elements of the active network are copied
    std::function<int()> Length;
    std::function<TSchemObject*(int)> ObjectAt;
    std::function<void(int)> ElementToCopy;
    std::function<void()> ClearCopy;
    std::function<int()> CopyLength;
    std::function<TCopied(int)> CopyElem;
    std::function<TSchemObject*()> AddNew; // appended at the end
    std::function<void(int)> ElementToOper;
    std::function<void(int)> RemoveById;
};

template <class T> TCopyArray Ops(TSchemObjectsArr<T>* const& arr, TObjType type)
{
    TCopyArray a;
    a.Type = type;
    a.Kind = ObjKind(type).CopyKind;
    a.ActiveOnly = ObjKind(type).CopyActiveOnly;
    // The arrays live for the whole run; the reference follows a re-creation all the same.
    auto* const* p = &arr;
    a.Length = [p] { return *p ? (*p)->Length() : 0; };
    a.ObjectAt = [p](int i) -> TSchemObject* { return *p ? (*p)->GetObj(i) : nullptr; };
    a.ElementToCopy = [p](int i) { (*p)->ElementToCopy(i); };
    a.ClearCopy = [p] {
        if (*p)
            (*p)->SetCopyLength(0);
    };
    a.CopyLength = [p] { return *p ? (*p)->CopyLength() : 0; };
    a.CopyElem = [p](int i) {
        const auto e = (*p)->GetCopyElem(i);
        return TCopied {e.Id, e.IdObject, e.IdNetwork};
    };
    a.AddNew = [p]() -> TSchemObject* { return (*p)->Add(-1); };
    a.ElementToOper = [p](int i) { (*p)->ElementToOper(i); };
    a.RemoveById = [p](int id) {
        const int i = (*p)->GetIndexById(id);
        if (i >= 0)
            (*p)->Del(i);
    };
    return a;
}

// The arrays in the order of the copy.
const std::vector<TCopyArray>& CopyArrays()
{
    static const std::vector<TCopyArray> arrays = [] {
        std::vector<TCopyArray> v = {
            Ops(PotrebArr, obPotr),
            Ops(TKamArr, obTKam),
            Ops(UselArr, obUsel),
            Ops(ZadvizhkaArr, obZad),
            Ops(SchetchikArr, obSchetchik),
            Ops(RegulArr, obRegul),
            Ops(PeremuchkaArr, obPeremuchka),
            Ops(ShaibaArr, obShaiba),
            Ops(LineArr, obLine),
            Ops(KotelArr, obKotel),
            Ops(CTPArr, obCTP),
            Ops(PNSArr, obPNS),
            Ops(ReservuarArr, obReservuar),
            Ops(TextObjectArr, obTxt),
            Ops(PipeArr, obTruba),
            Ops(KanalArr, obKanal),
            Ops(PozhGidrArr, obPozhGidr),
        };
        std::sort(v.begin(), v.end(), [](const TCopyArray& x, const TCopyArray& y) {
            return ObjKind(x.Type).CopyOrder < ObjKind(y.Type).CopyOrder;
        });
        return v;
    }();
    return arrays;
}

const TCopyArray& ArrayOf(TObjType type)
{
    for (const TCopyArray& a : CopyArrays())
        if (a.Type == type)
            return a;
    return CopyArrays().front();
}

void Log(const QString& text)
{
    if (MsgForm)
        MsgForm->AddMsg(text, QString(), QString(), QStringLiteral("3"), false);
}

// A new object of the array loaded from the data set's current row, selected; its index.
TSchemObject* AddLoaded(const TCopyArray& a, TClientDataSet& ds)
{
    TSchemObject* o = a.AddNew();
    LoadRow(*o, ds);
    o->SetIsSelected(true);
    return o;
}

// The end nodes of a pasted pipe or channel pointed at the copies of their nodes, on the
// server and then in memory, so that the line moves with the copies and not with the
// originals; false when the server refused the write, and the line keeps the ends the server
// keeps. An empty end stays empty.
bool RemapEnds(TClientDataSet& ds, const std::vector<TIdArr>& map, TSectionLine& line)
{
    ds.Open();
    ds.Edit();
    int ends[] = {line.Nusel(), line.Kusel()};
    const char* names[] = {"NUsel", "KUsel"};
    for (int i = 0; i < 2; ++i) {
        TField* f = ds.FieldByName(QLatin1String(names[i]));
        const QString text = f->AsString().trimmed();
        if (text.isEmpty())
            continue;
        ends[i] = GetNewId(map, text.toInt());
        f->SetAsString(QString::number(ends[i]));
    }
    ds.Post();
    if (ds.ApplyUpdates(-1) != 0)
        return false;
    line.SetNusel(ends[0]);
    line.SetKusel(ends[1]);
    return true;
}

// One copy-buffer element pasted; false when its end nodes could not be written.
bool PasteOne(const TCopyArray& a, const TCopied& e, const QString& options)
{
    TDm* dm = RequireDataModule();
    TCopyState& st = CopyState();
    const bool line = a.Type == obTruba || a.Type == obKanal;
    dm->cdsSchema->Close();
    if (line) {
        dm->cdsUchastki->Close();
        dm->cdsPotrInfo->Close();
    }
    int model = e.IdObject;
    int oldNetwork = st.CopyNetworkId;
    int newNetwork = ActiveNetwork.Id;
    int kontur = ActiveKontur.Id;
    SchemCalls::CopyElement(e.Id, model, oldNetwork, newNetwork, kontur, options, a.Kind);
    dm->cdsSchema->Open();
    TClientDataSet& row = *dm->cdsSchema;
    const int rowId = row.FieldByName(QStringLiteral("Id"))->AsInteger();
    const bool allNetworks = ActiveNetwork.Base < 0;

    if (line) {
        const bool asKanal = a.Type == obKanal || allNetworks;
        const TCopyArray& target = asKanal ? ArrayOf(obKanal) : ArrayOf(obTruba);
        TSchemObject* o = AddLoaded(target, row);
        const int index = o->ArrayId();
        const bool written = RemapEnds(*dm->cdsUchastki, st.CopyIdMap, static_cast<TSectionLine&>(*o));
        if (!written)
            ShowMessageBox(asKanal ? QStringLiteral("Проблемы при записи Участка")
                                   : QStringLiteral("Проблемы при записи Трубопровода"));
        target.ElementToOper(index);
        if (!asKanal && PipeLabArr) {
            dm->cdsPotrInfo->Open();
            for (dm->cdsPotrInfo->First(); !dm->cdsPotrInfo->Eof(); dm->cdsPotrInfo->Next()) {
                TPipeLab* l = PipeLabArr->Add(-1);
                LoadRow(*l, *dm->cdsPotrInfo);
                l->SetIsSelected(true);
                PipeLabArr->ElementToOper(l->ArrayId());
            }
        }
        return written;
    }

    if (a.Type == obUsel && allNetworks) {
        const TCopyArray& kam = ArrayOf(obTKam);
        TSchemObject* o = AddLoaded(kam, row);
        kam.ElementToOper(o->ArrayId());
        if (rowId == e.Id) {
            SetNewId(st.CopyIdMap, e.Id, e.Id);
            a.RemoveById(e.Id);
        } else {
            SetNewId(st.CopyIdMap, e.Id, o->Id());
        }
        return true;
    }

    if (rowId == e.Id) {
        SetNewId(st.CopyIdMap, e.Id, e.Id);
        return true;
    }
    TSchemObject* o = AddLoaded(a, row);
    a.ElementToOper(o->ArrayId());
    SetNewId(st.CopyIdMap, e.Id, o->Id());
    return true;
}

} // namespace

TCopyState& CopyState()
{
    static TCopyState state;
    return state;
}

void UpdateCopyOrigin(TRealPoint& origin, float X, float Y)
{
    if (!(X >= origin.X))
        origin.X = X;
    if (!(Y >= origin.Y))
        origin.Y = Y;
}

void SetNewId(std::vector<TIdArr>& map, int oldId, int newId)
{
    for (TIdArr& e : map) {
        if (e.Old == oldId) {
            e.New = newId;
            return;
        }
    }
}

int GetNewId(const std::vector<TIdArr>& map, int id)
{
    int result = 0;
    for (const TIdArr& e : map) {
        if (e.Old == id)
            result = e.New;
        else if (e.Old == -id)
            result = -e.New;
    }
    return result;
}

QString PasteOptionText(int base, bool atPoint, TRealPoint pastePoint, TRealPoint origin, bool withSystems)
{
    QString s = QStringLiteral("BaseNew=%1, withLabels=1").arg(base);
    if (atPoint) {
        // A copy of nothing keeps its origin at infinity: no shift then.
        const float dx = pastePoint.X - origin.X;
        const float dy = pastePoint.Y - origin.Y;
        s += QStringLiteral(", inNewKoord=1, X=%1, Y=%2")
                 .arg(std::isfinite(dx) ? RoundHalfEven(dx) : 0)
                 .arg(std::isfinite(dy) ? RoundHalfEven(dy) : 0);
    }
    if (withSystems)
        s += QStringLiteral(", WithSystems=1");
    return s;
}

void ClearCopyBuffers()
{
    for (const TCopyArray& a : CopyArrays())
        a.ClearCopy();
}

void CopyElements()
{
    ShowMessageBox(QStringLiteral("Будет произведено копирование элементов только текущего слоя сетей!"));
    TWaitScope wait;
    TCopyState& st = CopyState();
    GroupMoveLast = GroupMoveCur;
    st.CopyNetworkId = ActiveNetwork.Id;
    ClearCopyBuffers();
    // From +infinity, so that elements beyond the window's visible corner still paste where
    // the user points.
    const float inf = std::numeric_limits<float>::infinity();
    st.CopyOrigin = TRealPoint {inf, inf};
    st.CopyIdMap.clear();
    int attempts = 0;
    int copied = 0;
    for (const TCopyArray& a : CopyArrays()) {
        for (int i = 0; i < a.Length(); ++i) {
            TSchemObject* o = a.ObjectAt(i);
            if (!o || !o->IsSelected() || (a.ActiveOnly && o->IdNetwork() != ActiveNetwork.Id))
                continue;
            ++attempts;
            a.ElementToCopy(i);
            UpdateCopyOrigin(st.CopyOrigin, o->Xo(), o->Yo());
            st.CopyIdMap.push_back(TIdArr {o->Id(), 0});
            ++copied;
        }
    }
    Log(QStringLiteral("Копирование элементов: успешно скопировано %1 из %2").arg(copied).arg(attempts));
    UnSelectAll();
}

int PasteElements(bool atPoint)
{
    TWaitScope wait;
    ClearOpersAll();
    const TCopyState& st = CopyState();
    const QString options = PasteOptionText(ActiveNetwork.Base, atPoint, PastePoint, st.CopyOrigin, CopyWithSystems);
    int attempts = 0;
    int pasted = 0;
    for (TObjType kind : CopiedObjKinds<true>()) {
        const TCopyArray& a = ArrayOf(kind);
        // The buffer is read before each element: a paste of nodes as chambers changes no
        // copy buffer, but the arrays grow as copies arrive.
        for (int i = 0; i < a.CopyLength(); ++i) {
            ++attempts;
            if (PasteOne(a, a.CopyElem(i), options))
                ++pasted;
        }
    }
    Log(QStringLiteral("Вставка элементов: успешно вставлено %1 из %2").arg(pasted).arg(attempts));
    if (ISchemWindows* w = FindService<ISchemWindows>())
        w->UpdateSchemWindows();
    return pasted;
}
