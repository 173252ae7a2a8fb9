#pragma once

// TSchemForm: the scheme window. It shows the objects of the scheme arrays over the
// underlays, with optional rulers and grid, at a zoom of 5 to 500 percent; owns the mapping
// between window pixels and scheme units; paints through a back buffer; brings objects into
// view with the found-object marker; and routes every mouse and key message of its drawing
// area by the editor mode (SchemFormTools.cpp).
//
// Coordinates: with H and V the scroll positions, the window point (x, y) is the scheme point
// ((H + x) * 100 / Scale, (V + y) * 100 / Scale), and the scheme point (X, Y) is the window
// point (X * dScale - H, Y * dScale - V).
//
// Painting: the window keeps a 32-bit image of its drawing area. Invalidate marks an area to
// be drawn again from the scheme; the paint event draws the marked area into the image and
// copies it to the screen. XOR feedback (rubber frame, split line, marker) is drawn straight
// into the image and shown with ShowArea, so drawing it twice restores the picture.
//
// User-interface thread only.

#include "scheme/objects/SchemObject.h"
#include "schemdefs/SchemServices.h"
#include "shell/SchemWindowService.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QPaintEvent;
class QSlider;
class QWheelEvent;
class QMouseEvent;
class QKeyEvent;
class QTimer;
class TTextObject;
class TSchemForm;
class TMeasLinePanel;
class TSchemMenus;

// What the scheme window needs of the main window and of the tools around it (underlays,
// measuring line, bookmarks, navigator, layers). The program registers one
// implementation; without one each hook does what its default says (mostly nothing), after
// one warning in the log.
class ISchemFormHost
{
public:
    virtual ~ISchemFormHost() = default;

    // The main window's pan command ("Перемещение схемы"): checked, and executed (toggles).
    virtual bool MoveScreenChecked();
    virtual void ExecuteMoveScreen();
    // The main window's command that switches between the information and editor modes.
    virtual void ExecuteChangeMode();
    // A panel of the main window's status bar: its text and, when width >= 0, its width.
    virtual void SetStatusPanel(int index, const QString& text, int width);
    // The main window's zoom edit and up-down show the zoom, without calling back SetScale.
    virtual void ShowZoom(int scale);
    // The program's help, contents page.
    virtual void ShowHelpContents();

    // Layers: visible and unlocked. Default: every layer.
    virtual bool IsLayerVisible(int layerId);
    virtual bool IsLayerUnlocked(int layerId);

    // Bookmarks 0 to 9.
    virtual bool HotPointIsSet(int n);
    virtual void SetHotPoint(int n, int horzPos, int vertPos, int scale);
    virtual void GoToHotPoint(int n);

    // The raster and then the vector underlay paint themselves into the window's image.
    virtual void PaintUnderlays(TSchemForm& form, QPainter& cnv);
    // The underlay objects (lists 0 to 10), while ParamSet.Bgnd.Vector is on.
    virtual void PaintUnderlayObjects(TSchemForm& form, QPainter& cnv);
    // The measuring line, while the ruler is on.
    virtual void PaintMeasureLine(TSchemForm& form, QPainter& cnv);
    // A mouse message for the measuring line, while the ruler is on.
    virtual void MeasureLineMessage(TSchemForm& form, TObjMessage& msg);

    // Raster underlay editing: a press in the underlay-editing mode (left: pick the cell and
    // file to edit; right: its menu); a Ctrl drag by (dX, dY) scheme units; the left release
    // (origin rounded); the zoom changed; Ctrl with the wheel (+1 up, -1 down) answers true
    // when it changed the picked file's scale, false when it did not (the view scrolls then).
    virtual void UnderlayPress(TSchemForm& form, const TObjMessage& msg);
    virtual void UnderlayDrag(TSchemForm& form, float dX, float dY);
    virtual void UnderlayRelease(TSchemForm& form);
    virtual void UnderlayZoomChanged(int scale);
    virtual bool UnderlayWheelScale(TSchemForm& form, int direction);
    // One of the underlay adjustment panels is visible (bookmark keys are off then).
    virtual bool UnderlayPanelVisible(TSchemForm& form);

