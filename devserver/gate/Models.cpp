/*
 * Answers questions about models, roles and contours, and copies, deletes and lists models' rows.
 * A variant copy is planned by reading the parent first, then creates the model and its contours,
 * and then goes through rows, links and texts in steps. The maps from old to new ids, filled while
 * contours and rows are copied, let the links phase point every reference at the copies. The
 * lookups return plain values, and the Require functions turn a failed one into EHandlerError.
 */
#include "gate/Models.h"

#include "storage/Apply.h"
#include "gate/Gate.h"
#include "gate/Caller.h"

#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlRecord>

#include <algorithm>
#include <deque>
#include <functional>
#include <limits>

bool SchemTip::IsSource(int tip)
{
    return tip == Kotel || tip == CTP || tip == PNS || tip == Reservuar || tip == DrainClear;
}

// The first call prepares the statement with its values; later calls only bind new values by
// position, so each call must pass the same number in the same order. The returned query is the
// one kept inside, and the next Run replaces its rows: take what is needed from it before running
// again.
QSqlQuery& TReusedStatement::Run(const QVariantList& params)
{
    if (!fPrepared) {
        fQuery = fDb.Exec(fSql, params);
        fPrepared = true;
        return fQuery;
    }
    for (int i = 0; i < params.size(); ++i)
        fQuery.bindValue(i, params[i]);
    // The database's own text is preferred, and the general error text is used when the driver
    // gives none.
    if (!fQuery.exec())
        throw EStorageError(fQuery.lastError().databaseText().isEmpty() ? fQuery.lastError().text()
                                                                        : fQuery.lastError().databaseText());
    return fQuery;
}

int TReusedStatement::RunInsert(const QVariantList& params)
{
    const int id = Run(params).lastInsertId().toInt();
    if (id <= 0)
        throw EStorageError(QStringLiteral("Строка не создана"));
    return id;
}

QString OpenToRoleSql(const QString& alias)
{
    // Leaves one placeholder for the role, however often the alias is used: alias m gives
    // (m.AccessScope = 2 OR m.IdRole = ?).
    return QStringLiteral("(%1.AccessScope = 2 OR %1.IdRole = ?)").arg(alias);
}

QString ModelOpenToRoleSql(const QString& alias)
{
    return QStringLiteral("(%1 AND %2.Making = 0)").arg(OpenToRoleSql(alias), alias);
}

// A model with Making set counts as absent here, even for the role that owns it, which hides a
// half-made copy until the flag is cleared.
bool ModelVisible(TStorage& db, int model, int role)
{
    QSqlQuery q =
        db.Exec(QStringLiteral("SELECT 1 FROM models m WHERE m.Id = ? AND ") + ModelOpenToRoleSql(QStringLiteral("m")),
            {model, role});
    return q.next();
}

void RequireModel(TGateContext& c, int model)
{
    if (!ModelVisible(c.Db, model, c.Caller.RoleId()))
        throw EHandlerError(QStringLiteral("Объект/вариант %1 не найден или закрыт для роли").arg(model));
}

// Takes the contour first and the model second. UNION, unlike UNION ALL, drops ids already found,
// so the recursion ends even when parent links form a cycle. Only the starting contour is tested
// against the model; the rest follow by their links.
const QString kKonturSubtreeCte =
    QStringLiteral("WITH RECURSIVE sub(Id) AS (SELECT Id FROM konturs WHERE Id = ? AND IdObject = ? "
                   "UNION SELECT k.Id FROM konturs k JOIN sub ON k.IdFrom = sub.Id) ");

// The contour itself is part of the result, and the list is empty when it does not belong to the
// model.
QList<int> KonturSubtree(TStorage& db, int model, int kontur)
{
    QList<int> r;
    QSqlQuery q = db.Exec(kKonturSubtreeCte + QStringLiteral("SELECT Id FROM sub ORDER BY Id"), {kontur, model});
    while (q.next())
        r.append(q.value(0).toInt());
    return r;
}

void SetSessionModel(TSessionState& s, int model)
{
    s.SetWorkModel(model);
}

// A model chosen in this session wins over the one stored for the user. Without either, or with a
// negative stored value, the result is 0.
int SessionModel(TGateContext& c)
{
    if (const std::optional<int> model = c.Caller.WorkModel())
        return *model;
    QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT LastObject FROM user_params WHERE UserId = ?"), {c.Caller.UserId()});
    return q.next() ? qMax(0, q.value(0).toInt()) : 0;
}

// A rule the role has no row for counts as 0, so access that was never granted is denied.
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

QString ReadOnlyRefusal(const TGateContext& c)
{
    return c.Caller.ReadOnly() ? kReadOnlySessionMessage : QString();
}

