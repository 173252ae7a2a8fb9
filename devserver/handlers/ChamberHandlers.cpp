// The chamber type directory (table tk_types):
//   TKTypes(var Id, 2) prepares the type's row in dspDop with the fields
//   "Sign", "Color", "Geom" and "Size"; an unknown type gives no row. TKTypes(0, 0) prepares
//   every type in dspDop ("Id", "Caption", "Sign", "Color", "Geom", "Size") for the directory.
// And the passport data of chambers and nodes through DoQuery:
//   DoQuery(var Id, var model, var contour, 0, 300) prepares the chamber's scheme
//   row in dspSchema and in dspUchInfo; no row when the id is not a chamber of
//   the model. (Nodes: PassportHandlers.cpp.)

#include "gate/Gate.h"
#include "handlers/Handlers.h"
#include "gate/Models.h"
#include "storage/Schema.h"
#include "storage/Storage.h"

namespace {

const QString kTable = QStringLiteral("tk_types");
constexpr int kModeOneType = 2;
constexpr int kModeList = 0;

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

THandlerFn PassportRows(int tip)
{
    return [tip](TCallContext& c) -> TRemoteValue {
        const int model = ModelForRead(c, c.Int(1));
        c.Prepare(QStringLiteral("dspSchema"), TPreparedProvider::ReadOnly(SchemeRowOf(c, c.Int(0), tip, model)));
        c.Prepare(QStringLiteral("dspUchInfo"), TPreparedProvider::ReadOnly(SchemeRowOf(c, c.Int(0), tip, model)));
        return {};
    };
}

} // namespace

// The client calls these through src/scheme/objects/SchemCalls.h (DoQuery, ChamberType).
void RegisterChamberHandlers(THandlerTable& t)
{
    t.Add(QStringLiteral("TKTypes"), {InOrRef(TValueType::Int32), In(TValueType::Int32)}, TKTypes,
        QStringLiteral("mode 2: a chamber type's row in `dspDop` (`Sign`, `Color`, `Geom`, `Size`); mode 0: every "
                       "type in `dspDop`"));
    t.Add(QStringLiteral("DoQuery"), {300}, DoQueryArgs(), PassportRows(3),
        QStringLiteral("a chamber's scheme row for its passport in `dspSchema` and `dspUchInfo`"));
}
