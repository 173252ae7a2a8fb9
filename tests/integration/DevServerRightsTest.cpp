// Who may read and write the rows of a model, over loopback against the stand-in server:
// every element-level call passes one gate (the model open to the role, the rule of the
// write at full access, CanEditBase for a base model, a session that is not read-only), and
// an apply stays inside the model it was prepared for.

#include "DevServer.h"

#include "platform/remote/SocketConnection.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>

#include <functional>
#include <map>
#include <memory>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

constexpr int kFullRole = 1;
constexpr int kReaderRole = 2; // every rule at read level
constexpr int kOtherRole = 3; // full rules, but model 3 is closed to it

constexpr int kBase = 1; // a base object open to every role
constexpr int kVariant = 2; // a variant of it
constexpr int kClosed = 3; // a base object of the full role only

constexpr int kTipTKam = 3;
constexpr int kTipValve = 10;
constexpr int kTipPipe = 2;

class DevServerRightsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fServer.Started()) << S(fServer.Error());
        for (const QString& rule : TDevServer::kEditingRules) {
            fServer.SetAccess(kFullRole, rule, 2);
            fServer.SetAccess(kReaderRole, rule, 1);
            fServer.SetAccess(kOtherRole, rule, 2);
        }
        fServer.AddUser(QStringLiteral("editor"), 11, kFullRole);
        fServer.AddUser(QStringLiteral("viewer"), 12, kReaderRole);
        fServer.AddUser(QStringLiteral("nobase"), 13, kFullRole);
        fServer.AddUser(QStringLiteral("stranger"), 14, kOtherRole);
        fServer.AddUser(QStringLiteral("ro"), 15, kFullRole, /*readOnly=*/true);
        ASSERT_TRUE(
            fServer.Sql(QStringLiteral("INSERT INTO models (Id, IdFrom, Caption, AccessScope, IdRole) VALUES "
                                       "(1, 0, 'База', 2, 0), (2, 1, 'Вариант', 2, 0), (3, 0, 'Закрытая', 1, 1);"
                                       "UPDATE users SET CanEditBase = 0 WHERE OsLogin = 'nobase';")));
    }

    // A new scheme row of that kind in the model, made behind the server's back.
    int NewRow(int model, int tip)
    {
        EXPECT_TRUE(fServer.Sql(
            QStringLiteral("INSERT INTO scheme_rows (IdObject, Tip, IdKontur, Cod) VALUES (%1, %2, 0, 'до')")
                .arg(model)
                .arg(tip)));
        const QStringList id = fServer.SqlRows(QStringLiteral("SELECT max(Id) FROM scheme_rows"));
        return id.isEmpty() ? 0 : id[0].toInt();
    }

    std::unique_ptr<TSocketConnection> LoggedIn(const QString& user)
    {
        auto c = fServer.Connect(user);
        const int result = TDevServer::Login(*c).Result;
        EXPECT_TRUE(result == 1 || result == 10) << S(user);
        return c;
    }

    TDevServer fServer;
};

// The text the call or the apply was refused with; empty when it went through.
QString Refusal(const std::function<void()>& call)
{
    try {
        call();
    } catch (const EServerError& e) {
        return e.Message();
    }
    return {};
}

// Opens the provider and writes one changed field of its single row back; the refusal of the
// row or of the call, empty when stored. No row to write counts as refused.
QString EditField(TSocketConnection& c, const QString& provider, const QString& field, const QVariant& value)
{
    const TDataPacket p = c.OpenProvider(provider);
    if (p.Rows.size() != 1)
        return QStringLiteral("нет строки");
    const int i = p.FieldIndex(field);
    if (i < 0)
        return QStringLiteral("нет поля ") + field;
    TRow changed = p.Rows[0];
    changed[i] = value;
    TDelta d;
    d.Modified.append({p.Rows[0], changed});
    const TApplyResult r = c.ApplyProvider(provider, p.Fields, d, 0);
    return r.ErrorCount == 0 ? QString() : r.Errors.value(0).Message;
}

QString StoredCod(TDevServer& s, int id)
{
    const QStringList r = s.SqlRows(QStringLiteral("SELECT Cod FROM scheme_rows WHERE Id = %1").arg(id));
    return r.isEmpty() ? QStringLiteral("<нет строки>") : r[0];
}

const QString kNoEditor = QStringLiteral("нет права \"fn_Edit\"");
const QString kNoValveRule = QStringLiteral("ни к одному из правил \"Dat_Zad_...\"");
const QString kNoBase = QStringLiteral("Базовый объект 1 изменять запрещено");
const QString kClosedModel = QStringLiteral("Объект/вариант 3 не найден или закрыт для роли");
const QString kReadOnly = QStringLiteral("Сеанс открыт только для чтения");

// One call of the table on a fresh row of the model; the refusal, empty when it went through,
// and whether the stored data show the call's effect.
struct TOutcome
{
    QString Refusal;
    bool Done = false;
};

struct TCase
{
    const char* Call;
    const char* User;
    int Model;
    QString Expected; // empty: allowed
};

} // namespace

