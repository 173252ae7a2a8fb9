// The heat-network consumer passport and the records it keeps beside the consumer's rows:
//   Addresses(IdAddress, 0, '', '', '', '', 6): the address in dspDop ("Structure", "Block",
//     "Number", "StreetCap").
//   BuildingInfo(var IdAddress, 0, '', 1): the building record of the address in dspBuilding,
//     made on the first request of a session that may write it; written from a consumer's or
//     CTP's passport under the building rule of the objects at the address: "Dat_Potr_DopInfo"
//     of a heat consumer's, "Dat_PotrHydro_DopInfo" of a water or wastewater consumer's,
//     "Dat_CTP_DopInfo" of a CTP's (BuildingWriteRefusal).
//   Nazn(0, 1): the purposes of buildings ("Id", "Cap"); Kadastr(0, 0, '', 1): the cadastral
//     plots ("Id", "Number").
//   Arendators(id, IdAddress, op): the tenants of the address: op 1 the list in dspDop, op 2
//     one tenant to edit, op 3 a new tenant made for the address (its row to edit), op 4 the
//     tenant deleted (the id by reference or not). Every write needs the building rule at 2.
//   GetPotrSystems(Id, var model): the consumer's (or CTP's) installed heat-use systems in dspDop
//     ("Type": "Zav", "GVSpar", "Vnv", "Vvv", "GVS2sm", "GVSsp", "GVSel", "GVS1p", "NSO").
//   DoQuery(var Id, var model, contour, var IspDiam, code) for one system kind: open (2k0, 310)
//     prepares the system row in dspPotrSystem, its feeding section in dspUchastki and the
//     section's diameters in dspUchInfo, 0 when the system exists, -1 when not; delete (2k1,
//     311) answers -1 when the system stays (refused), 0 when it is gone; create (2k2, 312)
//     makes the system with its feeding section unless it is there. Systems are passport data
//     of the consumer: written under the gate's "Dat_Potr..." rules, and only by a role with
//     full access to one of the kind's own rules ("Dat_Potr_ZSO_...", "Dat_Potr_Vnv_" ...) or
//     to "fn_Edit"; a column that a control of the kind's dialog governs only with that
//     control's rule at full access. dspUchInfo names the section's diameters of the kind the
//     IspDiam argument asks for (0 inner, 1 nominal, 2 outer) from the chosen diameter rows.
//   TeploPribor(0, 0, '', 0, 0, 0, 1): the heating appliances in dspSpisok ("Id", "Cap");
//     ElevTypes(0, '', '', 1): the elevator types in dspDop ("Id", "Caption").

#include "gate/Gate.h"
#include "gate/Models.h"
#include "handlers/Handlers.h"
#include "storage/Schema.h"
#include "storage/Storage.h"

#include <QSqlQuery>

#include <algorithm>
#include <initializer_list>
#include <optional>

