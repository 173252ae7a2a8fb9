// The stand-in server's side of scheme loading and of the model tree, driven
// through the client's connection and data sets: the packets of LoadSchem on
// a generated town, contour-scoped loads, the model tree of the dialog, the
// creation, moving and deletion of models and variants, and the refusal of
// every write of a read-only session.

#include "DevServer.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/remote/SocketConnection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QHash>
#include <QProcess>
#include <QSet>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

// The users logged in here get this role, and the model tree tests set access rights on the same
// number. A different number in one place would test a role without those rights.
constexpr int kRole = 3;

// The expected login result is 1 for an ordinary user and 10 for a read-only one. A mismatch is
// recorded but the connection is still returned, since a fatal assertion cannot be used in a
// function that returns a value.
std::unique_ptr<TSocketConnection> LoggedIn(TDevServer& server, const QString& osUser, int expected = 1)
{
    auto c = server.Connect(osUser);
    EXPECT_EQ(TDevServer::Login(*c).Result, expected) << S(osUser);
    return c;
}

// The ids of every row of one LoadSchem kind, packet by packet as the loader
// asks for them; sizes gets the row count of each answer.
QList<int> LoadKind(TSocketConnection& c, int model, int kind, int kontur, int packetSize, std::vector<int>& sizes,
    QHash<int, int>* tipOf = nullptr)
{
    // The data set is tied to the same connection as the calls: a call chooses what the provider
    // will answer, and Open then fetches it. The two must stay in this order.
    TClientDataSet ds(QStringLiteral("dspSchema"), &c);
    QList<int> ids;
    int last = 0;
    // The bound ends the loop if the server keeps giving rows, for example when it ignores the
    // last id; the sizes then fail the comparison instead of the test hanging.
    for (int guard = 0; guard < 1000; ++guard) {
        // Declared inside the loop because it goes by reference: each request starts from the
        // wanted packet size, whatever the call before left in the variable.
        int size = packetSize;
        c.Call(QStringLiteral("LoadSchem"),
            {TArg::Ref(model), kind, TArg::Ref(size), TArg::Ref(last), TArg::Ref(kontur), 0});
        ds.Open();
        // Recorded before the test for emptiness, so the closing empty answer is part of the
        // sizes: 15000 rows by 6000 give 6000, 6000, 3000, 0.
        sizes.push_back(ds.RecordCount());
        if (ds.IsEmpty())
            break;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            ids.append(ds.FieldByName(QStringLiteral("Id"))->AsInteger());
            if (tipOf)
                tipOf->insert(ids.last(), ds.FieldByName(QStringLiteral("Tip"))->AsInteger());
        }
        // The loop above ran past the end, so the cursor goes back to the last row. Its id is
        // where the next packet starts, which works only while rows come in ascending order of id.
        ds.Last();
        last = ds.FieldByName(QStringLiteral("Id"))->AsInteger();
        ds.Close();
    }
    return ids;
}

// Counts by type code of LoadSchem kind 10.
QHash<int, int> Counts(TSocketConnection& c, int model, int kontur)
{
    TClientDataSet ds(QStringLiteral("dspSchema"), &c);
    int zero = 0, zero2 = 0;
    c.Call(QStringLiteral("LoadSchem"), {TArg::Ref(model), 10, zero, zero2, TArg::Ref(kontur), 1});
    ds.Open();
    // Keyed by type code. A type without rows has no entry at all, so an expected hash must leave
    // it out rather than list it with 0.
    QHash<int, int> r;
    for (ds.First(); !ds.Eof(); ds.Next())
        r.insert(
            ds.FieldByName(QStringLiteral("elTip"))->AsInteger(), ds.FieldByName(QStringLiteral("cnt"))->AsInteger());
    return r;
}

// One node of the model tree; IdFrom is the parent's id, with 0 for a base model at the root.
struct TTreeRow
{
    int Id, IdFrom;
    QString Caption;
    // Needed to compare whole trees as vectors. The parent takes part, so a node that moved
    // without changing its name still counts as a difference.
    bool operator==(const TTreeRow& o) const { return Id == o.Id && IdFrom == o.IdFrom && Caption == o.Caption; }
};

// Rows are kept in the order the server gives them, and the tests compare that order too. The last
// argument of DB_Objects selects the action: 10 reads the tree, 1 creates, 3 reads one node, 4
// edits, 14 moves.
std::vector<TTreeRow> Tree(TSocketConnection& c)
{
    TClientDataSet ds(QStringLiteral("dspPotrSystem"), &c);
    c.Call(QStringLiteral("DB_Objects"), {0, 0, 0, QString(), QString::number(kRole), TRemoteValue::Bool16(true), 10});
    ds.Open();
    std::vector<TTreeRow> r;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        // Only the presence of the two columns is checked, on each row; their values are not
        // looked at.
        EXPECT_NE(ds.FindField(QStringLiteral("Atribut")), nullptr);
        EXPECT_NE(ds.FindField(QStringLiteral("IdCity")), nullptr);
        r.push_back(
            {ds.FieldByName(QStringLiteral("Id"))->AsInteger(), ds.FieldByName(QStringLiteral("IdFrom"))->AsInteger(),
                ds.FieldByName(QStringLiteral("Caption"))->AsString()});
    }
    return r;
}

