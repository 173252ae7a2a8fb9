// Layers of a model and the user's layer settings:
//   Layers(var model, var layer, op, text, 0, locked, visible, '')
//     1  lists the model's layers in dspDop ("Id", "Cap", "IsVisible",
//        "IsLocked", 1 for true); the user's stored settings override the
//        layer's own flags
//     2  adds a layer with the caption and flags; answers its id
//     4  stores a layer's caption and flags
//     5  deletes a layer: 0 deleted, 1 the base layer, 2 it holds elements,
//        10 the query failed
//     11 (model 0) the user's settings row in dspDop ("UserId", "Layers"),
//        written back by apply
//     12 moves scheme elements "(id,id,...)" of the model into the layer
//     13 moves texts likewise
// Writes are refused in a read-only session; adding, changing and deleting
// layers need the access rule "Layers" = 2, moving elements "fn_Edit" = 2.

#include "storage/Apply.h"
#include "gate/Gate.h"
#include "handlers/Handlers.h"
#include "gate/Models.h"
#include "storage/Storage.h"

#include <QRegularExpression>
#include <QtEndian>

namespace {

using T = TValueType;

const QString kMethod = QStringLiteral("Layers");

void RequireLayer(TCallContext& c, int model, int layer)
{
    if (!c.Db.Exec(QStringLiteral("SELECT 1 FROM layers WHERE IdObject = ? AND Id = ?"), {model, layer}).next())
        throw EHandlerError(QStringLiteral("Layers: слой %1 не найден").arg(layer));
}

// 1 or 0 from a flag the client sends as a number or a boolean.
int Flag(TCallContext& c, int i)
{
    return c.Args.value(i).ToInt() != 0 ? 1 : 0;
}

QByteArray UserBlob(TCallContext& c, int user)
{
    QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT Layers FROM user_layers WHERE UserId = ?"), {user});
    return q.next() ? q.value(0).toByteArray() : QByteArray();
}

TRemoteValue List(TCallContext& c, int user, int model)
{
    RequireModel(c, model);
    const QList<TFieldDef> fields = {TFieldDef {QStringLiteral("Id"), T::Int32, 0, false},
        TFieldDef {QStringLiteral("Cap"), T::WideString, 255, false},
        TFieldDef {QStringLiteral("IsVisible"), T::Int32, 0, false},
        TFieldDef {QStringLiteral("IsLocked"), T::Int32, 0, false}};
    TDataPacket rows = c.Db.Select(QStringLiteral("SELECT Id, Caption AS Cap, IsVisible, IsLocked FROM layers "
                                                  "WHERE IdObject = ? ORDER BY Id"),
        {model}, fields);
    // The user's entries of this model, 10 bytes each; a short tail is ignored.
    const QByteArray blob = UserBlob(c, user);
    const auto* p = reinterpret_cast<const uchar*>(blob.constData());
    for (qsizetype pos = 0; pos + 10 <= blob.size(); pos += 10) {
        if (qFromLittleEndian<qint32>(p + pos) != model)
            continue;
        const int layer = qFromLittleEndian<qint32>(p + pos + 4);
        for (TRow& r : rows.Rows)
            if (r.value(0).toInt() == layer) {
                r[2] = p[pos + 8] ? 1 : 0;
                r[3] = p[pos + 9] ? 1 : 0;
            }
    }
    c.Prepare(QStringLiteral("dspDop"), TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

TRemoteValue Add(TCallContext& c, int model)
{
    RequireModel(c, model);
    return InTransaction(c.Db, [&] {
        QSqlQuery q =
            c.Db.Exec(QStringLiteral("SELECT COALESCE(MAX(Id), 0) + 1 FROM layers WHERE IdObject = ?"), {model});
        const int id = q.next() ? q.value(0).toInt() : 1;
        c.Db.Exec(
            QStringLiteral("INSERT INTO layers (IdObject, Id, Caption, IsLocked, IsVisible) VALUES (?, ?, ?, ?, ?)"),
            {model, id, c.Str(3), Flag(c, 5), Flag(c, 6)});
        return TRemoteValue(id);
    });
}

TRemoteValue Store(TCallContext& c, int model, int layer)
{
    RequireModel(c, model);
    RequireLayer(c, model, layer);
    c.Db.Exec(QStringLiteral("UPDATE layers SET Caption = COALESCE(?, ''), IsLocked = ?, IsVisible = ? "
                             "WHERE IdObject = ? AND Id = ?"),
        {c.Str(3), Flag(c, 5), Flag(c, 6), model, layer});
    return {};
}

TRemoteValue Delete(TCallContext& c, int model, int layer)
{
    RequireModel(c, model);
    RequireLayer(c, model, layer);
    try {
        return InTransaction(c.Db, [&] {
            if (c.Db.Exec(QStringLiteral("SELECT 1 FROM layers WHERE IdObject = ? AND Id = ? AND IsBase <> 0"),
                        {model, layer})
                    .next())
                return TRemoteValue(1);
            if (c.Db.Exec(QStringLiteral("SELECT 1 FROM scheme_rows WHERE IdObject = ? AND IdLayer = ? "
                                         "UNION ALL SELECT 1 FROM texts WHERE IdObject = ? AND IdLayer = ? LIMIT 1"),
                        {model, layer, model, layer})
                    .next())
                return TRemoteValue(2);
            c.Db.Exec(QStringLiteral("DELETE FROM layers WHERE IdObject = ? AND Id = ?"), {model, layer});
            return TRemoteValue(0);
        });
    } catch (const EStorageError&) {
        return TRemoteValue(10);
    }
}

TRemoteValue Settings(TCallContext& c, int user)
{
    // The row is made on first use so that apply has one to update; a
    // read-only session gets an empty value and cannot write it back.
    if (!c.WritesNothing)
        c.Db.Exec(QStringLiteral("INSERT OR IGNORE INTO user_layers (UserId, Layers) VALUES (?, X'')"), {user});
    const QList<TFieldDef> fields = {TFieldDef {QStringLiteral("UserId"), T::Int32, 0, true},
        TFieldDef {QStringLiteral("Layers"), T::Bytes, 0, false}};
    TPreparedProvider p =
        EditOnlyRow(c.Db.Select(QStringLiteral("SELECT u.Id AS UserId, COALESCE(l.Layers, X'') AS Layers FROM users u "
                                               "LEFT JOIN user_layers l ON l.UserId = u.Id WHERE u.Id = ?"),
                        {user}, fields),
            QStringLiteral("user_layers"), QStringLiteral("UserId"), {QStringLiteral("UserId")});
    p.Scope = {{QStringLiteral("UserId"), user}};
    c.Prepare(QStringLiteral("dspDop"), std::move(p));
    return {};
}

// "(12,40,41)" -> ids; anything else is refused.
QVariantList ParseIds(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\((\\d+(,\\d+)*)\\)$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        throw EHandlerError(QStringLiteral("Layers: неверный список элементов"));
    QVariantList ids;
    for (const QString& s : m.captured(1).split(QLatin1Char(','))) {
        bool ok = false;
        const int id = s.toInt(&ok);
        if (!ok)
            throw EHandlerError(QStringLiteral("Layers: неверный список элементов"));
        ids.append(id);
    }
    return ids;
}

TRemoteValue Move(TCallContext& c, int model, int layer, const QString& table)
{
    RequireModel(c, model);
    RequireLayer(c, model, layer);
    const QVariantList ids = ParseIds(c.Str(3));
    InTransaction(c.Db, [&] {
        // SQLite limits the parameters of one statement; a selection may be large.
        constexpr int kChunk = 500;
        for (int from = 0; from < ids.size(); from += kChunk) {
            const QVariantList part = ids.mid(from, kChunk);
            QStringList marks;
            for (int i = 0; i < part.size(); ++i)
                marks.append(QStringLiteral("?"));
            QVariantList params = {layer, model};
            params += part;
            c.Db.Exec(QStringLiteral("UPDATE %1 SET IdLayer = ? WHERE IdObject = ? AND Id IN (%2)")
                          .arg(QuoteIdent(table), marks.join(QLatin1Char(','))),
                params);
        }
        return 0;
    });
    return {};
}

// The arguments every operation takes.
int Model(TCallContext& c)
{
    return c.Int(0);
}
int Layer(TCallContext& c)
{
    return c.Int(1);
}

// A model's layers are its rows under the rule "Layers"; putting elements on a layer is the
// scheme editor's work.
void LayerGate(TCallContext& c)
{
    GateModelWrite(c, Model(c), kMethod);
}
void MoveGate(TCallContext& c)
{
    GateWrite(c, Model(c), 0, TSchemeWrite::Editor);
}

} // namespace

int AddBaseLayer(TStorage& db, int model)
{
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO layers (IdObject, Id, Caption, IsBase) VALUES (?, 1, ?, 1)"),
        {model, QStringLiteral("Базовый слой")});
    db.Exec(QStringLiteral("UPDATE scheme_rows SET IdLayer = 1 WHERE IdObject = ? AND IdLayer = 0"), {model});
    db.Exec(QStringLiteral("UPDATE texts SET IdLayer = 1 WHERE IdObject = ? AND IdLayer = 0"), {model});
    return 1;
}

void CopyModelLayers(TStorage& db, int from, int to)
{
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO layers (IdObject, Id, Caption, IsBase, IsVisible, IsLocked) "
                           "SELECT ?, Id, Caption, IsBase, IsVisible, IsLocked FROM layers WHERE IdObject = ?"),
        {to, from});
}

