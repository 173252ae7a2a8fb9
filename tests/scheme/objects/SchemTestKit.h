#pragma once
// Stand-ins for what the scheme objects reach through their services: scheme windows that
// paint into a real back-buffer image, the object arrays and the editing tools. And a small
// fixed-size test object that paints a filled rectangle.

#include "schemdefs/EditorState.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemObject.h"
#include "schemdefs/SchemServices.h"

#include "platform/core/Rounding.h"

#include <QImage>
#include <QObject>
#include <QPainter>
#include <QPoint>
#include <QStringList>

#include <functional>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

// A scheme window: a white back buffer of the given size, zoom and scroll positions that a
// test sets, and a record of what objects asked of it.
class TFakeWindow : public QObject, public ISchemWindow
{
public:
    explicit TFakeWindow(int w = 300, int h = 200) : Image(w, h, QImage::Format_RGB32) { Image.fill(Qt::white); }

    QObject* WindowObject() override { return this; }
    int Scale() const override { return ScalePct; }
    float dScale() const override { return ScalePct / 100.0f; }
    int HorzPos() const override { return Horz; }
    int VertPos() const override { return Vert; }
    TIntRect ClipR() const override { return {0, 0, Image.width(), Image.height()}; }
    void Invalidate(const TIntRect& r, bool erase) override { Invalidated.push_back({r, erase}); }
    void UpdateNow() override { ++Updates; }
    QImage* BackBuffer() override { return &Image; }
    void ShowArea(const TIntRect& r) override { Shown.push_back(r); }
    int FontDpi() const override { return 96; }
    void SetCursor(Qt::CursorShape shape) override { Cursor = shape; }
    TDevideLine& DevideLine() override { return Devide; }
    void DrawDevideLine(int, int, int, int) override {}
    void PopupZBufMenu(int arrayId, TObjType type) override { ZBufPopups.push_back({arrayId, type}); }

    int ScalePct = 100;
    int Horz = 0;
    int Vert = 0;
    QImage Image;
    std::vector<std::pair<TIntRect, bool>> Invalidated;
    std::vector<TIntRect> Shown;
    int Updates = 0;
    Qt::CursorShape Cursor = Qt::ArrowCursor;
    TDevideLine Devide {-1, -1, -1, -1};
    std::vector<std::pair<int, TObjType>> ZBufPopups;
};

// The services of the windows, arrays and tools, registered for the life of the object.
class TFakeServices : public ISchemWindows, public ISchemArrays, public ISchemEditorTools
{
public:
    TFakeServices()
    {
        RegisterService<ISchemWindows>(this);
        RegisterService<ISchemArrays>(this);
        RegisterService<ISchemEditorTools>(this);
    }
    ~TFakeServices() override
    {
        RegisterService<ISchemWindows>(nullptr);
        RegisterService<ISchemArrays>(nullptr);
        RegisterService<ISchemEditorTools>(nullptr);
    }

    // Windows
    QList<ISchemWindow*> OpenWindows() override { return Windows; }
    ISchemWindow* SchemForm() override { return Windows.isEmpty() ? nullptr : Windows.first(); }
    void UpdateSchemWindows() override { ++WindowsUpdated; }
    bool IsLayerVisible(int layerId) override { return !HiddenLayers.contains(layerId); }
    bool IsLayerUnlocked(int layerId) override { return !LockedLayers.contains(layerId); }

    // Arrays
    TSchemObject* FindObject(TObjType type, int id) override
    {
        for (TSchemObject* o : Loaded)
            if (o->ObjType() == type && o->Id() == id)
                return o;
        return nullptr;
    }
    void FillOpersAll() override { ++OpersFilled; }
    void LoadObjectsInfo(const QString& ids) override
    {
        InfoLoads << ids;
        if (FailInfoLoad)
            throw std::runtime_error("no server");
    }
    void RefreshSchemForms() override {}
    TDependsArr FindDepends(const TSchemObject& node) override { return Depends[node.Id()]; }
    TSchemObject* DependLine(const TDepend& d) override { return Lines.at(d.nVert); }
    void MoveDependVertex(const TDepend& d, double dX, double dY) override
    {
        VertexMoves.push_back({d.nVert, {dX, dY}});
    }
    bool FindNearObject(TObjType, int, float&, float&, float, float) override { return false; }

    // Tools
    void PaletteUpdateStatus() override { ++PaletteUpdates; }
    void PaletteShowAngle(double angle) override { Angles.push_back(angle); }
    void PaletteShowCaptionOffsets(int, int) override {}
    void SetStatusPanel2(const QString&) override {}
    bool GroupOperationsPending() override { return GroupPending; }
    QString ElemsToJson(const TDependsArr& depends) override { return {}; }
    bool RouteBuildingOn() override { return RouteOn; }

