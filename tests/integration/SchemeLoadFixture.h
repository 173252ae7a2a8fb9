#pragma once
// A client session against the stand-in server with the scheme's object arrays in place:
// the data module logged in as one user, the session variables from the login, the arrays
// created and registered, and the loader registered with the shell. Helpers read what the
// server holds (models, contours, counts) straight from it, and change its database behind
// its back with the sqlite3 program where a test needs data the server would not make.

#include "DevServer.h"
#include "DialogRecorder.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/SocketConnection.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SchemLoadService.h"
#include "schemdefs/EditorState.h"
#include "shell/ClientDataModul.h"
#include "shell/Kontur.h"
#include "shell/ParamSet.h"

#include <QHash>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

inline std::string S(const QString& s)
{
    return s.toStdString();
}

class TSchemeLoadFixture : public ::testing::Test
{
protected:
    explicit TSchemeLoadFixture(
        QStringList serverArgs = {QStringLiteral("--demo")}, QString user = QStringLiteral("admin"))
        : fServer(TDevServer::TOptions {5000, serverArgs}), fUser(std::move(user))
    {}

    void SetUp() override
    {
        ASSERT_TRUE(fServer.Started()) << S(fServer.Error());
        TDevServer::TLogin login;
        fDm = fServer.OpenDm(fUser, &login);
        ASSERT_TRUE(login.Result == 1 || login.Result == 10) << login.Result;
        UserId = login.UserId;
        UserRoleId = login.UserRoleId;
        AllKontursAllowed = login.AllKontursAllowed;
        DynamicLoading = login.DynamicLoading;
        CanEditBase = login.CanEditBase;
        ReadOnlyMode = login.Result == 10;
        ActiveNetwork = {0, -1, {}};
        ActiveKontur = {};
        ActiveIstok = {};
        EditorState.Init();
        InitSchemArrays();
        RegisterService<ISchemLoadService>(&SchemLoadServiceInstance());
        ResetLoadKonts();
        ActiveObjectId = ModelId(0);
        IsBaseObject = true;
        LoadAccessRules();
    }

    void TearDown() override
    {
        DoneSchemArrays();
        RegisterService<ISchemLoadService>(nullptr);
        RegisterService<IKonturHost>(nullptr);
        EditorState.Init();
        if (fDm)
            fDm->SConnection1->Close();
        fDm.reset();
        Dm = nullptr;
        ActiveObjectId = -1;
        ActiveKontur = {};
        ReadOnlyMode = false;
        DynamicLoading = false;
        AccRules.clear();
        ResetLoadKonts();
    }

    struct TModel
    {
        int Id = 0;
        int IdFrom = 0;
        QString Caption;
    };
    // The model tree as the user sees it.
    QList<TModel> Models()
    {
        TClientDataSet ds(QStringLiteral("dspPotrSystem"), Dm->SConnection1);
        Dm->SConnection1->Call(QStringLiteral("DB_Objects"),
            {0, 0, 0, QString(), QString::number(UserRoleId), TRemoteValue::Bool16(true), 10});
        ds.Open();
        QList<TModel> r;
        for (ds.First(); !ds.Eof(); ds.Next())
            r.append({ds.FieldByName(QStringLiteral("Id"))->AsInteger(),
                ds.FieldByName(QStringLiteral("IdFrom"))->AsInteger(),
                ds.FieldByName(QStringLiteral("Caption"))->AsString()});
        return r;
    }
    // The id of the nth model in the tree's order (base models first); -1 when none.
    int ModelId(int n)
    {
        const QList<TModel> m = Models();
        return n < m.size() ? m[n].Id : -1;
    }

    // Rows counted by type code for the model (and contour subtree).
    QHash<int, int> Counts(int model, int kontur)
    {
        TClientDataSet ds(QStringLiteral("dspSchema"), Dm->SConnection1);
        Dm->SConnection1->Call(QStringLiteral("LoadSchem"), {TArg::Ref(model), 10, 0, 0, TArg::Ref(kontur), 1});
        ds.Open();
        QHash<int, int> r;
        for (ds.First(); !ds.Eof(); ds.Next())
            r.insert(ds.FieldByName(QStringLiteral("elTip"))->AsInteger(),
                ds.FieldByName(QStringLiteral("cnt"))->AsInteger());
        return r;
    }

    // The kinds whose arrays exist in this build, with their codes.
    static QList<QPair<TObjType, int>> LoadedKinds()
    {
        QList<QPair<TObjType, int>> r;
        for (int k = 1; k < ObjTypeCount; ++k) {
            const TObjType kind = TObjType(k);
            if (kind != obTxt && IsSchemArrayRegistered(kind))
                r.append({kind, ObjTypeTips[std::size_t(k)]});
        }
        return r;
    }

    // Every slot of every array holds an object, in drawing order.
    static void ExpectArraysWhole()
    {
        for (const auto& [kind, tip] : LoadedKinds()) {
            int prevZ = INT_MIN;
            for (int i = 0; i < SchemArrayLength(kind); ++i) {
                TSchemObject* o = SchemArrayObjectAt(kind, i);
                ASSERT_NE(o, nullptr) << "kind " << int(kind) << " slot " << i;
                EXPECT_GE(o->zBuf(), prevZ) << "kind " << int(kind);
                prevZ = o->zBuf();
                EXPECT_EQ(o->ArrayId(), i);
            }
        }
    }

    int TotalLoaded()
    {
        int n = 0;
        for (const auto& [kind, tip] : LoadedKinds())
            n += SchemArrayLength(kind);
        return n;
    }

    // Runs SQL on the server's database file.
    void Sql(const QString& sql)
    {
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {fServer.DbPath(), sql});
        ASSERT_TRUE(p.waitForFinished(20000));
        ASSERT_EQ(p.exitCode(), 0) << S(QString::fromUtf8(p.readAllStandardError()));
    }
    QString SqlValue(const QString& sql)
    {
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {fServer.DbPath(), sql});
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    int LoadSchemCalls() { return fServer.CallLog(fUser).split(QLatin1Char(',')).count(QStringLiteral("LoadSchem")); }

    TDevServer fServer;
    QString fUser;
    std::unique_ptr<TDm> fDm;
    TDialogRecorder fBoxes;
};

// Records what the contour functions show on the main window.
class TRecordingKonturHost : public IKonturHost
{
public:
    TRecordingKonturHost() { RegisterService<IKonturHost>(this); }
    ~TRecordingKonturHost() override { RegisterService<IKonturHost>(nullptr); }
    void ShowKontur(const QString& caption, const QString& title, bool chosen) override
    {
        Caption = caption;
        Title = title;
        Chosen = chosen;
    }
    QString KonturPath(int id) override { return QStringLiteral("путь-%1").arg(id); }
    void ShowKonturLayer(int idLayer) override { Layers.append(idLayer); }
    void UpdateSchemWindows() override { ++Repaints; }
    bool ObjectUnderEdit() override { return UnderEdit; }

    QString Caption, Title;
    bool Chosen = false;
    QList<int> Layers;
    int Repaints = 0;
    bool UnderEdit = false;
};
