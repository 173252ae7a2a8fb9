/*
 * Colours the loaded scheme objects from server answers. A table maps each routine name to a
 * function that sends a request, copies the rows into a lookup by object id and then walks an
 * object array, writing fills, borders, line widths, line styles, flows or selection marks. All
 * requests but the dispatch marks share the data set cdsSpisok, so a routine must have copied what
 * it needs before the next request closes it. The modes that are on are handled as one whole
 * value: loading the saved set stores that value first and then runs the routines it implies, and
 * a mode whose request fails is taken out of it again.
 */
#include "scheme/view/SchemViewModes.h"

#include "platform/ini/IniFile.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "scheme/arrays/SchemArrays.h"
#include "schemdefs/SchemColors.h"
#include "schemdefs/SchemServices.h"
#include "scheme/objects/SchemCalls.h"
#include "scheme/view/ProklLegendForm.h"
#include "scheme/view/RowsById.h"
#include "scheme/view/SchemForm.h"
#include "scheme/view/ViewModeRules.h"
#include "shell/ClientDataModul.h"
#include "shell/MainCForm.h"
#include "shell/MsgForm.h"
#include "shell/ParamSet.h"
#include "shell/WaitForm.h"

#include <QAction>
#include <QDir>
#include <QHash>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

using namespace ViewColors;

// Object kinds of the request.
constexpr int kKindPotr = 1;
constexpr int kKindUch = 2;
constexpr int kKindZad = 10;
constexpr int kKindReg = 11;
constexpr int kKindCTP = 72;
constexpr int kKindPNS = 73;
// Codes of the dispatch marks.
constexpr int kDispPotr = 0;
constexpr int kDispCTP = 7;

// The wait window's progress goes forward in steps of this many rows: a repaint per row would
// cost more than the colouring.
constexpr int kProgressStep = 1024;

// A null object counts as outside the network.
bool InActiveNetwork(const TSchemObject* o)
{
    return o && o->IdNetwork() == ActiveNetwork.Id;
}

// Without a border in c the object keeps its present one, so a caller that needs a known border
// paints a full pair first and the special colours over it.
void Paint(TSchemObject* o, const TViewColors& c)
{
    o->SetColBgnd(c.Fill);
    if (c.Border)
        o->SetColBorder(*c.Border);
}

// Every object of the array (only those of the active network when activeOnly).
template <class T, class Fn> void ForEach(TSchemObjectsArr<T>* arr, bool activeOnly, Fn fn)
{
    if (!arr)
        return;
    // The length is read once, so fn may change the objects but must not remove any from the
    // array. Empty slots are skipped.
    const int n = arr->Length();
    for (int i = 0; i < n; ++i)
        if (T* o = arr->GetObj(i); o && (!activeOnly || InActiveNetwork(o)))
            fn(o);
}

// The rows of one answer, read from the first to the last with the fields looked up once.
class TAnswer
{
public:
    explicit TAnswer(TClientDataSet& ds) : fDs(ds) {}
    TField* Field(const char* name) const { return fDs.FieldByName(QLatin1String(name)); }
    int Count() const { return fDs.RecordCount(); }
    template <class Fn> void Each(Fn fn)
    {
        // Progress is reported in blocks and the remainder after the loop: 2500 rows give steps of
        // 1024, 1024 and 452, which add up to the maximum set here. An empty answer gives a single
        // step of 0.
        SetWaitMax(Count());
        int step = 0;
        for (fDs.First(); !fDs.Eof(); fDs.Next()) {
            fn();
            if (++step == kProgressStep) {
                StepWait(step);
                step = 0;
            }
        }
        StepWait(step);
    }
    // The rows by the id field: id -> the values that read(row) gives.
    template <class V, class Read> TById<V> ById(const char* idField, Read read)
    {
        // The read callback runs while the data set stands on the row whose id is being added, so
        // it may read fields but must not move the data set. Index() comes once, after the last
        // row and before any lookup.
        TField* id = Field(idField);
        TById<V> r;
        r.Reserve(Count());
        Each([&] { r.Add(id->AsInteger(), read()); });
        r.Index();
        return r;
    }
    // The ids the rows name.
    TById<bool> Ids(const char* idField)
    {
        return ById<bool>(idField, [] { return true; });
    }
    void Close() { fDs.Close(); }

private:
    // Only a reference: the next Request() closes and refills the same data set, and an earlier
    // TAnswer then no longer has its own rows.
    TClientDataSet& fDs;
};

