// The passport data of point elements and the small calls their passports make:
//   DoQuery(var Id, var second, contour, 0, code) prepares the element's scheme row in
//     dspSchema (editable; the row of that id, kind and model, for a reservoir of that id,
//     kind and network) and its passport values (table equip_params, made on the first
//     request) in the providers the code names, each with its own columns. An id of another
//     kind or model has no rows at all.
//   CheckName(name, var network, contour, kind): how many objects of the network (chambers, of no
//     network: of the contour) carry that name; kind 1 counts point objects, 2 the nodes a
//     section's end names (a node's id as text names that node alone).
//   Schetchik / Organiz / Armatura (0, 1): a directory in dspDop ("Id" and "Marka"
//     for meter brands, "Id" and "Cap" for the others).
//   Streets(city, 1, 0, text, ''): the streets of a city holding the text in dspDop ("Id", "Cap",
//     "ShortCap", "Name"); all of them for city 0 and an empty text.
//   GetDispValues(1, identifier, var state, date text): the last readings of a device in
//     dspSpisok.

#include "gate/Gate.h"
#include "handlers/Handlers.h"
#include "handlers/HookState.h"
#include "gate/Models.h"
#include "storage/KindsInStep.h"
#include "storage/Storage.h"

namespace {

using T = TValueType;

const QString kParams = QStringLiteral("equip_params");
const QString kKey = QStringLiteral("IdElem");

struct TPart
{
    const char* Provider;
    QStringList Columns;
};

struct TPassportRows
{
    int Code;
    int Tip;
    bool ByNetwork; // the second argument is the network, not the model
    const char* About;
    QList<TPart> Parts;
};

QStringList L(std::initializer_list<const char*> names)
{
    QStringList r;
    for (const char* n : names)
        r << QString::fromLatin1(n);
    return r;
}

// What each passport code prepares; the columns are equip_params columns.
const QList<TPassportRows>& PassportTable()
{
    static const QList<TPassportRows> t = {
        {400, 4, false, "a node's passport", {{"dspUchInfo", L({"Glubina", "DopInfo"})}}},
        {111, 11, false, "a regulator's passport",
            {{"dspPotrInfo",
                 L({"Note", "MarkaP", "MarkaO", "DataP", "DataO", "DataRemP", "DataRemO", "DopInfoP", "DopInfoO"})},
                {"dspUchastki", L({"FixNaporP", "FixNaporO"})}}},
        {112, 12, false, "a washer's passport",
            {{"dspPotrInfo", L({"Note", "DataUst", "DataRem", "DopInfo"})},
                {"dspUchastki", L({"DiamSh", "DiamP", "DiamO", "SoprP", "SoprO", "TipReg"})}}},
        {113, 13, false, "a jumper's passport",
            {{"dspPotrInfo", L({"Note", "Diam", "Dlina", "Sher", "Skms", "InWork", "IsRegul", "Rashod", "DopInfo"})},
                {"dspUchastki", {}}}},
        {114, 14, false, "a meter's passport",
            {{"dspPotrInfo", L({"Note", "IdMarka", "DataVvoda", "DataPoverki", "DataRemonta", "DopInfo"})},
                {"dspUchastki", L({"DiamP"})}}},
        {115, 15, false, "a water well's passport",
            {{"dspPotrInfo",
                 L({"Note", "Tip", "UseNapor", "MinNapor", "UseRashod", "Rashod", "Prin", "Material", "Mode",
                     "DataVvoda", "VerhKrishki", "DopInfo"})},
                {"dspUchastki", {}}}},
        {1101, 101, false, "a drop well's passport",
            {{"dspPotrInfo", L({"Note", "IsNas", "Rashod", "Napor", "MarkaNas", "DopInfo"})}, {"dspUchastki", {}}}},
        {1102, 102, false, "a treatment facility's passport",
            {{"dspUchInfo", L({"Note", "Vupusk", "DopInfo"})}, {"dspUchastki", {}}}},
        {703, 73, false, "a pump station's passport",
            {{"dspPotrSystem",
                 L({"Napor", "Sopr", "Kol", "Schem", "Mesto", "IsDopNapor", "DopNapor", "IsDogrev", "DopInfo"})},
                {"dspUchastki", L({"StepP", "StepO"})}}},
        {704, 74, true, "a reservoir's passport (by its network)",
            {{"dspPotrSystem",
                 L({"Street", "Home", "VisotaVoda", "ProizvSkvazh", "OutDiam", "OutVisota", "NasosMarka", "NasosKol",
                     "NasosMotor", "NasosSposob", "DopInfo"})},
                {"dspUchastki", L({"InWork", "UseNaporP", "NaporP", "UseFixRashod", "FixRashod"})}}},
    };
    return t;
}

TPreparedProvider ParamsRow(TCallContext& c, int id, const QStringList& columns)
{
    QStringList all = {kKey};
    all << columns;
    const QList<TFieldDef> fields = TableFields(kParams, all, {kKey});
    // Read in place, with the columns' defaults while the element has no row yet, so that
    // reading writes nothing; the apply reaches this element's row only.
    TPreparedProvider p = EditOnlyRow(ElementRowOrDefaults(c.Db, kParams, fields, kKey, id), kParams, kKey, {kKey});
    p.Scope = {{kKey, id}};
    return p;
}

// The element a passport code opens: the row of that id and kind in the model (a reservoir's in
// the network), as the session may read it; nothing otherwise.
std::optional<TSchemeRowRef> PassportObject(TCallContext& c, const TPassportRows& def)
{
    if (!def.ByNetwork)
        return ObjectOfModel(c, c.Int(0), def.Tip, c.Int(1));
    const int id = RowForRead(c, c.Int(0));
    QSqlQuery q =
        c.Db.Exec(QStringLiteral("SELECT IdObject FROM scheme_rows WHERE Id = ? AND Tip = ? AND IdNetwork = ?"),
            {id, def.Tip, c.Int(1)});
    if (!q.next())
        return std::nullopt;
    return TSchemeRowRef {id, q.value(0).toInt(), def.Tip};
}

THandlerFn PassportRows(const TPassportRows& def)
{
    return [def](TCallContext& c) -> TRemoteValue {
        // A model closed to the role, or a row of one, reads as no row.
        const int id = def.ByNetwork ? RowForRead(c, c.Int(0)) : c.Int(0);
        const int key = def.ByNetwork ? c.Int(1) : ModelForRead(c, c.Int(1));
        const QList<TFieldDef> scheme = AllTableFields(QStringLiteral("scheme_rows"), {QStringLiteral("Id")});
        const QString where = def.ByNetwork ? QStringLiteral("Id = ? AND Tip = ? AND IdNetwork = ?")
                                            : QStringLiteral("Id = ? AND Tip = ? AND IdObject = ?");
        TDataPacket row =
            c.Db.Select(QStringLiteral("SELECT %1 FROM scheme_rows WHERE %2").arg(ColumnList(scheme), where),
                {id, def.Tip, key}, scheme);
        const bool found = !row.Rows.isEmpty();
        const std::optional<TSchemeRowRef> ref = found ? FindSchemeRow(c.Db, id) : std::nullopt;
        const int model = ref ? ref->Model : kNoRow;
        TPreparedProvider schemeRow = EditOnlyRow(std::move(row), QStringLiteral("scheme_rows"), QStringLiteral("Id"),
            {QStringLiteral("Id"), QStringLiteral("IdObject"), QStringLiteral("Tip"), QStringLiteral("IdNetwork")});
        schemeRow.Scope = {{QStringLiteral("Tip"), def.Tip}};
        GateProvider(c, schemeRow, model, def.Tip, TSchemeWrite::Passport, id);
        c.Prepare(QStringLiteral("dspSchema"), std::move(schemeRow));
        // Only an element of the model has passport values; its row is made only for a
        // session that may write it (the gate's word), for the apply to find.
        const int elem = found ? id : 0;
        // A well's record takes the kind its scheme row draws.
        if (c.ModelWriteGated)
            c.Db.Exec(def.Tip == SchemTip::WaterWell
                    ? QStringLiteral(
                          "INSERT OR IGNORE INTO equip_params (IdElem, Tip) SELECT Id, %1 FROM scheme_rows r "
                          "WHERE Id = ?")
                          .arg(WellRecordKindSql(QStringLiteral("r")))
                    : QStringLiteral("INSERT OR IGNORE INTO equip_params (IdElem) VALUES (?)"),
                {id});
        for (const TPart& p : def.Parts) {
            TPreparedProvider params = ParamsRow(c, elem, p.Columns);
            GateProvider(c, params, model, def.Tip, TSchemeWrite::Passport, elem);
            c.Prepare(QString::fromLatin1(p.Provider), std::move(params));
        }
        return {};
    };
}

// Tips of scheme rows that are pipe or channel sections.
const QString kSectionTips = QStringLiteral("(2, 20)");

TRemoteValue CheckName(TCallContext& c)
{
    c.RequireUser();
    const int kind = c.Int(3);
    if (kind != 1 && kind != 2)
        throw EHandlerError(QStringLiteral("CheckName: неизвестный вид объектов %1").arg(kind));
    // Kind 2 asks after a section's end node: how many nodes bear the name. A section names its
    // end node by the node's id, which names that node alone; the sections that end there are
    // no other node of the name (at a junction of a wastewater network several do).
    bool isId = false;
    const int node = c.Str(0).trimmed().toInt(&isId);
    if (kind == 2 && isId && node != 0) {
        QSqlQuery q =
            c.Db.Exec(QStringLiteral("SELECT COUNT(*) FROM scheme_rows WHERE Id = ? AND Tip NOT IN ") + kSectionTips,
                {std::abs(node)});
        return TRemoteValue(q.next() ? q.value(0).toInt() : 0);
    }
    // The objects of the name: points, or the nodes a section's end names by text. Chambers
    // belong to no network: they count within the contour given.
    QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT COUNT(*) FROM scheme_rows WHERE Cod = ? AND (IdNetwork = ? OR "
                                           "(Tip = 3 AND IdNetwork = 0 AND IdKontur = ?)) AND Tip NOT IN ") +
            kSectionTips,
        {c.Str(0), c.Int(1), c.Int(2)});
    return TRemoteValue(q.next() ? q.value(0).toInt() : 0);
}

