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

} // namespace

// NormTempers(0, id1, id2, '', 0 x 7, '', 0, 0, op): the lists of the normative temperatures.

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
        {11, "norm_water_temps", "WHERE IdPurpose = ? AND IdPeriod = ?", "Rezhim, Id", 2}};
    const int op = c.Int(14);
    for (const auto& l : lists) {
        if (l.Op != op)
            continue;
        const QString table = QString::fromLatin1(l.Table);
        const QList<TFieldDef> fields = AllTableFields(table, {QStringLiteral("Id")});
        QStringList cols;
        for (const TFieldDef& f : fields)
            cols << QuoteIdent(f.Name);
        QVariantList params;
        if (l.Args >= 1)
            params << c.Int(1);
        if (l.Args >= 2)
            params << c.Int(2);
        c.Prepare(QStringLiteral("dspSpisok"),
            TPreparedProvider::ReadOnly(c.Db.Select(QStringLiteral("SELECT %1 FROM %2 %3 ORDER BY %4")
                                                        .arg(cols.join(QStringLiteral(", ")), QuoteIdent(table),
                                                            QLatin1String(l.Where), QLatin1String(l.Order)),
                params, fields)));
        return {};
    }
    throw EHandlerError(QStringLiteral("NormTempers: неизвестная операция %1").arg(op));
}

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
    QList<TParamSpec> normArgs;
    for (int i = 0; i < 15; ++i)
        normArgs << (i == 3 || i == 11 ? In(T::WideString) : In(T::Int32));
    t.Add(QStringLiteral("NormTempers"), {31}, normArgs, NormTemperLists,
        QStringLiteral("the period groups of the normative temperatures in `dspSpisok`"));
    t.Add(QStringLiteral("NormTempers"), {1}, normArgs, NormTemperLists,
        QStringLiteral("(0, group, …, 1) the periods of a group in `dspSpisok`"));
    t.Add(QStringLiteral("TeploPribor"), {11},
        {InOrRef(T::Int32), In(T::Int32), In(T::WideString), In(T::Int32), In(T::Int32), In(T::Int32), In(T::Int32)},
        ApplianceValues,
        QStringLiteral("op 11: the values of the appliance (second argument) in `dspSpisok` (`Id`, `Tau1`, `Tau2`, "
                       "`Obem`)"));
    t.Add(QStringLiteral("PlotnostVoda"), {1}, {In(T::Int32), In(T::Int32), In(T::Int32), In(T::Int32)},
        List(QStringLiteral("PlotnostVoda"), QStringLiteral("dspSpisok"), {}, 3, 1,
            QStringLiteral("CAST((SELECT v.Value FROM directory_values v WHERE v.Kind = 'PlotnostVoda' AND v.Id = "
                           "d.Id AND v.Field = 'Temper') AS REAL), d.Id")),
        QStringLiteral("(0, 0, 0, 1) the density of water by temperature in `dspSpisok` (`Id`, `Temper`, "
                       "`Plotnost`)"));
    t.Add(QStringLiteral("UchZakladkaColors"), {In(T::Int32), In(T::Int32), In(T::Int32), In(T::Int32), In(T::Int32)},
        List(QStringLiteral("UchZakladkaColors"), QStringLiteral("dspDop"), {}, 4, 1,
            QStringLiteral("CAST((SELECT v.Value FROM directory_values v WHERE v.Kind = 'UchZakladkaColors' AND "
                           "v.Id = d.Id AND v.Field = 'GodMin') AS INTEGER), d.Id"),
            true),
        QStringLiteral("(0, 0, 0, 0, 1) the periods of laying with their colours in `dspDop` (`Id`, `Color`, "
                       "`GodMin`, `GodMax`)"));
    t.Add(QStringLiteral("SwitchesReasons"), {In(T::Int32), In(T::Int32)},
        List(QStringLiteral("SwitchesReasons"), QStringLiteral("dspDop"), QStringLiteral("Caption"), 1, 1,
            QStringLiteral("d.Id")),
        QStringLiteral("(0, 1) the reasons of switch-offs in `dspDop` (`Id`, `Caption`, `Prim`)"));
}
