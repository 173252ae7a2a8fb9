// Sources (boiler houses 71, CTPs 72, pump stations 73, reservoirs 74 in scheme_rows):
//   DoQuery(var Id, var second, contour, 0, 701) prepares a boiler house's
//     passport data: its scheme row in dspSchema (the row of that id and kind
//     whose model is the second value; for a reservoir (704) whose network is
//     the second value) and its regimes on the network types (istok_networks)
//     in dspPotrSystem, dspPotrInfo and dspUchastki. A source with no regime has
//     no passport information; an id of another kind has no scheme row.
// And the view modes of the scheme:
//   SchemViewMode(kind, mode, var network, selector, ids) lists in dspSpisok
//     ("Tip", "Id") the objects of a view mode; groups register the (kind,
//     mode) pairs they answer. Kind 7, mode 1: the elements
//     that the source named by ids (one decimal id) feeds on the network:
//     every pipe of that network reachable from the source through pipe ends,
//     and every object at the ends of those pipes, the source itself left out.

#include "gate/Gate.h"
#include "handlers/Handlers.h"
#include "gate/Models.h"
#include "storage/Storage.h"

namespace {

using T = TValueType;

constexpr int kViewSourceNetwork = 7;

QString SchemeSelect(const QList<TFieldDef>& fields, const QString& where)
{
    return QStringLiteral("SELECT %1 FROM scheme_rows WHERE %2").arg(ColumnList(fields), where);
}

THandlerFn SourcePassport(int kind)
{
    return [kind](TCallContext& c) -> TRemoteValue {
        // The regimes are read by the id alone: its own model must be open too.
        const int id = RowForRead(c, c.Int(0));
        const int tip = 70 + kind;
        // A reservoir is asked for with the network, the other kinds with the model.
        const QString where = kind == 4 ? QStringLiteral("Id = ? AND Tip = ? AND IdNetwork = ?")
                                        : QStringLiteral("Id = ? AND Tip = ? AND IdObject = ?");
        const QList<TFieldDef> scheme = AllTableFields(QStringLiteral("scheme_rows"), {QStringLiteral("Id")});
        c.Prepare(QStringLiteral("dspSchema"),
            TPreparedProvider::ReadOnly(c.Db.Select(
                SchemeSelect(scheme, where), {id, tip, kind == 4 ? c.Int(1) : ModelForRead(c, c.Int(1))}, scheme)));

        const QList<TFieldDef> regimes =
            AllTableFields(QStringLiteral("istok_networks"), {QStringLiteral("IdIstok"), QStringLiteral("IdNetwork")});
        const QString sql = QStringLiteral("SELECT %1 FROM istok_networks WHERE IdIstok = ? ORDER BY IdNetwork")
                                .arg(ColumnList(regimes));
        for (const char* provider : {"dspPotrSystem", "dspPotrInfo", "dspUchastki"})
            c.Prepare(QString::fromLatin1(provider), TPreparedProvider::ReadOnly(c.Db.Select(sql, {id}, regimes)));
        return {};
    };
}

TRemoteValue SourceNetwork(TCallContext& c)
{
    return NetworkReachedFrom(c, QStringLiteral("SchemViewMode: неверный код источника \"%1\""));
}

} // namespace

QList<TParamSpec> SchemViewModeArgs()
{
    return {In(T::Int32), In(T::Int32), Ref(T::Int32), In(T::Int32), In(T::WideString)};
}

// The client calls these through src/scheme/objects/SchemCalls.h (DoQuery, SchemViewMode).
void RegisterSourceHandlers(THandlerTable& t)
{
    t.Add(QStringLiteral("SchemViewMode"), {kViewSourceNetwork, 1}, SchemViewModeArgs(), SourceNetwork,
        QStringLiteral("the elements that the source named by ids feeds on the network, in `dspSpisok` (`Tip`, `Id`)"));
    // CTPs: CtpHandlers.cpp; pump stations and reservoirs: PassportHandlers.cpp.
    t.Add(QStringLiteral("DoQuery"), {701}, DoQueryArgs(), SourcePassport(1),
        QStringLiteral("a boiler house's passport: scheme row in `dspSchema`, its regimes in `dspPotrSystem`, "
                       "`dspPotrInfo` and `dspUchastki`"));
}
