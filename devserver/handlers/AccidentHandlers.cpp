// Accidents on pipes: the records of a pipe, kept in uch_dam.
//
//   UchDam(var model, var pipe, var record, code, 0, 0), the pipe a pipe of the model the
//   session's role sees:
//     2  the pipe's records in dspPotrSystem, oldest first (read only).
//     1  a new record of the pipe (its dates now, the kinds -1), its id into the record
//        argument, prepared as the one writable row of dspPotrSystem.
//     30 the record prepared as the one writable row of dspPotrSystem.
//     3  the record with "IstCap", the caption of its source, in dspPotrSystem (read only).
//     4  deletes the record.
//   UchDam(var network, var source, 0, 10, start, end): the records on the pipes of the source
//     (those its network reaches from it without passing another source) within the period
//     (0: no bound), with the pipe's end objects, diameters, year and laying, in dspPotrSystem.
//   Writing (1, 4 and the rows of 1 and 30) needs a session that may write and full access to
//   "Dat_Uch_Avar"; a row of another pipe or model is never reached, and a row's IdIstok names
//   a source that feeds the pipe (the records of 10 are those of its pipes) or none (0).

#include "gate/Gate.h"
#include "gate/Models.h"
#include "handlers/Handlers.h"
#include "handlers/PipeGraph.h"
#include "storage/Schema.h"
#include "storage/Storage.h"

#include <QDateTime>
#include <QSet>

