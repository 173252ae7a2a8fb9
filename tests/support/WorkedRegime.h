#pragma once
// A source's worked temperature regime stored on the stand-in server, for the tests of the
// temperature schedule: they read it back through the client.

#include "DevServer.h"

#include "platform/remote/ClientDataSet.h"

#include <gtest/gtest.h>

#include <utility>

// Full access to the temperature regimes ("TempRezhim") for the role of the user, whom the
// server must know already.
inline void AllowRegimeEditing(const TDevServer& server, const QString& user)
{
    ASSERT_TRUE(server.Sql(QStringLiteral("INSERT INTO access_rules (RoleId, ObjName, AccessType) SELECT RoleId, "
                                          "'TempRezhim', 2 FROM users WHERE OsLogin = '%1' "
                                          "ON CONFLICT(RoleId, ObjName) DO UPDATE SET AccessType = 2")
                               .arg(user)));
}

// Creates the source's record for the network as the user and stores the worked regime
// (-26 / 18, 150 / 70, inlet 95, break 70, cut-off 130) in it; the user's role gets full
// access to the regimes.
inline void SeedWorkedRegime(const TDevServer& server, const QString& user, int istok, int network)
{
    ASSERT_NO_FATAL_FAILURE(AllowRegimeEditing(server, user));
    auto c = server.Connect(user);
    ASSERT_EQ(TDevServer::Login(*c).Result, 1);
    c->Call(QStringLiteral("IstokNetworkParams"), {TArg::Ref(istok), network, 1});
    TClientDataSet ds(QStringLiteral("dspUchastki"), c.get());
    c->Call(QStringLiteral("IstokNetworkParams"), {TArg::Ref(istok), network, 2});
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 1);
    ds.Edit();
    const std::pair<const char*, double> values[] = {{"Tnvoz", -26}, {"Tvvoz", 18}, {"Tvod_p", 150}, {"Tvod_o", 70},
        {"Tvod_vhod", 95}, {"Tvod_ns", 70}, {"Tvod_vs", 130}};
    for (const auto& [name, v] : values)
        ds.FieldByName(QString::fromLatin1(name))->SetAsFloat(v);
    ds.Post();
    ASSERT_EQ(ds.ApplyUpdates(-1), 0);
}