// Gives the id of the new base model, or -1 when the name is already taken. With noDelete set, a
// later Delete of the model is refused with -1.
int NewObject(TSocketConnection& c, const QString& name, bool noDelete = false)
{
    return c
        .Call(QStringLiteral("DB_Objects"),
            {0, 1, 0, name, QStringLiteral("примечание"), TRemoteValue::Bool16(noDelete), 1})
        .ToInt();
}

// Gives the variant's id, or -1 for a taken name. A contour that does not exist or a malformed
// network list raises EServerError instead. The parameters are copies, so passing them by
// reference cannot change the caller's values.
int NewVariant(TSocketConnection& c, int parent, const QString& name, int copyItem = 0, int kontur = -1,
    QString networks = QStringLiteral("1,2,3"))
{
    return c
        .Call(QStringLiteral("MakeNewObjectByKontur"),
            {TArg::Ref(parent), name, 0, QString(), copyItem, TArg::Ref(kontur), TRemoteValue::Bool16(false), 1,
                TArg::Ref(networks)})
        .ToInt();
}

// Gives 0 when the node was moved and -1 when the move was refused; parent 0 stands for the root.
int Move(TSocketConnection& c, int id, int parent)
{
    return c
        .Call(QStringLiteral("DB_Objects"),
            {TArg::Ref(id), TArg::Ref(parent), 0, QString(), QString(), TRemoteValue::Bool16(true), 14})
        .ToInt();
}

// Gives 0 when the model is gone, -1 when it is protected or the role lacks the right, and -2 when
// it still has variants.
int Delete(TSocketConnection& c, int id)
{
    return c.Call(QStringLiteral("DeleteObject"), {TArg::Ref(id)}).ToInt();
}

// Parent 0 makes a top-level contour. The role is copied into a variable because it goes by
// reference and kRole is a constant.
int NewKontur(TSocketConnection& c, int model, int parent, const QString& caption)
{
    int role = kRole;
    return c.Call(QStringLiteral("Konturs"), {TArg::Ref(model), 0, TArg::Ref(parent), caption, TArg::Ref(role), 1, 0})
        .ToInt();
}

// A scheme row of the given type in a contour, made as an object's save makes it.
int NewRow(TSocketConnection& c, int model, int kontur, int tip)
{
    // The call's own result is not used: the server writes the new row's id through the reference,
    // so -1 remains if nothing was written.
    int id = -1;
    c.Call(QStringLiteral("DoQuery"), {TArg::Ref(id), TArg::Ref(model), kontur, tip, 1});
    return id;
}

// Binds the ends of a pipe as the pipe's save writes them.
void Bind(TSocketConnection& c, int model, int pipe, int from, int to)
{
    // The same DoQuery as in NewRow, but with the id of an existing pipe, so it picks that row for
    // editing instead of making one. Its type, 2, is passed along.
    TClientDataSet ds(QStringLiteral("dspSchema"), &c);
    c.Call(QStringLiteral("DoQuery"), {TArg::Ref(pipe), TArg::Ref(model), 0, 2, 1});
    ds.Open();
    ds.Edit();
    ds.FieldByName(QStringLiteral("Nusel"))->SetAsInteger(from);
    ds.FieldByName(QStringLiteral("Kusel"))->SetAsInteger(to);
    ds.Post();
    // A count of 0 means that no row was refused. A failed assertion leaves only this helper; the
    // calling test goes on with an unbound pipe and fails later on its counts.
    ASSERT_EQ(ds.ApplyUpdates(-1), 0);
}

// ---- Loading a generated town of exactly 15000 elements

class ModelLoadTest : public ::testing::Test
{
protected:
    // One town serves the whole suite, so a test that changes the database is responsible for
    // restoring what later tests read.
    static void SetUpTestSuite()
    {
        TDevServer::TOptions o;
        o.ExtraArgs = {QStringLiteral("--generate-town"), QStringLiteral("15000")};
        sServer = new TDevServer(o);
    }
    static void TearDownTestSuite()
    {
        delete sServer;
        sServer = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(sServer->Started()) << S(sServer->Error());
        sServer->AddUser(QStringLiteral("ivanov"), 17, kRole);
        c = LoggedIn(*sServer, QStringLiteral("ivanov"));
        const std::vector<TTreeRow> tree = Tree(*c);
        // Checked with a fatal assertion because the next line reads the first element.
        ASSERT_EQ(tree.size(), 1u) << "the generated town is the only model";
        model = tree[0].Id;
    }
    // The connection is null when the server did not start, since SetUp then stops before the
    // login. Otherwise the session is ended before the socket closes, as the next test logs the
    // same user in to the same server.
    void TearDown() override
    {
        if (!c)
            return;
        c->Call(QStringLiteral("ShutDownClient"));
        c->Close();
    }

    static TDevServer* sServer;
    std::unique_ptr<TSocketConnection> c;
    int model = 0;
};

TDevServer* ModelLoadTest::sServer = nullptr;

