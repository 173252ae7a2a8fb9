// The user's drawing files of the vector underlay (table vector_files): the user's own, not
// model data. Every row a session reads or writes is one of its user's; a read-only session
// reads them and, as with the raster underlay's files, adds and deletes none (its apply is
// refused row by row).

#include "handlers/Handlers.h"
#include "gate/Models.h"
#include "storage/Schema.h"
#include "storage/Storage.h"

namespace {

using T = TValueType;

const QString kTable = QStringLiteral("vector_files");

QList<TFieldDef> Fields()
{
    return TableFields(kTable,
        {QStringLiteral("Id"), QStringLiteral("Path"), QStringLiteral("Scale"), QStringLiteral("XOffset"),
            QStringLiteral("YOffset")});
}

// The rows of the user (all, or the one of that id) in dspDop, writable in place: apply may
// change Path, Scale and the offsets of these rows, nothing else.
void PrepareRows(TCallContext& c, int user, int id)
{
    TPreparedProvider p;
    const QList<TFieldDef> fields = Fields();
    p.Packet = id < 0
        ? c.Db.Select(
              QStringLiteral("SELECT %1 FROM vector_files WHERE UserId = ? ORDER BY Id").arg(ColumnList(fields)),
              {user}, fields)
        : c.Db.Select(QStringLiteral("SELECT %1 FROM vector_files WHERE UserId = ? AND Id = ?").arg(ColumnList(fields)),
              {user, id}, fields);
    p.Table = kTable;
    p.KeyFields = {QStringLiteral("Id")};
    p.CanInsert = false;
    p.CanDelete = false;
    p.FixedFields = {QStringLiteral("Id")};
    p.Scope = {{QStringLiteral("UserId"), user}};
    c.Prepare(QStringLiteral("dspDop"), std::move(p));
}

// VectorFiles(0, 1): the user's files.
TRemoteValue List(TCallContext& c)
{
    PrepareRows(c, c.RequireUser(), -1);
    return {};
}

// VectorFiles(0, 2): a new row with its id, for the client to fill and apply.
TRemoteValue Add(TCallContext& c)
{
    const int user = c.RequireUser();
    c.Db.Exec(QStringLiteral("INSERT INTO vector_files (UserId) VALUES (?)"), {user});
    QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT last_insert_rowid()"), {});
    const int id = q.next() ? q.value(0).toInt() : -1;
    PrepareRows(c, user, id);
    return {};
}

// VectorFiles(var id, 3): the row of that file to edit.
TRemoteValue Edit(TCallContext& c)
{
    PrepareRows(c, c.RequireUser(), std::max(0, c.Int(0)));
    return {};
}

// VectorFiles(var id, 4): deletes the file from the list.
TRemoteValue Delete(TCallContext& c)
{
    const int user = c.RequireUser();
    c.Db.Exec(QStringLiteral("DELETE FROM vector_files WHERE UserId = ? AND Id = ?"), {user, c.Int(0)});
    return {};
}

} // namespace

// The client calls these through src/scheme/objects/VectPodl.cpp.
void RegisterVectorFileHandlers(THandlerTable& t)
{
    const QList<TParamSpec> args = {InOrRef(T::Int32), In(T::Int32)};
    t.Add(QStringLiteral("VectorFiles"), {1}, args, Reads(), List,
        QStringLiteral(
            "the user's drawing files in `dspDop` (`Id`, `Path`, `Scale`, `XOffset`, `YOffset`), writable in place"));
    t.Add(QStringLiteral("VectorFiles"), {2}, args, WritesOwnSettings(), Add,
        QStringLiteral("a new drawing file row in `dspDop` carrying its id, for the client to fill and apply"));
    t.Add(QStringLiteral("VectorFiles"), {3}, args, Reads(), Edit,
        QStringLiteral("the row of one drawing file in `dspDop`, writable in place"));
    t.Add(QStringLiteral("VectorFiles"), {4}, args, WritesOwnSettings(), Delete,
        QStringLiteral("deletes one drawing file of the user"));
}
