/*
 * Runs the hydraulic calculation for each pairing of source and network type, and brings the open
 * windows and pipe labels up to date afterwards. DoRaschet takes the settings, optionally through
 * the dialog, gets the sources from SourceList and the networks from GetNetworkTypes, then checks
 * each pair with CheckInputData before CalcPair sends it to the server. The global ParamSet,
 * ActiveIstok and ActiveNetwork steer each step, and the data sets cdsDop and cdsSpisok are
 * shared, so rows must be copied out before the next call reuses them. The remaining functions
 * build parameter texts, captions and view modes from their arguments.
 */
#include "calc/launch/Raschet.h"

#include "calc/launch/CalcCalls.h"
#include "calc/launch/RasParamsForm.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "scheme/arrays/SchemArrays.h"
#include "shell/ClientDataModul.h"
#include "shell/CommandState.h"
#include "shell/MainCForm.h"
#include "shell/MainWindows.h"
#include "shell/MsgForm.h"
#include "shell/RequestForm.h"
#include "shell/ServerCalls.h"
#include "shell/WaitForm.h"

#include <QAction>
#include <QCoreApplication>
#include <QHash>
#include <QLineEdit>
#include <QScopeGuard>

#include <cmath>
#include <exception>

namespace {

// These are values of a network's Base; 0 and 1 are the heating kinds, and a negative Base in
// ActiveNetwork means no single type is chosen.
constexpr int kDrainBase = 3;
constexpr int kWaterBase = 2;

// The kinds of message log entries.
const QString kPlain = QStringLiteral("0");
const QString kError = QStringLiteral("2");
const QString kBold = QStringLiteral("3");

// Entries without an object carry 0 for both id and type. With no message window the text is
// dropped and the run goes on.
void Log(const QString& text, bool underSource, const QString& kind = kPlain, int objId = 0, int objType = 0)
{
    if (MsgForm)
        MsgForm->AddMsg(text, QString::number(objId), QString::number(objType), kind, underSource);
}

TSocketConnection& Connection()
{
    return *RequireDataModule()->SConnection1;
}

bool IsHeating(int base)
{
    return base == 0 || base == 1;
}

// Runs the method of the pair's kind; the failure text, empty when there is none.
QString CalcPair(
    int index, const TIst& source, const TNetworkRec& net, int& mode, int regime, double temperature, bool& success)
{
    TSocketConnection& c = Connection();
    // Copies, because the calls take the ids by reference while source and net are const; what a
    // call writes into them is dropped. The mode is the caller's own variable, so a change made by
    // one pair reaches the next.
    int sourceId = source.Id;
    int networkId = net.Id;
    int result = 0;
    if (IsHeating(net.Base)) {
        // Index 0 is the source the run starts from, as SourceList puts the active one first;
        // later ones count as fed sources, which matters only for the CTP_Params flag.
        QString text = HeatingParamsText(ParamSet, temperature, regime, index > 0);
        result = CalcCalls::DoRaschetTeploSet(c, sourceId, networkId, mode, text);
    } else if (net.Base == kWaterBase) {
        result = CalcCalls::DoRaschetHVS(c, sourceId, networkId, mode);
    } else if (net.Base == kDrainBase) {
        QString text = DrainParamsText(ParamSet);
        result = CalcCalls::DoRaschetDrain(c, sourceId, networkId, text, mode);
    } else {
        // A network of another kind is passed over: no text is reported and success stays as it
        // was.
        return QString();
    }
    // Success is set here and never cleared, so one calculated pair is enough for the refresh even
    // when later pairs fail.
    if (result == 0)
        success = true;
    return CalcFailureText(net.Base, result);
}

// The flows of the calculated pipes onto their labels.
void RefreshLabelFlows(const TIstArray& sources, const TNetArray& nets)
{
    // For an active source with id 7 the selector is 7 for that source alone and -7 when its fed
    // sources ran too. For selected sources 7 and 9 it stays 0 and the list is "7,9".
    int selector = 0;
    QString list;
    if (ParamSet.CalcIsts == 0) {
        selector = ActiveIstok.Id;
    } else if (ParamSet.CalcIsts == 1) {
        selector = -ActiveIstok.Id;
    } else {
        QStringList ids;
        for (const TIst& s : sources)
            ids.append(QString::number(s.Id));
        list = ids.join(QLatin1Char(','));
    }
    int network = nets.size() == 1 ? nets.first().Id : 0;
    TClientDataSet& ds = *RequireDataModule()->cdsDop;
    // The order matters: the set is closed, the call prepares new rows, and only then does Open
    // read them. Left open, it would go on showing the rows of the previous call.
    ds.Close();
    CalcCalls::GetUchFlows(Connection(), selector, network, list);
    ds.Open();
    SetWaitMax(ds.RecordCount());
    ApplyLabelFlows(ds, ParamSet.ViewObj.URashodZnak, [] { StepWait(1); });
}

void RefreshAfterRun(const TIstArray& sources, const TNetArray& nets)
{
    {
        // The wait state covers the result windows and the labels only and ends with this block,
        // before the view modes are changed.
        TWaitScope wait;
        if (auto* windows = FindService<IResultWindowsRefresh>())
            windows->UpdateOpenResultWindows();
        RefreshLabelFlows(sources, nets);
    }
    // Without one active network there is no kind to choose view modes by, so the refresh ends
    // with the windows and labels.
    if (ActiveNetwork.Id <= 0)
        return;
    if (MainCForm) {
        const TViewModeState after = ViewModesAfterRun(MainCForm->ViewModes(), ActiveNetwork.Base);
        if (after.Potr != MainCForm->ViewModes().Potr || after.Uch != MainCForm->ViewModes().Uch)
            MainCForm->SetViewModes(after);
    }
    if (auto* pezo = FindService<IPezoFormsRefresh>())
        pezo->RefreshPezoForms();
    // Runs even when the modes stayed the same, since the results behind them are new.
    Service<ISchemViewModes>().ReapplyViewModes();
}

template <class TArr> void AppendSelected(TArr* arr, TIstArray& list)
{
    // An array that does not exist adds nothing, so the callers need no check of their own.
    if (!arr)
        return;
    for (int i = 0; i < arr->Length(); ++i)
        if (auto* o = arr->GetObj(i); o && o->IsSelected())
            list.append({o->Id(), o->GetCaption()});
}

} // namespace