TEST_F(ModelLoadTest, EveryKindEndsWithOneEmptyPacket)
{
    // Types 5 and 51 are loaded by kinds of their own and do not belong to the 15000 elements, so
    // they are left out of the sum here and checked separately below.
    const QHash<int, int> counts = Counts(*c, model, 0);
    int elements = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.key() != 5 && it.key() != 51)
            elements += it.value();
    EXPECT_EQ(elements, 15000);

    // The expected sizes include the final empty packet. For kinds 5 and 51 this also requires the
    // town to have such rows: with none, the loader would stop after a single 0, while the table
    // expects two entries.
    const struct
    {
        int kind, packet;
        std::vector<int> sizes;
    } cases[] = {
        {0, 15000, {15000, 0}}, // exactly one full packet, then the empty one
        {0, 20000, {15000, 0}}, // never more than 15000 rows in one answer
        {0, 6000, {6000, 6000, 3000, 0}}, // the next rows after the last id
        {5, 15000, {counts.value(5), 0}},
        {51, 15000, {counts.value(51), 0}},
    };
    for (const auto& k : cases) {
        std::vector<int> sizes;
        QHash<int, int> tips;
        const QList<int> ids = LoadKind(*c, model, k.kind, 0, k.packet, sizes, &tips);
        EXPECT_EQ(sizes, k.sizes) << "kind " << k.kind << ", packet " << k.packet;
        // Together with the check for repeats this means strictly ascending ids across packets,
        // which the paging by last id depends on: a row out of order could be skipped or sent
        // twice.
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
        EXPECT_EQ(QSet<int>(ids.begin(), ids.end()).size(), ids.size()) << "no row twice";
        for (auto it = tips.cbegin(); it != tips.cend(); ++it) {
            if (k.kind == 0)
                EXPECT_TRUE(it.value() != 5 && it.value() != 51);
            else
                EXPECT_EQ(it.value(), k.kind);
        }
    }

    // A pipe label carries its pipe's data; a consumer its outline.
    TClientDataSet ds(QStringLiteral("dspSchema"), c.get());
    // A packet size of 1 is enough to look at the fields of a single row, and it also shows that a
    // small size is respected.
    int size = 1, last = 0, kontur = 0;
    c->Call(QStringLiteral("LoadSchem"), {TArg::Ref(model), 5, TArg::Ref(size), TArg::Ref(last), TArg::Ref(kontur), 0});
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_GT(ds.FieldByName(QStringLiteral("DiamV_P"))->AsFloat(), 0);
    EXPECT_GT(ds.FieldByName(QStringLiteral("DlinaP"))->AsFloat(), 0);
    // Two points in 16 bytes, so 8 bytes to a point.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("XYCount"))->AsInteger(), 2);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("XY"))->AsBytes().size(), 16);
}

// Every element row of the model as the load answers it, a text per row of all its fields.
QStringList ElementRows(TSocketConnection& c, int model)
{
    // The rows come in the order of the load, so two results of the same length can be compared
    // index by index.
    TClientDataSet ds(QStringLiteral("dspSchema"), &c);
    QStringList rows;
    int last = 0;
    for (int guard = 0; guard < 100; ++guard) {
        int size = 15000, kontur = 0;
        c.Call(
            QStringLiteral("LoadSchem"), {TArg::Ref(model), 0, TArg::Ref(size), TArg::Ref(last), TArg::Ref(kontur), 0});
        ds.Open();
        if (ds.IsEmpty())
            break;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QString row;
            for (int f = 0; f < ds.FieldCount(); ++f) {
                const QVariant v = ds.Fields(f)->Value();
                // Null is written as a word, so it differs from an empty string, and bytes are
                // written as hex, so binary fields compare exactly. The closing semicolon keeps a
                // search for id 12 from matching id 123.
                row += ds.Fields(f)->FieldName() + QLatin1Char('=') +
                    (v.isNull()                                   ? QStringLiteral("null")
                            : v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                                  : v.toString()) +
                    QLatin1Char(';');
            }
            rows.append(row);
        }
        ds.Last();
        last = ds.FieldByName(QStringLiteral("Id"))->AsInteger();
        ds.Close();
    }
    return rows;
}