// Asks the server for the rows of a mode; network 0 by value for the owners of channel sections.
TAnswer Request(int kind, int mode, bool noNetwork = false)
{
    // Closing first drops the previous answer. The sources are taken from the selection at this
    // moment, so a later change of selection does not affect rows already fetched.
    TClientDataSet& ds = *RequireDataModule()->cdsSpisok;
    ds.Close();
    const QString sources = SelectedSourcesList();
    int network = noNetwork ? 0 : ActiveNetwork.Id;
    SchemCalls::SchemViewMode(kind, mode, network, SourceSelectorKind(), sources);
    ds.Open();
    return TAnswer(ds);
}

// The modes that are on: the main window's; without one (a bench) the service keeps them.
TViewModeState& OwnState()
{
    static TViewModeState s;
    return s;
}

// Returns a copy; a change to it takes effect only when it is handed back through SetState.
TViewModeState CurrentState()
{
    return MainCForm ? MainCForm->ViewModes() : OwnState();
}

void SetState(const TViewModeState& s)
{
    if (MainCForm)
        MainCForm->SetViewModes(s);
    else
        OwnState() = s;
}

// The saved sets live in the settings file beside the program, whichever file the user's
// other settings are in.
QString SavedViewsFile()
{
    return QDir(TMainCForm::ProgramDir()).filePath(QStringLiteral("VDclient.ini"));
}

const QString kSaveViews = QStringLiteral("SaveViews");

class TSchemViewModes : public ISchemViewModes
{
public:
    TSchemViewModes();

    // The pipe commands name their routines without "View".
    static QString FullName(const QString& routine)
    {
        // "UchDiam" becomes "ViewUchDiam", while "ViewUchDiam" and "ShowDispPotr" pass unchanged,
        // so both spellings of a pipe routine reach the same table entry.
        return routine.startsWith(QLatin1String("Uch")) ? QStringLiteral("View") + routine : routine;
    }
    bool Has(const QString& routine) const { return fRoutines.contains(FullName(routine)); }

    bool RunRoutine(const QString& routine) override
    {
        const auto it = fRoutines.constFind(FullName(routine));
        // An unknown name goes to the fallback service, whose result is returned, and no wait
        // scope is opened for it.
        if (it == fRoutines.cend())
            return ISchemViewModes::NotRegistered().RunRoutine(routine);
        // The scope lasts until the routine returns or throws. Exceptions are not caught here: the
        // caller has to deal with a failed request.
        TWaitScope wait;
        (*it)();
        return true;
    }

    void RestoreDefaults(TViewKind kind) override
    {
        // No request is sent, and the objects of every network are reset, not just those of the
        // active one.
        switch (kind) {
        case TViewKind::Potr:
            return ForEach(PotrebArr, false, [&](TSchemObject* o) {
                Paint(o, {SchemColor(QStringLiteral("PotrBgnd")), SchemColor(QStringLiteral("PotrBorder"))});
            });
        case TViewKind::Uch: {
            const TColor pipe = SchemColor(QStringLiteral("PipeMain"));
            ForEach(PipeArr, false, [&](TPipe* p) {
                // Width 3 undoes ViewUchDiam and the solid style undoes ViewUchProkladka; the fill
                // is common to several pipe modes.
                p->SetTol(3);
                p->SetColBgnd(pipe);
                p->SetPaintStyle(TPipe::psSolid);
            });
            const TColor kanal = SchemColor(QStringLiteral("UchMain"));
            return ForEach(KanalArr, false, [&](TKanal* k) { k->SetColBgnd(kanal); });
        }
        case TViewKind::PNS:
            return ForEach(PNSArr, false, [&](TPNS* p) {
                // Objects of another source type in this array are left as they are.
                if (p->IstokType() != TIstok::itPNS)
                    return;
                Paint(p, IstColors());
                p->SetFillType(Qt::SolidPattern);
            });
        case TViewKind::Zad:
            return ForEach(ZadvizhkaArr, false, [&](TSchemObject* o) {
                Paint(o, {SchemColor(QStringLiteral("ZadBgnd")), SchemColor(QStringLiteral("ZadBorder"))});
            });
        case TViewKind::Reg:
            return ForEach(RegulArr, false, [&](TSchemObject* o) {
                Paint(o, {SchemColor(QStringLiteral("RegBgnd")), SchemColor(QStringLiteral("RegBorder"))});
            });
        case TViewKind::Ist:
            return ForEach(CTPArr, false, [&](TSchemObject* o) { Paint(o, IstColors()); });
        }
    }