// Of and RestoreInto must cover the same fields, and those must include each setting the dialog
// changes for one run; a field missing from either would keep its run-only value after the launch.
TRunOnlySettings TRunOnlySettings::Of(const TParamSet& ps)
{
    TRunOnlySettings s;
    s.Ras_Tochnost = ps.Ras_Tochnost;
    s.RasTeploPoteri_Tochnost = ps.RasPoteri.RasTeploPoteri_Tochnost;
    s.GruntTemp = ps.TeploPoteri.GruntTemp;
    s.TeploPoteriType = ps.TeploPoteri.TeploPoteriType;
    s.PadTemp = ps.RasPoteri.PadTemp ? 1 : 0;
    return s;
}

void TRunOnlySettings::RestoreInto(TParamSet& ps) const
{
    ps.Ras_Tochnost = Ras_Tochnost;
    ps.TeploPoteri.TeploPoteriType = std::uint8_t(TeploPoteriType);
    ps.RasPoteri.PadTemp = PadTemp != 0;
    ps.RasPoteri.RasTeploPoteri_Tochnost = RasTeploPoteri_Tochnost;
    ps.TeploPoteri.GruntTemp = GruntTemp;
}

namespace {

// While a launch runs, the commands that start one or change its model, network or source are
// off: the window's messages that the input check lets run, and the calls' own waiting, may
// carry a click on "Расчет", a network choice or the program's end. Input that queued meanwhile
// is taken before they come back on, so that a click made during the launch never starts
// another one after it.
class TLaunchScope
{
public:
    TLaunchScope()
    {
        // The flag is set before the actions are updated, so that their state is worked out with
        // the launch already counted as running.
        SetLaunchRunning(true);
        UpdateCommands();
    }
    ~TLaunchScope()
    {
        // (Not while an error leaves the launch: the window's handlers do not run then.)
        if (std::uncaught_exceptions() == 0)
            QCoreApplication::processEvents();
        SetLaunchRunning(false);
        UpdateCommands();
    }
    TLaunchScope(const TLaunchScope&) = delete;
    TLaunchScope& operator=(const TLaunchScope&) = delete;

private:
    static void UpdateCommands()
    {
        if (MainCForm)
            MainCForm->UpdateActions();
    }
};

} // namespace