// Runs the sqlite3 command-line program, which must be on the path, directly on the server's
// database file. Nothing is reported on failure: the answer is then usually empty, so writes made
// this way are confirmed by the checks that follow them.
QString SqlValue(const QString& db, const QString& sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {db, sql});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Works on the stored copies of encoded rows in three stages: a write drops one copy, an altered
// copy shows through in the answer, and without copies the table alone gives the same rows.
TEST_F(ModelLoadTest, KeptRowEncodingsAnswerAsTheTableAndFollowItsWrites)
{
    const QString db = sServer->DbPath();
    const QString kept = QStringLiteral("SELECT count(*) FROM scheme_rows_wire");
    ASSERT_EQ(SqlValue(db, kept), QStringLiteral("15000")) << "the generated town's rows are kept encoded";
    const QStringList before = ElementRows(*c, model);
    ASSERT_EQ(before.size(), 15000);

    // A row written: its encoding goes, the others stay.
    const QString id =
        SqlValue(db, QStringLiteral("SELECT Id FROM scheme_rows WHERE Tip = 2 ORDER BY Id LIMIT 1 OFFSET 7"));
    // The old caption is kept so that the last step can put it back, as the suite's other tests
    // share this database.
    const QString cap = SqlValue(db, QStringLiteral("SELECT Cap FROM scheme_rows WHERE Id = %1").arg(id));
    // Written to the file past the server. The count falls to 14999 before any further load, so
    // the write itself removes the encoding and the server need not notice it.
    SqlValue(db, QStringLiteral("UPDATE scheme_rows SET Cap = 'другая' WHERE Id = %1").arg(id));
    EXPECT_EQ(SqlValue(db, kept), QStringLiteral("14999"));
    const QStringList written = ElementRows(*c, model);
    // Fatal, because the loop below indexes both lists with the same number.
    ASSERT_EQ(written.size(), before.size());
    int changed = 0;
    for (int i = 0; i < written.size(); ++i) {
        if (written[i] == before[i])
            continue;
        ++changed;
        EXPECT_THAT(written[i].toStdString(), ::testing::HasSubstr(("Id=" + id + ";").toStdString()));
        EXPECT_THAT(written[i].toStdString(), ::testing::HasSubstr("Cap=другая;"));
    }
    EXPECT_EQ(changed, 1);

    // A kept encoding is what answers its row: the first row's bytes given to the second show there.
    SqlValue(db,
        QStringLiteral("UPDATE scheme_rows_wire SET Row = (SELECT Row FROM scheme_rows_wire ORDER BY Id "
                       "LIMIT 1) WHERE Id = (SELECT Id FROM scheme_rows_wire ORDER BY Id LIMIT 1 OFFSET 1)"));
    const QStringList swapped = ElementRows(*c, model);
    ASSERT_EQ(swapped.size(), written.size());
    // The second row now answers with everything of the first, its id included. The load's last
    // row is untouched, so the id that the next packet starts from is still right.
    EXPECT_EQ(swapped[1], written[0]);
    EXPECT_NE(swapped[1], written[1]);

    // Without any kept encoding every row is read from the table, the same as from the kept ones.
    SqlValue(db, QStringLiteral("DELETE FROM scheme_rows_wire"));
    ASSERT_EQ(SqlValue(db, kept), QStringLiteral("0"));
    // Compared with the rows after the write, not with the first load, because the changed caption
    // is still in the table here.
    EXPECT_EQ(ElementRows(*c, model), written);
    SqlValue(db, QStringLiteral("UPDATE scheme_rows SET Cap = '%1' WHERE Id = %2").arg(cap, id));
    // With the caption restored the table gives the rows of the very first load. The encodings
    // deleted above are not put back by this test.
    EXPECT_EQ(ElementRows(*c, model), before);
}

TEST_F(ModelLoadTest, AContourLoadsItsNestedContoursToo)
{
    // The contour tree: districts with their quarters.
    TClientDataSet list(QStringLiteral("dspPotrSystem"), c.get());
    int role = kRole;
    c->Call(QStringLiteral("Konturs"), {TArg::Ref(model), 0, 0, QString(), TArg::Ref(role), 0, 1});
    list.Open();
    // Contour id to parent id; a parent of 0 marks a top-level contour, here a district.
    QHash<int, int> parentOf;
    int district = 0;
    for (list.First(); !list.Eof(); list.Next()) {
        const int id = list.FieldByName(QStringLiteral("Id"))->AsInteger();
        parentOf.insert(id, list.FieldByName(QStringLiteral("IdFrom"))->AsInteger());
        EXPECT_EQ(list.FieldByName(QStringLiteral("IdKon"))->AsInteger(), id) << "open to every role";
        // Takes the first top-level contour in the list; the later ones are passed over because
        // district is no longer 0.
        if (!district && parentOf.value(id) == 0)
            district = id;
    }
    ASSERT_GT(district, 0);
    // Only direct children are added, which is the full subtree while the town has two levels.
    // With deeper nesting the expected rows would fall short.
    QSet<int> subtree {district};
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it)
        if (it.value() == district)
            subtree.insert(it.key());
    ASSERT_GT(subtree.size(), 1) << "the district has quarters";

    // The whole model, by contour.
    TClientDataSet ds(QStringLiteral("dspSchema"), c.get());
    // Rows of the unrestricted load, counted by the contour each one belongs to. The scoped loads
    // below are measured against these numbers.
    QHash<int, int> perKontur;
    int last = 0;
    // Ends on the empty packet: the town's 15000 elements take one full pass and a second one that
    // finds nothing.
    for (;;) {
        int size = 15000, kontur = 0;
        c->Call(
            QStringLiteral("LoadSchem"), {TArg::Ref(model), 0, TArg::Ref(size), TArg::Ref(last), TArg::Ref(kontur), 0});
        ds.Open();
        if (ds.IsEmpty())
            break;
        for (ds.First(); !ds.Eof(); ds.Next())
            ++perKontur[ds.FieldByName(QStringLiteral("IdKontur"))->AsInteger()];
        ds.Last();
        last = ds.FieldByName(QStringLiteral("Id"))->AsInteger();
        ds.Close();
    }

    // The largest id in the subtree is taken as a quarter, which holds while quarters have higher
    // ids than their district. As a leaf it must give its own rows only.
    const int quarter = *std::max_element(subtree.begin(), subtree.end());
    const struct
    {
        int kontur;
        QSet<int> expected;
    } cases[] = {{district, subtree}, {quarter, {quarter}}};
    for (const auto& k : cases) {
        std::vector<int> sizes;
        TClientDataSet rows(QStringLiteral("dspSchema"), c.get());
        // One call is enough here: the whole town fits into a packet of 15000, so any part of it
        // does too.
        int size = 15000, from = 0, kontur = k.kontur;
        c->Call(
            QStringLiteral("LoadSchem"), {TArg::Ref(model), 0, TArg::Ref(size), TArg::Ref(from), TArg::Ref(kontur), 0});
        rows.Open();
        int expectedRows = 0;
        for (int id : k.expected)
            expectedRows += perKontur.value(id);
        EXPECT_EQ(rows.RecordCount(), expectedRows) << "contour " << k.kontur;
        for (rows.First(); !rows.Eof(); rows.Next())
            EXPECT_TRUE(k.expected.contains(rows.FieldByName(QStringLiteral("IdKontur"))->AsInteger()));
        int sum = 0;
        // The counts must be limited to the contour in the same way as the rows. Types 5 and 51
        // are left out again, because a load of kind 0 does not return them.
        const QHash<int, int> counts = Counts(*c, model, k.kontur);
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.key() != 5 && it.key() != 51)
                sum += it.value();
        EXPECT_EQ(sum, expectedRows) << "counts of contour " << k.kontur;
    }

    // A contour id that the model does not have is an error, not an empty answer, so a wrong id
    // cannot pass for an empty contour.
    int size = 15000, from = 0, foreign = 999999;
    EXPECT_THROW(c->Call(QStringLiteral("LoadSchem"),
                     {TArg::Ref(model), 0, TArg::Ref(size), TArg::Ref(from), TArg::Ref(foreign), 0}),
        EServerError);
}