// Helpers that need the fixture's NewRow.
class DevServerRightsTableTest : public DevServerRightsTest
{
protected:
    TOutcome Create(TSocketConnection& c, int model)
    {
        int id = -1, m = model;
        const QString why = Refusal([&] {
            c.Call(QStringLiteral("DoQuery"), {TArg::Ref(id), TArg::Ref(m), 0, kTipTKam, 1});
        });
        const QStringList rows = fServer.SqlRows(
            QStringLiteral("SELECT count(*) FROM scheme_rows WHERE Id = %1 AND IdObject = %2").arg(id).arg(model));
        return {why, id > 0 && rows.value(0) == QLatin1String("1")};
    }
    TOutcome Edit(TSocketConnection& c, int model)
    {
        int id = NewRow(model, kTipTKam), m = model;
        QString why = Refusal([&] { c.Call(QStringLiteral("DoQuery"), {TArg::Ref(id), TArg::Ref(m), 0, 0, 1}); });
        if (why.isEmpty())
            why = EditField(c, QStringLiteral("dspSchema"), QStringLiteral("Cod"), QStringLiteral("после"));
        return {why, StoredCod(fServer, id) == QStringLiteral("после")};
    }
    TOutcome Delete(TSocketConnection& c, int model)
    {
        int id = NewRow(model, kTipTKam), m = model;
        const QString why = Refusal([&] {
            c.Call(QStringLiteral("DoQuery"), {TArg::Ref(id), TArg::Ref(m), 0, kTipTKam, 10});
        });
        return {why, StoredCod(fServer, id) == QStringLiteral("<нет строки>")};
    }
    int Pipes(int model)
    {
        return fServer
            .SqlRows(QStringLiteral("SELECT count(*) FROM scheme_rows WHERE Tip = 2 AND IdObject = %1").arg(model))
            .value(0)
            .toInt();
    }
    TOutcome Copy(TSocketConnection& c, int model)
    {
        int id = NewRow(model, kTipPipe), m = model, oldNet = 0, newNet = 0, kontur = 0;
        const int before = Pipes(model);
        const QString why = Refusal([&] {
            c.Call(QStringLiteral("CopyElement"),
                {TArg::Ref(id), TArg::Ref(m), TArg::Ref(oldNet), TArg::Ref(newNet), TArg::Ref(kontur),
                    QStringLiteral("BaseOld=0, BaseNew=0"), 2});
        });
        return {why, Pipes(model) == before + 1};
    }
    TOutcome Passport(TSocketConnection& c, int model)
    {
        int id = NewRow(model, kTipValve), m = model, kontur = 0;
        QString why = Refusal([&] {
            c.Call(QStringLiteral("DoQuery"), {TArg::Ref(id), TArg::Ref(m), TArg::Ref(kontur), 0, 110});
        });
        if (why.isEmpty())
            why = EditField(c, QStringLiteral("dspSchema"), QStringLiteral("Cod"), QStringLiteral("после"));
        return {why, StoredCod(fServer, id) == QStringLiteral("после")};
    }
};

TEST_F(DevServerRightsTableTest, EveryElementCallPassesTheGate)
{
    const std::map<QString, std::function<TOutcome(TSocketConnection&, int)>> calls = {
        {QStringLiteral("create"), [this](TSocketConnection& c, int m) { return Create(c, m); }},
        {QStringLiteral("edit"), [this](TSocketConnection& c, int m) { return Edit(c, m); }},
        {QStringLiteral("delete"), [this](TSocketConnection& c, int m) { return Delete(c, m); }},
        {QStringLiteral("copy"), [this](TSocketConnection& c, int m) { return Copy(c, m); }},
        {QStringLiteral("passport"), [this](TSocketConnection& c, int m) { return Passport(c, m); }},
    };
    const TCase cases[] = {
        // full rules: allowed in the base, its variant and its own closed model
        {"create", "editor", kBase, {}},
        {"edit", "editor", kBase, {}},
        {"delete", "editor", kBase, {}},
        {"copy", "editor", kBase, {}},
        {"passport", "editor", kBase, {}},
        {"edit", "editor", kClosed, {}},
        // read rules only: nothing is created, changed, deleted or copied
        {"create", "viewer", kVariant, kNoEditor},
        {"edit", "viewer", kVariant, kNoEditor},
        {"delete", "viewer", kVariant, kNoEditor},
        {"copy", "viewer", kVariant, kNoEditor},
        {"passport", "viewer", kVariant, kNoValveRule},
        // no CanEditBase: the base object stays as it is, its variant may change
        {"create", "nobase", kBase, kNoBase},
        {"edit", "nobase", kBase, kNoBase},
        {"delete", "nobase", kBase, kNoBase},
        {"copy", "nobase", kBase, kNoBase},
        {"passport", "nobase", kBase, kNoBase},
        {"edit", "nobase", kVariant, {}},
        {"passport", "nobase", kVariant, {}},
        // a model closed to the role: neither read nor written (a passport finds no row)
        {"create", "stranger", kClosed, kClosedModel},
        {"edit", "stranger", kClosed, kClosedModel},
        {"delete", "stranger", kClosed, kClosedModel},
        {"copy", "stranger", kClosed, kClosedModel},
        {"passport", "stranger", kClosed, QStringLiteral("нет строки")},
        // a read-only session writes nothing
        {"create", "ro", kVariant, kReadOnly},
        {"edit", "ro", kVariant, kReadOnly},
        {"delete", "ro", kVariant, kReadOnly},
        {"copy", "ro", kVariant, kReadOnly},
        {"passport", "ro", kVariant, kReadOnly},
    };
    for (const TCase& tc : cases) {
        SCOPED_TRACE(std::string(tc.Call) + " by " + tc.User + " in model " + std::to_string(tc.Model));
        auto c = LoggedIn(QString::fromLatin1(tc.User));
        const TOutcome o = calls.at(QString::fromLatin1(tc.Call))(*c, tc.Model);
        if (tc.Expected.isEmpty()) {
            EXPECT_EQ(S(o.Refusal), "");
            EXPECT_TRUE(o.Done);
        } else {
            EXPECT_TRUE(o.Refusal.contains(tc.Expected)) << S(o.Refusal);
            EXPECT_FALSE(o.Done) << "a refused call left its effect";
        }
    }
}