// The passports' lists and the directory windows read the same call: every field of the record.
// The fittings' window reads them from dspPotrSystem, the passports from dspDop.
THandlerFn Directory(const QString& kind, const QString& capName, bool color = false, bool alsoPotrSystem = false)
{
    return [kind, capName, color, alsoPotrSystem](TCallContext& c) -> TRemoteValue {
        c.RequireUser();
        if (c.Int(1) != 1)
            throw EHandlerError(QStringLiteral("%1: неизвестный режим %2").arg(kind).arg(c.Int(1)));
        const TDataPacket rows = DirectoryRecords(c, kind, capName, color);
        if (alsoPotrSystem)
            c.Prepare(QStringLiteral("dspPotrSystem"), TPreparedProvider::ReadOnly(rows));
        c.Prepare(QStringLiteral("dspDop"), TPreparedProvider::ReadOnly(rows));
        return {};
    };
}

TRemoteValue GetDispValues(TCallContext& c)
{
    c.RequireUser();
    // Mode 1: a consumer's device; mode 7: a CTP's, with the outdoor air temperature.
    if (c.Int(0) != 1 && c.Int(0) != 7)
        throw EHandlerError(QStringLiteral("GetDispValues: неизвестный режим %1").arg(c.Int(0)));
    const TTableDef* t = FindTable(QStringLiteral("disp_values"));
    QStringList cols = t->ColumnNames();
    cols.removeAll(QStringLiteral("Muid"));
    cols.removeAll(QStringLiteral("Moment"));
    if (c.Int(0) == 1)
        cols.removeAll(QStringLiteral("T_voz"));
    const QList<TFieldDef> fields = TableFields(QStringLiteral("disp_values"), cols, {});
    c.Prepare(QStringLiteral("dspSpisok"),
        TPreparedProvider::ReadOnly(
            c.Db.Select(QStringLiteral("SELECT %1 FROM disp_values WHERE Muid = ? ORDER BY Moment DESC LIMIT 1")
                            .arg(ColumnList(fields)),
                {c.Str(1)}, fields)));
    return {};
}