TEST_F(ModelLoadTest, SideLoadsAndStrictIdLists)
{
    // Pipe end valves (one answer, no packets), the section-label diameters
    // and the texts of the town.
    TClientDataSet valves(QStringLiteral("dspSchema"), c.get());
    int kontur = 0;
    c->Call(QStringLiteral("LoadSchem"), {TArg::Ref(model), 15, 0, 0, TArg::Ref(kontur), 0});
    valves.Open();
    QList<int> valved;
    for (valves.First(); !valves.Eof(); valves.Next()) {
        valved.append(valves.FieldByName(QStringLiteral("Id"))->AsInteger());
        // A row is expected only for a pipe with a valve on at least one end, so the two ids may
        // not both be 0.
        EXPECT_GT(valves.FieldByName(QStringLiteral("NId"))->AsInteger() +
                valves.FieldByName(QStringLiteral("KId"))->AsInteger(),
            0);
    }
    // Two ids are needed to build the list used further down.
    ASSERT_GT(valved.size(), 1);

    TClientDataSet dop(QStringLiteral("dspDop"), c.get());
    c->Call(QStringLiteral("GetUchParams"), {0, TArg::Ref(kontur), 0, 0, 0, 0, 0, 0, QString(), 15});
    dop.Open();
    ASSERT_GT(dop.RecordCount(), 0);
    for (const char* f :
        {"LinkId", "IdNetwork", "cSign", "DiamV_P", "DiamV_O", "DiamU_P", "DiamU_O", "DiamN_P", "DiamN_O"})
        EXPECT_NE(dop.FindField(QString::fromLatin1(f)), nullptr) << f;
    EXPECT_FALSE(dop.FieldByName(QStringLiteral("cSign"))->AsString().isEmpty());

    TClientDataSet texts(QStringLiteral("dspPotrInfo"), c.get());
    int network = 0;
    c->Call(QStringLiteral("EditTxt"), {0, TArg::Ref(network), 0});
    texts.Open();
    EXPECT_GT(texts.RecordCount(), 0);
    EXPECT_FALSE(texts.FieldByName(QStringLiteral("Cap"))->AsString().isEmpty());

    // The accepted form is exact: round brackets, numbers and single commas, with no spaces. An
    // empty pair of brackets is valid and finds nothing, while a space after the comma is already
    // refused.
    const QString two = QStringLiteral("(%1,%2)").arg(valved[0]).arg(valved[1]);
    const struct
    {
        QString list;
        int rows; // -1: refused
    } lists[] = {{two, 2}, {QStringLiteral("()"), 0}, {QStringLiteral("(1;DROP TABLE models)"), -1},
        {QStringLiteral("1 OR 1=1"), -1}, {QStringLiteral("(1,,2)"), -1}, {QStringLiteral("(1, 2)"), -1}};
    for (const auto& l : lists) {
        // The same data set serves each list, so the previous answer is closed before the next
        // call.
        dop.Close();
        if (l.rows < 0) {
            EXPECT_THROW(c->Call(QStringLiteral("LoadInfo"), {l.list, 0}), EServerError) << S(l.list);
            continue;
        }
        c->Call(QStringLiteral("LoadInfo"), {l.list, 0});
        dop.Open();
        EXPECT_EQ(dop.RecordCount(), l.rows) << S(l.list);
        // Read only when there are rows, as an empty answer has no current record. The ids came
        // from pipes, hence type 2.
        if (l.rows)
            EXPECT_EQ(dop.FieldByName(QStringLiteral("Tip"))->AsInteger(), 2);
    }
}

// ---- The model tree

class ModelTreeTest : public ::testing::Test
{
protected:
    // Each test gets a server of its own, so model ids start at 1 and tests can name them as plain
    // numbers. Level 2 grants a right; lowering the delete right to 1 is what a later test uses to
    // have it refused.
    void SetUp() override
    {
        ASSERT_TRUE(fServer.Started()) << S(fServer.Error());
        for (const char* rule :
            {"Dat_Obj_New", "Dat_Obj_Versions", "Dat_Obj_Edit", "Dat_Obj_Del", "Dat_Kont_New", "fn_Edit"})
            fServer.SetAccess(kRole, QString::fromLatin1(rule), 2);
        fServer.AddUser(QStringLiteral("ivanov"), 17, kRole);
        c = LoggedIn(fServer, QStringLiteral("ivanov"));
    }

