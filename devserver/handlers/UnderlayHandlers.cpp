// The user's raster underlay: its grid and its image files.
//   UserBgnd(op)
//     0  the user's grid row in dspDop, written back by apply (made from the
//        user's defaults, else the table's, on first use)
//     1  keeps the user's grid as the user's defaults
//     2  replaces the user's grid by the defaults
//   UserBgndFiles(var id, op)
//     0  the user's files in dspDop (Id, FilePath, FileCol, FileRow, Xo, Yo,
//        Scale, IsVisible)
//     1  one file's row in dspDop, written back by apply
//     2  adds an empty file row; its id comes back in the first argument and
//        its row is in dspDop to be filled and applied
//     3  deletes one file
//     4  keeps the user's files as the user's defaults
//     5  replaces the user's files by the defaults
//     6  deletes all the user's files
// These are the user's own rows: a session reaches only its user's rows, and
// a read-only session reads them but writes nothing.

#include "storage/Apply.h"
#include "handlers/Handlers.h"
#include "gate/Models.h"
#include "storage/Schema.h"
#include "storage/Storage.h"

namespace {

using T = TValueType;

const QString kGrid = QStringLiteral("user_bgnd");
const QString kFiles = QStringLiteral("user_bgnd_files");
const QStringList kGridColumns = {QStringLiteral("dX"), QStringLiteral("dY"), QStringLiteral("GridCols"),
    QStringLiteral("GridRows"), QStringLiteral("Width"), QStringLiteral("Height"), QStringLiteral("isVisibleGrid"),
    QStringLiteral("isVisibleBgnd"), QStringLiteral("isVisibleNumbers"), QStringLiteral("GridColor")};
const QStringList kFileColumns = {QStringLiteral("Id"), QStringLiteral("FilePath"), QStringLiteral("FileCol"),
    QStringLiteral("FileRow"), QStringLiteral("Xo"), QStringLiteral("Yo"), QStringLiteral("Scale"),
    QStringLiteral("IsVisible")};

// A writable provider over the user's own rows; a read-only session's apply is refused.
void Confine(TCallContext& c, TPreparedProvider& p, int user)
{
    p.Scope = {{QStringLiteral("UserId"), user}, {QStringLiteral("IsDefault"), 0}};
    if (c.Session.ReadOnly())
        p.WriteRefusal = kReadOnlySessionMessage;
}

void EnsureGrid(TCallContext& c, int user)
{
    // The user's defaults when kept, else the table's defaults.
    const QString cols = kGridColumns.join(QStringLiteral(", "));
    c.Db.Exec(QStringLiteral("INSERT OR IGNORE INTO user_bgnd (UserId, IsDefault, %1) "
                             "SELECT UserId, 0, %1 FROM user_bgnd WHERE UserId = ? AND IsDefault = 1")
                  .arg(cols),
        {user});
    c.Db.Exec(QStringLiteral("INSERT OR IGNORE INTO user_bgnd (UserId, IsDefault) VALUES (?, 0)"), {user});
}

TRemoteValue Grid(TCallContext& c)
{
    const int user = c.RequireUser();
    if (!c.WritesNothing) // the write gate tells: a read-only session reads the grid only
        EnsureGrid(c, user);
    QStringList keyed = kGridColumns;
    keyed.prepend(QStringLiteral("UserId"));
    const QList<TFieldDef> fields = TableFields(kGrid, keyed, {QStringLiteral("UserId")});
    TDataPacket rows = c.Db.Select(QStringLiteral("SELECT UserId, %1 FROM user_bgnd WHERE UserId = ? AND IsDefault = 0")
                                       .arg(kGridColumns.join(QStringLiteral(", "))),
        {user}, fields);
    if (rows.Rows.isEmpty()) {
        // A read-only session that never stored a grid reads the table's defaults.
        TRow r = {user, 0, 0, 1, 1, 1000, 1000, true, true, true, 8421504};
        rows.Rows.append(r);
    }
    TPreparedProvider p = EditOnlyRow(std::move(rows), kGrid, QStringLiteral("UserId"), {QStringLiteral("UserId")});
    Confine(c, p, user);
    c.Prepare(QStringLiteral("dspDop"), std::move(p));
    return {};
}

TRemoteValue KeepGridAsDefault(TCallContext& c)
{
    const int user = c.RequireUser();
    EnsureGrid(c, user);
    const QString cols = kGridColumns.join(QStringLiteral(", "));
    InTransaction(c.Db, [&] {
        c.Db.Exec(QStringLiteral("DELETE FROM user_bgnd WHERE UserId = ? AND IsDefault = 1"), {user});
        c.Db.Exec(QStringLiteral("INSERT INTO user_bgnd (UserId, IsDefault, %1) SELECT UserId, 1, %1 FROM user_bgnd "
                                 "WHERE UserId = ? AND IsDefault = 0")
                      .arg(cols),
            {user});
        return 0;
    });
    return {};
}

TRemoteValue GridFromDefault(TCallContext& c)
{
    const int user = c.RequireUser();
    InTransaction(c.Db, [&] {
        c.Db.Exec(QStringLiteral("DELETE FROM user_bgnd WHERE UserId = ? AND IsDefault = 0"), {user});
        EnsureGrid(c, user);
        return 0;
    });
    return {};
}

TDataPacket FileRows(TCallContext& c, const QString& where, const QVariantList& params)
{
    return c.Db.Select(
        QStringLiteral("SELECT %1 FROM user_bgnd_files WHERE %2").arg(kFileColumns.join(QStringLiteral(", ")), where),
        params, TableFields(kFiles, kFileColumns, {QStringLiteral("Id")}));
}

TRemoteValue ListFiles(TCallContext& c)
{
    const int user = c.RequireUser();
    c.Prepare(QStringLiteral("dspDop"),
        TPreparedProvider::ReadOnly(FileRows(c, QStringLiteral("UserId = ? AND IsDefault = 0 ORDER BY Id"), {user})));
    return {};
}

int OwnFile(TCallContext& c, int user)
{
    const int id = c.Int(0);
    if (!c.Db.Exec(QStringLiteral("SELECT 1 FROM user_bgnd_files WHERE Id = ? AND UserId = ? AND IsDefault = 0"),
                 {id, user})
             .next())
        throw EHandlerError(QStringLiteral("UserBgndFiles: файл %1 не найден").arg(id));
    return id;
}

void PrepareFileRow(TCallContext& c, int user, int id)
{
    TPreparedProvider p =
        EditOnlyRow(FileRows(c, QStringLiteral("Id = ? AND UserId = ? AND IsDefault = 0"), {id, user}), kFiles,
            QStringLiteral("Id"), {QStringLiteral("Id")});
    Confine(c, p, user);
    c.Prepare(QStringLiteral("dspDop"), std::move(p));
}

TRemoteValue FileRow(TCallContext& c)
{
    const int user = c.RequireUser();
    PrepareFileRow(c, user, OwnFile(c, user));
    return {};
}

TRemoteValue AddFile(TCallContext& c)
{
    const int user = c.RequireUser();
    c.Db.Exec(QStringLiteral("INSERT INTO user_bgnd_files (UserId, IsDefault) VALUES (?, 0)"), {user});
    QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT last_insert_rowid()"));
    const int id = q.next() ? q.value(0).toInt() : 0;
    c.SetRef(0, id);
    PrepareFileRow(c, user, id);
    return {};
}

TRemoteValue DeleteFile(TCallContext& c)
{
    const int user = c.RequireUser();
    c.Db.Exec(QStringLiteral("DELETE FROM user_bgnd_files WHERE Id = ? AND UserId = ? AND IsDefault = 0"),
        {OwnFile(c, user), user});
    return {};
}

// Copies the user's files of one set over the other (0 the user's, 1 the defaults).
void CopyFiles(TCallContext& c, int user, int from, int to)
{
    const QString cols = QStringLiteral("FilePath, FileCol, FileRow, Xo, Yo, Scale, IsVisible");
    InTransaction(c.Db, [&] {
        c.Db.Exec(QStringLiteral("DELETE FROM user_bgnd_files WHERE UserId = ? AND IsDefault = ?"), {user, to});
        c.Db.Exec(QStringLiteral("INSERT INTO user_bgnd_files (UserId, IsDefault, %1) SELECT UserId, ?, %1 FROM "
                                 "user_bgnd_files WHERE UserId = ? AND IsDefault = ? ORDER BY Id")
                      .arg(cols),
            {to, user, from});
        return 0;
    });
}

TRemoteValue FilesOp(TCallContext& c, int op)
{
    const int user = c.RequireUser();
    if (op == 4)
        CopyFiles(c, user, 0, 1);
    else if (op == 5)
        CopyFiles(c, user, 1, 0);
    else
        c.Db.Exec(QStringLiteral("DELETE FROM user_bgnd_files WHERE UserId = ? AND IsDefault = 0"), {user});
    return {};
}

} // namespace

