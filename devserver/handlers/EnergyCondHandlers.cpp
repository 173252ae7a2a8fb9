// Saved operating conditions (table energy_cond):
//   EnergyCond(id, object, network, source, access, note, caption, user, role, op), the
//   integers by value or by reference:
//   op 1 a new condition of the source on the network in the model, owned by the session's
//     user and role: the source's regime, its working point (the drop between the heads it
//     keeps; the flow that carries the actual loads at the design temperature drop), the
//     planned loads of the consumers it feeds by kind of system and the actual ones as the
//     last calculation's heat ratios give them, and default economics; returns its id, or -1
//     when the source has no regime on the network. fn_Edit, writable session.
//   op 2 the condition in dspSpisok; its note and access are writable where the session may
//     change it (see below).
//   op 3 the conditions of the network in dspSpisok ("Id", "IdUser", "IdRole", "Access",
//     "FullCap", "Prim"), narrowed by the object, source, user and role given (0: any).
//   op 4 deletes the condition. fn_Edit, writable session.
// Who sees a condition: its owner; the owner's role at access 1 and 2; everyone at 3 and 4.
// Who may change or delete it: its owner at 0, 1 and 3; its owner in the same role at 2;
// everyone at 4. The user and role of the session decide, never the arguments.

#include "gate/Gate.h"
#include "gate/Models.h"
#include "handlers/Handlers.h"
#include "storage/Apply.h"
#include "storage/Storage.h"

#include <QDateTime>

