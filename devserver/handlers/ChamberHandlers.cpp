// The chamber type directory (table tk_types):
//   TKTypes(var Id, 2) prepares the type's row in dspDop with the fields
//   "Sign", "Color", "Geom" and "Size"; an unknown type gives no row. TKTypes(0, 0) prepares
//   every type in dspDop ("Id", "Caption", "Sign", "Color", "Geom", "Size") for the directory.
// The passport data of chambers and valves through DoQuery:
//   DoQuery(var Id, var model, var contour, 0, 300) prepares the chamber's scheme row in
//   dspSchema and its record (tk_info) in dspUchInfo; no rows when the id is not a chamber of
//   the model. (Nodes: PassportHandlers.cpp.)
//   DoQuery(var Id, var model, var contour, 0, 110) prepares the valve's scheme row in
//   dspSchema, its hydraulic values in dspUchastki ("InfoZad", "StepP", "StepO", "DiamP",
//   "DiamO") and its information in dspPotrInfo (the installed flags, connection, brand, dates
//   and notes of each side), both from valve_params.
// The chamber's shut-off fittings (tk_fittings), TKarm(var chamber, var x, op):
//   op 0 (x the network): the chamber's fitting records in dspSpisok, the sections entering the
//     chamber without a record in dspDop, each with its end nodes' captions;
//   op 1 (x a section): a new record for the section, in dspPotrInfo to edit, its section's row
//     in dspSpisok; op 2 (x a record): that record and its section the same way; op 5 (x a
//     record): the record deleted. (Op 6: LoadHandlers.cpp.)
// TKarm(var model, contour, chamber, -1, 1), told apart from op 1 by its five arguments, only
//   reads: the chamber's fittings for its print in dspSpisok, one row per installed side ("Cap"
//   the record's name and side, "ArmCap" and "Privod" of its brand, "Diam", "DiamVn" the
//   section's inner diameter on that side, "Prisoed" the side's connection code).
// Armatura(var brand, 3): the brand's row in dspPotrSystem: its material as "Cap", "Gost",
//   "Prisoed", "Sopr".
// Writing a chamber's record is governed by the chamber's passport rules, adding to or deleting
// from its fitting list by "Dat_TK_Armat" as well, writing a valve or a fitting record by the
// valve's.

#include "gate/Gate.h"
#include "handlers/Handlers.h"
#include "gate/Models.h"
#include "storage/Schema.h"
#include "storage/Storage.h"