// An apply cannot move a row into another model nor reach a row of another model through
// the keys it sends back, whatever the writer's rights.
TEST_F(DevServerRightsTest, AnApplyStaysInsideItsModel)
{
    auto c = LoggedIn(QStringLiteral("editor"));
    const struct
    {
        const char* what;
        QString code; // DoQuery code of the provider
        QString field; // what the apply changes: "IdObject" moves, "Id" retargets
        int tip;
    } cases[] = {
        {"scheme row moved", QStringLiteral("1"), QStringLiteral("IdObject"), kTipTKam},
        {"scheme row of another model", QStringLiteral("1"), QStringLiteral("Id"), kTipTKam},
        {"valve passport moved", QStringLiteral("110"), QStringLiteral("IdObject"), kTipValve},
        {"valve passport of another model", QStringLiteral("110"), QStringLiteral("Id"), kTipValve},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        int id = NewRow(kVariant, tc.tip), m = kVariant, kontur = 0;
        const int foreign = NewRow(kClosed, tc.tip);
        c->Call(QStringLiteral("DoQuery"), {TArg::Ref(id), TArg::Ref(m), TArg::Ref(kontur), 0, tc.code.toInt()});
        const TDataPacket p = c->OpenProvider(QStringLiteral("dspSchema"));
        ASSERT_EQ(p.Rows.size(), 1);
        const int cod = p.FieldIndex(QStringLiteral("Cod"));
        const int changed = p.FieldIndex(tc.field);
        TRow o = p.Rows[0];
        TRow n = o;
        n[cod] = QStringLiteral("после");
        if (tc.field == QLatin1String("Id"))
            o[changed] = n[changed] = foreign; // the key of a row elsewhere
        else
            n[changed] = kClosed;
        TDelta d;
        d.Modified.append({o, n});
        const TApplyResult r = c->ApplyProvider(QStringLiteral("dspSchema"), p.Fields, d, 0);
        EXPECT_EQ(r.ErrorCount, 1);
        EXPECT_EQ(StoredCod(fServer, id), QStringLiteral("до"));
        EXPECT_EQ(StoredCod(fServer, foreign), QStringLiteral("до"));
        EXPECT_EQ(fServer.SqlRows(QStringLiteral("SELECT IdObject FROM scheme_rows WHERE Id = %1").arg(id)),
            QStringList {QString::number(kVariant)});
    }
}

namespace {

// What the database holds on disk: the file and its write-ahead log. A transaction that writes
// adds frames to the log (or, once the log was copied back into the file, rewrites it from its
// start with new salts), so any write changes it.
std::string StoredState(const QString& dbPath)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString& path : {dbPath, dbPath + QStringLiteral("-wal")}) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            h.addData(&f);
        h.addData(QByteArrayView("|"));
    }
    return h.result().toHex().toStdString();
}

} // namespace

// Opening a passport reads: a session that may not write (read-only, or with read rules
// only) leaves the database file as it was, also for an object whose passport data were
// never written yet.
TEST_F(DevServerRightsTest, ReadingAPassportWritesNothingForASessionThatMayNotWrite)
{
    const struct
    {
        int tip;
        int code;
        int kind; // the fourth argument: a pipe's data kind
    } passports[] = {{2, 100, 0}, {2, 100, 10}, {10, 110, 0}, {11, 111, 0}, {12, 112, 0}, {13, 113, 0}, {14, 114, 0},
        {15, 115, 0}, {101, 1101, 0}, {102, 1102, 0}, {20, 120, 0}, {1, 201, 0}, {3, 300, 0}, {4, 400, 0}, {50, 500, 0},
        {60, 600, 0}, {71, 701, 0}, {72, 702, 0}};
    for (const char* user : {"ro", "viewer"}) {
        auto c = LoggedIn(QString::fromLatin1(user));
        for (const auto& p : passports) {
            SCOPED_TRACE(std::string(user) + ", code " + std::to_string(p.code) + " kind " + std::to_string(p.kind));
            int id = NewRow(kVariant, p.tip), model = kVariant, kontur = 0;
            const std::string before = StoredState(fServer.DbPath());
            c->Call(QStringLiteral("DoQuery"), {TArg::Ref(id), TArg::Ref(model), TArg::Ref(kontur), p.kind, p.code});
            const QString rows = p.code == 100 ? QStringLiteral("dspUchastki") : QStringLiteral("dspSchema");
            EXPECT_EQ(c->OpenProvider(rows).Rows.size(), 1) << "the passport finds its object";
            EXPECT_EQ(StoredState(fServer.DbPath()), before);
        }
    }
}

