/*
 * Holds the database helpers for models, contours and scheme rows: visibility and access checks,
 * the model a session works in, copying a model into a variant, and building selects and prepared
 * rows. Refusals throw EHandlerError with a text for the user, while storage failures detected
 * here throw EStorageError. CreateVariant does the largest job: it chooses rows and contours,
 * creates the model, inserts the copies, and only then rewrites their references through maps from
 * old to new ids. The sessions' current models live in one process-wide hash, which
 * SetSessionModel fills and SessionModel reads.
 */
#include "Models.h"

#include "Apply.h"
#include "Gate.h"
#include "Handlers.h"
#include "Session.h"

#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>

#include <algorithm>
#include <deque>
#include <functional>

// CreateVariant accepts only these types as the start of a copy by source, and FedNetwork stops at
// them for item 3, so a type added here changes both.
bool SchemTip::IsSource(int tip)
{
    return tip == Kotel || tip == CTP || tip == PNS || tip == Reservuar || tip == DrainClear;
}

// The first call goes through TStorage::Exec and keeps its query; later calls only bind new values
// and execute again. Each call must therefore pass the same number of parameters in the same
// order. The returned query is the shared one, so its rows must be read before the next Run.
QSqlQuery& TReusedStatement::Run(const QVariantList& params)
{
    if (!fPrepared) {
        fQuery = fDb.Exec(fSql, params);
        // Set only after Exec has returned, so that a first run that throws is prepared afresh
        // next time.
        fPrepared = true;
        return fQuery;
    }
    for (int i = 0; i < params.size(); ++i)
        fQuery.bindValue(i, params[i]);
    if (!fQuery.exec())
        throw EStorageError(fQuery.lastError().databaseText().isEmpty() ? fQuery.lastError().text()
                                                                        : fQuery.lastError().databaseText());
    return fQuery;
}

// Only for statements that must create a row: an INSERT ... SELECT that may rightly find nothing
// goes through Run instead.
int TReusedStatement::RunInsert(const QVariantList& params)
{
    const int id = Run(params).lastInsertId().toInt();
    if (id <= 0)
        throw EStorageError(QStringLiteral("Строка не создана"));
    return id;
}

// The condition holds one placeholder, for the role id, so the caller must bind the role at the
// place where this text stands in the query. The outer brackets keep the OR together when it is
// joined to other conditions with AND.
QString OpenToRoleSql(const QString& alias)
{
    return QStringLiteral("(%1.AccessScope = 2 OR %1.IdRole = ?)").arg(alias);
}

bool ModelVisible(TStorage& db, int model, int role)
{
    QSqlQuery q =
        db.Exec(QStringLiteral("SELECT 1 FROM models m WHERE m.Id = ? AND ") + OpenToRoleSql(QStringLiteral("m")),
            {model, role});
    return q.next();
}

void RequireModel(TCallContext& c, int model)
{
    if (!ModelVisible(c.Db, model, c.Session.RoleId()))
        throw EHandlerError(QStringLiteral("Объект/вариант %1 не найден или закрыт для роли").arg(model));
}

// Takes the contour id, then the model id. Only the starting contour is checked against the model;
// the rest follow from the IdFrom links. UNION rather than UNION ALL drops ids already found,
// which ends the recursion if the links form a cycle.
const QString kKonturSubtreeCte =
    QStringLiteral("WITH RECURSIVE sub(Id) AS (SELECT Id FROM konturs WHERE Id = ? AND IdObject = ? "
                   "UNION SELECT k.Id FROM konturs k JOIN sub ON k.IdFrom = sub.Id) ");

// The starting contour is part of the result. If it does not belong to the model, the list is
// empty.
QList<int> KonturSubtree(TStorage& db, int model, int kontur)
{
    QList<int> r;
    QSqlQuery q = db.Exec(kKonturSubtreeCte + QStringLiteral("SELECT Id FROM sub ORDER BY Id"), {kontur, model});
    while (q.next())
        r.append(q.value(0).toInt());
    return r;
}

namespace {

// By session; an entry goes with its session.
QHash<const TSession*, int>& SessionModels()
{
    static QHash<const TSession*, int> models;
    return models;
}

} // namespace