void RequireWritable(const TGateContext& c)
{
    if (c.Caller.ReadOnly())
        throw EHandlerError(kReadOnlySessionMessage);
}

void RequireAccess(TGateContext& c, const QString& rule, const QString& what)
{
    if (RoleAccess(c.Db, c.Caller.RoleId(), rule) != 2)
        throw EHandlerError(QStringLiteral("%1: нет права \"%2\"").arg(what, rule));
}

// Nothing means malformed text, while an empty list is a valid answer: "(3,-5)" gives 3 and -5,
// and "()" gives no ids. Blanks and empty parts are rejected, so "3, 5" and "1,,2" both fail.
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
        // Ten digits can still exceed an int: 9999999999 passes the pattern and fails here.
        bool ok = false;
        const int v = part.toInt(&ok);
        if (!ok)
            return std::nullopt;
        r.append(v);
    }
    return r;
}

// The model given as except is left out, so one being renamed does not clash with its own caption.
bool ModelNameExists(TStorage& db, const QString& caption, int except)
{
    QSqlQuery q = db.Exec(QStringLiteral("SELECT 1 FROM models WHERE Caption = ? AND Id <> ?"), {caption, except});
    return q.next();
}

int InsertModel(TStorage& db, const TNewModel& m)
{
    QSqlQuery q = db.Exec(
        QStringLiteral("INSERT INTO models (IdFrom, Caption, IdCity, DopInfo, IsNoDelete, AccessScope, IdRole, "
                       "Making) VALUES (?, ?, ?, COALESCE(?, ''), ?, ?, ?, ?)"), // an empty note may bind as NULL
        {m.Parent, m.Caption, m.IdCity, m.DopInfo, m.IsNoDelete ? 1 : 0, m.AccessScope, m.IdRole, m.Making ? 1 : 0});
    const int id = q.lastInsertId().toInt();
    if (id <= 0)
        throw EStorageError(QStringLiteral("Объект не создан"));
    return id;
}

namespace {

// The few columns of a scheme row that planning and relinking need; the complete row is read again
// when it is copied.
struct TRowRef
{
    int Id = 0;
    int Tip = 0;
    int IdKontur = 0;
    int IdNetwork = 0;
    int Nusel = 0, Kusel = 0, UNusel = 0, UKusel = 0;
    QString Cod;
    int Link() const
    { // the section a label labels
        // A label keeps its section's id as text in Cod. Text that is not a number gives 0, which
        // counts as no section.
        bool ok = false;
        const int v = Cod.trimmed().toInt(&ok);
        return ok ? v : 0;
    }
};

bool IsLabel(int tip)
{
    return tip == SchemTip::PipeLab || tip == SchemTip::UchLab;
}

// An end may be stored negative, and the sign is carried over to the new id. With 7 mapped to 52,
// 7 gives 52 and -7 gives -52; an id that was not copied gives 0, an unbound end.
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
    // Ends are indexed by absolute value, since the sign is no part of the id. Pipes of networks
    // that do not go are left out here, so the search cannot pass through them.
    QHash<int, QList<int>> touching; // object id -> pipes bound to it
    for (const TRowRef& r : rows) {
        if (r.Tip != SchemTip::Pipe || !networkOk(r))
            continue;
        if (r.Nusel != 0)
            touching[qAbs(r.Nusel)].append(r.Id);
        if (r.Kusel != 0)
            touching[qAbs(r.Kusel)].append(r.Id);
    }
    QSet<int> seen {istok};
    std::deque<int> queue {istok};
    while (!queue.empty()) {
        const int id = queue.front();
        queue.pop_front();
        const TRowRef& r = rows[id];
        QList<int> next;
        // The search alternates: a pipe leads to its two ends, and another object leads to the
        // pipes bound to it. Take source 1, pipe 10, node 2, pipe 11, source 3 and pipe 12 in a
        // chain from source 1: without throughSources the result is 1, 10, 2, 11 and 3, because
        // source 3 leads nowhere; with it, pipe 12 is added.
        if (r.Tip == SchemTip::Pipe)
            next = {qAbs(r.Nusel), qAbs(r.Kusel)};
        else if (id == istok || throughSources || !SchemTip::IsSource(r.Tip))
            next = touching.value(id);
        for (int n : next) {
            // Skips unbound ends, objects already reached, which also ends loops in the network,
            // and ids that are not rows of this model.
            if (n == 0 || seen.contains(n) || !rows.contains(n))
                continue;
            seen.insert(n);
            queue.push_back(n);
        }
    }
    return seen;
}

// Taken from the table definition, so a column added there is copied without a change here.
QStringList SchemeColumnsWithoutId()
{
    QStringList cols = FindTable(QStringLiteral("scheme_rows"))->ColumnNames();
    cols.removeAll(QStringLiteral("Id"));
    return cols;
}

} // namespace

