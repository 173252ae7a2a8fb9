// Every call that writes a model's rows passes the whole gate, whichever handler answers it: on
// the demo's base object (model 1) a user without CanEditBase, a role with the call's rule at
// read level and a read-only session are each refused by name with the stored rows unchanged,
// while a user who may edit base objects changes them through the same call.

#include "DevServer.h"

#include "platform/remote/SocketConnection.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>

namespace {

// The code drives the remote calls that change a model's rows and compares the stored rows around
// each one. A test fills an array of TDoor entries, each pairing a call with the rule it needs and
// a SQL query over the rows it touches, and hands it to PassesTheWholeGate. That method logs in
// four users in turn, makes the call through Refusal and reads the rows through State. The doors
// of one array share a server, so what the admin changes in one door is the starting state of the
// next, and the order of entries matters.
std::string S(const QString& s)
{
    return s.toStdString();
}

constexpr int kAdminRole = 1; // the demo's full role
constexpr int kRuleRole = 7; // the full role's rules, one of them lowered per case
constexpr int kBase = 1; // the demo's base object

// Matched as a substring of the server's message, so this text has to follow the server's wording.
const QString kNoBase = QStringLiteral("Базовый объект 1 изменять запрещено");
const QString kReadOnly = QStringLiteral("Сеанс открыт только для чтения");

using TCall = std::function<void(TSocketConnection&)>;

// Entries are filled by position. AdminChanges and Before come last because they have defaults,
// and an entry that needs Before has to spell out AdminChanges ahead of it.
struct TDoor
{
    const char* Name;
    // PassesTheWholeGate lowers this rule to 1 for the refusals and then sets it to 2. The refusal
    // of user "ruled" has to contain the name in double quotes, so a refusal for some other rule
    // fails the door.
    QString Rule; // the rule that governs the write
    TCall Call;
    // The query must return something before the call, or the door stops with a fatal failure.
    // This is why several doors use count(*), which gives a row even for an empty table.
    QString State; // SQL whose rows show the write's effect
    // When false, the admin's call must still go through without a refusal, but the rows are not
    // compared afterwards.
    bool AdminChanges = true; // the call changes State for a user who may write
    // Runs after the login and outside Refusal, so an exception here fails the test instead of
    // counting as the expected refusal. It has to be allowed for all four users.
    TCall Before = {}; // what the client does first on the same session
};

class WriteGateTest : public ::testing::Test
{
protected:
    // The three refused users must each fail on one condition alone. "ruled" and "ro" therefore
    // get CanEditBase, "ro" keeps the full role so that its read-only session is what remains to
    // refuse it, and "ruled" gets a copy of the full role's rules, of which one is lowered per
    // door.
    void SetUp() override
    {
        ASSERT_TRUE(fServer.Started()) << S(fServer.Error());
        fServer.AddUser(QStringLiteral("ruled"), 60, kRuleRole);
        fServer.AddUser(QStringLiteral("ro"), 61, kAdminRole, /*readOnly=*/true);
        // The statement order matters: the role's rules are copied first, then Dat_CTP_Kontur is
        // set to 2 for both roles, whatever the copy brought. The UPDATE of users 60 and 61 needs
        // the two AddUser calls above. In the text %1 is the rule role (7) and %2 the full role
        // (1). The last two rows give the TeploKoef and GeomTypes doors something of the base
        // object to work on.
        ASSERT_TRUE(fServer.Sql(
            QStringLiteral("INSERT INTO roles (Id, Caption) VALUES (%1, 'Правило') ON CONFLICT DO NOTHING;"
                           "INSERT OR REPLACE INTO access_rules (RoleId, ObjName, AccessType) SELECT %1, ObjName, "
                           "AccessType FROM access_rules WHERE RoleId = %2;"
                           "INSERT OR REPLACE INTO access_rules (RoleId, ObjName, AccessType) VALUES (%2, "
                           "'Dat_CTP_Kontur', 2), (%1, 'Dat_CTP_Kontur', 2);"
                           "UPDATE users SET CanEditBase = 1 WHERE Id IN (60, 61);"
                           "INSERT INTO teplo_koef (IdObject, Caption) VALUES (1, 'Свой');"
                           "INSERT INTO geom_types (IdObject, IdKontur, XYCount) VALUES (1, 1, 0);")
                .arg(kRuleRole)
                .arg(kAdminRole)));
    }

