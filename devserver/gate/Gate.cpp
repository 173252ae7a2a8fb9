/*
 * Decides whether a session may read or write a model's rows, and marks providers so that a later
 * apply keeps to the decision. A refused read throws, or is answered with an id that matches no
 * row. A write check yields a refusal text, empty when allowed, which is then thrown, tested or
 * stored in the provider. Checks run from the session through the model and the role's rules to
 * the base-object right, and the first that fails gives the reason.
 */
#include "gate/Gate.h"

#include "storage/Apply.h"
#include "gate/Caller.h"
#include "gate/Models.h"
#include "storage/Schema.h"
#include "storage/Storage.h"

#include <QSqlQuery>

namespace {

const QString kEditorRule = QStringLiteral("fn_Edit");

// The start of the names of the passport rules of a kind; empty: the kind's
// passport has no rules of its own.
QString PassportRulePrefix(int tip)
{
    switch (tip) {
    case SchemTip::Potreb:
        return QStringLiteral("Dat_Potr"); // also the water consumer's "Dat_PotrHydro_..."
    case SchemTip::Pipe:
    case SchemTip::Kanal:
        return QStringLiteral("Dat_Uch_");
    case SchemTip::TKam:
    case SchemTip::Usel:
        return QStringLiteral("Dat_TK_"); // a node's passport shares the chamber's rules
    case SchemTip::Zadvizhka:
        return QStringLiteral("Dat_Zad_");
    case 11:
        return QStringLiteral("Dat_Reg_");
    case 12:
        return QStringLiteral("Dat_Shaiba_");
    case 14:
        return QStringLiteral("Dat_Schetchik_");
    case 15:
        return QStringLiteral("Dat_HydroKolodec_");
    case SchemTip::Kotel:
        return QStringLiteral("Kot_Dat_");
    case SchemTip::CTP:
        return QStringLiteral("Dat_CTP_");
    case SchemTip::PNS:
        return QStringLiteral("Dat_PNS_");
    case SchemTip::Reservuar:
        return QStringLiteral("Dat_ReservClear_");
    case SchemTip::DrainWell:
        return QStringLiteral("Dat_DrKolodec_");
    case SchemTip::DrainClear:
        return QStringLiteral("Dat_DrainClear_");
    default:
        return {};
    }
}

// The prefix is compared here and not with SQL LIKE, where an underscore would match any
// character. Only access 2 counts: a role with "Dat_Zad_Cap" at 2 passes for "Dat_Zad_", a role
// with it at 1 does not.
bool RoleHasFullRuleStartingWith(TStorage& db, int role, const QString& prefix)
{
    QSqlQuery q =
        db.Exec(QStringLiteral("SELECT ObjName FROM access_rules WHERE RoleId = ? AND AccessType = 2"), {role});
    while (q.next())
        if (q.value(0).toString().startsWith(prefix))
            return true;
    return false;
}

// A root of the model tree has parent 0. A model that does not exist gives false as well, so its
// existence must be settled first; the write checks do that in SessionRefusal.
bool IsBaseModel(TStorage& db, int model)
{
    QSqlQuery q = db.Exec(QStringLiteral("SELECT IdFrom FROM models WHERE Id = ?"), {model});
    return q.next() && q.value(0).toInt() == 0;
}

QString ModelClosed(int model)
{
    return QStringLiteral("Объект/вариант %1 не найден или закрыт для роли").arg(model);
}

// A base object changes only for a user with CanEditBase; its variants for anyone the rest allows.
QString BaseRefusal(TGateContext& c, int model)
{
    if (IsBaseModel(c.Db, model) && !UserCanEditBase(c.Db, c.Caller.UserId()))
        return QStringLiteral("Базовый объект %1 изменять запрещено: нет права изменять базовые объекты").arg(model);
    return {};
}

} // namespace

std::optional<TSchemeRowRef> FindSchemeRow(TStorage& db, int id)
{
    QSqlQuery q = db.Exec(QStringLiteral("SELECT IdObject, Tip FROM scheme_rows WHERE Id = ?"), {id});
    if (!q.next())
        return std::nullopt;
    return TSchemeRowRef {id, q.value(0).toInt(), q.value(1).toInt()};
}

// A missing model and a closed one give the same message, so the caller cannot tell them apart.
void GateRead(TGateContext& c, int model)
{
    c.RequireUser();
    if (!ModelVisible(c.Db, model, c.Caller.RoleId()))
        throw EHandlerError(ModelClosed(model));
}

std::optional<TSchemeRowRef> GateReadRow(TGateContext& c, int id)
{
    const std::optional<TSchemeRowRef> row = FindSchemeRow(c.Db, id);
    if (row)
        GateRead(c, row->Model);
    return row;
}

