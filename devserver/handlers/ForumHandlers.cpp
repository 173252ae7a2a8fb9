// The forum: VDForum(id, id2, text, op). Every user reads and adds; a rubric, theme or message is
// renamed, moved, changed or deleted by its author only; nothing is written in a read-only
// session. Reading a theme's messages (op 10) is what marks it read for the user.
//   0 the rubrics and themes in dspDop (Id, IdUser, Msgs, Caption, IdFrom, NoRead), every node
//     after the node it belongs to;
//   1 a rubric named text; its id.
//   2 (var id, var parent, caption) the node's caption and parent; never under itself or its own
//     descendant.
//   3 (var id) the node deleted with its messages; a rubric or theme that holds themes is not.
//   4 (0, var rubric, name) a theme of the rubric, and its first message to write in dspDop.
//   10 (0, var theme) the theme's messages in dspDop (Id, IdUser, UserName, Date, Msg).
//   11 (0, var theme) a new message of the theme to write in dspDop.
//   12 (var message, var theme) the message to change in dspDop.
//   13 (var message, theme) the message deleted; a theme's only message is not.

#include "gate/Gate.h"
#include "gate/Models.h"
#include "handlers/Handlers.h"
#include "storage/Apply.h"
#include "storage/Schema.h"
#include "storage/Storage.h"

