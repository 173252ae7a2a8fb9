// The look of the scheme that the user keeps on the server: the caption fonts of the
// contour tree per nesting level (table kontur_views). The caption fonts of the scheme
// objects live in the user's own record (EditUser).

#include "storage/Apply.h"
#include "handlers/Handlers.h"
#include "gate/Models.h"
#include "storage/Storage.h"

namespace {

using T = TValueType;

const QString kTable = QStringLiteral("kontur_views");

// KonturViews(var id, var user, level, colour, var size, name, op), always on the
// session's own user (a user argument of 0 or the user's own id). The writes
// belong to the user, so a read-only session may not make them.
constexpr int kListOp = 0;

// Op 0 prepares the user's levels in dspDop (Id, KontLevel, FontColor, FontSize,
// FontName), by level.
TRemoteValue ListLevels(TCallContext& c)
{
    const QList<TFieldDef> fields = TableFields(kTable,
        {QStringLiteral("Id"), QStringLiteral("KontLevel"), QStringLiteral("FontColor"), QStringLiteral("FontSize"),
            QStringLiteral("FontName")});
    TDataPacket rows =
        c.Db.Select(QStringLiteral("SELECT Id, KontLevel, FontColor, FontSize, FontName FROM kontur_views "
                                   "WHERE UserId = ? ORDER BY KontLevel, Id"),
            {c.Session.UserId()}, fields);
    c.Prepare(QStringLiteral("dspDop"), TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

// Op 1 adds a level and gives its new id back in id.
TRemoteValue AddLevel(TCallContext& c)
{
    QSqlQuery q =
        c.Db.Exec(QStringLiteral("INSERT INTO kontur_views (UserId, KontLevel, FontColor, FontSize, FontName) "
                                 "VALUES (?, ?, ?, ?, COALESCE(?, ''))"),
            {c.Session.UserId(), c.Int(2), c.Int(3), c.Int(4), c.Str(5)});
    c.SetRef(0, q.lastInsertId().toInt());
    c.SetRef(4, c.Int(4));
    return {};
}

// Op 2 deletes the level with that id, op 3 changes it.
TRemoteValue ChangeLevel(TCallContext& c, bool remove)
{
    const int self = c.Session.UserId();
    QSqlQuery q = remove
        ? c.Db.Exec(QStringLiteral("DELETE FROM kontur_views WHERE Id = ? AND UserId = ?"), {c.Int(0), self})
        : c.Db.Exec(QStringLiteral("UPDATE kontur_views SET KontLevel = ?, FontColor = ?, FontSize = ?, "
                                   "FontName = COALESCE(?, '') WHERE Id = ? AND UserId = ?"),
              {c.Int(2), c.Int(3), c.Int(4), c.Str(5), c.Int(0), self});
    if (q.numRowsAffected() != 1)
        throw EHandlerError(QStringLiteral("KonturViews: нет настроек уровня с кодом %1").arg(c.Int(0)));
    c.SetRef(0, c.Int(0));
    c.SetRef(4, c.Int(4));
    return {};
}

} // namespace

void KonturViewsGuard(TCallContext& c)
{
    const int self = c.RequireUser();
    if (c.Int(1) != 0 && c.Int(1) != self)
        throw EHandlerError(QStringLiteral("Нет доступа к настройкам пользователя %1").arg(c.Int(1)));
    c.SetRef(1, self);
}

// The client calls these through src/scheme/objects/SchemCalls.h (KonturViews).
void RegisterViewHandlers(THandlerTable& t)
{
    const QString method = QStringLiteral("KonturViews");
    const QList<TParamSpec> args = {InOrRef(T::Int32), InOrRef(T::Int32), In(T::Int32), In(T::Int32), InOrRef(T::Int32),
        In(T::WideString), In(T::Int32)};
    t.Add(method, {kListOp}, args, Reads(), ListLevels,
        QStringLiteral("the user's caption fonts of the contour tree per level in `dspDop`"));
    t.Add(method, {1}, args, WritesOwnSettings(), AddLevel,
        QStringLiteral("adds a level's caption font; its id by reference"));
    t.Add(
        method, {2}, args, WritesOwnSettings(), [](TCallContext& c) { return ChangeLevel(c, true); },
        QStringLiteral("deletes a level's caption font"));
    t.Add(
        method, {3}, args, WritesOwnSettings(), [](TCallContext& c) { return ChangeLevel(c, false); },
        QStringLiteral("changes a level's caption font"));
}