namespace {

using T = TValueType;

const QString kSystemsRule = QStringLiteral("Dat_Potr_Systems");

constexpr int kAddressRecord = 6;
constexpr int kBuildingRecord = 1;
constexpr int kPlotList = 1;

enum TTenantOp { kTenantList = 1, kTenantEdit = 2, kTenantNew = 3, kTenantDelete = 4 };

// The heat-use system kinds: the open code (delete = +1, create = +2), the type name of the
// installed list and the stored system type.
struct TSystemKind
{
    int Open;
    const char* Type;
    int SysType;
    const char* Rules; // the start of the names of the kind's own passport rules
};

constexpr TSystemKind kSystemKinds[] = {
    {210, "Zav", 1, "Dat_Potr_ZSO_"},
    {220, "GVSpar", 2, "Dat_Potr_GVSpar_"},
    {240, "Vnv", 6, "Dat_Potr_Vnv_"},
    {250, "Vvv", 7, "Dat_Potr_Vvv_"},
    {260, "GVS2sm", 3, "Dat_Potr_GVS2stup_"},
    {270, "GVSsp", 4, "Dat_Potr_GVSposlZSO_"},
    {280, "GVSel", 5, "Dat_Potr_GVSdros_"},
    {290, "GVS1p", 10, "Dat_Potr_GVSposlZSO_"},
    {310, "NSO", 9, "Dat_Potr_NZSO_"},
};

// The columns of a system's row and feeding section that a rule of the kind's own governs (the
// rule's name after the kind's prefix), as the systems' dialogs declare them control by control:
// a role without that rule at full access may not change them, whatever other rule of the kind
// it holds. What a dialog writes on OK from a list or a choice (the connection, the appliance,
// the elevator type, the expansion tank, the open hot water's draw-off and circulation, the
// feeding section's material, diameters and valves) and the controls under no rule follow the
// kind's gate alone.
struct TSystemFieldRule
{
    std::initializer_list<int> SysTypes;
    const char* Rule;
    const char* Columns;
};

const TSystemFieldRule kSystemFieldRules[] = {
    {{1}, "Teplo", "Nagr Temper Tau1"},
    {{1, 9}, "Nagr_ES", "Nagr_ES"},
    {{1, 4, 10}, "Drossel", "Kol Diam NumElev Soplo DiamKam Podpor DiamPodpor"},
    {{9}, "Teplo", "Nagr Temper Tau1 Tau2"},
    {{9}, "NDrossel", "Kol Diam"},
    {{2}, "Teplo", "Nagr Temper"},
    {{2, 3, 6, 7}, "Drossel", "Kol Diam"},
    {{3}, "Teplo", "RNagr SNagr Temper TempObr"},
    {{4}, "Teplo", "NagrGVS_R TempGVS_R NagrO_R TempO_R Tau1"},
    {{4}, "Sopr", "Sopr1 Sopr2"},
    {{10}, "Teplo", "NagrGVS TempGVS NagrO TempO"},
    {{10}, "Sopr", "SoprGVS"},
    {{5}, "Teplo", "NagrGVS TempGVS KoefPSush TempVoz"},
    {{5}, "Rashod", "DolRashodCirk DeltaTemp"},
    {{5}, "Drossel", "KolShaib DiamShaib KolShaib_2 DiamShaib_2"},
    {{6}, "Teplo", "Nagr Temper Tau1 Tau2"},
    {{7}, "Teplo", "Nagr Proizv Temp_vh Temp_vih Tau1 Tau2"},
    {{6, 7}, "DopInfo", "Pred Data"},
    {{1, 9, 2, 3, 4, 10, 5, 6, 7}, "Sopr", "Sopr"},
    {{1, 9, 2, 3, 4, 6, 7}, "Regul", "UseRegul RegulInfo"},
    {{10}, "Regul", "RegulInfo"},
    // The feeding section's lengths, roughness and resistances; its shares of local losses only
    // where the hydraulic rule governs them.
    {{1, 9, 2, 3, 4, 10, 5, 6, 7}, "Uch_Hydro", "DlinaP DlinaO SherP SherO SoprP SoprO"},
    {{1, 9, 2, 5, 6, 7}, "Uch_Hydro", "DolP DolO"},
};

// The one system of a water-network consumer (cold water, created and deleted by its passport's
// check box) and of a wastewater building (created by its passport's first showing).
constexpr TSystemKind kColdWater = {320, "HVS", 11, "Dat_PotrHydro_"};
constexpr TSystemKind kWastewater = {330, "Drain", 12, "Dat_PotrHydro_"};

// The columns of the feeding section in a system's row; the rest but its diameters as the
// server reads them (UDiamP, UDiamO) are the system's own.
const QStringList kSectionColumns = {QStringLiteral("DlinaP"), QStringLiteral("DlinaO"), QStringLiteral("StepP"),
    QStringLiteral("StepO"), QStringLiteral("IdDiamTab"), QStringLiteral("IdDiamP"), QStringLiteral("IdDiamO"),
    QStringLiteral("DiamP"), QStringLiteral("DiamO"), QStringLiteral("SherP"), QStringLiteral("SherO"),
    QStringLiteral("SoprP"), QStringLiteral("SoprO"), QStringLiteral("DolP"), QStringLiteral("DolO"),
    QStringLiteral("Podpor"), QStringLiteral("DiamPodpor")};

// ------------------------------------------------------------------ address and building

TRemoteValue AddressRecord(TCallContext& c)
{
    const QList<TFieldDef> fields = {{QStringLiteral("Id"), T::Int32, 0, true},
        {QStringLiteral("Structure"), T::WideString, 0, false}, {QStringLiteral("Block"), T::WideString, 0, false},
        {QStringLiteral("Number"), T::WideString, 0, false}, {QStringLiteral("StreetCap"), T::WideString, 0, false}};
    c.Prepare(QStringLiteral("dspDop"),
        TPreparedProvider::ReadOnly(c.Db.Select(
            QStringLiteral("SELECT Id, Structure, Block, Number, Cap AS StreetCap FROM addresses WHERE Id = ?"),
            {c.Int(0)}, fields)));
    return {};
}

bool AddressExists(TCallContext& c, int address)
{
    QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT 1 FROM addresses WHERE Id = ?"), {address});
    return q.next();
}

// The building rule of a consumer or CTP: a heat consumer's "Dat_Potr_DopInfo", a water or
// wastewater consumer's "Dat_PotrHydro_DopInfo", a CTP's "Dat_CTP_DopInfo"; empty for another kind.
QString BuildingRuleOf(TStorage& db, int tip, int row)
{
    if (tip == SchemTip::CTP)
        return QStringLiteral("Dat_CTP_DopInfo");
    if (tip == SchemTip::Potreb)
        return RuleOfNetwork(QStringLiteral("Dat_Potr_DopInfo"), NetworkBaseOf(db, row));
    return {};
}

// The building at an address and its tenants are written from the passport of a consumer or
// CTP, under the building rule of the object whose building it is: the open passport's own
// rule when its object stands at the address (or no object does yet: an address just chosen);
// the building of an address other objects stand at takes their rule, one the session holds at
// full access, whatever passport it opened. With no such passport open, not at all.
QString BuildingWriteRefusal(TCallContext& c, int address)
{
    const std::optional<int> open = c.Caller.PassportObject();
    const std::optional<TSchemeRowRef> row = open ? FindSchemeRow(c.Db, *open) : std::nullopt;
    const QString own = row ? BuildingRuleOf(c.Db, row->Tip, row->Id) : QString();
    if (own.isEmpty())
        return QStringLiteral("Строение и арендаторы записываются из паспорта потребителя или ЦТП");
    QStringList rules;
    if (address > 0) {
        QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT Id, Tip FROM scheme_rows WHERE IdAddress = ? AND Tip = %1 "
                                               "UNION SELECT Id, %2 FROM ctp_info WHERE IdAddr = ?")
                                    .arg(SchemTip::Potreb)
                                    .arg(SchemTip::CTP),
            {address, address});
        while (q.next()) {
            if (q.value(0).toInt() == row->Id)
                return RuleWriteRefusal(c, own);
            const QString rule = BuildingRuleOf(c.Db, q.value(1).toInt(), q.value(0).toInt());
            if (!rule.isEmpty() && !rules.contains(rule))
                rules << rule;
        }
    }
    if (rules.isEmpty())
        return RuleWriteRefusal(c, own);
    QString refusal;
    for (const QString& rule : std::as_const(rules)) {
        const QString why = RuleWriteRefusal(c, rule);
        if (why.isEmpty())
            return {};
        if (refusal.isEmpty())
            refusal = why;
    }
    return refusal;
}