void DoRaschet(int mode, int regime, double temperature)
{
    // A call that arrives through events handled during a run ends here, so launches never nest.
    if (LaunchRunning())
        return;
    // Declared first and therefore destroyed last: run-only settings are back in ParamSet before
    // the scope's destructor handles queued events and turns the commands on again.
    const TLaunchScope running;
    // An active source is needed for modes 0 and 1 only; from 2 on the run uses the sources
    // selected on the scheme.
    if (ActiveIstok.Id <= 0 && ParamSet.CalcIsts < 2)
        return ShowMessageBox(QStringLiteral("Не выбран активный источник!"));
    // Settings confirmed for this run only go back on every path out, a thrown error too.
    std::optional<TRunOnlySettings> runOnly;
    const auto restore = qScopeGuard([&] {
        if (runOnly)
            runOnly->RestoreInto(ParamSet);
    });
    QStringList lossFailures;
    if (ParamSet.AskParams || ParamSet.RasPoteri.PadTemp) {
        TRasParamsForm form(MainCForm);
        const int answer = ExecModal(form);
        // Taken before the answer is looked at, because an OK that found no selected source has
        // already changed ParamSet, and a cancel after it must still restore the old values.
        runOnly = form.RunOnlySaved();
        if (answer == mrNo)
            return;
        lossFailures = form.LossFailures();
    }
    const std::optional<TIstArray> sources = SourceList(true);
    if (!sources)
        return;
    // The log is cleared only once the dialog and the question are behind, so a run refused there
    // does not wipe the previous messages.
    if (MsgForm)
        MsgForm->ClearMsg();
    // The heat losses the dialog could not recalculate stay in view: those sources run on
    // their previous losses.
    for (const QString& line : std::as_const(lossFailures))
        Log(line, true, kError);
    if (ParamSet.LetRezhim && ActiveNetwork.Base != kDrainBase)
        Log(QStringLiteral("Для расчета используется ЛЕТНИЙ РЕЖИМ"), false);
    TNetArray nets;
    GetNetworkTypes(nets);
    int runMode = mode;
    bool success = false;
    for (qsizetype i = 0; i < sources->size(); ++i) {
        const TIst& source = sources->at(i);
        Log(QStringLiteral("Расчет: ") + source.Cap, false);
        for (const TNetworkRec& net : std::as_const(nets)) {
            Log(QStringLiteral("Тип сетей: ") + net.Cap, true);
            // Faulty input skips this pair only; the other networks and sources are still
            // calculated.
            if (CheckInputData(source.Id, source.Cap, net.Id, net.Base))
                continue;
            const QString failure = CalcPair(int(i), source, net, runMode, regime, temperature, success);
            if (!failure.isEmpty())
                Log(failure, true, kError);
            Log(QStringLiteral("Окончание расчета сетей: ") + net.Cap, true);
        }
        Log(QStringLiteral("Окончание расчета: ") + source.Cap, false);
    }
    if (success)
        RefreshAfterRun(*sources, nets);
}