int ModelForRead(TGateContext& c, int model)
{
    c.RequireUser();
    return ModelVisible(c.Db, model, c.Caller.RoleId()) ? model : kNoRow;
}

// An id without a row comes back unchanged, since a read by it finds nothing anyway; only an
// existing row of a closed model is replaced by kNoRow.
int RowForRead(TGateContext& c, int id)
{
    c.RequireUser();
    const std::optional<TSchemeRowRef> row = FindSchemeRow(c.Db, id);
    return row && !ModelVisible(c.Db, row->Model, c.Caller.RoleId()) ? kNoRow : id;
}

namespace {

// What every write of a model's rows needs first: a logged-in session that is not read-only, and
// the model open to its role.
QString SessionRefusal(TGateContext& c, int model)
{
    // The login is checked first because a session without one has role 0, and the model check
    // below asks by role.
    if (!c.Caller.LoggedIn())
        return QStringLiteral("Сеанс не прошёл регистрацию (Login)");
    if (c.Caller.ReadOnly())
        return kReadOnlySessionMessage;
    if (!ModelVisible(c.Db, model, c.Caller.RoleId()))
        return ModelClosed(model);
    return {};
}

} // namespace

// For a valve's passport the prefix is "Dat_Zad_": one such rule at 2 is enough, and without it
// "fn_Edit" at 2 is needed. An Editor write, or a passport of a kind with no prefix, leaves the
// prefix empty and so depends on "fn_Edit" alone.
QString WriteRefusal(TGateContext& c, int model, int tip, TSchemeWrite how)
{
    if (QString refusal = SessionRefusal(c, model); !refusal.isEmpty())
        return refusal;
    const int role = c.Caller.RoleId();
    const QString prefix = how == TSchemeWrite::Passport ? PassportRulePrefix(tip) : QString();
    // The empty branch skips the role's rules only; the session and model checks above and the
    // base check below still apply.
    if (how == TSchemeWrite::SourceColumn) {
    } else if (prefix.isEmpty()) {
        if (RoleAccess(c.Db, role, kEditorRule) != 2)
            return QStringLiteral("Изменение элементов схемы запрещено: нет права \"%1\"").arg(kEditorRule);
    } else if (!RoleHasFullRuleStartingWith(c.Db, role, prefix) && RoleAccess(c.Db, role, kEditorRule) != 2) {
        // A passport's fields under no rule of their own are editable in every form, so an editor
        // (full "fn_Edit") may write them even with every section rule of the kind closed.
        return QStringLiteral("Изменение паспорта запрещено: нет полного доступа ни к одному из правил \"%1...\" "
                              "и к правилу \"%2\"")
            .arg(prefix, kEditorRule);
    }
    return BaseRefusal(c, model);
}

QString ModelWriteRefusal(TGateContext& c, int model, const QString& rule)
{
    // The kind 0 has no effect here, since WriteRefusal looks at the kind for passport writes
    // only.
    if (rule == kEditorRule)
        return WriteRefusal(c, model, 0, TSchemeWrite::Editor);
    if (QString refusal = SessionRefusal(c, model); !refusal.isEmpty())
        return refusal;
    if (RoleAccess(c.Db, c.Caller.RoleId(), rule) != 2)
        return QStringLiteral("Изменение запрещено: нет полного доступа к правилу \"%1\"").arg(rule);
    return BaseRefusal(c, model);
}

void GateModelWrite(TGateContext& c, int model, const QString& rule)
{
    const QString refusal = ModelWriteRefusal(c, model, rule);
    if (!refusal.isEmpty())
        throw EHandlerError(refusal);
    c.ModelWriteGated = true;
}

bool MayWrite(TGateContext& c, int model, int tip, TSchemeWrite how)
{
    return WriteRefusal(c, model, tip, how).isEmpty();
}

void GateWrite(TGateContext& c, int model, int tip, TSchemeWrite how)
{
    const QString refusal = WriteRefusal(c, model, tip, how);
    if (!refusal.isEmpty())
        throw EHandlerError(refusal);
    c.ModelWriteGated = true;
}

bool GateWriteIfAllowed(TGateContext& c, int model, int tip, TSchemeWrite how, const QString& further)
{
    // One of the two marks is set and the other is left as an earlier gate of the same call made
    // it.
    const bool may = WriteRefusal(c, model, tip, how).isEmpty() && further.isEmpty();
    (may ? c.ModelWriteGated : c.WritesNothing) = true;
    return may;
}

