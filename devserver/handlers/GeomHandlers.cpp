// Geometric configurations (table geom_types): polygon outlines kept per model
// and contour, from which the editor makes new polygon objects.
//   DoQuery(0, var model, contour, 0, 2)  the configurations of the model and
//           contour in dspPotrSystem ("Id", "XYCount", "XY"); the session
//           remembers the pair as the place of the configurations it adds
//   DoQuery(id, var model, contour, 0, 3) the configuration of that id
//   GeomTypes(0, 1)       a new configuration in the remembered place: its row
//           is created with a server id (sent back when passed by reference,
//           and answered) and prepared in dspPotrSystem for the client to fill
//           ("XYCount", "XY") and apply
//   GeomTypes(var id, 0)  deletes the configuration
// A row whose outline was never written (XYCount 0) is not listed. Writes are
// refused in a read-only session and outside the models open to the role.

#include "storage/Apply.h"
#include "gate/Gate.h"
#include "handlers/Handlers.h"
#include "gate/Models.h"
#include "storage/Storage.h"

#include <QHash>
#include <QPair>

#include <utility>

namespace {

using T = TValueType;

const QString kProvider = QStringLiteral("dspPotrSystem");

// Where each session adds its configurations: the model and contour it last
// listed. An entry goes with its session.
QHash<const TSessionPort*, QPair<int, int>>& Places()
{
    static QHash<const TSessionPort*, QPair<int, int>> places;
    return places;
}

void RememberPlace(TSessionPort& s, int model, int kontur)
{
    QHash<const TSessionPort*, QPair<int, int>>& places = Places();
    if (!places.contains(&s)) {
        const TSessionPort* key = &s;
        QObject::connect(&s, &QObject::destroyed, [key] { Places().remove(key); });
    }
    places.insert(&s, {model, kontur});
}

// Test hook state: the next new configuration loses its row before the client
// writes it (as when another session deletes it at that moment).
bool& LoseNext()
{
    static bool lose = false;
    return lose;
}

QList<TFieldDef> Fields()
{
    return {TFieldDef {QStringLiteral("Id"), T::Int32, 0, true},
        TFieldDef {QStringLiteral("XYCount"), T::Int32, 0, false},
        TFieldDef {QStringLiteral("XY"), T::Bytes, 0, false}};
}

// The model of a configuration, or 0 when there is none of that id.
int ModelOf(TCallContext& c, int id)
{
    QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT IdObject FROM geom_types WHERE Id = ?"), {id});
    return q.next() ? q.value(0).toInt() : 0;
}

// DoQuery(0, var model, contour, 0, 2)
TRemoteValue List(TCallContext& c)
{
    const int model = c.Int(1);
    const int kontur = c.Int(2);
    RequireModel(c, model);
    RememberPlace(c.Session, model, kontur);
    TDataPacket rows = c.Db.Select(QStringLiteral("SELECT Id, XYCount, XY FROM geom_types "
                                                  "WHERE IdObject = ? AND IdKontur = ? AND XYCount > 0 ORDER BY Id"),
        {model, kontur}, Fields());
    c.Prepare(kProvider, TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

// DoQuery(id, var model, contour, 0, 3)
TRemoteValue One(TCallContext& c)
{
    const int id = c.Int(0);
    const int model = ModelOf(c, id);
    if (model <= 0)
        throw EHandlerError(QStringLiteral("DoQuery: конфигурация %1 не найдена").arg(id));
    RequireModel(c, model);
    TDataPacket rows =
        c.Db.Select(QStringLiteral("SELECT Id, XYCount, XY FROM geom_types WHERE Id = ?"), {id}, Fields());
    c.Prepare(kProvider, TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

TRemoteValue AddNew(TCallContext& c)
{
    const auto place = Places().constFind(&c.Session);
    if (place == Places().constEnd())
        throw EHandlerError(QStringLiteral("GeomTypes: не выбраны модель и контур конфигураций"));
    const int model = place->first;
    RequireModel(c, model);
    const int id = InsertBlankRow(c, QStringLiteral("geom_types"),
        QStringLiteral("INSERT INTO geom_types (IdObject, IdKontur, XYCount) VALUES (?, ?, 0)"),
        {model, place->second});
    if (id <= 0)
        throw EHandlerError(QStringLiteral("GeomTypes: конфигурация не создана"));
    TPreparedProvider p;
    p.Packet = c.Db.Select(QStringLiteral("SELECT Id, XYCount, XY FROM geom_types WHERE Id = ?"), {id}, Fields());
    p.Table = QStringLiteral("geom_types");
    p.KeyFields = {QStringLiteral("Id")};
    p.CanInsert = false;
    p.CanDelete = false;
    p.FixedFields = {QStringLiteral("Id")};
    p.Scope = {{QStringLiteral("IdObject"), model}};
    GateProvider(c, p, model, 0, TSchemeWrite::Editor);
    c.Prepare(kProvider, std::move(p));
    if (std::exchange(LoseNext(), false))
        c.Db.Exec(QStringLiteral("DELETE FROM geom_types WHERE Id = ?"), {id});
    c.SetRef(0, id);
    return TRemoteValue(id);
}

// A configuration that is already gone is no error: it is deleted either way.
TRemoteValue Delete(TCallContext& c)
{
    const int id = c.Int(0);
    const int model = ModelOf(c, id);
    if (model <= 0)
        return TRemoteValue(0);
    RequireModel(c, model);
    c.Db.Exec(QStringLiteral("DELETE FROM geom_types WHERE Id = ?"), {id});
    return TRemoteValue(0);
}

// A geometric configuration is a row of its model, made and deleted as the scheme editor's work.
void AddNewGate(TCallContext& c)
{
    const auto place = Places().constFind(&c.Session);
    if (place == Places().constEnd())
        throw EHandlerError(QStringLiteral("GeomTypes: не выбраны модель и контур конфигураций"));
    GateWrite(c, place->first, 0, TSchemeWrite::Editor);
}
void DeleteGate(TCallContext& c)
{
    const int model = ModelOf(c, c.Int(0));
    if (model <= 0) {
        RequireWritable(c);
        c.WritesNothing = true; // gone already
    } else {
        GateWrite(c, model, 0, TSchemeWrite::Editor);
    }
}

TRemoteValue LoseNextGeom(TCallContext&)
{
    LoseNext() = true;
    return {};
}

} // namespace

// The client calls these through src/scheme/objects/SchemCalls.h (DoQuery, GeomTypes).
void RegisterGeomHandlers(THandlerTable& t)
{
    // GeomTypes(var id, mode)
    const QList<TParamSpec> args = {InOrRef(T::Int32), In(T::Int32)};
    t.Add(QStringLiteral("GeomTypes"), {0}, args, WritesModelRows(DeleteGate), Delete,
        QStringLiteral("(var id, 0) deletes a geometric configuration"));
    t.Add(QStringLiteral("GeomTypes"), {1}, args, WritesModelRows(AddNewGate), AddNew,
        QStringLiteral("(0, 1) a new geometric configuration with a server id in the place last listed, prepared in "
                       "`dspPotrSystem` to fill and apply"));
    t.Add(QStringLiteral("DoQuery"), {2}, DoQueryArgs(), Reads(), List,
        QStringLiteral(
            "the geometric configurations of the model and contour in `dspPotrSystem` (`Id`, `XYCount`, `XY`); "
            "an outline never written is not listed"));
    t.Add(QStringLiteral("DoQuery"), {3}, DoQueryArgs(), Reads(), One,
        QStringLiteral("one geometric configuration by id"));
}

void RegisterGeomTestHooks(THandlerTable& t)
{
    t.Add(QStringLiteral("Test_LoseNextGeom"), {}, ForTests(), LoseNextGeom,
        QStringLiteral("the next new geometric configuration loses its row right after it is prepared, so that the "
                       "client's write of it is refused"));
}
