#include "shell/CommandState.h"

#include "schemdefs/EditorState.h"
#include "schemdefs/SchemServices.h"
#include "shell/ClientDataModul.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>

namespace {

bool gRoutePicking = false;
bool gLaunchRunning = false;

// Commands that write to the server: off in a read-only session on every path.
const QSet<QString>& WritingCommands()
{
    static const QSet<QString> names = {"acDoRaschet", "DoRaschetBtn", "acDoNaladka", "DoNaladkaBtn", "acEditObjMode",
        "acObjActions", "acSetKadastrs", "acDrossExport", "acImportExcel", "acImpSystemsParams", "acSetMuids",
        "LayerMoveSelected", "SaveRastBtn", "SaveVectFileParamsBtn", "AddRastrItem", "EditRastrItem", "DelRastrItem"};
    return names;
}

using TCond = std::function<bool(const TCommandContext&)>;

struct TRule
{
    TCond Cond;
    bool ShownOnly = false;
};

void AddAll(QHash<QString, TRule>& t, std::initializer_list<const char*> names, const TCond& cond, bool shown = false)
{
    for (const char* n : names)
        t.insert(QString::fromLatin1(n), TRule {cond, shown});
}

const QHash<QString, TRule>& Rules()
{
    static const QHash<QString, TRule> table = [] {
        QHash<QString, TRule> t;
        using C = const TCommandContext&;
        AddAll(t, {"acSource_Uch", "acSource_PotrVvod", "acSource_PotrMain", "acUchClosed", "acObjectsQuery"},
            [](C c) { return c.K && c.N; });
        AddAll(t,
            {"acSource_PotrZSO", "acSource_PotrNZSO", "acSource_PotrGVSpar", "acSource_PotrGVS2stup",
                "acSource_PotrGVSposlZSO", "acSource_PotrVnv", "acSource_PotrVvv", "acSource_PotrGVSPred",
                "acSource_CTPZSO", "acSource_CTPNZSO", "acSource_CTPGVSpar", "acSource_CTPGVS2stup",
                "acSource_CTPGVSposlZSO", "acSource_CTPVnv", "acSource_CTPVvv", "acSource_CTPGVSPred"},
            [](C c) { return c.K && c.B == 0; });
        AddAll(t, {"acSource_Kadastr", "acSource_PotrGVSdros", "acSource_CTPGVSdros", "acSource_TeploPoteri"},
            [](C c) { return c.K && (c.B == 0 || c.B == 1); });
        AddAll(t, {"acSource_HolPotr"}, [](C c) { return c.K && c.B == 2; });
        AddAll(t, {"acSource_CTP"}, [](C c) { return c.K; });
        AddAll(t, {"acSource_Nagrs", "acSource_Layers", "acSource_Regul", "acSource_TK", "acSource_Zad"},
            [](C c) { return c.K && c.B >= 0 && c.B <= 2; });
        const TCond ksB0 = [](C c) { return c.K && c.S && c.B == 0; };
        AddAll(t,
            {"acResPotrZSO", "acResPotrNZSO", "acResPotrGVS", "acResGVS2Stup", "acResGVSposlZSO", "acResPredGVS",
                "acResVentVV", "acResVentNV", "acResDrosElev", "acResDrosNez", "acResDrosGVSpred"},
            ksB0);
        AddAll(t,
            {"OtopItem", "GVSparItem", "GVS2smItem", "GVS2poslItem", "VentNVItem", "VentVVItem", "GVSPredItem",
                "TempBtn"},
            ksB0, true);
        const TCond ksB01 = [](C c) { return c.K && c.S && (c.B == 0 || c.B == 1); };
        AddAll(t,
            {"acResDros", "acDrossEl", "acResGVSdros", "acViewTeploZSO", "acViewPerepZSO", "acViewUrovenObr",
                "TempRezhimBtn", "VKolPodvTeplo", "VPerepadTB", "VNaporObrTB"},
            ksB01);
        AddAll(t, {"GVSelevItem"}, ksB01, true);
        const TCond ksB2 = [](C c) { return c.K && c.S && c.B == 2; };
        AddAll(t, {"acResHolPotr"}, ksB2);
        AddAll(t, {"HVSSystItem"}, ksB2, true);
        AddAll(t, {"acResDrainPotr"}, [](C c) { return c.K && c.S && c.B == 3; });
        AddAll(t,
            {"acResUchastki", "acPezoWay", "acPezoByPoints", "acPezometr", "acUchDiam", "acViewNazn", "acSchemStat",
                "acUslovya"},
            [](C c) { return c.K && c.S && c.N; });
        const TCond ksB02 = [](C c) { return c.K && c.S && c.B >= 0 && c.B <= 2; };
        AddAll(t,
            {"acDrossExport", "acUchHydroPoteri", "acViewUchProkladka", "acViewPeriods", "acViewPNS", "acViewZad",
                "acViewRegul", "acShowDispPotr", "acShowDispIstok", "acViewBalTypes"},
            ksB02);
        AddAll(t, {"acRecDiams"}, ksB02, true);
        AddAll(t, {"acTeploPoteriRaschet", "acRaschPoteri", "acSvPoteriTable", "acSrMounthTemps"},
            [](C c) { return c.K && c.S && c.B >= -1 && c.B <= 1; });
        AddAll(
            t, {"TempEdit"}, [](C c) { return c.K && c.S && c.B != 3; }, true);
        AddAll(t, {"acViewAllPrin", "acViewPotrPrin", "acViewUchPrin"}, [](C c) { return c.K && c.S; });
        // A view button pressed down runs its mode's command, so it is enabled as that command
        // is: the menu and the tool bar never disagree.
        const std::pair<const char*, const char*> viewButtons[] = {{"VUdGidrPotTB", "acUchHydroPoteri"},
            {"VDiamsTB", "acUchDiam"}, {"VTipProklTB", "acViewUchProkladka"}, {"ViewPeriodsTb", "acViewPeriods"},
            {"VClosedUchBtn", "acUchClosed"}, {"VPNSTB", "acViewPNS"}, {"VZadTB", "acViewZad"},
            {"VRegTB", "acViewRegul"}, {"DispPotrtb", "acShowDispPotr"}, {"DispIstokTB", "acShowDispIstok"}};
        for (const auto& [button, command] : viewButtons)
            t.insert(QString::fromLatin1(button), t.value(QString::fromLatin1(command)));
        // The two systems buttons drop down the systems pop-up, whose items show for a heat
        // or water network with a contour and a source: without them the pop-up is empty.
        AddAll(t, {"VPodvTeploNosTB", "VNagrTB"}, ksB02);
        // No launch inside another: while one runs, neither a second one nor a change of its
        // model, network or source, whatever input reaches the window meanwhile.
        AddAll(t, {"DoRaschetBtn", "acDoRaschet"}, [](C c) { return c.K && c.S && !c.ReadOnly && !c.Launching; });
        AddAll(t, {"DoNaladkaBtn", "acDoNaladka"},
            [](C c) { return c.B != 2 && c.B != 3 && c.K && c.S && !c.ReadOnly && !c.Launching; });
        AddAll(t, {"NetworksCB", "ObjectsBtn"}, [](C c) { return !c.Launching; });
        AddAll(t, {"acTempRezhim"}, ksB01);
        // Route picking holds the graph and the route selection back until it ends.
        AddAll(t, {"acPezoByPoints"}, [](C c) { return c.K && c.S && c.N && !c.RoutePicking; });
        AddAll(t, {"acSelMarshrut"}, [](C c) { return !c.RoutePicking; });
        // The directories by their access rules.
        const std::pair<const char*, const char*> directories[] = {{"Spravochnik_Elevators", "acElevators"},
            {"Spravochnik_Prin", "acEditPrin"}, {"Spravochnik_Nazn", "acEditNazn"},
            {"Spravochnik_Otvet", "acEditOtvet"}, {"Spravochnik_Armat", "acEditArmatur"},
            {"Spravochnik_Isolation", "acEditIsols"}, {"Spravochnik_NormTempTepl", "acNormTemps"},
            {"Spravochnik_NormTeplPoteri", "acNormPoteri"}, {"Spravochnik_Diams", "acDiamSprav"},
            {"Spravochnik_TeploPribor", "acTeploPriborSprav"}, {"Spravochnik_Plotnost", "AcPlotnost"},
            {"Spravochnik_SARZ", "acSARZ"}, {"Spravochnik_Periods", "acEditPeriods"}};
        for (const auto& [rule, command] : directories) {
            const QString r = QString::fromLatin1(rule);
            AddAll(t, {command}, [r](C) { return GetAccess(r) > 0; });
        }
        AddAll(t, {"acObjActions"}, [](C) { return GetAccess(QStringLiteral("Dat_Elems_GroupRed")) == 2; });
        AddAll(
            t, {"acImportExcel"}, [](C) { return GetAccess(QStringLiteral("Ish_Import_Excel")) == 2; }, true);
        // Switched off for good in this client.
        AddAll(t, {"acDispParams", "acCTPDisp", "acPotrDisp", "Action2", "acImpSystemsParams", "acExcelImpTK"},
            [](C) { return false; });
        AddAll(
            t, {"acTPMenu"}, [](C) { return true; }, true);
        // The editor: the edit right, a current contour (none is current while the contour
        // reads "НЕ НАЙДЕН") and no mode that holds it back. The button, Ctrl+E and the
        // scheme's tool keys all come through this one rule.
        AddAll(t, {"acEditObjMode"}, [](C c) {
            return !c.ReadOnly && GetAccess(QStringLiteral("fn_Edit")) == 2 && c.K && !ModesHoldEditorBack(c.Modes);
        });
        // Moving the selected elements into another layer from the layer box writes the model.
        AddAll(t, {"LayerMoveSelected"}, [](C c) { return !c.ReadOnly && GetAccess(QStringLiteral("fn_Edit")) == 2; });
        // The layer window's add, delete, rename and flag edits write the model's layers.
        AddAll(t, {"LayersEdit"}, [](C c) { return !c.ReadOnly && GetAccess(QStringLiteral("Layers")) == 2; });
        // The contour window's commands and the group operations' pages write the model.
        for (const char* rule : {"Dat_Kont_New", "Dat_Kont_Del", "Dat_Kont_Edit", "Dat_Kont_New_Acc",
                 "Dat_Elems_GroupMove", "Dat_Elems_GroupScale", "Dat_Elems_GroupToKontur", "Dat_Elems_GroupToNetwork",
                 "Dat_Elems_GroupColor", "Dat_Elems_GroupDelete"}) {
            const QString name = QString::fromLatin1(rule);
            t.insert(name, TRule {[name](C c) { return !c.ReadOnly && GetAccess(name) == 2; }, false});
        }
        return t;
    }();
    return table;
}

} // namespace

