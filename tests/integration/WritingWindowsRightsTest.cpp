// The writes of the windows outside the passports (source-data grids, accidents, directories,
// regimes, heat-loss tables, MUID) against the stand-in server under a mixed role: every rule at
// full access but the one that governs the write, lowered to 1. The server refuses the write,
// naming that rule, and takes it once the rule is back at 2.

#include "DevServer.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/remote/SocketConnection.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The code tries each write of a table of windows twice on one logged-in session, first with its
// governing rule at 1 and then at 2. Each entry of Writes() performs the write and returns the
// refusal as text, with an empty string meaning that the server took it. Direct calls get that
// text from Refusal, and grid edits get it from RaiseAndApply, which changes a field through a
// client data set. The test seeds the rows these writes need and raises all the governing rules
// before it starts lowering them one at a time.
std::string S(const QString& s)
{
    return s.toStdString();
}

constexpr int kRole = 7;
constexpr int kModel = 1;
constexpr int kChamber = 30;
constexpr int kPipe = 31;
constexpr int kBoiler = 32;
constexpr int kCtp = 33;
constexpr int kNetwork = 1;
constexpr int kCity = 5;
constexpr int kLossTable = 6;

// The refusal of a call (empty when it was taken).
QString Refusal(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ERemoteError& e) {
        return e.Message().isEmpty() ? QStringLiteral("?") : e.Message();
    }
    return {};
}

// The provider's one row with the field raised by one, applied: the first refusal, empty when
// the server took it.
QString RaiseAndApply(TSocketConnection& c, const QString& provider, const QString& field)
{
    TClientDataSet ds(provider, &c);
    ds.Open();
    // A missing row is reported as text that names no rule, so both passes of the test fail
    // instead of taking an absent row for a successful write.
    if (ds.IsEmpty())
        return QStringLiteral("нет строки в ") + provider;
    ds.Edit();
    TField* f = ds.FieldByName(field);
    f->SetAsFloat(f->AsFloat() + 1);
    ds.Post();
    if (ds.ApplyUpdates(-1) == 0)
        return {};
    return ds.LastApplyErrors().isEmpty() ? QStringLiteral("?") : ds.LastApplyErrors().first().Message;
}

struct TWrite
{
    const char* Window;
    QString Rule;
    std::function<QString(TSocketConnection&)> Write;
};

// The texts of the opening call and of the applied edit are joined, so the result is empty just
// when both went through, and the rule is found whichever of the two was refused.
QString SourceGridWrite(TSocketConnection& c)
{
    int model = kModel, group = 0;
    return Refusal([&] {
        c.Call(QStringLiteral("SourceDat"),
            {TArg::Ref(model), TArg::Ref(group), kChamber, 103, 2,
                QStringLiteral("Table=TkInfo, IdField=Id, Field=Dlina"), 0});
    }) + RaiseAndApply(c, QStringLiteral("dspDop"), QStringLiteral("Dlina"));
}

// The field decides which rule applies, although the row and the provider are the same: Tvod_p is
// governed by TempRezhim and NaporP by Dat_CTP_Napor.
QString CtpGridWrite(TSocketConnection& c, const QString& field)
{
    int network = kNetwork, object = kCtp;
    return Refusal([&] {
        c.Call(QStringLiteral("CTPDat"), {TArg::Ref(network), TArg::Ref(object), TArg::Ref(object), 1});
    }) + RaiseAndApply(c, QStringLiteral("dspDop"), field);
}

// The same split by field for a boiler house: Tvod_p and Tfact fall under TempRezhim, NaporP under
// Kot_Dat_Ras. The heads of a CTP have a different rule, so the two NaporP entries are not
// interchangeable.
QString RegimeWrite(TSocketConnection& c, const QString& field)
{
    int source = kBoiler, network = kNetwork;
    return Refusal([&] {
        c.Call(QStringLiteral("IstokNetworkParams"), {TArg::Ref(source), TArg::Ref(network), 2});
    }) + RaiseAndApply(c, QStringLiteral("dspUchastki"), field);
}

