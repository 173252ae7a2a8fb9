// The dispatch readings of CTPs and consumers, as the external dispatch system would give them:
// the stand-in keeps the readings of each metering device (by its external identifier) in
// disp_values and averages them over the chosen period.
//
//   GetDispValuesTable(kind, var model, var contour, var aggregation, date text): kind 7 the
//     CTPs, 1 the consumers directly in the contour that have a device and readings within the
//     period, one row each in dspDop: "Id", "IdKontur", the name fields ("Cod" for a CTP; the
//     address parts "StreetCap", "Number", "Block", "Structure", "VvodNumber" for a consumer),
//     the contour caption ("KonturCap": the contour the CTP feeds; "konturCap": the consumer's
//     own), "IdKonturIstok" (CTPs; '' when none) and the readings averaged. The aggregation
//     reads the date text: 0 the hour "dd_MM_yyyy hh", 2 the day "dd_MM_yyyy", 3 the month
//     "MM_yyyy", 4 the year "yyyy". A contour whose link to the dispatch system is down
//     (disp_faults) fails as that system would: the message starts with the kind of fault.
//   IstokCTP(CTP id text, var model, var contour, code): 1 the CTP gets the contour its source
//     feeds, 2 the contour changes; needs a writable session and full access to
//     "Dat_CTP_Kontur".
//   Test_DispFault(contour, kind): the contour's link to the dispatch system from now on
//     (0 up, 1 a fault of the integration bus, 2 no connection, 3 an answer not understood).

#include "gate/Gate.h"
#include "gate/Models.h"
#include "handlers/Handlers.h"
#include "storage/Storage.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

using T = TValueType;

constexpr int kCtpKind = 7;
constexpr int kConsumerKind = 1;

// The readings columns of the window, by the field names it reads, and their stored columns.
struct TReading
{
    const char* Field;
    const char* Column;
};
constexpr TReading kReadings[] = {{"P_otop_pod", "p_Otop_pod"}, {"P_otop_obr", "p_Otop_obr"},
    {"P_GVS_pod", "p_GVS_pod"}, {"P_GVS_obr", "p_GVS_obr"}, {"T_otop_pod", "t_Otop_pod"}, {"T_otop_obr", "t_Otop_obr"},
    {"T_gvs_pod", "t_GVS_pod"}, {"T_gvs_obr", "t_GVS_obr"}, {"G_otop_pod", "g_Otop_pod"}, {"G_gvs_pod", "g_GVS_pod"},
    {"T_voz", "T_voz"}};

const QString kMomentFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// The period [from, to) that the date text names under the aggregation.
std::pair<QString, QString> Period(int aggregation, const QString& text)
{
    QDateTime from;
    QDateTime to;
    const auto read = [&](const char* format) {
        return QDateTime::fromString(text.trimmed(), QString::fromLatin1(format));
    };
    switch (aggregation) {
    case 0:
        from = read("dd_MM_yyyy hh");
        to = from.addSecs(3600);
        break;
    case 2:
        from = read("dd_MM_yyyy");
        to = from.addDays(1);
        break;
    case 3:
        from = read("MM_yyyy");
        to = from.addMonths(1);
        break;
    case 4:
        from = read("yyyy");
        to = from.addYears(1);
        break;
    default:
        throw EHandlerError(QStringLiteral("GetDispValuesTable: неизвестный вид агрегации %1").arg(aggregation));
    }
    if (!from.isValid())
        throw EHandlerError(QStringLiteral("GetDispValuesTable: дата \"%1\" не разобрана").arg(text));
    return {from.toString(kMomentFormat), to.toString(kMomentFormat)};
}

void ThrowFault(int kind)
{
    switch (kind) {
    case 1:
        throw EHandlerError(QStringLiteral("DispBusFault: интеграционная шина вернула ошибку"));
    case 2:
        throw EHandlerError(QStringLiteral("DispConnectFault: нет соединения с веб-сервисом диспетчеризации"));
    case 3:
        throw EHandlerError(QStringLiteral("DispDataFault: ответ веб-сервиса не разобран"));
    default:
        return;
    }
}