    // The pointer turns null by itself when the form is destroyed, so deleting twice does no harm
    // and ShowProklLegend can create a new legend afterwards.
    void FreeProklLegend() override { delete fLegend.data(); }

    bool SaveViews(QString& error) override
    {
        TIniFile ini(SavedViewsFile());
        // Stops at the first value that cannot be written and returns the file's error text; the
        // values after it are not attempted. On success the error argument is left untouched.
        for (const auto& [key, value] : SavedViewsValues(CurrentState()))
            if (!ini.WriteString(kSaveViews, key, value)) {
                error = ini.ErrorString();
                return false;
            }
        return true;
    }

    void LoadSavedViews() override
    {
        // Starts from the current modes, so whatever ApplySavedViews does not set stays as it is.
        // A key missing from the file is read as "0".
        TViewModeState s = CurrentState();
        {
            const TIniFile ini(SavedViewsFile());
            ApplySavedViews(
                s, [&](const QString& key) { return ini.ReadString(kSaveViews, key, QStringLiteral("0")); });
        }
        // The state must be stored before the routines run, because ReapplyViewModes takes its
        // list from CurrentState().
        SetState(s);
        ReapplyViewModes();
    }

    void ReapplyViewModes() override
    {
        // The list is made once from the state at the start, so SkipMode can drop a mode from the
        // state without disturbing the loop.
        for (const QString& routine : ReapplyRoutines(CurrentState())) {
            try {
                RunRoutine(routine);
            } catch (const EConnectionError&) {
                // A lost connection ends the whole pass: the remaining modes are not tried and the
                // repaint below is not reached. Other remote errors cost only the mode they occur
                // in.
                throw;
            } catch (const ERemoteError& e) {
                SkipMode(routine, e.Message());
            }
        }
        UpdateSchemWindows();
    }

private:
    // A mode whose request failed while the modes were applied again is left off, and the
    // user is told which one and why; the other modes go on.
    static void SkipMode(const QString& routine, const QString& why)
    {
        // The state is read afresh, so modes dropped earlier in the same pass stay dropped.
        TViewModeState s = CurrentState();
        DropReappliedMode(s, routine);
        SetState(s);
        const QString command = ReappliedCommand(routine);
        QString caption = MainCForm && MainCForm->Action(command) ? MainCForm->Action(command)->text() : command;
        // Action texts mark the keyboard shortcut with "&", which would show up in the message.
        // Without a main window or a matching action the command's name serves as the caption.
        caption.remove(QLatin1Char('&'));
        ShowMessageBox(QStringLiteral("Режим отображения \"%1\" не включен и пропущен:\n%2").arg(caption, why));
    }

    static TViewColors IstColors()
    {
        return {SchemColor(QStringLiteral("IstBgnd")), SchemColor(QStringLiteral("IstBorder"))};
    }

