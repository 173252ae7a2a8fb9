// Which passport rule governs each stored field of each kind of object: the server's copy of
// what the client's passports declare, or their own code applies, control by control, so that a
// field is written only by a role holding its own rule at full access, not by any role holding
// some rule of the kind. A field that two rules govern changes only with both at the level each
// asks.
//
// A field the table does not name follows no rule of its own: the kind's gate alone governs it
// (any of the kind's rules at 2, or an editor's "fn_Edit"). So do the values a passport derives
// on OK from a choice rather than from a control of their own (a washer's side diameters and
// resistances, a pump station's states from its placing, a channel's laying), which it writes
// whatever the role, and a channel's ends, which the scheme editor records as it draws. A valve's
// states follow its technical rule: its passport writes them only under that rule.

#include "gate/Gate.h"

#include "gate/Caller.h"
#include "gate/Models.h"
#include "storage/Storage.h"

#include <QMap>
#include <QSqlQuery>

#include <optional>

namespace {

// The heat and steam networks, the water network and the wastewater network.
const QList<int> kHeat = {0, 1};
const QList<int> kWater = {2};
const QList<int> kDrain = {3};
const QList<int> kAnyNetwork = {};

struct TFieldRule
{
    QList<int> Tips;
    QList<int> Bases; // the network bases of the object for which it holds; empty: any
    QString Table; // the stored table
    QString Rule;
    QStringList Columns;
    int Level = 2; // the least access to the rule that lets the fields change
};

QStringList Split(const char* columns)
{
    return QString::fromLatin1(columns).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

TFieldRule R(QList<int> tips, QList<int> bases, const char* table, const char* rule, const char* columns, int level = 2)
{
    return {std::move(tips), std::move(bases), QString::fromLatin1(table), QString::fromLatin1(rule), Split(columns),
        level};
}

const QList<TFieldRule>& FieldRules()
{
    using namespace SchemTip;
    static const QList<int> kPipeHeat = kHeat + kWater;
    static const QList<int> kValveHeat = kHeat + kDrain; // every network but the water one
    static const QList<int> kHydro = kWater + kDrain;
    static const char* kSections = "pipe_sections";
    static const char* kSectionData = "pipe_passports";
    static const char* kEquip = "equip_params";
    static const char* kScheme = "scheme_rows";
    static const QList<TFieldRule> rules = {
        // Consumers: the heat passport's rules, the water and wastewater passports' own.
        R({Potreb}, kHeat, kScheme, "Dat_Potr_Caption", "AbonNumber VvodNumber IdAddress"),
        R({Potreb}, kHeat, kScheme, "Dat_Potr_VvodInfo", "Geo Etazh Visota DopInfo NeedCheck CheckInfo"),
        R({Potreb}, kHydro, kScheme, "Dat_PotrHydro_Caption", "AbonNumber VvodNumber IdAddress"),
        R({Potreb}, kHydro, kScheme, "Dat_PotrHydro_Main", "Geo Etazh Visota DopInfo NeedCheck CheckInfo"),
        R({Potreb}, kHydro, "potr_systems", "Dat_PotrHydro_Main", "Rashod Glubina"),
        R({Potreb}, kHydro, "potr_systems", "Dat_PotrHydro_Nasos",
            "PNS_Napor PNS_Sopr PNS_Kol PNS_Schem PNS_IsDopNapor PNS_DopNapor"),
        // Sources.
        R({CTP}, kAnyNetwork, kScheme, "Dat_CTP_Cap", "Cod"),
        R({CTP}, kAnyNetwork, "ctp_info", "Dat_CTP_Cap", "IdAddr"),
        // The CTP's additional information and its water heater: the heater's stage counts, first
        // stage's diameter and length follow both rules (the additional information's only at
        // level 0, which disables them), its purpose and the other edits the heater's rule alone.
        R({CTP}, kAnyNetwork, kScheme, "Dat_CTP_DopInfo", "Geo"),
        R({CTP}, kAnyNetwork, "ctp_info", "Dat_CTP_DopInfo", "Info Dlina Shirina Visota KolE KolEwork"),
        R({CTP}, kAnyNetwork, "ctp_info", "Dat_CTP_DopInfo", "KolSek_1 Diam_1 Dlina_1 KolSek_2", 1),
        R({CTP}, kAnyNetwork, "ctp_info", "Dat_CTP_Vodop",
            "Nazn KolSek_1 Diam_1 Dlina_1 KolSek_2 Marka_1 KolTrub_1 KolTrubZ_1 DataZ_1 Massa_1 Data_1 Info_1 "
            "Marka_2 Diam_2 Dlina_2 KolTrub_2 KolTrubZ_2 DataZ_2 Massa_2 Data_2 Info_2"),
        R({Kotel}, kAnyNetwork, kScheme, "Kot_Dat_Tehn", "Cod Geo"),
        R({Kotel}, kAnyNetwork, "kotel_info", "Kot_Dat_Tehn",
            "IdAddr RashodLeto RashodZima MaxNagr NagrPotr KolDom PplGVS TechUsl Poteri Nuzhda Reserv TrubVsego "
            "TrubMagistr TrubKvart TrubGVS"),
        R({Kotel}, kAnyNetwork, "kotel_info", "Kot_Dat_DopInfo",
            "SysCirk SysPod DopInfo PodTip PodProizv PodpitLeto PodpitZima Deaer Truba TrubaMat Square Phone Otvet "
            "Prin"),
        R({Kotel}, kAnyNetwork, "kotel_info", "Kot_Dat_Kotlu",
            "MazRazm MazObem MazKol MazObem1 GasDavl GasDiam GasPribor GasPredKlap GasRegKlap GasSbrosKlap"),
        R({PNS}, kAnyNetwork, kScheme, "Dat_PNS_Cap", "Cod"),
        R({PNS}, kAnyNetwork, kScheme, "Dat_PNS_Tehn", "Geo"),
        R({PNS}, kAnyNetwork, kEquip, "Dat_PNS_Tehn", "Napor Sopr Kol Schem Mesto IsDopNapor DopNapor IsDogrev"),
        R({PNS}, kAnyNetwork, kEquip, "Dat_PNS_DopInfo", "DopInfo"),
        R({Reservuar}, kAnyNetwork, kScheme, "Dat_ReservClear_Main", "Cod Geo"),
        R({Reservuar}, kAnyNetwork, kEquip, "Dat_ReservClear_Main",
            "Street Home VisotaVoda ProizvSkvazh OutDiam OutVisota UseNaporP NaporP UseFixRashod FixRashod NasosMarka "
            "NasosKol NasosMotor NasosSposob DopInfo"),
        R({DrainClear}, kAnyNetwork, kScheme, "Dat_DrainClear_Cap", "Cod"),
        R({DrainClear}, kAnyNetwork, kScheme, "Dat_DrainClear_Params", "Geo"),
        R({DrainClear}, kAnyNetwork, kEquip, "Dat_DrainClear_DopInfo", "DopInfo"),
        // Chambers and nodes share their rules.
        R({TKam, Usel}, kAnyNetwork, kScheme, "Dat_TK_Cap", "Cod Muid"),
        R({TKam, Usel}, kAnyNetwork, kScheme, "Dat_TK_Params", "Geo"),
        R({TKam}, kAnyNetwork, "tk_info", "Dat_TK_Cap", "Street IdType"),
        R({TKam}, kAnyNetwork, "tk_info", "Dat_TK_Params",
            "Dlina Shirina Visota TolSten Material Zagaz Zalitie Drenazh KolLukov Nadzem"),
        R({TKam}, kAnyNetwork, "tk_info", "Dat_TK_Datas", "Otvet Prin God DataRem"),
        R({TKam}, kAnyNetwork, "tk_info", "Dat_TK_DopInfo", "DopInfo"),
        R({TKam}, kAnyNetwork, "tk_info", "Dat_TK_Schem", "Picture PictureExt"),
        R({Usel}, kAnyNetwork, kEquip, "Dat_TK_Params", "Glubina"),
        R({Usel}, kAnyNetwork, kEquip, "Dat_TK_DopInfo", "DopInfo"),
        // Valves: the water network's passport leaves the elevation to no rule.
        R({Zadvizhka}, kAnyNetwork, kScheme, "Dat_Zad_Cap", "Cod"),
        R({Zadvizhka}, kValveHeat, kScheme, "Dat_Zad_Techn", "Geo"),
        R({Zadvizhka}, kAnyNetwork, "valve_params", "Dat_Zad_Techn",
            "InfoZad StepP StepO DiamP DiamO Pod Obr MarkaP MarkaO PrisoedP PrisoedO"),
        R({Zadvizhka}, kAnyNetwork, "valve_params", "Dat_Zad_DopInfo", "DataP DataRemP InfoP DataO DataRemO InfoO"),
        // A chamber's fitting record, written under the valve's rules.
        R({Zadvizhka}, kAnyNetwork, "tk_fittings", "Dat_Zad_Cap", "Cap"),
        R({Zadvizhka}, kAnyNetwork, "tk_fittings", "Dat_Zad_Techn",
            "Pod Obr IsWorkP IsWorkO StepP StepO DiamP DiamO MarkaP MarkaO PrisoedP PrisoedO"),
        R({Zadvizhka}, kAnyNetwork, "tk_fittings", "Dat_Zad_DopInfo", "DataP DataRemP InfoP DataO DataRemO InfoO"),
        R({Regul}, kAnyNetwork, kScheme, "Dat_Reg_Cap", "Cod"),
        R({Regul}, kAnyNetwork, kScheme, "Dat_Reg_DopInfo", "Geo"),
        R({Regul}, kAnyNetwork, kEquip, "Dat_Reg_Napor", "FixNaporP FixNaporO"),
        R({Regul}, kAnyNetwork, kEquip, "Dat_Reg_DopInfo",
            "MarkaP MarkaO DataP DataO DataRemP DataRemO DopInfoP DopInfoO"),
        R({Washer}, kAnyNetwork, kScheme, "Dat_Shaiba_Cap", "Cod"),
        R({Washer}, kAnyNetwork, kEquip, "Dat_Shaiba_Techn", "DiamSh"),
        R({Washer}, kAnyNetwork, kEquip, "Dat_Shaiba_DopInfo", "DataUst DataRem DopInfo"),
        R({Meter}, kAnyNetwork, kScheme, "Dat_Schetchik_Cap", "Cod"),
        R({Meter}, kAnyNetwork, kEquip, "Dat_Schetchik_Tehn", "IdMarka DiamP DataVvoda DataPoverki DataRemonta"),
        R({Meter}, kAnyNetwork, kEquip, "Dat_Schetchik_DopInfo", "DopInfo"),
        R({WaterWell}, kAnyNetwork, kScheme, "Dat_HydroKolodec_Main", "Cod Geo"),
        R({WaterWell}, kAnyNetwork, kEquip, "Dat_HydroKolodec_Main",
            "Tip UseNapor MinNapor UseRashod Rashod Prin Material Mode DataVvoda VerhKrishki DopInfo"),
        R({DrainWell}, kAnyNetwork, kScheme, "Dat_DrKolodec_Cap", "Cod"),
        R({DrainWell}, kAnyNetwork, kScheme, "Dat_DrKolodec_Tehn", "Geo"),
        R({DrainWell}, kAnyNetwork, kEquip, "Dat_DrKolodec_Tehn", "IsNas"),
        R({DrainWell}, kAnyNetwork, kEquip, "Dat_DrKolodec_DopInfo", "DopInfo"),
        // Pipe sections: a wastewater pipe's material, diameter, length and conduit kind follow
        // its own rule; its slope and roughness follow none.
        R({Pipe}, kAnyNetwork, kSections, "Dat_Uch_UselName", "Nusel Kusel IsTransit"),
        R({Pipe}, kPipeHeat, kSections, "Dat_Uch_HydroParams",
            "IdDiamTab IdDiamP IdDiamO DiamP DiamO DlinaP DlinaO SherP SherO SoprP SoprO DolP DolO"),
        R({Pipe}, kDrain, kSections, "Dat_Uch_DrainParams",
            "IdDiamTab IdDiamP IdDiamO DiamP DiamO DlinaP DlinaO UchType SoprP SoprO DolP DolO"),
        R({Pipe}, kAnyNetwork, kSections, "Dat_Uch_Zad", "StepP StepO"),
        R({Pipe}, kAnyNetwork, kSections, "Uch_Dat_Reg", "TipReg RasReg"),
        R({Pipe}, kAnyNetwork, kSections, "Uch_Dat_Poteri", "NormTeploP NormTeploO"),
        R({Pipe}, kPipeHeat, kSections, "Dat_Uch_DopInfo", "UchType"),
        R({Pipe}, kAnyNetwork, kSectionData, "Dat_Uch_DopInfo",
            "Street Prin Otvet DataVvoda DataRem DopInfo NeedCheck CheckInfo Drenazh"),
        // The heat-loss page, shown only with its rule at full access; the insulation types that
        // OK writes from its lists (the user's default where none is stored) follow none.
        R({Pipe}, kAnyNetwork, kSectionData, "Dat_Uch_Prokl",
            "P_TolIzol O_TolIzol P_Stepen O_Stepen P_Armatura O_Armatura KoefNormPoteriP KoefNormPoteriO "
            "TeploPoteriP TeploPoteriO NormTeploPoteriP NormTeploPoteriO"),
        // Channel sections; their ends are the scheme editor's, which records them as it draws.
        R({Kanal}, kAnyNetwork, "kanal_sections", "Dat_Uch_DopInfo", "Street DopInfo"),
    };
    return rules;
}

// The base of the object's network (0 for one of no network or of an unknown kind).
int NetworkBase(TStorage& db, int row)
{
    QSqlQuery q = db.Exec(QStringLiteral("SELECT COALESCE(t.IdBase, 0) FROM scheme_rows r LEFT JOIN network_types t "
                                         "ON t.Id = r.IdNetwork WHERE r.Id = ?"),
        {row});
    return q.next() ? q.value(0).toInt() : 0;
}

// The base of an object's network, read once and only when a rule asks for it.
class TBaseOf
{
public:
    TBaseOf(TStorage& db, int row) : fDb(db), fRow(row) {}
    int operator()()
    {
        if (!fBase)
            fBase = NetworkBase(fDb, fRow);
        return *fBase;
    }

private:
    TStorage& fDb;
    int fRow;
    std::optional<int> fBase;
};

// The rules that govern a stored column of the table for the object of that kind, in the
// table's order; a rule held for some networks alone only where the object's is one of them.
QList<const TFieldRule*> RulesOfColumn(int tip, const QString& table, const QString& column, TBaseOf& base)
{
    QList<const TFieldRule*> r;
    for (const TFieldRule& rule : FieldRules())
        if (rule.Tips.contains(tip) && rule.Table.compare(table, Qt::CaseInsensitive) == 0 &&
            rule.Columns.contains(column, Qt::CaseInsensitive) && (rule.Bases.isEmpty() || rule.Bases.contains(base())))
            r.append(&rule);
    return r;
}

} // namespace

QString PassportFieldRule(TStorage& db, int tip, int row, const QString& table, const QString& column)
{
    TBaseOf base(db, row);
    const QList<const TFieldRule*> rules = RulesOfColumn(tip, table, column, base);
    return rules.isEmpty() ? QString() : rules.first()->Rule;
}

int NetworkBaseOf(TStorage& db, int row)
{
    return NetworkBase(db, row);
}

QString RuleOfNetwork(const QString& rule, int base)
{
    static const struct
    {
        const char* Heat; // the heat and water networks' rule
        const char* Other; // the rule for the other networks
        QList<int> OtherBases;
    } pairs[] = {
        {"Dat_Potr_VvodInfo", "Dat_PotrHydro_Main", {2, 3}},
        {"Dat_Potr_DopInfo", "Dat_PotrHydro_DopInfo", {2, 3}},
        {"Dat_Potr_Caption", "Dat_PotrHydro_Caption", {2, 3}},
        {"Dat_Uch_HydroParams", "Dat_Uch_DrainParams", {3}},
    };
    for (const auto& p : pairs) {
        const bool other = p.OtherBases.contains(base);
        if (rule == QLatin1String(p.Heat) && other)
            return QString::fromLatin1(p.Other);
        if (rule == QLatin1String(p.Other) && !other)
            return QString::fromLatin1(p.Heat);
    }
    return rule;
}

void FixPassportFields(TGateContext& c, TPreparedProvider& p, int tip, int row)
{
    if (!p.Writable())
        return;
    // The fields gathered by their rule and level, so that each rule's access is read once; a
    // field that two rules govern is fixed by either.
    TBaseOf base(c.Db, row);
    QMap<QPair<QString, int>, QStringList> byRule;
    for (const TFieldDef& f : std::as_const(p.Packet.Fields))
        for (const TFieldRule* r : RulesOfColumn(tip, p.Table, p.ColumnOf.value(f.Name, f.Name), base))
            byRule[{r->Rule, r->Level}] << f.Name;
    for (auto it = byRule.cbegin(); it != byRule.cend(); ++it)
        FixFieldsOfRule(c, p, it.key().first, it.value(), it.key().second);
}