// Test_AddDirectoryItem(kind, caption): a new item of a directory; its id.
TRemoteValue AddDirectoryItem(TCallContext& c)
{
    const QString kind = c.Str(0);
    if (kind.isEmpty())
        throw EHandlerError(QStringLiteral("Нужен вид справочника"));
    QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT COALESCE(MAX(Id), 0) + 1 FROM directories WHERE Kind = ?"), {kind});
    const int id = q.next() ? q.value(0).toInt() : 1;
    c.Db.Exec(QStringLiteral("INSERT INTO directories (Kind, Id, Cap) VALUES (?, ?, ?)"), {kind, id, c.Str(1)});
    return TRemoteValue(id);
}

// Test_RefuseApply(provider, n): the n-th write of that provider from now on (1: the next)
// refuses every row and writes nothing.
TRemoteValue RefuseApply(TCallContext& c)
{
    if (c.Str(0).isEmpty() || c.Int(1) < 1)
        throw EHandlerError(QStringLiteral("Нужны имя провайдера и номер записи от 1"));
    c.Server.Hooks().RefuseApply(c.Str(0), c.Int(1));
    return {};
}

} // namespace

// The streets (Streets op 1) in dspDop: those of the city given first (all when 0 or below) whose
// name holds the search text given fourth (all when empty), matched as plain text in any case.
TRemoteValue StreetList(TCallContext& c)
{
    const QList<TFieldDef> fields = {{QStringLiteral("Id"), T::Int32, 0, true},
        {QStringLiteral("Cap"), T::WideString, 100, false}, {QStringLiteral("ShortCap"), T::WideString, 100, false},
        {QStringLiteral("Name"), T::WideString, 100, false}};
    const int city = c.Int(0);
    TDataPacket rows = c.Db.Select(
        QStringLiteral("SELECT d.Id, d.Cap, COALESCE(p.ShortCap, '') AS ShortCap, COALESCE(t.Name, '') AS Name "
                       "FROM directories d LEFT JOIN street_places p ON p.Id = d.Id LEFT JOIN street_types t ON "
                       "t.Id = p.IdType WHERE d.Kind = 'Streets' AND (? <= 0 OR p.IdCity = ?) ORDER BY d.Cap, d.Id"),
        {city, city}, fields);
    const QString text = c.Str(3).trimmed();
    if (!text.isEmpty())
        rows.Rows.removeIf([&](const TRow& r) { return !r.value(1).toString().contains(text, Qt::CaseInsensitive); });
    c.Prepare(QStringLiteral("dspDop"), TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

// The client calls these through src/passports/engine/PassportCalls.h and, for the opening
// codes, src/scheme/objects/SchemCalls.h (DoQuery).
void RegisterPassportHandlers(THandlerTable& t)
{
    for (const TPassportRows& def : PassportTable()) {
        QStringList parts;
        for (const TPart& p : def.Parts)
            parts << QStringLiteral("`%1`").arg(QString::fromLatin1(p.Provider));
        t.Add(QStringLiteral("DoQuery"), {def.Code}, DoQueryArgs(), WritesModelRows([def](TCallContext& c) {
            GateWriteIfAllowed(c, PassportObject(c, def), TSchemeWrite::Passport);
        }),
            PassportRows(def),
            QStringLiteral("%1: scheme row in `dspSchema`, `equip_params` in %2")
                .arg(QString::fromLatin1(def.About), parts.join(QStringLiteral(", "))));
    }
    t.Add(QStringLiteral("CheckName"), {In(T::WideString), Ref(T::Int32), InOrRef(T::Int32), In(T::Int32)}, Reads(),
        CheckName,
        QStringLiteral("(name, var network, contour, kind) how many objects of the network carry the name (kind 1 "
                       "points, 2 the nodes a section's end names)"));
    const QList<TParamSpec> listArgs = {In(T::Int32), In(T::Int32)};
    t.Add(QStringLiteral("Schetchik"), listArgs, Reads(),
        Directory(QStringLiteral("Schetchik"), QStringLiteral("Marka")),
        QStringLiteral("(0, 1) meter brands in `dspDop` (`Id`, `Marka`, `Tip`, `PoverochInterval`, `TipPreobr`, "
                       "`DiamMin`, `DiamMax`, `Gmin`, `Gmax`, `DlinaDo`, `DlinaPosle`, `Pmax`, `Tmin`, `Tmax`, "
                       "`Poteri`)"));
    t.Add(QStringLiteral("Organiz"), listArgs, Reads(),
        Directory(QStringLiteral("Organiz"), QStringLiteral("Cap"), true),
        QStringLiteral("(0, 1) the organisations in `dspDop` (`Id`, `Cap`, `Color`, `Adres`, `Contact`, `Phone`, "
                       "`DopInfo`)"));
    t.Add(QStringLiteral("Armatura"), {1}, {InOrRef(T::Int32), In(T::Int32)}, Reads(),
        Directory(QStringLiteral("Armatura"), QStringLiteral("Cap"), false, true),
        QStringLiteral("(0, 1) the valve fittings in `dspDop` and `dspPotrSystem` (`Id`, `Cap`, `Privod`, "
                       "`Material`, `GOST`, `Sopr`, `Prisoed`, `DopInfo`)"));
    t.Add(QStringLiteral("GetDispValues"), {In(T::Int32), In(T::WideString), Ref(T::Int32), In(T::WideString)}, Reads(),
        GetDispValues,
        QStringLiteral(
            "(1 or 7, identifier, var state, date) a consumer's or CTP's device's last readings in `dspSpisok`"));
}

void RegisterPassportTestHooks(THandlerTable& t)
{
    t.Add(QStringLiteral("Test_AddDirectoryItem"), {In(T::WideString), In(T::WideString)}, ForTests(), AddDirectoryItem,
        QStringLiteral("(kind, caption) a new item of a directory (`Schetchik`, `Organiz`, `Mater`, `Armatura`, "
                       "`Streets`); its id"));
    t.Add(QStringLiteral("Test_RefuseApply"), {In(T::WideString), In(T::Int32)}, ForTests(), RefuseApply,
        QStringLiteral(
            "(provider, n) the n-th write of the provider from now on refuses every row and writes nothing"));
}