// The answer true means that the pair must not be calculated, either because of the outdoor
// temperature or because of faults found by the server. The ids are taken by value, so the
// by-reference call cannot change the caller's.
bool CheckInputData(int sourceId, const QString& sourceCaption, int networkId, int networkKind)
{
    TWaitScope wait;
    // Lets the window repaint between pairs. During a launch, a click handled here meets the flag
    // set by TLaunchScope.
    QCoreApplication::processEvents();
    Log(QStringLiteral("Проверка исходных данных: ") + sourceCaption, true, kBold);
    if (IsHeating(ActiveNetwork.Base) && MainCForm && MainCForm->TempEdit && !MainCForm->OutdoorTemperature()) {
        Log(QStringLiteral("Некорректное значение температуры!"), true, kError);
        MainCForm->TempEdit->setFocus();
        return true;
    }
    TClientDataSet& ds = *RequireDataModule()->cdsDop;
    ds.Close();
    if (!CalcCalls::FindDataErrors(Connection(), sourceId, networkId, networkKind))
        return false;
    ds.Open();
    // Triggering a checkable action flips it, so it is triggered only when unchecked; otherwise an
    // open message window would be closed just as the faults arrive.
    if (MainCForm && MainCForm->acMsgForm && !MainCForm->acMsgForm->isChecked())
        MainCForm->acMsgForm->trigger();
    SetWaitMax(ds.RecordCount());
    TField* type = ds.FieldByName(QStringLiteral("ErrObjType"));
    TField* id = ds.FieldByName(QStringLiteral("ErrIdObj"));
    TField* msg = ds.FieldByName(QStringLiteral("Msg"));
    for (ds.First(); !ds.Eof(); ds.Next()) {
        StepWait(1);
        // The object's id and type go with the text, tying the entry to the faulty object.
        Log(msg->AsString(), true, kPlain, id->AsInteger(), type->AsInteger());
    }
    Log(QStringLiteral("ВСЕГО ОШИБОК: ") + QString::number(ds.RecordCount()), true, kBold);
    return true;
}

void GetNetworkTypes(TNetArray& list)
{
    list.clear();
    // Zero is a valid kind, so only a negative Base asks the server for the full list of types.
    if (ActiveNetwork.Base >= 0) {
        list.append({ActiveNetwork.Id, ActiveNetwork.Caption, ActiveNetwork.Base});
        return;
    }
    TClientDataSet& ds = *RequireDataModule()->cdsDop;
    ds.Close();
    ServerCalls::NetWorkTypes(Connection());
    ds.Open();
    TField* id = ds.FieldByName(QStringLiteral("Id"));
    TField* base = ds.FieldByName(QStringLiteral("IdBase"));
    TField* caption = ds.FieldByName(QStringLiteral("Caption"));
    for (ds.First(); !ds.Eof(); ds.Next())
        list.append({id->AsInteger(), caption->AsString(), base->AsInteger()});
}

// Appends without clearing, unlike GetNetworkTypes, because SourceList has already put the active
// source at the front.
void GetFedSources(int sourceId, TIstArray& list)
{
    TClientDataSet& ds = *RequireDataModule()->cdsSpisok;
    ds.Close();
    CalcCalls::GetIstokChilds(Connection(), sourceId);
    ds.Open();
    TField* id = ds.FieldByName(QStringLiteral("Id"));
    TField* caption = ds.FieldByName(QStringLiteral("Caption"));
    for (ds.First(); !ds.Eof(); ds.Next())
        list.append({id->AsInteger(), caption->AsString()});
}

// An empty optional means that the run is off, after a message or a refusal; a returned list has
// at least one source. With askFed false the fed sources are added without a question.
std::optional<TIstArray> SourceList(bool askFed, QWidget* parent)
{
    if (ParamSet.CalcIsts >= 2) {
        TIstArray list = SelectedSources();
        if (list.isEmpty()) {
            ShowMessageBox(QStringLiteral("Нет выделенных источников!"), parent);
            return std::nullopt;
        }
        return list;
    }
    TIstArray list {{ActiveIstok.Id, ActiveIstok.Caption}};
    if (ParamSet.CalcIsts == 1) {
        if (askFed) {
            // A drainage run stays with the active source and needs no question.
            if (ActiveNetwork.Base == kDrainBase)
                return list;
            if (!Request(QStringLiteral("Расчет питаемых источников теплоснабжения. Продолжить?")))
                return std::nullopt;
        }
        TWaitScope wait;
        GetFedSources(ActiveIstok.Id, list);
    }
    return list;
}

