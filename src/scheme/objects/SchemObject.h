#pragma once

// TSchemObject: the base of everything drawn on a network scheme. It holds what every object
// has (server id, contour, layer, network, origin, angle, drawing order, colours, state
// flags), handles the mouse messages of a scheme window by editor mode, deletes and cancels
// objects on the server, tests hits and visibility, and erases and repaints an object in
// every open scheme window. Descendants add the geometry (a vertex list or a fixed size), a
// caption, and each leaf class its own painting and passport. The rows are read and written
// by the gateway of each kind (RowGateway.h), not by the objects.
//
// Objects are reference counted: the constructor takes the first reference for the creator
// (in practice the object array); KillMe gives it back; the object is freed with its last
// reference. Code that must keep an object alive across a call that may release it holds a
// TObjRef.
//
// Everything here runs on the user-interface thread.

#include "platform/core/Color.h"
#include "platform/remote/RemoteValue.h"
#include "schemdefs/SchemObjTypes.h"
#include "schemdefs/SchemServices.h"
#include "scheme/objects/SideFields.h"

#include <QRegion>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <utility>

class QPainter;
class TClientDataSet;
class TSchemRowGateway;

// The row gateway of one kind (RowGateway.h); each kind specializes it beside its row code.
template <class TKind> class TKindRowGateway;

// The members of a class with a row gateway of its own: the gateway, and its access to the
// members it reads and writes.
#define VD_ROW_GATEWAY                                                                                                 \
    const TSchemRowGateway& RowGateway() const override;                                                               \
    VD_ROW_GATEWAY_ACCESS
// The access alone, for a class whose kinds' gateways share code.
#define VD_ROW_GATEWAY_ACCESS template <class> friend class TKindRowGateway

// ---------------------------------------------------------------------------------------
// Mouse messages as a scheme window hands them to the objects (through the arrays).

enum class TMouseMsg : quint16 {
    Null = 0, // handled: later objects ignore it
    MouseMove = 0x0200,
    LButtonDown = 0x0201,
    LButtonUp = 0x0202,
    LButtonDblClk = 0x0203,
    RButtonDown = 0x0204,
    RButtonUp = 0x0205,
    RButtonDblClk = 0x0206,
};

// Key-state values of WParam: the buttons held and the modifier keys. Left alone is 1, left
// with Shift 5, left with Ctrl 9, right with Ctrl 10.
enum : quint32 {
    MK_LBUTTON = 0x0001,
    MK_RBUTTON = 0x0002,
    MK_SHIFT = 0x0004,
    MK_CONTROL = 0x0008,
    MK_MBUTTON = 0x0010,
};

