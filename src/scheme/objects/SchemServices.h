#pragma once

// What the scheme objects need of the layers above them: the open scheme windows, the
// object arrays and the editing tools. Each higher layer registers its implementation at
// start (app/main.cpp wires them); the objects reach them only through these interfaces.
// Without a registration the accessor returns nullptr after one warning in the log, and the
// object leaves out the step that needed it: nothing crashes.
//
// Everything here runs on the user-interface thread.

#include "scheme/objects/SchemObjTypes.h"

#include <QList>
#include <QString>
#include <Qt>

#include <functional>

class QImage;
class QObject;
class QPainter;
class TSchemObject;

// ---------------------------------------------------------------------------------------
// One open scheme window as the objects see it. Coordinates: scheme units times the zoom
// factor give scheme pixels; minus the scroll positions they give client pixels of the
// drawing area.

class ISchemWindow
{
public:
    virtual ~ISchemWindow() = default;

    // The window's own object. Markers and other short-lived helpers become its children,
    // so that they die with the window.
    virtual QObject* WindowObject() = 0;

    // Zoom in percent (5 to 500).
    virtual int Scale() const = 0;
    // Sets the zoom (5 to 500; other values change nothing). Windows without a zoom of their
    // own ignore it.
    virtual void SetScale(int value) { (void)value; }
    // Zoom as a factor: Scale / 100.
    virtual float dScale() const = 0;
    // Scroll positions of the drawing area, in scheme pixels.
    virtual int HorzPos() const = 0;
    virtual int VertPos() const = 0;
    // The clip rectangle of the paint in progress; outside a paint, the client area of the
    // drawing area. Client pixels.
    virtual TIntRect ClipR() const = 0;

    // Marks an area (client pixels) for repainting from the scheme: on the next paint the
    // window draws the background (when erase) and every object over it into its back buffer.
    virtual void Invalidate(const TIntRect& r, bool erase) = 0;
    // Repaints the invalid area at once (the scroll box's Update).
    virtual void UpdateNow() = 0;

    // The window's back buffer (32-bit, client pixels), from which its paint events copy;
    // nullptr while it has none. What is drawn "at once" is drawn here, and XOR drawing
    // (QPainter::RasterOp_SourceXorDestination) keeps its meaning on it.
    virtual QImage* BackBuffer() = 0;
    // Shows an area of the back buffer on the screen (after drawing into it directly).
    virtual void ShowArea(const TIntRect& r) = 0;

    // Font resolution of the window (pixels per inch), for caption sizes.
    virtual int FontDpi() const = 0;

    // Cursor of the drawing area.
    virtual void SetCursor(Qt::CursorShape shape) = 0;

    // The consumer's split line of the current mouse operation: the press point and the last
    // end of the line (fXpos, fYpos, fXposOld, fYposOld), client pixels; objects read and set
    // them.
    struct TDevideLine
    {
        int fXpos = 0;
        int fYpos = 0;
        int fXposOld = 0;
        int fYposOld = 0;
    };
    virtual TDevideLine& DevideLine() = 0;
    // Draws the split line between two client points in XOR, so that a second call with the
    // same ends erases it.
    virtual void DrawDevideLine(int X1, int Y1, int X2, int Y2) = 0;
    // Opens the drawing-order menu (zBufPopup) at the mouse cursor: the menu's tag := arrayId,
    // the tags of its first two items := type.
    virtual void PopupZBufMenu(int arrayId, TObjType type) = 0;
};

// Draws into a window's back buffer at once, clipped to its clip rectangle, and shows that
// area. Nothing happens for a null window or a window without a back buffer.
void PaintIntoWindow(ISchemWindow* window, const std::function<void(QPainter&)>& draw);

// ---------------------------------------------------------------------------------------
// The scheme windows and the layer state (scheme window and layers).