namespace {

// The values of the current row of q, in column order.
QVariantList RowValues(const QSqlQuery& q)
{
    QVariantList values;
    const int n = q.record().count();
    values.reserve(n);
    for (int i = 0; i < n; ++i)
        values.append(q.value(i));
    return values;
}

// Reads one row through read (on the source) and writes its values through
// write (on the destination); the new row's id, 0 when read finds no row.
int CopyOneRow(TReusedStatement& read, const QVariantList& params, TReusedStatement& write)
{
    QSqlQuery& q = read.Run(params);
    if (!q.next())
        return 0;
    // The values are held in memory and the read is closed before the write, because source and
    // destination may be the same database.
    const QVariantList values = RowValues(q);
    q.finish();
    return write.Run(values).lastInsertId().toInt();
}

QString Placeholders(qsizetype n)
{
    // For 3 this gives "?, ?, ?", one mark for each value to bind.
    return QStringList(n, QStringLiteral("?")).join(QStringLiteral(", "));
}

QString QuotedList(const QStringList& cols)
{
    QStringList quoted;
    for (const QString& c : cols)
        quoted.append(QuoteIdent(c));
    return quoted.join(QStringLiteral(", "));
}

// Used in both the SELECT and the INSERT of a section's parameters, so the two keep the same
// column order. The number of placeholders is counted from its commas: 10 commas, 11 columns.
const QString kSectionColumns =
    QStringLiteral("DiamV_P, DiamV_O, DiamU_P, DiamU_O, DiamN_P, DiamN_O, DlinaP, DlinaO, RashodP, RashodO, DataRem");

} // namespace

// Everything a copy must remember between calls of Next. Src is only read and Dst only written;
// both are references, so the storages must outlive the copy.
struct TVariantCopy::TState
{
    TState(TStorage& s, TStorage& t, const TNewModel& model, const TCopySpec& spec)
        : Src(s), Dst(t), M(model), What(spec), Networks(spec.Networks.begin(), spec.Networks.end())
    {}
    TStorage& Src;
    TStorage& Dst;
    TNewModel M;
    TCopySpec What;
    QSet<int> Networks;
    int Variant = 0;

    QHash<int, TRowRef> Rows; // the parent's rows, as far as copying needs them
    QList<int> Ids; // the rows that go, in id order
    QHash<int, int> KontMap; // parent's contour -> variant's
    // Filled in the Rows phase and complete before Links starts, which is what lets a row refer to
    // one copied after it.
    QHash<int, int> RowMap; // parent's row -> variant's
    QList<int> Texts;
    enum class TPhase { Rows, Links, Texts, Done } Phase = TPhase::Rows;
    qsizetype At = 0; // the next item of the phase

    // A row with network 0 or below belongs to no network and goes with every choice of networks.
    bool NetworkOk(const TRowRef& r) const { return r.IdNetwork <= 0 || Networks.contains(r.IdNetwork); }
    void Plan(QSet<int>& take, QSet<int>& konts, QHash<int, int>& kontParent);
    void CopyKonturs(const QSet<int>& konts, const QHash<int, int>& kontParent);
    void CopyRow(int id);
    void CopyLinks(int id);
    void CopyText(int id);
    void CopyChamberRecords(int id, int to);

    // Statements made once per copy and run for every row.
    std::optional<TReusedStatement> RowRead, RowWrite, Ends, Cod, SectionRead, SectionWrite, ValveRead, ValveWrite,
        ValveChamber, KanalPipes, KanalPipe, TextRead, TextWrite, ChamberRead, ChamberWrite, FittingsOf, FittingRead,
        FittingWrite;
    bool ObjectFirst = true;
};