    // Returns a new session that the caller owns. A wrong login result is recorded as a failure
    // without stopping, so the caller still gets the connection.
    std::unique_ptr<TSocketConnection> LoggedIn(const QString& user)
    {
        auto c = fServer.Connect(user);
        const int result = TDevServer::Login(*c).Result;
        EXPECT_TRUE(result == 1 || result == 10) << S(user);
        // The session works in the base object, as after its contours were listed; a role it is
        // closed to is refused that.
        int model = kBase, kontur = 0, parent = 0, count = 0;
        // The refusal is swallowed because TheImagesOfAClosedModelAreNotRead logs in a role that
        // the model is closed to and still needs the session.
        try {
            c->Call(QStringLiteral("Konturs"),
                {TArg::Ref(model), TArg::Ref(kontur), TArg::Ref(parent), QString(), TArg::Ref(count), 0, 0});
        } catch (const EServerError&) {}
        return c;
    }

    // Joins the result rows into one string, so a changed value, an added row and a missing row
    // all show up as a plain inequality.
    QString State(const QString& sql) { return fServer.SqlRows(sql).join(QLatin1Char('\n')); }

    // Each door, in order: refused by name with its rows unchanged for a user without CanEditBase,
    // a role with the door's rule at read level and a read-only session; passed by the admin.
    void PassesTheWholeGate(std::span<const TDoor> doors);

    // The fixture is built anew for each test, so each test starts its own server and the rows
    // changed by one are not carried into another.
    TDevServer fServer {TDevServer::TOptions {5000, {QStringLiteral("--demo")}}};
};

// Turns the outcome of a call into text: the server's message when it refused, an empty string
// when the call went through. Just EServerError is caught; another exception leaves the helper and
// fails the test.
QString Refusal(const TCall& call, TSocketConnection& c)
{
    try {
        call(c);
    } catch (const EServerError& e) {
        return e.Message();
    }
    return {};
}

void WriteGateTest::PassesTheWholeGate(std::span<const TDoor> doors)
{
    for (const TDoor& door : doors) {
        SCOPED_TRACE(door.Name);
        // Taken anew for each door, since the admin's call in the previous door may have changed
        // the same rows. It is read ahead of the logins, so a login or a Before that altered these
        // rows would also be noticed.
        const QString before = State(door.State);
        // Without this check a query that matches nothing would compare empty with empty and the
        // "unchanged" checks would pass without proving anything.
        ASSERT_FALSE(before.isEmpty()) << S(door.State);
        fServer.SetAccess(kRuleRole, door.Rule, 1);
        const std::pair<const char*, QString> refused[] = {
            {"engineer", kNoBase},
            {"ruled", QStringLiteral("\"%1\"").arg(door.Rule)},
            {"ro", kReadOnly},
        };
        for (const auto& [user, expected] : refused) {
            SCOPED_TRACE(user);
            // Each user gets a separate session, so nothing that one user opened or selected is
            // there for the next.
            auto c = LoggedIn(QString::fromLatin1(user));
            if (door.Before)
                door.Before(*c);
            const QString why = Refusal(door.Call, *c);
            // A call that went through gives an empty string, which contains none of the expected
            // texts, so a missing refusal fails here as well as a refusal for the wrong reason.
            EXPECT_TRUE(why.contains(expected)) << "refused with: " << S(why);
            EXPECT_EQ(S(State(door.State)), S(before)) << "a refused call left its effect";
        }
        // Puts the rule back before the next door. Left at 1, it could refuse "ruled" there under
        // this rule's name instead of the one being tested.
        fServer.SetAccess(kRuleRole, door.Rule, 2);
        // The same call changes the rows for a user who may edit base objects.
        auto admin = LoggedIn(QStringLiteral("admin"));
        if (door.Before)
            door.Before(*admin);
        EXPECT_EQ(S(Refusal(door.Call, *admin)), "");
        // Guards the checks above: if the query did not cover what the call changes, "unchanged
        // after a refusal" would hold for any call.
        if (door.AdminChanges)
            EXPECT_NE(S(State(door.State)), S(before)) << "the state query does not show the call's effect";
    }
}

} // namespace

