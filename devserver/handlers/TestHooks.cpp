// Methods for tests only (devserver --test-hooks): any connection may call
// them, logged in or not. They arrange what the next call of a method does,
// send call-backs, and make fixture rows.

#include "handlers/Handlers.h"
#include "handlers/HookState.h"
#include "storage/Storage.h"

namespace {

using T = TValueType;

// Ten minutes, 600000 ms: the longest delay DelayNext accepts.
constexpr int kMaxDelayMs = 10 * 60 * 1000;

// Builds a call-back from two string arguments, the operation and its typed values as JSON. It
// throws on the first problem, so CallbackDuring and SendCallback never arm or send one that did
// not parse or pass the check.
TCallbackCall ReadCallback(const TCallContext& c, int opArg, int jsonArg)
{
    TCallbackCall call;
    call.Op = c.Str(opArg);
    QString err;
    if (!ParseTypedValuesJson(c.Str(jsonArg), call.Args, err))
        throw EHandlerError(err);
    // The check needs the operation and the parsed values together, so it comes after the parse.
    // An empty string means the call-back is accepted.
    err = CheckCallback(call);
    if (!err.isEmpty())
        throw EHandlerError(err);
    return call;
}

// INSERT OR IGNORE leaves an existing role and its caption as they are; only a missing one is
// made, role 5 for instance with the caption "Роль 5".
void EnsureRole(TStorage& db, int roleId)
{
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO roles (Id, Caption) VALUES (?, ?)"),
        {roleId, QStringLiteral("Роль %1").arg(roleId)});
}

// The value goes into the hook state of the server, not of the calling session, so the login it
// affects can come over another connection. It is not range-checked here.
TRemoteValue SetNextLogin(TCallContext& c)
{
    c.Server.Hooks().SetNextLogin(c.Int(0));
    return {};
}

TRemoteValue DelayNext(TCallContext& c)
{
    const int ms = c.Int(1);
    // Both ends are allowed: 0 and 600000 pass, -1 and 600001 throw before anything is armed.
    if (ms < 0 || ms > kMaxDelayMs)
        throw EHandlerError(QStringLiteral("Задержка должна быть от 0 до %1 мс").arg(kMaxDelayMs));
    c.Server.Hooks().DelayNext(c.Str(0), ms);
    return {};
}

TRemoteValue CrashAfterBlankRow(TCallContext& c)
{
    c.Server.Hooks().CrashAfterBlankRow(c.Str(0));
    return {};
}

// Keyed by a provider's name, unlike DelayNext, DropNext, FailNext and SilenceNext, which take a
// method's name.
TRemoteValue FailOpenAfterPart(TCallContext& c)
{
    c.Server.Hooks().FailOpenAfterPart(c.Str(0));
    return {};
}

TRemoteValue DropNext(TCallContext& c)
{
    c.Server.Hooks().DropNext(c.Str(0));
    return {};
}

TRemoteValue FailNext(TCallContext& c)
{
    c.Server.Hooks().FailNext(c.Str(0));
    return {};
}

TRemoteValue SilenceNext(TCallContext& c)
{
    c.Server.Hooks().SilenceNext(c.Str(0));
    return {};
}

// ReadCallback runs before the hook is set, so a bad operation or bad JSON throws and leaves the
// hook state untouched.
TRemoteValue CallbackDuring(TCallContext& c)
{
    c.Server.Hooks().CallbackDuring(c.Str(0), ReadCallback(c, 1, 2));
    return {};
}

// Sends the call-back to the session of that OS user at once and answers with
// the client's callback-result code once it arrives.
TRemoteValue SendCallback(TCallContext& c)
{
    // Parsed before the session is looked up, so a malformed call-back is reported even when the
    // user has no session.
    const TCallbackCall call = ReadCallback(c, 1, 2);
    TSessionPort* target = c.Server.CallbackSession(c.Str(0));
    if (!target)
        throw EHandlerError(QStringLiteral("Нет сеанса пользователя %1, принимающего обратные вызовы").arg(c.Str(0)));
    // The answer must be deferred before the send, because the completion function captures it.
    // The shared pointer keeps it alive after this handler has returned.
    std::shared_ptr<TDeferredAnswer> answer = c.Defer();
    // Settles the deferred answer one way or the other: the client's code on success, the error
    // text on failure. The code is used only when ok is true.
    target->SendCallback(call, [answer](bool ok, int code, const QString& error) {
        if (ok)
            answer->Resolve(TRemoteValue::Int32(code));
        else
            answer->Reject(error);
    });
    // This empty value is not what the caller gets; the deferred answer carries the result.
    return {};
}

