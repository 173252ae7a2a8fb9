#pragma once
// The scheme's module state as a freshly started client has it, for tests that
// work on the real object arrays without the main window: the colour table,
// the selectable kinds, layer 0 visible and open, the empty arrays registered.
// Header only: the tests that include it link the scheme libraries.

#include "DevServer.h"

#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SchemArraysService.h"
#include "scheme/arrays/SelObjectsTable.h"
#include "scheme/objects/SchemObject.h"
#include "schemdefs/SchemColors.h"
#include "shell/ClientDataModul.h"
#include "shell/Layers.h"
#include "shell/ParamSet.h"

#include <gtest/gtest.h>

#include <QRect>

#include <vector>

inline void SetUpSchemWorld()
{
    InitColElements();
    ResetSchemColors();
    InitSelObjects();
    // New elements go to the base layer, whatever an earlier test left current.
    ActiveLayerId = 0;
    VisibleLayers = {0};
    UnlockedLayers = {0};
    InitSchemArrays();
    RegisterService<ISchemArrays>(&SchemArraysServiceInstance());
}

inline void TearDownSchemWorld()
{
    RegisterService<ISchemArrays>(nullptr);
    DoneSchemArrays();
}

// The user's settings in the folder given, kept as on the server; TearDownSchemWindowWorld
// puts them back beside the program.
inline void UseServerIni(const QString& iniFolder, int userId)
{
    IniOnServer = true;
    IniPath = iniFolder + "/";
    UserId = userId;
}

// The same for a test that opens a scheme window: the user's settings in the folder given
// (kept as on the server), a work space of horz by vert units (side each way when vert is
// left out).
inline void SetUpSchemWindowWorld(const QString& iniFolder, int userId, int horz, int vert = 0)
{
    UseServerIni(iniFolder, userId);
    ParamSet.Grid = TGridParams {};
    ParamSet.Grid.HorzRange = horz;
    ParamSet.Grid.VertRange = vert > 0 ? vert : horz;
    SetUpSchemWorld();
}

inline void TearDownSchemWindowWorld()
{
    TearDownSchemWorld();
    IniOnServer = false;
}

// A new data module Dm connected to the server as the user; the login must
// answer wantLogin. Any earlier Dm is closed first.
inline void OpenDmSession(TDevServer& server, const QString& user, int wantLogin = 1)
{
    if (Dm) {
        Dm->SConnection1->Close();
        delete Dm;
    }
    Dm = new TDm;
    const auto c = server.NewConnection(user);
    Dm->SConnection1->Host = c->Host;
    Dm->SConnection1->Port = c->Port;
    Dm->SConnection1->ServerGUID = c->ServerGUID;
    Dm->SConnection1->UserName = user;
    Dm->SConnection1->Open();
    ASSERT_EQ(TDevServer::Login(*Dm->SConnection1).Result, wantLogin);
}

inline void CloseDmSession()
{
    if (Dm) {
        Dm->SConnection1->Close();
        delete Dm;
        Dm = nullptr;
    }
}

// Array indexes of the objects of kind whose rectangle, widened by one unit, meets the box: what
// the spatial index must answer, found by a scan of the whole array.
inline std::vector<int> ScannedRectCandidates(TObjType kind, const QRect& box)
{
    std::vector<int> out;
    for (int i = 0; i < SchemArrayLength(kind); ++i) {
        const TIntRect r = SchemArrayObjectAt(kind, i)->GetRect();
        if (r.Left - 1 <= box.right() && r.Right + 1 >= box.left() && r.Top - 1 <= box.bottom() &&
            r.Bottom + 1 >= box.top())
            out.push_back(i);
    }
    return out;
}
