#include "passports/elements/PassportRequests.h"

#include "passports/elements/ElementPassports.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/LineEnds.h"
#include "scheme/objects/SchemCalls.h"
#include "scheme/objects/SchemObject.h"
#include "shell/ClientDataModul.h"
#include "shell/MainWindows.h"
#include "shell/ParamSet.h"

#include <QScopeGuard>

#include <cmath>

namespace {

// The server's codes of the rows each passport is prepared with.
constexpr int kPassportZad = 110;
constexpr int kPassportRegul = 111;
constexpr int kPassportShaiba = 112;
constexpr int kPassportPerem = 113;
constexpr int kPassportSchet = 114;
constexpr int kPassportGidr = 115;
constexpr int kPassportKolodec = 1101;
constexpr int kPassportClear = 1102;
constexpr int kPassportTKam = 300;
constexpr int kPassportUsel = 400;
constexpr int kPassportGeo = 500;
constexpr int kPassportKadastr = 600;
constexpr int kPassportPotreb = 201;
constexpr int kSectionPipe = 100;
constexpr int kSectionKanal = 120;

// A form's modal result when it saved what it shows, and its OK.
constexpr int kSaved = mrYes;
constexpr int kOk = mrOk;

// The data sets the passports are prepared in.
enum class TSet { Schema, PotrInfo, Uchastki, UchInfo, PotrSystem };

TClientDataSet* DataSetOf(TDm& dm, TSet s)
{
    switch (s) {
    case TSet::Schema:
        return dm.cdsSchema;
    case TSet::PotrInfo:
        return dm.cdsPotrInfo;
    case TSet::Uchastki:
        return dm.cdsUchastki;
    case TSet::UchInfo:
        return dm.cdsUchInfo;
    case TSet::PotrSystem:
        return dm.cdsPotrSystem;
    }
    return dm.cdsSchema;
}

void CloseAll(TDm& dm, const QList<TSet>& sets)
{
    for (TSet s : sets)
        DataSetOf(dm, s)->Close();
}

// How the server's DoQuery is given the object's contour.
enum class TKonturArg { ByRef, ByValue };

// DoQuery with copies of the object's id (by reference) and contour, the second value by
// reference (the server may write it back).
void QueryRows(const IPassportObject& o, int& second, TKonturArg konturArg, int tip, int code)
{
    int id = o.Id();
    int kontur = o.IdKontur();
    SchemCalls::DoQuery(
        TArg::Ref(id), second, konturArg == TKonturArg::ByRef ? TArg::Ref(kontur) : TArg(kontur), tip, code);
}

// How the rows of an element passport are prepared before it is shown: the data sets closed
// before the server prepares them (DoQuery with the object's id, the active model and its
// contour, 0 and Code), the data sets opened and tested for a row in order (an empty one ends
// the request with its message), and what the form's answer does to the object.
struct TPassportSets
{
    struct TCheck
    {
        TSet Set;
        QString NoData;
    };