// Test_AddUser(osLogin, id, roleId, readOnly, pingInterval, idUserRes): adds
// or replaces the user; the role is created when missing.
TRemoteValue AddUser(TCallContext& c)
{
    const QString login = c.Str(0);
    // Checked before any write, so a refused call leaves no new role behind. The role id itself is
    // not checked.
    if (login.isEmpty() || c.Int(1) <= 0)
        throw EHandlerError(QStringLiteral("Нужны имя пользователя и код больше 0"));
    // The role comes first, so that the user row refers to one that exists.
    EnsureRole(c.Db, c.Int(2));
    // SQLite's OR REPLACE deletes the row that conflicts on a unique key and inserts a new one, so
    // a column not listed here falls back to its default instead of keeping its old value. The
    // login fills both OsLogin and FIO.
    c.Db.Exec(
        QStringLiteral("INSERT OR REPLACE INTO users (Id, OsLogin, FIO, RoleId, ReadOnly, PingInterval, IdUserRes) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {c.Int(1), login, login, c.Int(2), c.Bool(3) ? 1 : 0, c.Int(4), c.Int(5)});
    return {};
}

// Test_SetAccess(roleId, objName, accessType)
TRemoteValue SetAccess(TCallContext& c)
{
    // The level runs from 0 to 255, both included. The check stands before EnsureRole, so a
    // refused rule creates no role.
    if (c.Str(1).isEmpty() || c.Int(2) < 0 || c.Int(2) > 255)
        throw EHandlerError(QStringLiteral("Нужны имя правила и уровень доступа от 0 до 255"));
    EnsureRole(c.Db, c.Int(0));
    // The upsert changes only AccessType of an existing (RoleId, ObjName) pair, so setting a rule
    // twice leaves one row with the later level. Unlike the REPLACE in AddUser, it keeps the row
    // in place.
    c.Db.Exec(QStringLiteral("INSERT INTO access_rules (RoleId, ObjName, AccessType) VALUES (?, ?, ?) "
                             "ON CONFLICT(RoleId, ObjName) DO UPDATE SET AccessType = excluded.AccessType"),
        {c.Int(0), c.Str(1), c.Int(2)});
    return {};
}

// Test_PrepareRows(provider, count): prepares that many scheme-like rows
// (with an 8-vertex blob each) for the calling session, for throughput runs.
TRemoteValue PrepareRows(TCallContext& c)
{
    const int count = c.Int(1);
    // The bound stands before reserve, which would otherwise be asked for a negative or huge size.
    // A count of 0 passes and prepares a packet with fields and no rows.
    if (count < 0 || count > 5'000'000)
        throw EHandlerError(QStringLiteral("Число строк должно быть от 0 до 5000000"));
    TDataPacket p;
    // The order here must match the values appended in the loop: Id, Tip, X, Y, Caption, Pix.
    p.Fields = {{QStringLiteral("Id"), T::Int32, 0, true}, {QStringLiteral("Tip"), T::Int32, 0, false},
        {QStringLiteral("X"), T::Single, 0, false}, {QStringLiteral("Y"), T::Single, 0, false},
        {QStringLiteral("Caption"), T::WideString, 50, false}, {QStringLiteral("Pix"), T::Bytes, 0, false}};
    p.Rows.reserve(count);
    // Eight vertices of 8 bytes, 64 bytes in all, built once because every row carries the same
    // content.
    const QByteArray blob(8 * 8, '\x01');
    // Ids start at 1. The remainder and the integer division lay the rows on a grid 1000 wide: row
    // 2345 gets X 345, Y 2 and the caption "Уч-2345", and row 1000 starts the next line at X 0, Y
    // 1.
    for (int i = 1; i <= count; ++i)
        p.Rows.append(
            {i, 2, static_cast<float>(i % 1000), static_cast<float>(i / 1000), QStringLiteral("Уч-%1").arg(i), blob});
    c.Prepare(c.Str(0), TPreparedProvider::ReadOnly(std::move(p)));
    return {};
}

// The names come back as one string, empty when the log holds none for that user.
TRemoteValue CallLog(TCallContext& c)
{
    return TRemoteValue::WideString(c.Server.CallLog(c.Str(0)).join(QLatin1Char(',')));
}

// Test_QueryLog(osUser): the codes of that user's DoQuery calls, comma-separated, in order.
TRemoteValue QueryLog(TCallContext& c)
{
    QStringList codes;
    for (int code : c.Server.QueryLog(c.Str(0)))
        codes << QString::number(code);
    return TRemoteValue::WideString(codes.join(QLatin1Char(',')));
}

// Test_HoldBackground(on): with on, the calls answered in the background stop
// at their end, their read still open, until it is called with off.
TRemoteValue HoldBackground(TCallContext& c)
{
    // Release without an argument lets the held calls finish normally; FailHeld passes true to
    // make a held copy fail.
    if (c.Bool(0))
        c.Server.Gate().Hold();
    else
        c.Server.Gate().Release();
    return {};
}

// Test_FailHeld: releases the held calls; a held variant copy fails there as
// on a failed write.
TRemoteValue FailHeld(TCallContext& c)
{
    c.Server.Gate().Release(true);
    return {};
}

// The number held at this moment. A test can poll it after turning the hold on, to know that its
// call has reached the gate before it releases it.
TRemoteValue BackgroundWaiting(TCallContext& c)
{
    return TRemoteValue::Int32(c.Server.Gate().Waiting());
}

// Test_ReadAheads(waiting): how many calls of long reads, read ahead, wait for
// their sessions to make them (waiting), or are still being read (not waiting).
TRemoteValue ReadAheads(TCallContext& c)
{
    // Sums over the sessions of the whole server, not just the caller's. One call gives one of the
    // two counters, so a test that needs both calls twice.
    int n = 0;
    for (const TSessionPort* s : c.Server.SessionList())
        n += c.Bool(0) ? s->ReadAheadsWaiting() : s->ReadAheadsReading();
    return TRemoteValue::Int32(n);
}

// Test_ReadAheadsTaken: how many calls the open sessions had answered from their reads ahead.
TRemoteValue ReadAheadsTaken(TCallContext& c)
{
    // Only sessions in the list now are counted, so the total can fall when one closes.
    int n = 0;
    for (const TSessionPort* s : c.Server.SessionList())
        n += s->ReadAheadsTaken();
    return TRemoteValue::Int32(n);
}

} // namespace

// The parameter list of each entry must agree in order and type with the indexes its handler
// reads: the six of Test_AddUser are read as Str(0), Int(1), Int(2), Bool(3), Int(4) and Int(5).
// ForTests() marks every entry here, where the ordinary handlers pass Reads().
void RegisterTestHooks(THandlerTable& t)
{
    t.Add(QStringLiteral("Test_SetNextLogin"), {In(T::Int32)}, ForTests(), SetNextLogin,
        QStringLiteral("(result) the next `Login` answers that value; for 1 and 10 it still fills the by-reference "
                       "values and admits the session when the user exists"));
    t.Add(QStringLiteral("Test_DelayNext"), {In(T::WideString), In(T::Int32)}, ForTests(), DelayNext,
        QStringLiteral("(method, ms) the next call is answered after ms, with pings meanwhile"));
    t.Add(QStringLiteral("Test_DropNext"), {In(T::WideString)}, ForTests(), DropNext,
        QStringLiteral("(method) the next call closes the connection without an answer"));
    t.Add(QStringLiteral("Test_FailNext"), {In(T::WideString)}, ForTests(), FailNext,
        QStringLiteral("(method) the next call is answered with an error and does nothing"));
    t.Add(QStringLiteral("Test_FailOpenAfterPart"), {In(T::WideString)}, ForTests(), FailOpenAfterPart,
        QStringLiteral("(provider) the next open of the provider answered in parts fails after its first part has "
                       "gone out, as a read that breaks off would"));
    t.Add(QStringLiteral("Test_CrashAfterBlankRow"), {In(T::WideString)}, ForTests(), CrashAfterBlankRow,
        QStringLiteral("(table) the server's process is killed right after it stores the next new blank row of the "
                       "table (`scheme_rows`, `texts`, `geom_types`), before it lists the row as blank"));
    t.Add(QStringLiteral("Test_SilenceNext"), {In(T::WideString)}, ForTests(), SilenceNext,
        QStringLiteral("(method) the next call is never answered; no pings"));
    // The operation and the JSON must stay at positions 1 and 2, which the handler passes to
    // ReadCallback; the same holds for Test_SendCallback.
    t.Add(QStringLiteral("Test_CallbackDuring"), {In(T::WideString), In(T::WideString), In(T::WideString)}, ForTests(),
        CallbackDuring,
        QStringLiteral("(method, op, argsJson) when the method is next called, the call-back goes to the calling "
                       "session first; the call is answered after its `callback-result`"));
    t.Add(QStringLiteral("Test_SendCallback"), {In(T::WideString), In(T::WideString), In(T::WideString)}, ForTests(),
        SendCallback,
        QStringLiteral("(osUser, op, argsJson) sends the call-back now to the newest session of that user that called "
                       "`SetCallback`; answers with the client's result code (error when there is no such session, it "
                       "closes, or it does not answer within 30 s)"));
    t.Add(QStringLiteral("Test_AddUser"),
        {In(T::WideString), In(T::Int32), In(T::Int32), In(T::Bool16), In(T::Int32), In(T::Int32)}, ForTests(), AddUser,
        QStringLiteral("(osLogin, id, roleId, readOnly, pingInterval, idUserRes) adds or replaces the user (FIO = "
                       "osLogin); creates the role when missing"));
    t.Add(QStringLiteral("Test_SetAccess"), {In(T::Int32), In(T::WideString), In(T::Int32)}, ForTests(), SetAccess,
        QStringLiteral("(roleId, objName, accessType) sets one access rule"));
    t.Add(QStringLiteral("Test_CallLog"), {In(T::WideString)}, ForTests(), CallLog,
        QStringLiteral("(osUser) the method names that user's sessions called, comma-separated, in order"));
    t.Add(QStringLiteral("Test_QueryLog"), {In(T::WideString)}, ForTests(), QueryLog,
        QStringLiteral("(osUser) the codes of that user's `DoQuery` calls, comma-separated, in order"));
    t.Add(QStringLiteral("Test_PrepareRows"), {In(T::WideString), In(T::Int32)}, ForTests(), PrepareRows,
        QStringLiteral(
            "(provider, count) prepares that many scheme-like rows for the calling session, for throughput runs"));
    t.Add(QStringLiteral("Test_HoldBackground"), {In(T::Bool16)}, ForTests(), HoldBackground,
        QStringLiteral("(on) calls answered in the background (`LoadSchem`, `LoadInfo`) wait at their end, their read "
                       "open, and a variant copy (`MakeNewObjectByKontur`, `MakeNewObjectByIstok`) after each step, "
                       "until called with off"));
    t.Add(QStringLiteral("Test_FailHeld"), {}, ForTests(), FailHeld,
        QStringLiteral("releases the calls held by `Test_HoldBackground`; a held variant copy fails there and removes "
                       "what it wrote"));
    t.Add(QStringLiteral("Test_BackgroundWaiting"), {}, ForTests(), BackgroundWaiting,
        QStringLiteral("how many background calls wait held by `Test_HoldBackground`"));
    t.Add(QStringLiteral("Test_ReadAheadsTaken"), {}, ForTests(), ReadAheadsTaken,
        QStringLiteral("how many calls the open sessions had answered from their reads ahead"));
    t.Add(QStringLiteral("Test_ReadAheads"), {In(T::Bool16)}, ForTests(), ReadAheads,
        QStringLiteral("(waiting) how many packets of loads, read ahead, wait for their sessions to ask for them "
                       "(waiting), or are still being read"));
}