    // The coefficient rule (consumers and CTPs).
    static void Koef(int mode)
    {
        TAnswer rows = Request(kKindPotr, mode);
        TField* koef = rows.Field("Koef");
        // The limits first, over every row of every network; the rows kept by id for the CTPs.
        TKoefLimits limits;
        // The callback also collects the limits, so they are complete only once ById has returned;
        // no class colour may be worked out before that.
        const TById<double> byId = rows.ById<double>("ObjId", [&] {
            const double k = koef->AsFloat();
            limits.Add(k);
            return k;
        });
        // With no rows there are no limits to classify by: consumers of the active network turn
        // grey, and the CTPs and the status panel keep what they show.
        if (byId.IsEmpty()) {
            ForEach(PotrebArr, true, [&](TSchemObject* o) { Paint(o, {Grey, GreyBorder}); });
            return;
        }
        const double t = KoefTolerance;
        // Grey first, then the class's colours over it: a class without a border of its own
        // keeps the grey one.
        const auto colour = [&](TSchemObject* o) {
            Paint(o, {Grey, GreyBorder});
            if (const double* k = byId.Find(o->Id()))
                if (const auto c = KoefColors(*k, limits, t))
                    Paint(o, *c);
        };
        ForEach(PotrebArr, true, colour);
        // CTPs are coloured in every network, consumers only in the active one.
        ForEach(CTPArr, false, colour);
        SchemFormHost().SetStatusPanel(2, KoefLimitsText(limits), -1);
    }

    // Consumers with the heat-use system get the selection fill.
    static void Nagr(int mode)
    {
        // Only the presence of a row counts, no value is read. The border is left alone, unlike in
        // the coefficient modes.
        TAnswer rows = Request(kKindPotr, mode);
        const TById<bool> with = rows.Ids("ObjId");
        const TColor sel = SchemColor(QStringLiteral("EverySelBgnd"));
        ForEach(PotrebArr, true, [&](TSchemObject* o) { o->SetColBgnd(with.Contains(o->Id()) ? sel : DarkGrey); });
    }

    static void PerepZSO()
    {
        TAnswer rows = Request(kKindPotr, 31);
        TField* sposob = rows.Field("Sposob");
        TField* napor = rows.Field("Napor");
        TField* elev = rows.Field("PerepadElev");
        TField* sopr = rows.Field("Sopr");
        // The colours are worked out once per row, so the walk over the consumers is a plain
        // lookup; a consumer without a row stays grey.
        const TById<TViewColors> colors = rows.ById<TViewColors>("ObjId",
            [&] { return PerepadColors(sposob->AsInteger(), napor->AsFloat(), elev->AsFloat(), sopr->AsFloat()); });
        ForEach(PotrebArr, true, [&](TSchemObject* o) {
            Paint(o, {Grey, GreyBorder});
            if (const TViewColors* c = colors.Find(o->Id()))
                Paint(o, *c);
        });
    }

    static void UrovenObr()
    {
        TAnswer rows = Request(kKindPotr, 41);
        TField* visota = rows.Field("PotrVisota");
        TField* geo = rows.Field("Geo");
        TField* napor = rows.Field("Napor");
        const double limit = ParamSet.MaxNaporObr;
        // The id field of this answer is "IdObj", not "ObjId" as in the other consumer modes that
        // look up by object id.
        const TById<TViewColors> colors = rows.ById<TViewColors>(
            "IdObj", [&] { return UrovenObrColors(geo->AsFloat(), visota->AsFloat(), napor->AsFloat(), limit); });
        ForEach(PotrebArr, true, [&](TSchemObject* o) {
            o->SetColBgnd(DarkGrey);
            if (const TViewColors* c = colors.Find(o->Id()))
                Paint(o, *c);
        });
    }

    // Owners (mode 50, "PrinColor") and purposes (mode 51, "NaznColor") of consumers.
    static void PotrColorField(int mode, const char* colorField, bool greyFirst)
    {
        // The order decides what a failed request leaves behind: with greyFirst the consumers are
        // already grey when it throws, without it they keep their previous colours.
        const auto grey = [] { ForEach(PotrebArr, true, [](TSchemObject* o) { o->SetColBgnd(DarkGrey); }); };
        if (greyFirst)
            grey();
        TAnswer rows = Request(kKindPotr, mode);
        if (!greyFirst)
            grey();
        TField* color = rows.Field(colorField);
        const TById<TColor> colors = rows.ById<TColor>("Id", [&] { return TColor(color->AsInteger()); });
        ForEach(PotrebArr, true, [&](TSchemObject* o) {
            if (const TColor* c = colors.Find(o->Id()))
                o->SetColBgnd(*c);
        });
    }

