// The tables of normative heat losses as their window edits them (the tables norm_loss_tables and
// norm_loss_rows that the loss calculation reads):
//   NormUchTeploPoteriList(id, 0, op, flag): op 10 the tables in dspDop; 13 an empty row of a new
//   table to append and apply; 12 the table's row to edit and apply; 14 the table deleted with its
//   rows.
//   NormUchTeploPoteri(row id, table, p, op): op 1 the rows of the table; 3 an empty row of a new
//   row of the table; 2 the row to edit; 4 the row deleted.
// Reading takes a user; every write takes full access to "Spravochnik_NormTeplPoteri" in a session
// that may write.

#include "gate/Gate.h"
#include "gate/Models.h"
#include "handlers/Handlers.h"
#include "storage/Schema.h"
#include "storage/Storage.h"

namespace {

using T = TValueType;

const QString kRule = QStringLiteral("Spravochnik_NormTeplPoteri");
const QString kTables = QStringLiteral("norm_loss_tables");
const QString kRows = QStringLiteral("norm_loss_rows");

QString SelectSql(const QList<TFieldDef>& fields, const QString& table, const QString& where)
{
    QStringList cols;
    for (const TFieldDef& f : fields)
        cols << QuoteIdent(f.Name);
    return QStringLiteral("SELECT %1 FROM %2 %3 ORDER BY Id")
        .arg(cols.join(QStringLiteral(", ")), QuoteIdent(table), where);
}

// The row (or no row) of a table, written back under the rule.
TPreparedProvider Writable(
    TCallContext& c, const QString& table, const QString& where, const QVariantList& params, bool insert)
{
    const QList<TFieldDef> fields = AllTableFields(table, {QStringLiteral("Id")});
    TPreparedProvider p;
    p.Packet = c.Db.Select(SelectSql(fields, table, where), params, fields);
    p.Table = table;
    p.KeyFields = {QStringLiteral("Id")};
    p.AutoKey = true;
    p.CanInsert = insert;
    p.CanUpdate = !insert;
    p.CanDelete = false;
    p.FixedFields = {QStringLiteral("Id")};
    p.WriteRefusal = RuleWriteRefusal(c, kRule);
    return p;
}

TRemoteValue TableList(TCallContext& c)
{
    c.RequireUser();
    const int id = c.Int(0);
    switch (c.Int(2)) {
    case 10: {
        const QList<TFieldDef> fields = AllTableFields(kTables, {QStringLiteral("Id")});
        c.Prepare(QStringLiteral("dspDop"),
            TPreparedProvider::ReadOnly(c.Db.Select(SelectSql(fields, kTables, {}), {}, fields)));
        return {};
    }
    case 13:
        c.Prepare(QStringLiteral("dspDop"), Writable(c, kTables, QStringLiteral("WHERE 0"), {}, true));
        return {};
    case 12:
        c.Prepare(QStringLiteral("dspDop"), Writable(c, kTables, QStringLiteral("WHERE Id = ?"), {id}, false));
        return {};
    case 14:
        c.Db.Exec(QStringLiteral("DELETE FROM norm_loss_rows WHERE IdTable = ?"), {id});
        c.Db.Exec(QStringLiteral("DELETE FROM norm_loss_tables WHERE Id = ?"), {id});
        return {};
    default:
        throw EHandlerError(QStringLiteral("NormUchTeploPoteriList: неизвестная операция %1").arg(c.Int(2)));
    }
}

TRemoteValue TableRows(TCallContext& c)
{
    c.RequireUser();
    const int table = c.Int(1);
    bool isId = false;
    const int row = c.Str(0).trimmed().toInt(&isId);
    switch (c.Int(3)) {
    case 1: {
        const QList<TFieldDef> fields = AllTableFields(kRows, {QStringLiteral("Id")});
        c.Prepare(QStringLiteral("dspDop"),
            TPreparedProvider::ReadOnly(
                c.Db.Select(SelectSql(fields, kRows, QStringLiteral("WHERE IdTable = ?")), {table}, fields)));
        return {};
    }
    case 3: {
        if (!c.Db.Exec(QStringLiteral("SELECT 1 FROM norm_loss_tables WHERE Id = ?"), {table}).next())
            throw EHandlerError(QStringLiteral("Таблица тепловых потерь %1 не найдена").arg(table));
        TPreparedProvider p = Writable(c, kRows, QStringLiteral("WHERE 0"), {}, true);
        p.Scope = {{QStringLiteral("IdTable"), table}};
        c.Prepare(QStringLiteral("dspDop"), std::move(p));
        return {};
    }
    case 2: {
        if (!isId)
            throw EHandlerError(QStringLiteral("NormUchTeploPoteri: неверный номер строки \"%1\"").arg(c.Str(0)));
        TPreparedProvider p = Writable(c, kRows, QStringLiteral("WHERE Id = ? AND IdTable = ?"), {row, table}, false);
        p.Scope = {{QStringLiteral("IdTable"), table}};
        c.Prepare(QStringLiteral("dspDop"), std::move(p));
        return {};
    }
    case 4:
        if (!isId)
            throw EHandlerError(QStringLiteral("NormUchTeploPoteri: неверный номер строки \"%1\"").arg(c.Str(0)));
        c.Db.Exec(QStringLiteral("DELETE FROM norm_loss_rows WHERE Id = ? AND IdTable = ?"), {row, table});
        return {};
    default:
        throw EHandlerError(QStringLiteral("NormUchTeploPoteri: неизвестная операция %1").arg(c.Int(3)));
    }
}

} // namespace