namespace {

using T = TValueType;

constexpr int kMaxDepth = 64;

int Scalar(TCallContext& c, const QString& sql, const QVariantList& params)
{
    QSqlQuery q = c.Db.Exec(sql, params);
    return q.next() ? q.value(0).toInt() : 0;
}

// The node's author; 0 when there is no such node.
int NodeAuthor(TCallContext& c, int id)
{
    return Scalar(c, QStringLiteral("SELECT IdUser FROM forum_nodes WHERE Id = ?"), {id});
}

void RequireNodeAuthor(TCallContext& c, int id)
{
    const int author = NodeAuthor(c, id);
    if (author == 0)
        throw EHandlerError(QStringLiteral("Рубрика или тема %1 не найдена").arg(id));
    if (author != c.Caller.UserId())
        throw EHandlerError(QStringLiteral("Изменять и удалять можно только свои рубрики и темы"));
}

// The message row (or none) that the client writes its text into: a new one of the theme by
// the caller, or the caller's own message.
void PrepareMessage(TCallContext& c, int theme, int message)
{
    // The date is the server's: a new message takes the time it is stored.
    const QList<TFieldDef> fields = TableFields(QStringLiteral("forum_messages"),
        {QStringLiteral("Id"), QStringLiteral("IdTheme"), QStringLiteral("IdUser"), QStringLiteral("Msg")},
        {QStringLiteral("Id")});
    QStringList cols;
    for (const TFieldDef& f : fields)
        cols << QuoteIdent(f.Name);
    TPreparedProvider p;
    p.Packet = c.Db.Select(QStringLiteral("SELECT %1 FROM forum_messages WHERE Id = ? AND IdTheme = ? AND IdUser = ?")
                               .arg(cols.join(QStringLiteral(", "))),
        {message, theme, c.Caller.UserId()}, fields);
    p.Table = QStringLiteral("forum_messages");
    p.KeyFields = {QStringLiteral("Id")};
    p.AutoKey = true;
    p.CanInsert = message == 0;
    p.CanUpdate = message != 0;
    p.CanDelete = false;
    p.FixedFields = {QStringLiteral("Id"), QStringLiteral("IdTheme"), QStringLiteral("IdUser")};
    p.Scope = {{QStringLiteral("IdTheme"), theme}, {QStringLiteral("IdUser"), c.Caller.UserId()}};
    p.WriteRefusal = ReadOnlyRefusal(c);
    c.Prepare(QStringLiteral("dspDop"), std::move(p));
}

void RequireTheme(TCallContext& c, int theme)
{
    if (NodeAuthor(c, theme) == 0)
        throw EHandlerError(QStringLiteral("Тема %1 не найдена").arg(theme));
}

TRemoteValue Forum(TCallContext& c)
{
    c.RequireUser();
    const int user = c.Caller.UserId();
    const int id = c.Int(0);
    const int id2 = c.Int(1);
    const QString text = c.Str(2);
    switch (c.Int(3)) {
    case 0: {
        const QList<TFieldDef> fields = {{QStringLiteral("Id"), T::Int32, 0, true},
            {QStringLiteral("IdUser"), T::Int32, 0, false}, {QStringLiteral("Msgs"), T::Int32, 0, false},
            {QStringLiteral("Caption"), T::WideString, 255, false}, {QStringLiteral("IdFrom"), T::Int32, 0, false},
            {QStringLiteral("NoRead"), T::Int32, 0, false}};
        c.Prepare(QStringLiteral("dspDop"),
            TPreparedProvider::ReadOnly(c.Db.Select(
                QStringLiteral(
                    "WITH RECURSIVE tree(Id, Depth) AS (SELECT Id, 0 FROM forum_nodes WHERE IdFrom = 0 UNION ALL "
                    "SELECT n.Id, t.Depth + 1 FROM forum_nodes n JOIN tree t ON n.IdFrom = t.Id WHERE t.Depth < %1) "
                    "SELECT n.Id, n.IdUser, (SELECT COUNT(*) FROM forum_messages m WHERE m.IdTheme = n.Id) AS Msgs, "
                    "n.Caption, n.IdFrom, (SELECT COUNT(*) FROM forum_messages m WHERE m.IdTheme = n.Id AND m.Id > "
                    "COALESCE((SELECT r.LastMsg FROM forum_read r WHERE r.IdUser = ? AND r.IdTheme = n.Id), 0)) AS "
                    "NoRead FROM tree t JOIN forum_nodes n ON n.Id = t.Id ORDER BY t.Depth, n.Id")
                    .arg(kMaxDepth),
                {user}, fields)));
        return {};
    }
    case 1: {
        if (text.trimmed().isEmpty())
            throw EHandlerError(QStringLiteral("Не указано наименование рубрики"));
        QSqlQuery q = c.Db.Exec(
            QStringLiteral("INSERT INTO forum_nodes (IdUser, Caption, IdFrom) VALUES (?, ?, 0)"), {user, text});
        return TRemoteValue(q.lastInsertId().toInt());
    }
    case 2: {
        RequireNodeAuthor(c, id);
        if (id2 != 0) {
            if (NodeAuthor(c, id2) == 0)
                throw EHandlerError(QStringLiteral("Рубрика или тема %1 не найдена").arg(id2));
            // Not under itself nor under anything below it.
            for (int up = id2, steps = 0; up != 0 && steps <= kMaxDepth; ++steps) {
                if (up == id)
                    throw EHandlerError(QStringLiteral("Тему нельзя переместить в неё саму или в её подтему"));
                up = Scalar(c, QStringLiteral("SELECT IdFrom FROM forum_nodes WHERE Id = ?"), {up});
            }
        }
        c.Db.Exec(QStringLiteral("UPDATE forum_nodes SET Caption = ?, IdFrom = ? WHERE Id = ?"), {text, id2, id});
        return {};
    }
    case 3:
        RequireNodeAuthor(c, id);
        if (Scalar(c, QStringLiteral("SELECT COUNT(*) FROM forum_nodes WHERE IdFrom = ?"), {id}) > 0)
            throw EHandlerError(QStringLiteral("Рубрику или тему, в которой есть темы, удалить нельзя"));
        c.Db.Exec(QStringLiteral("DELETE FROM forum_messages WHERE IdTheme = ?"), {id});
        c.Db.Exec(QStringLiteral("DELETE FROM forum_read WHERE IdTheme = ?"), {id});
        c.Db.Exec(QStringLiteral("DELETE FROM forum_nodes WHERE Id = ?"), {id});
        return {};
    case 4: {
        if (text.trimmed().isEmpty())
            throw EHandlerError(QStringLiteral("Не указано наименование темы"));
        RequireTheme(c, id2);
        QSqlQuery q = c.Db.Exec(
            QStringLiteral("INSERT INTO forum_nodes (IdUser, Caption, IdFrom) VALUES (?, ?, ?)"), {user, text, id2});
        const int theme = q.lastInsertId().toInt();
        PrepareMessage(c, theme, 0);
        return TRemoteValue(theme);
    }
    case 10: {
        const QList<TFieldDef> fields = {{QStringLiteral("Id"), T::Int32, 0, true},
            {QStringLiteral("IdUser"), T::Int32, 0, false}, {QStringLiteral("UserName"), T::WideString, 100, false},
            {QStringLiteral("Date"), T::DateTime, 0, false}, {QStringLiteral("Msg"), T::Bytes, 0, false}};
        c.Prepare(QStringLiteral("dspDop"),
            TPreparedProvider::ReadOnly(c.Db.Select(
                QStringLiteral("SELECT m.Id, m.IdUser, COALESCE(NULLIF(u.FIO, ''), u.OsLogin, '') AS UserName, m.Date, "
                               "m.Msg FROM forum_messages m LEFT JOIN users u ON u.Id = m.IdUser WHERE m.IdTheme = ? "
                               "ORDER BY m.Id"),
                {id2}, fields)));
        // What the user has now seen of the theme; a read-only session keeps no such mark (the
        // write gate tells).
        if (!c.WritesNothing)
            c.Db.Exec(
                QStringLiteral("INSERT INTO forum_read (IdUser, IdTheme, LastMsg) SELECT ?, ?, COALESCE(MAX(Id), 0) "
                               "FROM forum_messages WHERE IdTheme = ? ON CONFLICT(IdUser, IdTheme) DO UPDATE SET "
                               "LastMsg = excluded.LastMsg"),
                {user, id2, id2});
        return {};
    }
    case 11:
        RequireTheme(c, id2);
        PrepareMessage(c, id2, 0);
        return {};
    case 12:
        if (Scalar(c, QStringLiteral("SELECT IdUser FROM forum_messages WHERE Id = ? AND IdTheme = ?"), {id, id2}) !=
            user)
            throw EHandlerError(QStringLiteral("Изменять можно только свои сообщения"));
        PrepareMessage(c, id2, id);
        return {};
    case 13: {
        const int author = Scalar(c, QStringLiteral("SELECT IdUser FROM forum_messages WHERE Id = ?"), {id});
        if (author != user)
            throw EHandlerError(QStringLiteral("Удалять можно только свои сообщения"));
        const int theme = Scalar(c, QStringLiteral("SELECT IdTheme FROM forum_messages WHERE Id = ?"), {id});
        if (Scalar(c, QStringLiteral("SELECT COUNT(*) FROM forum_messages WHERE IdTheme = ?"), {theme}) <= 1)
            throw EHandlerError(QStringLiteral("Нельзя удалять единственное сообщение... Удалите всю тему!"));
        c.Db.Exec(QStringLiteral("DELETE FROM forum_messages WHERE Id = ?"), {id});
        return {};
    }
    default:
        throw EHandlerError(QStringLiteral("VDForum: неизвестная операция %1").arg(c.Int(3)));
    }
}

} // namespace