    // The dispatch marks: consumers (code 0) or CTPs (code 7) known to the dispatch system.
    template <class T> static void Disp(TSchemObjectsArr<T>* arr, int code)
    {
        // Uses a data set of its own, so the rows in cdsSpisok are not disturbed.
        TClientDataSet& ds = *RequireDataModule()->cdsDop;
        try {
            ds.Close();
            int model = ActiveObjectId;
            SchemCalls::GetNsiMuid(model, -ActiveKontur.Id, code);
            ds.Open();
            TAnswer rows(ds);
            const TById<bool> marked = rows.Ids("Id");
            // The walk starts only after the whole answer has been read, so a failed request
            // leaves the objects' colours as they were. All networks are covered.
            ForEach(arr, false, [&](TSchemObject* o) {
                Paint(o, {Grey, GreyBorder});
                if (marked.Contains(o->Id()))
                    o->SetColBgnd(Short);
            });
        } catch (const EConnectionError&) {
            DispFailed(QStringLiteral("Не удается подключиться к Веб Сервису"));
        } catch (const EServerError&) {
            DispFailed(QStringLiteral("Ошибка выполнения запроса на интеграционной шине"));
        } catch (const std::exception&) {
            DispFailed(QStringLiteral("Ошибка обработки данных \"Ведомир\""));
        }
        // Runs after a failure too. For consumers the rows stay open until the next dispatch
        // request closes them.
        if (code == kDispCTP)
            ds.Close();
    }
    static void DispFailed(const QString& text)
    {
        if (MsgForm)
            MsgForm->AddMsg(text, QString(), QString(), QStringLiteral("2"), true);
    }

    static void UchHydroPoteri()
    {
        TAnswer rows = Request(kKindUch, 1);
        // The starting colour is for pipes without a row or without a class: blue when all
        // contours are viewed, otherwise the grey border colour.
        const TColor start = ParamSet.ViewAllKonturs ? RGBToColor(3, 60, 250) : GreyBorder;
        const THydroLimits limits {ParamSet.UdPot0, ParamSet.UdPot1, ParamSet.UdPot2};
        // The order here must match the order of the members in THydroRow, since the values are
        // passed on by position below.
        TField* f[] = {rows.Field("RashodP"), rows.Field("RashodO"), rows.Field("PoteriP"), rows.Field("PoteriO"),
            rows.Field("DlinaP"), rows.Field("DlinaO"), rows.Field("StepP"), rows.Field("StepO")};
        // Only the rows with a class colour their pipes; the others keep the starting colour.
        TField* id = rows.Field("Id2D");
        // Filled by hand instead of through ById, because a row for which HydroPoteriColor gives
        // nothing must not enter the lookup.
        TById<TColor> colors;
        colors.Reserve(rows.Count());
        rows.Each([&] {
            const THydroRow r {f[0]->AsFloat(), f[1]->AsFloat(), f[2]->AsFloat(), f[3]->AsFloat(), f[4]->AsFloat(),
                f[5]->AsFloat(), f[6]->AsFloat(), f[7]->AsFloat()};
            if (const auto c = HydroPoteriColor(r, limits))
                colors.Add(id->AsInteger(), *c);
        });
        colors.Index();
        // The colours have been copied, so the data set can be closed before the pipes are walked.
        rows.Close();
        ForEach(PipeArr, true, [&](TSchemObject* o) {
            const TColor* c = colors.Find(o->Id());
            o->SetColBgnd(c ? *c : start);
        });
    }

    static void UchDiam()
    {
        TAnswer rows = Request(kKindUch, 2);
        TField* diamP = rows.Field("DiamP");
        TField* diamO = rows.Field("DiamO");
        // The larger of the two diameters counts: 200 and 250 give 250.
        const auto rowD = [&] { return std::max(diamP->AsFloat(), diamO->AsFloat()); };
        const TById<double> d = rows.ById<double>("Id2D", rowD);
        rows.Close();
        // The widest of every network's pipes gives the widest line.
        double maxD = 0;
        d.EachValue([&](double v) { maxD = std::max(maxD, v); });
        ForEach(PipeArr, true, [&](TPipe* p) {
            const double* v = d.Find(p->Id());
            // A pipe without a row gets width 1. With an empty answer maxD stays 0, but DiamWidth
            // is then not called at all.
            p->SetTol(v ? DiamWidth(*v, maxD) : 1);
        });
    }

