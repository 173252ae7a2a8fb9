#pragma once

// What the tests of the operations over all arrays share: the global arrays set up and torn
// down around each test, a scheme window that paints into an image, the windows service with
// hidden and locked layers, and a small element that records being asked for a message.

#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SchemArraysService.h"
#include "scheme/arrays/SelObjectsTable.h"
#include "scheme/arrays/SpatialIndex.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/SchemObject.h"
#include "schemdefs/SchemServices.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QImage>
#include <QRegion>
#include <QSet>

#include <gtest/gtest.h>

#include <vector>

namespace {

class TImageWindow : public ISchemWindow
{
public:
    TImageWindow() : Image(400, 300, QImage::Format_RGB32) { Image.fill(Qt::white); }

    QObject* WindowObject() override { return nullptr; }
    int Scale() const override { return ScalePct; }
    float dScale() const override { return ScalePct / 100.0f; }
    int HorzPos() const override { return Horz; }
    int VertPos() const override { return Vert; }
    TIntRect ClipR() const override { return {0, 0, Image.width(), Image.height()}; }
    void Invalidate(const TIntRect&, bool) override { ++Invalidations; }
    void UpdateNow() override { ++Updates; }
    QImage* BackBuffer() override { return &Image; }
    void ShowArea(const TIntRect&) override {}
    int FontDpi() const override { return 96; }
    void SetCursor(Qt::CursorShape) override {}
    TDevideLine& DevideLine() override { return Devide; }
    void DrawDevideLine(int, int, int, int) override {}
    void PopupZBufMenu(int, TObjType) override {}

    int ScalePct = 100;
    int Horz = 0;
    int Vert = 0;
    QImage Image;
    TDevideLine Devide;
    int Invalidations = 0;
    int Updates = 0;
};

class TWindowsStub : public ISchemWindows
{
public:
    QList<ISchemWindow*> OpenWindows() override { return {&Window}; }
    ISchemWindow* SchemForm() override { return &Window; }
    void UpdateSchemWindows() override { ++SchemWindowsUpdated; }
    bool IsLayerVisible(int layerId) override { return !HiddenLayers.contains(layerId); }
    bool IsLayerUnlocked(int layerId) override { return !LockedLayers.contains(layerId); }

    TImageWindow Window;
    QSet<int> HiddenLayers;
    QSet<int> LockedLayers;
    int SchemWindowsUpdated = 0;
};

// An element of any kind that records the messages it is asked for; it takes the message
// (Result 1) when Takes, and marks itself deleted when asked while DeleteOnAsk.
class TAskElem : public TSchemObject
{
public:
    TAskElem() { fObjType = obZad; }

    TAskElem& Set(TObjType kind, int id, int layer = 0)
    {
        fObjType = kind;
        fId = id;
        fIdLayer = layer;
        fIdNetwork = ActiveNetwork.Id;
        return *this;
    }

    bool Paint(QPainter&, float, int, int, const TIntRect&, TObjPaintMode) override { return true; }
    TIntRect GetRect() override { return {int(fXo), int(fYo), int(fXo) + 10, int(fYo) + 10}; }
    QRegion GetRegion(double) override { return {}; }
    bool MessageHandler(ISchemWindow*, TObjMessage& Message) override
    {
        Asked.push_back({fObjType, fId});
        if (DeleteOnAsk)
            fIsDeleted = true;
        if (Takes)
            Message.Result = 1;
        return Handles;
    }

    bool Takes = false;
    bool Handles = true;
    bool DeleteOnAsk = false;
    // Who was asked, kept by value: an element deleted while the dispatch runs leaves its
    // array and is freed before the test looks.
    struct TAsked
    {
        TObjType Kind;
        int Id;
    };
    inline static std::vector<TAsked> Asked;
};

class AllArraysFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        EditorState.Init();
        EditorState.ObjId = -1;
        ActiveNetwork = {};
        ActiveNetwork.Id = 5;
        ActiveNetwork.Base = 0;
        ActiveKontur.Id = -1;
        ActiveLayerId = 0;
        ParamSet.SelCurrKont = false;
        ParamSet.ViewObj.UchLab = false;
        TAskElem::Asked.clear();
        InitSelObjects();
        InitSchemArrays();
        RegisterService<ISchemWindows>(&Windows);
        RegisterService<ISchemArrays>(&SchemArraysServiceInstance());
        SetSpatialIndexEnabled(true);
    }
    void TearDown() override
    {
        for (TObjType kind : fExtraKinds)
            UnregisterSchemArray(kind);
        DoneSchemArrays();
        DoneSelObjects();
        RegisterService<ISchemArrays>(nullptr);
        RegisterService<ISchemWindows>(nullptr);
        EditorState.Init();
        EditorState.ObjId = -1;
        ActiveNetwork = {};
    }

    // Registers a test array under a kind that has no array of its own yet.
    void UseExtra(TObjType kind, TSchemObjectsArr<TAskElem>& arr)
    {
        RegisterSchemArray(kind, arr);
        fExtraKinds.push_back(kind);
    }

    template <class T> static T* Put(TSchemObjectsArr<T>& arr, int id, float x, float y)
    {
        T* o = arr.Add(-1);
        o->SetId(id);
        o->SetXo(x);
        o->SetYo(y);
        o->SetIsReady(true);
        return o;
    }

    TWindowsStub Windows;

private:
    std::vector<TObjType> fExtraKinds;
};

inline TObjMessage Press(TMouseMsg msg, int x, int y, quint32 keys = MK_LBUTTON)
{
    TObjMessage m;
    m.Msg = msg;
    m.WParam = keys;
    m.X = x;
    m.Y = y;
    return m;
}

} // namespace