// The building's record is made on its first open only for a session that may write it, for
// the apply to find; anyone else reads the defaults.
void BuildingRecordGate(TCallContext& c)
{
    const int address = c.Int(0);
    if (AddressExists(c, address))
        GateOutsideIfAllowed(c, BuildingWriteRefusal(c, address));
    else
        c.WritesNothing = true; // no building without its address
}

TRemoteValue BuildingRecord(TCallContext& c)
{
    const int address = c.Int(0);
    if (!c.WritesNothing)
        c.Db.Exec(QStringLiteral("INSERT OR IGNORE INTO buildings (IdAddr) VALUES (?)"), {address});
    const QList<TFieldDef> fields = AllTableFields(QStringLiteral("buildings"), {QStringLiteral("IdAddr")});
    TPreparedProvider p = EditOnlyRow(ElementRowOrDefaults(c.Db, QStringLiteral("buildings"), fields,
                                          QStringLiteral("IdAddr"), AddressExists(c, address) ? address : 0),
        QStringLiteral("buildings"), QStringLiteral("IdAddr"), {QStringLiteral("IdAddr")});
    p.Scope = {{QStringLiteral("IdAddr"), address}};
    p.WriteRefusal = BuildingWriteRefusal(c, address);
    c.Prepare(QStringLiteral("dspBuilding"), std::move(p));
    return {};
}