    // Owners of pipes (mode 3 by "Id2D") or of channel sections (mode 8, every network, by "Id").
    template <class T> static void Prin(TSchemObjectsArr<T>* arr, int mode, const char* idField, bool activeOnly)
    {
        TAnswer rows = Request(kKindUch, mode, mode == 8);
        TField* color = rows.Field("PrinColor");
        const TById<TColor> colors = rows.ById<TColor>(idField, [&] { return TColor(color->AsInteger()); });
        ForEach(arr, activeOnly, [&](TSchemObject* o) {
            const TColor* c = colors.Find(o->Id());
            o->SetColBgnd(c ? *c : PipeGrey);
        });
        rows.Close();
    }

    void UchProkladka()
    {
        TAnswer rows = Request(kKindUch, 4);
        TField* uTip = rows.Field("UTip");
        TField* tip = rows.Field("Tip");
        // The style is stored in one byte, so the values of ProkladkaStyle must stay within 0 to
        // 255.
        const TById<quint8> styles =
            rows.ById<quint8>("Id2D", [&] { return quint8(ProkladkaStyle(uTip->AsInteger(), tip->AsInteger())); });
        rows.Close();
        // A pipe without a row keeps its line style.
        ForEach(PipeArr, true, [&](TPipe* p) {
            p->SetColBgnd(PipeGrey);
            if (const quint8* s = styles.Find(p->Id()))
                p->SetPaintStyle(*s);
        });
        ShowProklLegend();
    }

    void ShowProklLegend()
    {
        // At most one legend exists at a time, and none is made without a scheme window. That
        // window is its parent and destroys it along with itself, which also clears fLegend.
        if (fLegend || !SchemForm)
            return;
        fLegend = new TProklLegendForm(SchemForm.data());
        fLegend->show();
        fLegend->raise();
    }

    static void Periods()
    {
        TAnswer rows = Request(kKindUch, 6);
        TField* color = rows.Field("Color");
        const TById<TColor> colors = rows.ById<TColor>("Id2D", [&] { return TColor(color->AsInteger()); });
        rows.Close();
        // Only the pipes the rows name change: those of another network turn grey.
        ForEach(PipeArr, false, [&](TPipe* p) {
            const TColor* c = colors.Find(p->Id());
            if (!c)
                return;
            // Here the border takes the period's colour as well as the fill.
            if (InActiveNetwork(p)) {
                p->SetColBorder(*c);
                p->SetColBgnd(*c);
            } else {
                p->SetColBgnd(PipeGrey);
            }
        });
    }

    static void UchClosed()
    {
        TAnswer rows = Request(kKindUch, 7);
        const TById<bool> closed = rows.Ids("Id2D");
        rows.Close();
        // Marks are only added: a pipe selected before stays selected even if the answer does not
        // name it.
        ForEach(PipeArr, false, [&](TPipe* p) {
            if (closed.Contains(p->Id()))
                p->SetIsSelected(true);
        });
    }

    static void UchStream()
    {
        // Old flows are cleared in every network before the request, so a failed request leaves no
        // outdated flows on the pipes.
        ForEach(PipeArr, false, [](TPipe* p) { p->SetFlows({}); });
        TAnswer rows = Request(kKindUch, 5);
        // The order must match the members of TFlows, which is filled by position.
        TField* f[] = {rows.Field("RashodP"), rows.Field("RashodO"), rows.Field("StepP"), rows.Field("StepO")};
        const TById<TPipe::TFlows> flows = rows.ById<TPipe::TFlows>("Id2D", [&] {
            return TPipe::TFlows {f[0]->AsFloat(), f[1]->AsFloat(), f[2]->AsFloat(), f[3]->AsFloat()};
        });
        ForEach(PipeArr, false, [&](TPipe* p) {
            if (const TPipe::TFlows* v = flows.Find(p->Id()))
                p->SetFlows(*v);
        });
    }