TRemoteValue DispValuesTable(TCallContext& c)
{
    c.RequireUser();
    const int kind = c.Int(0);
    if (kind != kCtpKind && kind != kConsumerKind)
        throw EHandlerError(QStringLiteral("GetDispValuesTable: неизвестный вид объектов %1").arg(kind));
    const int model = c.Int(1);
    const int kontur = c.Int(2);
    GateRead(c, model);
    const auto [from, to] = Period(c.Int(3), c.Str(4));
    QSqlQuery fault = c.Db.Exec(QStringLiteral("SELECT Kind FROM disp_faults WHERE IdKontur = ?"), {kontur});
    if (fault.next())
        ThrowFault(fault.value(0).toInt());

    const bool ctp = kind == kCtpKind;
    QList<TFieldDef> fields = {
        {QStringLiteral("Id"), T::Int32, 0, false}, {QStringLiteral("IdKontur"), T::Int32, 0, false}};
    QStringList select = {QStringLiteral("e.Id"), QStringLiteral("e.IdKontur")};
    const auto text = [&](const char* name, const QString& expr) {
        fields.append({QString::fromLatin1(name), T::WideString, 0, false});
        select << expr + QStringLiteral(" AS ") + QLatin1String(name);
    };
    QString joins;
    if (ctp) {
        text("Cod", QStringLiteral("e.Cod"));
        text("KonturCap", QStringLiteral("COALESCE(ki.Caption, '')"));
        text("IdKonturIstok", QStringLiteral("COALESCE(CAST(i.IdKontur AS TEXT), '')"));
        joins = QStringLiteral("LEFT JOIN ctp_kontur_istok i ON i.Id = e.Id "
                               "LEFT JOIN konturs ki ON ki.Id = i.IdKontur AND ki.IdObject = e.IdObject");
    } else {
        text("StreetCap", QStringLiteral("e.ShortCap"));
        for (const char* part : {"Number", "Block", "Structure", "VvodNumber"})
            text(part, QStringLiteral("e.") + QLatin1String(part));
        text("konturCap", QStringLiteral("COALESCE(k.Caption, '')"));
        joins = QStringLiteral("LEFT JOIN konturs k ON k.Id = e.IdKontur AND k.IdObject = e.IdObject");
    }
    for (const TReading& r : kReadings) {
        if (!ctp && QLatin1String(r.Field) == QLatin1String("T_voz"))
            continue;
        fields.append({QString::fromLatin1(r.Field), T::Double, 0, false});
        select << QStringLiteral("AVG(d.%1) AS %2").arg(QLatin1String(r.Column), QLatin1String(r.Field));
    }
    c.Prepare(QStringLiteral("dspDop"),
        TPreparedProvider::ReadOnly(c.Db.Select(
            QStringLiteral("SELECT %1 FROM scheme_rows e JOIN disp_values d ON d.Muid = e.Muid AND d.Moment >= ? AND "
                           "d.Moment < ? %2 WHERE e.IdObject = ? AND e.Tip = ? AND e.IdKontur = ? AND "
                           "e.Muid NOT IN ('', '0') GROUP BY e.Id ORDER BY e.Id")
                .arg(select.join(QStringLiteral(", ")), joins),
            {from, to, model, ctp ? SchemTip::CTP : SchemTip::Potreb, kontur}, fields)));
    for (int i : {1, 2, 3})
        if (c.IsByRef(i))
            c.SetRef(i, c.Int(i));
    return {};
}

// Which contour a CTP's source feeds is a row of its model, under a rule of its own.
void IstokCtpGate(TCallContext& c)
{
    GateModelWrite(c, c.Int(1), QStringLiteral("Dat_CTP_Kontur"));
}

TRemoteValue IstokCtp(TCallContext& c)
{
    const int model = c.Int(1);
    const int kontur = c.Int(2);
    const int code = c.Int(3);
    bool ok = false;
    const int ctp = c.Str(0).trimmed().toInt(&ok);
    if (!ok ||
        !c.Db.Exec(QStringLiteral("SELECT 1 FROM scheme_rows WHERE Id = ? AND IdObject = ? AND Tip = ?"),
                 {ctp, model, SchemTip::CTP})
             .next())
        throw EHandlerError(QStringLiteral("IstokCTP: ЦТП \"%1\" не найден").arg(c.Str(0)));
    if (!c.Db.Exec(QStringLiteral("SELECT 1 FROM konturs WHERE Id = ? AND IdObject = ?"), {kontur, model}).next())
        throw EHandlerError(QStringLiteral("IstokCTP: контур %1 не найден").arg(kontur));
    const bool has = c.Db.Exec(QStringLiteral("SELECT 1 FROM ctp_kontur_istok WHERE Id = ?"), {ctp}).next();
    if (code == 1 && has)
        throw EHandlerError(QStringLiteral("IstokCTP: у ЦТП уже есть контур"));
    if (code == 2 && !has)
        throw EHandlerError(QStringLiteral("IstokCTP: у ЦТП нет контура"));
    if (code != 1 && code != 2)
        throw EHandlerError(QStringLiteral("IstokCTP: неизвестный код %1").arg(code));
    c.Db.Exec(QStringLiteral("INSERT OR REPLACE INTO ctp_kontur_istok (Id, IdKontur) VALUES (?, ?)"), {ctp, kontur});
    for (int i : {1, 2})
        if (c.IsByRef(i))
            c.SetRef(i, c.Int(i));
    return {};
}

TRemoteValue DispFault(TCallContext& c)
{
    if (c.Int(1) == 0)
        c.Db.Exec(QStringLiteral("DELETE FROM disp_faults WHERE IdKontur = ?"), {c.Int(0)});
    else
        c.Db.Exec(
            QStringLiteral("INSERT OR REPLACE INTO disp_faults (IdKontur, Kind) VALUES (?, ?)"), {c.Int(0), c.Int(1)});
    return {};
}

} // namespace

// The client calls these through src/accidents/DispCalls.h.
void RegisterDispatchHandlers(THandlerTable& t)
{
    t.Add(QStringLiteral("GetDispValuesTable"),
        {In(T::Int32), InOrRef(T::Int32), InOrRef(T::Int32), InOrRef(T::Int32), In(T::WideString)}, Reads(),
        DispValuesTable,
        QStringLiteral("the readings of the CTPs (7) or consumers (1) of a contour averaged over an hour, day, month "
                       "or year, in `dspDop`"));
    t.Add(QStringLiteral("IstokCTP"), {In(T::WideString), InOrRef(T::Int32), InOrRef(T::Int32), In(T::Int32)},
        WritesModelRows(IstokCtpGate), IstokCtp,
        QStringLiteral("assigns (1) or changes (2) the contour a CTP's source feeds"));
}

void RegisterDispatchTestHooks(THandlerTable& t)
{
    t.Add(QStringLiteral("Test_DispFault"), {In(T::Int32), In(T::Int32)}, ForTests(), DispFault,
        QStringLiteral("the contour's link to the dispatch system: 0 up, 1 bus fault, 2 no connection, 3 bad answer"));
}