TRemoteValue PlotList(TCallContext& c)
{
    const QList<TFieldDef> fields = {
        {QStringLiteral("Id"), T::Int32, 0, true}, {QStringLiteral("Number"), T::WideString, 0, false}};
    c.Prepare(QStringLiteral("dspDop"),
        TPreparedProvider::ReadOnly(c.Db.Select(
            QStringLiteral("SELECT Id, Cap AS Number FROM kadastr_register ORDER BY Cap, Id"), {}, fields)));
    return {};
}

TRemoteValue Purposes(TCallContext& c)
{
    c.RequireUser();
    if (c.Int(1) != 1)
        throw EHandlerError(QStringLiteral("Nazn: неизвестный режим %1").arg(c.Int(1)));
    c.Prepare(QStringLiteral("dspDop"),
        TPreparedProvider::ReadOnly(DirectoryRecords(c, QStringLiteral("Nazn"), QStringLiteral("Cap"), true)));
    return {};
}

// The directories of the systems' dialogs, kept as lists of the directories table.
TRemoteValue DirectoryList(TCallContext& c, const QString& kind, const QString& provider, const QString& caption)
{
    c.RequireUser();
    const QList<TFieldDef> fields = {{QStringLiteral("Id"), T::Int32, 0, true}, {caption, T::WideString, 100, false}};
    c.Prepare(provider,
        TPreparedProvider::ReadOnly(c.Db.Select(QStringLiteral("SELECT d.Id, d.Cap AS %1%2 FROM directories d WHERE "
                                                               "d.Kind = ? ORDER BY d.Id")
                                                    .arg(caption, DirectoryExtraColumns(kind, QStringLiteral("d.Id"))),
            {kind}, fields + DirectoryExtraFields(kind))));
    return {};
}

TRemoteValue HeatAppliances(TCallContext& c)
{
    return DirectoryList(c, QStringLiteral("TeploPribor"), QStringLiteral("dspSpisok"), QStringLiteral("Cap"));
}

TRemoteValue ElevatorTypes(TCallContext& c)
{
    return DirectoryList(c, QStringLiteral("ElevTypes"), QStringLiteral("dspDop"), QStringLiteral("Caption"));
}

// ------------------------------------------------------------------ tenants

QList<TFieldDef> TenantFields()
{
    return AllTableFields(QStringLiteral("arendators"), {QStringLiteral("Id")});
}

TDataPacket TenantRows(TCallContext& c, const QString& where, const QVariantList& params)
{
    const QList<TFieldDef> fields = TenantFields();
    return c.Db.Select(QStringLiteral("SELECT %1 FROM arendators WHERE %2 ORDER BY Id").arg(ColumnList(fields), where),
        params, fields);
}

void PrepareTenantRow(TCallContext& c, int tenant, int address)
{
    TPreparedProvider p = EditOnlyRow(TenantRows(c, QStringLiteral("Id = ? AND IdAddr = ?"), {tenant, address}),
        QStringLiteral("arendators"), QStringLiteral("Id"), {QStringLiteral("Id"), QStringLiteral("IdAddr")});
    p.Scope = {{QStringLiteral("IdAddr"), address}};
    p.WriteRefusal = BuildingWriteRefusal(c, address);
    c.Prepare(QStringLiteral("dspDop"), std::move(p));
}

TRemoteValue TenantList(TCallContext& c)
{
    c.Prepare(
        QStringLiteral("dspDop"), TPreparedProvider::ReadOnly(TenantRows(c, QStringLiteral("IdAddr = ?"), {c.Int(1)})));
    return {};
}

TRemoteValue TenantEdit(TCallContext& c)
{
    PrepareTenantRow(c, c.Int(0), c.Int(1));
    return {};
}

// A building and its tenants are kept by address, in no model: the building rule alone.
void TenantGate(TCallContext& c, int address)
{
    const QString refusal = BuildingWriteRefusal(c, address);
    if (!refusal.isEmpty())
        throw EHandlerError(refusal);
}

int TenantAddress(TCallContext& c)
{
    QSqlQuery tenant = c.Db.Exec(QStringLiteral("SELECT IdAddr FROM arendators WHERE Id = ?"), {c.Int(0)});
    return tenant.next() ? tenant.value(0).toInt() : 0;
}