namespace {

using T = TValueType;

const QString kTable = QStringLiteral("tk_types");
constexpr int kModeOneType = 2;
constexpr int kModeList = 0;
constexpr int kTipChamber = 3;
constexpr int kTipValve = 10;
constexpr int kTipPipe = 2;

TRemoteValue TKTypes(TCallContext& c)
{
    c.RequireUser();
    const int mode = c.Int(1);
    if (mode == kModeList) {
        const QList<TFieldDef> fields = AllTableFields(kTable, {QStringLiteral("Id")});
        QStringList cols;
        for (const TFieldDef& f : fields)
            cols << QuoteIdent(f.Name);
        c.Prepare(QStringLiteral("dspDop"),
            TPreparedProvider::ReadOnly(
                c.Db.Select(QStringLiteral("SELECT %1 FROM tk_types ORDER BY Id").arg(cols.join(QStringLiteral(", "))),
                    {}, fields)));
        return {};
    }
    if (mode != kModeOneType)
        throw EHandlerError(QStringLiteral("TKTypes: неизвестный режим %1").arg(mode));
    const QList<TFieldDef> fields = TableFields(
        kTable, {QStringLiteral("Sign"), QStringLiteral("Color"), QStringLiteral("Geom"), QStringLiteral("Size")}, {});
    TDataPacket rows =
        c.Db.Select(QStringLiteral("SELECT Sign, Color, Geom, Size FROM tk_types WHERE Id = ?"), {c.Int(0)}, fields);
    c.Prepare(QStringLiteral("dspDop"), TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

// The per-element row of a passport (key = the element's id), editable in place, confined to
// the element and gated by its kind's rules. Read as the defaults until the element has a row;
// the row is made only for a session that may write it (the gate's word), for the apply to find.
TPreparedProvider ElementRow(
    TCallContext& c, const QString& table, const QString& key, const QStringList& columns, int id, int model, int tip)
{
    QStringList all = {key};
    all << columns;
    const QList<TFieldDef> fields = TableFields(table, all, {key});
    if (id > 0 && c.ModelWriteGated)
        c.Db.Exec(
            QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (?)").arg(QuoteIdent(table), QuoteIdent(key)), {id});
    TPreparedProvider p = EditOnlyRow(ElementRowOrDefaults(c.Db, table, fields, key, id), table, key, {key});
    p.Scope = {{key, id}};
    GateProvider(c, p, model, tip, TSchemeWrite::Passport, id);
    return p;
}

// The scheme row of a passport in dspSchema and the id of the element when it is one of the
// model (0 otherwise) and its model.
std::pair<int, int> SchemeRow(TCallContext& c, int tip)
{
    const int model = ModelForRead(c, c.Int(1));
    TDataPacket row = SchemeRowOf(c, c.Int(0), tip, model);
    const int id = row.Rows.isEmpty() ? 0 : c.Int(0);
    TPreparedProvider schemeRow = EditOnlyRow(std::move(row), QStringLiteral("scheme_rows"), QStringLiteral("Id"),
        {QStringLiteral("Id"), QStringLiteral("IdObject"), QStringLiteral("Tip"), QStringLiteral("IdNetwork")});
    schemeRow.Scope = {{QStringLiteral("Tip"), tip}};
    GateProvider(c, schemeRow, model, tip, TSchemeWrite::Passport, id);
    c.Prepare(QStringLiteral("dspSchema"), std::move(schemeRow));
    return {id, model};
}

QStringList Names(std::initializer_list<const char*> names)
{
    QStringList r;
    for (const char* n : names)
        r << QString::fromLatin1(n);
    return r;
}

TRemoteValue ChamberRows(TCallContext& c)
{
    const auto [id, model] = SchemeRow(c, kTipChamber);
    c.Prepare(QStringLiteral("dspUchInfo"),
        ElementRow(c, QStringLiteral("tk_info"), QStringLiteral("IdTKam"),
            Names(
                {"Street", "IdType", "Dlina", "Shirina", "Visota", "TolSten", "Material", "Zagaz", "Drenazh", "Zalitie",
                    "KolLukov", "Nadzem", "Otvet", "Prin", "DopInfo", "God", "DataRem", "Picture", "PictureExt"}),
            id, model, kTipChamber));
    return {};
}

TRemoteValue ValveRows(TCallContext& c)
{
    const auto [id, model] = SchemeRow(c, kTipValve);
    const QString table = QStringLiteral("valve_params");
    const QString key = QStringLiteral("IdValve");
    c.Prepare(QStringLiteral("dspUchastki"),
        ElementRow(c, table, key, Names({"InfoZad", "StepP", "StepO", "DiamP", "DiamO"}), id, model, kTipValve));
    c.Prepare(QStringLiteral("dspPotrInfo"),
        ElementRow(c, table, key,
            Names({"Pod", "Obr", "PrisoedP", "PrisoedO", "MarkaP", "MarkaO", "DataP", "DataRemP", "InfoP", "DataO",
                "DataRemO", "InfoO"}),
            id, model, kTipValve));
    return {};
}

// ------------------------------------------------------------------ fittings

// The chamber of a fittings call, readable by the session: its model.
int ChamberModel(TCallContext& c, int chamber)
{
    const std::optional<TSchemeRowRef> ref = GateReadRow(c, chamber);
    if (!ref || ref->Tip != kTipChamber)
        throw EHandlerError(QStringLiteral("Тепловая камера %1 не найдена").arg(chamber));
    return ref->Model;
}

// A record added to or taken from the chamber's fitting list: the chamber's passport may be written
// and the role holds the list's own rule at full access.
void GateFittingList(TCallContext& c, int model)
{
    GateWrite(c, model, kTipChamber, TSchemeWrite::Passport);
    const QString why = RuleWriteRefusal(c, QStringLiteral("Dat_TK_Armat"));
    if (!why.isEmpty())
        throw EHandlerError(why);
}

// The section rows (alias r) with their end nodes' captions.
TDataPacket SectionRows(TCallContext& c, const QString& head, QList<TFieldDef> fields, const QString& from,
    const QString& where, const QVariantList& params)
{
    QString select = head;
    QString joins;
    AddLineEndColumns(QStringLiteral("r"), fields, select, joins);
    return c.Db.Select(select + from + joins + QStringLiteral(" WHERE ") + where, params, fields);
}

TRemoteValue FittingList(TCallContext& c)
{
    const int chamber = c.Int(0);
    const int network = c.Int(1);
    const int model = ChamberModel(c, chamber);
    QList<TFieldDef> fields = TableFields(QStringLiteral("tk_fittings"),
        Names({"Id", "IdUch", "Cap", "Pod", "Obr", "DiamP", "DiamO", "StepP", "StepO"}), {QStringLiteral("Id")});
    fields << TFieldDef {QStringLiteral("CapMarkaP"), T::WideString, 100, false}
           << TFieldDef {QStringLiteral("CapMarkaO"), T::WideString, 100, false};
    c.Prepare(QStringLiteral("dspSpisok"),
        TPreparedProvider::ReadOnly(SectionRows(c,
            QStringLiteral("SELECT f.Id, f.IdUch, f.Cap, f.Pod, f.Obr, f.DiamP, f.DiamO, f.StepP, f.StepO, "
                           "COALESCE(mp.Cap, '') AS CapMarkaP, COALESCE(mo.Cap, '') AS CapMarkaO"),
            fields,
            QStringLiteral(" FROM tk_fittings f JOIN scheme_rows r ON r.Id = f.IdUch AND r.IdObject = ? "
                           "LEFT JOIN directories mp ON mp.Kind = 'Armatura' AND mp.Id = f.MarkaP "
                           "LEFT JOIN directories mo ON mo.Kind = 'Armatura' AND mo.Id = f.MarkaO"),
            QStringLiteral("f.IdTKam = ? ORDER BY f.Id"), {model, chamber})));
    c.Prepare(QStringLiteral("dspDop"),
        TPreparedProvider::ReadOnly(SectionRows(c, QStringLiteral("SELECT r.Id AS IdUch"),
            {TFieldDef {QStringLiteral("IdUch"), T::Int32, 0, false}}, QStringLiteral(" FROM scheme_rows r"),
            QStringLiteral("r.IdObject = ? AND r.Tip = ? AND (abs(r.Nusel) = ? OR abs(r.Kusel) = ?) "
                           "AND (? <= 0 OR r.IdNetwork = ?) "
                           "AND NOT EXISTS (SELECT 1 FROM tk_fittings f WHERE f.IdTKam = ? AND f.IdUch = r.Id) "
                           "ORDER BY r.Id"),
            {model, kTipPipe, chamber, chamber, network, network, chamber})));
    return {};
}

// The record in dspPotrInfo to edit and its section's row in dspSpisok.
void PrepareFitting(TCallContext& c, int chamber, int model, int id)
{
    const QString table = QStringLiteral("tk_fittings");
    QStringList cols = FindTable(table)->ColumnNames();
    const QList<TFieldDef> fields = TableFields(table, cols, {QStringLiteral("Id")});
    TPreparedProvider p = EditOnlyRow(
        c.Db.Select(QStringLiteral("SELECT %1 FROM tk_fittings WHERE Id = ? AND IdTKam = ?").arg(ColumnList(fields)),
            {id, chamber}, fields),
        table, QStringLiteral("Id"), {QStringLiteral("Id"), QStringLiteral("IdTKam"), QStringLiteral("IdUch")});
    p.Scope = {{QStringLiteral("IdTKam"), chamber}};
    GateProvider(c, p, model, kTipValve, TSchemeWrite::Passport);
    c.Prepare(QStringLiteral("dspPotrInfo"), std::move(p));
    c.Prepare(QStringLiteral("dspSpisok"),
        TPreparedProvider::ReadOnly(
            SectionRows(c, QStringLiteral("SELECT r.Id AS Id"), {TFieldDef {QStringLiteral("Id"), T::Int32, 0, false}},
                QStringLiteral(" FROM tk_fittings f JOIN scheme_rows r ON r.Id = f.IdUch"),
                QStringLiteral("f.Id = ? AND f.IdTKam = ?"), {id, chamber})));
}

TRemoteValue NewFitting(TCallContext& c)
{
    const int chamber = c.Int(0);
    const int section = c.Int(1);
    const int model = ChamberModel(c, chamber);
    QSqlQuery s = c.Db.Exec(QStringLiteral("SELECT 1 FROM scheme_rows WHERE Id = ? AND Tip = ? AND IdObject = ? "
                                           "AND (abs(Nusel) = ? OR abs(Kusel) = ?)"),
        {section, kTipPipe, model, chamber, chamber});
    if (!s.next())
        throw EHandlerError(QStringLiteral("Участок %1 не входит в камеру").arg(section));
    const int id = InTransaction(c.Db, [&] {
        QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT COALESCE(MAX(Id), 0) + 1 FROM tk_fittings"), {});
        const int next = q.next() ? q.value(0).toInt() : 1;
        c.Db.Exec(
            QStringLiteral("INSERT INTO tk_fittings (Id, IdTKam, IdUch) VALUES (?, ?, ?)"), {next, chamber, section});
        return next;
    });
    PrepareFitting(c, chamber, model, id);
    return {};
}

TRemoteValue OpenFitting(TCallContext& c)
{
    const int chamber = c.Int(0);
    PrepareFitting(c, chamber, ChamberModel(c, chamber), c.Int(1));
    return {};
}

TRemoteValue DeleteFitting(TCallContext& c)
{
    const int chamber = c.Int(0);
    c.Db.Exec(QStringLiteral("DELETE FROM tk_fittings WHERE Id = ? AND IdTKam = ?"), {c.Int(1), chamber});
    return {};
}

TRemoteValue FittingsForPrint(TCallContext& c)
{
    const int chamber = c.Int(2);
    const int model = ChamberModel(c, chamber);
    const QList<TFieldDef> fields = {TFieldDef {QStringLiteral("Cap"), T::WideString, 120, false},
        TFieldDef {QStringLiteral("ArmCap"), T::WideString, 100, false},
        TFieldDef {QStringLiteral("Diam"), T::Int32, 0, false},
        TFieldDef {QStringLiteral("DiamVn"), T::Double, 0, false},
        TFieldDef {QStringLiteral("Privod"), T::WideString, 100, false},
        TFieldDef {QStringLiteral("Prisoed"), T::Int32, 0, false}};
    // One row per installed side, supply before return, in the order the records were made.
    const QString side = QStringLiteral(
        "SELECT f.Id AS Id, %1 AS Ord, f.Cap || ' (%2)' AS Cap, COALESCE(m.Cap, '') AS ArmCap, f.Diam%3 AS Diam, "
        "s.DiamV_%3 AS DiamVn, COALESCE(m.Privod, '') AS Privod, f.Prisoed%3 AS Prisoed "
        "FROM tk_fittings f JOIN scheme_rows r ON r.Id = f.IdUch AND r.IdObject = ? "
        "LEFT JOIN section_params s ON s.IdSection = f.IdUch "
        "LEFT JOIN (SELECT d.Id AS Id, d.Cap AS Cap, %4) m ON m.Id = f.Marka%3 "
        "WHERE f.IdTKam = ? AND f.%5 <> 0");
    const QString brand = DirectoryExtraColumns(QStringLiteral("Armatura"), QStringLiteral("d.Id")).mid(2) +
        QStringLiteral(" FROM directories d WHERE d.Kind = 'Armatura'");
    const QString sql = QStringLiteral("SELECT Cap, ArmCap, Diam, DiamVn, Privod, Prisoed FROM (") +
        side.arg(QStringLiteral("0"), QStringLiteral("под."), QStringLiteral("P"), brand, QStringLiteral("Pod")) +
        QStringLiteral(" UNION ALL ") +
        side.arg(QStringLiteral("1"), QStringLiteral("обр."), QStringLiteral("O"), brand, QStringLiteral("Obr")) +
        QStringLiteral(") ORDER BY Id, Ord");
    c.Prepare(QStringLiteral("dspSpisok"),
        TPreparedProvider::ReadOnly(c.Db.Select(sql, {model, chamber, model, chamber}, fields)));
    return {};
}

TRemoteValue FittingBrand(TCallContext& c)
{
    c.RequireUser();
    const QList<TFieldDef> fields = {TFieldDef {QStringLiteral("Cap"), T::WideString, 100, false},
        TFieldDef {QStringLiteral("Gost"), T::WideString, 100, false},
        TFieldDef {QStringLiteral("Prisoed"), T::Int32, 0, false},
        TFieldDef {QStringLiteral("Sopr"), T::Double, 0, false}};
    const QString kind = QStringLiteral("Armatura");
    c.Prepare(QStringLiteral("dspPotrSystem"),
        TPreparedProvider::ReadOnly(c.Db.Select(
            QStringLiteral(
                "SELECT COALESCE(Material, '') AS Cap, COALESCE(GOST, '') AS Gost, COALESCE(Prisoed, 0) AS "
                "Prisoed, COALESCE(Sopr, 0) AS Sopr FROM (SELECT d.Id AS Id%1 FROM directories d WHERE d.Kind = ? "
                "AND d.Id = ?)")
                .arg(DirectoryExtraColumns(kind, QStringLiteral("d.Id"))),
            {kind, c.Int(0)}, fields)));
    return {};
}

} // namespace

// The client calls these through src/scheme/objects/SchemCalls.h (DoQuery, ChamberType) and
// src/passports/engine/PassportCalls.h (TKTypes list, TKarm, Armatura).
void RegisterChamberHandlers(THandlerTable& t)
{
    t.Add(QStringLiteral("TKTypes"), {InOrRef(TValueType::Int32), In(TValueType::Int32)}, Reads(), TKTypes,
        QStringLiteral("mode 2: a chamber type's row in `dspDop` (`Sign`, `Color`, `Geom`, `Size`); mode 0: every "
                       "type in `dspDop`"));
    t.Add(QStringLiteral("DoQuery"), {300}, DoQueryArgs(),
        WritesModelRows(DoQueryOpenGate(kTipChamber, TSchemeWrite::Passport)), ChamberRows,
        QStringLiteral("a chamber's scheme row in `dspSchema`, its record (`tk_info`) in `dspUchInfo`"));
    t.Add(QStringLiteral("DoQuery"), {110}, DoQueryArgs(),
        WritesModelRows(DoQueryOpenGate(kTipValve, TSchemeWrite::Passport)), ValveRows,
        QStringLiteral("a valve's scheme row in `dspSchema`, its hydraulics in `dspUchastki`, its information in "
                       "`dspPotrInfo`"));
    const QList<TParamSpec> armArgs = {Ref(T::Int32), InOrRef(T::Int32), In(T::Int32)};
    const QString arm = QStringLiteral("TKarm");
    t.Add(arm, {0}, armArgs, Reads(), FittingList,
        QStringLiteral("(var chamber, var network, 0): the chamber's fitting records in `dspSpisok`, its sections "
                       "without one in `dspDop`"));
    // A new record and a deletion write the chamber's fitting list.
    t.Add(arm, {1}, armArgs, WritesModelRows([](TCallContext& c) { GateFittingList(c, ChamberModel(c, c.Int(0))); }),
        NewFitting,
        QStringLiteral("(var chamber, var section, 1): a new fitting record in `dspPotrInfo`, its section in "
                       "`dspSpisok`"));
    t.Add(arm, {2}, armArgs, Reads(), OpenFitting,
        QStringLiteral("(var chamber, var record, 2): a fitting record in `dspPotrInfo`, its section in `dspSpisok`"));
    t.Add(arm, {5}, armArgs, WritesModelRows([](TCallContext& c) { GateFittingList(c, ChamberModel(c, c.Int(0))); }),
        DeleteFitting, QStringLiteral("(var chamber, var record, 5): a fitting record deleted"));
    t.Add(arm, {-1, 1}, {Ref(T::Int32), InOrRef(T::Int32), InOrRef(T::Int32), In(T::Int32), In(T::Int32)}, Reads(),
        FittingsForPrint,
        QStringLiteral("(var model, contour, chamber, -1, 1), read only: the chamber's fittings for print in "
                       "`dspSpisok`, a row per installed side (`Cap`, `ArmCap`, `Diam`, `DiamVn`, `Privod`, "
                       "`Prisoed`)"));
    t.Add(QStringLiteral("Armatura"), {3}, {InOrRef(T::Int32), In(T::Int32)}, Reads(), FittingBrand,
        QStringLiteral("(var brand, 3): the brand's material (`Cap`), `Gost`, `Prisoed`, `Sopr` in `dspPotrSystem`"));
}