    // The navigator of this window follows its view.
    virtual void UpdateNavigation(TSchemForm& form);
};

// The host registered in the service registry, or a default one that does nothing (after one
// warning).
ISchemFormHost& SchemFormHost();

// The editor command (and every key that reaches the editor) is enabled: full access to
// "fn_Edit" and not a read-only session.
bool EditorCommandEnabled();

// The drawing area: a scroll area whose viewport the window paints and whose messages the
// window routes.
class TSchemBox : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit TSchemBox(TSchemForm* form);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* e) override;
    bool event(QEvent* e) override;

private:
    TSchemForm* fForm;
};

// A ruler: paints through the window.
class TRulerBox : public QWidget
{
public:
    TRulerBox(TSchemForm* form, bool horizontal);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    TSchemForm* fForm;
    bool fHorizontal;
};

class TSchemForm : public QWidget, public ISchemWindow
{
    Q_OBJECT
    friend class TSchemBox;

public:
    static constexpr int MinScale = 5;
    static constexpr int MaxScale = 500;
    static constexpr int ScrollIncrement = 5;
    static inline const QString ViewSection = QStringLiteral("View");

    explicit TSchemForm(QWidget* parent = nullptr);
    ~TSchemForm() override;

    // -- controls ------------------------------------------------------------------------
    TRulerBox* HorzBox = nullptr;
    TRulerBox* VertBox = nullptr;
    TSchemBox* SBox = nullptr;
    // The ruler's panel above the drawing area, shown while the ruler is on.
    TMeasLinePanel* MeasLinePanel = nullptr;

    // -- underlay adjustment panels (SchemFormPanels.cpp) ---------------------------------
    // The raster panel moves the picked image in its cell and scales it; the vector panel
    // moves and scales the current drawing. Both sit at the bottom, hidden until their
    // underlay's editing shows them.
    QWidget* RastrEditPanel = nullptr;
    QLabel* RastrCellLabel = nullptr;
    QSlider* XTrackBar = nullptr; // tag 0
    QSlider* YTrackBar = nullptr; // tag 1
    QSlider* STrackBar = nullptr; // tag 2: scale x 1000
    QLineEdit* XTrackEdit = nullptr;
    QLineEdit* YTrackEdit = nullptr;
    QLineEdit* STrackEdit = nullptr;
    QTimer* PodlTimer = nullptr;
    QWidget* VectPanel = nullptr;
    QSlider* VectXTrackBar = nullptr;
    QSlider* VectYTrackBar = nullptr;
    QLineEdit* VectXTrackEdit = nullptr;
    QLineEdit* VectYTrackEdit = nullptr;
    QLineEdit* VectSTrackEdit = nullptr;
    QTimer* VectorTimer = nullptr;
    // The raster underlay's menu; its tag (property "tag") is the index of the visible file of
    // the cell under the press, -1 when none.
    QMenu* RastrBgndPopMenu = nullptr;
    QAction* AddRastrItem = nullptr;
    QAction* EditRastrItem = nullptr;
    QAction* DelRastrItem = nullptr;

    // The drawing area and the visible bottom panels share the window.
    void LayoutPanels();
    // Raster panel: a bar's position goes into the edited file (tag 0 Xo, 1 Yo, 2 Scale); an
    // edit's typed value goes into the file and its bar, clamped to the bar's range.
    void TrackBarChange(int tag);
    void TrackEditExit(int tag);
    // Vector panel: the bars' positions and the edits' values go to the current drawing
    // through the binding the vector underlay installs (SetVectPanelBinding).
    void VectTrackBarChange(int tag);
    void VectTrackEditExit(int tag);
    // The raster menu at the cursor, for the file of that index (-1 none).
    void PopupRastrMenu(int fileIndex);
    void AddRastrItemClick();
    void EditRastrItemClick();
    void DelRastrItemClick();