TRemoteValue TenantNew(TCallContext& c)
{
    const int address = c.Int(1);
    if (!AddressExists(c, address))
        throw EHandlerError(QStringLiteral("Arendators: адрес %1 не найден").arg(address));
    QSqlQuery q = c.Db.Exec(QStringLiteral("INSERT INTO arendators (IdAddr) VALUES (?)"), {address});
    const int id = q.lastInsertId().toInt();
    PrepareTenantRow(c, id, address);
    return TRemoteValue(id);
}

TRemoteValue TenantDelete(TCallContext& c)
{
    c.Db.Exec(QStringLiteral("DELETE FROM arendators WHERE Id = ?"), {c.Int(0)});
    return {};
}

// ------------------------------------------------------------------ heat-use systems

// The kind of scheme row that carries heat-use systems: a consumer or a CTP; 0 for another.
int SystemsOwnerTip(TCallContext& c, int id)
{
    const std::optional<TSchemeRowRef> row = FindSchemeRow(c.Db, id);
    return row && (row->Tip == SchemTip::Potreb || row->Tip == SchemTip::CTP) ? row->Tip : 0;
}

// The consumer (or CTP) of the id in the model, or nothing when the session may not read it there.
std::optional<int> ConsumerModel(TCallContext& c)
{
    const int model = ModelForRead(c, c.Int(1));
    const int tip = SystemsOwnerTip(c, c.Int(0));
    if (tip == 0 || SchemeRowOf(c, c.Int(0), tip, model).Rows.isEmpty())
        return std::nullopt;
    return model;
}

TRemoteValue InstalledSystems(TCallContext& c)
{
    QStringList cases;
    for (const TSystemKind& k : kSystemKinds)
        cases << QStringLiteral("WHEN %1 THEN '%2'").arg(k.SysType).arg(QLatin1String(k.Type));
    const std::optional<int> model = ConsumerModel(c);
    const QList<TFieldDef> fields = {{QStringLiteral("Type"), T::WideString, 10, false}};
    c.Prepare(QStringLiteral("dspDop"),
        TPreparedProvider::ReadOnly(c.Db.Select(
            QStringLiteral("SELECT CASE SysType %1 ELSE '' END AS Type FROM potr_systems WHERE IdPotr = ? ORDER BY Id")
                .arg(cases.join(QLatin1Char(' '))),
            {model ? c.Int(0) : 0}, fields)));
    return {};
}

TPreparedProvider SystemPart(TCallContext& c, int system, int consumer, int model, const QStringList& columns)
{
    QStringList all = {QStringLiteral("Id")};
    all << columns;
    const QList<TFieldDef> fields = TableFields(QStringLiteral("potr_systems"), all, {QStringLiteral("Id")});
    TPreparedProvider p =
        EditOnlyRow(c.Db.Select(QStringLiteral("SELECT %1 FROM potr_systems WHERE Id = ?").arg(ColumnList(fields)),
                        {system}, fields),
            QStringLiteral("potr_systems"), QStringLiteral("Id"),
            {QStringLiteral("Id"), QStringLiteral("IdPotr"), QStringLiteral("SysType")});
    p.Scope = {{QStringLiteral("IdPotr"), consumer}};
    const int tip = SystemsOwnerTip(c, consumer);
    GateProvider(c, p, model, tip ? tip : SchemTip::Potreb, TSchemeWrite::Passport, consumer);
    return p;
}

int SystemOf(TCallContext& c, int consumer, int sysType)
{
    QSqlQuery q =
        c.Db.Exec(QStringLiteral("SELECT Id FROM potr_systems WHERE IdPotr = ? AND SysType = ? ORDER BY Id LIMIT 1"),
            {consumer, sysType});
    return q.next() ? q.value(0).toInt() : 0;
}

// A system's rows are written only by a role with full access to one of the kind's own rules
// (or an editor's "fn_Edit"), beyond what the gate asks of every consumer's passport data.
QString SystemRulesRefusal(TCallContext& c, const TSystemKind& k)
{
    const QString prefix = QString::fromLatin1(k.Rules);
    QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT 1 FROM access_rules WHERE RoleId = ? AND AccessType = 2 AND "
                                           "(substr(ObjName, 1, ?) = ? OR ObjName = 'fn_Edit') LIMIT 1"),
        {c.Caller.RoleId(), prefix.size(), prefix});
    if (q.next())
        return {};
    return QStringLiteral("Изменение системы запрещено: нет полного доступа ни к одному из правил \"%1...\"")
        .arg(prefix);
}

