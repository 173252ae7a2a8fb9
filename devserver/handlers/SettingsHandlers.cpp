// The user's settings kept on the server: the last model and contour and the
// separators of address captions (table user_params). A read-only session
// stores none of them, as it stores nothing else (the write gate refuses it);
// the client does not ask it to.

#include "handlers/Handlers.h"
#include "storage/Storage.h"

namespace {

using T = TValueType;

const QString kTable = QStringLiteral("user_params");

// Makes sure the user has a row, so that an update of one column keeps the
// defaults of the others.
void EnsureRow(TStorage& db, int userId)
{
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO user_params (UserId) VALUES (?)"), {userId});
}

// GetUserParams(0): one row for the user in dspPotrSystem with LastObject,
// LastKontur, the four separators and OPar, the parent of the last model
// (0: the base model; no variants are stored yet, so always 0).
TRemoteValue GetUserParams(TCallContext& c)
{
    const int user = c.RequireUser();
    if (c.Int(0) != 0)
        throw EHandlerError(QStringLiteral("GetUserParams: неизвестный режим %1").arg(c.Int(0)));
    QList<TFieldDef> fields = TableFields(kTable,
        {QStringLiteral("LastObject"), QStringLiteral("LastKontur"), QStringLiteral("cdNumber"),
            QStringLiteral("cdBlock"), QStringLiteral("cdStructure"), QStringLiteral("cdVvod")});
    fields.append(TFieldDef {QStringLiteral("OPar"), T::Int32, 0, false});
    TDataPacket rows = c.Db.Select(
        QStringLiteral("SELECT COALESCE(p.LastObject, -1) AS LastObject, COALESCE(p.LastKontur, -1) AS LastKontur, "
                       "COALESCE(p.cdNumber, '') AS cdNumber, COALESCE(p.cdBlock, '') AS cdBlock, "
                       "COALESCE(p.cdStructure, '') AS cdStructure, COALESCE(p.cdVvod, '') AS cdVvod, "
                       // OPar: the parent of the last model, 0 for a base model.
                       "COALESCE((SELECT m.IdFrom FROM models m WHERE m.Id = p.LastObject), 0) AS OPar "
                       "FROM users u LEFT JOIN user_params p ON p.UserId = u.Id WHERE u.Id = ?"),
        {user}, fields);
    c.Prepare(QStringLiteral("dspPotrSystem"), TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

// SaveUserParams(1, var model) stores the last model, (2, var contour) the
// last contour.
TRemoteValue SaveUserParam(TCallContext& c, const QString& column)
{
    const int user = c.Session.UserId();
    c.Db.Begin();
    try {
        EnsureRow(c.Db, user);
        c.Db.Exec(
            QStringLiteral("UPDATE user_params SET %1 = ? WHERE UserId = ?").arg(QuoteIdent(column)), {c.Int(1), user});
        c.Db.Commit();
    } catch (...) {
        c.Db.Rollback();
        throw;
    }
    return {};
}

// CaptionDeviders(2, var house, var block, var structure, var entrance)
// stores the separators and gives them back as stored.
TRemoteValue CaptionDeviders(TCallContext& c)
{
    const int user = c.RequireUser();
    if (c.Int(0) != 2)
        throw EHandlerError(QStringLiteral("CaptionDeviders: неизвестный режим %1").arg(c.Int(0)));
    c.Db.Begin();
    try {
        EnsureRow(c.Db, user);
        // An empty text may arrive as a null string, which binds as NULL.
        c.Db.Exec(QStringLiteral("UPDATE user_params SET cdNumber = COALESCE(?, ''), cdBlock = COALESCE(?, ''), "
                                 "cdStructure = COALESCE(?, ''), cdVvod = COALESCE(?, '') WHERE UserId = ?"),
            {c.Str(1), c.Str(2), c.Str(3), c.Str(4), user});
        c.Db.Commit();
    } catch (...) {
        c.Db.Rollback();
        throw;
    }
    QSqlQuery q = c.Db.Exec(
        QStringLiteral("SELECT cdNumber, cdBlock, cdStructure, cdVvod FROM user_params WHERE UserId = ?"), {user});
    if (q.next())
        for (int i = 0; i < 4; ++i)
            c.SetRef(i + 1, q.value(i).toString());
    return {};
}

// TipsInfo(0, 0): the tips of the day in dspDop ("Id", "TipInfo").
TRemoteValue TipsInfo(TCallContext& c)
{
    c.RequireUser();
    const QList<TFieldDef> fields = {
        {QStringLiteral("Id"), T::Int32, 0, false}, {QStringLiteral("TipInfo"), T::WideString, 0, false}};
    c.Prepare(QStringLiteral("dspDop"),
        TPreparedProvider::ReadOnly(
            c.Db.Select(QStringLiteral("SELECT Id, TipInfo FROM tips ORDER BY Id"), {}, fields)));
    return {};
}

} // namespace

// The client calls these through src/shell/ServerCalls.h (the user's settings).
void RegisterSettingsHandlers(THandlerTable& t)
{
    t.Add(QStringLiteral("GetUserParams"), {In(T::Int32)}, Reads(), GetUserParams,
        QStringLiteral(
            "mode 0: the user's row in `dspPotrSystem` (`LastObject`, `LastKontur`, the separators, `OPar`)"));
    const QList<TParamSpec> saveArgs = {In(T::Int32), Ref(T::Int32)};
    t.Add(
        QStringLiteral("SaveUserParams"), {1}, saveArgs, WritesOwnSettings(),
        [](TCallContext& c) { return SaveUserParam(c, QStringLiteral("LastObject")); },
        QStringLiteral("stores the user's last model"));
    t.Add(
        QStringLiteral("SaveUserParams"), {2}, saveArgs, WritesOwnSettings(),
        [](TCallContext& c) { return SaveUserParam(c, QStringLiteral("LastKontur")); },
        QStringLiteral("stores the user's last contour"));
    t.Add(QStringLiteral("CaptionDeviders"),
        {In(T::Int32), Ref(T::WideString), Ref(T::WideString), Ref(T::WideString), Ref(T::WideString)},
        WritesOwnSettings(), CaptionDeviders,
        QStringLiteral("mode 2: stores the separators of address captions and gives them back"));
    t.Add(QStringLiteral("TipsInfo"), {In(T::Int32), In(T::Int32)}, Reads(), TipsInfo,
        QStringLiteral("the tips of the day in `dspDop` (`Id`, `TipInfo`)"));
}