    // -- zoom and view -------------------------------------------------------------------
    // Zoom in percent; nothing happens unless the window is showing and 5 <= Value <= 500.
    // The scheme point at the centre of the drawing area stays there: this is how the
    // controls outside the window (the main window's scale box) zoom, while the mouse is over
    // them and not over the scheme.
    void SetScale(int Value) override;
    // The same around the mouse cursor, as the window's own zoom keys do; around the centre
    // while the cursor is outside the drawing area.
    void SetScaleAtCursor(int Value);
    // The same, keeping the scheme point under the window point P in place.
    void SetScaleAt(int Value, QPoint P);
    int ScalePct() const { return fScale; }
    // Scroll positions (clamped by the scroll bars).
    void SetHorzPos(int h);
    void SetVertPos(int v);
    // Both scroll ranges from the work space and the zoom.
    void UpdateScrollRanges();
    // The work space in window pixels at the current zoom (the whole extent the scroll bars
    // range over).
    QSize WorkSpaceSize() const;
    // The rulers shown or hidden by the settings.
    void UpdateRulers();
    QSize ClientSize() const;

    // Scheme point of a window point, and window point of a scheme point.
    TRealPoint SchemPointOf(int x, int y) const;
    QPointF WindowPointOf(float X, float Y) const;

    // Scrolls so that the object's origin is at the centre and marks it (one not drawn in the
    // chosen network or layers is not marked: a box says why); the id, or -1 when no object of
    // that id and kind is loaded (obNil and obLine are never looked up).
    int ShowObject(int ObjId, TObjType ObjType);

    // XOR feedback on the window's image, shown at once; a second call with the same corners
    // restores the picture.
    void DrawRubberFrame(int X1, int Y1, int X2, int Y2);
    void DrawDevideLine(int X1, int Y1, int X2, int Y2) override;

    // Repaints the whole drawing area from the scheme at once.
    void RepaintAll();
    // What the scheme shows changed as a whole (another network, layers, colours, a reload):
    // the drawing area is repainted and the navigator follows.
    void SchemeChanged();
    // Counts the changes of what the scheme shows: the whole (SchemeChanged) or the areas that
    // objects marked to be drawn again; a scroll or a zoom changes nothing here.
    quint64 SchemeGeneration() const { return fSchemeGeneration; }

    // The grid and the rulers' painting (public for the ruler boxes).
    void DrawGrid(QPainter& cnv);
    void PaintRuler(QPainter& p, bool horizontal, const QSize& size);

    // View settings in section "View" of the settings file.
    void LoadView(const QString& iniFileName);
    bool SaveView(const QString& iniFileName);

    bool CanPaint() const { return fCanPaint; }
    void SetCanPaint(bool v) { fCanPaint = v; }
    bool CanSelect() const { return fCanSelect; }
    void SetCanSelect(bool v) { fCanSelect = v; }

    // Drag points (window pixels).
    int fXpos = 0;
    int fYpos = 0;
    int fXposOld = 0;
    int fYposOld = 0;

    // -- ISchemWindow ----------------------------------------------------------------------
    QObject* WindowObject() override { return this; }
    int Scale() const override { return fScale; }
    float dScale() const override { return fDScale; }
    int HorzPos() const override;
    int VertPos() const override;
    TIntRect ClipR() const override;
    void Invalidate(const TIntRect& r, bool erase) override;
    void UpdateNow() override;
    QImage* BackBuffer() override;
    void ShowArea(const TIntRect& r) override;
    int FontDpi() const override;
    void SetCursor(Qt::CursorShape shape) override;
    TDevideLine& DevideLine() override { return fDevide; }
    // -- context menus (SchemMenus.cpp) -----------------------------------------------------
    void PopupZBufMenu(int arrayId, TObjType type) override;
    void PopupDrClearMenu(int arrayId) override;
    int PopupUselsMenu(int X, int Y) override;
    void SetCopyPasteMenuTag(int tag) override;
    void PopupIstokMenu(int arrayId, int tip, bool networkItems) override;
    bool HasPipeMenu() override { return true; }
    void PopupPipeMenu(int arrayId) override;
    // The copy-and-paste menu at a client point of the drawing area.
    void PopupCopyPasteMenu(int X, int Y);
    // The window's menus, made at their first use.
    TSchemMenus& Menus();
    // The text caret: a block the window draws over its picture, blinking on a timer of its
    // own, at a client point the text being typed gives. Showing creates it with its size;
    // hiding keeps it for the next showing; leaving the window destroys it.
    void ShowTextCaret(int w, int h) override;
    void SetTextCaretPos(int X, int Y) override;
    void HideTextCaret() override;
    void SetMeasurePanelVisible(bool visible) override;
    void DestroyTextCaret();
    // The caret's place and size (client pixels) while it is shown, else an empty rectangle.
    QRect TextCaretRect() const;