TPreparedProvider GatedSystemPart(
    TCallContext& c, const TSystemKind& k, int system, int consumer, int model, const QStringList& columns)
{
    TPreparedProvider p = SystemPart(c, system, consumer, model, columns);
    if (!p.Writable())
        return p;
    if (p.WriteRefusal.isEmpty())
        p.WriteRefusal = SystemRulesRefusal(c, k);
    for (const TSystemFieldRule& r : kSystemFieldRules)
        if (std::find(r.SysTypes.begin(), r.SysTypes.end(), k.SysType) != r.SysTypes.end())
            FixFieldsOfRule(c, p, QLatin1String(k.Rules) + QLatin1String(r.Rule),
                QString::fromLatin1(r.Columns).split(QLatin1Char(' ')));
    return p;
}

// The section's diameters of the kind the caller reads: the chosen diameter row's, else the
// inner diameter stored with the section, else the one its creation gave.
TPreparedProvider SectionDiameters(TCallContext& c, int system, int ispDiam)
{
    static const char* const kinds[] = {"DiamV", "DiamU", "DiamN"};
    const QString kind = QString::fromLatin1(kinds[ispDiam >= 1 && ispDiam <= 2 ? ispDiam : 0]);
    auto diam = [&kind](const char* line) {
        return QStringLiteral("COALESCE((SELECT d.%1 FROM pipe_diameters d WHERE d.Id = s.IdDiam%2), CASE WHEN "
                              "s.Diam%2 > 0 THEN s.Diam%2 ELSE s.UDiam%2 END) AS UDiam%2")
            .arg(kind, QLatin1String(line));
    };
    const QList<TFieldDef> fields = {{QStringLiteral("Id"), T::Int32, 0, true},
        {QStringLiteral("UDiamP"), T::Double, 0, false}, {QStringLiteral("UDiamO"), T::Double, 0, false}};
    return TPreparedProvider::ReadOnly(
        c.Db.Select(QStringLiteral("SELECT s.Id, %1, %2 FROM potr_systems s WHERE s.Id = ?").arg(diam("P"), diam("O")),
            {system}, fields));
}

THandlerFn OpenSystem(TSystemKind k)
{
    return [k](TCallContext& c) -> TRemoteValue {
        const int consumer = c.Int(0);
        const std::optional<int> model = ConsumerModel(c);
        const int system = model ? SystemOf(c, consumer, k.SysType) : 0;
        const int m = model.value_or(kNoRow);
        QStringList row;
        for (const TFieldDef& f : AllTableFields(QStringLiteral("potr_systems")))
            if (f.Name != QLatin1String("Id") && !kSectionColumns.contains(f.Name) &&
                f.Name != QLatin1String("UDiamP") && f.Name != QLatin1String("UDiamO"))
                row << f.Name;
        c.Prepare(QStringLiteral("dspPotrSystem"), GatedSystemPart(c, k, system, consumer, m, row));
        c.Prepare(QStringLiteral("dspUchastki"), GatedSystemPart(c, k, system, consumer, m, kSectionColumns));
        c.Prepare(QStringLiteral("dspUchInfo"), SectionDiameters(c, system, c.Int(3)));
        return TRemoteValue(system > 0 ? 0 : -1);
    };
}

// Installing and removing a heat-use system is the systems panel's work, governed by
// "Dat_Potr_Systems" (the consumer's and the CTP's alike) beyond the passport's gate; a water
// consumer's cold-water system and a building's wastewater system follow the passport's gate alone.
QString SystemsPanelRefusal(TCallContext& c, const TSystemKind& k)
{
    if (QLatin1String(k.Rules).startsWith(QLatin1String("Dat_Potr_")) &&
        RoleAccess(c.Db, c.Caller.RoleId(), kSystemsRule) != 2)
        return QStringLiteral("Установка и удаление систем теплопотребления запрещены: нет полного доступа к "
                              "правилу \"%1\"")
            .arg(kSystemsRule);
    return {};
}

// The consumer or CTP whose systems the call installs or removes; nothing for another id.
std::optional<TSchemeRowRef> SystemsOwner(TCallContext& c)
{
    const std::optional<TSchemeRowRef> row = FindSchemeRow(c.Db, c.Int(0));
    if (!row || SystemsOwnerTip(c, row->Id) == 0)
        return std::nullopt;
    return row;
}

