#pragma once

// The editor palette: the small floating tool window through which the user edits the scheme.
// It draws nothing on the scheme and never takes the scheme's mouse; it arms the tools by
// writing the editor state, changes the properties of the object being edited and ends an edit
// by saving or cancelling it. One palette exists while the editor mode is on (EditorForm).
//
// Every control carries its name as objectName ("MoveBtn", "NewTkBtn", ...), and controls
// whose meaning is a number carry it in the dynamic property "Tag".
//
// Everything here runs on the user-interface thread.

#include "platform/core/Color.h"
#include "schemdefs/SchemObjTypes.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class IEditorPaletteService;
class ISchemEditorTools;
class QAction;
class QComboBox;
class QFrame;
class QLineEdit;
class QMenu;
class QSpinBox;
class QTimer;
class QToolButton;
class TCustomImageList;
class TEditorConfigs;
class TSpeedButtonKru;

// A colour swatch: a rectangle filled with one colour inside a border of another. A press
// reports the mouse button.
class TColorSwatch : public QWidget
{
    Q_OBJECT
public:
    TColorSwatch(QWidget* parent, int borderWidth);
    TColor Fill() const { return fFill; }
    TColor Border() const { return fBorder; }
    void SetFill(TColor c);
    void SetBorder(TColor c);

signals:
    void Pressed(Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    TColor fFill = 0;
    TColor fBorder = 0;
    int fBorderWidth;
};

class TEditorForm : public QWidget
{
    Q_OBJECT
public:
    explicit TEditorForm(QWidget* owner = nullptr);
    ~TEditorForm() override;

    // -- offered to the rest of the client ------------------------------------------------
    // Adapts the controls to the editor state.
    void UpdateStatus();
    // Forgets the current object and the armed tool (does not cancel an edit in progress).
    void KillOpers();
    // Stacks the visible panels and sets the window's height to their sum.
    void UpdateEditorSize();
    // Save and cancel of the edited object (the scheme window runs them on Enter and Esc).
    void acSaveObjExecute();
    void acCancelObjExecute();
    // Closes without the refusals (the main window's information command).
    void CloseByMainWindow();

    // -- parts of the client's editing tools that live here --------------------------------
    void ShowAngle(double angle);
    void ShowCaptionOffsets(int xCap, int yCap);
    // The new-object tools of the scheme window's keys.
    enum class TNewTool { Pipe, Consumer, SectionLabel };
    void ChooseNewTool(TNewTool tool);
    void ContinuePipeAtEnd();
    void EndObjectEdit();
    void ShowTextFont(const QString& name, int height, TColor color, bool bold, bool italic, bool underline);

    // -- kind groups ----------------------------------------------------------------------
    void HideAllPanels();
    void HideKindPanel(int group);
    void ShowKindPanel(int group);
    // The kind group of an object kind; 0 none.
    static int KindGroup(TObjType t);

    // -- flat buttons with three modes -----------------------------------------------------
    enum TElemMode { emNewElem = 0, emInUchElem = 1, emFastElems = 2 };
    // Opens the mode menu for the button (nothing while it is checked).
    void TkUzDropDown(TSpeedButtonKru* btn);
    // The mode menu's choice for the button the menu was opened for (the menu's Tag).
    void ElemsMenuChoose(TElemMode mode);
    // Gives the button its mode: pictures and press action.
    void SetElemMode(TSpeedButtonKru* btn, TElemMode mode);
    TElemMode ElemMode(TSpeedButtonKru* btn) const;

    // -- auto-repeat of the caption arrows and the rotate buttons --------------------------
    void BtnTimerTimer();
    int BtnRepeatCount = 0;

    // The colour and font dialogs; tests put their own answers here. Each gets the current
    // value and returns true with the chosen one when the user confirms.
    std::function<bool(QColor&, QWidget*)> ColorChooser;
    std::function<bool(QFont&, QWidget*)> FontChooser;

    TEditorConfigs* Configs() const { return fConfigs; }

    // -- controls --------------------------------------------------------------------------
    QWidget* OpersToolBar = nullptr;
    QToolButton* MoveBtn = nullptr;
    QToolButton* SizeBtn = nullptr;
    QToolButton* RotateBtn = nullptr;
    QToolButton* VertexBtn = nullptr;
    QToolButton* DevideElementBtn = nullptr;
    QToolButton* DelToolBtn = nullptr;
    QToolButton* SetMuidBtn = nullptr;
    QAction* acObjDelete = nullptr;
    QAction* acGetMuidMode = nullptr;
    QFrame* Separator = nullptr;

    QWidget* ObjToolBar = nullptr;
    QToolButton* PotrToolBtn = nullptr;
    QToolButton* UchToolBtn = nullptr;
    QToolButton* TkUzBtn = nullptr;
    QToolButton* IstokBtn = nullptr;
    QToolButton* LinesBtn = nullptr;
    QToolButton* TxtBtn = nullptr;
    QToolButton* DopElsBtn = nullptr;
    QToolButton* DrainBtn = nullptr;

    QWidget* pUchPanel = nullptr;
    QToolButton* NewUchBtn = nullptr;
    QToolButton* NewUchLabBtn = nullptr;
    TSpeedButtonKru* NewRegulBtn = nullptr;
    QToolButton* NewShaibaBtn = nullptr;
    QToolButton* NewPeremuchkaBtn = nullptr;
    QToolButton* NewSchetchikBtn = nullptr;
    QToolButton* NewPGBtn = nullptr;

    QWidget* pTkUzelPanel = nullptr;
    TSpeedButtonKru* NewTkBtn = nullptr;
    TSpeedButtonKru* NewUzelBtn = nullptr;