// Chooses what goes and only reads, so a bad contour, source or copy item throws before anything
// has been written.
void TVariantCopy::TState::Plan(QSet<int>& take, QSet<int>& konts, QHash<int, int>& kontParent)
{
    const int source = M.Parent;
    const auto networkOk = [this](const TRowRef& r) { return NetworkOk(r); };
    {
        QSqlQuery q = Src.Exec(QStringLiteral("SELECT Id, Tip, IdKontur, IdNetwork, Nusel, Kusel, UNusel, UKusel, Cod "
                                              "FROM scheme_rows WHERE IdObject = ?"),
            {source});
        while (q.next()) {
            TRowRef r {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(),
                q.value(4).toInt(), q.value(5).toInt(), q.value(6).toInt(), q.value(7).toInt(), q.value(8).toString()};
            Rows.insert(r.Id, r);
        }
    }
    {
        QSqlQuery q = Src.Exec(QStringLiteral("SELECT Id, IdFrom FROM konturs WHERE IdObject = ?"), {source});
        while (q.next())
            kontParent.insert(q.value(0).toInt(), q.value(1).toInt());
    }

    // Item 0 takes the whole model, 1 a single contour, 2 a contour with all below it, and 3 and 4
    // what a source feeds.
    switch (What.CopyItem) {
    case 0:
        for (const TRowRef& r : Rows)
            take.insert(r.Id);
        for (auto it = kontParent.cbegin(); it != kontParent.cend(); ++it)
            konts.insert(it.key());
        break;
    case 1:
    case 2: {
        // Without this test a contour of another model would quietly give an empty copy.
        if (!kontParent.contains(What.Kontur))
            throw EHandlerError(QStringLiteral("Контур %1 не принадлежит объекту %2").arg(What.Kontur).arg(source));
        const QList<int> sub = What.CopyItem == 1 ? QList<int> {What.Kontur} : KonturSubtree(Src, source, What.Kontur);
        konts = QSet<int>(sub.begin(), sub.end());
        for (const TRowRef& r : Rows)
            if (konts.contains(r.IdKontur))
                take.insert(r.Id);
        break;
    }
    case 3:
    case 4: {
        if (!Rows.contains(What.Istok) || !SchemTip::IsSource(Rows[What.Istok].Tip))
            throw EHandlerError(QStringLiteral("Источник %1 не найден в объекте %2").arg(What.Istok).arg(source));
        take = FedNetwork(Rows, What.Istok, What.CopyItem == 4, networkOk);
        // The channels the copied pipes lie in.
        QSqlQuery q = Src.Exec(QStringLiteral("SELECT kp.IdKanal, kp.IdPipe FROM kanal_pipes kp "
                                              "JOIN scheme_rows k ON k.Id = kp.IdKanal WHERE k.IdObject = ?"),
            {source});
        QSet<int> channels;
        // Channels are bound to pipes through kanal_pipes and not through ends, so the search
        // above does not find them. They are gathered separately and added after the loop, which
        // keeps the test on the copied pipes alone.
        while (q.next())
            if (take.contains(q.value(1).toInt()))
                channels.insert(q.value(0).toInt());
        take.unite(channels);
        // Labels go with their sections.
        for (const TRowRef& r : Rows)
            if (IsLabel(r.Tip) && take.contains(r.Link()))
                take.insert(r.Id);
        // The contours of what is copied, with their ancestors.
        for (int id : take) {
            // Climbs from a row's contour to the top and stops at a contour already taken, whose
            // ancestors were added with it. With parents 5 to 3 to 1 to 0, a row in 5 adds 5, 3
            // and 1, and stops because 0 is no contour.
            int k = Rows[id].IdKontur;
            for (int guard = 0; kontParent.contains(k) && !konts.contains(k) && guard < 10000; ++guard) {
                konts.insert(k);
                k = kontParent.value(k);
            }
        }
        break;
    }
    default:
        throw EHandlerError(QStringLiteral("Неизвестный способ копирования %1").arg(What.CopyItem));
    }
    // Rows of other networks stay behind, and labels of sections that stay behind.
    for (auto it = take.begin(); it != take.end();) {
        if (!NetworkOk(Rows[*it]))
            it = take.erase(it);
        else
            ++it;
    }
    // Must follow the network pass: a label may be in a network that goes while its section has
    // just been dropped. In a single pass the outcome would depend on the arbitrary order of the
    // set.
    for (auto it = take.begin(); it != take.end();) {
        const TRowRef& r = Rows[*it];
        if (IsLabel(r.Tip) && !take.contains(r.Link()))
            it = take.erase(it);
        else
            ++it;
    }
    Ids = QList<int>(take.begin(), take.end());
    // A set has no fixed order; sorting makes copies get their ids in the parent's order.
    std::sort(Ids.begin(), Ids.end());

    // Texts belong to the whole model.
    if (What.CopyItem == 0) {
        QSqlQuery q =
            Src.Exec(QStringLiteral("SELECT Id, IdNetwork FROM texts WHERE IdObject = ? ORDER BY Id"), {source});
        while (q.next())
            if (q.value(1).toInt() <= 0 || Networks.contains(q.value(1).toInt()))
                Texts.append(q.value(0).toInt());
    }
}