// A removal that the session may not make answers -1 rather than failing, having written nothing.
void DeleteSystemGate(TCallContext& c, const TSystemKind& k)
{
    const std::optional<TSchemeRowRef> row = SystemsOwner(c);
    if (!row) {
        c.WritesNothing = true;
        return;
    }
    GateWriteIfAllowed(c, row->Model, row->Tip, TSchemeWrite::Passport, SystemsPanelRefusal(c, k));
}

void CreateSystemGate(TCallContext& c, const TSystemKind& k)
{
    const std::optional<TSchemeRowRef> row = SystemsOwner(c);
    if (!row)
        throw EHandlerError(QStringLiteral("DoQuery: потребитель %1 не найден").arg(c.Int(0)));
    GateWrite(c, row->Model, row->Tip, TSchemeWrite::Passport);
    if (const QString refusal = SystemsPanelRefusal(c, k); !refusal.isEmpty())
        throw EHandlerError(refusal);
}

THandlerFn DeleteSystem(TSystemKind k)
{
    return [k](TCallContext& c) -> TRemoteValue {
        if (!c.ModelWriteGated)
            return TRemoteValue(-1);
        c.Db.Exec(QStringLiteral("DELETE FROM potr_systems WHERE IdPotr = ? AND SysType = ?"), {c.Int(0), k.SysType});
        return TRemoteValue(0);
    };
}

THandlerFn CreateSystem(TSystemKind k)
{
    return [k](TCallContext& c) -> TRemoteValue {
        const int consumer = c.Int(0);
        if (SystemOf(c, consumer, k.SysType) == 0)
            // A new feeding section: 10 m of DN 50 on either line, its valves open.
            c.Db.Exec(QStringLiteral("INSERT INTO potr_systems (IdPotr, SysType, Caption, DlinaP, DlinaO, UDiamP, "
                                     "UDiamO) VALUES (?, ?, ?, 10, 10, 50, 50)"),
                {consumer, k.SysType, QString::fromLatin1(k.Type)});
        return TRemoteValue(0);
    };
}

} // namespace