    // The tree of the dialog's example: bases A and B, C a variant of A, D of C.
    void MakeExample()
    {
        // The exact ids are asserted because the tests refer to the nodes by number. This works
        // only as the first writes on a fresh server.
        ASSERT_EQ(NewObject(*c, QStringLiteral("A")), 1);
        ASSERT_EQ(NewObject(*c, QStringLiteral("B")), 2);
        ASSERT_EQ(NewVariant(*c, 1, QStringLiteral("C")), 3);
        ASSERT_EQ(NewVariant(*c, 3, QStringLiteral("D")), 4);
    }

    TDevServer fServer;
    std::unique_ptr<TSocketConnection> c;
};

TEST_F(ModelTreeTest, TheTreeOfTheExampleInParentOrder)
{
    MakeExample();
    const std::vector<TTreeRow> expected = {{1, 0, QStringLiteral("A")}, {2, 0, QStringLiteral("B")},
        {3, 1, QStringLiteral("C")}, {4, 3, QStringLiteral("D")}};
    EXPECT_EQ(Tree(*c), expected);

    // Names are unique in the whole tree, not just among siblings: C exists as a variant and is
    // refused as a base, and B exists as a base and is refused as a variant.
    EXPECT_EQ(NewObject(*c, QStringLiteral("C")), -1) << "the name exists";
    EXPECT_EQ(NewVariant(*c, 1, QStringLiteral("B")), -1);

    // One node, as the dialog and the main window's caption read it.
    TClientDataSet dop(QStringLiteral("dspDop"), c.get());
    int id = 1;
    c->Call(QStringLiteral("DB_Objects"), {TArg::Ref(id), 0, 0, QString(), QString(), TRemoteValue::Bool16(true), 3});
    dop.Open();
    ASSERT_EQ(dop.RecordCount(), 1);
    EXPECT_EQ(S(dop.FieldByName(QStringLiteral("Caption"))->AsString()), "A");
    EXPECT_EQ(S(dop.FieldByName(QStringLiteral("DopInfo"))->AsString()), "примечание");
    EXPECT_FALSE(dop.FieldByName(QStringLiteral("IsNoDelete"))->AsBoolean());
    EXPECT_EQ(dop.FieldByName(QStringLiteral("IdCity"))->AsInteger(), 1);

    // Editing passes true in third place; a taken name is refused.
    auto edit = [&](int node, const QString& name) {
        return c
            ->Call(QStringLiteral("DB_Objects"),
                {TArg::Ref(node), 1, TRemoteValue::Bool16(true), name, QStringLiteral("новое"),
                    TRemoteValue::Bool16(false), 4})
            .ToInt();
    };
    EXPECT_EQ(edit(1, QStringLiteral("B")), -1);
    // Only the refusal value is excluded, since the result of a successful edit is not fixed here;
    // the changed caption in the tree is the real proof.
    EXPECT_NE(edit(1, QStringLiteral("A2")), -1);
    EXPECT_EQ(S(Tree(*c)[0].Caption), "A2");
}

TEST_F(ModelTreeTest, MoveAndDeleteKeepTheTreeSound)
{
    MakeExample();
    // The order matters, as each step works on the tree the one before left. Once C is under B,
    // deleting B gives -2; with C deleted, B is a leaf and goes. D was moved to the root
    // beforehand, so it survives the deletion of its former parent.
    const struct
    {
        const char* what;
        std::function<int()> call;
        int result;
    } steps[] = {
        {"D onto itself", [&] { return Move(*c, 4, 4); }, -1},
        {"C under its own variant D", [&] { return Move(*c, 3, 4); }, -1},
        {"under a missing node", [&] { return Move(*c, 3, 99); }, -1},
        {"C under B", [&] { return Move(*c, 3, 2); }, 0},
        {"D to the root", [&] { return Move(*c, 4, 0); }, 0},
        {"B with its variant C", [&] { return Delete(*c, 2); }, -2},
        {"C", [&] { return Delete(*c, 3); }, 0},
        {"B, now a leaf", [&] { return Delete(*c, 2); }, 0},
    };
    for (const auto& s : steps)
        EXPECT_EQ(s.call(), s.result) << s.what;
    const std::vector<TTreeRow> expected = {{1, 0, QStringLiteral("A")}, {4, 0, QStringLiteral("D")}};
    EXPECT_EQ(Tree(*c), expected);

    // A protected node and a role without the delete right are refused.
    const int kept = NewObject(*c, QStringLiteral("E"), /*noDelete=*/true);
    EXPECT_EQ(Delete(*c, kept), -1);
    // The right is lowered while the session is open and counts at once, without a new login. Node
    // 4 has no variants and no protection, so the missing right is the only ground for the
    // refusal.
    fServer.SetAccess(kRole, QStringLiteral("Dat_Obj_Del"), 1);
    EXPECT_EQ(Delete(*c, 4), -1);
    // A, D and the protected E remain.
    EXPECT_EQ(Tree(*c).size(), 3u);
}