// A passport field that a rule of its own governs is written only with that rule at full access,
// whatever other rule of the kind (or the editor's right) the role holds; a consumer's fields
// follow the rules of the passport of its network (heat or water), a heat-use system's those of
// its dialog; a field under no rule of its own follows the kind's.
TEST_F(DevServerRightsTest, APassportFieldFollowsItsOwnRule)
{
    constexpr int kMixed = 4;
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT OR IGNORE INTO network_types (Id, Caption, IdBase) VALUES "
                                           "(31, 'Отопление', 0), (32, 'Водопровод', 2)")));
    fServer.AddUser(QStringLiteral("mixed"), 16, kMixed);
    auto c = LoggedIn(QStringLiteral("mixed"));
    const struct
    {
        int tip;
        int network;
        int code;
        const char* provider;
        const char* field;
        QVariant value;
        const char* rule; // the field's own rule, empty: none
        const char* other; // another rule of the kind, held at 2 throughout
        int create = 0; // the call that makes the heat-use system first; 0: none
    } cases[] = {
        {72, 31, 702, "dspSchema", "Cod", QStringLiteral("ЦТП-9"), "Dat_CTP_Cap", "Dat_CTP_DopInfo"},
        {72, 31, 702, "dspPotrInfo", "IdAddr", 5, "Dat_CTP_Cap", "Dat_CTP_DopInfo"},
        {72, 31, 702, "dspPotrInfo", "Dlina", 12.5, "Dat_CTP_DopInfo", "Dat_CTP_Cap"},
        {72, 31, 702, "dspSchema", "Geo", 3.5, "Dat_CTP_DopInfo", "Dat_CTP_Cap"},
        {72, 31, 702, "dspPotrInfo", "IsZeroGeo", true, "", "Dat_CTP_Cap"},
        // The water heater: its own rule, the shared edits under it too (the additional
        // information's rule held at 2 beside it).
        {72, 31, 702, "dspPotrInfo", "Marka_2", QStringLiteral("ПВ-2"), "Dat_CTP_Vodop", "Dat_CTP_DopInfo"},
        {72, 31, 702, "dspPotrInfo", "Nazn", 2, "Dat_CTP_Vodop", "Dat_CTP_DopInfo"},
        {72, 31, 702, "dspPotrInfo", "KolSek_1", 3, "Dat_CTP_Vodop", "Dat_CTP_DopInfo"},
        {1, 31, 201, "dspPotrInfo", "AbonNumber", QStringLiteral("17"), "Dat_Potr_Caption", "Dat_PotrHydro_Caption"},
        {1, 31, 201, "dspPotrInfo", "IdAddr", 5, "Dat_Potr_Caption", "Dat_PotrHydro_Caption"},
        {1, 32, 201, "dspPotrInfo", "AbonNumber", QStringLiteral("17"), "Dat_PotrHydro_Caption", "Dat_Potr_Caption"},
        {10, 31, 110, "dspUchastki", "DiamP", 150.0, "Dat_Zad_Techn", "Dat_Zad_DopInfo"},
        {10, 31, 110, "dspSchema", "Geo", 3.5, "Dat_Zad_Techn", "Dat_Zad_DopInfo"},
        {10, 32, 110, "dspSchema", "Geo", 3.5, "", "Dat_Zad_DopInfo"},
        {3, 0, 300, "dspUchInfo", "Material", 2, "Dat_TK_Params", "Dat_TK_DopInfo"},
        {71, 31, 701, "dspPotrSystem", "MazObem", 7.0, "Kot_Dat_Kotlu", "Kot_Dat_Tehn"},
        // The heat-use systems of a consumer, each control under its dialog's rule.
        {1, 31, 210, "dspPotrSystem", "Nagr", 5.0, "Dat_Potr_ZSO_Teplo", "Dat_Potr_ZSO_Sopr", 212},
        {1, 31, 210, "dspPotrSystem", "Nagr_ES", 5.0, "Dat_Potr_ZSO_Nagr_ES", "Dat_Potr_ZSO_Teplo", 212},
        {1, 31, 210, "dspPotrSystem", "Soplo", 8.0, "Dat_Potr_ZSO_Drossel", "Dat_Potr_ZSO_Teplo", 212},
        {1, 31, 210, "dspUchastki", "DiamPodpor", 12.0, "Dat_Potr_ZSO_Drossel", "Dat_Potr_ZSO_Teplo", 212},
        {1, 31, 210, "dspUchastki", "SherP", 0.5, "Dat_Potr_ZSO_Uch_Hydro", "Dat_Potr_ZSO_Teplo", 212},
        {1, 31, 210, "dspPotrSystem", "RegulInfo", QStringLiteral("РТ-2"), "Dat_Potr_ZSO_Regul", "Dat_Potr_ZSO_Teplo",
            212},
        {1, 31, 210, "dspPotrSystem", "ObemIspDoc", 3.0, "", "Dat_Potr_ZSO_Teplo", 212},
        {1, 31, 210, "dspPotrSystem", "Sposob", 0, "", "Dat_Potr_ZSO_Teplo", 212},
        {1, 31, 310, "dspPotrSystem", "Diam", 6.0, "Dat_Potr_NZSO_NDrossel", "Dat_Potr_NZSO_Teplo", 312},
        {1, 31, 310, "dspPotrSystem", "Tau2", 70.0, "Dat_Potr_NZSO_Teplo", "Dat_Potr_NZSO_Sopr", 312},
        {1, 31, 220, "dspPotrSystem", "Sopr", 3.0, "Dat_Potr_GVSpar_Sopr", "Dat_Potr_GVSpar_Teplo", 222},
        {1, 31, 220, "dspUchastki", "DolP", 20.0, "Dat_Potr_GVSpar_Uch_Hydro", "Dat_Potr_GVSpar_Teplo", 222},
        {1, 31, 260, "dspPotrSystem", "TempObr", 40.0, "Dat_Potr_GVS2stup_Teplo", "Dat_Potr_GVS2stup_Sopr", 262},
        {1, 31, 260, "dspUchastki", "DolP", 20.0, "", "Dat_Potr_GVS2stup_Teplo", 262},
        {1, 31, 270, "dspPotrSystem", "Sopr1", 2.0, "Dat_Potr_GVSposlZSO_Sopr", "Dat_Potr_GVSposlZSO_Teplo", 272},
        {1, 31, 290, "dspUchastki", "Podpor", 1, "Dat_Potr_GVSposlZSO_Drossel", "Dat_Potr_GVSposlZSO_Teplo", 292},
        {1, 31, 290, "dspPotrSystem", "KolBypass", 2.0, "", "Dat_Potr_GVSposlZSO_Teplo", 292},
        {1, 31, 280, "dspPotrSystem", "DeltaTemp", 5.0, "Dat_Potr_GVSdros_Rashod", "Dat_Potr_GVSdros_Teplo", 282},
        {1, 31, 280, "dspPotrSystem", "KolShaib_2", 2.0, "Dat_Potr_GVSdros_Drossel", "Dat_Potr_GVSdros_Teplo", 282},
        {1, 31, 240, "dspPotrSystem", "Pred", QStringLiteral("ТСН"), "Dat_Potr_Vnv_DopInfo", "Dat_Potr_Vnv_Teplo", 242},
        {1, 31, 250, "dspPotrSystem", "Proizv", 100.0, "Dat_Potr_Vvv_Teplo", "Dat_Potr_Vvv_Sopr", 252},
        {1, 31, 250, "dspUchastki", "DlinaO", 12.0, "Dat_Potr_Vvv_Uch_Hydro", "Dat_Potr_Vvv_Sopr", 252},
        {72, 31, 210, "dspPotrSystem", "Temper", 18.0, "Dat_Potr_ZSO_Teplo", "Dat_Potr_ZSO_Sopr", 212},
    };
    for (const auto& k : cases) {
        for (int level : {1, 2}) {
            SCOPED_TRACE(std::string(k.provider) + "." + k.field + " of " + std::to_string(k.tip) + " in network " +
                std::to_string(k.network) + ", its rule at " + std::to_string(level));
            ASSERT_TRUE(fServer.Sql(QStringLiteral("DELETE FROM access_rules WHERE RoleId = %1").arg(kMixed)));
            fServer.SetAccess(kMixed, QString::fromLatin1(k.other), 2);
            fServer.SetAccess(kMixed, QStringLiteral("fn_Edit"), 2);
            fServer.SetAccess(kMixed, QStringLiteral("Dat_Potr_Systems"), 2); // the systems are installed
            if (*k.rule)
                fServer.SetAccess(kMixed, QString::fromLatin1(k.rule), level);
            int id = NewRow(kVariant, k.tip), model = kVariant, kontur = 0;
            ASSERT_TRUE(fServer.Sql(
                QStringLiteral("UPDATE scheme_rows SET IdNetwork = %1 WHERE Id = %2").arg(k.network).arg(id)));
            if (k.create)
                c->Call(QStringLiteral("DoQuery"), {TArg::Ref(id), TArg::Ref(model), TArg::Ref(kontur), 0, k.create});
            c->Call(QStringLiteral("DoQuery"), {TArg::Ref(id), TArg::Ref(model), TArg::Ref(kontur), 0, k.code});
            const QString why = EditField(*c, QString::fromLatin1(k.provider), QString::fromLatin1(k.field), k.value);
            if (*k.rule && level < 2)
                EXPECT_TRUE(why.contains(QString::fromLatin1(k.rule))) << S(why);
            else
                EXPECT_EQ(S(why), "");
        }
    }
}