// Contours, parents first; a contour whose parent stays behind becomes top level.
void TVariantCopy::TState::CopyKonturs(const QSet<int>& konts, const QHash<int, int>& kontParent)
{
    // The new model and parent are selected as constants in front, so that the row read lines up
    // with the columns of the INSERT without any rearranging.
    TReusedStatement read(
        Src, QStringLiteral("SELECT ?, ?, Caption, IdLayer, AccessScope, IdRole FROM konturs WHERE Id = ?"));
    TReusedStatement write(Dst,
        QStringLiteral("INSERT INTO konturs (IdObject, IdFrom, Caption, IdLayer, AccessScope, IdRole) "
                       "VALUES (?, ?, ?, ?, ?, ?)"));
    const auto copy = [&](int k, int parent) {
        const int to = CopyOneRow(read, {Variant, parent, k}, write);
        if (to <= 0)
            throw EStorageError(QStringLiteral("Строка не создана"));
        KontMap.insert(k, to);
    };
    QList<int> pending(konts.begin(), konts.end());
    std::sort(pending.begin(), pending.end());
    // Each pass copies the contours whose parent is already copied or does not go. With 3 under 5
    // and 5 at the top, the first pass skips 3 and copies 5, and the second copies 3.
    while (!pending.isEmpty()) {
        bool progress = false;
        for (auto it = pending.begin(); it != pending.end();) {
            const int parent = kontParent.value(*it);
            const bool parentGoes = konts.contains(parent);
            if (parentGoes && !KontMap.contains(parent)) {
                ++it;
                continue;
            }
            copy(*it, parentGoes ? KontMap.value(parent) : 0);
            it = pending.erase(it);
            progress = true;
        }
        if (!progress) { // a cycle in the parent links: the rest goes to the top level
            for (int k : pending)
                copy(k, 0);
            pending.clear();
        }
    }
}

void TVariantCopy::TState::CopyRow(int id)
{
    // The model and contour columns become placeholders in the SELECT, so the row comes out with
    // its new values already in place.
    if (!RowRead) {
        const QStringList cols = SchemeColumnsWithoutId();
        QStringList exprs;
        for (const QString& c : cols)
            exprs.append(
                c == QLatin1String("IdObject") || c == QLatin1String("IdKontur") ? QStringLiteral("?") : QuoteIdent(c));
        // Placeholders are bound by position, so the order of these two columns in the table
        // decides which value is passed first.
        ObjectFirst = cols.indexOf(QStringLiteral("IdObject")) < cols.indexOf(QStringLiteral("IdKontur"));
        RowRead.emplace(
            Src, QStringLiteral("SELECT %1 FROM scheme_rows WHERE Id = ?").arg(exprs.join(QStringLiteral(", "))));
        RowWrite.emplace(Dst,
            QStringLiteral("INSERT INTO scheme_rows (%1) VALUES (%2)")
                .arg(QuotedList(cols), Placeholders(cols.size())));
    }
    const int k = Rows[id].IdKontur;
    // A copied contour is replaced by its copy, a value of 0 or below stays, and a contour that
    // was not copied gives -1. With 4 mapped to 31: 4 gives 31, 0 gives 0, and an unmapped 9 gives
    // -1.
    const int kontur = KontMap.contains(k) ? KontMap.value(k) : (k <= 0 ? k : -1);
    // The new row still carries the parent's ends and label reference; CopyLinks replaces them
    // once every row has its copy.
    const int to = CopyOneRow(
        *RowRead, ObjectFirst ? QVariantList {Variant, kontur, id} : QVariantList {kontur, Variant, id}, *RowWrite);
    if (to <= 0)
        throw EStorageError(QStringLiteral("Строка не создана"));
    RowMap.insert(id, to);
}

