#pragma once

// Small scheme objects for the array tests. The array's dispatch is what is tested: the
// server operations an element would run (save, cancel, delete, passport) only record that
// the array asked for them.

#include "scheme/arrays/SchemObjectsArr.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemObject.h"
#include "schemdefs/SchemServices.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QRegion>
#include <QSet>

#include <gtest/gtest.h>

#include <vector>

// A node-like element: visible when its layer is visible and its network is the active one.
class TTestElem : public TSchemObject
{
public:
    TTestElem()
    {
        fObjType = obUsel;
        ++Created;
    }
    ~TTestElem() override { ++Destroyed; }

    bool Paint(QPainter&, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR, TObjPaintMode Mode) override
    {
        Paints.push_back({Scale, HorzPos, VertPos, ClipR, Mode});
        return true;
    }
    TIntRect GetRect() override
    {
        const int x = int(fXo);
        const int y = int(fYo);
        return {x, y, x + W, y + H};
    }
    QRegion GetRegion(double sc) override
    {
        const TIntRect r = GetRect();
        return QRegion(int(r.Left * sc), int(r.Top * sc), int(W * sc), int(H * sc));
    }
    // Saves are counted, nothing is written.
    class TGateway final : public TSchemRowGateway
    {
    public:
        void Save(TSchemObject& obj, bool DoVertex) const override
        {
            static_cast<TTestElem&>(obj).Saves.push_back(DoVertex);
        }
    };
    const TSchemRowGateway& RowGateway() const override
    {
        static const TGateway gateway;
        return gateway;
    }
    void Cancel() override { ++Cancels; }
    bool DeleteObj(bool NeedConfirm) override
    {
        DeleteCalls.push_back(NeedConfirm);
        const bool now = !fIsDeleted;
        fIsDeleted = true;
        return now;
    }

    // Places the element with its id, drawing order and origin (as a load would).
    TTestElem& Set(int id, int zbuf = 100000, float x = 0, float y = 0)
    {
        fId = id;
        fzBuf = zbuf;
        fXo = x;
        fYo = y;
        return *this;
    }

    struct TPaint
    {
        float Scale;
        int HorzPos;
        int VertPos;
        TIntRect ClipR;
        TObjPaintMode Mode;
    };

    int W = 10;
    int H = 10;
    int Cancels = 0;
    std::vector<bool> Saves;
    std::vector<bool> DeleteCalls;
    std::vector<TPaint> Paints;

    inline static int Created = 0;
    inline static int Destroyed = 0;
};

// A source: the copy buffer keeps its kind.
class TTestSource : public TTestElem
{
public:
    TTestSource() { fObjType = obPNS; }
    quint8 IstokType() const { return 3; }
};

// A captioned element with a passport.
class TTestCapElem : public TTestElem, public ICapObject, public IObjInfo
{
public:
    void SetCaption(const QString& v) override { fCap = v; }
    void SetxCap(double v) override { xCap = v; }
    void SetyCap(double v) override { yCap = v; }
    void SetCapAngle(qint16) override {}
    QString GetCaption() const override { return fCap; }
    double GetxCap() const override { return xCap; }
    double GetyCap() const override { return yCap; }
    qint16 GetCapAngle() const override { return 0; }
    void GetInfo() override { ++Infos; }
    void GetHintInfo() override {}

    double xCap = 0;
    double yCap = 0;
    int Infos = 0;

private:
    QString fCap;
};

// An area of a layer: a line object that may be a closed polygon.
class TTestArea : public TTestElem
{
public:
    TTestArea() { fObjType = obLine; }
    bool IsPolygon() const { return Polygon; }
    bool Polygon = true;
};

// The scheme window as the arrays see it when painting.
class TFakeWindow : public ISchemWindow
{
public:
    QObject* WindowObject() override { return nullptr; }
    int Scale() const override { return 150; }
    float dScale() const override { return 1.5f; }
    int HorzPos() const override { return 7; }
    int VertPos() const override { return 9; }
    TIntRect ClipR() const override { return {1, 2, 300, 200}; }
    void Invalidate(const TIntRect&, bool) override { ++Invalidations; }
    void UpdateNow() override {}
    QImage* BackBuffer() override { return nullptr; }
    void ShowArea(const TIntRect&) override {}
    int FontDpi() const override { return 96; }
    void SetCursor(Qt::CursorShape) override {}
    TDevideLine& DevideLine() override { return Devide; }
    void DrawDevideLine(int, int, int, int) override {}
    void PopupZBufMenu(int, TObjType) override {}

    TDevideLine Devide;

    int Invalidations = 0;
};

// Open windows and layer visibility for the objects.
class TFakeWindows : public ISchemWindows
{
public:
    QList<ISchemWindow*> OpenWindows() override { return {&Window}; }
    ISchemWindow* SchemForm() override { return nullptr; }
    void UpdateSchemWindows() override {}
    bool IsLayerVisible(int layerId) override { return !HiddenLayers.contains(layerId); }
    bool IsLayerUnlocked(int) override { return true; }

    TFakeWindow Window;
    QSet<int> HiddenLayers;
};

// Session state reset around every test, and the fake windows registered.
class ArraysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TTestElem::Created = 0;
        TTestElem::Destroyed = 0;
        EditorState.Init();
        ParamSet.SelCurrKont = false;
        ActiveKontur.Id = -1;
        ActiveNetwork.Id = 0;
        ActiveLayerId = 0;
        ActiveObjectId = 77;
        RegisterService<ISchemWindows>(&Windows);
    }
    void TearDown() override { RegisterService<ISchemWindows>(nullptr); }

    // Appends one element per id (array order = the list's order).
    template <class T = TTestElem> static void Fill(TSchemObjectsArr<T>& arr, std::initializer_list<int> ids)
    {
        for (int id : ids)
            arr.Add(-1)->Set(id, arr.Length());
    }

    TFakeWindows Windows;
};