// A CTP's new name carried over to its object is written only with the CTP's name rule at full
// access, as its scheme row's.
TEST_F(DevServerRightsTest, ACtpsNameIsCarriedOverOnlyWithItsNameRule)
{
    constexpr int kMixed = 4;
    fServer.AddUser(QStringLiteral("mixed"), 16, kMixed);
    auto c = LoggedIn(QStringLiteral("mixed"));
    fServer.SetAccess(kMixed, QStringLiteral("Dat_CTP_DopInfo"), 2);
    for (int level : {1, 2}) {
        SCOPED_TRACE("name rule at " + std::to_string(level));
        fServer.SetAccess(kMixed, QStringLiteral("Dat_CTP_Cap"), level);
        const int id = NewRow(kVariant, 72);
        int model = kVariant;
        const QString why = Refusal([&] {
            c->Call(
                QStringLiteral("ChangeNames"), {TArg::Ref(model), 0, QString::number(id), QStringLiteral("ЦТП-5"), 0});
        });
        EXPECT_EQ(why.contains(QStringLiteral("Dat_CTP_Cap")), level < 2) << S(why);
        EXPECT_EQ(S(StoredCod(fServer, id)), level < 2 ? "до" : "ЦТП-5");
    }
}

// The view modes read the session's model: a read-only session reads them, a model closed to the
// role is not read, and a list of sources that is no list of ids is refused before any row.
TEST_F(DevServerRightsTest, ViewModesReadOnlyTheModelOpenToTheRole)
{
    const int pipe = NewRow(kBase, kTipPipe);
    ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE scheme_rows SET IdNetwork = 1 WHERE Id = %1;"
                                           "INSERT INTO calc_results (IdElem, StepP) VALUES (%1, 1);"
                                           "INSERT INTO user_params (UserId, LastObject) VALUES (15, 1), (14, 3);")
                                .arg(pipe)));
    const auto closedPipes = [](TSocketConnection& c, int selector, const QString& sources) {
        int network = 1;
        c.Call(QStringLiteral("SchemViewMode"), {2, 7, TArg::Ref(network), selector, sources});
        return c.OpenProvider(QStringLiteral("dspSpisok"));
    };

    auto ro = LoggedIn(QStringLiteral("ro"));
    const TDataPacket rows = closedPipes(*ro, 0, QStringLiteral("-1"));
    ASSERT_EQ(rows.Rows.size(), 1);
    EXPECT_EQ(rows.Rows[0][rows.FieldIndex(QStringLiteral("Id2D"))].toInt(), pipe);
    EXPECT_EQ(closedPipes(*ro, 2, QStringLiteral("5,9,12")).Rows.size(), 1);
    EXPECT_TRUE(Refusal([&] { closedPipes(*ro, 2, QStringLiteral("5;9")); }).contains(QStringLiteral("список")));
    EXPECT_TRUE(Refusal([&] { closedPipes(*ro, 0, QStringLiteral("1 OR 1")); }).contains(QStringLiteral("список")));
    int model = kBase;
    EXPECT_EQ(S(Refusal([&] { ro->Call(QStringLiteral("GetNSI_MUID"), {TArg::Ref(model), 0, 0}); })), "");

    auto stranger = LoggedIn(QStringLiteral("stranger"));
    EXPECT_TRUE(Refusal([&] { closedPipes(*stranger, 3, QString()); }).contains(kClosedModel));
    model = kClosed;
    EXPECT_TRUE(Refusal([&] {
        stranger->Call(QStringLiteral("GetNSI_MUID"), {TArg::Ref(model), 0, 7});
    }).contains(kClosedModel));
}

// What the information windows read of an object passes the gate: a model closed to the role is
// refused with its message; the role it is open to reads.
TEST_F(DevServerRightsTest, TheResultReadsOfAClosedModelAreRefused)
{
    const int id = NewRow(kClosed, kTipPipe);
    const std::map<QString, std::function<void(TSocketConnection&)>> reads = {
        {QStringLiteral("system"),
            [id](TSocketConnection& c) {
                int i = id, net = 1, src = 0;
                c.Call(QStringLiteral("DoQuery"), {TArg::Ref(i), TArg::Ref(net), TArg::Ref(src), 1, 10011});
            }},
        {QStringLiteral("section"),
            [id](TSocketConnection& c) {
                int i = id, net = 1, kind = 0;
                c.Call(QStringLiteral("DoQuery"), {TArg::Ref(i), TArg::Ref(net), 0, TArg::Ref(kind), 1201});
            }},
        {QStringLiteral("source"),
            [id](TSocketConnection& c) {
                int i = id, model = kClosed, net = 1;
                c.Call(QStringLiteral("DoQuery"), {TArg::Ref(i), TArg::Ref(model), TArg::Ref(net), 1, 7001});
            }},
        {QStringLiteral("node"),
            [id](TSocketConnection& c) {
                int i = id, net = 1, src = 0;
                c.Call(QStringLiteral("DoQuery"), {TArg::Ref(i), TArg::Ref(net), TArg::Ref(src), 0, 4001});
            }},
        {QStringLiteral("diameters"),
            [id](TSocketConnection& c) {
                int i = id, src = 0;
                float from = 1, to = 10;
                c.Call(
                    QStringLiteral("GetDiamProekt"), {TArg::Ref(i), TArg::Ref(src), TArg::Ref(from), TArg::Ref(to), 0});
            }},
    };
    for (const auto& entry : reads) {
        SCOPED_TRACE(S(entry.first));
        const std::function<void(TSocketConnection&)>& read = entry.second;
        auto stranger = LoggedIn(QStringLiteral("stranger"));
        EXPECT_TRUE(Refusal([&] { read(*stranger); }).contains(kClosedModel));
        auto editor = LoggedIn(QStringLiteral("editor"));
        EXPECT_EQ(S(Refusal([&] { read(*editor); })), "");
    }
}