    QWidget* pIstokPanel = nullptr;
    QToolButton* NewKotBtn = nullptr;
    QToolButton* NewCTPBtn = nullptr;
    QToolButton* NewPNSBtn = nullptr;
    QToolButton* NewRezervBtn = nullptr;

    QWidget* pBBStylePanel = nullptr;
    QToolButton* NewLineBtn = nullptr;
    QToolButton* RoundEndBtn = nullptr;
    QToolButton* LinePolyBtn = nullptr;
    TColorSwatch* ColLineShape = nullptr;
    QLineEdit* LineTolEdit = nullptr;
    QSpinBox* LineUpDown = nullptr;
    QComboBox* TypeLineCB = nullptr;

    QWidget* pTxtPanel = nullptr;
    QToolButton* NewTxtBtn = nullptr;
    TColorSwatch* ColFontShape = nullptr;
    QToolButton* BoldBtn = nullptr;
    QToolButton* ItalicBtn = nullptr;
    QToolButton* UndBtn = nullptr;
    QToolButton* StrikeOutBtn = nullptr;
    QLineEdit* FontHeightEdit = nullptr;
    QSpinBox* FontSizeUpDown = nullptr;
    QLineEdit* FontNameEdit = nullptr;
    QToolButton* GetFontBtn = nullptr;

    QWidget* pDopElements = nullptr;
    QToolButton* NewGeoLabBtn = nullptr;
    QToolButton* NewKadastrBtn = nullptr;

    QWidget* pDrainPanel = nullptr;
    QToolButton* NewDrKolodecBtn = nullptr;
    QToolButton* NewDrClearBtn = nullptr;

    QWidget* pVertexPanel = nullptr;
    QToolButton* AddPointEBtn = nullptr;
    QToolButton* AddPointBBtn = nullptr;
    QToolButton* AddPointEdgeBtn = nullptr;
    QToolButton* DelPointBtn = nullptr;
    QToolButton* PenVertexBtn = nullptr;

    QWidget* pObjAngle = nullptr;
    QLineEdit* AngleEdit = nullptr;
    QToolButton* RotateLeftBtn = nullptr;
    QToolButton* RotateRightBtn = nullptr;

    QWidget* pCapMove = nullptr;
    QToolButton* CapBtns[8] = {};
    QToolButton* CapOrientBtn = nullptr;
    QLineEdit* xCapEdit = nullptr;
    QLineEdit* YCapEdit = nullptr;

    QWidget* SCPanel = nullptr;
    QToolButton* SaveBtn = nullptr;
    QToolButton* CancelBtn = nullptr;
    QAction* acSaveObj = nullptr;
    QAction* acCancelObj = nullptr;

    QTimer* BtnTimer = nullptr;
    QMenu* ElemsUchPopMenu = nullptr;
    QAction* NewElemPopItem = nullptr;
    QAction* InUchElemPopItem = nullptr;
    QAction* FastElemsPopItem = nullptr;

    TCustomImageList* OpersImages = nullptr; // 18 x 18
    TCustomImageList* OpersHotImages = nullptr;
    TCustomImageList* OpersDisImages = nullptr;
    TCustomImageList* ObjImages = nullptr; // 26 x 26
    TCustomImageList* ObjDisImages = nullptr;
    TCustomImageList* ElemsToUchImList = nullptr; // 40 x 25
    TCustomImageList* CapImageList = nullptr; // 14 x 14

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildImages();
    void BuildOpersBar();
    void BuildKindBar();
    void BuildPanels();
    void BuildLinePanel();
    void BuildTextPanel();
    void BuildVertexAnglePanels();
    void BuildCapPanel();
    void BuildBottomStrip();

    void ObjToolBtnClick(QToolButton* btn);
    void acObjectOpersExecute(QToolButton* btn);
    void acObjDeleteExecute();
    void acGetMuidModeExecute();
    void NewToolClick(QToolButton* btn);
    void SourceBtnClick(QToolButton* btn);
    void NewDrClearBtnClick();
    void ShowConfigsReported(int kind);
    void VertexBtnClick(QToolButton* btn);
    void FlatBtnClick(TSpeedButtonKru* btn);
    void RotateStep(int tag);
    void CaptionStep(int tag);
    void CapOrientBtnClick();
    void ShowCaptionPos();
    void FillAngle();
    void AngleEditChange();
    void CapEditChange(QLineEdit* edit);
    void LineTolEditChange();
    void FontHeightEditChange();
    void LineSwatchPressed(Qt::MouseButton button);
    void FontSwatchPressed(Qt::MouseButton button);
    void GetFontBtnClick();
    void ReleaseNode(int tip, int index);
    void ClosingSteps();
    void SetMarked(QToolButton* kindBtn, bool marked);
    bool IsMarked(QToolButton* kindBtn) const;
    void ClearPanel(QWidget* panel);
    // The other speed buttons of the group go up when one goes down.
    void ReleaseOthers(QToolButton* btn);
    // The flat buttons of the button's panel go up.
    void ReleaseFlatsBeside(QToolButton* btn);
    bool DoClose(bool refuse);

    TEditorConfigs* fConfigs = nullptr;
    QList<QToolButton*> fKindBtns;
    QList<QWidget*> fLayoutOrder;
    bool fClosing = false;
};

// The one palette; null while the editor mode is off.
extern QPointer<TEditorForm> EditorForm;

// The palette service of the main window: makes, shows and closes the one palette, whose
// parent is the owner. app/wiring registers it.
std::unique_ptr<IEditorPaletteService> MakeEditorPaletteService(QWidget* owner);
// The editing tools that the scheme objects and the scheme window ask for: they answer from
// the live palette, and with the documented defaults while there is none. app/wiring
// registers them.
ISchemEditorTools& EditorToolsInstance();
// The palette goes with the main window it belongs to.
void DestroyEditorPalette();