TEST_F(WriteGateTest, EveryDoorToABaseObjectsRowsPassesTheWholeGate)
{
    // Shared by four doors, each of which moves a different column of element 3: IdKontur becomes
    // 2, then IdNetwork becomes 2, then Xo and Yo become 111 and 222, then IdLayer becomes 2. Two
    // doors setting the same column to the same value would leave the second with no visible
    // change.
    const QString valve = QStringLiteral("SELECT IdKontur, IdNetwork, Xo, Yo, IdLayer FROM scheme_rows WHERE Id = 3");
    // One string holding several statements separated by carriage returns: it deletes the row for
    // source 1, network 1, January 2024 and inserts it again with TempP 95. It names the table
    // IstokTempers, while the door's State query reads istok_tempers.
    const QString temperBatch = QStringLiteral(
        "BEGIN TRANSACTION \rDELETE FROM IstokTempers WHERE IdObject=1 AND IdNetwork  IN (1) AND Month=1 AND "
        "Year=2024 AND IdIstok in (1) \r INSERT INTO IstokTempers (IdIstok,IdObject,IdNetwork,KolChasov,Month,Year,"
        "TempP,TempO,TempVoz,TempGrunt,TempHV) VALUES (1,1,1,744,1,2024,95,70,-5,2,5)\r\r COMMIT TRANSACTION");
    const TDoor doors[] = {
        {"MoveSchemElems into a contour", QStringLiteral("Dat_Elems_GroupToKontur"),
            [](TSocketConnection& c) {
                // The arguments passed by reference are locals of the lambda, so every user's run
                // starts from the same values, whatever the call may write back into them.
                int target = 2;
                c.Call(QStringLiteral("MoveSchemElems"), {0, 0, TArg::Ref(target), QStringLiteral("(3)"), 0});
            },
            valve},
        {"MoveSchemElems into a network", QStringLiteral("Dat_Elems_GroupToNetwork"),
            [](TSocketConnection& c) {
                int target = 2;
                // The same call as in the door above. The last argument, 1 instead of 0, makes the
                // target a network instead of a contour, and with it changes the rule that governs
                // the write.
                c.Call(QStringLiteral("MoveSchemElems"), {0, 0, TArg::Ref(target), QStringLiteral("(3)"), 1});
            },
            valve},
        {"SaveElements", QStringLiteral("fn_Edit"),
            [](TSocketConnection& c) {
                QString elems =
                    QStringLiteral(R"({"Elems":[{"Id":3,"Xo":111,"Yo":222,"XYCount":0,"bCol":-1,"bgCol":-1}]})");
                c.Call(QStringLiteral("SaveElements"), {TArg::Ref(elems), 0});
            },
            valve},
        {"Layers: elements onto a layer", QStringLiteral("fn_Edit"),
            [](TSocketConnection& c) {
                int model = kBase, layer = 2;
                c.Call(QStringLiteral("Layers"),
                    {TArg::Ref(model), TArg::Ref(layer), 12, QStringLiteral("(3)"), 0, 0, 0, QString()});
            },
            valve},
        {"Layers: texts onto a layer", QStringLiteral("fn_Edit"),
            [](TSocketConnection& c) {
                // Has to stay ahead of the door that deletes text 1. After that deletion the State
                // query would match no row and the check for an empty state would stop the
                // remaining doors.
                int model = kBase, layer = 2;
                c.Call(QStringLiteral("Layers"),
                    {TArg::Ref(model), TArg::Ref(layer), 13, QStringLiteral("(1)"), 0, 0, 0, QString()});
            },
            QStringLiteral("SELECT IdLayer FROM texts WHERE Id = 1")},
        {"Layers: a new layer", QStringLiteral("Layers"),
            [](TSocketConnection& c) {
                // Layers needs a different rule depending on its operation: putting elements or
                // texts onto a layer (12, 13) is governed by fn_Edit, while creating, renaming and
                // deleting the layer itself (2, 4, 5) is governed by the rule "Layers".
                int model = kBase, layer = 0;
                c.Call(QStringLiteral("Layers"),
                    {TArg::Ref(model), TArg::Ref(layer), 2, QStringLiteral("Новый"), 0, 0, 1, QString()});
            },
            QStringLiteral("SELECT Id, Caption FROM layers WHERE IdObject = 1")},
        {"Layers: a layer renamed", QStringLiteral("Layers"),
            [](TSocketConnection& c) {
                int model = kBase, layer = 2;
                c.Call(QStringLiteral("Layers"),
                    {TArg::Ref(model), TArg::Ref(layer), 4, QStringLiteral("Другой"), 0, 0, 1, QString()});
            },
            QStringLiteral("SELECT Id, Caption FROM layers WHERE IdObject = 1")},
        {"Layers: a layer deleted", QStringLiteral("Layers"),
            [](TSocketConnection& c) {
                // The entry ends with false, so what is proved here is that the three users are
                // refused with the layers unchanged and that the admin is not refused.
                int model = kBase, layer = 3;
                c.Call(
                    QStringLiteral("Layers"), {TArg::Ref(model), TArg::Ref(layer), 5, QString(), 0, 0, 1, QString()});
            },
            QStringLiteral("SELECT Id, Caption FROM layers WHERE IdObject = 1"), false},
        {"ClientQuery: a maintenance statement", QStringLiteral("fn_Edit"),
            [](TSocketConnection& c) {
                c.Call(QStringLiteral("ClientQuery"),
                    {QStringLiteral("UPDATE Schem SET Muid='ENG-1' WHERE IdObject=1 AND Id=2\r")});
            },
            QStringLiteral("SELECT Id, Muid FROM scheme_rows WHERE Id = 2")},
        {"ClientQuery: the monthly temperatures' batch", QStringLiteral("fn_Edit"),
            [temperBatch](TSocketConnection& c) { c.Call(QStringLiteral("ClientQuery"), {temperBatch}); },
            QStringLiteral("SELECT count(*), group_concat(TempP) FROM istok_tempers")},
        {"ClientQuery: a spreadsheet import's statement", QStringLiteral("Ish_Import_Excel"),
            [](TSocketConnection& c) {
                // ClientQuery carries plain SQL, so the rule follows from the statement: this one
                // needs Ish_Import_Excel, while the two ClientQuery doors above need fn_Edit. The
                // statement finds its rows through account number 100001, whereas State looks at
                // the systems of consumer 12, ordered by Id so that the comparison does not depend
                // on row order.
                c.Call(QStringLiteral("ClientQuery"),
                    {QStringLiteral("UPDATE ZavisimSource SET Nagr=12.5  WHERE SUBSTRING(Cod,5,60) in (SELECT Id FROM "
                                    "VvodInfo WHERE AbonNumber='100001')")});
            },
            QStringLiteral("SELECT Id, Nagr FROM potr_systems WHERE IdPotr = 12 ORDER BY Id")},
        {"EditTxt: a new text", QStringLiteral("fn_Edit"),
            [](TSocketConnection& c) {
                int id = 0, network = 0;
                c.Call(QStringLiteral("EditTxt"), {TArg::Ref(id), TArg::Ref(network), 1});
            },
            QStringLiteral("SELECT count(*) FROM texts WHERE IdObject = 1")},
        {"EditTxt: a text deleted", QStringLiteral("fn_Edit"),
            [](TSocketConnection& c) {
                // Deletes the text that the layer door above used. The count is taken after the
                // previous door added a text, so an addition and a deletion are each measured
                // against their own starting value.
                int id = 1, network = 0;
                c.Call(QStringLiteral("EditTxt"), {TArg::Ref(id), TArg::Ref(network), 2});
            },
            QStringLiteral("SELECT count(*) FROM texts WHERE IdObject = 1")},
        {"Images: a new image of the boiler house", QStringLiteral("Dat_Images"),
            [](TSocketConnection& c) {
                // The call itself names no object. The Before step lists the images of object 1 on
                // the same session first, so each user's session has that object open when the
                // call arrives.
                c.Call(QStringLiteral("Images"), {0, 1});
            },
            QStringLiteral("SELECT count(*) FROM images"), true,
            [](TSocketConnection& c) {
                int object = 1;
                c.Call(QStringLiteral("Images"), {TArg::Ref(object), 0});
            }},
        {"Images: an image deleted", QStringLiteral("Dat_Images"),
            [](TSocketConnection& c) {
                int image = 1;
                c.Call(QStringLiteral("Images"), {TArg::Ref(image), 3});
            },
            QStringLiteral("SELECT count(*) FROM images")},
        {"BuildingInfo: the cadastral plot", QStringLiteral("fn_Edit"),
            [](TSocketConnection& c) {
                // The call is keyed by consumer 12, but the plot is stored with the building, so
                // State goes from the scheme row to its IdAddress and from there to the buildings
                // row.
                int consumer = 12;
                c.Call(QStringLiteral("BuildingInfo"), {TArg::Ref(consumer), 8328, QString(), 6});
            },
            QStringLiteral("SELECT Kadastr FROM buildings WHERE IdAddr = (SELECT IdAddress FROM scheme_rows WHERE Id = "
                           "12)")},
        {"IstokTempers: the schedules' temperatures", QStringLiteral("fn_Edit"),
            [](TSocketConnection& c) {
                // Uses the source, network, year and month of the batch door above. State reads
                // the count together with the TempP values, so it shows a value changed in place
                // as well as a row added or removed.
                int network = 1, year = 2024, month = 1;
                c.Call(QStringLiteral("IstokTempers"),
                    {TArg::Ref(network), QStringLiteral("(1)"), TArg::Ref(year), TArg::Ref(month), 3});
            },
            QStringLiteral("SELECT count(*), group_concat(TempP) FROM istok_tempers")},
        {"TeploKoef: a new regime", QStringLiteral("fn_Edit"),
            [](TSocketConnection& c) {
                int model = kBase, id = 0;
                c.Call(QStringLiteral("TeploKoef"), {TArg::Ref(model), 1, TArg::Ref(id)});
            },
            QStringLiteral("SELECT count(*) FROM teplo_koef")},
        {"TeploKoef: a regime deleted", QStringLiteral("fn_Edit"),
            [](TSocketConnection& c) {
                int model = kBase, id = 3;
                c.Call(QStringLiteral("TeploKoef"), {TArg::Ref(model), 3, TArg::Ref(id)});
            },
            QStringLiteral("SELECT count(*) FROM teplo_koef")},
        {"GeomTypes: a new configuration", QStringLiteral("fn_Edit"),
            [](TSocketConnection& c) {
                int id = 0;
                c.Call(QStringLiteral("GeomTypes"), {TArg::Ref(id), 1});
            },
            QStringLiteral("SELECT count(*) FROM geom_types"), true,
            [](TSocketConnection& c) {
                // Before opens contour 1 of the base object with DoQuery on the same session,
                // because the GeomTypes call passes just an id of 0 and the operation, with
                // neither a model nor a contour.
                int id = 0, model = kBase, kontur = 1;
                c.Call(QStringLiteral("DoQuery"), {TArg::Ref(id), TArg::Ref(model), TArg::Ref(kontur), 0, 2});
            }},
        {"GeomTypes: a configuration deleted", QStringLiteral("fn_Edit"),
            [](TSocketConnection& c) {
                int id = 1;
                c.Call(QStringLiteral("GeomTypes"), {TArg::Ref(id), 0});
            },
            QStringLiteral("SELECT count(*) FROM geom_types")},
        {"EnergyCond: a new condition", QStringLiteral("fn_Edit"),
            [](TSocketConnection& c) {
                int model = kBase, network = 1, source = 1, user = 0, role = 0;
                c.Call(QStringLiteral("EnergyCond"),
                    {0, TArg::Ref(model), TArg::Ref(network), TArg::Ref(source), 0, QStringLiteral("Примечание"),
                        QString(), TArg::Ref(user), TArg::Ref(role), 1});
            },
            QStringLiteral("SELECT count(*) FROM energy_cond")},
        {"IstokCTP: the contour of a CTP's source", QStringLiteral("Dat_CTP_Kontur"),
            [](TSocketConnection& c) {
                // Counting the rows and listing their IdKontur lets State show either a new link
                // or an existing one pointed at contour 2.
                int model = kBase, kontur = 2;
                c.Call(QStringLiteral("IstokCTP"), {QStringLiteral("138"), TArg::Ref(model), TArg::Ref(kontur), 1});
            },
            QStringLiteral("SELECT count(*), group_concat(IdKontur) FROM ctp_kontur_istok")},
        {"UchDam: a new accident record", QStringLiteral("Dat_Uch_Avar"),
            [](TSocketConnection& c) {
                int model = kBase, pipe = 4, id = 0;
                c.Call(QStringLiteral("UchDam"), {TArg::Ref(model), TArg::Ref(pipe), TArg::Ref(id), 1, 0, 0});
            },
            QStringLiteral("SELECT count(*) FROM uch_dam")},
    };
    PassesTheWholeGate(doors);
}