    int Code = 0;
    QList<TSet> Closed;
    QList<TCheck> Checks;
    // Each tested data set is put into edit: the passport edits it.
    bool EditData = false;
    // An object without an id (not stored yet) takes the form's values whatever closed it.
    bool TakeBackIfNew = true;
    // Every object takes them, whatever closed the form.
    bool TakeBackAlways = false;
};

QString SetSuffix(TSet s)
{
    switch (s) {
    case TSet::Schema:
        return QStringLiteral(" [Схема]");
    case TSet::PotrInfo:
        return QStringLiteral(" [Инфо]");
    case TSet::Uchastki:
        return QStringLiteral(" [Гидравлика]");
    case TSet::UchInfo:
    case TSet::PotrSystem:
        break;
    }
    return QString();
}

// A request whose checked data sets each report "<head> [Схема]", " [Инфо]" or " [Гидравлика]".
TPassportSets Checked(int code, const QList<TSet>& closed, const QList<TSet>& checked, const QString& head)
{
    TPassportSets r;
    r.Code = code;
    r.Closed = closed;
    for (TSet s : checked)
        r.Checks.append({s, head + SetSuffix(s)});
    return r;
}

// The usual data of an equipment passport: the row, its information and its hydraulics.
TPassportSets ThreeSets(int code, const QString& kind, const QString& noun = QStringLiteral("объекту"))
{
    const QList<TSet> sets = {TSet::Schema, TSet::PotrInfo, TSet::Uchastki};
    return Checked(code, sets, sets, QStringLiteral("Не удалось найти данные по ") + noun + QLatin1Char(' ') + kind);
}

TPassportSets RequestOf(TEquipPassport::TKind kind)
{
    using K = TEquipPassport::TKind;
    TPassportSets r;
    switch (kind) {
    case K::ZadDat:
    case K::ZadHydroDat:
        return ThreeSets(kPassportZad, QStringLiteral("Задвижка"));
    case K::RegulDat:
    case K::RegulHydroDat:
        return ThreeSets(kPassportRegul, QStringLiteral("Регулятор"));
    case K::ShaibaDat:
        r = ThreeSets(kPassportShaiba, QStringLiteral("Магистральная шайба"));
        // The passport edits the three data sets; the washer stores them after a save.
        r.EditData = true;
        return r;
    case K::PeremDat:
        r.Code = kPassportPerem;
        r.Closed = {TSet::Schema, TSet::PotrInfo, TSet::Uchastki};
        // The jumper's passport needs its information row only.
        r.Checks = {{TSet::PotrInfo, QStringLiteral("Не удалось найти данные по перемычке")}};
        return r;
    case K::SchetDat:
        r = ThreeSets(kPassportSchet, QStringLiteral("Тепловой счетчик"), QStringLiteral("элементу"));
        // The meter's passport edits the data sets it is given open and in edit.
        r.EditData = true;
        return r;
    case K::HydroKolodec:
        return Checked(kPassportGidr, {TSet::Schema, TSet::PotrInfo, TSet::Uchastki}, {TSet::Schema, TSet::PotrInfo},
            QStringLiteral("Не удалось найти данные по объекту Водопроводный колодец"));
    case K::DrKolodec: {
        const QList<TSet> sets = {TSet::Schema, TSet::PotrInfo};
        return Checked(
            kPassportKolodec, sets, sets, QStringLiteral("Не удалось найти данные по объекту Перепадный колодец"));
    }
    case K::ClearDat:
        r.Code = kPassportClear;
        r.Closed = {TSet::Schema, TSet::UchInfo};
        r.Checks = {{TSet::Schema, QStringLiteral("Не удалось найти данные (Схема)")},
            {TSet::UchInfo, QStringLiteral("Не удалось найти данные (Инфо)")}};
        // The name and the caption's visibility come back whatever closed the passport.
        r.TakeBackAlways = true;
        return r;
    }
    return r;
}

// Chambers and nodes: the server prepares their rows, the information row must be there.
TPassportSets RequestOf(TElemPassport::TKind kind)
{
    const bool node = kind == TElemPassport::TKind::UselDat;
    TPassportSets r;
    r.Code = node ? kPassportUsel : kPassportTKam;
    r.Closed = {TSet::Schema, TSet::UchInfo};
    r.Checks = {{TSet::UchInfo,
        node ? QStringLiteral("Не удалось найти данные по Узлу") : QStringLiteral("Не удалось найти данные по ТК")}};
    return r;
}

// One engine for the element passports that differ only in their tables: the data sets are
// closed, prepared by the server and opened and tested under the wait cursor, the form is
// shown and what it saved is taken back.
template <class TPassport>
void RunChecked(IPassportObject& o, TPassport p, const TPassportSets& run, const TPassportAnswer<TPassport>& afterSave,
    bool (*show)(TPassport&))
{
    TDm* dm = RequireDataModule();
    // Whatever way the request ends (a server failure included), its data sets close and the
    // editor's current object is let go.
    const auto end = qScopeGuard([dm, &run] {
        for (const TPassportSets::TCheck& c : run.Checks)
            DataSetOf(*dm, c.Set)->Close();
        dm->cdsSchema->Close();
        EditorState.ObjId = -1;
    });
    try {
        {
            TSchemBusy busy;
            CloseAll(*dm, run.Closed);
            QueryRows(o, ActiveObjectId, TKonturArg::ByRef, 0, run.Code);
            dm->cdsSchema->Open();
            for (const TPassportSets::TCheck& c : run.Checks) {
                TClientDataSet* ds = DataSetOf(*dm, c.Set);
                if (!ds->Active())
                    ds->Open();
                if (ds->IsEmpty())
                    throw ESchemSaveAbort(c.NoData);
                if (run.EditData)
                    ds->Edit();
            }
        }

        const bool isNew = o.Id() == -1;
        p.CurrObjId = isNew ? EditorState.ObjId : o.Id();
        p.IdKontur = o.IdKontur();
        p.NameEdit = o.Caption();
        if (show(p) && (p.ModalResult == kSaved || run.TakeBackAlways || (isNew && run.TakeBackIfNew))) {
            o.RedrawAround([&] {
                o.SetCapVis(p.CapVis);
                if (p.NameEdit != o.Caption())
                    o.SetCaption(p.NameEdit);
                if (afterSave)
                    afterSave(p);
            });
        }
    } catch (const ESchemSaveAbort& e) {
        ShowMessageBox(e.Message());
    }
}

// The rows of a source passport: the second DoQuery value, the data sets opened (all closed
// first and at the end), their checks, the ones closed again before the form, and whether
// only the form's OK gives the caption back.
struct TSourceSets
{
    int* Second = nullptr;
    QList<TSet> Sets;
    QList<TPassportSets::TCheck> Checks;
    QList<TSet> CloseBeforeForm;
    bool OnlyOnOk = false;
};

// Each check says "Не удалось найти данные по <noun> (Схема)", "(Инфо)" or "(Гидравлика)".
QList<TPassportSets::TCheck> SourceChecks(const QString& noun, const QList<TSet>& sets)
{
    QList<TPassportSets::TCheck> checks;
    for (TSet s : sets) {
        const QString part = s == TSet::Schema ? QStringLiteral("Схема")
            : s == TSet::Uchastki              ? QStringLiteral("Гидравлика")
                                               : QStringLiteral("Инфо");
        checks.append({s, QStringLiteral("Не удалось найти данные по %1 (%2)").arg(noun, part)});
    }
    return checks;
}

TSourceSets SourceSetsOf(TSourcePassport& p)
{
    using K = TSourcePassport::TKind;
    TSourceSets r;
    r.Second = &ActiveObjectId;
    switch (p.Kind) {
    case K::IstKotelDat:
        r.Sets = {TSet::Schema, TSet::PotrSystem};
        r.Checks = SourceChecks(QStringLiteral("Источнику"), r.Sets);
        break;
    case K::CTP:
        p.Tag = 2;
        r.Sets = {TSet::Schema, TSet::PotrInfo};
        r.Checks = SourceChecks(QStringLiteral("ЦТП"), r.Sets);
        r.CloseBeforeForm = {TSet::PotrSystem};
        r.OnlyOnOk = true;
        break;
    case K::PNSDat:
        p.IdObject = ActiveObjectId;
        r.Sets = {TSet::Schema, TSet::PotrSystem, TSet::Uchastki};
        r.Checks = SourceChecks(QStringLiteral("ПНС"), r.Sets);
        break;
    case K::HydroRezervWhater:
        // The reservoir's rows are those of the active network.
        r.Second = &ActiveNetwork.Id;
        r.Sets = {TSet::Schema, TSet::Uchastki, TSet::PotrSystem};
        r.Checks = SourceChecks(QStringLiteral("Резервуар"), r.Sets);
        break;
    }
    return r;
}

// The name of a pipe's end object in the passport's edit, from the row's fields with the
// suffix ("_NU" or "_KU"); the kind of network decides which objects are named.
QString PipeEndName(TClientDataSet& ds, const QString& suffix, TPipePassport::TKind kind, int storedEnd)
{
    if (std::abs(RowFieldInt(ds, QStringLiteral("SchemID") + suffix)) < 1)
        return {};
    const int tip = RowFieldInt(ds, QStringLiteral("Tip") + suffix);
    const QString cod = RowFieldText(ds, QStringLiteral("Cod") + suffix);
    const bool heat = kind == TPipePassport::TKind::PipeDat;
    const bool water = kind == TPipePassport::TKind::UchHydroDat;
    const bool drain = kind == TPipePassport::TKind::UchDrainDat;
    switch (tip) {
    case 1:
        return EndConsumerCaption(ds, suffix);
    case 3:
    case 4:
        return cod;
    case 13:
    case 15:
        return drain ? QString() : cod;
    case 10:
    case 11:
    case 12:
    case 14:
    case 73:
        if (drain)
            return {};
        return cod + (storedEnd < 1 ? ParamSet.Usel_VhodVihod_Names.Vihod : ParamSet.Usel_VhodVihod_Names.Vhod);
    case 71:
    case 72:
        return heat ? cod : QString();
    case 74:
        return water ? cod : QString();
    case 101:
    case 102:
        return drain ? cod : QString();
    default:
        return {};
    }
}

// The name of a channel's end object in the passport's edit; unset (the form's own text) for
// the kinds a channel does not name.
QString KanalEndName(TClientDataSet& ds, const QString& suffix, int storedEnd)
{
    if (std::abs(RowFieldInt(ds, QStringLiteral("SchemID") + suffix)) < 1)
        return {};
    const QString cod = RowFieldText(ds, QStringLiteral("Cod") + suffix);
    switch (RowFieldInt(ds, QStringLiteral("Tip") + suffix)) {
    case 1:
        return EndConsumerCaption(ds, suffix);
    case 3:
    case 71:
    case 72:
        return cod;
    case 73:
        return cod + (storedEnd < 1 ? ParamSet.Usel_VhodVihod_Names.Vihod : ParamSet.Usel_VhodVihod_Names.Vhod);
    default:
        return {};
    }
}

// Opens a data set and ends the request with the message when it holds no row.
void OpenChecked(TClientDataSet& ds, const QString& noData)
{
    ds.Open();
    if (ds.IsEmpty())
        throw ESchemSaveAbort(noData);
}

class TElementPassportRequests : public IPassportRequests
{
public:
    void RunEquipPassport(
        IPassportObject& o, const TEquipPassport& p, const TPassportAnswer<TEquipPassport>& afterSave) const override
    {
        RunChecked(o, p, RequestOf(p.Kind), afterSave, &ShowEquipPassport);
    }