// Built once and walked twice by the test, first to raise the rules and then to try the writes.
// Some entries share a rule, so raising it more than once has to be harmless.
const QList<TWrite>& Writes()
{
    static const QList<TWrite> w = {
        {"source-data grid: a chamber's column", QStringLiteral("Dat_TK_Params"), SourceGridWrite},
        {"source-data grid of CTPs: the regime", QStringLiteral("TempRezhim"),
            [](TSocketConnection& c) { return CtpGridWrite(c, QStringLiteral("Tvod_p")); }},
        {"source-data grid of CTPs: the heads", QStringLiteral("Dat_CTP_Napor"),
            [](TSocketConnection& c) { return CtpGridWrite(c, QStringLiteral("NaporP")); }},
        {"accident record", QStringLiteral("Dat_Uch_Avar"),
            [](TSocketConnection& c) {
                int model = kModel, pipe = kPipe, record = 0;
                return Refusal([&] {
                    c.Call(QStringLiteral("UchDam"), {TArg::Ref(model), TArg::Ref(pipe), TArg::Ref(record), 1, 0, 0});
                });
            }},
        {"directory of cities and streets", QStringLiteral("Spravochnik_Streets"),
            [](TSocketConnection& c) { return Refusal([&] {
                                           c.Call(QStringLiteral("Cities"), {kCity, 3});
                                       }); }},
        {"regime window: the temperature schedule", QStringLiteral("TempRezhim"),
            [](TSocketConnection& c) { return RegimeWrite(c, QStringLiteral("Tvod_p")); }},
        {"regime window: the actual temperature", QStringLiteral("TempRezhim"),
            [](TSocketConnection& c) { return RegimeWrite(c, QStringLiteral("Tfact")); }},
        {"heads and flows of a boiler house", QStringLiteral("Kot_Dat_Ras"),
            [](TSocketConnection& c) { return RegimeWrite(c, QStringLiteral("NaporP")); }},
        {"heat-use regimes", QStringLiteral("fn_Edit"),
            [](TSocketConnection& c) {
                int model = kModel, set = 0;
                return Refusal([&] { c.Call(QStringLiteral("TeploKoef"), {TArg::Ref(model), 1, TArg::Ref(set)}); });
            }},
        {"normative heat-loss tables", QStringLiteral("Spravochnik_NormTeplPoteri"),
            [](TSocketConnection& c) {
                return Refusal([&] {
                    c.Call(QStringLiteral("NormUchTeploPoteriList"),
                        {kLossTable, 0, 14, TArg(TRemoteValue::Bool16(false))});
                });
            }},
        {"MUID", QStringLiteral("fn_Edit"),
            [](TSocketConnection& c) {
                return Refusal([&] {
                    c.Call(QStringLiteral("ClientQuery"),
                        {QStringLiteral("UPDATE Schem SET Muid='M-30' WHERE IdObject=%1 AND Id=%2")
                                .arg(kModel)
                                .arg(kChamber)});
                });
            }},
    };
    return w;
}

} // namespace

TEST(WritingWindowsRights, EachWriteIsRefusedWithoutItsRuleAndTakenWithIt)
{
    TDevServer server;
    ASSERT_TRUE(server.Started()) << S(server.Error());
    server.AddUser(QStringLiteral("mixed"), 21, kRole);
    // Editing of the model is granted up front, so that the lowered rule is what remains to refuse
    // a write.
    ASSERT_TRUE(server.AllowEditing(kRole, kModel));
    // The boiler house and the CTP each get an istok_networks row for network 1, because
    // RaiseAndApply needs a row to edit. The city and the loss table are there for the directory
    // entries. The markers are filled in order, so %6 is the model although it appears early in
    // the text.
    ASSERT_TRUE(server.Sql(
        QStringLiteral("INSERT OR IGNORE INTO network_types (Id, Caption, IdBase) VALUES (%1, 'Отопление', 0);"
                       "INSERT INTO scheme_rows (Id, IdObject, Tip, Cod, IdNetwork) VALUES (%2, %6, 3, 'ТК-1', 0), "
                       "(%3, %6, 2, '', %1), (%4, %6, 71, 'К-1', %1), (%5, %6, 72, 'ЦТП-1', %1);"
                       "INSERT INTO istok_networks (IdIstok, IdNetwork, Tvod_p, NaporP) VALUES (%4, %1, 150, 60), "
                       "(%5, %1, 150, 60);"
                       "INSERT INTO cities (Id, Caption) VALUES (%7, 'Заречный');"
                       "INSERT INTO norm_loss_tables (Id) VALUES (%8);")
            .arg(kNetwork)
            .arg(kChamber)
            .arg(kPipe)
            .arg(kBoiler)
            .arg(kCtp)
            .arg(kModel)
            .arg(kCity)
            .arg(kLossTable)));
    // Has to finish before the first write: a governing rule still below 2 could refuse a write
    // that belongs to another entry.
    for (const TWrite& w : Writes())
        server.SetAccess(kRole, w.Rule, 2);
    auto c = server.Connect(QStringLiteral("mixed"));
    ASSERT_EQ(TDevServer::Login(*c).Result, 1);

    for (const TWrite& w : Writes()) {
        SCOPED_TRACE(w.Window);
        // Changed while the session stays logged in, so the test also requires the server to apply
        // a new access level without a new login.
        server.SetAccess(kRole, w.Rule, 1);
        const QString refused = w.Write(*c);
        EXPECT_TRUE(refused.contains(w.Rule)) << "refused with: " << S(refused);
        // Restored for the second attempt and left at 2, so the next entry again starts with just
        // its own rule lowered.
        server.SetAccess(kRole, w.Rule, 2);
        EXPECT_EQ(S(w.Write(*c)), "");
    }
}