bool GateWriteIfAllowed(TGateContext& c, const std::optional<TSchemeRowRef>& object, TSchemeWrite how)
{
    if (object)
        return GateWriteIfAllowed(c, object->Model, object->Tip, how);
    c.WritesNothing = true;
    return false;
}

// A closed model becomes kNoRow, so the query matches nothing and the answer equals that for a
// missing row or one of another kind.
std::optional<TSchemeRowRef> ObjectOfModel(TGateContext& c, int id, int tip, int model)
{
    const int readable = ModelForRead(c, model);
    QSqlQuery q = c.Db.Exec(
        QStringLiteral("SELECT 1 FROM scheme_rows WHERE Id = ? AND Tip = ? AND IdObject = ?"), {id, tip, readable});
    if (!q.next())
        return std::nullopt;
    return TSchemeRowRef {id, readable, tip};
}

// A refusal is stored in the provider and not thrown, so a session that may only read still gets
// its rows, and the reason comes up at the apply.
void GateProvider(TGateContext& c, TPreparedProvider& p, int model, int tip, TSchemeWrite how, int row)
{
    if (!p.Writable())
        return;
    const TTableDef* table = FindTable(p.Table);
    const QString objectColumn = QStringLiteral("IdObject");
    bool scoped = false;
    for (const auto& s : p.Scope)
        if (s.first.compare(objectColumn, Qt::CaseInsensitive) == 0)
            scoped = s.second.toInt() == model;
    // A table without IdObject keeps the scope it came with; it has no column by which to confine
    // it to the model.
    if (table && table->Column(objectColumn) && !scoped) {
        // Walks backwards so that removing an entry does not shift those still to be looked at.
        // Without the removal an entry for another model would stand beside the one appended
        // below.
        for (qsizetype i = p.Scope.size() - 1; i >= 0; --i)
            if (p.Scope[i].first.compare(objectColumn, Qt::CaseInsensitive) == 0)
                p.Scope.removeAt(i);
        p.Scope.append({objectColumn, model});
    }
    p.Model = model;
    p.WriteRefusal = WriteRefusal(c, model, tip, how);
    if (how == TSchemeWrite::Passport) {
        // Runs before the editor's rule is applied below, so a field governed by both keeps the
        // passport rule as its reason.
        FixPassportFields(c, p, tip, row);
        // Where an object lies, how it is drawn and which contour and network hold it is the
        // scheme editor's to change, not its passport's.
        if (p.Table.compare(QStringLiteral("scheme_rows"), Qt::CaseInsensitive) == 0)
            FixFieldsOfRule(c, p, kEditorRule,
                {QStringLiteral("Xo"), QStringLiteral("Yo"), QStringLiteral("XY"), QStringLiteral("XYCount"),
                    QStringLiteral("IdKontur"), QStringLiteral("IdNetwork")});
    }
}

// The level is the least access that leaves the fields free: a role at 1 passes with level 1 but
// has them fixed with level 2. Fields absent from the packet are passed over.
void FixFieldsOfRule(TGateContext& c, TPreparedProvider& p, const QString& rule, const QStringList& fields, int level)
{
    if (RoleAccess(c.Db, c.Caller.RoleId(), rule) >= level)
        return;
    const QString why = level < 2 ? QStringLiteral("Поле %1 изменять запрещено: нет доступа к правилу \"%2\"")
                                  : QStringLiteral("Поле %1 изменять запрещено: нет полного доступа к правилу \"%2\"");
    for (const QString& f : fields)
        if (p.Packet.FieldIndex(f) >= 0) {
            // The write compares the stored column, which a field of another name may stand for.
            const QString column = p.ColumnOf.value(f, f);
            p.FixedFields << column;
            // The first rule found keeps its word where two govern the field.
            if (!p.FixedBecause.contains(column.toLower()))
                p.FixedBecause.insert(column.toLower(), why.arg(f, rule));
        }
}

// The same order as SessionRefusal without its model check, as these rows belong to no model.
QString RuleWriteRefusal(TGateContext& c, const QString& rule)
{
    if (!c.Caller.LoggedIn())
        return QStringLiteral("Сеанс не прошёл регистрацию (Login)");
    if (c.Caller.ReadOnly())
        return kReadOnlySessionMessage;
    if (RoleAccess(c.Db, c.Caller.RoleId(), rule) != 2)
        return QStringLiteral("Изменение запрещено: нет полного доступа к правилу \"%1\"").arg(rule);
    return {};
}

bool GateOutsideIfAllowed(TGateContext& c, const QString& refusal)
{
    // Assigned both ways: an allowed call also clears a mark set earlier, unlike
    // GateWriteIfAllowed.
    c.WritesNothing = !refusal.isEmpty();
    return refusal.isEmpty();
}