namespace {

using T = TValueType;

const QString kTable = QStringLiteral("energy_cond");

// Default economics of a new condition: heat efficiency of the source, efficiency of the pump
// set, hours of the heating season, price of a Gcal and of a kWh.
constexpr double kKPDIst = 0.9;
constexpr double kKPDNas = 0.75;
constexpr double kKolChasov = 5000;
constexpr double kPriceToplivo = 1500;
constexpr double kPriceEnergy = 5;

// The condition's kinds of system and the consumer systems (potr_systems.SysType) of each.
struct TCondSystem
{
    const char* Field; // without the _P / _F suffix
    QList<int> SysTypes;
};
const TCondSystem kSystems[] = {{"Q_Zav", {1, 9}}, {"Q_GVSpar", {2}}, {"Q_GVS2s", {3}}, {"Q_GVSo", {5}},
    {"Q_GVS2sp", {4}}, {"Q_GVSpred", {10}}, {"Q_Vnv", {6}}, {"Q_Vvv", {7}}};

// SQL conditions on a row of energy_cond; two parameters each: the user, then the role.
const QString kVisible =
    QStringLiteral("((Access = 0 AND IdUser = ?) OR (Access IN (1, 2) AND (IdUser = ? OR IdRole = ?)) OR "
                   "Access IN (3, 4))");
const QString kEditable = QStringLiteral(
    "((Access IN (0, 1, 3) AND IdUser = ?) OR (Access = 2 AND IdUser = ? AND IdRole = ?) OR Access = 4)");

QVariantList Who(TCallContext& c)
{
    return {c.Session.UserId(), c.Session.UserId(), c.Session.RoleId()};
}

bool Holds(TCallContext& c, const QString& condition, int id)
{
    QVariantList params = {id};
    params += Who(c);
    return c.Db.Exec(QStringLiteral("SELECT 1 FROM energy_cond WHERE Id = ? AND ") + condition, params).next();
}

const QString kEditRule = QStringLiteral("fn_Edit");

// A saved condition is a row of its model: the whole gate under "fn_Edit", then the condition's
// own access.
QString WriteRefusal(TCallContext& c, int id)
{
    QSqlQuery owner = c.Db.Exec(QStringLiteral("SELECT IdObject FROM energy_cond WHERE Id = ?"), {id});
    if (const QString refusal = ModelWriteRefusal(c, owner.next() ? owner.value(0).toInt() : 0, kEditRule);
        !refusal.isEmpty())
        return refusal;
    if (!Holds(c, kEditable, id))
        return QStringLiteral("Условие может изменить или удалить только тот, кому это разрешает его доступ.");
    return {};
}

void NewConditionGate(TCallContext& c)
{
    GateModelWrite(c, c.Int(1), kEditRule);
}

// A condition of that id is deleted only where the session may change it.
void DeleteConditionGate(TCallContext& c)
{
    const int id = c.Int(0);
    if (!Holds(c, kVisible, id))
        throw EHandlerError(QStringLiteral("EnergyCond: условие %1 недоступно").arg(id));
    const QString refusal = WriteRefusal(c, id);
    if (!refusal.isEmpty())
        throw EHandlerError(refusal);
    c.ModelWriteGated = true;
}

TRemoteValue NewCondition(TCallContext& c)
{
    const int model = c.Int(1);
    const int network = c.Int(2);
    const int source = c.Int(3);
    const std::optional<TSchemeRowRef> row = FindSchemeRow(c.Db, source);
    if (!row || row->Model != model)
        throw EHandlerError(QStringLiteral("EnergyCond: источник %1 не из модели %2").arg(source).arg(model));
    QSqlQuery regime = c.Db.Exec(
        QStringLiteral("SELECT Tnvoz, Tvvoz, Tvod_p, Tvod_o, Tvod_vhod, Tvod_vs, Tvod_ns, UseTfact, Tfact, Tnfact, "
                       "NaporP - NaporO FROM istok_networks WHERE IdIstok = ? AND IdNetwork = ?"),
        {source, network});
    if (!regime.next())
        return -1;

    // The loads of the fed consumers by kind of system: planned as designed, actual as the last
    // calculation delivered them (its heat ratio; the design load where nothing was calculated).
    const QList<int> consumers = FedConsumers(c, source, network);
    QHash<int, std::pair<double, double>> byType;
    for (int consumer : consumers) {
        QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT s.SysType, s.Nagr + s.NagrGVS + s.NagrO, COALESCE(k.Teplo, 1) "
                                               "FROM potr_systems s LEFT JOIN calc_koef k ON k.IdElem = s.IdPotr AND "
                                               "k.SysType = s.SysType WHERE s.IdPotr = ?"),
            {consumer});
        while (q.next()) {
            auto& sums = byType[q.value(0).toInt()];
            sums.first += q.value(1).toDouble();
            sums.second += q.value(1).toDouble() * q.value(2).toDouble();
        }
    }
    QStringList columns = {QStringLiteral("IdObject"), QStringLiteral("IdNetwork"), QStringLiteral("IdIstok"),
        QStringLiteral("IdUser"), QStringLiteral("IdRole"), QStringLiteral("Access"), QStringLiteral("FullCap"),
        QStringLiteral("Prim")};
    QSqlQuery net = c.Db.Exec(QStringLiteral("SELECT Caption FROM network_types WHERE Id = ?"), {network});
    QSqlQuery cod = c.Db.Exec(QStringLiteral("SELECT Cod FROM scheme_rows WHERE Id = ?"), {source});
    const QString caption = QStringLiteral("%1 (%2), %3")
                                .arg(cod.next() ? cod.value(0).toString() : QString::number(source),
                                    net.next() ? net.value(0).toString() : QString::number(network),
                                    QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm")));
    QVariantList values = {model, network, source, c.Session.UserId(), c.Session.RoleId(), 0, caption, c.Str(5)};
    const char* regimeFields[] = {
        "Tnvoz", "Tvvoz", "Tvod_p", "Tvod_o", "Tvod_vhod", "Tvod_vs", "Tvod_ns", "UseTfact", "Tfact", "Tnfact"};
    for (int i = 0; i < 10; ++i) {
        columns << QString::fromLatin1(regimeFields[i]);
        values << regime.value(i);
    }
    double actual = 0;
    for (const TCondSystem& s : kSystems) {
        double p = 0;
        double f = 0;
        for (int type : s.SysTypes) {
            p += byType.value(type).first;
            f += byType.value(type).second;
        }
        actual += f;
        columns << QString::fromLatin1(s.Field) + QStringLiteral("_P")
                << QString::fromLatin1(s.Field) + QStringLiteral("_F");
        values << p << f;
    }
    const double drop = regime.value(2).toDouble() - regime.value(3).toDouble();
    columns << QStringLiteral("Perepad") << QStringLiteral("Rashod") << QStringLiteral("KPDIst")
            << QStringLiteral("KPDNas") << QStringLiteral("KolChasov") << QStringLiteral("PriceToplivo")
            << QStringLiteral("PriceEnergy");
    // Mcal/h over the drop in °C gives t/h of water.
    values << std::max(0.0, regime.value(10).toDouble()) << (drop > 0 ? actual / drop : 0.0) << kKPDIst << kKPDNas
           << kKolChasov << kPriceToplivo << kPriceEnergy;
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery ins = c.Db.Exec(QStringLiteral("INSERT INTO energy_cond (%1) VALUES (%2)")
                                  .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
        values);
    return ins.lastInsertId().toInt();
}