void SetSessionModel(TSession& s, int model)
{
    QHash<const TSession*, int>& models = SessionModels();
    // The clean-up is connected only at the first entry of a session, so later changes of model do
    // not pile up connections.
    if (!models.contains(&s)) {
        const TSession* key = &s;
        // When destroyed is emitted the TSession part of the object is already gone, so the
        // pointer serves only as a hash key. Removing the entry also keeps a later session at the
        // same address from inheriting the model.
        QObject::connect(&s, &QObject::destroyed, [key] { SessionModels().remove(key); });
    }
    models.insert(&s, model);
}

// A model set in this session wins over the user's stored LastObject. A missing row or a negative
// stored id gives 0.
int SessionModel(TCallContext& c)
{
    const auto it = SessionModels().constFind(&c.Session);
    if (it != SessionModels().constEnd())
        return it.value();
    QSqlQuery q =
        c.Db.Exec(QStringLiteral("SELECT LastObject FROM user_params WHERE UserId = ?"), {c.Session.UserId()});
    return q.next() ? qMax(0, q.value(0).toInt()) : 0;
}

// A rule with no row for the role counts as level 0, the same as no access.
int RoleAccess(TStorage& db, int role, const QString& rule)
{
    QSqlQuery q =
        db.Exec(QStringLiteral("SELECT AccessType FROM access_rules WHERE RoleId = ? AND ObjName = ?"), {role, rule});
    return q.next() ? q.value(0).toInt() : 0;
}

bool UserCanEditBase(TStorage& db, int user)
{
    QSqlQuery q = db.Exec(QStringLiteral("SELECT CanEditBase FROM users WHERE Id = ?"), {user});
    return q.next() && q.value(0).toLongLong() != 0;
}

bool UserAllKontursAllowed(TStorage& db, int user)
{
    QSqlQuery q = db.Exec(QStringLiteral("SELECT AllKontursAllowed FROM users WHERE Id = ?"), {user});
    return q.next() && q.value(0).toLongLong() != 0;
}

void RequireWritable(const TCallContext& c)
{
    if (c.Session.ReadOnly())
        throw EHandlerError(kReadOnlySessionMessage);
}

// Only level 2 passes. A role that has the rule at level 1, as the demo's read-only role does, is
// refused.
void RequireAccess(TCallContext& c, const QString& rule, const QString& what)
{
    if (RoleAccess(c.Db, c.Session.RoleId(), rule) != 2)
        throw EHandlerError(QStringLiteral("%1: нет права \"%2\"").arg(what, rule));
}

// Accepts a list with or without brackets: "(12,-5)" gives 12 and -5, and both "" and "()" give an
// empty list. One bad part, such as the empty one in "1,,2" or the one with a space in "1, 2",
// makes the whole text nullopt. Order and duplicates are kept.
std::optional<QList<int>> ParseIdList(const QString& text)
{
    QString s = text;
    if (s.startsWith(QLatin1Char('(')) && s.endsWith(QLatin1Char(')')))
        s = s.mid(1, s.size() - 2);
    QList<int> r;
    if (s.isEmpty())
        return r;
    static const QRegularExpression number(QStringLiteral("^-?[0-9]{1,10}$"));
    for (const QString& part : s.split(QLatin1Char(','))) {
        if (!number.match(part).hasMatch())
            return std::nullopt;
        bool ok = false;
        const int v = part.toInt(&ok);
        // Ten digits may still exceed an int: 9999999999 matches the pattern but fails here.
        if (!ok)
            return std::nullopt;
        r.append(v);
    }
    return r;
}

// `except` leaves one model out of the search, so a model can be checked against the others
// without meeting its own name.
bool ModelNameExists(TStorage& db, const QString& caption, int except)
{
    QSqlQuery q = db.Exec(QStringLiteral("SELECT 1 FROM models WHERE Caption = ? AND Id <> ?"), {caption, except});
    return q.next();
}

