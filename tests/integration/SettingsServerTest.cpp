// The user's settings kept on the stand-in server, through the real client
// connection: the parameter row of the first showing, the place saved at the
// exit, and the caption separators of the settings dialog.

#include "DevServer.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/remote/SocketConnection.h"
#include "shell/ParamSet.h"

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

TEST_F(SettingsServerTest, AReadOnlySessionKeepsItsOwnSettings)
{
    fServer.AddUser(QStringLiteral("reader"), 21, 4, true);
    auto c = LoggedIn(QStringLiteral("reader"), 10);
    SavePlace(*c, 3, 9);
    TCaptionDeviders d {QStringLiteral(","), QString(), QString(), QString()};
    SaveCaptionDeviders(*c, d);
    const TUserParams back = Read(*c);
    EXPECT_EQ(back.LastObject, 3);
    EXPECT_EQ(back.LastKontur, 9);
    EXPECT_EQ(S(back.Deviders.House), ",");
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
