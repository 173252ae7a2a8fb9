// The geometry of several scheme elements written at once:
//   SaveElements(var text, 0) takes the element JSON text {"Elems": [...]} (one object per
//     element: "Id", "Xo", "Yo", "XYCount", for line and area elements "isTxt" and the
//     vertices "Points" [{"x", "y"}, ...] relative to the origin, "bCol" and "bgCol", -1 for a
//     colour that stays) and writes each element's origin, vertices and colours: scheme rows
//     into scheme_rows (XY as single-precision pairs), texts (isTxt) into texts (their four
//     corners). Answers 0 when everything was written, 1 when the text or an element is not
//     valid or names no element; then nothing is written.
// The session must be writable with full access to "fn_Edit", and every element must belong
// to a model open to its role; otherwise the call is refused and nothing is written.

#include "gate/Gate.h"
#include "handlers/Handlers.h"
#include "gate/Models.h"
#include "storage/Storage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtEndian>

#include <cmath>
#include <limits>
#include <optional>

namespace {

using T = TValueType;

constexpr int kSaved = 0;
constexpr int kFailed = 1;
// More vertices than a scheme element ever has: an element beyond it is not valid.
constexpr int kMaxPoints = 1000000;
constexpr int kTextCorners = 4;

// An element that names no stored element: the whole save is undone.
struct EElementMissing
{};

struct TElem
{
    int Id = 0;
    double Xo = 0;
    double Yo = 0;
    bool HasVertices = false; // a line or area element
    bool IsTxt = false;
    QList<QPair<double, double>> Points;
    qint64 BCol = -1;
    qint64 BgCol = -1;
};

std::optional<double> Number(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return std::nullopt;
    return v.toDouble();
}

// A whole number within [low, high].
std::optional<qint64> Whole(const QJsonObject& o, const QString& key, double low, double high)
{
    const std::optional<double> v = Number(o, key);
    if (!v || *v != std::trunc(*v) || *v < low || *v > high)
        return std::nullopt;
    return qint64(*v);
}

std::optional<TElem> ParseElem(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    TElem e;
    const auto id = Whole(o, QStringLiteral("Id"), 1, std::numeric_limits<int>::max());
    const auto xo = Number(o, QStringLiteral("Xo"));
    const auto yo = Number(o, QStringLiteral("Yo"));
    const auto count = Whole(o, QStringLiteral("XYCount"), 0, kMaxPoints);
    // Colours are 32-bit values, signed or not; -1 leaves the stored one.
    constexpr double kColLow = std::numeric_limits<qint32>::min();
    constexpr double kColHigh = std::numeric_limits<quint32>::max();
    const auto bCol = Whole(o, QStringLiteral("bCol"), kColLow, kColHigh);
    const auto bgCol = Whole(o, QStringLiteral("bgCol"), kColLow, kColHigh);
    if (!id || !xo || !yo || !count || !bCol || !bgCol)
        return std::nullopt;
    e.Id = int(*id);
    e.Xo = *xo;
    e.Yo = *yo;
    e.BCol = *bCol;
    e.BgCol = *bgCol;
    if (o.contains(QStringLiteral("isTxt"))) {
        if (!o.value(QStringLiteral("isTxt")).isBool())
            return std::nullopt;
        e.HasVertices = true;
        e.IsTxt = o.value(QStringLiteral("isTxt")).toBool();
    }
    const QJsonValue points = o.value(QStringLiteral("Points"));
    if (!points.isUndefined()) {
        if (!e.HasVertices || !points.isArray())
            return std::nullopt;
        for (const QJsonValue p : points.toArray()) {
            if (!p.isObject())
                return std::nullopt;
            const auto x = Number(p.toObject(), QStringLiteral("x"));
            const auto y = Number(p.toObject(), QStringLiteral("y"));
            if (!x || !y)
                return std::nullopt;
            e.Points.append({*x, *y});
        }
    }
    // Only line and area elements carry vertices, and they carry as many as they count.
    if (e.Points.size() != *count || (!e.HasVertices && *count != 0))
        return std::nullopt;
    if (e.IsTxt && e.Points.size() != kTextCorners)
        return std::nullopt;
    return e;
}

QByteArray VertexBlob(const QList<QPair<double, double>>& points)
{
    QByteArray blob;
    blob.reserve(points.size() * 8);
    for (const auto& [x, y] : points) {
        char v[8];
        qToLittleEndian<float>(float(x), v);
        qToLittleEndian<float>(float(y), v + 4);
        blob.append(v, 8);
    }
    return blob;
}

// The model an element belongs to; 0 when there is no such element.
int ModelOf(TCallContext& c, const TElem& e)
{
    const QString sql = e.IsTxt ? QStringLiteral("SELECT IdObject FROM texts WHERE Id = ?")
                                : QStringLiteral("SELECT IdObject FROM scheme_rows WHERE Id = ?");
    QSqlQuery q = c.Db.Exec(sql, {e.Id});
    return q.next() ? q.value(0).toInt() : 0;
}

void WriteText(TCallContext& c, const TElem& e)
{
    QVariantList params = {e.Xo, e.Yo};
    for (const auto& [x, y] : e.Points)
        params << x << y;
    params << e.Id;
    c.Db.Exec(QStringLiteral("UPDATE texts SET X = ?, Y = ?, X0 = ?, Y0 = ?, X1 = ?, Y1 = ?, X2 = ?, Y2 = ?, "
                             "X3 = ?, Y3 = ? WHERE Id = ?"),
        params);
}

void WriteRow(TCallContext& c, const TElem& e)
{
    QStringList sets = {QStringLiteral("Xo = ?"), QStringLiteral("Yo = ?")};
    QVariantList params = {e.Xo, e.Yo};
    if (e.HasVertices) {
        sets << QStringLiteral("XY = ?") << QStringLiteral("XYCount = ?");
        params << VertexBlob(e.Points) << int(e.Points.size());
    }
    // Stored as the 32-bit colour integer the client reads back.
    if (e.BCol != -1) {
        sets << QStringLiteral("ColorBorder = ?");
        params << qint32(quint32(e.BCol));
    }
    if (e.BgCol != -1) {
        sets << QStringLiteral("Color = ?");
        params << qint32(quint32(e.BgCol));
    }
    params << e.Id;
    c.Db.Exec(QStringLiteral("UPDATE scheme_rows SET %1 WHERE Id = ?").arg(sets.join(QStringLiteral(", "))), params);
}

// The elements of SaveElements' text; nothing when the text is no list of elements (answered
// kFailed), an empty list when it names none.
std::optional<QList<TElem>> ParseElems(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonValue elems = doc.object().value(QStringLiteral("Elems"));
    if (elems.isUndefined())
        return QList<TElem> {};
    if (!elems.isArray())
        return std::nullopt;
    QList<TElem> parsed;
    for (const QJsonValue v : elems.toArray()) {
        const std::optional<TElem> e = ParseElem(v);
        if (!e)
            return std::nullopt;
        parsed.append(*e);
    }
    return parsed;
}

// Moving and redrawing is the scheme editor's work in each model an element of the list lies in.
void SaveElementsGate(TCallContext& c)
{
    const std::optional<QList<TElem>> parsed = ParseElems(c.Str(0));
    QSet<int> models;
    if (parsed)
        for (const TElem& e : *parsed)
            if (const int model = ModelOf(c, e); model > 0)
                models.insert(model);
    if (models.isEmpty())
        c.WritesNothing = true;
    for (int model : std::as_const(models))
        GateWrite(c, model, 0, TSchemeWrite::Editor);
}

TRemoteValue SaveElements(TCallContext& c)
{
    const std::optional<QList<TElem>> elems = ParseElems(c.Str(0));
    if (!elems)
        return TRemoteValue::Int32(kFailed);
    const QList<TElem>& parsed = *elems;
    try {
        return InTransaction(c.Db, [&] {
            for (const TElem& e : parsed) {
                // The gate passed every model the list names.
                if (ModelOf(c, e) <= 0)
                    throw EElementMissing();
                if (e.IsTxt)
                    WriteText(c, e);
                else
                    WriteRow(c, e);
            }
            return TRemoteValue::Int32(kSaved);
        });
    } catch (const EElementMissing&) {
        return TRemoteValue::Int32(kFailed);
    }
}

// MoveSchemElems(0, 0, var target, "(id,...)", mode): mode 0 puts the listed elements of the
// target contour's model into that contour, mode 1 puts those of the session's model that
// belong to a network into the network type target. Texts are not scheme rows and stay.
// The model that MoveSchemElems writes: the target contour's (mode 0) or the session's (mode 1).
int MoveTargetModel(TCallContext& c)
{
    const int target = c.Int(2);
    const int mode = c.Int(4);
    if (mode == 0) {
        QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT IdObject FROM konturs WHERE Id = ?"), {target});
        if (!q.next())
            throw EHandlerError(QStringLiteral("Контур %1 не найден").arg(target));
        return q.value(0).toInt();
    }
    if (mode == 1)
        return SessionModel(c);
    throw EHandlerError(QStringLiteral("MoveSchemElems: неизвестный режим %1").arg(mode));
}

// Moving elements into a contour or a network is governed by a rule of its own.
void MoveSchemElemsGate(TCallContext& c)
{
    GateModelWrite(c, MoveTargetModel(c),
        c.Int(4) == 0 ? QStringLiteral("Dat_Elems_GroupToKontur") : QStringLiteral("Dat_Elems_GroupToNetwork"));
}

TRemoteValue MoveSchemElems(TCallContext& c)
{
    const int target = c.Int(2);
    const int mode = c.Int(4);
    const std::optional<QList<int>> ids = ParseIdList(c.Str(3));
    if (!ids || ids->isEmpty())
        throw EHandlerError(QStringLiteral("MoveSchemElems: неверный список элементов"));
    const int model = MoveTargetModel(c);
    const QString set = mode == 0 ? QStringLiteral("IdKontur = ?") : QStringLiteral("IdNetwork = ?");
    if (mode == 1 && !c.Db.Exec(QStringLiteral("SELECT 1 FROM network_types WHERE Id = ?"), {target}).next())
        throw EHandlerError(QStringLiteral("Тип сети %1 не найден").arg(target));
    InTransaction(c.Db, [&] {
        // SQLite limits the parameters of one statement; a selection may be large.
        constexpr int kChunk = 500;
        for (int from = 0; from < ids->size(); from += kChunk) {
            const QList<int> part = ids->mid(from, kChunk);
            QStringList marks;
            QVariantList params = {target, model};
            for (int id : part) {
                marks.append(QStringLiteral("?"));
                params.append(id);
            }
            c.Db.Exec(QStringLiteral("UPDATE scheme_rows SET %1 WHERE IdObject = ? AND Id IN (%2)%3")
                          .arg(set, marks.join(QLatin1Char(',')),
                              mode == 1 ? QStringLiteral(" AND IdNetwork > 0") : QString()),
                params);
        }
        return 0;
    });
    return {};
}

} // namespace

void RegisterElemsHandlers(THandlerTable& t)
{
    t.Add(QStringLiteral("MoveSchemElems"),
        {In(T::Int32), In(T::Int32), Ref(T::Int32), In(T::WideString), In(T::Int32)},
        WritesModelRows(MoveSchemElemsGate), MoveSchemElems,
        QStringLiteral("selected elements into a contour (mode 0) or a network type (mode 1)"));
    t.Add(QStringLiteral("SaveElements"), {Ref(T::WideString), In(T::Int32)}, WritesModelRows(SaveElementsGate),
        SaveElements,
        QStringLiteral("moved elements (JSON text): origin, vertices, colours, a text's corners; answers 0, or 1 when "
                       "nothing was written"));
}