    static void Zad()
    {
        TAnswer rows = Request(kKindZad, 1);
        TField* info = rows.Field("InfoZad");
        TField* stepP = rows.Field("StepP");
        TField* stepO = rows.Field("StepO");
        // Each row is reduced to a state number, which ZadStateColorKey turns into the name of a
        // colour setting. That one colour serves as both fill and border; an object without a row
        // gets the default pair.
        const TById<int> states =
            rows.ById<int>("Id", [&] { return ZadState(info->AsBoolean(), stepP->AsInteger(), stepO->AsInteger()); });
        rows.Close();
        const TViewColors none {SchemColor(QStringLiteral("ZadBgnd")), SchemColor(QStringLiteral("ZadBorder"))};
        ForEach(ZadvizhkaArr, true, [&](TSchemObject* o) {
            const int* state = states.Find(o->Id());
            if (!state)
                return Paint(o, none);
            const TColor c = SchemColor(ZadStateColorKey(*state));
            Paint(o, {c, c});
        });
    }

    static void Regul()
    {
        TAnswer rows = Request(kKindReg, 1);
        const TById<bool> inCalc = rows.Ids("Id");
        rows.Close();
        const TColor border = SchemColor(QStringLiteral("RegBorder"));
        const TColor bgnd = SchemColor(QStringLiteral("RegBgnd"));
        const TColor info = SchemColor(QStringLiteral("RegInfo"));
        // Objects named in the answer keep the normal fill; those missing from it get the
        // "RegInfo" one.
        ForEach(RegulArr, true, [&](TSchemObject* o) { Paint(o, {inCalc.Contains(o->Id()) ? bgnd : info, border}); });
    }

    static void PNS()
    {
        // Both lists come through the same data set, so the ids of the first must be copied out
        // and its rows closed before the second is requested.
        const auto list = [](int mode) {
            TAnswer rows = Request(kKindPNS, mode);
            TById<bool> ids = rows.Ids("Id");
            rows.Close();
            return ids;
        };
        const TById<bool> first = list(1);
        const TById<bool> second = list(2);
        ForEach(PNSArr, true, [&](TPNS* p) {
            // The first list wins: an id found in both is drawn solid in the normal source
            // colours.
            if (first.Contains(p->Id())) {
                Paint(p, IstColors());
                p->SetFillType(Qt::SolidPattern);
            } else if (second.Contains(p->Id())) {
                Paint(p, {RGBToColor(190, 100, 0), SchemColor(QStringLiteral("IstBorder"))});
                p->SetFillType(Qt::BDiagPattern);
            } else {
                Paint(p, {RGBToColor(155, 155, 155), RGBToColor(55, 55, 55)});
                p->SetFillType(Qt::BDiagPattern);
            }
        });
    }

    static void BalTypes()
    {
        TAnswer rows = Request(kKindCTP, 1);
        TField* color = rows.Field("Color");
        const TById<TColor> colors = rows.ById<TColor>("Id", [&] { return TColor(color->AsInteger()); });
        rows.Close();
        ForEach(CTPArr, false, [&](TSchemObject* o) {
            const TColor* c = colors.Find(o->Id());
            // Objects without a row get the default source colours, so no separate reset pass is
            // needed.
            Paint(o, c ? TViewColors {*c, *c} : IstColors());
        });
    }

    // Filled in the constructor under the full names and not changed afterwards; every lookup goes
    // through FullName first.
    QHash<QString, std::function<void()>> fRoutines;
    QPointer<TProklLegendForm> fLegend;
};