TRemoteValue ReadCondition(TCallContext& c)
{
    const int id = c.Int(0);
    if (!Holds(c, kVisible, id))
        throw EHandlerError(QStringLiteral("EnergyCond: условие %1 недоступно").arg(id));
    const QList<TFieldDef> fields = AllTableFields(kTable, {QStringLiteral("Id")});
    TPreparedProvider p;
    p.Packet =
        c.Db.Select(QStringLiteral("SELECT %1 FROM energy_cond WHERE Id = ?").arg(ColumnList(fields)), {id}, fields);
    p.Table = kTable;
    p.KeyFields = {QStringLiteral("Id")};
    p.CanInsert = false;
    p.CanDelete = false;
    // Only the note and the access are the user's to change.
    for (const TFieldDef& f : fields)
        if (f.Name != QLatin1String("Prim") && f.Name != QLatin1String("Access"))
            p.FixedFields << f.Name;
    p.Scope = {{QStringLiteral("Id"), id}};
    p.WriteRefusal = WriteRefusal(c, id);
    c.Prepare(QStringLiteral("dspSpisok"), std::move(p));
    return {};
}

TRemoteValue ListConditions(TCallContext& c)
{
    QString where = QStringLiteral("IdNetwork = ? AND ") + kVisible +
        QStringLiteral(" AND IdObject IN (SELECT m.Id FROM models m WHERE ") + ModelOpenToRoleSql(QStringLiteral("m")) +
        QStringLiteral(")");
    QVariantList params = {c.Int(2)};
    params += Who(c);
    params << c.Session.RoleId();
    const std::pair<const char*, int> filters[] = {
        {"IdObject", c.Int(1)}, {"IdIstok", c.Int(3)}, {"IdUser", c.Int(7)}, {"IdRole", c.Int(8)}};
    for (const auto& [column, value] : filters)
        if (value != 0) {
            where += QStringLiteral(" AND %1 = ?").arg(QLatin1String(column));
            params << value;
        }
    const QList<TFieldDef> fields = TableFields(kTable,
        {QStringLiteral("Id"), QStringLiteral("IdUser"), QStringLiteral("IdRole"), QStringLiteral("Access"),
            QStringLiteral("FullCap"), QStringLiteral("Prim")});
    c.Prepare(QStringLiteral("dspSpisok"),
        TPreparedProvider::ReadOnly(c.Db.Select(
            QStringLiteral("SELECT %1 FROM energy_cond WHERE %2 ORDER BY Id").arg(ColumnList(fields), where), params,
            fields)));
    return {};
}

// DeleteConditionGate found the condition and the session's right to delete it.
TRemoteValue DeleteCondition(TCallContext& c)
{
    const int id = c.Int(0);
    c.Db.Exec(QStringLiteral("DELETE FROM energy_cond WHERE Id = ?"), {id});
    return {};
}

} // namespace

// The client calls these through src/losses/LossesCalls.h.
void RegisterEnergyCondHandlers(THandlerTable& t)
{
    const QList<TParamSpec> args = {InOrRef(T::Int32), InOrRef(T::Int32), InOrRef(T::Int32), InOrRef(T::Int32),
        InOrRef(T::Int32), In(T::WideString), In(T::WideString), InOrRef(T::Int32), InOrRef(T::Int32), In(T::Int32)};
    t.Add(QStringLiteral("EnergyCond"), {1}, args, WritesModelRows(NewConditionGate), NewCondition,
        QStringLiteral("a new operating condition of the source on the network, its id (-1: no regime) (fn_Edit)"));
    t.Add(QStringLiteral("EnergyCond"), {2}, args, Reads(), ReadCondition,
        QStringLiteral("an operating condition in `dspSpisok`, its note and access writable where it may be changed"));
    t.Add(QStringLiteral("EnergyCond"), {3}, args, Reads(), ListConditions,
        QStringLiteral("the operating conditions of the network the session sees in `dspSpisok`, filtered"));
    t.Add(QStringLiteral("EnergyCond"), {4}, args, WritesModelRows(DeleteConditionGate), DeleteCondition,
        QStringLiteral("deletes an operating condition where it may be changed (fn_Edit)"));
}