TEST_F(ModelTreeTest, AContourVariantTakesTheContourWithItsNestedContours)
{
    const int a = NewObject(*c, QStringLiteral("A"));
    const int top = NewKontur(*c, a, 0, QStringLiteral("Район"));
    const int inner = NewKontur(*c, a, top, QStringLiteral("Квартал"));
    const int other = NewKontur(*c, a, 0, QStringLiteral("Другой"));
    // Type codes used by the tests: 1 is a consumer, 2 a pipe, 3 a chamber. The rows are spread so
    // that each way of copying gives a different count.
    const int chamber = NewRow(*c, a, top, 3);
    NewRow(*c, a, inner, 1);
    NewRow(*c, a, inner, 1);
    NewRow(*c, a, other, 1);
    ASSERT_GT(chamber, 0);

    // Item 0 copies the whole model despite the given contour: 1 chamber, 3 consumers, 3 contours.
    // Item 1 takes the contour alone, so just the chamber. Item 2 adds the nested contour and its
    // 2 consumers, giving 2 contours.
    const struct
    {
        int item;
        QHash<int, int> counts;
        int konturs;
    } cases[] = {{0, {{3, 1}, {1, 3}}, 3}, {1, {{3, 1}}, 1}, {2, {{3, 1}, {1, 2}}, 2}};
    for (const auto& k : cases) {
        const int v = NewVariant(*c, a, QStringLiteral("копия %1").arg(k.item), k.item, top);
        // A variant is made after its parent and so has a higher id; the check also stops on -1,
        // the answer for a taken name.
        ASSERT_GT(v, a) << "item " << k.item;
        EXPECT_EQ(Counts(*c, v, 0), k.counts) << "item " << k.item;
        TClientDataSet list(QStringLiteral("dspPotrSystem"), c.get());
        int model = v, role = kRole;
        c->Call(QStringLiteral("Konturs"), {TArg::Ref(model), 0, 0, QString(), TArg::Ref(role), 0, 0});
        list.Open();
        EXPECT_EQ(list.RecordCount(), k.konturs) << "item " << k.item;
    }
    EXPECT_THROW(NewVariant(*c, a, QStringLiteral("чужой контур"), 1, 999), EServerError);
    EXPECT_THROW(NewVariant(*c, a, QStringLiteral("сети"), 0, top, QStringLiteral("1 OR 1")), EServerError);
    // Checked after both the copies and the refused calls, so neither may have moved or removed
    // rows of the source model.
    EXPECT_EQ(Counts(*c, a, 0), (QHash<int, int> {{3, 1}, {1, 3}})) << "the parent keeps its rows";
}

TEST_F(ModelTreeTest, AModelsCountsFollowItsRowsAsTheyComeGoAndAreCopied)
{
    // Every row stands in one contour, so that the contour's counts, counted from the rows,
    // must be the model's, which are kept as the rows change.
    const int a = NewObject(*c, QStringLiteral("A"));
    const int k = NewKontur(*c, a, 0, QStringLiteral("Район"));
    const int chamber = NewRow(*c, a, k, 3);
    const int consumer = NewRow(*c, a, k, 1);
    NewRow(*c, a, k, 1);
    const int pipe = NewRow(*c, a, k, 2);
    // The id is a copy passed by reference, so the caller's number survives the call and can be
    // erased a second time.
    auto erase = [&](int id, int tip) {
        int model = a;
        c->Call(QStringLiteral("DoQuery"), {TArg::Ref(id), TArg::Ref(model), 0, tip, 10});
    };
    int variant = 0;
    // Steps run in order and their effects add up. The chamber count goes from 1 to 2 with the
    // added row, then to 1 on erasing the first chamber; erasing that one again must not lower it
    // to 0.
    const struct
    {
        const char* what;
        std::function<void()> step;
        QHash<int, int> counts;
    } steps[] = {
        {"made", [] {}, {{3, 1}, {1, 2}, {2, 1}}},
        {"a consumer erased", [&] { erase(consumer, 1); }, {{3, 1}, {1, 1}, {2, 1}}},
        {"the only pipe erased", [&] { erase(pipe, 2); }, {{3, 1}, {1, 1}}},
        {"a chamber added", [&] { NewRow(*c, a, k, 3); }, {{3, 2}, {1, 1}}},
        {"copied into a variant", [&] { variant = NewVariant(*c, a, QStringLiteral("копия")); }, {{3, 2}, {1, 1}}},
        {"the chamber erased again (gone already)",
            [&] {
                erase(chamber, 3);
                erase(chamber, 3);
            },
            {{3, 1}, {1, 1}}},
    };
    for (const auto& s : steps) {
        s.step();
        // Contour 0 asks for the whole model and k for the single contour holding its rows, so a
        // kept count that drifted from the rows would make these two lines disagree.
        EXPECT_EQ(Counts(*c, a, 0), s.counts) << s.what;
        EXPECT_EQ(Counts(*c, a, k), s.counts) << s.what;
    }
    ASSERT_GT(variant, a);
    // The copy was taken while the model had two chambers, and the later erasing in the parent
    // does not reach it.
    EXPECT_EQ(Counts(*c, variant, 0), (QHash<int, int> {{3, 2}, {1, 1}})) << "the variant keeps the rows it took";
    EXPECT_EQ(Delete(*c, variant), 0);
    // The file may give the deleted model's number to the next one: it counts nothing of them.
    const int next = NewObject(*c, QStringLiteral("B"));
    EXPECT_TRUE(Counts(*c, next, 0).isEmpty()) << "model " << next << " after " << variant;
    EXPECT_EQ(Counts(*c, a, 0), (QHash<int, int> {{3, 1}, {1, 1}}));
}