namespace {

// Opens the provider and writes one changed field of its first row back, that row named by its own
// key or, where a key field is given, by that of another row; the refusal of the row or of the
// call, empty when stored.
QString EditFirstRow(TSocketConnection& c, const QString& provider, const QString& field, const QVariant& value,
    const QString& keyField = {}, int otherKey = 0)
{
    const TDataPacket p = c.OpenProvider(provider);
    if (p.Rows.isEmpty())
        return QStringLiteral("нет строки");
    const int i = p.FieldIndex(field);
    const int key = keyField.isEmpty() ? -1 : p.FieldIndex(keyField);
    if (i < 0 || (!keyField.isEmpty() && key < 0))
        return QStringLiteral("нет поля");
    TRow o = p.Rows[0];
    if (key >= 0)
        o[key] = otherKey;
    TRow n = o;
    n[i] = value;
    TDelta d;
    d.Modified.append({o, n});
    const TApplyResult r = c.ApplyProvider(provider, p.Fields, d, 0);
    return r.ErrorCount == 0 ? QString() : r.Errors.value(0).Message;
}

// DoQuery(var id, var model, var contour, kind, code): a passport's or a system's rows, or the
// system made or deleted; its result.
int Query(TSocketConnection& c, int id, int code, int kind = 0, int model = 2)
{
    int contour = 0;
    return c.Call(QStringLiteral("DoQuery"), {TArg::Ref(id), TArg::Ref(model), TArg::Ref(contour), kind, code}).ToInt();
}

// The source grid's record of one described column, prepared in dspDop.
void GridRecord(TSocketConnection& c, int record, int kind, const QString& descriptor)
{
    int model = 2, group = 0;
    c.Call(QStringLiteral("SourceDat"),
        {TArg::Ref(model), TArg::Ref(group), TArg::Ref(record), TArg::Ref(kind), 2, descriptor, 0});
}

} // namespace