// A copied row's references to other rows, and its parameter rows.
void TVariantCopy::TState::CopyLinks(int id)
{
    // Ends stands for the whole group: all the statements here are made together on the first row.
    if (!Ends) {
        Ends.emplace(
            Dst, QStringLiteral("UPDATE scheme_rows SET Nusel = ?, Kusel = ?, UNusel = ?, UKusel = ? WHERE Id = ?"));
        Cod.emplace(Dst, QStringLiteral("UPDATE scheme_rows SET Cod = ? WHERE Id = ?"));
        SectionRead.emplace(
            Src, QStringLiteral("SELECT ?, %1 FROM section_params WHERE IdSection = ?").arg(kSectionColumns));
        // The comma count plus one is the number of listed columns; the section's id has its own
        // mark in front.
        SectionWrite.emplace(Dst,
            QStringLiteral("INSERT INTO section_params (IdSection, %1) VALUES (?, %2)")
                .arg(kSectionColumns, Placeholders(kSectionColumns.count(QLatin1Char(',')) + 1)));
        // Every column after the valve and its chamber, which the copy maps.
        const QString valveColumns = QStringLiteral("Pod, Obr, StepP, StepO, InfoZad, DiamP, DiamO, PrisoedP, "
                                                    "PrisoedO, MarkaP, MarkaO, DataP, DataO, DataRemP, "
                                                    "DataRemO, InfoP, InfoO");
        ValveRead.emplace(Src, QStringLiteral("SELECT ?, ?, %1 FROM valve_params WHERE IdValve = ?").arg(valveColumns));
        // 17 listed columns have 16 commas; adding 3 gives 19 marks, two of them for the valve and
        // its chamber.
        ValveWrite.emplace(Dst,
            QStringLiteral("INSERT INTO valve_params (IdValve, IdTKam, %1) VALUES (%2)")
                .arg(valveColumns, Placeholders(valveColumns.count(QLatin1Char(',')) + 3)));
        ValveChamber.emplace(Src, QStringLiteral("SELECT IdTKam FROM valve_params WHERE IdValve = ?"));
        KanalPipes.emplace(Src, QStringLiteral("SELECT IdPipe FROM kanal_pipes WHERE IdKanal = ?"));
        KanalPipe.emplace(Dst, QStringLiteral("INSERT OR IGNORE INTO kanal_pipes (IdKanal, IdPipe) VALUES (?, ?)"));
    }
    const TRowRef& r = Rows[id];
    const int to = RowMap.value(id);
    if (r.Nusel || r.Kusel || r.UNusel || r.UKusel)
        Ends->Run(
            {MapEnd(RowMap, r.Nusel), MapEnd(RowMap, r.Kusel), MapEnd(RowMap, r.UNusel), MapEnd(RowMap, r.UKusel), to});
    // Plan kept only labels whose section goes, so the map has an entry for it.
    if (IsLabel(r.Tip))
        Cod->Run({QString::number(RowMap.value(r.Link())), to});
    // A section without a parameter row gets none in the copy either, since CopyOneRow writes
    // nothing when it reads nothing.
    if (r.Tip == SchemTip::Pipe || r.Tip == SchemTip::Kanal)
        CopyOneRow(*SectionRead, {to, id}, *SectionWrite);
    if (r.Tip == SchemTip::Zadvizhka) {
        QSqlQuery& q = ValveChamber->Run({id});
        // A valve whose chamber stays behind, or that has none, is written with chamber 0.
        const int chamber = q.next() ? q.value(0).toInt() : 0;
        q.finish();
        CopyOneRow(*ValveRead, {to, RowMap.value(chamber, 0), id}, *ValveWrite);
    }
    if (r.Tip == SchemTip::TKam)
        CopyChamberRecords(id, to);
    if (r.Tip == SchemTip::Kanal) {
        // The ids are collected before any insert, as reading and writing may concern the same
        // table.
        QList<int> pipes;
        QSqlQuery& q = KanalPipes->Run({id});
        while (q.next())
            pipes.append(q.value(0).toInt());
        for (int p : pipes)
            if (RowMap.contains(p))
                KanalPipe->Run({to, RowMap.value(p)});
    }
}

// A chamber's record (with its drawing) and its shut-off fittings; a fitting goes with its
// section only, since it describes where that section enters the chamber.
void TVariantCopy::TState::CopyChamberRecords(int id, int to)
{
    // Built from the table definitions on the first chamber, less the columns the copy sets
    // itself.
    if (!ChamberRead) {
        QStringList cols = FindTable(QStringLiteral("tk_info"))->ColumnNames();
        cols.removeAll(QStringLiteral("IdTKam"));
        const QString list = QuotedList(cols);
        ChamberRead.emplace(Src, QStringLiteral("SELECT ?, %1 FROM tk_info WHERE IdTKam = ?").arg(list));
        ChamberWrite.emplace(Dst,
            QStringLiteral("INSERT INTO tk_info (IdTKam, %1) VALUES (?, %2)").arg(list, Placeholders(cols.size())));
        QStringList fcols = FindTable(QStringLiteral("tk_fittings"))->ColumnNames();
        for (const QString& c : {QStringLiteral("Id"), QStringLiteral("IdTKam"), QStringLiteral("IdUch")})
            fcols.removeAll(c);
        const QString flist = QuotedList(fcols);
        FittingsOf.emplace(Src, QStringLiteral("SELECT Id, IdUch FROM tk_fittings WHERE IdTKam = ? ORDER BY Id"));
        FittingRead.emplace(Src, QStringLiteral("SELECT ?, ?, %1 FROM tk_fittings WHERE Id = ?").arg(flist));
        FittingWrite.emplace(Dst,
            QStringLiteral("INSERT INTO tk_fittings (IdTKam, IdUch, %1) VALUES (?, ?, %2)")
                .arg(flist, Placeholders(fcols.size())));
    }
    CopyOneRow(*ChamberRead, {to, id}, *ChamberWrite);
    // The list is read to its end first, since the inserts below add rows to the same table when
    // both storages are one.
    QList<std::pair<int, int>> fittings; // the record and its section
    QSqlQuery& q = FittingsOf->Run({id});
    while (q.next())
        fittings.append({q.value(0).toInt(), q.value(1).toInt()});
    q.finish();
    for (const auto& [fitting, section] : fittings)
        if (RowMap.contains(section))
            CopyOneRow(*FittingRead, {to, RowMap.value(section), fitting}, *FittingWrite);
}