    void RunElemPassport(
        IPassportObject& o, const TElemPassport& p, const TPassportAnswer<TElemPassport>& afterSave) const override
    {
        RunChecked(o, p, RequestOf(p.Kind), afterSave, &ShowElementPassport);
    }

    void RunSurveyPassport(IPassportObject& o, const TSurveyPassport& given) const override
    {
        TSurveyPassport p = given;
        const int code = p.Kind == TSurveyPassport::TKind::KadastrDat ? kPassportKadastr : kPassportGeo;
        TDm* dm = RequireDataModule();
        const auto end = qScopeGuard([dm] {
            dm->cdsSchema->Close();
            EditorState.ObjId = -1;
        });
        try {
            {
                TSchemBusy busy;
                dm->cdsSchema->Close();
                QueryRows(o, ActiveObjectId, TKonturArg::ByRef, 0, code);
                dm->cdsSchema->Open();
                // A row gone meanwhile (another user deleted it) still opens the form, on no row.
                if (!dm->cdsSchema->IsEmpty())
                    dm->cdsSchema->Edit();
            }
            p.CurrObjId = o.Id() == -1 ? EditorState.ObjId : o.Id();
            p.IdObject = ActiveObjectId;
            if (ShowSurveyPassport(p) && (p.ModalResult == kSaved || o.Id() == -1))
                o.RedrawAround([&] { o.SetCaption(p.Caption); });
        } catch (const ESchemSaveAbort& e) {
            ShowMessageBox(e.Message());
        }
    }