// The images of an object in a model closed to the role are not listed, nor read one by one.
TEST_F(WriteGateTest, TheImagesOfAClosedModelAreNotRead)
{
    // Scope 1 with the full role as owner closes the model to role 7 while the admin keeps it. The
    // update comes before the login, so the session of "ruled" meets the closed model from its
    // start.
    ASSERT_TRUE(
        fServer.Sql(QStringLiteral("UPDATE models SET AccessScope = 1, IdRole = %1 WHERE Id = 1").arg(kAdminRole)));
    auto c = LoggedIn(QStringLiteral("ruled"));
    int object = 12;
    // Neither Images call is wrapped in Refusal, so a refusal would fail the test: for a closed
    // model the expected answer is a provider with no rows, both for the list (operation 0) and
    // for a single image (operation 2).
    c->Call(QStringLiteral("Images"), {TArg::Ref(object), 0});
    EXPECT_EQ(c->OpenProvider(QStringLiteral("dspDop")).Rows.size(), 0);
    int image = 1;
    c->Call(QStringLiteral("Images"), {TArg::Ref(image), 2});
    EXPECT_EQ(c->OpenProvider(QStringLiteral("dspDop")).Rows.size(), 0);
    // The control case: the same object gives the admin two images, so the empty list above comes
    // from the closed model and not from missing data.
    auto admin = LoggedIn(QStringLiteral("admin"));
    admin->Call(QStringLiteral("Images"), {TArg::Ref(object), 0});
    EXPECT_EQ(admin->OpenProvider(QStringLiteral("dspDop")).Rows.size(), 2);
}