    QList<ISchemWindow*> Windows;
    QList<int> HiddenLayers;
    QList<int> LockedLayers;
    QList<TSchemObject*> Loaded;
    std::map<int, TDependsArr> Depends;
    // Test lines by the index a dependent entry names in nVert.
    std::map<int, TSchemObject*> Lines;
    std::vector<std::pair<int, std::pair<double, double>>> VertexMoves;
    QStringList InfoLoads;
    bool FailInfoLoad = false;
    bool GroupPending = false;
    bool RouteOn = false;
    int WindowsUpdated = 0;
    int OpersFilled = 0;
    int PaletteUpdates = 0;
    std::vector<double> Angles;
};

// A fixed-size object: a W x H rectangle at its origin, painted as a filled rectangle of its
// border colour (in XOR while XorPaint is on).
class TTestObj : public TSchemObject
{
public:
    explicit TTestObj(TObjType type = obTKam, int w = 10, int h = 10) : W(w), H(h)
    {
        fObjType = type;
        ++Alive;
    }

    TIntRect GetRect() override
    {
        const int l = RoundHalfEven(fXo);
        const int t = RoundHalfEven(fYo);
        return {l, t, l + W, t + H};
    }
    QRegion GetRegion(double sc) override
    {
        const TIntRect r = GetRect();
        return QRegion(QRect(QPoint(RoundHalfEven(r.Left * sc), RoundHalfEven(r.Top * sc)),
            QPoint(RoundHalfEven(r.Right * sc) - 1, RoundHalfEven(r.Bottom * sc) - 1)));
    }
    bool Paint(QPainter& p, float Scale, int HorzPos, int VertPos, const TIntRect&, TObjPaintMode mode) override
    {
        ++Paints;
        LastXor = fXorPaint;
        if (fXorPaint)
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        const TIntRect r = GetRect();
        p.fillRect(
            QRect(QPoint(RoundHalfEven(r.Left * Scale) - HorzPos, RoundHalfEven(r.Top * Scale) - VertPos),
                QPoint(RoundHalfEven(r.Right * Scale) - HorzPos - 1, RoundHalfEven(r.Bottom * Scale) - VertPos - 1)),
            ColorToQColor(fColBorder));
        return true;
    }
    // The row read as every kind begins and ends it.
    class TGateway : public TSchemRowGateway
    {
    public:
        void Load(TSchemObject& obj, TClientDataSet& ds) const override
        {
            auto& o = static_cast<TTestObj&>(obj);
            const int remembered = LoadRowHead(o, ds);
            LoadRowPlace(o, ds);
            LoadRowTail(o, remembered);
        }
    };
    const TSchemRowGateway& RowGateway() const override
    {
        static const TGateway gateway;
        return gateway;
    }

    using TSchemObject::StillLoaded;

    int W;
    int H;
    int Paints = 0;
    bool LastXor = false;
    static inline int Alive = 0;

protected:
    ~TTestObj() override { --Alive; }
};

// A network object with a passport and an information window.
class TInfoObj : public TTestObj, public IObjInfo
{
public:
    using TTestObj::TTestObj;
    void GetInfo() override
    {
        ++Infos;
        if (OnInfo)
            OnInfo();
    }
    void GetHintInfo() override { ++Hints; }
    int Infos = 0;
    int Hints = 0;
    std::function<void()> OnInfo;
};

// A captioned test object for the route.
class TCapObj : public TTestObj, public ICapObject
{
public:
    using TTestObj::TTestObj;
    void SetCaption(const QString& v) override { Cap = v; }
    void SetxCap(double) override {}
    void SetyCap(double) override {}
    void SetCapAngle(qint16) override {}
    QString GetCaption() const override { return Cap; }
    double GetxCap() const override { return 0; }
    double GetyCap() const override { return 0; }
    qint16 GetCapAngle() const override { return 0; }
    QString Cap;
};

// Owns a new object through its creator's reference; KillMe on destruction unless released.
template <typename T> class TOwned
{
public:
    template <typename... A> explicit TOwned(A&&... a) : fP(new T(std::forward<A>(a)...)) {}
    ~TOwned()
    {
        if (fP)
            fP->KillMe();
    }
    TOwned(const TOwned&) = delete;
    TOwned& operator=(const TOwned&) = delete;
    T* operator->() const { return fP; }
    T& operator*() const { return *fP; }
    T* get() const { return fP; }
    T* release() { return std::exchange(fP, nullptr); }

private:
    T* fP;
};
