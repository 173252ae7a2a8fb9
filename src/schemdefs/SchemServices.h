#pragma once

// What the shell and the scheme objects need of the layers above them: the open scheme
// windows, the object arrays and the editing tools. Each higher layer registers its
// implementation in the service registry at start (app/wiring); callers reach them only
// through these interfaces. Without a registration the accessor returns nullptr after one
// warning in the log, and the caller leaves out the step that needed it: nothing crashes.
//
// Everything here runs on the user-interface thread.

#include "platform/core/Color.h"
#include "platform/core/ServiceRegistry.h"
#include "schemdefs/SchemObjTypes.h"

#include <QList>
#include <QString>
#include <Qt>
#include <QtGlobal>

#include <functional>
#include <vector>

class QImage;
class QObject;
class QPainter;
class TClientDataSet;
class TSchemObject;

// The captions a pipe hands to its labels after its passport. With SetSizes false only the
// repair date changes (all networks shown).
struct TPipeLabCaps
{
    bool SetSizes = false;
    QString CapDiam;
    QString CapDlina;
    QString CapDateRem;
};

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
    // Opens the treatment facility menu (DrClearPopMenu) at the mouse cursor with the menu's
    // tag := arrayId. The default does nothing.
    virtual void PopupDrClearMenu(int arrayId);
    // Opens the inlet/outlet menu (UselsPopupMenu, items "Вход" and "Выход") at a client point
    // of the drawing area, waits until it closes and processes the pending window messages;
    // answers the menu's tag (0 dismissed, 1 inlet, 2 outlet) and resets it to 0. Without a
    // menu the answer is 0.
    virtual int PopupUselsMenu(int X, int Y);
    // Sets the tag of the copy-and-paste menu (CopyPasteMenu); a consumer's split sets 0. The
    // default does nothing.
    virtual void SetCopyPasteMenuTag(int tag);
    // Opens the source menu (IstokPopMenu) at the mouse cursor: the menu's tag := arrayId, the
    // tags of its items := tip (the source's server type code, 71 to 74); the four items after
    // the first are visible only when networkItems. The default logs that there is no menu.
    virtual void PopupIstokMenu(int arrayId, int tip, bool networkItems);
    // The pipe menu (PipePopMenu: results, accident) at the mouse cursor with the menu's tag
    // := arrayId, when the window has one (HasPipeMenu). The defaults: none, nothing.
    virtual bool HasPipeMenu() { return false; }
    virtual void PopupPipeMenu(int arrayId) { (void)arrayId; }
    // The text caret of the drawing area, for the text being typed: made w x h pixels and
    // shown, moved to a client point, hidden. The defaults do nothing.
    virtual void ShowTextCaret(int w, int h);
    virtual void SetTextCaretPos(int X, int Y);
    virtual void HideTextCaret();
    // The measuring panel of the ruler (MeasLinePanel) shown or hidden. The default does
    // nothing.
    virtual void SetMeasurePanelVisible(bool visible);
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
    // The object that a line end at a scheme point (whole units) is bound to (FindUselAt): the
    // id text is emptied and the index set to -1, then the first hit in the given order sets
    // the id text, the server type code and the array index. Nothing found leaves the code as
    // it was. The default finds nothing.
    virtual void FindUselAt(int X, int Y, int& tip, QString& idText, int network, int& index);
    // The object at an array index of the kind's array; nullptr outside it (the default).
    virtual TSchemObject* ObjectAt(TObjType type, int index);
    // The first object of the kind's array that belongs to the contour: its array index, and
    // its id in id; -1 when there is none (the default).
    virtual int FirstInKontur(TObjType type, int kontur, int& id);
    // Unselects every object of every array (UnSelectAll). The default does nothing.
    virtual void UnSelectAll();
    // Selects the objects that the rows of the data set list ("Tip", "Id") and refreshes the
    // scheme windows (SelectFromDataset). The default does nothing.
    virtual void SelectFromDataset(TClientDataSet& ds);
    // The pipe labels of a pipe on its network take the pipe's new captions: each is erased,
    // given the texts, laid out again (UpdateLine) and painted. The default does nothing.
    virtual void RefreshPipeLabels(int pipeId, int network, const TPipeLabCaps& caps);
    // Reloads from the server the valve marks of the pipes joined at the chamber (directly or
    // through a valve standing in it) and repaints those pipes. The default does nothing.
    virtual void LoadPipeValves(int chamberId);
    // Appends a new object of the kind to its array (the array's Add with -1: the class's
    // defaults, id -1, the next drawing order) and returns it; the caller sets its id and loads
    // it. The default, and a kind without an array, give nullptr.
    virtual TSchemObject* AddObject(TObjType type);
    // Removes the object of the kind with that id from its array (GetIndexById, then Del);
    // false when no such object is loaded (the default).
    virtual bool RemoveObject(TObjType type, int id);
    // Selects the object at an array index of the kind's array (and rebuilds that array's
    // operation buffer); false when there is none (the default).
    virtual bool SelectAt(TObjType type, int index);
    // Selects the first object of the kind with that id (SelectById); false when none is
    // loaded (the default).
    virtual bool SelectById(TObjType type, int id);
    // Clears the route marks of every object (the piezometric route is emptied). The default
    // does nothing.
    virtual void ClearRouteMarks();
};