    void RunSourcePassport(IPassportObject& o, const TSourcePassport& given) const override
    {
        TSourcePassport p = given;
        // A window not built yet is said to be so before any data is looked for. Another
        // service than ours (a stand-in) shows whatever it is asked for.
        if (&Service<IPassportService>() == &ElementPassportService() && !HasSourcePassport(p.Kind)) {
            SayWindowNotAvailable();
            EditorState.ObjId = -1;
            return;
        }
        const TSourceSets run = SourceSetsOf(p);
        TDm* dm = RequireDataModule();
        const auto end = qScopeGuard([dm, &run] {
            CloseAll(*dm, run.Sets);
            EditorState.ObjId = -1;
        });
        try {
            {
                TSchemBusy busy;
                CloseAll(*dm, run.Sets);
                QueryRows(o, *run.Second, TKonturArg::ByValue, 0, p.Code);
                for (TSet s : run.Sets)
                    DataSetOf(*dm, s)->Open();
            }
            for (const TPassportSets::TCheck& c : run.Checks)
                if (DataSetOf(*dm, c.Set)->IsEmpty())
                    throw ESchemSaveAbort(c.NoData);
            CloseAll(*dm, run.CloseBeforeForm);

            p.CurrObjId = o.Id();
            p.IdKontur = o.IdKontur();
            // A form that leaves the name alone gives the caption back unchanged.
            p.NameEdit = o.Caption();
            if (ShowSourcePassport(p) && (!run.OnlyOnOk || p.ModalResult == kOk) && !o.IsDeleted()) {
                o.RedrawAround([&] {
                    o.SetCapVis(p.CapVis);
                    if (p.NameEdit != o.Caption())
                        o.SetCaption(p.NameEdit);
                });
            }
        } catch (const ESchemSaveAbort& e) {
            ShowMessageBox(e.Message());
        }
    }

