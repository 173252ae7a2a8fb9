// The plans SQLite makes for the network walks, the lookups of the objects they meet, the scheme
// loads, the view modes and a run's reading of its pair's earlier results, on small towns made
// by the server's own generator and opened as the server opens them: no query reads a table
// through, and each takes the indexes it is written for and no other. And the plan of every
// statement the server ran while it made a town and the demo and served the calls that walk a
// network (gathered by the server itself as SQLite prepared them, storage/StatementLog.h): none
// takes the index of a whole network unless it names it. The plan is the contract here, not the
// time: a walk that takes an index of the whole network reads every pipe of it at each step, and
// a large town's calculation then takes minutes.

#include "DevServer.h"

#include "handlers/IndexedQueries.h"
#include "storage/Storage.h"

#include "platform/remote/SocketConnection.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

struct TTown
{
    const char* Name;
    QStringList Args;
};

void PrintTo(const TTown& town, std::ostream* os)
{
    *os << town.Name;
}

const TTown kTowns[] = {
    {"sparse", {}},
    {"dense", {QStringLiteral("--town-density"), QStringLiteral("dense")}},
};

// A town of a few thousand elements: the plans depend on the schema and the indexes, not on how
// many rows there are (the file has no statistics), and a small town is made in a second or two.
constexpr int kTownElements = 3000;

class QueryPlanTest : public testing::TestWithParam<TTown>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fDir.isValid());
        const QString file = fDir.filePath(QStringLiteral("town.db"));
        QProcess generate;
        generate.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        generate.start(qEnvironmentVariable("VD_DEVSERVER"),
            QStringList {QStringLiteral("--db"), file, QStringLiteral("--generate-town"),
                QString::number(kTownElements), QStringLiteral("--prepare-only")} +
                GetParam().Args);
        ASSERT_TRUE(generate.waitForFinished(240000)) << "VD_DEVSERVER: " << qPrintable(generate.errorString());
        ASSERT_EQ(generate.exitCode(), 0);
        QString error;
        ASSERT_TRUE(fDb.Open(file, error)) << qPrintable(error);
        QSqlQuery town = fDb.Exec(
            QStringLiteral("SELECT IdObject FROM scheme_rows WHERE Tip = 2 GROUP BY IdObject ORDER BY count(*) DESC"));
        ASSERT_TRUE(town.next());
        fModel = town.value(0).toInt();
    }

    // The plan's lines of the query, every value the town's model (a list of ids one id).
    QStringList Plan(const TIndexedQuery& q)
    {
        QString sql = q.Sql;
        sql.replace(QStringLiteral("%1"), QStringLiteral("SELECT value FROM json_each(?)"));
        const QVariantList params(sql.count(QLatin1Char('?')), fModel);
        QStringList lines;
        QSqlQuery plan = fDb.Exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params);
        while (plan.next())
            lines << plan.value(3).toString();
        return lines;
    }

    QTemporaryDir fDir;
    TStorage fDb;
    int fModel = 0;
};

// The names a query gives its own row sets (WITH name(...) AS): reading those through is no
// read of a table.
QSet<QString> OwnRowSets(const QString& sql)
{
    QSet<QString> names;
    static const QRegularExpression cte(QStringLiteral("(\\w+)\\s*\\([\\w, ]*\\)\\s+AS\\s*\\("));
    for (auto it = cte.globalMatch(sql); it.hasNext();)
        names.insert(it.next().captured(1));
    return names;
}

QList<TIndexedQuery> AllQueries()
{
    return NetworkWalkQueries() + SchemeLoadQueries() + ViewModeQueries() + ResultStoreQueries();
}