int InsertModel(TStorage& db, const TNewModel& m)
{
    QSqlQuery q =
        db.Exec(QStringLiteral("INSERT INTO models (IdFrom, Caption, IdCity, DopInfo, IsNoDelete, AccessScope, IdRole) "
                               "VALUES (?, ?, ?, COALESCE(?, ''), ?, ?, ?)"), // an empty note may bind as NULL
            {m.Parent, m.Caption, m.IdCity, m.DopInfo, m.IsNoDelete ? 1 : 0, m.AccessScope, m.IdRole});
    const int id = q.lastInsertId().toInt();
    if (id <= 0)
        throw EStorageError(QStringLiteral("Объект не создан"));
    return id;
}

namespace {

struct TRowRef
{
    int Id = 0;
    int Tip = 0;
    int IdKontur = 0;
    int IdNetwork = 0;
    int Nusel = 0, Kusel = 0, UNusel = 0, UKusel = 0;
    QString Cod;
    // A label keeps the id of its section as text in Cod. Text that is not a number gives 0.
    int Link() const
    { // the section a label labels
        bool ok = false;
        const int v = Cod.trimmed().toInt(&ok);
        return ok ? v : 0;
    }
};

bool IsLabel(int tip)
{
    return tip == SchemTip::PipeLab || tip == SchemTip::UchLab;
}

// Translates an end reference to the new ids and keeps its sign, since a negative value marks an
// outlet end. With 7 copied as 107, -7 becomes -107; a reference to a row that was not copied
// becomes 0, an unbound end.
int MapEnd(const QHash<int, int>& map, int v)
{
    if (v == 0)
        return 0;
    const int m = map.value(v < 0 ? -v : v, 0);
    return v < 0 ? -m : m;
}

// The rows reached from a source through pipes: item 3 stops at other
// sources (they are copied, their networks not), item 4 goes on through them.
QSet<int> FedNetwork(const QHash<int, TRowRef>& rows, int istok, bool throughSources,
    const std::function<bool(const TRowRef&)>& networkOk)
{
    // Pipes are indexed by the absolute id, so a pipe bound to an object's outlet is found as
    // well. Pipes that networkOk refuses are left out here, so the walk cannot cross them.
    QHash<int, QList<int>> touching; // object id -> pipes bound to it
    for (const TRowRef& r : rows) {
        if (r.Tip != SchemTip::Pipe || !networkOk(r))
            continue;
        if (r.Nusel != 0)
            touching[qAbs(r.Nusel)].append(r.Id);
        if (r.Kusel != 0)
            touching[qAbs(r.Kusel)].append(r.Id);
    }
    // A breadth-first walk in which pipes and objects alternate; both are scheme rows, so one set
    // of ids serves for both. For source 1, pipe 10, chamber 2, pipe 11, source 3, pipe 12,
    // consumer 4, item 3 reaches 1, 10, 2, 11 and 3, while item 4 also takes 12 and 4.
    QSet<int> seen {istok};
    std::deque<int> queue {istok};
    while (!queue.empty()) {
        const int id = queue.front();
        queue.pop_front();
        const TRowRef& r = rows[id];
        QList<int> next;
        if (r.Tip == SchemTip::Pipe)
            next = {qAbs(r.Nusel), qAbs(r.Kusel)};
        else if (id == istok || throughSources || !SchemTip::IsSource(r.Tip))
            next = touching.value(id);
        for (int n : next) {
            // Skips free ends, ids already reached (which also ends loops in the network) and
            // references to rows that are not in this model.
            if (n == 0 || seen.contains(n) || !rows.contains(n))
                continue;
            seen.insert(n);
            queue.push_back(n);
        }
    }
    return seen;
}

// Read from the table definition, so a new column of scheme_rows is copied into variants without a
// change here. Id is left out because the database assigns it.
QStringList SchemeColumnsWithoutId()
{
    QStringList cols = FindTable(QStringLiteral("scheme_rows"))->ColumnNames();
    cols.removeAll(QStringLiteral("Id"));
    return cols;
}

} // namespace