// The key-state value of Qt buttons and modifiers.
quint32 KeyStateFromQt(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

struct TObjMessage
{
    TMouseMsg Msg = TMouseMsg::Null;
    quint32 WParam = 0; // key state (MK_*)
    int X = 0; // client pixels of the drawing area, signed
    int Y = 0;
    int Result = 0; // above 0: handled

    // X and Y packed as the message's LParam: low 16 bits X, high 16 bits Y.
    qint32 LParam() const;
    // X and Y from a packed LParam, each as a signed 16-bit value.
    static void SplitLParam(qint32 lParam, int& x, int& y);
};

// ---------------------------------------------------------------------------------------

// A silent abort: a failure that stops a save, carrying the message the save shows itself.
class ESchemSaveAbort
{
public:
    explicit ESchemSaveAbort(QString message) : fMessage(std::move(message)) {}
    const QString& Message() const { return fMessage; }

private:
    QString fMessage;
};

// An array whose elements' positions (ArrayId) are owed a renumbering after an erase.
class IStaleArrayIds
{
public:
    // Renumbers the elements; the array leaves the list of owing arrays.
    virtual void SettleArrayIds() = 0;
    // The position of o, which keeps the position stored, when the array holds it; else -1.
    virtual int CurrentArrayId(const TSchemObject& o, int stored) const = 0;

protected:
    ~IStaleArrayIds() = default;
};

// Whether a scheme rectangle, scaled by the zoom factor, shifted by the scroll positions and
// rounded side by side, meets the clip rectangle (edges included): the view test of an object
// with that rectangle.
bool ScreenRectMeets(const TIntRect& r, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR);

// Lists the array as owing its positions until it settles them (NoteArrayIdsSettled);
// meanwhile a read of a position asks the owing arrays.
void NoteArrayIdsStale(IStaleArrayIds& array);
void NoteArrayIdsSettled(IStaleArrayIds& array);
void SettleArrayIds();
extern bool gArrayIdsStale;
inline bool StaleArrayIds()
{
    return gArrayIdsStale;
}

class TSchemObject
{
public:
    TSchemObject();
    TSchemObject(const TSchemObject&) = delete;
    TSchemObject& operator=(const TSchemObject&) = delete;

    // A loaded town holds a million objects of a few sizes: they come from size-class pools,
    // which saves the general heap's per-block overhead and its search on every load.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);
    // While on (a load), the pools keep a few megabytes of memory touched ahead of the objects
    // on a thread of their own; off gives back what was not taken.
    static void PoolRunsAhead(bool on);

    // Reference counting. A new object holds one reference, its creator's.
    void AddRef();
    void Release();
    int RefCount() const { return fRefCount; }

    // Editor state's current index := -1, then the creator's reference is released.
    void KillMe();

    // -- properties ----------------------------------------------------------------------
    int Id() const { return fId; }
    void SetId(int v) { fId = v; }
    int IdKontur() const { return fIdKontur; }
    void SetIdKontur(int v) { fIdKontur = v; }
    int IdLayer() const { return fIdLayer; }
    void SetIdLayer(int v) { fIdLayer = v; }
    int IdNetwork() const { return fIdNetwork; }
    void SetIdNetwork(int v) { fIdNetwork = v; }
    int Priznak() const { return fPriznak; }
    void SetPriznak(int v) { fPriznak = v; }
    float Xo() const { return fXo; }
    void SetXo(float v) { fXo = v; }
    float Yo() const { return fYo; }
    void SetYo(float v) { fYo = v; }
    // The element's position in its array. An array that took an element out of its middle
    // leaves the later positions to be renumbered at the first read, not at the erase.
    int ArrayId() const
    {
        if (StaleArrayIds()) [[unlikely]]
            return OwedArrayId();
        return fArrayId;
    }
    void SetArrayId(int v) { fArrayId = v; }
    int zBuf() const { return fzBuf; }
    void SetzBuf(int v) { fzBuf = v; }
    const QString& MUID() const;
    void SetMUID(const QString& v);
    TColor ColBorder() const { return fColBorder; }
    void SetColBorder(TColor v) { fColBorder = v; }
    TColor ColBgnd() const { return fColBgnd; }
    void SetColBgnd(TColor v) { fColBgnd = v; }
    TColor ColEditBorder() const { return fColEditBorder; }
    TColor ColEditBgnd() const { return fColEditBgnd; }
    bool OnWay() const { return fOnWay; }
    void SetOnWay(bool v) { fOnWay = v; }
    // Painting allowed; the scheme window's paint skips an object while it is off.
    bool CanPaint() const { return fCanPaint; }
    void SetCanPaint(bool v) { fCanPaint = v; }
    bool IsReady() const { return fIsReady; }
    void SetIsReady(bool v) { fIsReady = v; }
    bool XorPaint() const { return fXorPaint; }
    TObjType ObjType() const { return fObjType; }
    TObjMode ObjMode() const { return fObjMode; }
    double Angle() const { return fAngle; }
    bool InEdit() const { return fInEdit; }
    bool IsSelected() const { return fIsSelected; }
    // Selected, and painted so: not when printing with the setting that leaves selection out.
    bool ShowsSelection(TObjPaintMode mode) const;
    bool IsDeleted() const { return fIsDeleted; }
    // The line ends bound to this object while it is edited.
    const TDependsArr& depends() const;

    // -- virtual operations --------------------------------------------------------------
    // Stores the angle (above 360 less 360, below -360 plus 360, once), erasing and
    // repainting the object.
    virtual void SetAngle(double Value);
    // Stores InEdit and rebuilds the dependents.
    virtual void SetInEdit(bool Value);
    // Not ready: always in view; else the scaled rectangle, shifted by the scroll positions,
    // meets the clip rectangle.
    virtual bool IsInView(int HorzPos, int VertPos, const TIntRect& ClipR, float Scale);
    // Invalidates the object's screen rectangle (widened by 2 pixels) on the window.
    virtual void InvalidateOnForm(ISchemWindow* Form);
    // When changed: erase, store, repaint.
    virtual void SetObjMode(TObjMode Value);
    virtual void DoLButtonDown(ISchemWindow* Sender, TObjMessage Message);
    virtual void DoLButtonUp(ISchemWindow* Sender);
    virtual void DoRButtonDown(ISchemWindow* Sender, TObjMessage& Message);
    virtual void DoRButtonUp(ISchemWindow* Sender, TObjMessage& Message);
    virtual void DoMouseMove(ISchemWindow* Sender, TObjMessage Message);
    // Dotted XOR frame around the unscaled rectangle.
    virtual void DrawSelFrame(ISchemWindow* Form);
    // Arrow keys and A, D, W, S move the object by Param scheme units.
    virtual void KeyPress(ISchemWindow* Sender, quint16 Key, float Param);
    // Adds a vertex at a press (line classes). The base, and so every fixed-size object,
    // does nothing.
    virtual void AddVertex(ISchemWindow* Sender, float X, float Y, quint8 Tip);
    // Deletes the object on the server, asking first when NeedConfirm; true when it was
    // deleted now. The object stays in its array, marked deleted.
    virtual bool DeleteObj(bool NeedConfirm);
    // The gateway that reads and writes the object's row (RowGateway.h): its kind's. The
    // base's reads only the origin of a row and saves only the dependents' geometry.
    virtual const TSchemRowGateway& RowGateway() const;
    // Scales the origin about a point.
    virtual void ScaleObjLeftPoint(float sX, float sY, TRealPoint LeftPoint);
    // Drops the edits and reloads the object from the server. CanPaint stays off.
    virtual void Cancel();
    // The mouse dispatch by editor mode; true when the message concerned the object.
    virtual bool MessageHandler(ISchemWindow* Sender, TObjMessage& Message);
    // The origin.
    virtual TRealPoint LeftPoint();
    // Layer visible and (always-visible type or the active network's object).
    virtual bool IsVisible();
    // Its layer is visible, whatever the network.
    bool IsLayerVisible() const;
    // Paints the object; Scale is the zoom factor, HorzPos and VertPos are subtracted after
    // scaling. A leaf paints in XOR (RasterOp_SourceXorDestination) while XorPaint is on.
    // Consumers, nodes, pipes and channels leave the pen and brush they drew with on the painter
    // (PaintState.h): a run of objects on one painter is bracketed by save and restore.
    virtual bool Paint(
        QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR, TObjPaintMode ObjPaintMode) = 0;
    // Both corners of GetRect lie in R (scheme units, edges included).
    virtual bool InSelectionRect(const TIntRect& R);
    // The object's rectangle in scheme units, rounded.
    virtual TIntRect GetRect() = 0;
    // The object's region in pixels of the zoom factor sc (unscrolled).
    virtual QRegion GetRegion(double sc) = 0;
    // The point lies in GetRect scaled by Scale / 100 (right and bottom edges excluded).
    virtual bool HitTest(int X, int Y, int Scale);

    // -- hooks of the line classes (the polyline class overrides them) ---------------------
    // The vertices are shown and can be picked.
    virtual bool HasVisibleVertices() const { return false; }
    // Index of the vertex under a client point, -1 none.
    virtual int InVertex(ISchemWindow* Sender, int X, int Y) { return -1; }
    // Pipes and channels split themselves at a press of the split operation (their Devide
    // with the press's LParam, the code of the element to insert and -1 for the others).
    virtual void DevideByPress(ISchemWindow* Sender, qint32 LParam, int lTip) {}

    // -- public operations ---------------------------------------------------------------
    // Starts the found-object marker around GetRect on the window.
    void ShowMe(ISchemWindow* Sender);
    // InvalidateOnForm on Sender; with nullptr on every open scheme window.
    void ClearPlace(ISchemWindow* Sender);
    // Paints the object at once in every open scheme window except Sender (opmScreen).
    void PaintAllWindows(ISchemWindow* Sender);
    // For every open window except Sender: invalidate the object (painting off meanwhile)
    // and repaint the invalid area at once.
    void UpdateAllWindows(ISchemWindow* Sender);
    // Redraws the object around what a passport saved: painting off and the object's place
    // cleared in every window while change runs, then painted in every window.
    void RedrawAround(const std::function<void()>& change);
    // Erase, move the origin, repaint.
    void OffsetObj(float X, float Y);
    // Moves the origin without repainting and drags the bound line ends along.
    void MoveWithDepends(double dX, double dY);
    // A colour argument of 0 or more replaces that colour; a negative one leaves it.
    void UpdateColors(TColor Border, TColor Bgnd, TColor EDITBorder, TColor EDITBgnd);
    // True when the object's layer is unlocked, that is when the object may be edited (the
    // name reads the other way).
    bool IsLocked();
    // Stores a selection only for a visible object; an unselection always.
    void SetIsSelected(bool Value);
    // The object lies wholly inside the area: Priznak := the area's id and true; else
    // Priznak 0 and false.
    bool GetPriznak(TSchemObject& _Area);
    // The server type code.
    int GetTip() const;
    // Adds the object to the piezometric route or takes it off.
    void ToggleOnWay();
    // The route flag: a red pennant on a pole standing on (X, Y).
    static void DrawWayFlag(QPainter& Cnv, double X, double Y);
    // Sends the dependents' geometry to the server.
    void SaveDepends();

    // The server's DoQuery (var id, var second, contour, tip, code) on the data module's
    // connection; the contour goes by value or as TArg::Ref, as the caller's class does. Throws
    // as any server call does.
    static void DoQuery(int& id, int& second, const TArg& kontur, int tip, int code);

protected:
    virtual ~TSchemObject();

    // Erase: CanPaint off and ClearPlace (nil). Repaint: CanPaint on and PaintAllWindows (nil).
    void Erase();
    void Repaint();
    // Paints the object at once on one window with its zoom, scroll positions and clip
    // rectangle, in the screen mode.
    void PaintOnWindow(ISchemWindow* Form);
    // Takes the object off Sender's image at once: its place cleared with painting held off,
    // then the window updated before painting is allowed again.
    void ClearPlaceNow(ISchemWindow* Sender);
    // An angle beyond a full turn either way brought back by one turn.
    static double WrappedAngle(double Value);
    // A mouse drag of (dx, dy) window pixels at scale s percent moves the object with its
    // bound line ends: both ways with the left button, else only across with Shift, else only down.
    void DragWithDepends(double dx, double dy, double s, bool left, bool shift);

    // Cancel's reload of the dependents' geometry.
    void CancelDepends();
    // Rebuilds the dependents (FindDepends).
    void FindDepends();
    TDependsArr& MutableDepends();

    // The object is still the one its array holds under its id and not deleted: used after a
    // modal dialog instead of trusting the pointer kept across it.
    bool StillLoaded() const;

    // The position while arrays owe their elements a renumbering.
    int OwedArrayId() const;
    // Takes the editor's position as its own, the owing arrays renumbered first.
    void TakeArrayIdNow(int v);

    // Ordered by size so that a million loaded objects waste no padding; the small fields
    // come last, so that a derived class's first small fields fill the room after them.
    int fId = -1;
    int fIdKontur = -1;
    int fIdLayer = 0;
    float fXo = 0;
    float fYo = 0;
    int fArrayId = -1;
    int fzBuf = 100000;
    int fIdNetwork = 0;
    int fPriznak = 0;

private:
    int fRefCount = 1;

protected:
    TColor fColBorder = 0;
    TColor fColBgnd = 0;
    TColor fColEditBorder = 0;
    TColor fColEditBgnd = 0;
    double fAngle = 0;

private:
    friend class TSchemRowGateway;
    // The view a passport request is given asks whether the object is still loaded.
    template <class> friend class TPassportObject;

    // What few objects carry: a MUID, and the dependents of an object being edited. Kept
    // beside the objects (fHasRare), made on demand and dropped when neither is left.
    struct TRareFields;
    using TRareTable = TSideFields<TSchemObject, TRareFields>;
    TRareFields& Rare();
    void DropRareIfEmpty();

protected:
    TObjType fObjType = obNil;
    TObjMode fObjMode = omMove;
    bool fXorPaint : 1 = false;
    bool fInEdit : 1 = false;
    bool fCanPaint : 1 = true;
    bool fIsDeleted : 1 = false;
    bool fIsReady : 1 = false;
    bool fIsSelected : 1 = false;
    bool fOnWay : 1 = false;

private:
    bool fHasRare : 1 = false;
};

// A counted reference to a scheme object.
class TObjRef
{
public:
    TObjRef() = default;
    explicit TObjRef(TSchemObject* p) : fP(p)
    {
        if (fP)
            fP->AddRef();
    }
    TObjRef(const TObjRef& o) : TObjRef(o.fP) {}
    TObjRef& operator=(const TObjRef& o)
    {
        TObjRef tmp(o);
        std::swap(fP, tmp.fP);
        return *this;
    }
    ~TObjRef()
    {
        if (fP)
            fP->Release();
    }
    TSchemObject* get() const { return fP; }
    TSchemObject* operator->() const { return fP; }
    explicit operator bool() const { return fP != nullptr; }

private:
    TSchemObject* fP = nullptr;
};