    // -- message routing (SchemFormTools.cpp) ------------------------------------------------
    // A left or right button message; a mouse move; the middle button; a key.
    void ButtonMessage(TObjMessage& msg);
    void MouseMoveMessage(TObjMessage& msg);
    void MiddleButton(bool press, int x, int y);
    // True when the key was consumed (it does not reach the drawing area's own handling).
    bool KeyDown(QKeyEvent* e);
    void KeyUp(QKeyEvent* e);
    bool CharMessage(QKeyEvent* e);
    // The wheel; true when handled.
    bool WheelMessage(QWheelEvent* e);

    // The window's ordinary key code of a Qt key (letters, digits, arrows, Enter, Esc ...).
    static quint16 VirtualKeyOf(int qtKey);

signals:
    void ScaleChanged(int scale);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Draws the area from the scheme into the image; onto: into that image instead, unclipped
    // (only what lies in the area is right there).
    void RenderArea(const QRegion& area, QImage* onto = nullptr);
    // The view scrolled by (dx, dy) pixels: the picture moves and the uncovered strips are drawn.
    void ScrollPicture(int dx, int dy);
    void CreatePanels();
    void NudgeTick(QTimer* timer, QLineEdit* xEdit, QLineEdit* yEdit, int& repeats);
    void EnsureBuffer();
    void CreateNewObject(TObjMessage& msg);
    void StatusCoordinates(int x, int y);
    void StatusLength(quint32 k);
    // The window became active or stopped being so: the caret of a text under edit is placed
    // and shown again, or destroyed.
    void ActivationCaret(bool active);
    void BlinkCaret();
    void UpdateCaretArea();
    // The text the editor holds as its current object, being typed; nullptr when none.
    static TTextObject* TextUnderEdit();

    QImage fBuffer;
    QImage fScratch; // the strips a scroll uncovers are drawn here
    QRegion fDirty;
    bool fPainting = false;
    TIntRect fClipR;
    int fScale = 100;
    float fDScale = 1.0f;
    bool fCanPaint = true;
    quint64 fSchemeGeneration = 0;
    bool fNavigationDue = false;
    bool fCanSelect = false;
    int fOldHPos = 0;
    int fOldVPos = 0;
    QRect fOldClientRect;
    TDevideLine fDevide;
    bool fFirstShow = true;
    QTimer* fCaretTimer = nullptr;
    QRect fCaret;
    bool fCaretCreated = false;
    bool fCaretShown = false;
    bool fCaretOn = false;
    TSchemMenus* fMenus = nullptr;
};

// What the vector panel writes: the vector underlay installs it when it exists. Active tells
// whether a drawing is current (its id is not -1); the setters write the working placement and
// repaint. Without a binding the panel's values go nowhere.
struct TVectPanelBinding
{
    std::function<bool()> Active;
    std::function<void(int)> SetXOffset;
    std::function<void(int)> SetYOffset;
    std::function<void(double)> SetScale;
};
void SetVectPanelBinding(TVectPanelBinding binding);
const TVectPanelBinding& VectPanelBinding();

// The program's scheme window (the one every subsystem reaches), and the scheme windows as
// the scheme objects and the shell reach them.
extern QPointer<TSchemForm> SchemForm;
// The windows' services (ISchemWindows, ISchemWindowService), answering from the windows
// open at the time of each call; app/wiring registers them.
ISchemWindows& SchemWindowsInstance();
ISchemWindowService& SchemWindowServiceInstance();
// Every scheme window that is open.
QList<TSchemForm*> OpenSchemForms();
// Repaints every open scheme window.
void RepaintSchemForms();
// The same through the registered windows' service; nothing without one.
void UpdateSchemWindows();

// Shared state of all scheme windows.
extern TRealPoint PastePoint; // scheme point of the last right release in select mode
extern bool CopyWithSystems;
extern QPoint GroupMoveLast;
extern QPoint GroupMoveCur;