// The client calls these through src/losses/PoteriForm.cpp.
void RegisterNormLossHandlers(THandlerTable& t)
{
    // The tables and their rows are written, opened for writing too, under the rule alone.
    const TWriteGateFn rule = GateRefusedBy([](TCallContext& c) { return RuleWriteRefusal(c, kRule); });
    const QString under = QStringLiteral(", under \"Spravochnik_NormTeplPoteri\"");
    struct TOp
    {
        int Code;
        const char* About;
    };
    const QList<TParamSpec> listArgs = {In(T::Int32), In(T::Int32), In(T::Int32), In(T::Bool16)};
    t.Add(QStringLiteral("NormUchTeploPoteriList"), {10}, listArgs, Reads(), TableList,
        QStringLiteral("(0, 0, 10, flag) the normative heat-loss tables in `dspDop`"));
    for (const TOp& op : {TOp {12, "(id, 0, 12, flag) the table to edit in `dspDop`"},
             TOp {13, "(0, 0, 13, flag) a new table to append in `dspDop`"},
             TOp {14, "(id, 0, 14, flag) the table deleted with its rows"}})
        t.Add(QStringLiteral("NormUchTeploPoteriList"), {op.Code}, listArgs, WritesOutsideModels(rule), TableList,
            QString::fromUtf8(op.About) + under);
    const QList<TParamSpec> rowArgs = {InEither(T::WideString, T::Int32), In(T::Int32), In(T::Int32), In(T::Int32)};
    t.Add(QStringLiteral("NormUchTeploPoteri"), {1}, rowArgs, Reads(), TableRows,
        QStringLiteral("(row id, table, p, 1) the rows of a heat-loss table in `dspDop`"));
    for (const TOp& op : {TOp {2, "(row id, table, p, 2) the row to edit in `dspDop`"},
             TOp {3, "(row id, table, p, 3) a new row to append in `dspDop`"},
             TOp {4, "(row id, table, p, 4) the row deleted"}})
        t.Add(QStringLiteral("NormUchTeploPoteri"), {op.Code}, rowArgs, WritesOutsideModels(rule), TableRows,
            QString::fromUtf8(op.About) + under);
}