TCommandContext TCommandContext::Current()
{
    TCommandContext c;
    c.K = ActiveKontur.Id > 0;
    c.N = ActiveNetwork.Id > 0;
    c.S = ActiveIstok.Id > 0;
    c.B = ActiveNetwork.Base;
    c.ReadOnly = ReadOnlyMode;
    c.RoutePicking = gRoutePicking;
    c.Launching = gLaunchRunning;
    c.Modes = EditorState.ModeFlags();
    return c;
}

bool IsStatefulCommand(const QString& name)
{
    return Rules().contains(name) || WritingCommands().contains(name);
}

bool CommandWrites(const QString& name)
{
    return WritingCommands().contains(name);
}

bool CommandEnabled(const QString& name, const TCommandContext& ctx)
{
    if (ctx.ReadOnly && WritingCommands().contains(name))
        return false;
    // While the group operations window is open, neither a second one nor a mode change may
    // take its group-editing flag away from the moves it holds.
    if (ctx.Modes.Contains(emGroupEdit) &&
        (name == QLatin1String("acObjActions") || name == QLatin1String("InfoObjMode") ||
            name == QLatin1String("acEditObjMode")))
        return false;
    const auto it = Rules().constFind(name);
    if (it == Rules().cend())
        return true;
    return it->Cond(ctx);
}

