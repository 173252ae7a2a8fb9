// The user's settings kept on the stand-in server, through the real client
// connection: the parameter row of the first showing, the place saved at the
// exit, and the caption separators of the settings dialog.

#include "DevServer.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/remote/SocketConnection.h"
#include "shell/ParamSet.h"

#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

// The user's parameter row as the first showing reads it.
struct TUserParams
{
    int LastObject = 0;
    int LastKontur = 0;
    TCaptionDeviders Deviders;
    int OPar = -1;
};

class SettingsServerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(fServer.Started()) << S(fServer.Error()); }

    std::unique_ptr<TSocketConnection> LoggedIn(const QString& osUser, int expected = 1)
    {
        auto c = fServer.Connect(osUser);
        EXPECT_EQ(TDevServer::Login(*c).Result, expected) << S(osUser);
        return c;
    }

    static TUserParams Read(TSocketConnection& c)
    {
        TClientDataSet ds(QStringLiteral("dspPotrSystem"), &c);
        c.Call(QStringLiteral("GetUserParams"), {0});
        ds.Open();
        EXPECT_EQ(ds.RecordCount(), 1);
        TUserParams p;
        if (ds.IsEmpty())
            return p;
        p.LastObject = ds.FieldByName(QStringLiteral("LastObject"))->AsInteger();
        p.LastKontur = ds.FieldByName(QStringLiteral("LastKontur"))->AsInteger();
        p.Deviders.House = ds.FieldByName(QStringLiteral("cdNumber"))->AsString();
        p.Deviders.Block = ds.FieldByName(QStringLiteral("cdBlock"))->AsString();
        p.Deviders.Structure = ds.FieldByName(QStringLiteral("cdStructure"))->AsString();
        p.Deviders.Vvod = ds.FieldByName(QStringLiteral("cdVvod"))->AsString();
        p.OPar = ds.FieldByName(QStringLiteral("OPar"))->AsInteger();
        ds.Close();
        return p;
    }

    static void SavePlace(TSocketConnection& c, int model, int kontur)
    {
        c.Call(QStringLiteral("SaveUserParams"), {1, TArg::Ref(model)});
        c.Call(QStringLiteral("SaveUserParams"), {2, TArg::Ref(kontur)});
    }

    TDevServer fServer;
};

TEST_F(SettingsServerTest, SettingsFollowTheUserToTheNextSession)
{
    fServer.AddUser(QStringLiteral("ivanov"), 17, 3);
    fServer.AddUser(QStringLiteral("petrov"), 18, 3);
    {
        auto c = LoggedIn(QStringLiteral("ivanov"));
        const TUserParams fresh = Read(*c);
        EXPECT_EQ(fresh.LastObject, -1) << "a user who never left a place has none";
        EXPECT_EQ(fresh.LastKontur, -1);
        EXPECT_TRUE(fresh.Deviders.House.isEmpty());
        EXPECT_EQ(fresh.OPar, 0);

        SavePlace(*c, 5, 42);
        TCaptionDeviders d {
            QStringLiteral(" д."), QStringLiteral(" корп."), QStringLiteral(" стр."), QStringLiteral(" вв.")};
        SaveCaptionDeviders(*c, d);
        EXPECT_EQ(S(d.Block), " корп.") << "given back as stored";
        c->Call(QStringLiteral("ShutDownClient"));
        c->Close();
    }

    auto again = LoggedIn(QStringLiteral("ivanov"));
    const TUserParams back = Read(*again);
    EXPECT_EQ(back.LastObject, 5);
    EXPECT_EQ(back.LastKontur, 42);
    EXPECT_EQ(S(back.Deviders.House), " д.");
    EXPECT_EQ(S(back.Deviders.Block), " корп.");
    EXPECT_EQ(S(back.Deviders.Structure), " стр.");
    EXPECT_EQ(S(back.Deviders.Vvod), " вв.");

    // Saving the separators keeps the place, and another user sees none of it.
    TCaptionDeviders other {QStringLiteral("/"), QString(), QString(), QString()};
    SaveCaptionDeviders(*again, other);
    EXPECT_EQ(Read(*again).LastKontur, 42);
    auto petrov = LoggedIn(QStringLiteral("petrov"));
    EXPECT_EQ(Read(*petrov).LastObject, -1);
    EXPECT_TRUE(Read(*petrov).Deviders.House.isEmpty());
}

// The rows of the method table that write the session user's own settings ("own settings" in the
// Writes column of devserver --list-methods), as "Method code".
QSet<QString> OwnSettingsRows()
{
    QProcess p;
    p.start(qEnvironmentVariable("VD_DEVSERVER"), {QStringLiteral("--list-methods")});
    EXPECT_TRUE(p.waitForFinished(60000));
    QSet<QString> rows;
    for (QString line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // | `Method` | code | arguments | writes | file | what |, a "|" in a cell escaped
        const QStringList cells = line.remove(QStringLiteral("\\|")).split(QLatin1Char('|'));
        if (cells.size() > 4 && cells[4].trimmed() == QLatin1String("own settings"))
            rows.insert(
                QStringLiteral("%1 %2").arg(cells[1].trimmed().remove(QLatin1Char('`')), cells[2].trimmed()).trimmed());
    }
    return rows;
}