TEST_P(QueryPlanTest, EveryWalkLookupAndLoadTakesItsIndexesAndReadsNoTableThrough)
{
    static const QRegularExpression scan(QStringLiteral("^SCAN (\\S+)"));
    static const QRegularExpression index(
        QStringLiteral("USING (?:COVERING )?INDEX (\\w+)|USING (INTEGER PRIMARY KEY)|USING (AUTOMATIC)"));
    const QList<TIndexedQuery> queries = AllQueries();
    ASSERT_GE(queries.size(), 20);
    for (const TIndexedQuery& q : queries) {
        SCOPED_TRACE(q.Name.toStdString());
        QStringList plan;
        try {
            plan = Plan(q);
        } catch (const EStorageError& e) {
            ADD_FAILURE() << "the query is refused: " << qPrintable(e.Message());
            continue;
        }
        const std::string shown = plan.join(QLatin1Char('\n')).toStdString();
        const QSet<QString> own = OwnRowSets(q.Sql);
        QSet<QString> taken;
        for (const QString& line : std::as_const(plan)) {
            const QRegularExpressionMatch s = scan.match(line);
            if (s.hasMatch() && !line.contains(QLatin1String(" USING ")) && !own.contains(s.captured(1)) &&
                s.captured(1) != QLatin1String("CONSTANT") && s.captured(1) != QLatin1String("json_each") &&
                !s.captured(1).startsWith(QLatin1String("(subquery")))
                ADD_FAILURE() << "reads a table through: " << qPrintable(line) << "\nin\n" << shown;
            for (auto it = index.globalMatch(line); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                taken.insert(m.captured(1) + m.captured(2) + m.captured(3));
            }
        }
        const QSet<QString> wanted(q.Indexes.cbegin(), q.Indexes.cend());
        for (const QString& name : wanted - taken)
            ADD_FAILURE() << "does not take " << qPrintable(name) << ":\n" << shown;
        for (const QString& name : taken - wanted)
            ADD_FAILURE() << "takes " << qPrintable(name) << " where it is written for "
                          << qPrintable(q.Indexes.join(QStringLiteral(", "))) << ":\n"
                          << shown;
    }
}

// The devserver program run to its end with the statement log on.
void RunLogged(const QStringList& args, const QString& log)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VD_DEVSERVER_STATEMENTS"), log);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(qEnvironmentVariable("VD_DEVSERVER"), args);
    ASSERT_TRUE(p.waitForFinished(600000)) << qPrintable(p.errorString());
    ASSERT_EQ(p.exitCode(), 0) << qPrintable(args.join(QLatin1Char(' ')));
}

// The plan's lines of a statement on the file, each parameter the value given; the error
// SQLite gives when it cannot prepare it.
QStringList PlanOf(sqlite3* db, const QByteArray& sql, int value, QString& error)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray text = "EXPLAIN QUERY PLAN " + sql;
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(db));
        return {};
    }
    for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i)
        sqlite3_bind_int(st, i, value);
    QStringList lines;
    while (sqlite3_step(st) == SQLITE_ROW)
        lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
    return lines;
}

// A statement that reads or writes rows has a plan; one that makes or drops a table, sets a
// pragma or ends a transaction has none to check (and may not prepare again once done).
bool HasPlan(const QByteArray& sql)
{
    static const QRegularExpression rows(QStringLiteral("^\\s*(SELECT|WITH|INSERT|UPDATE|DELETE|REPLACE)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return rows.match(QString::fromUtf8(sql)).hasMatch();
}

// Every statement the server ran while it made a town and the demo and served a session that
// calculates the town's first boiler house, collects an accident on its main and reads its
// piezometric graph and a chamber's heads: each prepares on the town, and none takes the index
// of a whole network's pipes without naming it, as a lookup at one object that took it would
// read every pipe of the network each time.
TEST(QueryPlanStatements, NoStatementTheServerRanTakesAWholeNetworkUnasked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("statements.sql"));
    const QString town = dir.filePath(QStringLiteral("town.db"));
    RunLogged({QStringLiteral("--db"), town, QStringLiteral("--generate-town"), QString::number(kTownElements),
                  QStringLiteral("--prepare-only")},
        log);
    RunLogged({QStringLiteral("--db"), dir.filePath(QStringLiteral("demo.db")), QStringLiteral("--demo"),
                  QStringLiteral("--prepare-only")},
        log);
    {
        qputenv("VD_DEVSERVER_STATEMENTS", log.toLocal8Bit());
        TDevServer server(TDevServer::TOptions(), town);
        qunsetenv("VD_DEVSERVER_STATEMENTS");
        ASSERT_TRUE(server.Started()) << qPrintable(server.Error());
        server.AddUser(QStringLiteral("planner"), 1, 1);
        std::unique_ptr<TSocketConnection> c = server.Connect(QStringLiteral("planner"));
        ASSERT_EQ(TDevServer::Login(*c).Result, 1);
        const QString boiler =
            server.SqlRows(QStringLiteral("SELECT Id FROM scheme_rows WHERE Tip = 71 ORDER BY Id LIMIT 1")).value(0);
        const QStringList damaged = server
                                        .SqlRows(QStringLiteral("SELECT p.Id, abs(p.Nusel), abs(p.Kusel) FROM "
                                                                "scheme_rows p JOIN scheme_rows k ON k.Id = "
                                                                "abs(p.Nusel) AND k.Tip = 3 WHERE p.Tip = 2 AND "
                                                                "p.IdNetwork = 1 AND k.Id > %1 ORDER BY p.Id LIMIT 1")
                                                     .arg(boiler))
                                        .value(0)
                                        .split(QLatin1Char('|'));
        ASSERT_EQ(damaged.size(), 3);
        int source = boiler.toInt(), network = 1, mode = 1, pipe = damaged[0].toInt(), chamber = damaged[1].toInt();
        QString params = QStringLiteral("Temp=-25, Ras_Tochnost=0.001");
        EXPECT_EQ(c->Call(QStringLiteral("DoRaschetTeploSet"),
                       {TArg::Ref(source), TArg::Ref(network), TArg::Ref(mode), TArg::Ref(params), QString()})
                      .ToInt(),
            0);
        double tnv = -10;
        QString text;
        c->Call(QStringLiteral("CommunTasks"),
            {TArg::Ref(pipe), TArg::Ref(network), TArg::Ref(source), damaged[1], TArg::Ref(tnv), TArg::Ref(text), 0});
        c->Call(QStringLiteral("Pezometr"),
            {TArg::Ref(source), TArg::Ref(network), 0, QStringLiteral("%1,%2").arg(boiler, damaged[2])});
        c->Call(QStringLiteral("DoQuery"), {TArg::Ref(chamber), TArg::Ref(network), TArg::Ref(source), 0, 4001});
    }

    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(town.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const QString wholeNetwork = QStringLiteral("scheme_rows_network_pipe_ends");
    int checked = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.trimmed().isEmpty() || !HasPlan(line))
            continue;
        SCOPED_TRACE(line.toStdString());
        QString error;
        const QStringList plan = PlanOf(db, line, 1, error);
        EXPECT_TRUE(error.isEmpty()) << "the statement does not prepare on the town: " << qPrintable(error);
        ++checked;
        const bool named = QString::fromUtf8(line).contains(QStringLiteral("INDEXED BY ") + wholeNetwork);
        for (const QString& step : plan)
            if (step.contains(wholeNetwork) && !named)
                ADD_FAILURE() << "takes the whole network's index unasked: " << qPrintable(step);
    }
    sqlite3_close(db);
    // The walks, the runs' reads and stores, the collection, the graph: hundreds of statements.
    EXPECT_GT(checked, 200);
}