// The client calls these through src/directories/ForumForm.cpp.
void RegisterForumHandlers(THandlerTable& t)
{
    // Nothing but a writable session governs the forum: what one user writes another changes
    // not (the handler checks the author).
    const QList<TParamSpec> args = {InOrRef(T::Int32), InOrRef(T::Int32), In(T::WideString), In(T::Int32)};
    const QString forum = QStringLiteral("VDForum");
    t.Add(forum, {0}, args, Reads(), Forum, QStringLiteral("op 0: the forum's tree in `dspDop`"));
    t.Add(forum, {1}, args, WritesSharedRows(), Forum, QStringLiteral("op 1: a rubric"));
    t.Add(forum, {2}, args, WritesSharedRows(), Forum, QStringLiteral("op 2: a node renamed or moved, by its author"));
    t.Add(forum, {3}, args, WritesSharedRows(), Forum, QStringLiteral("op 3: a node deleted, by its author"));
    t.Add(forum, {4}, args, WritesSharedRows(), Forum,
        QStringLiteral("op 4: a theme with its first message in `dspDop`"));
    t.Add(forum, {10}, args, OpensSharedRow(), Forum,
        QStringLiteral("op 10: the theme's messages in `dspDop`; marks it read, but in a read-only session"));
    t.Add(forum, {11}, args, WritesSharedRows(), Forum, QStringLiteral("op 11: a new message in `dspDop`"));
    t.Add(forum, {12}, args, WritesSharedRows(), Forum,
        QStringLiteral("op 12: a message to change in `dspDop`, by its author"));
    t.Add(forum, {13}, args, WritesSharedRows(), Forum, QStringLiteral("op 13: a message deleted, by its author"));
}