// Every door to a field besides the passport's own checks the field's rule, the object's network
// and its model: the write a client could send through it is refused, naming the rule or the
// model, and the row stays as it was; the same door takes what the role may write.
TEST_F(DevServerRightsTest, EveryDoorToAFieldChecksItsRuleNetworkAndModel)
{
    constexpr int kMixed = 4;
    constexpr int kEngineer = 5; // every rule the doors need at 2, but no right to change base objects
    fServer.AddUser(QStringLiteral("mixed"), 16, kMixed);
    fServer.AddUser(QStringLiteral("engineer"), 17, kEngineer);
    for (const char* rule :
        {"fn_Edit", "Dat_Uch_HydroParams", "Dat_CTP_Napor", "TempRezhim", "Kot_Dat_Ras", "Kot_Dat_Tehn", "Dat_CTP_Cap"})
        fServer.SetAccess(kEngineer, QString::fromLatin1(rule), 2);
    // Heat consumers 9001 (two systems) and 9003 (none), a water consumer 9002 at address 501 (a tenant 601 there);
    // heat pipe 9011, wastewater pipe 9012 and base heat pipe 9013; valve 9021; CTP 9031 and base
    // CTP 9032; base boiler house 9041.
    ASSERT_TRUE(fServer.Sql(QStringLiteral(
        "UPDATE users SET CanEditBase = 0 WHERE OsLogin = 'engineer';"
        "INSERT OR IGNORE INTO network_types (Id, Caption, IdBase) VALUES (31, 'Отопление', 0), "
        "(32, 'Водопровод', 2), (33, 'Канализация', 3);"
        "INSERT INTO addresses (Id, Cap) VALUES (501, 'ул. Садовая');"
        "INSERT INTO buildings (IdAddr, DopInfo) VALUES (501, 'до');"
        "INSERT INTO arendators (Id, IdAddr) VALUES (601, 501);"
        "INSERT INTO scheme_rows (Id, IdObject, Tip, IdNetwork, IdKontur, Cod, AbonNumber, IdAddress) VALUES "
        "(9001, 2, 1, 31, 0, 'П-1', '1', 0), (9002, 2, 1, 32, 0, 'П-2', '2', 501), (9003, 2, 1, 31, 0, 'П-3', '3', 0),"
        "(9011, 2, 2, 31, 0, '', '', 0), (9012, 2, 2, 33, 0, '', '', 0), (9013, 1, 2, 31, 0, '', '', 0),"
        "(9021, 2, 10, 31, 0, 'З-1', '', 0), (9031, 2, 72, 31, 0, 'ЦТП-1', '', 0), (9032, 1, 72, 31, 0, 'ЦТП-2', '', "
        "0),"
        "(9041, 1, 71, 31, 0, 'К-1', '', 0);"
        "INSERT INTO section_params (IdSection, DlinaP) VALUES (9011, 10), (9012, 10), (9013, 10);"
        "INSERT INTO section_passport (IdSection, P_TolIzol) VALUES (9011, 30);"
        "INSERT INTO potr_systems (Id, IdPotr, SysType, Sopr) VALUES (9101, 9001, 1, 1), (9102, 9001, 2, 1);"
        "INSERT INTO istok_networks (IdIstok, IdNetwork, NaporP, Tvod_p) VALUES (9031, 31, 50, 150), "
        "(9032, 31, 50, 150), (9041, 31, 50, 150);")));
    using TRules = std::vector<std::pair<const char*, int>>;
    using TCall = std::function<QString(TSocketConnection&)>;
    // A passport's rows prepared, then one field of its first row written (on another row's key
    // where one is given).
    const auto passport = [](int id, int code, int kind, const char* provider, const char* field, QVariant value,
                              const char* keyField = "", int other = 0) -> TCall {
        return [=](TSocketConnection& c) {
            Query(c, id, code, kind);
            return EditFirstRow(c, QString::fromLatin1(provider), QString::fromLatin1(field), value,
                QString::fromLatin1(keyField), other);
        };
    };
    // A source grid's record of the described column prepared, then its value written.
    const auto grid = [](int record, int kind, const char* descriptor, const char* field, QVariant value) -> TCall {
        return [=](TSocketConnection& c) {
            GridRecord(c, record, kind, QString::fromLatin1(descriptor));
            return EditFirstRow(c, QStringLiteral("dspDop"), QString::fromLatin1(field), value);
        };
    };
    // The building record of address 501 (the water consumer's) written with a consumer's passport
    // open; a tenant made there.
    const auto buildingFrom = [](int consumer, const char* text = "после") -> TCall {
        return [consumer, text](TSocketConnection& c) {
            Query(c, consumer, 201);
            int address = 501;
            c.Call(QStringLiteral("BuildingInfo"), {TArg::Ref(address), 0, QString(), 1});
            return EditFirstRow(c, QStringLiteral("dspBuilding"), QStringLiteral("DopInfo"), QString::fromUtf8(text));
        };
    };
    const TCall building = buildingFrom(9002);
    const auto tenantFrom = [](int consumer) -> TCall {
        return [consumer](TSocketConnection& c) {
            Query(c, consumer, 201);
            return Refusal([&] { c.Call(QStringLiteral("Arendators"), {0, 501, 3}); });
        };
    };
    const char* const kPipeLength = "Table=Pipes, IdField=Id2D, Field=DlinaP";
    const QString foreign = QStringLiteral("не входит в данные объекта/варианта 2");
    const TRules systemsAt1 = {{"fn_Edit", 2}, {"Dat_Potr_ZSO_Teplo", 2}, {"Dat_Potr_Systems", 1}};
    const TRules waterAt1 = {{"Dat_PotrHydro_DopInfo", 1}, {"Dat_Potr_DopInfo", 2}, {"Dat_CTP_DopInfo", 2}};
    const TRules drainAt1 = {{"Dat_Uch_DrainParams", 1}, {"Dat_Uch_HydroParams", 2}};
    const struct
    {
        const char* What;
        const char* User;
        TRules Rules; // the mixed role's rules for the case; every other it lacks
        TCall Call; // the refusal, empty when taken
        const char* Probe; // what the call would change
        QString Expected; // in the refusal; empty: taken, and the value changed
    } doors[] = {
        {"one system's dialog on another system of the consumer", "mixed",
            {{"fn_Edit", 2}, {"Dat_Potr_ZSO_Sopr", 2}, {"Dat_Potr_ZSO_Teplo", 2}},
            passport(9001, 210, 0, "dspPotrSystem", "Sopr", 7.0, "Id", 9102),
            "SELECT Sopr FROM potr_systems WHERE Id = 9102", foreign},
        {"a variant pipe's grid record on a base pipe", "engineer", {},
            [kPipeLength](TSocketConnection& c) {
                int model = 2, group = 0, pipe = 9011, kind = 0;
                c.Call(QStringLiteral("SourceUchDat"),
                    {TArg::Ref(model), TArg::Ref(group), TArg::Ref(pipe), 2, QString::fromLatin1(kPipeLength),
                        TArg::Ref(kind)});
                return EditFirstRow(
                    c, QStringLiteral("dspDop"), QStringLiteral("DlinaP"), 99.0, QStringLiteral("IdSection"), 9013);
            },
            "SELECT DlinaP FROM section_params WHERE IdSection = 9013", foreign},
        {"the heat-loss page under its rule", "mixed", {{"Dat_Uch_DopInfo", 2}, {"Dat_Uch_Prokl", 1}},
            passport(9011, 100, 10, "dspPotrInfo", "P_TolIzol", 40.0),
            "SELECT P_TolIzol FROM section_passport WHERE IdSection = 9011", QStringLiteral("\"Dat_Uch_Prokl\"")},
        {"a heat-use system installed without the systems rule", "mixed", systemsAt1,
            [](TSocketConnection& c) { return Refusal([&] { Query(c, 9003, 212); }); },
            "SELECT count(*) FROM potr_systems WHERE IdPotr = 9003", QStringLiteral("\"Dat_Potr_Systems\"")},
        {"a heat-use system removed without the systems rule (the removal answers -1)", "mixed", systemsAt1,
            [](TSocketConnection& c) { return Query(c, 9001, 211) == -1 ? QStringLiteral("-1") : QString(); },
            "SELECT count(*) FROM potr_systems WHERE IdPotr = 9001", QStringLiteral("-1")},
        {"a heat-use system installed with the systems rule", "mixed",
            {{"Dat_Potr_ZSO_Teplo", 2}, {"Dat_Potr_Systems", 2}},
            [](TSocketConnection& c) { return Refusal([&] { Query(c, 9003, 212); }); },
            "SELECT count(*) FROM potr_systems WHERE IdPotr = 9003", {}},
        {"a water consumer's building under the water rule", "mixed", waterAt1, building,
            "SELECT DopInfo FROM buildings WHERE IdAddr = 501", QStringLiteral("\"Dat_PotrHydro_DopInfo\"")},
        {"a water consumer's tenant under the water rule", "mixed", waterAt1, tenantFrom(9002),
            "SELECT count(*) FROM arendators WHERE IdAddr = 501", QStringLiteral("\"Dat_PotrHydro_DopInfo\"")},
        // The building and tenants of an address follow the rule of the objects at it, not that of
        // the passport the session happens to have open.
        {"a water consumer's building sent with a heat consumer's passport open", "mixed", waterAt1, buildingFrom(9001),
            "SELECT DopInfo FROM buildings WHERE IdAddr = 501", QStringLiteral("\"Dat_PotrHydro_DopInfo\"")},
        {"a water consumer's tenant sent with a heat consumer's passport open", "mixed", waterAt1, tenantFrom(9001),
            "SELECT count(*) FROM arendators WHERE IdAddr = 501", QStringLiteral("\"Dat_PotrHydro_DopInfo\"")},
        {"a water consumer's tenant deleted with a heat consumer's passport open", "mixed", waterAt1,
            [](TSocketConnection& c) {
                Query(c, 9001, 201);
                return Refusal([&] { c.Call(QStringLiteral("Arendators"), {601, 0, 4}); });
            },
            "SELECT count(*) FROM arendators WHERE Id = 601", QStringLiteral("\"Dat_PotrHydro_DopInfo\"")},
        {"a water consumer's building with a heat consumer's passport open and the water rule", "mixed",
            {{"Dat_PotrHydro_DopInfo", 2}, {"Dat_Potr_DopInfo", 1}}, buildingFrom(9001, "из паспорта П-1"),
            "SELECT DopInfo FROM buildings WHERE IdAddr = 501", {}},
        {"a water consumer's building with the water rule, the heat ones at 1", "mixed",
            {{"Dat_PotrHydro_DopInfo", 2}, {"Dat_Potr_DopInfo", 1}, {"Dat_CTP_DopInfo", 1}}, building,
            "SELECT DopInfo FROM buildings WHERE IdAddr = 501", {}},
        {"a heat consumer's passport on a water consumer's row", "mixed", {{"Dat_Potr_Caption", 2}, {"fn_Edit", 2}},
            passport(9001, 201, 0, "dspPotrInfo", "AbonNumber", QStringLiteral("77"), "Id", 9002),
            "SELECT AbonNumber FROM scheme_rows WHERE Id = 9002", foreign},
        {"a wastewater pipe's passport on a heat pipe's row", "mixed",
            {{"Dat_Uch_DrainParams", 2}, {"Dat_Uch_HydroParams", 1}},
            [passport](TSocketConnection& c) {
                Query(c, 9011, 100, 10); // the heat pipe's passport row exists
                return passport(9012, 100, 10, "dspUchastki", "DlinaP", 99.0, "Id", 9011)(c);
            },
            "SELECT DlinaP FROM section_params WHERE IdSection = 9011", foreign},
        {"a variant CTP's heads on a base CTP", "engineer", {},
            [](TSocketConnection& c) {
                int network = 31, object = 9031, other = 9031;
                c.Call(QStringLiteral("CTPDat"), {TArg::Ref(network), TArg::Ref(object), TArg::Ref(other), 1});
                return EditFirstRow(
                    c, QStringLiteral("dspDop"), QStringLiteral("NaporP"), 60.0, QStringLiteral("IdIstok"), 9032);
            },
            "SELECT NaporP FROM istok_networks WHERE IdIstok = 9032", foreign},
        {"a base boiler house's regime", "engineer", {},
            [](TSocketConnection& c) {
                int source = 9041;
                c.Call(QStringLiteral("IstokNetworkParams"), {TArg::Ref(source), 31, 2});
                return EditFirstRow(c, QStringLiteral("dspUchastki"), QStringLiteral("Tvod_p"), 130.0);
            },
            "SELECT Tvod_p FROM istok_networks WHERE IdIstok = 9041", kNoBase},
        {"a valve moved by its passport", "mixed", {{"Dat_Zad_Cap", 2}, {"fn_Edit", 1}},
            passport(9021, 110, 0, "dspSchema", "Xo", 55.0), "SELECT Xo FROM scheme_rows WHERE Id = 9021",
            QStringLiteral("\"fn_Edit\"")},
        {"a valve put into another contour by its passport", "mixed", {{"Dat_Zad_Cap", 2}, {"fn_Edit", 1}},
            passport(9021, 110, 0, "dspSchema", "IdKontur", 5), "SELECT IdKontur FROM scheme_rows WHERE Id = 9021",
            QStringLiteral("\"fn_Edit\"")},
        {"a consumer moved by its passport", "mixed", {{"Dat_Potr_Caption", 2}, {"fn_Edit", 1}},
            passport(9001, 201, 0, "dspSchema", "Yo", 55.0), "SELECT Yo FROM scheme_rows WHERE Id = 9001",
            QStringLiteral("\"fn_Edit\"")},
        {"a water consumer's ground level in the inlet grid", "mixed",
            {{"Dat_PotrHydro_Main", 1}, {"Dat_Potr_VvodInfo", 2}},
            grid(9002, 13, "Table=Schem, IdField=Id, Field=Geo", "Geo", 120.0),
            "SELECT Geo FROM scheme_rows WHERE Id = 9002", QStringLiteral("\"Dat_PotrHydro_Main\"")},
        {"a wastewater pipe's length in the heat pipes' grid", "mixed", drainAt1,
            grid(9012, 200, kPipeLength, "DlinaP", 99.0), "SELECT DlinaP FROM section_params WHERE IdSection = 9012",
            QStringLiteral("\"Dat_Uch_DrainParams\"")},
        {"a heat pipe's length in the heat pipes' grid", "mixed", drainAt1,
            grid(9011, 200, kPipeLength, "DlinaP", 77.0), "SELECT DlinaP FROM section_params WHERE IdSection = 9011",
            {}},
    };
    for (const auto& door : doors) {
        SCOPED_TRACE(door.What);
        ASSERT_TRUE(fServer.Sql(QStringLiteral("DELETE FROM access_rules WHERE RoleId = %1").arg(kMixed)));
        for (const auto& [rule, level] : door.Rules)
            fServer.SetAccess(kMixed, QString::fromLatin1(rule), level);
        const QString probe = QString::fromLatin1(door.Probe);
        const QStringList before = fServer.SqlRows(probe);
        auto c = LoggedIn(QString::fromLatin1(door.User));
        const QString why = door.Call(*c);
        if (door.Expected.isEmpty()) {
            EXPECT_EQ(S(why), "");
            EXPECT_NE(fServer.SqlRows(probe), before) << "the write was not stored";
        } else {
            EXPECT_TRUE(why.contains(door.Expected)) << S(why);
            EXPECT_EQ(fServer.SqlRows(probe), before) << "a refused write changed the row";
        }
    }
}