    void RunConsumerPassport(IPassportObject& o, const TPassportAnswer<TConsumerPassport>& answer) const override
    {
        TDm* dm = RequireDataModule();
        const auto end = qScopeGuard([dm] {
            EditorState.ObjId = -1;
            dm->cdsPotrInfo->Close();
        });
        try {
            {
                TSchemBusy busy;
                CloseAll(*dm, {TSet::PotrSystem, TSet::Schema, TSet::PotrInfo});
                QueryRows(o, ActiveObjectId, TKonturArg::ByValue, 0, kPassportPotreb);
                dm->cdsSchema->Open();
                dm->cdsPotrInfo->Open();
            }
            if (dm->cdsPotrInfo->IsEmpty())
                throw ESchemSaveAbort(
                    QStringLiteral("Данные по потребителю ") + o.Caption() + QStringLiteral(" не найдены!"));
            EditorState.ObjId = o.Id();

            TConsumerPassport p;
            p.CurrObjId = o.Id();
            p.IdKontur = o.IdKontur();
            bool known = true;
            switch (ActiveNetwork.Base) {
            case -1:
                p.Kind = TConsumerPassport::TKind::PotrGlobal;
                p.Tag = 2;
                break;
            case 0:
            case 1:
                p.Kind = TConsumerPassport::TKind::Potr;
                p.Tag = 2;
                break;
            case 2:
                p.Kind = TConsumerPassport::TKind::PotrHydro;
                p.Tag = 2;
                p.IdObject = ActiveObjectId;
                break;
            case 3:
                p.Kind = TConsumerPassport::TKind::PotrDrain;
                p.IdObject = ActiveObjectId;
                break;
            default:
                known = false;
                break;
            }
            if (known && ShowConsumerPassport(p) && answer)
                answer(p);
        } catch (const ESchemSaveAbort& e) {
            ShowMessageBox(e.Message());
        }
    }

