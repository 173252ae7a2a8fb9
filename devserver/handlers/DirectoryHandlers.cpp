// The directories' lists as their windows read them: each record with every field the window
// shows. A directory's records live in `directories` (or a table of its own), the further fields
// in `directory_values`, declared here per kind. The lists are read by any user; the windows
// write nothing.

#include "handlers/Handlers.h"
#include "storage/Schema.h"
#include "storage/Storage.h"

namespace {

using T = TValueType;

struct TExtraField
{
    const char* Name;
    T Type;
};

struct TDirectoryKind
{
    const char* Kind;
    QList<TExtraField> Fields;
};

const QList<TDirectoryKind>& Kinds()
{
    static const QList<TDirectoryKind> kinds = {
        {"Organiz",
            {{"Adres", T::WideString}, {"Contact", T::WideString}, {"Phone", T::WideString},
                {"DopInfo", T::WideString}}},
        {"Nazn", {{"DopInfo", T::WideString}}},
        {"Armatura",
            {{"Privod", T::WideString}, {"Material", T::WideString}, {"GOST", T::WideString}, {"Sopr", T::Double},
                {"Prisoed", T::Int32}, {"DopInfo", T::WideString}}},
        {"Otvet",
            {{"Dolzhnost", T::WideString}, {"Adres", T::WideString}, {"Phone", T::WideString},
                {"DopInfo", T::WideString}}},
        {"ElevTypes", {{"DopInfo", T::WideString}}},
        {"Schetchik",
            {{"Tip", T::WideString}, {"PoverochInterval", T::Int32}, {"TipPreobr", T::WideString},
                {"DiamMin", T::Double}, {"DiamMax", T::Double}, {"Gmin", T::Double}, {"Gmax", T::Double},
                {"DlinaDo", T::Double}, {"DlinaPosle", T::Double}, {"Pmax", T::Double}, {"Tmin", T::Double},
                {"Tmax", T::Double}, {"Poteri", T::Double}}},
        {"Isolations", {{"Prim", T::WideString}}},
        {"NetWorkTypes", {{"DopInfo", T::WideString}}},
        {"SARZ", {{"Rashod", T::Double}, {"KolChasov", T::Double}, {"Prim", T::WideString}}},
        {"PlotnostVoda", {{"Temper", T::Double}, {"Plotnost", T::Double}}},
        {"UchZakladkaColors", {{"GodMin", T::Int32}, {"GodMax", T::Int32}}},
        {"SwitchesReasons", {{"Prim", T::WideString}}},
        {"PipeTypes", {{"MaxTemp", T::Double}, {"Prim", T::WideString}}},
        {"PipeDiams", {{"Sher", T::Double}}},
    };
    return kinds;
}

const TDirectoryKind* FindKind(const QString& kind)
{
    for (const TDirectoryKind& k : Kinds())
        if (QLatin1String(k.Kind) == kind)
            return &k;
    return nullptr;
}

QString CastOf(T type)
{
    switch (type) {
    case T::Int32:
        return QStringLiteral("INTEGER");
    case T::Double:
        return QStringLiteral("REAL");
    default:
        return QStringLiteral("TEXT");
    }
}

// The records of a kind kept in `directories`: Id, Cap under its name (none when empty), the
// colour where asked, then the kind's further fields.
TDataPacket Records(TCallContext& c, const QString& kind, const QString& capName, bool color, const QString& order)
{
    QStringList cols = {QStringLiteral("d.Id AS Id")};
    QList<TFieldDef> fields = {{QStringLiteral("Id"), T::Int32, 0, true}};
    if (!capName.isEmpty()) {
        cols << QStringLiteral("d.Cap AS %1").arg(QuoteIdent(capName));
        fields << TFieldDef {capName, T::WideString, 100, false};
    }
    if (color) {
        cols << QStringLiteral("d.Color AS Color");
        fields << TFieldDef {QStringLiteral("Color"), T::Int32, 0, false};
    }
    const QString extra = DirectoryExtraColumns(kind, QStringLiteral("d.Id"));
    return c.Db.Select(QStringLiteral("SELECT %1%2 FROM directories d WHERE d.Kind = ? ORDER BY %3")
                           .arg(cols.join(QStringLiteral(", ")), extra, order),
        {kind}, fields + DirectoryExtraFields(kind));
}

THandlerFn List(const QString& kind, const QString& provider, const QString& capName, int modeArg, int mode,
    const QString& order, bool color = false)
{
    return [=](TCallContext& c) -> TRemoteValue {
        c.RequireUser();
        if (c.Int(modeArg) != mode)
            throw EHandlerError(QStringLiteral("%1: неизвестный режим %2").arg(c.Method).arg(c.Int(modeArg)));
        c.Prepare(provider, TPreparedProvider::ReadOnly(Records(c, kind, capName, color, order)));
        return {};
    };
}

// TeploPribor(0, appliance, '', 0, 0, 0, 11): the values of one appliance.
TRemoteValue ApplianceValues(TCallContext& c)
{
    c.RequireUser();
    const QList<TFieldDef> fields = AllTableFields(QStringLiteral("appliance_values"), {QStringLiteral("Id")});
    c.Prepare(QStringLiteral("dspSpisok"),
        TPreparedProvider::ReadOnly(c.Db.Select(QStringLiteral("SELECT Id, IdPribor, Tau1, Tau2, Obem FROM "
                                                               "appliance_values WHERE IdPribor = ? ORDER BY Tau1, Id"),
            {c.Int(1)}, fields)));
    return {};
}

// NormTempers(0, id1, id2, '', 0 x 7, '', 0, 0, op): the lists of the normative temperatures,
// as the directory window and the heat-loss run read them.
TRemoteValue NormTemperLists(TCallContext& c)
{
    c.RequireUser();
    const struct
    {
        int Op;
        const char* Table;
        const char* Where;
        const char* Order;
        int Args; // how many ids the filter binds: 0, 1 (first) or 2 (first, second)
    } lists[] = {{31, "norm_temp_groups", "", "Id", 0}, {1, "norm_temp_periods", "WHERE IdGroup = ?", "Month, Id", 1},
        // The year the heat-loss run works with: the periods of the active group.
        {10, "norm_temp_periods",
            "WHERE IdGroup = (SELECT Id FROM norm_temp_groups WHERE IsActive <> 0 ORDER BY Id LIMIT 1)", "Month, Id",
            0},
        // The water temperatures of a network kind in a period, by supply regime: the run walks
        // them upwards to interpolate.
        {11, "norm_water_temps", "WHERE IdPurpose = ? AND IdPeriod = ?", "CAST(Rezhim_Pod AS REAL), Rezhim, Id", 2}};
    const int op = c.Int(14);
    // The run passes the kind, the period and its design return by reference and reads them
    // back unchanged.
    for (int i : {1, 2, 5})
        if (c.IsByRef(i))
            c.SetRef(i, c.Args.value(i).Variant());
    for (const auto& l : lists) {
        if (l.Op != op)
            continue;
        const QString table = QString::fromLatin1(l.Table);
        const QList<TFieldDef> fields = AllTableFields(table, {QStringLiteral("Id")});
        QStringList cols;
        for (const TFieldDef& f : fields)
            cols << QuoteIdent(f.Name);
        QString where = QLatin1String(l.Where);
        QVariantList params;
        if (l.Args >= 1)
            params << c.Int(1);
        if (l.Args >= 2)
            params << c.Int(2);
        // A design return given (the run) keeps the rows of that return regime and those left
        // at the default one; the window asks without it for all.
        const double designReturn = op == 11 ? c.Args.value(5).ToDouble() : 0;
        if (designReturn > 0) {
            where += QStringLiteral(" AND (Rezhim_Obr = '' OR CAST(Rezhim_Obr AS REAL) = ?)");
            params << designReturn;
        }
        c.Prepare(QStringLiteral("dspSpisok"),
            TPreparedProvider::ReadOnly(
                c.Db.Select(QStringLiteral("SELECT %1 FROM %2 %3 ORDER BY %4")
                                .arg(cols.join(QStringLiteral(", ")), QuoteIdent(table), where, QLatin1String(l.Order)),
                    params, fields)));
        return {};
    }
    throw EHandlerError(QStringLiteral("NormTempers: неизвестная операция %1").arg(op));
}

} // namespace