// Goes up whenever an object may have changed its place on the scheme or its array: an
// object is created or destroyed, erased for a change, moved with its line ends or reloaded.
// Caches of object positions (the arrays' spatial index) compare it.
quint64 SchemGeometryStamp();
// obj: the object concerned and arrayIndex its place in its array when known, so that the
// caches can follow that one object; nullptr: anything may have changed.
void NoteSchemGeometryChange(const void* obj = nullptr, int arrayIndex = -1);
struct TSchemGeometryNote
{
    const void* Obj;
    int ArrayIndex;
};
// The objects noted after stamp, oldest first (an object may repeat); false when the notes
// since then are no longer all kept (too many, or one without an object): rebuild then.
bool SchemGeometryNotesSince(quint64 stamp, std::vector<TSchemGeometryNote>& out);
// While one is held, the notes are not kept one by one (objects may then be read on several
// threads at once, as a load fills its arrays); the last one let go notes that anything may
// have changed. Taken and let go on the main thread.
class TSchemGeometryNotesHeld
{
public:
    TSchemGeometryNotesHeld();
    ~TSchemGeometryNotesHeld();
    TSchemGeometryNotesHeld(const TSchemGeometryNotesHeld&) = delete;
    TSchemGeometryNotesHeld& operator=(const TSchemGeometryNotesHeld&) = delete;
};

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
    // The text of the main window's outdoor temperature edit (TempEdit); empty by default.
    virtual QString TempEditText();
    // The editor palette ends the edit of its current object: its pending operations end
    // (KillOpers), its move button is pressed, its save and cancel commands are disabled and
    // it refreshes its status. The default does nothing.
    virtual void PaletteEndObjectEdit();
    // -- what the scheme window's mouse and keys ask of the palette ------------------------
    // The new-object tools that Ctrl+A, Ctrl+D and Ctrl+S choose.
    enum class TNewTool { Pipe, Consumer, SectionLabel };
    // The palette's cancel button is enabled (an object is being edited). Default: false.
    virtual bool PaletteCancelBtnEnabled();
    // Chooses the new-object tool as its tool buttons do (the group button down and clicked,
    // then the tool's button); for the section label nothing while the new-pipe button is
    // down. The default does nothing.
    virtual void PaletteChooseNewTool(TNewTool tool);
    // The palette's save ("Зафиксировать изменения") and cancel ("Отменить") commands:
    // enabled, and executed. Defaults: disabled, nothing.
    virtual bool PaletteSaveObjEnabled();
    virtual void PaletteSaveObj();
    virtual bool PaletteCancelObjEnabled();
    virtual void PaletteCancelObj();
    // The palette's add-vertex-at-the-end button goes down. The default does nothing.
    virtual void PaletteAddPointEDown();
    // Stores the outline of the consumer at that array index as a geometric configuration
    // (AddPolyGeom). The default does nothing.
    virtual void PaletteAddPolyGeom(int consumerIndex);
    // The line tool's settings for a new line or polygon: width, pen and brush colours, line
    // type. Defaults: 1, black, white, 0.
    struct TNewLineParams
    {
        int Tol = 1;
        TColor Border = 0;
        TColor Bgnd = 0xFFFFFF;
        int LineType = 0;
    };
    virtual TNewLineParams PaletteNewLineParams();
    // The text tool's font for a new text: name, height in scheme units, colour, styles.
    // Defaults: "Arial", 60, black, no style.
    struct TNewTextParams
    {
        QString FontName = QStringLiteral("Arial");
        int FontHeight = 60;
        TColor FontColor = 0;
        bool Bold = false;
        bool Italic = false;
        bool Underline = false;
    };
    virtual TNewTextParams PaletteNewTextParams();
    // The palette's font controls (FontNameEdit, FontHeightEdit, ColFontShape, BoldBtn,
    // ItalicBtn, UndBtn) show the font of the text being edited. The default does nothing.
    struct TTextFont
    {
        QString Name;
        int Height = 0;
        TColor Color = 0;
        bool Bold = false;
        bool Italic = false;
        bool Underline = false;
    };
    virtual void PaletteShowTextFont(const TTextFont& font);
    // Enables or disables the palette's save command (acSaveObj). The default does nothing.
    virtual void PaletteSetSaveObjEnabled(bool enabled);
    // The main window's "Подложка -> Схема" action: its state, and switching it. Defaults: off,
    // nothing.
    virtual bool BgndToSchemeOn();
    virtual void SetBgndToSchemeOn(bool on);
    // The palette goes on adding points at the end of the new pipe: when its section tool
    // button is up, that button and then the add-point-at-end button go down and are clicked;
    // else, when its new-section button is up, only the add-point-at-end button. The default
    // does nothing.
    virtual void PaletteContinuePipeAtEnd();
};