// A model's contours are its rows: a contour of the base object made, renamed, moved, given a
// layer through its parameter row or deleted passes the whole gate under the contour rules.
TEST_F(WriteGateTest, TheContoursOfABaseObjectPassTheWholeGate)
{
    // A contour for the doors below to rename, move, give a layer and delete. It starts with
    // parent 0, layer 0 and its own caption, so each of those steps changes a value that State
    // selects.
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO konturs (Id, IdObject, IdFrom, Caption, AccessScope, IdLayer) "
                                           "VALUES (900, 1, 0, 'Пустой', 2, 0)")));
    const QString contours =
        QStringLiteral("SELECT Id, IdFrom, Caption, IdLayer FROM konturs WHERE IdObject = 1 ORDER BY Id");
    // Builds the call for one operation. The inner lambda captures by copy because it outlives
    // this one: references to op, parent and caption would dangle by the time the door runs.
    // Operation 1 passes contour 0 since the contour does not exist yet; the others work on 900.
    auto konturs = [](int op, int parent, const QString& caption) {
        return [=](TSocketConnection& c) {
            int model = kBase, kontur = op == 1 ? 0 : 900, under = parent, role = 0;
            c.Call(QStringLiteral("Konturs"),
                {TArg::Ref(model), TArg::Ref(kontur), TArg::Ref(under), caption, TArg::Ref(role), op, 0});
        };
    };
    // The contour window writes a contour's layer back through its parameter row (operation 20).
    const TCall layer = [](TSocketConnection& c) {
        int model = kBase, kontur = 900, parent = 0, role = 0;
        c.Call(QStringLiteral("Konturs"),
            {TArg::Ref(model), TArg::Ref(kontur), TArg::Ref(parent), QString(), TArg::Ref(role), 20, 0});
        const TDataPacket p = c.OpenProvider(QStringLiteral("dspSpisok"));
        // Thrown as EServerError so that Refusal returns it as text. The text matches no expected
        // refusal and is not empty, so the door fails for the refused users and for the admin
        // alike.
        if (p.Rows.size() != 1)
            throw EServerError(QStringLiteral("no parameter row"));
        TRow changed = p.Rows[0];
        changed[p.FieldIndex(QStringLiteral("IdLayer"))] = 2;
        TDelta d;
        // The delta holds the row as read beside the changed copy, in which IdLayer alone differs:
        // 0 becomes 2.
        d.Modified.append({p.Rows[0], changed});
        const TApplyResult r = c.ApplyProvider(QStringLiteral("dspSpisok"), p.Fields, d, 0);
        // Applying reports a rejected row in its result, so the message is thrown again here to
        // give Refusal the same form as a direct refusal.
        if (r.ErrorCount > 0)
            throw EServerError(r.Errors.value(0).Message);
    };
    // Deleting comes last because the doors between the first and the last need contour 900. The
    // Before of the layer door lowers Dat_Kont_New as well, since either rule would let the role
    // through. PassesTheWholeGate does not raise it again, which the deletion tolerates because it
    // is governed by Dat_Kont_Del.
    const TDoor doors[] = {
        {"a new contour", QStringLiteral("Dat_Kont_New"), konturs(1, 0, QStringLiteral("Новый")), contours},
        {"a contour renamed", QStringLiteral("Dat_Kont_Edit"), konturs(2, 0, QStringLiteral("Другой")), contours},
        {"a contour moved", QStringLiteral("Dat_Kont_Edit"), konturs(6, 1, QString()), contours},
        // Either contour rule lets a role set the layer of a contour it made or changed.
        {"a contour's layer", QStringLiteral("Dat_Kont_Edit"), layer, contours, true,
            [this](TSocketConnection&) { fServer.SetAccess(kRuleRole, QStringLiteral("Dat_Kont_New"), 1); }},
        {"a contour deleted", QStringLiteral("Dat_Kont_Del"), konturs(3, 0, QString()), contours},
    };
    PassesTheWholeGate(doors);
}