// The client calls these through src/scheme/view/RasterCalls.h.
void RegisterUnderlayHandlers(THandlerTable& t)
{
    // The underlay, its grid and its files are the user's own.
    const QString grid = QStringLiteral("UserBgnd");
    const QList<TParamSpec> gridArgs = {In(T::Int32)};
    t.Add(grid, {0}, gridArgs, OpensOwnSettings(), Grid,
        QStringLiteral("the user's raster underlay grid in `dspDop` (`dX`, `dY`, `GridCols`, `GridRows`, `Width`, "
                       "`Height`, the three flags, `GridColor`), written back by apply"));
    t.Add(grid, {1}, gridArgs, WritesOwnSettings(), KeepGridAsDefault,
        QStringLiteral("keeps the user's grid as the user's defaults"));
    t.Add(grid, {2}, gridArgs, WritesOwnSettings(), GridFromDefault,
        QStringLiteral("replaces the user's grid by the defaults"));

    const QString files = QStringLiteral("UserBgndFiles");
    const QList<TParamSpec> fileArgs = {InOrRef(T::Int32), In(T::Int32)};
    t.Add(files, {0}, fileArgs, Reads(), ListFiles,
        QStringLiteral("the user's underlay files in `dspDop` (`Id`, `FilePath`, `FileCol`, `FileRow`, `Xo`, `Yo`, "
                       "`Scale`, `IsVisible`)"));
    t.Add(files, {1}, fileArgs, Reads(), FileRow, QStringLiteral("one file's row in `dspDop`, written back by apply"));
    t.Add(files, {2}, fileArgs, WritesOwnSettings(), AddFile,
        QStringLiteral("adds a file row: its id in the first argument, the row in `dspDop` to fill and apply"));
    t.Add(files, {3}, fileArgs, WritesOwnSettings(), DeleteFile, QStringLiteral("deletes one file"));
    t.Add(
        files, {4}, fileArgs, WritesOwnSettings(), [](TCallContext& c) { return FilesOp(c, 4); },
        QStringLiteral("keeps the user's files as the user's defaults"));
    t.Add(
        files, {5}, fileArgs, WritesOwnSettings(), [](TCallContext& c) { return FilesOp(c, 5); },
        QStringLiteral("replaces the user's files by the defaults"));
    t.Add(
        files, {6}, fileArgs, WritesOwnSettings(), [](TCallContext& c) { return FilesOp(c, 6); },
        QStringLiteral("deletes all the user's files"));
}