// A file an older build made keeps one result row per object: opened, its result tables take
// the key of object and pair with every row they held, and a second network's row of an object
// stands beside the first one's.
TEST(ResultKeys, AnOlderFilesResultsKeepTheirRowsUnderTheKeyOfObjectAndPair)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("old.db"));
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                      "CREATE TABLE calc_nodes (IdElem INTEGER PRIMARY KEY, IdIstok INTEGER NOT NULL, IdNetwork "
                      "INTEGER NOT NULL, Geo REAL NOT NULL DEFAULT 0, NaporP REAL NOT NULL DEFAULT 0);"
                      "INSERT INTO calc_nodes VALUES (10, 1, 1, 150, 190.5), (11, 1, 1, 151, 188.25);"
                      "CREATE INDEX calc_nodes_pair ON calc_nodes (IdIstok, IdNetwork);",
                      nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }
    TStorage storage;
    QString error;
    ASSERT_TRUE(storage.Open(file, error)) << qPrintable(error);
    QStringList key;
    for (QSqlQuery q = storage.Exec(QStringLiteral("PRAGMA table_info(calc_nodes)")); q.next();)
        if (q.value(5).toInt() > 0)
            key.append(q.value(1).toString());
    EXPECT_EQ(key, (QStringList {QStringLiteral("IdElem"), QStringLiteral("IdIstok"), QStringLiteral("IdNetwork")}));
    storage.Exec(QStringLiteral("INSERT INTO calc_nodes (IdElem, IdIstok, IdNetwork, NaporP) VALUES (10, 1, 3, 60)"));
    QStringList rows;
    for (QSqlQuery q = storage.Exec(QStringLiteral(
             "SELECT IdElem || '|' || IdIstok || '|' || IdNetwork || '|' || NaporP FROM calc_nodes ORDER BY 1"));
         q.next();)
        rows.append(q.value(0).toString());
    EXPECT_EQ(rows,
        (QStringList {QStringLiteral("10|1|1|190.5"), QStringLiteral("10|1|3|60.0"), QStringLiteral("11|1|1|188.25")}));
    // The index of the pair stands again.
    EXPECT_TRUE(storage.Exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'calc_nodes_pair'")).next());
}

INSTANTIATE_TEST_SUITE_P(GeneratedTowns, QueryPlanTest, testing::ValuesIn(kTowns),
    [](const testing::TestParamInfo<TTown>& town) { return std::string(town.param.Name); });

} // namespace