namespace {

using T = TValueType;

const QString kRule = QStringLiteral("Dat_Uch_Avar");
const QString kTable = QStringLiteral("uch_dam");
const QString kProvider = QStringLiteral("dspPotrSystem");

struct TPipeRef
{
    int Model = 0;
    int Pipe = 0;
};

// The model and the pipe of the call, checked: the model open to the role, the pipe of it.
TPipeRef PipeOfCall(TCallContext& c)
{
    const TPipeRef r {c.Int(0), c.Int(1)};
    RequireModel(c, r.Model);
    if (!c.Db.Exec(QStringLiteral("SELECT 1 FROM scheme_rows WHERE Id = ? AND IdObject = ? AND Tip = 2"),
                 {r.Pipe, r.Model})
             .next())
        throw EHandlerError(QStringLiteral("UchDam: участок %1 не найден").arg(r.Pipe));
    return r;
}

// A pipe's accident records are rows of its model, written under their rule: the whole gate.
void RecordGate(TCallContext& c)
{
    GateModelWrite(c, c.Int(0), kRule);
}

TDataPacket Records(TCallContext& c, const TPipeRef& r, int record)
{
    const QList<TFieldDef> fields = AllTableFields(kTable, {QStringLiteral("Id")});
    return c.Db.Select(QStringLiteral("SELECT %1 FROM uch_dam WHERE IdObject = ? AND IdUch = ? %2 ORDER BY Data, Id")
                           .arg(ColumnList(fields), record > 0 ? QStringLiteral("AND Id = ?") : QString()),
        record > 0 ? QVariantList {r.Model, r.Pipe, record} : QVariantList {r.Model, r.Pipe}, fields);
}

void PrepareWritable(TCallContext& c, const TPipeRef& r, int record)
{
    TDataPacket rows = Records(c, r, record);
    if (rows.Rows.isEmpty())
        throw EHandlerError(QStringLiteral("UchDam: запись %1 не найдена").arg(record));
    TPreparedProvider p = EditOnlyRow(std::move(rows), kTable, QStringLiteral("Id"),
        {QStringLiteral("Id"), QStringLiteral("IdObject"), QStringLiteral("IdUch")});
    p.Scope = {{QStringLiteral("IdObject"), r.Model}, {QStringLiteral("IdUch"), r.Pipe}};
    p.WriteRefusal = ModelWriteRefusal(c, r.Model, kRule);
    // An accident is kept under a source that feeds its pipe, or under none: a source's summary
    // lists the accidents on the pipes it feeds, and one kept under another would be found by
    // nobody.
    p.ValueChecks.insert(QStringLiteral("idistok"), [r](TStorage& db, const QVariant& value) {
        const int source = value.toInt();
        if (source <= 0 || SourceFeedsPipe(db, r.Model, r.Pipe, source))
            return QString();
        return QStringLiteral("Участок %1 не питается от источника %2: авария под ним не записывается")
            .arg(r.Pipe)
            .arg(source);
    });
    c.Prepare(kProvider, std::move(p));
}

TRemoteValue List(TCallContext& c)
{
    c.Prepare(kProvider, TPreparedProvider::ReadOnly(Records(c, PipeOfCall(c), 0)));
    return {};
}

TRemoteValue NewRecord(TCallContext& c)
{
    const TPipeRef r = PipeOfCall(c);
    // Dates are kept as milliseconds since the epoch, as an apply writes them.
    const qlonglong now = QDateTime::currentMSecsSinceEpoch();
    QSqlQuery q = c.Db.Exec(QStringLiteral("INSERT INTO uch_dam (IdObject, IdUch, Data, DateEnd) VALUES (?, ?, ?, ?)"),
        {r.Model, r.Pipe, now, now});
    const int id = q.lastInsertId().toInt();
    c.SetRef(2, id);
    PrepareWritable(c, r, id);
    return {};
}

TRemoteValue EditRecord(TCallContext& c)
{
    PrepareWritable(c, PipeOfCall(c), c.Int(2));
    return {};
}

TRemoteValue RegisteredRecord(TCallContext& c)
{
    const TPipeRef r = PipeOfCall(c);
    const QList<TFieldDef> columns = AllTableFields(kTable, {QStringLiteral("Id")});
    QList<TFieldDef> fields = columns;
    fields.append({QStringLiteral("IstCap"), T::WideString, 0, false});
    TDataPacket rows = c.Db.Select(QStringLiteral("SELECT %1, COALESCE(NULLIF(s.Cap, ''), s.Cod, '') AS IstCap FROM "
                                                  "uch_dam d LEFT JOIN scheme_rows s ON s.Id = "
                                                  "d.IdIstok WHERE d.IdObject = ? AND d.IdUch = ? AND d.Id = ?")
                                       .arg(ColumnList(columns, QStringLiteral("d"))),
        {r.Model, r.Pipe, c.Int(2)}, fields);
    if (rows.Rows.isEmpty())
        throw EHandlerError(QStringLiteral("UchDam: запись %1 не найдена").arg(c.Int(2)));
    c.Prepare(kProvider, TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

TRemoteValue DeleteRecord(TCallContext& c)
{
    const TPipeRef r = PipeOfCall(c);
    c.Db.Exec(
        QStringLiteral("DELETE FROM uch_dam WHERE Id = ? AND IdObject = ? AND IdUch = ?"), {c.Int(2), r.Model, r.Pipe});
    return {};
}

TRemoteValue Summary(TCallContext& c)
{
    const int network = c.Int(0);
    const int source = c.Int(1);
    QSqlQuery m =
        c.Db.Exec(QStringLiteral("SELECT IdObject FROM scheme_rows WHERE Id = ? AND Tip BETWEEN 71 AND 74"), {source});
    if (!m.next())
        throw EHandlerError(QStringLiteral("UchDam: источник %1 не найден").arg(source));
    const int model = m.value(0).toInt();
    RequireModel(c, model);
    QStringList ids;
    for (int pipe : SourcePipes(c.Db, model, network, source))
        ids << QString::number(pipe);
    QList<TFieldDef> fields = {
        {QStringLiteral("Id"), T::Int32, 0, true}, {QStringLiteral("IdUch"), T::Int32, 0, false}};
    QStringList select = {QStringLiteral("d.Id"), QStringLiteral("d.IdUch")};
    for (const char* end : {"NU", "KU"})
        for (const char* f : {"Cod", "ShortCap", "Number", "Block", "VvodNumber", "Structure"}) {
            const QString name = QStringLiteral("%1_%2").arg(QLatin1String(f), QLatin1String(end));
            fields.append({name, T::WideString, 0, false});
            select << QStringLiteral("COALESCE(%1.%2, '') AS %3").arg(QLatin1String(end), QLatin1String(f), name);
        }
    for (const char* f : {"Data", "DateEnd"}) {
        fields.append({QString::fromLatin1(f), T::DateTime, 0, false});
        select << QStringLiteral("d.") + QLatin1String(f);
    }
    const auto number = [&](const char* name, T type, const QString& expr) {
        fields.append({QString::fromLatin1(name), type, 0, false});
        select << expr + QStringLiteral(" AS ") + QLatin1String(name);
    };
    number("Dlina", T::Double, QStringLiteral("d.Dlina"));
    number("DiamP", T::Double, QStringLiteral("COALESCE(sp.DiamV_P, 0)"));
    number("DiamO", T::Double, QStringLiteral("COALESCE(sp.DiamV_O, 0)"));
    number("God", T::Int32, QStringLiteral("CAST(substr(COALESCE(ps.DataVvoda, ''), -4) AS INTEGER)"));
    number("Prokladka", T::Int32, QStringLiteral("COALESCE(ps.Prokladka, 0)"));
    for (const char* f : {"HoursR", "PoteriR", "PoteriT", "Temp"})
        number(f, T::Double, QStringLiteral("d.") + QLatin1String(f));
    for (const char* f : {"Harakter", "Vid", "Sposob", "Potr1", "Potr2", "Potr3", "People"})
        number(f, T::Int32, QStringLiteral("d.") + QLatin1String(f));
    for (const char* f : {"Adres", "Opisanie", "Prichina", "Prim"}) {
        fields.append({QString::fromLatin1(f), T::WideString, 0, false});
        select << QStringLiteral("d.") + QLatin1String(f);
    }
    QString where =
        QStringLiteral("d.IdObject = ? AND d.IdUch IN (%1)").arg(ids.isEmpty() ? QStringLiteral("0") : ids.join(','));
    QVariantList params = {model};
    const QDateTime from = c.Args.value(4).ToDateTime(), to = c.Args.value(5).ToDateTime();
    if (c.Args.value(4).Type() == T::DateTime && from.isValid()) {
        where += QStringLiteral(" AND d.Data >= ?");
        params << QDateTime(from.date(), QTime(0, 0)).toMSecsSinceEpoch();
    }
    if (c.Args.value(5).Type() == T::DateTime && to.isValid()) {
        where += QStringLiteral(" AND d.Data < ?");
        params << QDateTime(to.date().addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
    }
    c.Prepare(kProvider,
        TPreparedProvider::ReadOnly(c.Db.Select(
            QStringLiteral("SELECT %1 FROM uch_dam d JOIN scheme_rows p ON p.Id = d.IdUch "
                           "LEFT JOIN scheme_rows NU ON NU.Id = abs(p.Nusel) LEFT JOIN scheme_rows KU ON KU.Id = "
                           "abs(p.Kusel) LEFT JOIN section_params sp ON sp.IdSection = p.Id "
                           "LEFT JOIN section_passport ps ON ps.IdSection = p.Id WHERE %2 ORDER BY d.Data, d.Id")
                .arg(select.join(QStringLiteral(", ")), where),
            params, fields)));
    return {};
}

} // namespace

// The client calls these through src/accidents/AccidentCalls.h.
void RegisterAccidentHandlers(THandlerTable& t)
{
    const QList<TParamSpec> args = {
        InOrRef(T::Int32), InOrRef(T::Int32), InOrRef(T::Int32), In(T::Int32), In(T::Int32), In(T::Int32)};
    t.Add(QStringLiteral("UchDam"), {2}, args, Reads(), List,
        QStringLiteral("the accident records of a pipe in `dspPotrSystem`"));
    t.Add(QStringLiteral("UchDam"), {1}, args, WritesModelRows(RecordGate), NewRecord,
        QStringLiteral("a new accident record of the pipe, its id back, writable in `dspPotrSystem` (`IdIstok` a "
                       "source that feeds the pipe, or 0)"));
    t.Add(QStringLiteral("UchDam"), {30}, args, Reads(), EditRecord,
        QStringLiteral("an accident record writable in `dspPotrSystem`"));
    t.Add(QStringLiteral("UchDam"), {3}, args, Reads(), RegisteredRecord,
        QStringLiteral("a registered accident with its source's caption (`IstCap`) in `dspPotrSystem`"));
    t.Add(QStringLiteral("UchDam"), {4}, args, WritesModelRows(RecordGate), DeleteRecord,
        QStringLiteral("deletes an accident record"));
    t.Add(QStringLiteral("UchDam"), {10},
        {InOrRef(T::Int32), InOrRef(T::Int32), InOrRef(T::Int32), In(T::Int32), InEither(T::DateTime, T::Int32),
            InEither(T::DateTime, T::Int32)},
        Reads(), Summary, QStringLiteral("the accidents on the pipes of a source within a period in `dspPotrSystem`"));
}