int CreateVariant(TStorage& db, const TNewModel& m, const TCopySpec& what)
{
    const int source = m.Parent;
    QSet<int> networks(what.Networks.begin(), what.Networks.end());
    // Rows with no positive network id belong to no particular network and go whichever networks
    // were chosen.
    const auto networkOk = [&](const TRowRef& r) { return r.IdNetwork <= 0 || networks.contains(r.IdNetwork); };

    // The parent's rows, as far as copying needs them.
    QHash<int, TRowRef> rows;
    {
        QSqlQuery q = db.Exec(QStringLiteral("SELECT Id, Tip, IdKontur, IdNetwork, Nusel, Kusel, UNusel, UKusel, Cod "
                                             "FROM scheme_rows WHERE IdObject = ?"),
            {source});
        while (q.next()) {
            TRowRef r {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(),
                q.value(4).toInt(), q.value(5).toInt(), q.value(6).toInt(), q.value(7).toInt(), q.value(8).toString()};
            rows.insert(r.Id, r);
        }
    }
    QHash<int, int> kontParent; // the parent's contours
    {
        QSqlQuery q = db.Exec(QStringLiteral("SELECT Id, IdFrom FROM konturs WHERE IdObject = ?"), {source});
        while (q.next())
            kontParent.insert(q.value(0).toInt(), q.value(1).toInt());
    }

    // Which rows and contours go.
    QSet<int> take;
    QSet<int> konts;
    switch (what.CopyItem) {
    case 0:
        for (const TRowRef& r : rows)
            take.insert(r.Id);
        for (auto it = kontParent.cbegin(); it != kontParent.cend(); ++it)
            konts.insert(it.key());
        break;
    case 1:
    case 2: {
        if (!kontParent.contains(what.Kontur))
            throw EHandlerError(QStringLiteral("Контур %1 не принадлежит объекту %2").arg(what.Kontur).arg(source));
        // Item 1 takes the one contour alone, item 2 the contour with everything nested in it.
        const QList<int> sub = what.CopyItem == 1 ? QList<int> {what.Kontur} : KonturSubtree(db, source, what.Kontur);
        konts = QSet<int>(sub.begin(), sub.end());
        for (const TRowRef& r : rows)
            if (konts.contains(r.IdKontur))
                take.insert(r.Id);
        break;
    }
    case 3:
    case 4: {
        if (!rows.contains(what.Istok) || !SchemTip::IsSource(rows[what.Istok].Tip))
            throw EHandlerError(QStringLiteral("Источник %1 не найден в объекте %2").arg(what.Istok).arg(source));
        take = FedNetwork(rows, what.Istok, what.CopyItem == 4, networkOk);
        // The channels the copied pipes lie in.
        QSqlQuery q = db.Exec(QStringLiteral("SELECT kp.IdKanal, kp.IdPipe FROM kanal_pipes kp "
                                             "JOIN scheme_rows k ON k.Id = kp.IdKanal WHERE k.IdObject = ?"),
            {source});
        // Channels are joined to the set before the labels are looked at, so a label that links to
        // a channel is taken along with it.
        QSet<int> channels;
        while (q.next())
            if (take.contains(q.value(1).toInt()))
                channels.insert(q.value(0).toInt());
        take.unite(channels);
        // Labels go with their sections.
        for (const TRowRef& r : rows)
            if (IsLabel(r.Tip) && take.contains(r.Link()))
                take.insert(r.Id);
        // The contours of what is copied, with their ancestors.
        for (int id : take) {
            int k = rows[id].IdKontur;
            // Climbs from the row's contour to the top level. It stops at a contour already taken,
            // whose ancestors an earlier climb has added; the same test ends a cycle in the parent
            // links.
            for (int guard = 0; kontParent.contains(k) && !konts.contains(k) && guard < 10000; ++guard) {
                konts.insert(k);
                k = kontParent.value(k);
            }
        }
        break;
    }
    default:
        throw EHandlerError(QStringLiteral("Неизвестный способ копирования %1").arg(what.CopyItem));
    }
    // Rows of other networks stay behind, and labels of sections that stay behind.
    for (auto it = take.begin(); it != take.end();) {
        const TRowRef& r = rows[*it];
        if (!networkOk(r))
            it = take.erase(it);
        else
            ++it;
    }
    // Needs its own pass after the network filter: a label may be visited before its section is
    // dropped, and would then remain without one.
    for (auto it = take.begin(); it != take.end();) {
        const TRowRef& r = rows[*it];
        if (IsLabel(r.Tip) && !take.contains(r.Link()))
            it = take.erase(it);
        else
            ++it;
    }

    // The first write. The refusals for a wrong contour, source or copy item are thrown above,
    // before the new model exists.
    const int variant = InsertModel(db, m);

    // Contours, parents first; a contour whose parent stays behind becomes top level.
    QHash<int, int> kontMap;
    {
        // The database copies the caption, layer and access columns straight from the parent's
        // row; only the model and the parent link are new.
        TReusedStatement insert(db,
            QStringLiteral("INSERT INTO konturs (IdObject, IdFrom, Caption, IdLayer, AccessScope, IdRole) "
                           "SELECT ?, ?, Caption, IdLayer, AccessScope, IdRole FROM konturs WHERE Id = ?"));
        QList<int> pending(konts.begin(), konts.end());
        std::sort(pending.begin(), pending.end());
        while (!pending.isEmpty()) {
            bool progress = false;
            // Each pass inserts the contours whose parent already has a new id and leaves the
            // others waiting. With contour 5 inside contour 9, the first pass skips 5 and inserts
            // 9, and the second inserts 5 under the copy of 9.
            for (auto it = pending.begin(); it != pending.end();) {
                const int parent = kontParent.value(*it);
                const bool parentGoes = konts.contains(parent);
                if (parentGoes && !kontMap.contains(parent)) {
                    ++it;
                    continue;
                }
                kontMap.insert(*it, insert.RunInsert({variant, parentGoes ? kontMap.value(parent) : 0, *it}));
                it = pending.erase(it);
                progress = true;
            }
            if (!progress) { // a cycle in the parent links: the rest goes to the top level
                for (int k : pending)
                    kontMap.insert(k, insert.RunInsert({variant, 0, k}));
                pending.clear();
            }
        }
    }

    // Scheme rows in id order, then their references to one another.
    QList<int> ids(take.begin(), take.end());
    std::sort(ids.begin(), ids.end());
    QHash<int, int> rowMap;
    {
        const QStringList cols = SchemeColumnsWithoutId();
        QStringList exprs;
        // Only the model and the contour are bound as parameters. The other columns are copied
        // inside the database, so they still hold the parent's ids until the next block corrects
        // them.
        for (const QString& c : cols) {
            if (c == QLatin1String("IdObject") || c == QLatin1String("IdKontur"))
                exprs.append(QStringLiteral("?"));
            else
                exprs.append(QuoteIdent(c));
        }
        QStringList quoted;
        for (const QString& c : cols)
            quoted.append(QuoteIdent(c));
        // Parameters are bound by position, so their order has to follow the order of the two
        // columns in the table definition.
        const bool objectFirst = cols.indexOf(QStringLiteral("IdObject")) < cols.indexOf(QStringLiteral("IdKontur"));
        TReusedStatement insert(db,
            QStringLiteral("INSERT INTO scheme_rows (%1) SELECT %2 FROM scheme_rows WHERE Id = ?")
                .arg(quoted.join(QStringLiteral(", ")), exprs.join(QStringLiteral(", "))));
        for (int id : ids) {
            const int k = rows[id].IdKontur;
            // With contour 12 copied as 40, a row in 12 goes to 40. A value of 0 or below is kept
            // as it is, and a positive contour that was not copied gives -1.
            const int kontur = kontMap.contains(k) ? kontMap.value(k) : (k <= 0 ? k : -1);
            rowMap.insert(id,
                insert.RunInsert(
                    objectFirst ? QVariantList {variant, kontur, id} : QVariantList {kontur, variant, id}));
        }
    }
    {
        // Runs after all the rows are inserted because a row may refer to one with a higher id;
        // only now does rowMap know every copy.
        TReusedStatement ends(
            db, QStringLiteral("UPDATE scheme_rows SET Nusel = ?, Kusel = ?, UNusel = ?, UKusel = ? WHERE Id = ?"));
        TReusedStatement cod(db, QStringLiteral("UPDATE scheme_rows SET Cod = ? WHERE Id = ?"));
        TReusedStatement section(db,
            QStringLiteral("INSERT INTO section_params (IdSection, DiamV_P, DiamV_O, DiamU_P, DiamU_O, DiamN_P, "
                           "DiamN_O, DlinaP, DlinaO, "
                           "RashodP, RashodO, DataRem) SELECT ?, DiamV_P, DiamV_O, DiamU_P, DiamU_O, DiamN_P, DiamN_O, "
                           "DlinaP, DlinaO, "
                           "RashodP, RashodO, DataRem FROM section_params WHERE IdSection = ?"));
        TReusedStatement valve(db,
            QStringLiteral("INSERT INTO valve_params (IdValve, IdTKam, Pod, Obr, StepP, StepO) "
                           "SELECT ?, ?, Pod, Obr, StepP, StepO FROM valve_params WHERE IdValve = ?"));
        TReusedStatement valveChamber(db, QStringLiteral("SELECT IdTKam FROM valve_params WHERE IdValve = ?"));
        TReusedStatement kanalPipes(db, QStringLiteral("SELECT IdPipe FROM kanal_pipes WHERE IdKanal = ?"));
        TReusedStatement kanalPipe(
            db, QStringLiteral("INSERT OR IGNORE INTO kanal_pipes (IdKanal, IdPipe) VALUES (?, ?)"));
        for (int id : ids) {
            const TRowRef& r = rows[id];
            const int to = rowMap.value(id);
            // Four zero ends were already copied correctly and need no update.
            if (r.Nusel || r.Kusel || r.UNusel || r.UKusel)
                ends.Run({MapEnd(rowMap, r.Nusel), MapEnd(rowMap, r.Kusel), MapEnd(rowMap, r.UNusel),
                    MapEnd(rowMap, r.UKusel), to});
            // The label filter above made sure that the section was taken, so it has a new id
            // here.
            if (IsLabel(r.Tip))
                cod.Run({QString::number(rowMap.value(r.Link())), to});
            // A section without a row in section_params inserts nothing, and that is no error.
            if (r.Tip == SchemTip::Pipe || r.Tip == SchemTip::Kanal)
                section.Run({to, id});
            if (r.Tip == SchemTip::Zadvizhka) {
                QSqlQuery& q = valveChamber.Run({id});
                // If the chamber was not copied, or the valve has no parameters, the chamber
                // becomes 0; in the second case the insert then finds no row to copy.
                const int chamber = q.next() ? q.value(0).toInt() : 0;
                valve.Run({to, rowMap.value(chamber, 0), id});
            }
            if (r.Tip == SchemTip::Kanal) {
                // The pipe ids are collected first and inserted afterwards, so that the table is
                // not changed while it is being read. Pipes that were left behind drop out of the
                // copied channel.
                QList<int> pipes;
                QSqlQuery& q = kanalPipes.Run({id});
                while (q.next())
                    pipes.append(q.value(0).toInt());
                for (int p : pipes)
                    if (rowMap.contains(p))
                        kanalPipe.Run({to, rowMap.value(p)});
            }
        }
    }

    // Texts belong to the whole model.
    if (what.CopyItem == 0) {
        // Texts follow the same network rule as scheme rows. Their ids are gathered before the
        // first insert, since the copies go into the same table.
        QList<int> texts;
        QSqlQuery q =
            db.Exec(QStringLiteral("SELECT Id, IdNetwork FROM texts WHERE IdObject = ? ORDER BY Id"), {source});
        while (q.next())
            if (q.value(1).toInt() <= 0 || networks.contains(q.value(1).toInt()))
                texts.append(q.value(0).toInt());
        QStringList cols = FindTable(QStringLiteral("texts"))->ColumnNames();
        cols.removeAll(QStringLiteral("Id"));
        cols.removeAll(QStringLiteral("IdObject"));
        QStringList quoted;
        for (const QString& c : cols)
            quoted.append(QuoteIdent(c));
        const QString list = quoted.join(QStringLiteral(", "));
        TReusedStatement insert(
            db, QStringLiteral("INSERT INTO texts (IdObject, %1) SELECT ?, %1 FROM texts WHERE Id = ?").arg(list));
        for (int t : texts)
            insert.Run({variant, t});
    }
    return variant;
}