TIstArray SelectedSources()
{
    TIstArray list;
    AppendSelected(KotelArr, list);
    AppendSelected(CTPArr, list);
    return list;
}

// Builds one line of "key=value" pairs joined by a comma and a space. The keys are the names sent
// to the server and differ in places from the setting's field, as Ras_TeploTochnost does from
// RasTeploPoteri_Tochnost, so renaming a field must not touch its key.
QString HeatingParamsText(const TParamSet& ps, double temperature, int regime, bool fedSource)
{
    const auto n = [](double v) { return FloatToStrPoint(v); };
    QString s = QStringLiteral("Temp=") + n(temperature);
    s += QStringLiteral(", Ras_Tochnost=") + n(double(ps.Ras_Tochnost));
    s += QStringLiteral(", Ras_TeploTochnost=") + n(double(ps.RasPoteri.RasTeploPoteri_Tochnost));
    s += QStringLiteral(", Dol_Poter=") + n(ps.Dol_Poter);
    s += QStringLiteral(", TeploPoteriType=") + QString::number(ps.TeploPoteri.TeploPoteriType);
    s += QStringLiteral(", TeploKoefID=") + QString::number(regime);
    s += QStringLiteral(", MaxNapor=") + n(double(ps.MaxNapor));
    s += QStringLiteral(", MinSoplo=") + n(double(ps.MinSoplo));
    s += QStringLiteral(", MinShaiba=") + n(double(ps.MinShaiba));
    s += QStringLiteral(", TempGVS_obr=") + n(double(ps.TempGVSpar_obr));
    s += QStringLiteral(", TempHVZ=") + n(double(ps.TempHolZ));
    s += QStringLiteral(", TempHVL=") + n(double(ps.TempHolL));
    // A flag that is off is left out, not sent as 0: with only PadTemp and LetRezhim on, the text
    // ends in ", IsPadTemp=1, LetRezhim=1". IsNewElevMethod is the inverse of its setting and goes
    // out when OldElevMethod is 0.
    const struct
    {
        bool On;
        const char* Flag;
    } flags[] = {
        {ps.RasPoteri.PadTemp, ", IsPadTemp=1"},
        {ps.LetRezhim, ", LetRezhim=1"},
        {ps.OldElevMethod == 0, ", IsNewElevMethod=1"},
        {ps.UseTempGVSpar_obr, ", UseTempGVS_obr=1"},
        {ps.MainAndPodpor, ", UnionShaibu=1"},
        {ps.CalcIsts == 1 && ps.ParentKontParams && fedSource, ", CTP_Params=1"},
    };
    for (const auto& f : flags)
        if (f.On)
            s += QLatin1String(f.Flag);
    return s;
}

QString DrainParamsText(const TParamSet& ps)
{
    // Drainage has an accuracy setting of its own, sent under the same key that heating uses.
    return QStringLiteral("Ras_Tochnost=") + FloatToStrPoint(ps.DrainRas_Tochnost) + QStringLiteral(", Temper=") +
        QString::number(ps.DrainTemper) + QStringLiteral(", Parts=") + QString::number(ps.DrainParts);
}

QString CalcFailureText(int networkKind, int result)
{
    // For drainage any code but 0 gives the same text; the meanings of 1 and 2 below belong to the
    // other kinds.
    if (networkKind == kDrainBase)
        return result != 0 ? QStringLiteral("Расчет не проведен!") : QString();
    if (result == 1)
        return QStringLiteral("Не сформирован график отпуска теплоты");
    if (result == 2)
        return QStringLiteral(
            "Ошибка расчета графика температурного режима! Проверьте правильность введенных значений!");
    return QString();
}