TEST_F(ModelTreeTest, ASourceVariantTakesTheNetworkTheSourceFeeds)
{
    // boiler -> chamber -> CTP -> consumer, and a consumer fed by nothing.
    const int a = NewObject(*c, QStringLiteral("A"));
    const int k = NewKontur(*c, a, 0, QStringLiteral("Район"));
    // Codes 71 and 72 are the boiler and the CTP. All rows share one contour, so only the pipes
    // can decide what belongs to the source's network.
    const int boiler = NewRow(*c, a, k, 71), chamber = NewRow(*c, a, k, 3), ctp = NewRow(*c, a, k, 72);
    const int consumer = NewRow(*c, a, k, 1);
    NewRow(*c, a, k, 1);
    const int p1 = NewRow(*c, a, k, 2), p2 = NewRow(*c, a, k, 2), p3 = NewRow(*c, a, k, 2);
    Bind(*c, a, p1, boiler, chamber);
    Bind(*c, a, p2, chamber, ctp);
    Bind(*c, a, p3, ctp, consumer);

    // Here the start is a source row instead of a contour, and item tells how far to follow the
    // pipes: 3 stops at the CTP, 4 goes on through it.
    auto byIstok = [&](int item, int istok, const QString& name) {
        int parent = a;
        QString networks = QStringLiteral("1");
        return c
            ->Call(QStringLiteral("MakeNewObjectByIstok"),
                {TArg::Ref(parent), name, 0, QString(), item, TArg::Ref(istok), TRemoteValue::Bool16(false), 1,
                    TArg::Ref(networks)})
            .ToInt();
    };
    // Item 3 takes the boiler, the chamber, the CTP and the 2 pipes between them. Item 4 adds the
    // third pipe and its consumer. The consumer without a pipe is in neither, so type 1 stays at 1
    // and not 2.
    const struct
    {
        int item;
        QHash<int, int> counts;
    } cases[] = {{3, {{71, 1}, {3, 1}, {72, 1}, {2, 2}}}, // up to the CTP
        {4, {{71, 1}, {3, 1}, {72, 1}, {2, 3}, {1, 1}}}}; // and on through it
    for (const auto& x : cases)
        EXPECT_EQ(Counts(*c, byIstok(x.item, boiler, QStringLiteral("из источника %1").arg(x.item)), 0), x.counts);
    // A row that is not a source, and an item that belongs to copying by contour, are both errors
    // rather than empty variants.
    EXPECT_THROW(byIstok(3, consumer, QStringLiteral("не источник")), EServerError);
    EXPECT_THROW(byIstok(1, boiler, QStringLiteral("не тот способ")), EServerError);
}

TEST_F(ModelTreeTest, AReadOnlySessionIsRefusedEveryWrite)
{
    MakeExample();
    const int top = NewKontur(*c, 1, 0, QStringLiteral("Район"));
    fServer.AddUser(QStringLiteral("reader"), 21, kRole, /*readOnly=*/true);
    // The reader has the same role, with the same rights, as the writing user, so only the
    // read-only login can explain the refusals below.
    auto r = LoggedIn(fServer, QStringLiteral("reader"), 10);
    int text = -1, network = 0, model = 1, role = kRole, parent = 0;
    // The arguments name existing nodes and unused names, so these calls are not refused for bad
    // input before the read-only check matters.
    const struct
    {
        const char* what;
        std::function<void()> call;
    } writes[] = {
        {"new object", [&] { NewObject(*r, QStringLiteral("X")); }},
        {"edit",
            [&] {
                int id = 1;
                r->Call(QStringLiteral("DB_Objects"),
                    {TArg::Ref(id), 1, TRemoteValue::Bool16(true), QStringLiteral("X"), QString(),
                        TRemoteValue::Bool16(false), 4});
            }},
        {"move", [&] { Move(*r, 4, 0); }},
        {"new variant", [&] { NewVariant(*r, 1, QStringLiteral("X")); }},
        {"delete", [&] { Delete(*r, 4); }},
        {"new contour", [&] { NewKontur(*r, 1, 0, QStringLiteral("X")); }},
        {"rename contour",
            [&] {
                r->Call(QStringLiteral("Konturs"),
                    {TArg::Ref(model), top, TArg::Ref(parent), QStringLiteral("X"), TArg::Ref(role), 2, 0});
            }},
        {"new text",
            [&] {
                r->Call(QStringLiteral("EditTxt"), {TArg::Ref(text), TArg::Ref(network), 1});
            }},
    };
    for (const auto& w : writes) {
        try {
            w.call();
            // Reached only when the call did not throw, so an accepted write is reported by name
            // and the remaining ones are still tried.
            ADD_FAILURE() << w.what << " was accepted";
        } catch (const EServerError& e) {
            // The text is checked because a missing right or a bad argument could also raise an
            // error; the message must name the read-only session as the cause.
            EXPECT_THAT(e.what(), ::testing::HasSubstr("только для чтения")) << w.what;
        }
    }
    // The four nodes of the example, read through the refused session itself.
    EXPECT_EQ(Tree(*r).size(), 4u) << "nothing changed, and reading still works";
}

} // namespace