QString ColumnList(const QList<TFieldDef>& fields, const QString& alias)
{
    QStringList cols;
    for (const TFieldDef& f : fields)
        cols.append(alias.isEmpty() ? QuoteIdent(f.Name) : alias + QLatin1Char('.') + QuoteIdent(f.Name));
    return cols.join(QStringLiteral(", "));
}

// The name is compared without regard to case, as SQL column names are; a name that is not among
// the fields leaves the list complete.
QString ColumnListWithout(const QList<TFieldDef>& fields, const QString& left)
{
    QStringList cols;
    for (const TFieldDef& f : fields)
        if (f.Name.compare(left, Qt::CaseInsensitive) != 0)
            cols.append(QuoteIdent(f.Name));
    return cols.join(QStringLiteral(", "));
}

// Adds eight columns for each of the two ends of a line: id, type and the six texts below.
// `select` must already hold at least one column, since each addition begins with a comma, and the
// query must not use the aliases nu and ku itself.
void AddLineEndColumns(const QString& alias, QList<TFieldDef>& fields, QString& select, QString& joins)
{
    static const QStringList kEndInfo = {QStringLiteral("Cod"), QStringLiteral("ShortCap"), QStringLiteral("Number"),
        QStringLiteral("Block"), QStringLiteral("VvodNumber"), QStringLiteral("Structure")};
    for (const QString& end : {QStringLiteral("NU"), QStringLiteral("KU")}) {
        const QString a = end.toLower();
        const QString col = end == QLatin1String("NU") ? QStringLiteral("Nusel") : QStringLiteral("Kusel");
        fields.append(TFieldDef {QStringLiteral("SchemID_") + end, TValueType::Int32, 0, false});
        fields.append(TFieldDef {QStringLiteral("Tip_") + end, TValueType::Int32, 0, false});
        select += QStringLiteral(", COALESCE(%1.Id, 0) AS SchemID_%2, COALESCE(%1.Tip, 0) AS Tip_%2").arg(a, end);
        for (const QString& f : kEndInfo) {
            fields.append(TFieldDef {f + QLatin1Char('_') + end, TValueType::WideString, 0, false});
            select += QStringLiteral(", COALESCE(%1.%2, '') AS %3")
                          .arg(a, QuoteIdent(f), QuoteIdent(f + QLatin1Char('_') + end));
        }
        // A LEFT JOIN keeps lines with a free end, whose columns then read 0 or empty text. The
        // abs finds the object behind an outlet end: a Nusel of -15 joins row 15, and SchemID_NU
        // is 15.
        joins += QStringLiteral(
            " LEFT JOIN scheme_rows %1 ON %3.%2 <> 0 AND %1.Id = abs(%3.%2) AND %1.IdObject = %3.IdObject")
                     .arg(a, col, alias);
    }
}