QString LocaleFixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals).replace(QLatin1Char('.'), LocaleDecimalSeparator());
}

QString FlowCaption(double supply, double ret, int decimals)
{
    const QString p = LocaleFixed(supply, decimals);
    const QString o = LocaleFixed(ret, decimals);
    // The rounded texts are compared, not the numbers: with one decimal 10.04 and 9.98 both read
    // 10.0 and give a single figure, while 10.0 and 9.8 give both with a slash between.
    return p == o ? p : p + QLatin1Char('/') + o;
}

int ApplyLabelFlows(TClientDataSet& ds, int decimals, const std::function<void()>& step)
{
    // The first label of each pipe in array order, found through an index.
    QHash<int, TPipeLab*> labels;
    if (PipeLabArr) {
        labels.reserve(PipeLabArr->Length());
        // Only the first label of a pipe gets the caption; further labels with the same LinkId
        // keep theirs.
        for (int i = 0; i < PipeLabArr->Length(); ++i)
            if (TPipeLab* l = PipeLabArr->GetObj(i); l && !labels.contains(l->LinkId()))
                labels.insert(l->LinkId(), l);
    }
    TField* id = ds.FieldByName(QStringLiteral("Id2d"));
    TField* supply = ds.FieldByName(QStringLiteral("RashodP"));
    TField* ret = ds.FieldByName(QStringLiteral("RashodO"));
    int captioned = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        // The step is taken for each row, with or without a label, so that progress can reach the
        // record count set as its maximum.
        if (step)
            step();
        // A pipe without a label yields a null pointer from the lookup and is not counted.
        if (TPipeLab* l = labels.value(id->AsInteger())) {
            l->SetCapRashod(FlowCaption(supply->AsFloat(), ret->AsFloat(), decimals));
            ++captioned;
        }
    }
    return captioned;
}

TViewModeState ViewModesAfterRun(const TViewModeState& s, int networkKind)
{
    // Tests one bit of a set: 130 is 128 + 2 and so holds members 7 and 1.
    const auto has = [](std::uint32_t set, int member) { return (set >> member & 1u) != 0; };
    std::uint32_t potr = s.Potr;
    // Member 0 forces a new choice, as does a set that does not suit the network: kind 1 needs
    // member 7, kind 2 needs member 11, and kind 0 must have neither. The replacement is a single
    // member, so kind 1 with the set 2 gets 128, while kind 0 keeps a set of 8.
    if (has(potr, 0) || (networkKind == 1 && !has(potr, 7)) || (networkKind == kWaterBase && !has(potr, 11)) ||
        (networkKind == 0 && (has(potr, 7) || has(potr, 11))))
        potr = networkKind == 0 ? 1u << 1 : networkKind == 1 ? 1u << 7 : networkKind == kWaterBase ? 1u << 11 : 0;
    std::uint32_t uch = s.Uch;
    if (has(uch, 0))
        uch = 1u << 1;
    if (potr == s.Potr && uch == s.Uch)
        return s;
    TViewModeState r = s;
    QHash<QString, QString> values;
    // The state goes through its saved text form: all values are copied first, then the two
    // changed sets replace theirs under the same keys, so the other modes carry over.
    for (const auto& [key, value] : SavedViewsValues(s))
        values.insert(key, value);
    values.insert(QStringLiteral("Potrebit"), SavedSetText(potr, 31));
    values.insert(QStringLiteral("Uch"), SavedSetText(uch, 7));
    ApplySavedViews(r, [&](const QString& key) { return values.value(key, QStringLiteral("0")); });
    return r;
}

std::optional<double> ParseLocaleSeparatorNumber(const QString& text)
{
    const QChar sep = LocaleDecimalSeparator();
    const QChar other = sep == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
    // The other separator is refused before the replacement below, which would otherwise let both
    // forms through: with a comma locale "0,5" gives 0.5 and "0.5" gives nothing.
    if (text.contains(other))
        return std::nullopt;
    QString t = text;
    t.replace(sep, QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}
