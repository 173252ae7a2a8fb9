// Network models (objects and their variants, one tree in table models), the
// towns and network types of the model dialog, and the contours of a model
// (table konturs).
//
// Who may see what: a model or contour with AccessScope 2 is open to every
// role, otherwise to the role that created it. The role is always the
// session's own; the role the client states in its arguments is not trusted.
// Writes need a session that is not read-only and full access (2) to the
// rule of the operation; base objects also need the user's CanEditBase.

#include "gate/Gate.h"
#include "handlers/Handlers.h"
#include "handlers/HookState.h"
#include "gate/Models.h"
#include "storage/Storage.h"

namespace {

using T = TValueType;

// Results the model dialog reads.
constexpr int kNameExists = -1;
constexpr int kForbidden = -1;
constexpr int kHasDescendants = -2;

struct TModelRow
{
    int Id = 0;
    int IdFrom = 0;
    bool IsNoDelete = false;
};

// The model when the session's role sees it.
std::optional<TModelRow> VisibleModel(TCallContext& c, int id)
{
    QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT m.Id, m.IdFrom, m.IsNoDelete FROM models m WHERE m.Id = ? AND ") +
            ModelOpenToRoleSql(QStringLiteral("m")),
        {id, c.Session.RoleId()});
    if (!q.next())
        return std::nullopt;
    return TModelRow {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toLongLong() != 0};
}

// Whether candidate is node itself or lies below it in the tree of the table
// (models or konturs, both with Id and IdFrom).
bool InSubtree(TStorage& db, const QString& table, int node, int candidate)
{
    QSqlQuery q = db.Exec(
        QStringLiteral("WITH RECURSIVE sub(Id) AS (SELECT ? UNION SELECT t.Id FROM %1 t JOIN sub ON t.IdFrom = sub.Id) "
                       "SELECT 1 FROM sub WHERE Id = ?")
            .arg(QuoteIdent(table)),
        {node, candidate});
    return q.next();
}

int AccessScope(TCallContext& c, int scope, const QString& accRule)
{
    if (scope < 0 || scope > 2)
        throw EHandlerError(QStringLiteral("Неверная область доступа %1").arg(scope));
    if (scope > 0 && RoleAccess(c.Db, c.Session.RoleId(), accRule) != 2)
        throw EHandlerError(QStringLiteral("Открывать доступ другим ролям запрещено (\"%1\")").arg(accRule));
    return scope;
}

QString RequireCaption(const QString& caption)
{
    if (caption.trimmed().isEmpty())
        throw EHandlerError(QStringLiteral("Не задано наименование"));
    return caption;
}

// ---- DB_Objects(var id, town or var parent, access item or true, name, note or role text, no-delete flag, op)