QString CommandWaitsFor(const QString& name, const TCommandContext& ctx)
{
    if (CommandEnabled(name, ctx))
        return {};
    if (ctx.ReadOnly && WritingCommands().contains(name))
        return QStringLiteral("недоступно в сеансе только для чтения");
    struct TWant
    {
        bool TCommandContext::*Field;
        const char* Text;
    };
    static const TWant wants[] = {{&TCommandContext::K, "выберите контур схемы"},
        {&TCommandContext::N, "выберите тип сети"},
        {&TCommandContext::S, "активируйте источник: пункт \"Активировать\" его меню на схеме"}};
    TCommandContext c = ctx;
    QStringList missing;
    for (const TWant& w : wants) {
        if (c.*w.Field)
            continue;
        c.*w.Field = true;
        missing << QString::fromUtf8(w.Text);
        if (CommandEnabled(name, c))
            return missing.join(QStringLiteral("; "));
    }
    return {};
}

void SetRoutePicking(bool on)
{
    gRoutePicking = on;
}

void SetLaunchRunning(bool on)
{
    gLaunchRunning = on;
}

bool LaunchRunning()
{
    return gLaunchRunning;
}

bool EditorBusy()
{
    if (!EditorState.ModeFlags().Contains(emEditor))
        return false;
    ISchemEditorTools* tools = FindService<ISchemEditorTools>();
    return tools && tools->PaletteCancelBtnEnabled();
}

bool CommandShownOnly(const QString& name)
{
    const auto it = Rules().constFind(name);
    return it != Rules().cend() && it->ShownOnly;
}

bool EditorAllowed()
{
    return !ReadOnlyMode && GetAccess(QStringLiteral("fn_Edit")) == 2;
}

bool ModesHoldEditorBack(TEditModes modes)
{
    return modes.Contains(emSelect) || modes.Contains(emRuler) || modes.Contains(emMoveScreen) ||
        modes.Contains(emBgnd);
}

bool LayerMoveAllowed()
{
    return CommandEnabled(QStringLiteral("LayerMoveSelected"));
}

bool LayersEditAllowed()
{
    return CommandEnabled(QStringLiteral("LayersEdit"));
}