TSchemViewModes::TSchemViewModes()
{
    // The coefficient and connected-load modes: routine name and request mode.
    const struct
    {
        const char* Name;
        int Mode;
    } koef[] = {{"ViewKoefOtop", 19}, {"ViewKoefZSO", 1}, {"ViewKoefNSO", 9}, {"ViewKoefGVSpar", 2},
        {"ViewKoefGVS2Stup", 3}, {"ViewKoefGVSPoslZSO", 4}, {"ViewKoefGVSdros", 5}, {"ViewKoefVentNV", 6},
        {"ViewKoefVentVV", 7}, {"ViewKoefGVSPred", 10}, {"ViewKoefHVS", 11}, {"ViewTeploZSO", 61}},
      nagr[] = {{"ViewNagrZSO", 21}, {"ViewNagrNSO", 29}, {"ViewNagrGVSpar", 22}, {"ViewNagrGVS2Stup", 23},
          {"ViewNagrPoslZSO", 24}, {"ViewNagrGVSdros", 25}, {"ViewNagrVentNV", 27}, {"ViewNagrVentVV", 28},
          {"ViewNagrGVSPred", 30}, {"ViewNagrHVS", 32}};
    // The mode number is copied into the lambda because the tables are local to this constructor
    // and are gone when the routine runs.
    for (const auto& k : koef)
        fRoutines.insert(QString::fromLatin1(k.Name), [m = k.Mode] { Koef(m); });
    for (const auto& k : nagr)
        fRoutines.insert(QString::fromLatin1(k.Name), [m = k.Mode] { Nagr(m); });
    const auto add = [&](const char* name, std::function<void()> fn) {
        fRoutines.insert(QString::fromLatin1(name), std::move(fn));
    };
    add("ViewPerepZSO", PerepZSO);
    add("ViewUrovenObr", UrovenObr);
    add("ViewPotrPrin", [] { PotrColorField(50, "PrinColor", false); });
    add("ViewNazn", [] { PotrColorField(51, "NaznColor", true); });
    add("ShowDispPotr", [] { Disp(PotrebArr, kDispPotr); });
    add("ShowDispIstok", [] { Disp(CTPArr, kDispCTP); });
    add("ViewUchHydroPoteri", UchHydroPoteri);
    add("ViewUchDiam", UchDiam);
    // The network is tested each time the routine runs, not at registration: with a network chosen
    // its pipes are coloured, otherwise the channel sections of all networks.
    add("ViewUchPrin", [] {
        if (ActiveNetwork.Id > 0)
            Prin(PipeArr, 3, "Id2D", true);
        else
            Prin(KanalArr, 8, "Id", false);
    });
    // Needs the object because the legend pointer is a member. The capture stays valid since the
    // table belongs to that same object.
    add("ViewUchProkladka", [this] { UchProkladka(); });
    add("ViewUchStream", UchStream);
    add("ViewPeriods", Periods);
    add("ViewUchClosed", UchClosed);
    add("ViewZad", Zad);
    add("ViewRegul", Regul);
    add("ViewPNS", PNS);
    add("ViewBalTypes", BalTypes);
}

} // namespace

int SourceSelectorKind()
{
    return ParamSet.ObjectViewMode ? 3 : ParamSet.CalcIsts;
}

QString SelectedSourcesList()
{
    if (ParamSet.ObjectViewMode)
        return {};
    if (ParamSet.CalcIsts == 0 || ParamSet.CalcIsts == 1)
        return QString::number(ActiveIstok.Id);
    // Selectors other than 0, 1 and 2 send no list of sources.
    if (ParamSet.CalcIsts != 2)
        return {};
    QStringList ids;
    ForEach(KotelArr, false, [&](TSchemObject* o) {
        if (o->IsSelected())
            ids << QString::number(o->Id());
    });
    ForEach(CTPArr, false, [&](TSchemObject* o) {
        if (o->IsSelected())
            ids << QString::number(o->Id());
    });
    // Selected boiler houses 12 and 15 and CTP 40 give "12,15,40". With nothing selected the text
    // is empty, as it is for the whole model, and only SourceSelectorKind() tells the two apart.
    return ids.join(QLatin1Char(','));
}

ISchemViewModes& SchemViewModesInstance()
{
    // Built on the first call, which is when the routine table is filled, and kept until the
    // program ends.
    static TSchemViewModes modes;
    return modes;
}

bool IsSchemViewRoutine(const QString& routine)
{
    // The cast holds because SchemViewModesInstance() returns exactly this class; it has to change
    // if another implementation is ever returned there. The routine is only looked up, not run.
    return static_cast<TSchemViewModes&>(SchemViewModesInstance()).Has(routine);
}