// The client calls these through src/shell/ServerCalls.h (the layer calls).
void RegisterLayerHandlers(THandlerTable& t)
{
    // Layers(var model, var layer, op, text, 0, locked, visible, ''); the flags
    // come as numbers or booleans.
    const QList<TParamSpec> args = {InOrRef(T::Int32), InOrRef(T::Int32), In(T::Int32), In(T::WideString), In(T::Int32),
        InEither(T::Int32, T::Bool16), InEither(T::Int32, T::Bool16), In(T::WideString)};
    t.Add(
        kMethod, {1}, args, Reads(), [](TCallContext& c) { return List(c, c.Session.UserId(), Model(c)); },
        QStringLiteral("a model's layers in `dspDop` (`Id`, `Cap`, `IsVisible`, `IsLocked`), the user's settings over "
                       "the layers' own flags"));
    t.Add(
        kMethod, {2}, args, WritesModelRows(LayerGate), [](TCallContext& c) { return Add(c, Model(c)); },
        QStringLiteral("adds a layer with the caption and flags; its id"));
    t.Add(
        kMethod, {4}, args, WritesModelRows(LayerGate), [](TCallContext& c) { return Store(c, Model(c), Layer(c)); },
        QStringLiteral("stores a layer's caption and flags"));
    t.Add(
        kMethod, {5}, args, WritesModelRows(LayerGate), [](TCallContext& c) { return Delete(c, Model(c), Layer(c)); },
        QStringLiteral("deletes a layer: 0; 1 the base layer, 2 it holds elements, 10 failed"));
    t.Add(
        kMethod, {11}, args, OpensOwnSettings(), [](TCallContext& c) { return Settings(c, c.Session.UserId()); },
        QStringLiteral("the user's layer settings row in `dspDop` (`UserId`, `Layers`), written back by apply"));
    t.Add(
        kMethod, {12}, args, WritesModelRows(MoveGate),
        [](TCallContext& c) { return Move(c, Model(c), Layer(c), QStringLiteral("scheme_rows")); },
        QStringLiteral("moves the scheme elements \"(id,id,...)\" of the model into the layer"));
    t.Add(
        kMethod, {13}, args, WritesModelRows(MoveGate),
        [](TCallContext& c) { return Move(c, Model(c), Layer(c), QStringLiteral("texts")); },
        QStringLiteral("moves the texts \"(id,id,...)\" of the model into the layer"));
}
