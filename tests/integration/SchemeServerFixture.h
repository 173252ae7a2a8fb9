#pragma once
// What the tests of scheme objects against the stand-in server share: the
// client's data module logged in as a user, objects that die with the test,
// and the stored scheme rows of the active model in contour 4 as the editor
// reads and writes them (DoQuery code 1 into cdsSchema).

#include "SchemWorld.h"
#include "DevServer.h"
#include "DialogRecorder.h"

#include "passports/elements/PassportRequests.h"
#include "platform/remote/ClientDataSet.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/PassportServices.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemObject.h"
#include "schemdefs/SchemServices.h"
#include "shell/ClientDataModul.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

inline std::string S(const QString& s)
{
    return s.toStdString();
}

struct TKill
{
    void operator()(TSchemObject* o) const { o->KillMe(); }
};
template <typename T> using TObjPtr = std::unique_ptr<T, TKill>;

// The passport service of a test, registered while it lives.
class TRegisteredPassports : public IPassportService
{
public:
    TRegisteredPassports() { RegisterService<IPassportService>(this); }
    ~TRegisteredPassports() override { RegisterService<IPassportService>(nullptr); }
};

// The object arrays as a network command reaches them, registered while they live: how often
// it unselected and what it selected (type and id of each row).
class TSelectionArrays : public ISchemArrays
{
public:
    TSelectionArrays() { RegisterService<ISchemArrays>(this); }
    ~TSelectionArrays() override { RegisterService<ISchemArrays>(nullptr); }
    TSchemObject* FindObject(TObjType, int) override { return nullptr; }
    void FillOpersAll() override {}
    void LoadObjectsInfo(const QString&) override {}
    void RefreshSchemForms() override {}
    TDependsArr FindDepends(const TSchemObject&) override { return {}; }
    TSchemObject* DependLine(const TDepend&) override { return nullptr; }
    void MoveDependVertex(const TDepend&, double, double) override {}
    bool FindNearObject(TObjType, int, float&, float&, float, float) override { return false; }
    void UnSelectAll() override { ++Unselects; }
    void SelectFromDataset(TClientDataSet& ds) override
    {
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next())
            Selected.push_back({ds.FieldByName(QStringLiteral("Tip"))->AsInteger(),
                ds.FieldByName(QStringLiteral("Id"))->AsInteger()});
    }
    int Unselects = 0;
    std::vector<std::pair<int, int>> Selected;
};

class TSchemeServerTest : public ::testing::Test
{
protected:
    static constexpr int kRowKontur = 4;

    // The server up and the user (id 17, role 2) logged in, the editor idle, working in
    // model 1, the rows' contour and the network type given.
    void OpenInModel1(const QString& user, int network)
    {
        ASSERT_TRUE(fServer.Started()) << S(fServer.Error());
        fServer.AddUser(user, 17, 2);
        ASSERT_TRUE(fServer.AllowEditing(2));
        ActiveObjectId = 1;
        ActiveNetwork = {network, 0, {}};
        ActiveKontur.Id = kRowKontur;
        EditorState.Init();
        Open(user, 1);
    }

    // The server up with an editor (id 17) and a read-only user (id 18) of a role that may
    // create models; the editor logged in and working in a new model of its own.
    void OpenInNewModel(const QString& editor, const QString& reader, int role)
    {
        ASSERT_TRUE(fServer.Started()) << S(fServer.Error());
        fServer.SetAccess(role, QStringLiteral("Dat_Obj_New"), 2);
        fServer.AddUser(editor, 17, role);
        fServer.AddUser(reader, 18, role, /*readOnly=*/true);
        ASSERT_TRUE(fServer.AllowEditing(role, 0));
        Open(editor, 1);
        ActiveObjectId = Dm->SConnection1
                             ->Call(QStringLiteral("DB_Objects"),
                                 {0, 1, 0, QStringLiteral("Город"), QString(), TRemoteValue::Bool16(false), 1})
                             .ToInt();
        ASSERT_GT(ActiveObjectId, 0);
    }

    // Logs out and leaves the editor and the active model, network and contour as unset.
    void CloseAndReset()
    {
        Close();
        EditorState.Init();
        ActiveObjectId = -1;
        ActiveNetwork = {};
        ActiveKontur.Id = -1;
    }

    // Dm connected to the server as the user; the login must answer wantLogin.
    void Open(const QString& user, int wantLogin) { Open(fServer, user, wantLogin); }
    void Open(TDevServer& server, const QString& user, int wantLogin) { OpenDmSession(server, user, wantLogin); }
    void Close() { CloseDmSession(); }

    // A new object placed at (40, 60) and saved with the editor's operation given.
    template <typename T> TObjPtr<T> SavedNew(const QString& cap, TOper op = opFastElems)
    {
        TObjPtr<T> o(new T);
        o->SetXo(40);
        o->SetYo(60);
        o->SetIdKontur(kRowKontur);
        o->SetCaption(cap);
        EditorState.SetOperation(op);
        SaveRow(*o, false);
        EditorState.SetOperation(opNil);
        return o;
    }

    // The stored row of an id, opened in cdsSchema.
    TClientDataSet& Row(int id)
    {
        int model = ActiveObjectId;
        TClientDataSet& ds = *Dm->cdsSchema;
        ds.Close();
        TSchemObject::DoQuery(id, model, kRowKontur, 0, 1);
        ds.Open();
        return ds;
    }

    // Writes fields of a stored row.
    void SetRow(int id, const std::function<void(TClientDataSet&)>& write)
    {
        TClientDataSet& ds = Row(id);
        ds.Edit();
        write(ds);
        ds.Post();
        ASSERT_EQ(ds.ApplyUpdates(-1), 0);
        ds.Close();
    }

    // A new scheme row of a type with the fields written; its id.
    int NewRow(int tip, const std::function<void(TClientDataSet&)>& write)
    {
        int id = -1;
        int model = ActiveObjectId;
        TClientDataSet& ds = *Dm->cdsSchema;
        ds.Close();
        TSchemObject::DoQuery(id, model, kRowKontur, tip, 1);
        ds.Open();
        ds.Edit();
        ds.FieldByName(QStringLiteral("Tip"))->SetAsInteger(tip);
        write(ds);
        ds.Post();
        EXPECT_EQ(ds.ApplyUpdates(-1), 0);
        ds.Close();
        return id;
    }

    // Section data of a pipe (inner diameters), written where the server keeps it.
    void SetSection(int id, double diamP, double diamO, double dlinaP, double dlinaO, const QString& rem)
    {
        // The stored section data as another session left it.
        ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT OR IGNORE INTO section_params (IdSection) VALUES (%1); "
                                               "UPDATE section_params SET DiamV_P = %2, DiamV_O = %3, DlinaP = %4, "
                                               "DlinaO = %5, DataRem = '%6' WHERE IdSection = %1")
                                    .arg(id)
                                    .arg(diamP)
                                    .arg(diamO)
                                    .arg(dlinaP)
                                    .arg(dlinaO)
                                    .arg(rem)));
    }

    TDevServer fServer;
    TDialogRecorder fBoxes;
    // The passports' requests, as the application registers them at start.
    TServiceRegistration<IPassportRequests> fPassportRequests {&ElementPassportRequests()};
};