// A read-only session stores nothing, its own settings included: every call of an own-settings
// row, as the client makes it, is refused naming the read-only session, or is an open that reads
// the settings (the underlay's grid, the layer flags) and makes no row; no stored setting changes.
TEST_F(SettingsServerTest, AReadOnlySessionStoresNoneOfItsOwnSettings)
{
    fServer.AddUser(QStringLiteral("reader"), 21, 4, true);
    // Settings the user stored in a session that could: each call below would change or delete one.
    ASSERT_TRUE(fServer.Sql(QStringLiteral(
        "INSERT INTO user_params (UserId, LastObject, LastKontur, cdNumber) VALUES (21, 3, 9, ',');"
        "INSERT INTO kontur_views (Id, UserId, KontLevel) VALUES (31, 21, 1);"
        "INSERT INTO user_bgnd (UserId, IsDefault, GridCols) VALUES (21, 0, 4), (21, 1, 2);"
        "INSERT INTO user_bgnd_files (Id, UserId, IsDefault, FilePath) VALUES (41, 21, 0, 'a.bmp'), (42, 21, 1, "
        "'b.bmp');"
        "INSERT INTO vector_files (Id, UserId, Path) VALUES (51, 21, 'plan.dxf');")));
    const QStringList tables = {QStringLiteral("user_params"), QStringLiteral("kontur_views"),
        QStringLiteral("user_bgnd"), QStringLiteral("user_bgnd_files"), QStringLiteral("user_layers"),
        QStringLiteral("vector_files")};
    auto stored = [&] {
        QStringList rows;
        for (const QString& table : tables)
            rows << table + QLatin1Char(':') +
                    fServer.SqlRows(QStringLiteral("SELECT * FROM %1").arg(table)).join(u';');
        return S(rows.join(u'\n'));
    };
    const std::string before = stored();
    auto c = LoggedIn(QStringLiteral("reader"), 10);

    int model = 5, kontur = 7, self = 0, level = 31, file = 41, vector = 51, layerModel = 1, layer = 0;
    QString a, b, st, v;
    // The row ("Method code"), whether it is an open that reads the settings and makes no row,
    // and the arguments as the client passes them.
    const struct
    {
        const char* Row;
        bool Opens;
        TArgs Args;
    } calls[] = {
        {"SaveUserParams 1", false, {1, TArg::Ref(model)}},
        {"SaveUserParams 2", false, {2, TArg::Ref(kontur)}},
        {"CaptionDeviders", false, {2, TArg::Ref(a), TArg::Ref(b), TArg::Ref(st), TArg::Ref(v)}},
        {"KonturViews 1", false, {TArg::Ref(level), TArg::Ref(self), 2, 255, 12, QStringLiteral("Arial"), 1}},
        {"KonturViews 2", false, {TArg::Ref(level), TArg::Ref(self), 0, 0, 0, QString(), 2}},
        {"KonturViews 3", false, {TArg::Ref(level), TArg::Ref(self), 3, 255, 14, QStringLiteral("Arial"), 3}},
        {"UserBgnd 0", true, {0}},
        {"UserBgnd 1", false, {1}},
        {"UserBgnd 2", false, {2}},
        {"UserBgndFiles 2", false, {TArg::Ref(file), 2}},
        {"UserBgndFiles 3", false, {TArg::Ref(file), 3}},
        {"UserBgndFiles 4", false, {TArg::Ref(file), 4}},
        {"UserBgndFiles 5", false, {TArg::Ref(file), 5}},
        {"UserBgndFiles 6", false, {TArg::Ref(file), 6}},
        {"Layers 11", true, {TArg::Ref(layerModel), TArg::Ref(layer), 11, QString(), 0, 0, 0, QString()}},
        {"VectorFiles 2", false, {TArg::Ref(vector), 2}},
        {"VectorFiles 4", false, {TArg::Ref(vector), 4}},
    };
    QSet<QString> covered;
    for (const auto& call : calls) {
        SCOPED_TRACE(call.Row);
        covered.insert(QString::fromLatin1(call.Row));
        QString refusal;
        try {
            c->Call(QString::fromLatin1(call.Row).section(QLatin1Char(' '), 0, 0), call.Args);
        } catch (const EServerError& e) {
            refusal = e.Message();
        }
        if (call.Opens)
            EXPECT_TRUE(refusal.isEmpty()) << S(refusal);
        else
            EXPECT_TRUE(refusal.contains(QStringLiteral("только для чтения"))) << "answered: " << S(refusal);
        EXPECT_EQ(stored(), before);
    }
    EXPECT_EQ(covered, OwnSettingsRows()) << "every own-settings row of the method table, and no other";
    EXPECT_EQ(Read(*c).LastKontur, 9) << "the session still reads what was stored before";
}

TEST_F(SettingsServerTest, RefusalsLeaveTheSessionUsable)
{
    fServer.AddUser(QStringLiteral("ivanov"), 17, 3);
    auto anonymous = fServer.Connect(QStringLiteral("ivanov"));
    int model = 1;
    EXPECT_THROW(anonymous->Call(QStringLiteral("SaveUserParams"), {1, TArg::Ref(model)}), EServerError)
        << "not logged in";
    anonymous->Close();

    auto c = LoggedIn(QStringLiteral("ivanov"));
    QString a, b, s, v;
    const struct
    {
        const char* what;
        std::function<void()> call;
    } refused[] = {
        {"GetUserParams 1", [&] { c->Call(QStringLiteral("GetUserParams"), {1}); }},
        {"SaveUserParams 3",
            [&] {
                c->Call(QStringLiteral("SaveUserParams"), {3, TArg::Ref(model)});
            }},
        {"SaveUserParams by value",
            [&] {
                c->Call(QStringLiteral("SaveUserParams"), {1, 7});
            }},
        {"CaptionDeviders 1",
            [&] {
                c->Call(QStringLiteral("CaptionDeviders"), {1, TArg::Ref(a), TArg::Ref(b), TArg::Ref(s), TArg::Ref(v)});
            }},
    };
    for (const auto& r : refused)
        EXPECT_THROW(r.call(), EServerError) << r.what;
    EXPECT_EQ(Read(*c).LastObject, -1) << "nothing was stored, and the session still answers";
}

} // namespace