class ISchemWindows
{
public:
    virtual ~ISchemWindows() = default;
    // Every open scheme window, in no particular order. A window that is closing is no longer
    // listed.
    virtual QList<ISchemWindow*> OpenWindows() = 0;
    // The current scheme window (SchemForm); nullptr when none is open.
    virtual ISchemWindow* SchemForm() = 0;
    // Repaints every scheme window (the main window's UpdateSchemWindows).
    virtual void UpdateSchemWindows() = 0;
    // The layer is in VisibleLayers.
    virtual bool IsLayerVisible(int layerId) = 0;
    // The layer is in UnlockedLayers.
    virtual bool IsLayerUnlocked(int layerId) = 0;
};

void SetSchemWindowsService(ISchemWindows* service);
// The registered service; nullptr (after one warning) when none is registered.
ISchemWindows* SchemWindowsService();

// ---------------------------------------------------------------------------------------
// The object arrays (object arrays and scheme loading).

class ISchemArrays
{
public:
    virtual ~ISchemArrays() = default;
    // The loaded object of that type and id, or nullptr. Code that showed a modal dialog finds
    // its object again through this instead of trusting a pointer kept across the dialog.
    virtual TSchemObject* FindObject(TObjType type, int id) = 0;
    // Empties the operation buffers of every array and refills them from the selection.
    virtual void FillOpersAll() = 0;
    // Reloads the geometry of the listed objects from the server; ids as "(12,40,41)". Throws
    // on failure.
    virtual void LoadObjectsInfo(const QString& ids) = 0;
    // Repaints the scroll box of every open scheme window at once.
    virtual void RefreshSchemForms() = 0;
    // The pipe and channel ends bound to the node: every pipe whose start or end node, taken
    // as an absolute value, is the node's id (obTruba, vertex 0 or its last vertex), then every
    // channel likewise (obKanal).
    virtual TDependsArr FindDepends(const TSchemObject& node) = 0;
    // The line of a dependent entry as a scheme object (never nullptr for an entry that
    // FindDepends gave).
    virtual TSchemObject* DependLine(const TDepend& d) = 0;
    // Moves the bound vertex of the entry's line by (dX, dY) scheme units, without repainting.
    virtual void MoveDependVertex(const TDepend& d, double dX, double dY) = 0;
    // A snapping point for a vertex of the object at arrayIndex of that type near (X, Y)
    // (absolute scheme units): true with the point in outX, outY (FindNearObject).
    virtual bool FindNearObject(TObjType type, int arrayIndex, float& outX, float& outY, float X, float Y) = 0;
    // Empties every object array (the exit). The default does nothing.
    virtual void ClearAllArrays() {}
};

void SetSchemArraysService(ISchemArrays* service);
ISchemArrays* SchemArraysService();

// ---------------------------------------------------------------------------------------
// The editing tools: the editor palette, the group-operations window, the element JSON text
// of the group operations, and the main window's route-building command.

class ISchemEditorTools
{
public:
    virtual ~ISchemEditorTools() = default;
    // The editor palette refreshes its controls from the editor state (UpdateStatus).
    virtual void PaletteUpdateStatus() = 0;
    // The palette's angle edit shows the angle.
    virtual void PaletteShowAngle(double angle) = 0;
    // The palette's caption edits show the caption offsets.
    virtual void PaletteShowCaptionOffsets(int xCap, int yCap) = 0;
    // Panel 2 of the main window's status bar (the angle while rotating, a line's length).
    virtual void SetStatusPanel2(const QString& text) = 0;
    // The group-operations window's save/cancel panel is enabled: group operations wait to be
    // saved or cancelled.
    virtual bool GroupOperationsPending() = 0;
    // The element JSON text of the dependents' lines for SaveElements; empty when there is
    // nothing to send.
    virtual QString ElemsToJson(const TDependsArr& depends) = 0;
    // The main window's route-building command is switched on.
    virtual bool RouteBuildingOn() = 0;
};

void SetSchemEditorToolsService(ISchemEditorTools* service);
ISchemEditorTools* SchemEditorToolsService();