    void RunPipePassport(
        IPassportObject& o, const TPipePassport& given, const TPassportAnswer<TPipePassport>& answer) const override
    {
        TDm* dm = RequireDataModule();
        const QList<TSet> sets = {TSet::Uchastki, TSet::UchInfo, TSet::PotrInfo};
        const auto closeSets = qScopeGuard([dm, &sets] { CloseAll(*dm, sets); });
        try {
            {
                TSchemBusy busy;
                CloseAll(*dm, sets);
                QueryRows(o, ActiveObjectId, TKonturArg::ByRef, ParamSet.Tables.IspDiam + 10, kSectionPipe);
            }
            TClientDataSet& uch = *dm->cdsUchastki;
            OpenChecked(uch, QStringLiteral("Не удалось найти данные по Трубопроводу (Основные)"));
            OpenChecked(*dm->cdsUchInfo, QStringLiteral("Не удалось найти данные по Трубопроводу (Дополнительные)"));
            OpenChecked(*dm->cdsPotrInfo, QStringLiteral("Не удалось найти данные по Трубопроводу (Тепловые потери)"));

            TPipePassport p = given;
            p.DiamP = uch.FieldByName(QStringLiteral("DiamP"))->AsFloat();
            p.DiamO = uch.FieldByName(QStringLiteral("DiamO"))->AsFloat();
            p.DlinaP = uch.FieldByName(QStringLiteral("DlinaP"))->AsFloat();
            p.DlinaO = uch.FieldByName(QStringLiteral("DlinaO"))->AsFloat();

            const int base = ActiveNetwork.Base;
            if (base >= 0 && base <= 3) {
                p.Kind = base == 2 ? TPipePassport::TKind::UchHydroDat
                    : base == 3    ? TPipePassport::TKind::UchDrainDat
                                   : TPipePassport::TKind::PipeDat;
                p.CurrObjId = o.Id();
                p.IdKontur = o.IdKontur();
                const int storedN =
                    uch.FindField(QStringLiteral("Nusel")) ? RowFieldInt(uch, QStringLiteral("Nusel")) : p.Nusel;
                const int storedK =
                    uch.FindField(QStringLiteral("Kusel")) ? RowFieldInt(uch, QStringLiteral("Kusel")) : p.Kusel;
                p.NuselEdit = PipeEndName(uch, QStringLiteral("_NU"), p.Kind, storedN);
                p.KuselEdit = PipeEndName(uch, QStringLiteral("_KU"), p.Kind, storedK);
                ShowPipePassport(p);
                // The passport ran the event loop: the pipe may have gone meanwhile.
                if (!o.StillLoaded())
                    return;
            }
            if (answer)
                answer(p);
        } catch (const ESchemSaveAbort& e) {
            ShowMessageBox(e.Message());
        }
    }

    void RunKanalPassport(
        IPassportObject& o, const TKanalPassport& given, const TPassportAnswer<TKanalPassport>& answer) const override
    {
        TDm* dm = RequireDataModule();
        TClientDataSet& schema = *dm->cdsSchema;
        TClientDataSet& uch = *dm->cdsUchastki;
        const auto end = qScopeGuard([&schema, &uch] {
            schema.Close();
            uch.Close();
        });
        try {
            {
                TSchemBusy busy;
                schema.Close();
                uch.Close();
                QueryRows(o, ActiveObjectId, TKonturArg::ByRef, 0, kSectionKanal);
                schema.Open();
                uch.Open();
            }
            if (uch.IsEmpty())
                throw ESchemSaveAbort(QStringLiteral("Не удалось найти данные по участку (Основные)"));

            TKanalPassport p = given;
            p.CurrObjId = o.Id();
            p.IdKontur = o.IdKontur();
            p.NuselEdit = KanalEndName(uch, QStringLiteral("_NU"), RowFieldInt(uch, QStringLiteral("Nusel")));
            p.KuselEdit = KanalEndName(uch, QStringLiteral("_KU"), RowFieldInt(uch, QStringLiteral("Kusel")));
            ShowKanalPassport(p);
            if (answer)
                answer(p);
        } catch (const ESchemSaveAbort& e) {
            ShowMessageBox(e.Message());
        }
    }
};

} // namespace

IPassportRequests& ElementPassportRequests()
{
    static TElementPassportRequests requests;
    return requests;
}