void TVariantCopy::TState::CopyText(int id)
{
    // Every column but the row's id and its model is taken as it stands.
    if (!TextRead) {
        QStringList cols = FindTable(QStringLiteral("texts"))->ColumnNames();
        cols.removeAll(QStringLiteral("Id"));
        cols.removeAll(QStringLiteral("IdObject"));
        const QString list = QuotedList(cols);
        TextRead.emplace(Src, QStringLiteral("SELECT ?, %1 FROM texts WHERE Id = ?").arg(list));
        TextWrite.emplace(Dst,
            QStringLiteral("INSERT INTO texts (IdObject, %1) VALUES (?, %2)").arg(list, Placeholders(cols.size())));
    }
    CopyOneRow(*TextRead, {Variant, id}, *TextWrite);
}

TVariantCopy::TVariantCopy(TStorage& src, TStorage& dst, const TNewModel& m, const TCopySpec& what)
    : d(std::make_unique<TState>(src, dst, m, what))
{}

TVariantCopy::~TVariantCopy() = default;

// The order matters: Plan may throw and so comes before the first write, and the contours need the
// new model's id. Must be called once before Next, which relies on the lists and the contour map
// made here.
int TVariantCopy::Start()
{
    QSet<int> take;
    QSet<int> konts;
    QHash<int, int> kontParent;
    d->Plan(take, konts, kontParent);
    d->Variant = InsertModel(d->Dst, d->M);
    d->CopyKonturs(konts, kontParent);
    return d->Variant;
}

// Does up to the given number of steps and tells whether work remains. Moving to the next phase
// takes a step too: two rows and no texts need 2 + 1 + 2 + 1 + 1 = 7 steps, so Next(3) copies both
// rows, enters Links and gives true.
bool TVariantCopy::Next(int rows)
{
    using P = TState::TPhase;
    for (int done = 0; done < rows && d->Phase != P::Done; ++done) {
        // Rows and Links walk the same ids, one after the other; only Texts has a list of its own.
        const QList<int>& items = d->Phase == P::Texts ? d->Texts : d->Ids;
        if (d->At >= items.size()) {
            d->Phase = d->Phase == P::Rows ? P::Links : d->Phase == P::Links ? P::Texts : P::Done;
            d->At = 0;
            continue;
        }
        const int id = items[d->At++];
        if (d->Phase == P::Rows)
            d->CopyRow(id);
        else if (d->Phase == P::Links)
            d->CopyLinks(id);
        else
            d->CopyText(id);
    }
    return d->Phase != P::Done;
}

// Makes the copy in one call within a single database, with a step limit so large that Next runs
// to the end.
int CreateVariant(TStorage& db, const TNewModel& m, const TCopySpec& what)
{
    TVariantCopy copy(db, db, m, what);
    const int variant = copy.Start();
    while (copy.Next(std::numeric_limits<int>::max()))
        ;
    return variant;
}

// The parameter, channel and chamber records are found through the model's scheme rows, so those
// rows must go after them; otherwise the subquery would find nothing and the records would stay.
// The model's own row goes last.
void DeleteModelRows(TStorage& db, int model)
{
    const QString rowsOf = QStringLiteral("(SELECT Id FROM scheme_rows WHERE IdObject = ?)");
    db.Exec(QStringLiteral("DELETE FROM section_params WHERE IdSection IN ") + rowsOf, {model});
    db.Exec(QStringLiteral("DELETE FROM valve_params WHERE IdValve IN ") + rowsOf, {model});
    db.Exec(QStringLiteral("DELETE FROM kanal_pipes WHERE IdKanal IN ") + rowsOf, {model});
    db.Exec(QStringLiteral("DELETE FROM tk_fittings WHERE IdTKam IN ") + rowsOf, {model});
    db.Exec(QStringLiteral("DELETE FROM tk_info WHERE IdTKam IN ") + rowsOf, {model});
    db.Exec(QStringLiteral("DELETE FROM scheme_rows WHERE IdObject = ?"), {model});
    db.Exec(QStringLiteral("DELETE FROM texts WHERE IdObject = ?"), {model});
    db.Exec(QStringLiteral("DELETE FROM konturs WHERE IdObject = ?"), {model});
    db.Exec(QStringLiteral("DELETE FROM models WHERE Id = ?"), {model});
}

// Deletes every model still marked as being made, so it must not run while a copy that carries the
// mark is in progress. The removals share one transaction.
void RemoveUnfinishedVariants(TStorage& db)
{
    InTransaction(db, [&] {
        QList<int> left;
        QSqlQuery q = db.Exec(QStringLiteral("SELECT Id FROM models WHERE Making <> 0"));
        while (q.next())
            left.append(q.value(0).toInt());
        // The ids are in memory by now, and the query is closed before rows are deleted from the
        // table it reads.
        q.finish();
        for (int model : left)
            DeleteModelRows(db, model);
        return left.size();
    });
}

