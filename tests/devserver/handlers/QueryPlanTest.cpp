// The plans SQLite makes for the network walks, the lookups of the objects they meet, the scheme
// loads and the view modes, on small towns made by the server's own generator and opened as the
// server opens them: no query reads a table through, and each takes the indexes it is written
// for and no other. The plan is the contract here, not the time: a walk that takes an index of
// the whole network reads every pipe of it at each step, and a large town's calculation then
// takes minutes.

#include "handlers/IndexedQueries.h"
#include "storage/Storage.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    return NetworkWalkQueries() + SchemeLoadQueries() + ViewModeQueries();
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

INSTANTIATE_TEST_SUITE_P(GeneratedTowns, QueryPlanTest, testing::ValuesIn(kTowns),
    [](const testing::TestParamInfo<TTown>& town) { return std::string(town.param.Name); });

} // namespace