TRemoteValue ListModels(TCallContext& c, bool tree)
{
    const QList<TFieldDef> fields = tree
        ? TableFields(QStringLiteral("models"),
              {QStringLiteral("Id"), QStringLiteral("IdFrom"), QStringLiteral("Caption"), QStringLiteral("Atribut"),
                  QStringLiteral("IdCity")},
              {QStringLiteral("Id")})
        : TableFields(
              QStringLiteral("models"), {QStringLiteral("Id"), QStringLiteral("Caption")}, {QStringLiteral("Id")});
    // Ascending parent order: the dialog finds the children by a binary search.
    TDataPacket rows =
        c.Db.Select(QStringLiteral("SELECT %1 FROM models m WHERE %2 ORDER BY m.IdFrom, m.Id")
                        .arg(ColumnList(fields, QStringLiteral("m")), ModelOpenToRoleSql(QStringLiteral("m"))),
            {c.Session.RoleId()}, fields);
    c.Prepare(QStringLiteral("dspPotrSystem"), TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

TRemoteValue OneModel(TCallContext& c)
{
    const QList<TFieldDef> fields = TableFields(QStringLiteral("models"),
        {QStringLiteral("Caption"), QStringLiteral("DopInfo"), QStringLiteral("IsNoDelete"), QStringLiteral("IdCity")});
    TDataPacket rows =
        c.Db.Select(QStringLiteral("SELECT %1 FROM models m WHERE m.Id = ? AND %2")
                        .arg(ColumnList(fields, QStringLiteral("m")), ModelOpenToRoleSql(QStringLiteral("m"))),
            {c.Int(0), c.Session.RoleId()}, fields);
    c.Prepare(QStringLiteral("dspDop"), TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

// The models' own list lies in no model: a new base object, a model's record changed and a model
// moved in the tree are written under the rules of the list (the operation's rule, the model
// open to the role and CanEditBase where a base object is made, changed, or moved or made by a
// move), each gate refusing as its operation always has.
void NewBaseModelGate(TCallContext& c)
{
    RequireWritable(c);
    RequireAccess(c, QStringLiteral("Dat_Obj_New"), QStringLiteral("Новый объект"));
    if (!UserCanEditBase(c.Db, c.Session.UserId()))
        throw EHandlerError(QStringLiteral("Создание базовых объектов запрещено"));
    AccessScope(c, c.Int(2), QStringLiteral("Dat_Obj_Acc"));
}

TRemoteValue NewBaseModel(TCallContext& c)
{
    TNewModel m;
    m.Caption = RequireCaption(c.Str(3));
    m.IdCity = c.Int(1);
    m.AccessScope = c.Int(2); // the gate has checked it
    m.IdRole = c.Session.RoleId();
    m.DopInfo = c.Str(4);
    m.IsNoDelete = c.Bool(5);
    return InTransaction(c.Db, [&] {
        if (ModelNameExists(c.Db, m.Caption))
            return TRemoteValue::Int32(kNameExists);
        const int model = InsertModel(c.Db, m);
        // Every model has its base layer, where its first elements go.
        AddBaseLayer(c.Db, model);
        return TRemoteValue::Int32(model);
    });
}

void EditModelGate(TCallContext& c)
{
    RequireWritable(c);
    RequireAccess(c, QStringLiteral("Dat_Obj_Edit"), QStringLiteral("Редактирование объекта"));
    const std::optional<TModelRow> node = VisibleModel(c, c.Int(0));
    if (!node)
        throw EHandlerError(QStringLiteral("Объект/вариант %1 не найден").arg(c.Int(0)));
    if (node->IdFrom == 0 && !UserCanEditBase(c.Db, c.Session.UserId()))
        throw EHandlerError(QStringLiteral("Редактирование базовых объектов запрещено"));
}

TRemoteValue EditModel(TCallContext& c)
{
    const int id = c.Int(0); // open to the role, as the gate found
    const QString caption = RequireCaption(c.Str(3));
    return InTransaction(c.Db, [&] {
        if (ModelNameExists(c.Db, caption, id))
            return TRemoteValue::Int32(kNameExists);
        c.Db.Exec(
            QStringLiteral(
                "UPDATE models SET Caption = ?, IdCity = ?, DopInfo = COALESCE(?, ''), IsNoDelete = ? WHERE Id = ?"),
            {caption, c.Int(1), c.Str(4), c.Bool(5) ? 1 : 0, id});
        return TRemoteValue::Int32(id);
    });
}

// A move the role may not make answers -1 as one the tree forbids: the gate finds that it writes
// nothing.
void MoveModelGate(TCallContext& c)
{
    RequireWritable(c);
    const std::optional<TModelRow> node = VisibleModel(c, c.Int(0));
    const int parent = c.Int(1);
    const bool may = RoleAccess(c.Db, c.Session.RoleId(), QStringLiteral("Dat_Obj_Edit")) == 2 && node &&
        (parent <= 0 || VisibleModel(c, parent)) &&
        ((node->IdFrom != 0 && parent != 0) || UserCanEditBase(c.Db, c.Session.UserId()));
    c.WritesNothing = !may;
}

TRemoteValue MoveModel(TCallContext& c)
{
    const int id = c.Int(0);
    const int parent = c.Int(1);
    if (c.WritesNothing || parent < 0)
        return TRemoteValue::Int32(kForbidden);
    if (parent > 0 && InSubtree(c.Db, QStringLiteral("models"), id, parent))
        return TRemoteValue::Int32(kForbidden);
    c.Db.Exec(QStringLiteral("UPDATE models SET IdFrom = ? WHERE Id = ?"), {parent, id});
    return TRemoteValue::Int32(0);
}

// ---- MakeNewObjectByKontur / MakeNewObjectByIstok(var parent, name, access
// item, note, copy item, var contour or source, no-delete flag, town, var network list)

// Rows copied per transaction of a variant copy: each is short enough that
// another session's write waits for it unnoticed.
constexpr int kCopyStepRows = 2000;

// Runs off the event loop on a writing connection of its own (c.Db). The
// parent is read from one unchanging state of the file; the variant stays
// hidden (Making) until its last step commits, and a copy that fails removes
// what it wrote.
TRemoteValue CopyVariantInSteps(TCallContext& c, TNewModel m, const TCopySpec& what)
{
    TStorage parentState;
    QString error;
    if (!parentState.OpenReader(c.Db.File(), error))
        throw EStorageError(error);
    parentState.Begin();
    m.Making = true;
    TVariantCopy copy(parentState, c.Db, m, what);
    const int variant = InTransaction(c.Db, [&] {
        if (ModelNameExists(c.Db, m.Caption))
            return 0;
        if (!c.Db.Exec(QStringLiteral("SELECT 1 FROM models WHERE Id = ? AND Making = 0"), {m.Parent}).next())
            throw EHandlerError(QStringLiteral("Объект/вариант %1 не найден").arg(m.Parent));
        return copy.Start();
    });
    if (variant == 0)
        return TRemoteValue::Int32(kNameExists);
    try {
        bool more = true;
        while (more) {
            more = InTransaction(c.Db, [&] { return copy.Next(kCopyStepRows); });
            if (c.Server.Gate().Pass())
                throw EHandlerError(QStringLiteral("%1: отказано сервером").arg(c.Method));
        }
        InTransaction(c.Db, [&] {
            // The variant's elements keep their layers.
            CopyModelLayers(c.Db, m.Parent, variant);
            c.Db.Exec(QStringLiteral("UPDATE models SET Making = 0 WHERE Id = ?"), {variant});
            return variant;
        });
    } catch (...) {
        try {
            InTransaction(c.Db, [&] {
                DeleteModelRows(c.Db, variant);
                return 0;
            });
        } catch (const std::exception&) {
            // Still marked as being made: the next start removes it.
        }
        throw;
    }
    return TRemoteValue::Int32(variant);
}

// A variant is a new model made from a model the role sees, under "Dat_Obj_Versions" (the access
// item it is given checked as well).
void NewVariantGate(TCallContext& c)
{
    RequireWritable(c);
    RequireAccess(c, QStringLiteral("Dat_Obj_Versions"), QStringLiteral("Новый вариант"));
    AccessScope(c, c.Int(2), QStringLiteral("Dat_Obj_Acc"));
}

TRemoteValue MakeVariant(TCallContext& c, bool byIstok)
{
    const std::optional<TModelRow> parent = VisibleModel(c, c.Int(0));
    if (!parent)
        throw EHandlerError(QStringLiteral("Объект/вариант %1 не найден").arg(c.Int(0)));
    TNewModel m;
    m.Parent = parent->Id;
    m.Caption = RequireCaption(c.Str(1));
    m.AccessScope = c.Int(2); // the gate has checked it
    m.IdRole = c.Session.RoleId();
    m.DopInfo = c.Str(3);
    m.IsNoDelete = c.Bool(6);
    m.IdCity = c.Int(7);
    TCopySpec what;
    what.CopyItem = c.Int(4);
    const bool itemFits =
        byIstok ? (what.CopyItem == 3 || what.CopyItem == 4) : (what.CopyItem >= 0 && what.CopyItem <= 2);
    if (!itemFits)
        throw EHandlerError(QStringLiteral("%1: неверный способ копирования %2").arg(c.Method).arg(what.CopyItem));
    (byIstok ? what.Istok : what.Kontur) = c.Int(5);
    const std::optional<QList<int>> networks = ParseIdList(c.Str(8));
    if (!networks)
        throw EHandlerError(QStringLiteral("%1: неверный список типов сетей").arg(c.Method));
    if (networks->isEmpty())
        throw EHandlerError(QStringLiteral("Не отмечено ни одного типа сети!"));
    what.Networks = *networks;
    // A large model takes long to copy: the copy goes on off the event loop in
    // short transactions, other sessions being answered in between.
    c.ContinueInBackground([m, what](TCallContext& w) { return CopyVariantInSteps(w, m, what); });
    return {};
}

TRemoteValue MakeNewObjectByKontur(TCallContext& c)
{
    return MakeVariant(c, false);
}
TRemoteValue MakeNewObjectByIstok(TCallContext& c)
{
    return MakeVariant(c, true);
}

// DeleteObject(var id): -1 forbidden, -2 the node has descendants. Deleting a model deletes its
// rows: the whole gate under "Dat_Obj_Del" on a model that is not kept from deletion; a model the
// session may not delete answers -1 with nothing written.
void DeleteObjectGate(TCallContext& c)
{
    RequireWritable(c);
    const std::optional<TModelRow> node = VisibleModel(c, c.Int(0));
    if (node && !node->IsNoDelete && ModelWriteRefusal(c, node->Id, QStringLiteral("Dat_Obj_Del")).isEmpty())
        c.ModelWriteGated = true;
    else
        c.WritesNothing = true;
}

TRemoteValue DeleteObject(TCallContext& c)
{
    if (!c.ModelWriteGated)
        return TRemoteValue::Int32(kForbidden);
    const int id = c.Int(0);
    if (c.Db.Exec(QStringLiteral("SELECT 1 FROM models WHERE IdFrom = ?"), {id}).next())
        return TRemoteValue::Int32(kHasDescendants);
    return InTransaction(c.Db, [&] {
        DeleteModelRows(c.Db, id);
        return TRemoteValue::Int32(0);
    });
}

// The directory window reads the sign as cSign and the remark; the other callers Sign.
TRemoteValue NetWorkTypes(TCallContext& c)
{
    c.RequireUser();
    if (c.Int(1) != 0)
        throw EHandlerError(QStringLiteral("%1: неизвестная операция %2").arg(c.Method).arg(c.Int(1)));
    QList<TFieldDef> fields = TableFields(QStringLiteral("network_types"),
        {QStringLiteral("Id"), QStringLiteral("Caption"), QStringLiteral("IdBase"), QStringLiteral("Sign")},
        {QStringLiteral("Id")});
    fields << TFieldDef {QStringLiteral("cSign"), TValueType::WideString, 10, false};
    c.Prepare(QStringLiteral("dspDop"),
        TPreparedProvider::ReadOnly(c.Db.Select(
            QStringLiteral("SELECT n.Id, n.Caption, n.IdBase, n.Sign, n.Sign AS cSign%1 FROM network_types n ORDER BY "
                           "n.Id")
                .arg(DirectoryExtraColumns(QStringLiteral("NetWorkTypes"), QStringLiteral("n.Id"))),
            {}, fields + DirectoryExtraFields(QStringLiteral("NetWorkTypes")))));
    return {};
}

// ---- Konturs(var model, contour or var contour, parent or var parent, caption, var role, op, mode)

bool KonturOfModel(TStorage& db, int model, int kontur)
{
    return db.Exec(QStringLiteral("SELECT 1 FROM konturs WHERE Id = ? AND IdObject = ?"), {kontur, model}).next();
}

int RequireKontur(TCallContext& c, int model, int kontur)
{
    if (!KonturOfModel(c.Db, model, kontur))
        throw EHandlerError(QStringLiteral("Контур %1 не найден в объекте %2").arg(kontur).arg(model));
    return kontur;
}

int RequireParentKontur(TCallContext& c, int model, int parent)
{
    if (parent != 0)
        RequireKontur(c, model, parent);
    return parent;
}

// The contour list: "IdKon" is the id when the role may work in the contour,
// minus the id when not. Ascending parent order, as the tree's search needs.
TRemoteValue ListKonturs(
    TCallContext& c, int model, const QString& where, const QVariantList& params, const QString& provider)
{
    QList<TFieldDef> fields = TableFields(QStringLiteral("konturs"),
        {QStringLiteral("Id"), QStringLiteral("IdFrom"), QStringLiteral("Caption"), QStringLiteral("IdLayer")},
        {QStringLiteral("Id")});
    fields.insert(2, TFieldDef {QStringLiteral("IdKon"), T::Int32, 0, false});
    QVariantList all = {c.Session.RoleId(), model};
    all += params;
    TDataPacket rows = c.Db.Select(
        QStringLiteral("SELECT k.Id, k.IdFrom, CASE WHEN %1 THEN k.Id ELSE -k.Id END AS IdKon, k.Caption, k.IdLayer "
                       "FROM konturs k WHERE k.IdObject = ? %2 ORDER BY k.IdFrom, k.Id")
            .arg(OpenToRoleSql(QStringLiteral("k")), where),
        all, fields);
    c.Prepare(provider, TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

TRemoteValue KonturDop(TCallContext& c, const QStringList& columns, const QString& sql, const QVariantList& params)
{
    const QList<TFieldDef> fields = TableFields(QStringLiteral("konturs"), columns, {QStringLiteral("Id")});
    c.Prepare(QStringLiteral("dspDop"),
        TPreparedProvider::ReadOnly(c.Db.Select(sql.arg(ColumnList(fields, QStringLiteral("k"))), params, fields)));
    return {};
}

// Every operation's model (checked and made the session's model before the
// operation runs) and contour.
int Model(TCallContext& c)
{
    return c.Int(0);
}
int KonturId(TCallContext& c)
{
    return c.Int(1);
}

TRemoteValue AllKonturs(TCallContext& c)
{
    return ListKonturs(c, Model(c), {}, {}, QStringLiteral("dspPotrSystem"));
}

TRemoteValue ChildKonturs(TCallContext& c)
{
    return ListKonturs(c, Model(c), QStringLiteral("AND k.IdFrom = ?"), {c.Int(2)}, QStringLiteral("dspPotrSystem"));
}

// A model's contours are its rows: a new, renamed, moved or deleted contour passes the whole gate
// under the operation's rule (CanEditBase in a base object too); a read-only session and a role
// without the rule are refused as the operation names them.
const QString kKonturNewRule = QStringLiteral("Dat_Kont_New");
const QString kKonturEditRule = QStringLiteral("Dat_Kont_Edit");
const QString kKonturDeleteRule = QStringLiteral("Dat_Kont_Del");

void KonturGate(TCallContext& c, const QString& rule, const QString& what)
{
    RequireWritable(c);
    RequireAccess(c, rule, what);
    GateModelWrite(c, Model(c), rule);
}

void NewKonturGate(TCallContext& c)
{
    KonturGate(c, kKonturNewRule, QStringLiteral("Новый контур"));
    AccessScope(c, c.Int(6), QStringLiteral("Dat_Kont_New_Acc"));
}

TRemoteValue NewKontur(TCallContext& c)
{
    const int model = Model(c);
    const int parent = RequireParentKontur(c, model, c.Int(2));
    QSqlQuery q = c.Db.Exec(
        QStringLiteral("INSERT INTO konturs (IdObject, IdFrom, Caption, AccessScope, IdRole) VALUES (?, ?, ?, ?, ?)"),
        {model, parent, RequireCaption(c.Str(3)), c.Int(6), c.Session.RoleId()});
    return TRemoteValue::Int32(q.lastInsertId().toInt());
}

TRemoteValue RenameKontur(TCallContext& c)
{
    c.Db.Exec(QStringLiteral("UPDATE konturs SET Caption = ? WHERE Id = ?"),
        {RequireCaption(c.Str(3)), RequireKontur(c, Model(c), KonturId(c))});
    return {};
}

TRemoteValue DeleteKontur(TCallContext& c)
{
    const int model = Model(c);
    const int id = RequireKontur(c, model, KonturId(c));
    // Deleting a contour that still holds elements or contours would leave them nowhere.
    if (c.Db.Exec(QStringLiteral("SELECT 1 FROM scheme_rows WHERE IdObject = ? AND IdKontur = ?"), {model, id}).next())
        throw EHandlerError(QStringLiteral("Данный контур содержит элементы схемы! Удаление не возможно!"));
    if (c.Db.Exec(QStringLiteral("SELECT 1 FROM konturs WHERE IdFrom = ?"), {id}).next())
        throw EHandlerError(QStringLiteral("Данный контур содержит вложенные контура! Удаление невозможно!"));
    c.Db.Exec(QStringLiteral("DELETE FROM konturs WHERE Id = ?"), {id});
    return {};
}

TRemoteValue MoveKontur(TCallContext& c)
{
    const int model = Model(c);
    const int id = RequireKontur(c, model, KonturId(c));
    const int parent = RequireParentKontur(c, model, c.Int(2));
    if (parent != 0 && InSubtree(c.Db, QStringLiteral("konturs"), id, parent))
        throw EHandlerError(
            QStringLiteral("Перемещение в дочерний контур запрещено ввиду нарушения структуры дерева контуров!"));
    c.Db.Exec(QStringLiteral("UPDATE konturs SET IdFrom = ? WHERE Id = ?"), {parent, id});
    return {};
}

TRemoteValue CheckKonturEmpty(TCallContext& c)
{
    const int model = Model(c);
    const int id = KonturId(c);
    if (c.Db.Exec(QStringLiteral("SELECT 1 FROM scheme_rows WHERE IdObject = ? AND IdKontur = ?"), {model, id}).next())
        return TRemoteValue::Int32(1);
    if (c.Db.Exec(QStringLiteral("SELECT 1 FROM konturs WHERE IdFrom = ? AND IdObject = ?"), {id, model}).next())
        return TRemoteValue::Int32(2);
    return TRemoteValue::Int32(0);
}

// Why the session may not set a contour's layer: the contour dialog sets it on a contour it has
// made or changed, so either rule will do, with the rest of the whole gate.
QString KonturLayerRefusal(TCallContext& c, int model)
{
    const QString refusal = ModelWriteRefusal(c, model, kKonturEditRule);
    return refusal.isEmpty() || ModelWriteRefusal(c, model, kKonturNewRule).isEmpty() ? QString() : refusal;
}

// The contour's parameter row; only its layer may be written back.
TRemoteValue KonturParams(TCallContext& c)
{
    const int model = Model(c);
    const int id = KonturId(c);
    RequireKontur(c, model, id);
    const QList<TFieldDef> fields = TableFields(QStringLiteral("konturs"),
        {QStringLiteral("Id"), QStringLiteral("Caption"), QStringLiteral("IdLayer")}, {QStringLiteral("Id")});
    TPreparedProvider p = EditOnlyRow(
        c.Db.Select(QStringLiteral("SELECT %1 FROM konturs WHERE Id = ?").arg(ColumnList(fields)), {id}, fields),
        QStringLiteral("konturs"), QStringLiteral("Id"),
        {QStringLiteral("Id"), QStringLiteral("Caption"), QStringLiteral("IdObject"), QStringLiteral("IdFrom"),
            QStringLiteral("AccessScope"), QStringLiteral("IdRole")});
    p.Scope = {{QStringLiteral("Id"), id}, {QStringLiteral("IdObject"), model}};
    p.Model = model;
    p.WriteRefusal = KonturLayerRefusal(c, model);
    c.Prepare(QStringLiteral("dspSpisok"), std::move(p));
    return {};
}

TRemoteValue PreviousKontur(TCallContext& c)
{
    return KonturDop(c, {QStringLiteral("Id"), QStringLiteral("Caption")},
        QStringLiteral("SELECT %1 FROM konturs k WHERE k.IdObject = ? AND k.Id < ? ORDER BY k.Id DESC LIMIT 1"),
        {Model(c), KonturId(c)});
}

TRemoteValue NextKontur(TCallContext& c)
{
    return KonturDop(c, {QStringLiteral("Id"), QStringLiteral("Caption")},
        QStringLiteral("SELECT %1 FROM konturs k WHERE k.IdObject = ? AND k.Id > ? ORDER BY k.Id LIMIT 1"),
        {Model(c), KonturId(c)});
}

// The contours the user may go to: all of them for a user allowed all contours.
TRemoteValue KontursToGo(TCallContext& c)
{
    const int model = Model(c);
    if (UserAllKontursAllowed(c.Db, c.Session.UserId()))
        return KonturDop(c, {QStringLiteral("Id"), QStringLiteral("Caption")},
            QStringLiteral("SELECT %1 FROM konturs k WHERE k.IdObject = ? ORDER BY k.Id"), {model});
    return KonturDop(c, {QStringLiteral("Id"), QStringLiteral("Caption")},
        QStringLiteral("SELECT %1 FROM konturs k WHERE k.IdObject = ? AND ") + OpenToRoleSql(QStringLiteral("k")) +
            QStringLiteral(" ORDER BY k.Id"),
        {model, c.Session.RoleId()});
}

TRemoteValue KonturTree(TCallContext& c)
{
    return KonturDop(c, {QStringLiteral("Id"), QStringLiteral("IdFrom"), QStringLiteral("Caption")},
        QStringLiteral("SELECT %1 FROM konturs k WHERE k.IdObject = ? ORDER BY k.IdFrom, k.Id"), {Model(c)});
}

} // namespace

// The client calls these through src/shell/ServerCalls.h (the models, the directories and
// the contours).
void RegisterModelHandlers(THandlerTable& t)
{
    const QString models = QStringLiteral("DB_Objects");
    const QList<TParamSpec> modelArgs = {InOrRef(T::Int32), InOrRef(T::Int32), InEither(T::Int32, T::Bool16),
        In(T::WideString), In(T::WideString), In(T::Bool16), In(T::Int32)};
    t.Add(
        models, {0}, modelArgs, Reads(), [](TCallContext& c) { return ListModels(c, false); },
        QStringLiteral("the models open to the role in `dspPotrSystem` (`Id`, `Caption`)"));
    t.Add(models, {1}, modelArgs, WritesOutsideModels(NewBaseModelGate), NewBaseModel,
        QStringLiteral("a new base model; its id, -1 when the name is taken"));
    t.Add(models, {3}, modelArgs, Reads(), OneModel, QStringLiteral("one model in `dspDop`"));
    t.Add(models, {4}, modelArgs, WritesOutsideModels(EditModelGate), EditModel,
        QStringLiteral("changes a model; its id, -1 when the name is taken"));
    t.Add(
        models, {10}, modelArgs, Reads(), [](TCallContext& c) { return ListModels(c, true); },
        QStringLiteral("the tree of the models open to the role in `dspPotrSystem`, by parent"));
    t.Add(models, {14}, modelArgs, WritesOutsideModels(MoveModelGate), MoveModel,
        QStringLiteral("moves a model under another one or to the root: 0; -1 refused"));
    const QList<TParamSpec> variant = {Ref(T::Int32), In(T::WideString), In(T::Int32), In(T::WideString), In(T::Int32),
        Ref(T::Int32), In(T::Bool16), In(T::Int32), Ref(T::WideString)};
    t.Add(QStringLiteral("MakeNewObjectByKontur"), variant, WritesOutsideModels(NewVariantGate), MakeNewObjectByKontur,
        QStringLiteral("a variant of a model: the whole model, a contour, or a contour with its nested contours; the "
                       "variant's id"));
    t.Add(QStringLiteral("MakeNewObjectByIstok"), variant, WritesOutsideModels(NewVariantGate), MakeNewObjectByIstok,
        QStringLiteral(
            "a variant of a model: the network a source feeds, up to the next source or through it; the variant's id"));
    t.Add(QStringLiteral("DeleteObject"), {Ref(T::Int32)}, WritesModelRows(DeleteObjectGate), DeleteObject,
        QStringLiteral("deletes a model with its rows, texts and contours: 0; -1 forbidden, -2 it has variants"));
    t.Add(QStringLiteral("NetWorkTypes"), {In(T::Int32), In(T::Int32)}, Reads(), NetWorkTypes,
        QStringLiteral("the network types in `dspDop` (`Id`, `Caption`, `IdBase`, `Sign`, `cSign`, `DopInfo`)"));
    // Konturs(var model, contour or var contour, parent or var parent, caption, var role, op, mode).
    const QString konturs = QStringLiteral("Konturs");
    const QList<TParamSpec> konturArgs = {Ref(T::Int32), InOrRef(T::Int32), InOrRef(T::Int32), In(T::WideString),
        Ref(T::Int32), In(T::Int32), In(T::Int32)};
    t.Add(konturs, {0}, konturArgs, Reads(), AllKonturs,
        QStringLiteral("a model's contours in `dspPotrSystem` (`Id`, `IdFrom`, `IdKon`, `Caption`, `IdLayer`; `IdKon` "
                       "negative where the role may not work)"));
    t.Add(konturs, {1}, konturArgs, WritesModelRows(NewKonturGate), NewKontur,
        QStringLiteral("a new contour under the parent; its id"));
    t.Add(konturs, {2}, konturArgs, WritesModelRows([](TCallContext& c) {
        KonturGate(c, kKonturEditRule, QStringLiteral("Редактирование контура"));
    }),
        RenameKontur, QStringLiteral("renames a contour"));
    t.Add(konturs, {3}, konturArgs,
        WritesModelRows([](TCallContext& c) { KonturGate(c, kKonturDeleteRule, QStringLiteral("Удаление контура")); }),
        DeleteKontur, QStringLiteral("deletes a contour that holds no elements and no contours"));
    t.Add(konturs, {5}, konturArgs, Reads(), ChildKonturs,
        QStringLiteral("the contours under the parent, as op 0 lists them"));
    t.Add(konturs, {6}, konturArgs,
        WritesModelRows([](TCallContext& c) { KonturGate(c, kKonturEditRule, QStringLiteral("Перемещение контура")); }),
        MoveKontur, QStringLiteral("moves a contour under another one"));
    t.Add(konturs, {15}, konturArgs, Reads(), CheckKonturEmpty,
        QStringLiteral("0 an empty contour, 1 it holds elements, 2 contours"));
    t.Add(konturs, {20}, konturArgs, Reads(), KonturParams,
        QStringLiteral("a contour's row in `dspSpisok`; only its layer may be written back"));
    t.Add(
        konturs, {31}, konturArgs, Reads(), PreviousKontur, QStringLiteral("the contour before this one in `dspDop`"));
    t.Add(konturs, {32}, konturArgs, Reads(), NextKontur, QStringLiteral("the contour after this one in `dspDop`"));
    t.Add(
        konturs, {40}, konturArgs, Reads(), KontursToGo, QStringLiteral("the contours the user may go to in `dspDop`"));
    t.Add(konturs, {41}, konturArgs, Reads(), KonturTree,
        QStringLiteral("every contour of the model in `dspDop`, by parent"));
}