// The client calls these through src/passports/engine/PassportCalls.h.
void RegisterConsumerHandlers(THandlerTable& t)
{
    const QList<TParamSpec> addressArgs = {InOrRef(T::Int32), In(T::Int32), In(T::WideString), In(T::WideString),
        In(T::WideString), In(T::WideString), In(T::Int32)};
    t.Add(QStringLiteral("Addresses"), {kAddressRecord}, addressArgs, Reads(), AddressRecord,
        QStringLiteral("op 6: the address in `dspDop` (`Structure`, `Block`, `Number`, `StreetCap`)"));
    t.Add(QStringLiteral("BuildingInfo"), {kBuildingRecord},
        {InOrRef(T::Int32), In(T::Int32), In(T::WideString), In(T::Int32)}, WritesOutsideModels(BuildingRecordGate),
        BuildingRecord,
        QStringLiteral("op 1: the building record of the address in `dspBuilding`, written from a consumer's or "
                       "CTP's passport under the building rule of the objects at the address"));
    t.Add(QStringLiteral("Nazn"), {In(T::Int32), In(T::Int32)}, Reads(), Purposes,
        QStringLiteral("(0, 1) the purposes of buildings in `dspDop` (`Id`, `Cap`, `Color`, `DopInfo`)"));
    t.Add(QStringLiteral("Kadastr"), {kPlotList}, {In(T::Int32), In(T::Int32), In(T::WideString), In(T::Int32)},
        Reads(), PlotList, QStringLiteral("op 1: the cadastral plots in `dspDop` (`Id`, `Number`)"));
    const QList<TParamSpec> tenantArgs = {InOrRef(T::Int32), In(T::Int32), In(T::Int32)};
    t.Add(QStringLiteral("Arendators"), {kTenantList}, tenantArgs, Reads(), TenantList,
        QStringLiteral("op 1: the tenants of the address in `dspDop`"));
    t.Add(QStringLiteral("Arendators"), {kTenantEdit}, tenantArgs, Reads(), TenantEdit,
        QStringLiteral("op 2: one tenant in `dspDop` to edit, under the building rule of the objects at the address"));
    t.Add(QStringLiteral("Arendators"), {kTenantNew}, tenantArgs,
        WritesOutsideModels([](TCallContext& c) { TenantGate(c, c.Int(1)); }), TenantNew,
        QStringLiteral("op 3: a new tenant of the address, its row in `dspDop`; its id"));
    t.Add(QStringLiteral("Arendators"), {kTenantDelete}, tenantArgs,
        WritesOutsideModels([](TCallContext& c) { TenantGate(c, TenantAddress(c)); }), TenantDelete,
        QStringLiteral("op 4: the tenant deleted, under the building rule of the objects at its address"));
    t.Add(QStringLiteral("TeploPribor"), {1},
        {InOrRef(T::Int32), In(T::Int32), In(T::WideString), In(T::Int32), In(T::Int32), In(T::Int32), In(T::Int32)},
        Reads(), HeatAppliances, QStringLiteral("op 1: the heating appliances in `dspSpisok` (`Id`, `Cap`)"));
    t.Add(QStringLiteral("ElevTypes"), {1}, {InOrRef(T::Int32), In(T::WideString), In(T::WideString), In(T::Int32)},
        Reads(), ElevatorTypes, QStringLiteral("op 1: the elevator types in `dspDop` (`Id`, `Caption`, `DopInfo`)"));
    t.Add(QStringLiteral("GetPotrSystems"), {InOrRef(T::Int32), Ref(T::Int32)}, Reads(), InstalledSystems,
        QStringLiteral("the consumer's installed heat-use systems in `dspDop` (`Type`)"));
    const QList<TParamSpec> systemArgs = {
        InOrRef(T::Int32), Ref(T::Int32), InOrRef(T::Int32), InOrRef(T::Int32), In(T::Int32)};
    // The water passports pass the model by value.
    const QList<TParamSpec> waterArgs = {
        InOrRef(T::Int32), InOrRef(T::Int32), InOrRef(T::Int32), InOrRef(T::Int32), In(T::Int32)};
    // Installing a system writes under the gate or is refused; removing one answers -1 when refused.
    const auto creates = [](const TSystemKind& k) {
        return WritesModelRows([k](TCallContext& c) { CreateSystemGate(c, k); });
    };
    const auto deletes = [](const TSystemKind& k) {
        return WritesModelRows([k](TCallContext& c) { DeleteSystemGate(c, k); });
    };
    t.Add(QStringLiteral("DoQuery"), {kColdWater.Open}, waterArgs, Reads(), OpenSystem(kColdWater),
        QStringLiteral("the water consumer's cold-water system in `dspPotrSystem` (`Rashod`, `PNS_...`); 0 when "
                       "it has one, -1 when not"));
    t.Add(QStringLiteral("DoQuery"), {kColdWater.Open + 1}, waterArgs, deletes(kColdWater), DeleteSystem(kColdWater),
        QStringLiteral("the water consumer's cold-water system deleted; -1 when refused"));
    t.Add(QStringLiteral("DoQuery"), {kColdWater.Open + 2}, waterArgs, creates(kColdWater), CreateSystem(kColdWater),
        QStringLiteral("the water consumer's cold-water system created"));
    t.Add(QStringLiteral("DoQuery"), {kWastewater.Open}, waterArgs, Reads(), OpenSystem(kWastewater),
        QStringLiteral("the building's wastewater system in `dspPotrSystem` (`Rashod`, `Glubina`); 0 when it has "
                       "one, -1 when not"));
    t.Add(QStringLiteral("DoQuery"), {kWastewater.Open + 2}, waterArgs, creates(kWastewater), CreateSystem(kWastewater),
        QStringLiteral("the building's wastewater system created"));
    for (const TSystemKind& k : kSystemKinds) {
        const QString type = QString::fromLatin1(k.Type);
        t.Add(QStringLiteral("DoQuery"), {k.Open}, systemArgs, Reads(), OpenSystem(k),
            QStringLiteral("heat-use system \"%1\": its row in `dspPotrSystem`, feeding section in `dspUchastki` "
                           "and its diameters in `dspUchInfo`, written under \"%2...\"")
                .arg(type, QString::fromLatin1(k.Rules)));
        t.Add(QStringLiteral("DoQuery"), {k.Open + 1}, systemArgs, deletes(k), DeleteSystem(k),
            QStringLiteral("heat-use system \"%1\" deleted; -1 when refused").arg(type));
        t.Add(QStringLiteral("DoQuery"), {k.Open + 2}, systemArgs, creates(k), CreateSystem(k),
            QStringLiteral("heat-use system \"%1\" created with its feeding section").arg(type));
    }
}