// Id, type and model must all match, so an id of another type or another model gives no row
// instead of a wrong one.
TDataPacket SchemeRowOf(TCallContext& c, int id, int tip, int model)
{
    const QList<TFieldDef> fields = AllTableFields(QStringLiteral("scheme_rows"), {QStringLiteral("Id")});
    return c.Db.Select(
        QStringLiteral("SELECT %1 FROM scheme_rows WHERE Id = ? AND Tip = ? AND IdObject = ?").arg(ColumnList(fields)),
        {id, tip, model}, fields);
}

// Answers one row for a positive id even when the table has none: a one-row subquery supplies the
// id, and the table is joined to it. Columns without a value take the default from the table
// definition, which also applies to a NULL in an existing row. An id of 0 or below gives no row.
TDataPacket ElementRowOrDefaults(
    TStorage& db, const QString& table, const QList<TFieldDef>& fields, const QString& key, int id)
{
    const TTableDef* def = FindTable(table);
    if (!def)
        throw EStorageError(QStringLiteral("Нет таблицы %1").arg(table));
    // Recognises quoted text and plain numbers: "NOT NULL DEFAULT 0" gives COALESCE(t.X, 0) for a
    // column X. With no such default the column stays NULL.
    static const QRegularExpression kDefault(QStringLiteral("DEFAULT\\s+('[^']*'|[-0-9.]+)"));
    QStringList cols;
    for (const TFieldDef& f : fields) {
        const QString name = QuoteIdent(f.Name);
        if (f.Name.compare(key, Qt::CaseInsensitive) == 0) {
            // The key is taken from the subquery, because t has no key value when the row is
            // missing.
            cols << QStringLiteral("x.ElemId AS %1").arg(name);
            continue;
        }
        const TColumnDef* col = def->Column(f.Name);
        const QRegularExpressionMatch m = kDefault.match(col ? col->Constraint : QString());
        cols << QStringLiteral("COALESCE(t.%1, %2) AS %1")
                    .arg(name, m.hasMatch() ? m.captured(1) : QStringLiteral("NULL"));
    }
    return db.Select(
        QStringLiteral("SELECT %1 FROM (SELECT ? AS ElemId) x LEFT JOIN %2 t ON t.%3 = x.ElemId WHERE x.ElemId > 0")
            .arg(cols.join(QStringLiteral(", ")), QuoteIdent(table), QuoteIdent(key)),
        {id}, fields);
}