QString DirectoryExtraColumns(const QString& kind, const QString& idExpr)
{
    const TDirectoryKind* k = FindKind(kind);
    if (!k)
        return {};
    // The kind and the field names come from the declarations above, never from a client.
    QString sql;
    for (const TExtraField& f : k->Fields)
        sql += QStringLiteral(", (SELECT CAST(v.Value AS %1) FROM directory_values v WHERE v.Kind = '%2' AND "
                              "v.Id = %3 AND v.Field = '%4') AS %5")
                   .arg(CastOf(f.Type), QLatin1String(k->Kind), idExpr, QLatin1String(f.Name),
                       QuoteIdent(QLatin1String(f.Name)));
    return sql;
}

QList<TFieldDef> DirectoryExtraFields(const QString& kind)
{
    QList<TFieldDef> r;
    if (const TDirectoryKind* k = FindKind(kind))
        for (const TExtraField& f : k->Fields)
            r << TFieldDef {QLatin1String(f.Name), f.Type, f.Type == T::WideString ? 255 : 0, false};
    return r;
}

TDataPacket DirectoryRecords(TCallContext& c, const QString& kind, const QString& capName, bool color)
{
    return Records(c, kind, capName, color, QStringLiteral("d.Cap, d.Id"));
}

// The client calls these through src/directories/Directories.cpp.
void RegisterDirectoryHandlers(THandlerTable& t)
{
    // The run passes the kind, the period and the design return (a number) by reference.
    QList<TParamSpec> normArgs;
    for (int i = 0; i < 15; ++i)
        normArgs << (i == 3 || i == 11 ? In(T::WideString)
                : i == 1 || i == 2     ? InOrRef(T::Int32)
                : i == 5               ? TParamSpec {T::Int32, false, false, true, T::Double}
                                       : In(T::Int32));
    t.Add(QStringLiteral("NormTempers"), {31}, normArgs, Reads(), NormTemperLists,
        QStringLiteral("the period groups of the normative temperatures in `dspSpisok`"));
    t.Add(QStringLiteral("NormTempers"), {1}, normArgs, Reads(), NormTemperLists,
        QStringLiteral("(0, group, …, 1) the periods of a group in `dspSpisok`"));
    t.Add(QStringLiteral("NormTempers"), {10}, normArgs, Reads(), NormTemperLists,
        QStringLiteral("the periods of the active group with their climate, hours and the heating, filling and "
                       "testing months in `dspSpisok` (none when no group is active)"));
    t.Add(QStringLiteral("NormTempers"), {11}, normArgs, Reads(), NormTemperLists,
        QStringLiteral("(0, [var] kind, [var] period, '', 0, [var] design return, …, 11) the stored water temperatures "
                       "of the network kind in the period by supply regime in `dspSpisok` (`Rezhim_Pod`, "
                       "`Rezhim_Obr`, `Temp_Pod`, `Temp_Obr`, …); a design return keeps its regime's rows and the "
                       "default ones"));
    t.Add(QStringLiteral("TeploPribor"), {11},
        {InOrRef(T::Int32), In(T::Int32), In(T::WideString), In(T::Int32), In(T::Int32), In(T::Int32), In(T::Int32)},
        Reads(), ApplianceValues,
        QStringLiteral("op 11: the values of the appliance (second argument) in `dspSpisok` (`Id`, `Tau1`, `Tau2`, "
                       "`Obem`)"));
    t.Add(QStringLiteral("PlotnostVoda"), {1}, {In(T::Int32), In(T::Int32), In(T::Int32), In(T::Int32)}, Reads(),
        List(QStringLiteral("PlotnostVoda"), QStringLiteral("dspSpisok"), {}, 3, 1,
            QStringLiteral("CAST((SELECT v.Value FROM directory_values v WHERE v.Kind = 'PlotnostVoda' AND v.Id = "
                           "d.Id AND v.Field = 'Temper') AS REAL), d.Id")),
        QStringLiteral("(0, 0, 0, 1) the density of water by temperature in `dspSpisok` (`Id`, `Temper`, "
                       "`Plotnost`)"));
    t.Add(QStringLiteral("UchZakladkaColors"), {In(T::Int32), In(T::Int32), In(T::Int32), In(T::Int32), In(T::Int32)},
        Reads(),
        List(QStringLiteral("UchZakladkaColors"), QStringLiteral("dspDop"), {}, 4, 1,
            QStringLiteral("CAST((SELECT v.Value FROM directory_values v WHERE v.Kind = 'UchZakladkaColors' AND "
                           "v.Id = d.Id AND v.Field = 'GodMin') AS INTEGER), d.Id"),
            true),
        QStringLiteral("(0, 0, 0, 0, 1) the periods of laying with their colours in `dspDop` (`Id`, `Color`, "
                       "`GodMin`, `GodMax`)"));
    t.Add(QStringLiteral("SwitchesReasons"), {In(T::Int32), In(T::Int32)}, Reads(),
        List(QStringLiteral("SwitchesReasons"), QStringLiteral("dspDop"), QStringLiteral("Caption"), 1, 1,
            QStringLiteral("d.Id")),
        QStringLiteral("(0, 1) the reasons of switch-offs in `dspDop` (`Id`, `Caption`, `Prim`)"));
}
