// The lists of the find window: GetNames(var network, var area, code, n, text, text2)
// prepares in dspPotrInfo the named objects of the session's model.
//   network: a network type id limits the rows to that network and to the rows of no
//     network, such as chambers (0: every network).
//   area: a contour id above 0 limits the rows to that contour, below 0 to the contour
//     with its nested contours at every depth, 0 is the whole model.
//   code 1: consumers ("Id", "Structure", "VvodNumber", "Block", "Number", "StreetCap");
//   code 5000: the rows of the types listed in text ("3,4,72"), ("Id", "Cod", "Tip");
//   code 1000: texts ("Id", "Cap"), which belong to no contour;
//   code 501: the consumers' streets ("Id", "Cap"): a street's id is the smallest id of a
//     consumer on it, so that the house and block lists can name it;
//   code 502: the houses of the street n ("Id", "Number"), by number, each consumer a row;
//   code 503: the consumers of the street n with the house number text ("Id", "Block").

#include "handlers/Handlers.h"
#include "gate/Models.h"
#include "storage/Storage.h"

namespace {

using T = TValueType;

struct TArea
{
    QString With;
    QString Where; // on the scheme rows under alias r
    QVariantList Params;
};

// The session's model, and the scheme rows of the network and contour area asked for.
TArea SearchArea(TCallContext& c)
{
    const int model = SessionModel(c);
    RequireModel(c, model);
    const int network = c.Int(0);
    const int area = c.Int(1);
    TArea a;
    if (area < 0) {
        a.With = kKonturSubtreeCte;
        a.Params = {-area, model};
    }
    a.Where = QStringLiteral("r.IdObject = ?");
    a.Params.append(model);
    if (area != 0 &&
        !c.Db.Exec(QStringLiteral("SELECT 1 FROM konturs WHERE Id = ? AND IdObject = ?"), {std::abs(area), model})
             .next())
        throw EHandlerError(QStringLiteral("Контур %1 не найден в объекте %2").arg(std::abs(area)).arg(model));
    if (area > 0) {
        a.Where += QStringLiteral(" AND r.IdKontur = ?");
        a.Params.append(area);
    } else if (area < 0) {
        a.Where += QStringLiteral(" AND r.IdKontur IN (SELECT Id FROM sub)");
    }
    if (network > 0) {
        a.Where += QStringLiteral(" AND (r.IdNetwork = ? OR r.IdNetwork <= 0)");
        a.Params.append(network);
    }
    return a;
}

TFieldDef Int(const char* name, bool key = false)
{
    return TFieldDef {QLatin1String(name), T::Int32, 0, key};
}
TFieldDef Text(const char* name)
{
    return TFieldDef {QLatin1String(name), T::WideString, 0, false};
}

// Prepares the consumer rows of the area: the select list, the extra condition and its
// parameters after those of the area, the order.
void PrepareConsumers(TCallContext& c, const QList<TFieldDef>& fields, const QString& select, const QString& where,
    const QVariantList& params, const QString& order)
{
    TArea a = SearchArea(c);
    a.Params += params;
    c.Prepare(QStringLiteral("dspPotrInfo"),
        TPreparedProvider::ReadOnly(c.Db.Select(QStringLiteral("%1SELECT %2 FROM scheme_rows r WHERE %3 AND r.Tip = "
                                                               "%4%5 ORDER BY %6")
                                                    .arg(a.With, select, a.Where)
                                                    .arg(SchemTip::Potreb)
                                                    .arg(where, order),
            a.Params, fields)));
}

TRemoteValue Consumers(TCallContext& c)
{
    PrepareConsumers(c,
        {Int("Id", true), Text("Structure"), Text("VvodNumber"), Text("Block"), Text("Number"), Text("StreetCap")},
        QStringLiteral("r.Id, r.Structure, r.VvodNumber, r.Block, r.Number, r.ShortCap AS StreetCap"), {}, {},
        QStringLiteral("r.Id"));
    return {};
}

TRemoteValue ByType(TCallContext& c)
{
    const std::optional<QList<int>> tips = ParseIdList(c.Str(4));
    if (!tips || tips->isEmpty())
        throw EHandlerError(QStringLiteral("GetNames: неверный список типов \"%1\"").arg(c.Str(4)));
    TArea a = SearchArea(c);
    QStringList marks;
    for (int tip : *tips) {
        marks << QStringLiteral("?");
        a.Params.append(tip);
    }
    c.Prepare(QStringLiteral("dspPotrInfo"),
        TPreparedProvider::ReadOnly(
            c.Db.Select(QStringLiteral("%1SELECT r.Id, r.Cod, r.Tip FROM scheme_rows r WHERE %2 AND r.Tip IN (%3) "
                                       "ORDER BY r.Tip, r.Id")
                            .arg(a.With, a.Where, marks.join(QLatin1Char(','))),
                a.Params, {Int("Id", true), Text("Cod"), Int("Tip")})));
    return {};
}

TRemoteValue Texts(TCallContext& c)
{
    const int model = SessionModel(c);
    RequireModel(c, model);
    const int network = c.Int(0);
    c.Prepare(QStringLiteral("dspPotrInfo"),
        TPreparedProvider::ReadOnly(c.Db.Select(QStringLiteral("SELECT t.Id, t.Cap FROM texts t WHERE t.IdObject = ? "
                                                               "AND (? <= 0 OR t.IdNetwork <= 0 OR t.IdNetwork = ?) "
                                                               "ORDER BY t.Id"),
            {model, network, network}, {Int("Id", true), Text("Cap")})));
    return {};
}

TRemoteValue Streets(TCallContext& c)
{
    PrepareConsumers(c, {Int("Id", true), Text("Cap")}, QStringLiteral("MIN(r.Id) AS Id, r.ShortCap AS Cap"),
        QStringLiteral(" GROUP BY r.ShortCap"), {}, QStringLiteral("r.ShortCap"));
    return {};
}

// The consumers on the street named by the consumer id n.
const QString kOnStreet =
    QStringLiteral(" AND r.ShortCap = (SELECT s.ShortCap FROM scheme_rows s WHERE s.Id = ? AND s.Tip = %1)")
        .arg(SchemTip::Potreb);

TRemoteValue Houses(TCallContext& c)
{
    PrepareConsumers(c, {Int("Id", true), Text("Number")}, QStringLiteral("r.Id, r.Number"), kOnStreet, {c.Int(3)},
        QStringLiteral("r.Number, r.Id"));
    return {};
}

TRemoteValue Blocks(TCallContext& c)
{
    PrepareConsumers(c, {Int("Id", true), Text("Block")}, QStringLiteral("r.Id, r.Block"),
        kOnStreet + QStringLiteral(" AND r.Number = ?"), {c.Int(3), c.Str(4)}, QStringLiteral("r.Block, r.Id"));
    return {};
}

} // namespace

// The client calls these through src/scheme/objects/SchemCalls.h (GetNames).
void RegisterSearchHandlers(THandlerTable& t)
{
    const QString method = QStringLiteral("GetNames");
    const QList<TParamSpec> args = {
        Ref(T::Int32), Ref(T::Int32), In(T::Int32), In(T::Int32), In(T::WideString), In(T::WideString)};
    t.Add(method, {1}, args, Reads(), Consumers,
        QStringLiteral("the consumers of the network and contour area in `dspPotrInfo` with their address parts"));
    t.Add(method, {5000}, args, Reads(), ByType,
        QStringLiteral("the elements of the listed types of the network and contour area (`Id`, `Cod`, `Tip`)"));
    t.Add(method, {1000}, args, Reads(), Texts, QStringLiteral("the texts of the network (`Id`, `Cap`)"));
    t.Add(method, {501}, args, Reads(), Streets, QStringLiteral("the consumers' streets of the area (`Id`, `Cap`)"));
    t.Add(method, {502}, args, Reads(), Houses, QStringLiteral("the houses of a street by number (`Id`, `Number`)"));
    t.Add(method, {503}, args, Reads(), Blocks, QStringLiteral("the blocks of a house of a street (`Id`, `Block`)"));
}