TPreparedProvider EditOnlyRow(TDataPacket packet, const QString& table, const QString& key, const QStringList& fixed)
{
    TPreparedProvider p;
    p.Packet = std::move(packet);
    p.Table = table;
    p.KeyFields = {key};
    p.CanInsert = false;
    p.CanDelete = false;
    p.FixedFields = fixed;
    return p;
}

// Walks one network from a start object and prepares what it reaches as rows for the client.
// Argument 2 is the network and argument 4 the start id as text. Unlike FedNetwork it does not
// stop at sources.
TRemoteValue NetworkReachedFrom(TCallContext& c, const QString& badIdMessage)
{
    const int network = c.Int(2);
    const QString idText = c.Str(4);
    bool ok = false;
    const int start = idText.trimmed().toInt(&ok, 10);
    if (!ok || start <= 0)
        throw EHandlerError(badIdMessage.arg(idText));
    c.SetRef(2, network);

    const std::optional<TSchemeRowRef> startRow = GateReadRow(c, start);
    // A start row that cannot be read gives model 0, so the pipes are then searched for in model 0
    // instead of throwing an error.
    const int idObject = startRow ? startRow->Model : 0;

    // The pipes of the network by the objects at their ends (an outlet end is negative).
    QHash<int, QList<QPair<int, int>>> pipesAt; // object -> (pipe, object at the other end)
    QSqlQuery pipes = c.Db.Exec(
        QStringLiteral(
            "SELECT Id, abs(Nusel), abs(Kusel) FROM scheme_rows WHERE Tip = ? AND IdNetwork = ? AND IdObject = ?"),
        {SchemTip::Pipe, network, idObject});
    while (pipes.next()) {
        const int pipe = pipes.value(0).toInt();
        const int n = pipes.value(1).toInt();
        const int k = pipes.value(2).toInt();
        // A pipe is entered under each bound end. With one end free it is still listed from the
        // other, and the 0 is not followed.
        if (n > 0)
            pipesAt[n].append({pipe, k});
        if (k > 0)
            pipesAt[k].append({pipe, n});
    }

    QList<int> order; // pipes and objects in the order they are reached
    QSet<int> seen {start};
    QList<int> queue {start};
    // The start itself is not listed. From object 5, with pipe 20 between 5 and 8 and pipe 21 from
    // 8 to a free end, the order is 20, 8, 21.
    while (!queue.isEmpty()) {
        const int at = queue.takeFirst();
        for (const auto& [pipe, other] : pipesAt.value(at)) {
            if (!seen.contains(pipe)) {
                seen.insert(pipe);
                order.append(pipe);
            }
            if (other > 0 && !seen.contains(other)) {
                seen.insert(other);
                order.append(other);
                queue.append(other);
            }
        }
    }

    TDataPacket rows;
    rows.Fields = {TFieldDef {QStringLiteral("Tip"), TValueType::Int32, 0, false},
        TFieldDef {QStringLiteral("Id"), TValueType::Int32, 0, true}};
    // Looks up each type in the order of the walk, so the rows keep that order. An id without a
    // row, such as an end that refers to a missing object, is left out.
    for (int id : order) {
        QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT Tip FROM scheme_rows WHERE Id = ?"), {id});
        if (q.next())
            rows.Rows.append(TRow {q.value(0).toInt(), id});
    }
    c.Prepare(QStringLiteral("dspSpisok"), TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}
