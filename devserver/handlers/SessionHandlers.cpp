// Session methods: call-back registration, login, the user's record and
// access rules, keep-alive and leaving.

#include "handlers/Handlers.h"
#include "handlers/HookState.h"
#include "gate/Models.h"
#include "storage/Storage.h"

#include <QVersionNumber>

#include <cstdio>
#include <optional>

namespace {

using T = TValueType;

const QString kCallbackInterface = QStringLiteral("{915C3A80-E9E8-4CFD-9B69-5452E96B5213}");

// Server settings of the version policy (table settings).
const QString kMinClientVersion = QStringLiteral("MinClientVersion"); // lowest hello client version admitted
const QString kLoginInterface = QStringLiteral("LoginInterface"); // the number Login's 2nd and 3rd arguments must carry

struct TUserRow
{
    int Id = 0;
    int RoleId = 0;
    bool ReadOnly = false;
    bool AllKontursAllowed = false;
    bool DynamicLoading = false;
    bool CanEditBase = false;
    int PingInterval = 0;
};

std::optional<TUserRow> FindUser(TStorage& db, const QString& osLogin)
{
    QSqlQuery q = db.Exec(QStringLiteral("SELECT Id, RoleId, ReadOnly, AllKontursAllowed, DynamicLoading, CanEditBase, "
                                         "PingInterval FROM users WHERE OsLogin = ?"),
        {osLogin});
    if (!q.next())
        return std::nullopt;
    TUserRow u;
    u.Id = q.value(0).toInt();
    u.RoleId = q.value(1).toInt();
    u.ReadOnly = q.value(2).toLongLong() != 0;
    u.AllKontursAllowed = q.value(3).toLongLong() != 0;
    u.DynamicLoading = q.value(4).toLongLong() != 0;
    u.CanEditBase = q.value(5).toLongLong() != 0;
    u.PingInterval = q.value(6).toInt();
    return u;
}

// The client speaks the interface this server serves and is new enough.
bool VersionAccepted(TCallContext& c)
{
    bool ok = false;
    const int iface = c.Db.Setting(kLoginInterface, QStringLiteral("48")).toInt(&ok);
    if (ok && (c.Int(1) != iface || c.Int(2) != iface))
        return false;
    const QVersionNumber min = QVersionNumber::fromString(c.Db.Setting(kMinClientVersion, QStringLiteral("1.0.0")));
    qsizetype end = 0;
    const QString given = c.Session.ClientVersion().trimmed();
    const QVersionNumber client = QVersionNumber::fromString(given, &end);
    if (client.isNull() || end != given.size())
        return false;
    return QVersionNumber::compare(client, min) >= 0;
}

QString SelectSql(const QString& table, const QList<TFieldDef>& fields, const QString& where)
{
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(ColumnList(fields), QuoteIdent(table), where);
}

// A client without a call-back object registers a nil interface: it gets no call-backs.
TRemoteValue SetCallback(TCallContext& c)
{
    if (c.Args[0].IsNull()) {
        c.Session.SetAcceptsCallbacks(false);
        return {};
    }
    const QString guid = c.Args[0].ToString();
    if (guid.compare(kCallbackInterface, Qt::CaseInsensitive) != 0)
        throw EHandlerError(QStringLiteral("Неподдерживаемый интерфейс обратного вызова: %1").arg(guid));
    c.Session.SetAcceptsCallbacks(true);
    return {};
}

// Login(DBName, 48, 48, var UserId, var UserRoleId, var AllKontursAllowed,
//       var DynamicLoading, var CanEditBase, var PingInterval, 1, 1)
TRemoteValue Login(TCallContext& c)
{
    TSessionPort& s = c.Session;
    s.DbName = c.Str(0);
    const std::optional<int> forced = c.Server.Hooks().TakeNextLogin();
    const std::optional<TUserRow> user = FindUser(c.Db, s.OsUser());
    int result = 0;
    if (forced)
        result = *forced;
    else if (!VersionAccepted(c))
        result = -10;
    else if (!user)
        result = -1;
    else if (c.Server.LoggedInSession(user->Id, &s))
        result = -2;
    else
        result = user->ReadOnly ? 10 : 1;

    // A forced answer other than a refusal still lets a known user in, so that a
    // client which goes on after an unknown answer finds its session.
    const bool refused = result == -1 || result == -2 || result == -10;
    if (!refused && user) {
        c.SetRef(3, user->Id);
        c.SetRef(4, user->RoleId);
        c.SetRef(5, user->AllKontursAllowed);
        c.SetRef(6, user->DynamicLoading);
        c.SetRef(7, user->CanEditBase);
        c.SetRef(8, user->PingInterval);
        s.Admit(user->Id, user->RoleId, result == 10 || (result != 1 && user->ReadOnly));
    } else {
        s.LogOut();
    }
    std::fprintf(stderr, "devserver: Login %s -> %d\n", s.OsUser().toLocal8Bit().constData(), result);
    return TRemoteValue::Int32(result);
}

// EditUser(var UserId, 5 wide strings, 3 integers, 3 wide strings). With all
// of them empty it prepares the user's own record in dspPotrSystem; apply
// then changes that row, except the fields that carry identity and rights.
TRemoteValue EditUser(TCallContext& c)
{
    const int self = c.RequireUser();
    for (int i = 1; i < c.Args.size(); ++i) {
        const bool empty = c.Args[i].Type() == T::Int32 ? c.Int(i) == 0 : c.Str(i).isEmpty();
        if (!empty)
            throw EHandlerError(
                QStringLiteral("EditUser: изменение учётных записей через аргументы не поддерживается"));
    }
    if (c.Int(0) != 0 && c.Int(0) != self)
        throw EHandlerError(QStringLiteral("Нет доступа к учётной записи пользователя %1").arg(c.Int(0)));
    c.SetRef(0, self);

    const QList<TFieldDef> fields = AllTableFields(QStringLiteral("users"), {QStringLiteral("Id")});
    TPreparedProvider p =
        EditOnlyRow(c.Db.Select(SelectSql(QStringLiteral("users"), fields, QStringLiteral("Id = ?")), {self}, fields),
            QStringLiteral("users"), QStringLiteral("Id"),
            {QStringLiteral("Id"), QStringLiteral("OsLogin"), QStringLiteral("RoleId"), QStringLiteral("ReadOnly"),
                QStringLiteral("AllKontursAllowed"), QStringLiteral("DynamicLoading"), QStringLiteral("CanEditBase"),
                QStringLiteral("PingInterval"), QStringLiteral("IdUserRes")});
    p.Scope = {{QStringLiteral("Id"), self}};
    c.Prepare(QStringLiteral("dspPotrSystem"), std::move(p));
    return {};
}

// GetMyAccRules(1): the access rules of the user's role.
TRemoteValue GetMyAccRules(TCallContext& c)
{
    c.RequireUser();
    const QList<TFieldDef> fields =
        TableFields(QStringLiteral("access_rules"), {QStringLiteral("ObjName"), QStringLiteral("AccessType")});
    TDataPacket rows =
        c.Db.Select(SelectSql(QStringLiteral("access_rules"), fields, QStringLiteral("RoleId = ? ORDER BY ObjName")),
            {c.Session.RoleId()}, fields);
    c.Prepare(QStringLiteral("dspPotrSystem"), TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

TRemoteValue IamLive(TCallContext&)
{
    return TRemoteValue::Int32(1);
}

// The client leaves: the same user may log in again from another connection.
TRemoteValue ShutDownClient(TCallContext& c)
{
    c.Session.LogOut();
    return {};
}

} // namespace

// The client calls these through src/shell/ServerCalls.h (the session).
void RegisterSessionHandlers(THandlerTable& t)
{
    t.Add(QStringLiteral("SetCallback"), {InOrNull(T::Dispatch)}, Reads(), SetCallback,
        QStringLiteral("registers the session for call-backs (null: none)"));
    t.Add(QStringLiteral("Login"),
        {In(T::WideString), In(T::Int32), In(T::Int32), Ref(T::Int32), Ref(T::Int32), Ref(T::Bool16), Ref(T::Bool16),
            Ref(T::Bool16), Ref(T::Int32), In(T::Int32), In(T::Int32)},
        Reads(), Login,
        QStringLiteral("admits the session: 1, 10 read-only; -1 no user, -2 logged in elsewhere, -10 wrong interface "
                       "or client version; the user's settings by reference"));
    t.Add(QStringLiteral("EditUser"),
        {Ref(T::Int32), In(T::WideString), In(T::WideString), In(T::WideString), In(T::WideString), In(T::WideString),
            In(T::Int32), In(T::Int32), In(T::Int32), In(T::WideString), In(T::WideString), In(T::WideString)},
        Reads(), EditUser,
        QStringLiteral("the caller's own row of `users` in `dspPotrSystem`; apply changes only its own fields"));
    t.Add(QStringLiteral("GetMyAccRules"), {In(T::Int32)}, Reads(), GetMyAccRules,
        QStringLiteral("the access rules of the caller's role (`ObjName`, `AccessType`)"));
    t.Add(QStringLiteral("IamLive"), {}, Reads(), IamLive, QStringLiteral("keep-alive"));
    t.Add(QStringLiteral("ShutDownClient"), {}, Reads(), ShutDownClient,
        QStringLiteral("the user leaves; another connection may log in"));
}