// Adds 8 fields for each end of a line, 16 in all, to the field list and the SELECT in the same
// order, which must stay in step. The joined rows take the aliases nu and ku, so the caller's
// query must not use them for anything else.
void AddLineEndColumns(const QString& alias, QList<TFieldDef>& fields, QString& select, QString& joins)
{
    static const QStringList kEndInfo = {QStringLiteral("Cod"), QStringLiteral("ShortCap"), QStringLiteral("Number"),
        QStringLiteral("Block"), QStringLiteral("VvodNumber"), QStringLiteral("Structure")};
    for (const QString& end : {QStringLiteral("NU"), QStringLiteral("KU")}) {
        const QString a = end.toLower();
        const QString col = end == QLatin1String("NU") ? QStringLiteral("Nusel") : QStringLiteral("Kusel");
        fields.append(TFieldDef {QStringLiteral("SchemID_") + end, TValueType::Int32, 0, false});
        fields.append(TFieldDef {QStringLiteral("Tip_") + end, TValueType::Int32, 0, false});
        // An end that is unbound or not found gives 0, and empty text in the columns below, so the
        // line itself still appears.
        select += QStringLiteral(", COALESCE(%1.Id, 0) AS SchemID_%2, COALESCE(%1.Tip, 0) AS Tip_%2").arg(a, end);
        for (const QString& f : kEndInfo) {
            fields.append(TFieldDef {f + QLatin1Char('_') + end, TValueType::WideString, 0, false});
            select += QStringLiteral(", COALESCE(%1.%2, '') AS %3")
                          .arg(a, QuoteIdent(f), QuoteIdent(f + QLatin1Char('_') + end));
        }
        // The absolute value is needed because an end may be negative, and the model condition
        // keeps an end from picking up a row of another model.
        joins += QStringLiteral(
            " LEFT JOIN scheme_rows %1 ON %3.%2 <> 0 AND %1.Id = abs(%3.%2) AND %1.IdObject = %3.IdObject")
                     .arg(a, col, alias);
    }
}

// The id, kind and model must all match, otherwise the packet is empty. Access is not tested here:
// the model should come from a check such as ModelForRead.
TDataPacket SchemeRowOf(TGateContext& c, int id, int tip, int model)
{
    const QList<TFieldDef> fields = AllTableFields(QStringLiteral("scheme_rows"), {QStringLiteral("Id")});
    return c.Db.Select(
        QStringLiteral("SELECT %1 FROM scheme_rows WHERE Id = ? AND Tip = ? AND IdObject = ?").arg(ColumnList(fields)),
        {id, tip, model}, fields);
}

// Gives one row for a positive id even when the table holds none: the id forms a row of its own
// and the table is joined to it. Missing values become the column's default, and an id of 0 or
// below gives no row.
TDataPacket ElementRowOrDefaults(
    TStorage& db, const QString& table, const QList<TFieldDef>& fields, const QString& key, int id)
{
    const TTableDef* def = FindTable(table);
    if (!def)
        throw EStorageError(QStringLiteral("Нет таблицы %1").arg(table));
    static const QRegularExpression kDefault(QStringLiteral("DEFAULT\\s+('[^']*'|[-0-9.]+)"));
    QStringList cols;
    for (const TFieldDef& f : fields) {
        const QString name = QuoteIdent(f.Name);
        if (f.Name.compare(key, Qt::CaseInsensitive) == 0) {
            // The key is taken from the id asked for, since the joined table's own key is NULL
            // when it has no row.
            cols << QStringLiteral("x.ElemId AS %1").arg(name);
            continue;
        }
        const TColumnDef* col = def->Column(f.Name);
        // Reads a literal default from the column's definition: DEFAULT 0 makes COALESCE(t.column,
        // 0). Without such a literal the fallback is NULL. A NULL stored in an existing row is
        // replaced in the same way.
        const QRegularExpressionMatch m = kDefault.match(col ? col->Constraint : QString());
        cols << QStringLiteral("COALESCE(t.%1, %2) AS %1")
                    .arg(name, m.hasMatch() ? m.captured(1) : QStringLiteral("NULL"));
    }
    return db.Select(
        QStringLiteral("SELECT %1 FROM (SELECT ? AS ElemId) x LEFT JOIN %2 t ON t.%3 = x.ElemId WHERE x.ElemId > 0")
            .arg(cols.join(QStringLiteral(", ")), QuoteIdent(table), QuoteIdent(key)),
        {id}, fields);
}

// The provider allows changes to its existing row but no insert or delete. The fixed fields given
// here are a start, to which FixFieldsOfRule may add more.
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
