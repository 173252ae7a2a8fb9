/*
 * Runs the editor's tool palette: it arms tools for new objects, switches the mode of the current
 * object, and saves or cancels its changes. The shared state is the global EditorState: handlers
 * write type, id, operation and mode flags there, and UpdateStatus reads it back to decide which
 * buttons and panels are available. KillOpers is the common way back to an idle state, and
 * UpdateEditorSize has to follow a change of visible panels because the window height is fixed by
 * hand. Number edits and swatches write straight into the current object. Saving and cancelling
 * end in ClosingSteps, while DoClose guards the window's closing and leaves the editor mode.
 */
#include "scheme/view/EditorForm.h"

#include "platform/core/Rounding.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FlatSpeedButton.h"
#include "platform/ui/ImageList.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/arrays/SchemArrays.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/LineEnds.h"
#include "schemdefs/SchemColors.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/view/EditorConfigs.h"
#include "scheme/view/SchemForm.h"
#include "shell/ClientDataModul.h"
#include "shell/MainCForm.h"
#include "shell/ParamSet.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

// The live palette, if there is one. DoClose clears it before the window is destroyed, so that
// other code stops using a palette that is closing.
QPointer<TEditorForm> EditorForm;

namespace {

const QString EditorSection = QStringLiteral("Editor");

// An object without the property gives 0, the value used here for nothing chosen.
int Tag(const QObject* o)
{
    return o->property("Tag").toInt();
}

// These sets are derived at compile time from the flags of the object kinds, so a kind gains or
// loses a button through its flags and not through this form.
constexpr TObjTypeSet PolygonKinds = ObjKindsWith(kePolygon);
constexpr TObjTypeSet RotateKinds = ObjKindsWith(keRotate);
constexpr TObjTypeSet SizeKinds = ObjKindsWith(keSize);
constexpr TObjTypeSet VertexKinds = ObjKindsWith(keVertex);
constexpr TObjTypeSet MuidKinds = ObjKindsWith(keMuid);
constexpr TObjTypeSet CaptionKinds = ObjKindsWith(keCaption);

// A number typed in an edit: ',' and '.' both serve as the decimal separator.
bool ParseNumber(const QString& text, double& value)
{
    QString t = text.trimmed();
    // " 12,5 " becomes 12.5, while "1,234.5" turns into "1.234.5" and fails, so digit grouping is
    // not accepted. On failure value is 0.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    value = QLocale::c().toDouble(t, &ok);
    return ok;
}

bool ParseWhole(const QString& text, int& value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok && !text.trimmed().isEmpty();
}

bool InEdit()
{
    // An id of -1 or more belongs to an object being edited. KillOpers sets -2 and the new-object
    // tools use -100 and below, so an armed tool does not count as editing.
    return EditorState.ObjId >= -1;
}
bool HasCurrent()
{
    // Differs from InEdit: this asks whether an array index is selected, not what the id says.
    return EditorState.ObjIndex() >= 0;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Creation

TEditorForm::TEditorForm(QWidget* owner)
    : QWidget(owner,
          Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
              Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("EditorForm"));
    setWindowTitle(QStringLiteral("Редактор"));
    // An accepted close destroys the form, so pointers to it must not be kept past that point.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    BtnRepeatCount = 0;

    // The dialogs are held as replaceable functions. False means cancelled, and the callers then
    // leave the object and the swatch unchanged.
    ColorChooser = [](QColor& c, QWidget* parent) { return ChooseColor(c, parent); };
    FontChooser = [](QFont& f, QWidget* parent) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, f, parent, QString(), QFontDialog::ScalableFonts);
        if (ok)
            f = chosen;
        return ok;
    };

    // The builders run first because the connections and the layout order below use the widgets
    // they create.
    BuildImages();
    BuildOpersBar();
    BuildKindBar();
    // The callbacks read the form at call time, so the panels they touch need not exist yet when
    // the bar is built.
    fConfigs = new TEditorConfigs(this,
        TEditorConfigsHost {
            [this] { KillOpers(); }, [this] { return Tag(pIstokPanel); }, [this] { UpdateEditorSize(); }});
    BuildPanels();
    BuildBottomStrip();

    // Line and text panels.
    connect(LineUpDown, qOverload<int>(&QSpinBox::valueChanged), this,
        [this](int v) { LineTolEdit->setText(QString::number(v)); });
    // The spin box writes just the edit, and the edit's textChanged carries the value to the line.
    // Stepping, typing and setting the spin box from code therefore share one path; the font
    // height below works the same way.
    connect(LineTolEdit, &QLineEdit::textChanged, this, [this] { LineTolEditChange(); });
    connect(RoundEndBtn, &QToolButton::clicked, this, [](bool down) {
        if (auto* line = dynamic_cast<TLine*>(HasCurrent() ? EditorState.Obj() : nullptr))
            line->SetIsRoundEnd(down);
    });
    connect(LinePolyBtn, &QToolButton::clicked, this, [](bool down) {
        if (auto* line = dynamic_cast<TLine*>(HasCurrent() ? EditorState.Obj() : nullptr))
            line->SetIsPolygon(down);
    });
    // The activated signal comes from a user's choice alone, so setCurrentIndex in ShowKindPanel
    // does not write back to the line. The clicked signals around it are used for the same reason.
    connect(TypeLineCB, qOverload<int>(&QComboBox::activated), this, [](int i) {
        if (auto* line = dynamic_cast<TLine*>(HasCurrent() ? EditorState.Obj() : nullptr))
            line->SetLineType(quint8(i));
    });
    connect(ColLineShape, &TColorSwatch::Pressed, this, [this](Qt::MouseButton b) { LineSwatchPressed(b); });
    connect(FontSizeUpDown, qOverload<int>(&QSpinBox::valueChanged), this,
        [this](int v) { FontHeightEdit->setText(QString::number(v)); });
    connect(FontHeightEdit, &QLineEdit::textChanged, this, [this] { FontHeightEditChange(); });
    auto textStyle = [this](QToolButton* b, void (TTextObject::*set)(bool)) {
        connect(b, &QToolButton::clicked, this, [set](bool down) {
            if (auto* text = dynamic_cast<TTextObject*>(HasCurrent() ? EditorState.Obj() : nullptr))
                (text->*set)(down);
        });
    };
    textStyle(BoldBtn, &TTextObject::SetFontIsBold);
    textStyle(ItalicBtn, &TTextObject::SetFontIsItalic);
    textStyle(UndBtn, &TTextObject::SetFontIsUnderline);
    textStyle(StrikeOutBtn, &TTextObject::SetFontIsStrikeOut);
    connect(ColFontShape, &TColorSwatch::Pressed, this, [this](Qt::MouseButton b) { FontSwatchPressed(b); });

    // Connected to textEdited, not textChanged: filling these edits from code, as ShowAngle and
    // ShowCaptionOffsets do, must not set the object again.
    connect(AngleEdit, &QLineEdit::textEdited, this, [this] { AngleEditChange(); });
    connect(xCapEdit, &QLineEdit::textEdited, this, [this] { CapEditChange(xCapEdit); });
    connect(YCapEdit, &QLineEdit::textEdited, this, [this] { CapEditChange(YCapEdit); });
    for (QLineEdit* e : {AngleEdit, xCapEdit, YCapEdit, LineTolEdit, FontHeightEdit})
        e->installEventFilter(this);

    // A grouped speed button that goes down, by a press or from code, releases the others of
    // its group.
    for (QToolButton* b : findChildren<QToolButton*>()) {
        if (b->property("Grouped").toBool())
            connect(b, &QToolButton::toggled, this, [this, b](bool down) {
                if (down)
                    ReleaseOthers(b);
            });
    }

    // Visible panels stack under the kind bar in this order.
    fLayoutOrder = {ObjToolBar, fConfigs->Scroller(), pCapMove, pObjAngle, pUchPanel, pIstokPanel,
        fConfigs->ByPixelsPanel(), pVertexPanel, pTkUzelPanel, pBBStylePanel, pTxtPanel, pDopElements, pDrainPanel};
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(OpersToolBar);
    v->addWidget(Separator);
    for (QWidget* w : fLayoutOrder)
        v->addWidget(w);
    v->addStretch(1);
    v->addWidget(SCPanel);

    // The width is constant; the height is recomputed from the visible panels.
    setFixedWidth(112);
    UpdateEditorSize();
}

TEditorForm::~TEditorForm()
{
    // Cleared only while it still points here, as another palette may have taken the pointer
    // since.
    if (EditorForm == this)
        EditorForm = nullptr;
}

// ---------------------------------------------------------------------------------------
// State of the palette from the editor state

void TEditorForm::KillOpers()
{
    // Index -1 makes HasCurrent false and id -2 makes InEdit false. The object type is left alone,
    // which lets UpdateStatus reopen the same group after a save; a caller that wants no type sets
    // obNil itself. Setting emEditor also ends the delete and MUID modes.
    EditorState.SetCurIndex(-1);
    EditorState.ObjId = -2;
    EditorState.SetOperation(opNil);
    EditorState.SetModeFlags(TEditModes {emEditor});
}

// Groups count from 1 and match the Tag of the kind buttons; 0 means the type has no panel.
int TEditorForm::KindGroup(TObjType t)
{
    return ObjKind(t).PaletteGroup;
}

// Rebuilds the whole palette from EditorState. While an object is current, the kind bar and the
// sections panel are locked and the delete action is hidden, and the mode buttons follow what the
// object's kind allows.
void TEditorForm::UpdateStatus()
{
    const bool current = HasCurrent();
    const TObjType t = EditorState.ObjType();
    acSaveObj->setEnabled(current);
    acCancelObj->setEnabled(current);
    MoveBtn->setEnabled(current);
    ObjToolBar->setEnabled(!current);
    pUchPanel->setEnabled(!current);
    acObjDelete->setVisible(!current);

    RotateBtn->setEnabled(current && RotateKinds.Contains(t));
    SizeBtn->setEnabled(current && SizeKinds.Contains(t));
    VertexBtn->setEnabled(current && VertexKinds.Contains(t));
    SetMuidBtn->setEnabled(current && MuidKinds.Contains(t));
    DevideElementBtn->setEnabled(current && t == obPotr);

    pCapMove->setVisible(current && CaptionKinds.Contains(t));
    AngleEdit->setText(QStringLiteral("0"));
    if (t == obNil || !current)
        ObjToolBar->show();
    // Everything is closed before the one group is opened, since closing also clears marks,
    // pressed buttons and the chosen source.
    HideAllPanels();
    if (const int group = KindGroup(t)) {
        // Group 4 is therefore the button at index 3.
        QToolButton* b = fKindBtns[group - 1];
        SetMarked(b, true);
        b->setChecked(true);
        ShowKindPanel(group);
    }
    ShowCaptionPos();
    UpdateEditorSize();
}

// Adds up the fixed strips and the panels that are not hidden. isHidden is tested instead of
// isVisible because the constructor calls this before the window is on screen, when no child is
// visible yet. A panel without a maximum height counts with its size hint.
void TEditorForm::UpdateEditorSize()
{
    int h = OpersToolBar->maximumHeight() + Separator->maximumHeight() + SCPanel->maximumHeight();
    for (QWidget* w : fLayoutOrder) {
        if (w && !w->isHidden())
            h += w->maximumHeight() < QWIDGETSIZE_MAX ? w->maximumHeight() : w->sizeHint().height();
    }
    setFixedHeight(h);
}

// ---------------------------------------------------------------------------------------
// Kind groups

void TEditorForm::SetMarked(QToolButton* kindBtn, bool marked)
{
    // The mark records that the group is open. It is kept apart from the checked state because a
    // press may change that state before the handler runs.
    kindBtn->setProperty("Marked", marked);
}

bool TEditorForm::IsMarked(QToolButton* kindBtn) const
{
    return kindBtn->property("Marked").toBool();
}

// Looks at direct children of the same parent that carry the Grouped property. Unchecking them
// emits toggled with false, which the constructor's connection ignores, so there is no recursion.
void TEditorForm::ReleaseOthers(QToolButton* btn)
{
    QWidget* parent = btn->parentWidget();
    if (!parent)
        return;
    for (QToolButton* other : parent->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (other != btn && other->property("Grouped").toBool() && other->isChecked())
            other->setChecked(false);
    }
}

// The flat buttons are a separate class that ReleaseOthers does not find, so a tool press has to
// lift them here.
void TEditorForm::ReleaseFlatsBeside(QToolButton* btn)
{
    if (QWidget* parent = btn->parentWidget())
        for (TSpeedButtonKru* flat : parent->findChildren<TSpeedButtonKru*>(QString(), Qt::FindDirectChildrenOnly))
            flat->SetChecked(false);
}

// Opens a group, or closes it when it is already marked. The armed tool is dropped first in both
// cases, so no tool stays active for a panel that is no longer shown.
void TEditorForm::ObjToolBtnClick(QToolButton* btn)
{
    KillOpers();
    if (IsMarked(btn)) {
        SetMarked(btn, false);
        btn->setChecked(false);
        HideKindPanel(Tag(btn));
    } else {
        // KillOpers has already left the delete mode; this brings the button and the action into
        // line with it.
        if (DelToolBtn->isChecked()) {
            DelToolBtn->setChecked(false);
            acObjDelete->setChecked(false);
        }
        HideAllPanels();
        ShowKindPanel(Tag(btn));
        SetMarked(btn, true);
        btn->setChecked(true);
    }
    UpdateEditorSize();
}

// Lifts the buttons at any depth inside the panel before hiding it, so it does not reappear with a
// pressed tool that is no longer armed.
void TEditorForm::ClearPanel(QWidget* panel)
{
    for (QToolButton* b : panel->findChildren<QToolButton*>())
        if (b->isCheckable())
            b->setChecked(false);
    for (TSpeedButtonKru* b : panel->findChildren<TSpeedButtonKru*>())
        b->SetChecked(false);
    panel->hide();
}

// Leaves the caption and angle panels alone; their visibility is set by UpdateStatus and
// acObjectOpersExecute.
void TEditorForm::HideAllPanels()
{
    for (QToolButton* b : fKindBtns) {
        SetMarked(b, false);
        b->setChecked(false);
    }
    fConfigs->HideConfigs();
    for (QWidget* p :
        {pIstokPanel, pTkUzelPanel, pBBStylePanel, pTxtPanel, pUchPanel, pVertexPanel, pDopElements, pDrainPanel})
        ClearPanel(p);
    // With Tag 0 the configuration bar sees no chosen source.
    pIstokPanel->setProperty("Tag", 0);
}

void TEditorForm::HideKindPanel(int group)
{
    switch (group) {
    case 1:
        fConfigs->HideConfigs();
        break;
    case 4:
        fConfigs->HideConfigs();
        pIstokPanel->hide();
        pIstokPanel->setProperty("Tag", 0);
        break;
    case 2:
        ClearPanel(pUchPanel);
        break;
    case 3:
        ClearPanel(pTkUzelPanel);
        break;
    case 5:
        ClearPanel(pBBStylePanel);
        break;
    case 6:
        ClearPanel(pTxtPanel);
        break;
    case 7:
        ClearPanel(pDopElements);
        break;
    case 8:
        ClearPanel(pDrainPanel);
        break;
    default:
        break;
    }
}

// Opens the panel of a group and sets its buttons from three things: whether an object is current,
// whether one is in edit, and the active network. It closes nothing, so callers first run
// HideAllPanels when another group may be open.
void TEditorForm::ShowKindPanel(int group)
{
    const bool current = HasCurrent();
    const bool inEdit = InEdit();
    const TObjType t = EditorState.ObjType();
    const int base = ActiveNetwork.Base;
    switch (group) {
    case 1:
        if (!current)
            ShowConfigsReported(1);
        break;
    case 2: {
        pUchPanel->setVisible(!current);
        // Line-like objects and their labels have vertices to edit, so the vertex panel joins the
        // group while one is in edit.
        if (inEdit && (t == obTruba || t == obPipeLab || t == obKanal || t == obUchLab))
            pVertexPanel->show();
        if (inEdit && (t == obShaiba || t == obRegul || t == obZad || t == obPeremuchka || t == obSchetchik))
            MoveBtn->setChecked(true);
        if (ActiveNetwork.Id > 0) {
            NewUchBtn->setToolTip(QStringLiteral("Добавить новый трубопровод (режим \"точка за точкой\")"));
            NewUchLabBtn->setToolTip(QStringLiteral("Новая метка трубопровода"));
        } else {
            NewUchBtn->setToolTip(QStringLiteral("Добавить новый участок (режим \"точка за точкой\")"));
            NewUchLabBtn->setToolTip(QStringLiteral("Новая метка участка"));
        }
        // The create buttons are locked while an object is in edit, so a second one cannot be
        // started over it.
        NewUchBtn->setEnabled(!inEdit);
        NewUchLabBtn->setEnabled(!inEdit);
        const bool heatOrWater = base == 0 || base == 1 || base == 2;
        for (QWidget* b :
            std::initializer_list<QWidget*> {NewRegulBtn, NewSchetchikBtn, NewPeremuchkaBtn, NewShaibaBtn})
            b->setEnabled(!inEdit && heatOrWater);
        // Needs base 2, while the buttons above accept bases 0, 1 and 2.
        NewPGBtn->setEnabled(!inEdit && base == 2);
        break;
    }
    case 3:
        pTkUzelPanel->show();
        NewTkBtn->setEnabled(!current && base != 3);
        NewUzelBtn->setEnabled(!current && ActiveNetwork.Id != 0);
        break;
    case 4:
        if (!current) {
            pIstokPanel->show();
            // On base 2 the first two source buttons disappear and the reservoir appears; on other
            // bases from 3 up the panel shows none of the four.
            NewKotBtn->setVisible(base < 2);
            NewCTPBtn->setVisible(base < 2);
            NewPNSBtn->setVisible(base == 0 || base == 1 || base == 2);
            NewRezervBtn->setVisible(base == 2);
        }
        break;
    case 5: {
        auto* line =
            t == obLine && current ? dynamic_cast<TLine*>(SchemArrayObjectAt(obLine, EditorState.ObjIndex())) : nullptr;
        // A changed value runs on through the spin box's signal into LineTolEdit and from there to
        // the line's SetTol.
        if (line)
            LineUpDown->setValue(std::clamp(line->Tol(), LineUpDown->minimum(), LineUpDown->maximum()));
        pBBStylePanel->show();
        NewLineBtn->setEnabled(!current);
        if (inEdit) {
            for (QWidget* w : std::initializer_list<QWidget*> {
                     LineTolEdit, LineUpDown, AddPointEBtn, AddPointBBtn, AddPointEdgeBtn, DelPointBtn})
                w->setEnabled(true);
            pVertexPanel->show();
        }
        if (line) {
            RoundEndBtn->setChecked(line->IsRoundEnd());
            LinePolyBtn->setChecked(line->IsPolygon());
            ColLineShape->SetBorder(line->ColBorder());
            ColLineShape->SetFill(line->ColBgnd());
            // A line type above 4 shows the last entry.
            TypeLineCB->setCurrentIndex(std::clamp(int(line->LineType()), 0, 4));
        }
        break;
    }
    case 6: {
        auto* text = t == obTxt && current
            ? dynamic_cast<TTextObject*>(SchemArrayObjectAt(obTxt, EditorState.ObjIndex()))
            : nullptr;
        if (text)
            FontSizeUpDown->setValue(
                std::clamp(text->FontHeight(), FontSizeUpDown->minimum(), FontSizeUpDown->maximum()));
        pTxtPanel->show();
        NewTxtBtn->setEnabled(!current);
        // Without a current text the swatch shows the scheme's own caption colour for text
        // objects.
        ColFontShape->SetFill(text ? text->FontColor() : SchemElementRowColor(ColElementCaption(obTxt), rowMain));
        break;
    }
    case 7:
        pDopElements->show();
        if (inEdit && t == obKadastr)
            pVertexPanel->show();
        NewGeoLabBtn->setEnabled(!current);
        NewKadastrBtn->setEnabled(!current);
        break;
    case 8:
        pDrainPanel->show();
        NewDrKolodecBtn->setEnabled(!inEdit && base == 3);
        NewDrClearBtn->setEnabled(!inEdit && base == 3);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------
// New-object tools

void TEditorForm::NewToolClick(QToolButton* btn)
{
    // Qt has already flipped the button, so unchecked here means the user released the tool.
    // Callers from code must check the button before calling.
    if (!btn->isChecked()) {
        KillOpers();
        return;
    }
    ReleaseOthers(btn);
    ReleaseFlatsBeside(btn);
    TObjType t = obNil;
    // The common id for a new object; point-by-point drawing of pipes and lines uses -110 and text
    // -101. All of them lie below the range InEdit accepts.
    int id = -100;
    TOper op = opNil;
    bool keepOp = false;
    if (btn == NewUchBtn) {
        t = ActiveNetwork.Id == 0 ? obKanal : obTruba;
        id = -110;
        op = opNewByPix;
    } else if (btn == NewUchLabBtn) {
        t = ActiveNetwork.Id <= 0 ? obUchLab : obPipeLab;
    } else if (btn == NewShaibaBtn) {
        t = obShaiba;
    } else if (btn == NewPeremuchkaBtn) {
        t = obPeremuchka;
    } else if (btn == NewSchetchikBtn) {
        t = obSchetchik;
    } else if (btn == NewPGBtn) {
        t = obPozhGidr;
    } else if (btn == NewLineBtn) {
        t = obLine;
        id = -110;
        op = opNewByPix;
    } else if (btn == NewTxtBtn) {
        t = obTxt;
        id = -101;
        // Text leaves the current operation as it is; the other tools overwrite it.
        keepOp = true;
    } else if (btn == NewGeoLabBtn) {
        t = obGeoLab;
    } else if (btn == NewKadastrBtn) {
        t = obKadastr;
        op = opNewByPix;
    } else if (btn == NewDrKolodecBtn) {
        t = obDrKolodec;
        fConfigs->HideConfigs();
        UpdateEditorSize();
    } else {
        // An unknown button returns before EditorState is touched.
        return;
    }
    EditorState.SetObjType(t);
    EditorState.ObjId = id;
    if (!keepOp)
        EditorState.SetOperation(op);
}

void TEditorForm::ShowConfigsReported(int kind)
{
    // The first showing reads the list from the server; a failure there is reported like any
    // other failed command and leaves the bar as it is.
    try {
        fConfigs->ShowConfigs(kind);
    } catch (const std::exception& ex) {
        ShowMessageBox(QString::fromUtf8(ex.what()), this);
    }
}

void TEditorForm::SourceBtnClick(QToolButton* btn)
{
    if (btn->isChecked()) {
        ReleaseOthers(btn);
        // Must be set before the bar is shown, because ShowConfigs asks for the source kind to
        // choose the hint of the point-by-point button.
        pIstokPanel->setProperty("Tag", Tag(btn));
        ShowConfigsReported(2);
    } else {
        pIstokPanel->setProperty("Tag", 0);
        fConfigs->HideConfigs();
        KillOpers();
    }
    UpdateEditorSize();
}

// Switches the same configuration bar to kind 102, where the object type does not depend on the
// chosen source. Releasing the button hides the bar and disarms the tool.
void TEditorForm::NewDrClearBtnClick()
{
    if (NewDrClearBtn->isChecked()) {
        NewDrKolodecBtn->setChecked(false);
        pIstokPanel->setProperty("Tag", 4);
        ShowConfigsReported(102);
    } else {
        fConfigs->HideConfigs();
        KillOpers();
    }
    UpdateEditorSize();
}

// ---------------------------------------------------------------------------------------
// Chamber, node and regulator buttons

TEditorForm::TElemMode TEditorForm::ElemMode(TSpeedButtonKru* btn) const
{
    return TElemMode(btn->property("ElemMode").toInt());
}

// Stores the mode on the button and picks its pictures by button and mode: the node button in mode
// 1 shows picture 5, or 7 when disabled.
void TEditorForm::SetElemMode(TSpeedButtonKru* btn, TElemMode mode)
{
    // normal and disabled pictures of each mode: chamber, node, regulator
    static const int pics[3][3][2] = {
        {{0, 2}, {4, 6}, {16, 17}},
        {{1, 3}, {5, 7}, {18, 19}},
        {{10, 11}, {14, 15}, {22, 23}},
    };
    // Any button other than the first two counts as the regulator.
    const int kind = btn == NewTkBtn ? 0 : btn == NewUzelBtn ? 1 : 2;
    btn->setProperty("ElemMode", int(mode));
    btn->Gliphs()->SetImageIndexNormal(pics[kind][mode][0]);
    btn->Gliphs()->SetImageIndexDisable(pics[kind][mode][1]);
    btn->UpdateGlyph();
}

void TEditorForm::TkUzDropDown(TSpeedButtonKru* btn)
{
    // A pressed button opens no menu: its mode cannot change while its tool is armed.
    if (btn->Checked())
        return;
    const int tag = btn == NewTkBtn ? 3 : btn == NewUzelBtn ? 4 : 9;
    // The menu is shared by three buttons; its Tag tells ElemsMenuChoose which of them opened it.
    ElemsUchPopMenu->setProperty("Tag", tag);
    // Repeats the normal pictures of the table in SetElemMode, so a change there has to be made
    // here too.
    static const int normal[3][3] = {{0, 4, 16}, {1, 5, 18}, {10, 14, 22}};
    const int kind = tag == 3 ? 0 : tag == 4 ? 1 : 2;
    QAction* items[3] = {NewElemPopItem, InUchElemPopItem, FastElemsPopItem};
    for (int i = 0; i < 3; ++i)
        items[i]->setIcon(QIcon(QPixmap::fromImage(ElemsToUchImList->Image(normal[kind][i]))));
    ElemsUchPopMenu->popup(btn->mapToGlobal(QPoint(0, btn->height())));
}

// Changes the mode and the picture but arms nothing; the mode takes effect at the next press in
// FlatBtnClick.
void TEditorForm::ElemsMenuChoose(TElemMode mode)
{
    const int tag = Tag(ElemsUchPopMenu);
    TSpeedButtonKru* btn = tag == 3 ? NewTkBtn : tag == 4 ? NewUzelBtn : tag == 9 ? NewRegulBtn : nullptr;
    if (btn)
        SetElemMode(btn, mode);
}

// These buttons are checked and unchecked by this handler, so the state read at the start is the
// one before the press. A second press disarms.
void TEditorForm::FlatBtnClick(TSpeedButtonKru* btn)
{
    if (btn->Checked()) {
        btn->SetChecked(false);
        KillOpers();
        return;
    }
    const TElemMode mode = ElemMode(btn);
    if (btn == NewTkBtn) {
        NewUzelBtn->SetChecked(false);
    } else if (btn == NewUzelBtn) {
        NewTkBtn->SetChecked(false);
    } else {
        for (QToolButton* b : {NewUchBtn, NewShaibaBtn, NewPeremuchkaBtn, NewSchetchikBtn, NewUchLabBtn})
            b->setChecked(false);
        // In the fast mode a pressed NewPGBtn is left down.
        if (mode != emFastElems)
            NewPGBtn->setChecked(false);
    }
    btn->SetChecked(true);
    const TObjType t = btn == NewTkBtn ? obTKam : btn == NewUzelBtn ? obUsel : obRegul;
    const int id = btn == NewTkBtn ? -101 : btn == NewUzelBtn ? -102 : -100;
    // Inserting into a section creates no object directly: type and id are cleared, and DevideTip
    // carries the kind of element for the split. The regulator's code there is 11, not the 9 used
    // for the menu.
    if (mode == emInUchElem) {
        EditorState.SetObjType(obNil);
        EditorState.ObjId = -2;
        DevideTip = btn == NewTkBtn ? 3 : btn == NewUzelBtn ? 4 : 11;
        EditorState.SetOperation(opDevideUch);
    } else {
        EditorState.SetObjType(t);
        EditorState.ObjId = id;
        EditorState.SetOperation(mode == emFastElems ? opFastElems : opNil);
    }
}

// ---------------------------------------------------------------------------------------
// Object modes, vertices, delete and MUID

void TEditorForm::acObjectOpersExecute(QToolButton* btn)
{
    // A press on a mode button that is already down would lift it; this keeps one mode selected.
    // As setChecked emits nothing when the state does not change, the others are released
    // explicitly on the next line.
    btn->setChecked(true);
    ReleaseOthers(btn);
    acObjDelete->setChecked(false);
    acGetMuidMode->setChecked(false);
    EditorState.SetModeFlags(TEditModes {emEditor});
    // The Tag of a mode button must hold a TObjMode value, as it is cast without a check.
    const auto mode = TObjMode(Tag(btn));
    if (TSchemObject* o = EditorState.Obj())
        o->SetObjMode(mode);
    pObjAngle->setVisible(mode == omRotate);
    if (mode == omRotate)
        FillAngle();
    pVertexPanel->setVisible(mode == omVertex);
    // Ends a vertex operation still armed from the previous mode.
    EditorState.SetOperation(opNil);
    UpdateEditorSize();
}

// Arms one vertex operation; a button that is none of the four named here gives opPenVertext.
// Releasing the button leaves the object current and just drops the operation.
void TEditorForm::VertexBtnClick(QToolButton* btn)
{
    if (!btn->isChecked()) {
        EditorState.SetOperation(opNil);
        return;
    }
    ReleaseOthers(btn);
    const TOper op = btn == AddPointEBtn ? opAddPointE
        : btn == AddPointBBtn            ? opAddPointB
        : btn == AddPointEdgeBtn         ? opAddPointEdge
        : btn == DelPointBtn             ? opDelPoint
                                         : opPenVertext;
    EditorState.SetOperation(op);
}

void TEditorForm::acObjDeleteExecute()
{
    KillOpers();
    if (DelToolBtn->isChecked()) {
        for (QToolButton* b : fKindBtns) {
            // Either sign is enough, since the checked state and the mark can differ for a moment.
            if (b->isChecked() || IsMarked(b)) {
                b->setChecked(false);
                SetMarked(b, false);
                HideKindPanel(Tag(b));
            }
        }
        // Has to come after KillOpers, which resets the flags to emEditor.
        EditorState.SetModeFlags(TEditModes {emDelete});
    } else {
        // With the delete mode off, the move button is shown as the selected mode again.
        MoveBtn->setChecked(true);
    }
    UpdateEditorSize();
}

void TEditorForm::acGetMuidModeExecute()
{
    EditorState.SetOperation(opNil);
    // Back to plain editing first; this is also the final state when the button was released.
    EditorState.SetModeFlags(TEditModes {emEditor});
    if (SetMuidBtn->isChecked())
        EditorState.SetModeFlags(TEditModes {emMUID});
    else
        MoveBtn->setChecked(true);
    UpdateEditorSize();
}

// ---------------------------------------------------------------------------------------
// Save and cancel

void TEditorForm::ReleaseNode(int tip, int index)
{
    // A negative index means that no node is attached to this end of the line.
    if (index < 0)
        return;
    static const int codes[] = {1, 3, 4, 10, 11, 12, 13, 14, 15, 71, 72, 73, 74, 101, 102};
    // A code outside the list is ignored, even if it has an object type.
    if (std::find(std::begin(codes), std::end(codes), tip) == std::end(codes))
        return;
    bool ok = false;
    const TObjType t = ObjTypeFromTip(tip, &ok);
    if (!ok || t == obNil)
        return;
    if (TSchemObject* o = SchemArrayObjectAt(t, index)) {
        o->SetIsSelected(false);
        o->UpdateAllWindows(nullptr);
    }
}

namespace {

// The object's own save; false when it did not go through (the object then stays current and
// in edit, as the object's save leaves it).
bool SaveObject(TSchemObject* o, bool doVertex, QWidget* parent)
{
    TObjRef keep(o);
    try {
        SaveRow(*o, doVertex);
    } catch (const std::exception& ex) {
        ShowMessageBox(QString::fromUtf8(ex.what()), parent);
        return false;
    }
    // The absence of an exception is not enough: a save that went through has cleared the current
    // index, so an index still set means the object remains in edit.
    return EditorState.ObjIndex() < 0;
}

} // namespace

// The end nodes of a channel that its save and cancel release: consumers, chambers, boiler
// houses and CTPs.
static bool KanalEndNode(int tip)
{
    return TObjTypeSet {obPotr, obTKam, obKotel, obCTP}.Contains(ObjTypeFromTip(tip));
}

// Checks the object, saves it, and returns to the idle palette. A failed check or save returns
// early and skips ClosingSteps, so the user can correct the object or cancel. With no current
// object just the closing steps run.
void TEditorForm::acSaveObjExecute()
{
    if (HasCurrent()) {
        const TObjType t = EditorState.ObjType();
        TSchemObject* o = EditorState.Obj();
        if (o) {
            auto* poly = dynamic_cast<TPolyPixObject*>(o);
            // An object without vertices counts as 0, but the count is tested only for polygons,
            // pipes and channels.
            const int n = poly ? poly->PixCount() : 0;
            if (PolygonKinds.Contains(t)) {
                if (n <= 2) {
                    ShowMessageBox(QStringLiteral("Элемент должен содержать не менее 3-х точек!"), this);
                    return;
                }
                if (!SaveObject(o, false, this))
                    return;
                // The type is set again after the save, so that UpdateStatus in ClosingSteps
                // reopens the panel the user was working in.
                EditorState.SetObjType(t);
            } else if (t == obTruba || t == obKanal) {
                bool ok = true;
                // Both checks run before the return, so a line with both faults gives two
                // messages.
                if (n < 2) {
                    ShowMessageBox(t == obTruba ? QStringLiteral("Трубопровод должен содержать минимум 2 точки")
                                                : QStringLiteral("Участок должен содержать минимум 2 точки"),
                        this);
                    ok = false;
                }
                // The ends clash only if both are attached to the same node: code 3 with index 17
                // at both ends is refused, while two free ends, with code 0 or index -1, pass.
                if (LineEnds.NuselTip == LineEnds.KuselTip && LineEnds.NuselTip > 0 && LineEnds.KuselTip > 0 &&
                    LineEnds.NuselIndex == LineEnds.KuselIndex && LineEnds.NuselIndex >= 0) {
                    ShowMessageBox(QStringLiteral("Конечный и начальный узлы совпадают!"), this);
                    ok = false;
                }
                if (!ok)
                    return;
                // The line's save may reset the end state: the nodes are taken before it.
                const int nTip = LineEnds.NuselTip, nIndex = LineEnds.NuselIndex;
                const int kTip = LineEnds.KuselTip, kIndex = LineEnds.KuselIndex;
                // True asks SaveRow to handle the vertices as well; the other kinds pass false.
                if (!SaveObject(o, true, this))
                    return;
                // A pipe releases whatever node it ends at, a channel just the kinds KanalEndNode
                // names.
                if (t == obTruba || KanalEndNode(nTip))
                    ReleaseNode(nTip, nIndex);
                if (t == obTruba || KanalEndNode(kTip))
                    ReleaseNode(kTip, kIndex);
                EditorState.SetObjType(t);
            } else {
                if (!SaveObject(o, false, this))
                    return;
                EditorState.SetObjType(t);
            }
        }
    }
    ClosingSteps();
}

void TEditorForm::acCancelObjExecute()
{
    if (HasCurrent()) {
        const TObjType t = EditorState.ObjType();
        const int cur = EditorState.ObjIndex();
        switch (t) {
        case obTruba:
            // The nodes are released while LineEnds still describes them, before the change is
            // taken back.
            ReleaseNode(LineEnds.NuselTip, LineEnds.NuselIndex);
            ReleaseNode(LineEnds.KuselTip, LineEnds.KuselIndex);
            // The array's class depends on the object type, so WithSchemArray hands the matching
            // one to a generic lambda.
            WithSchemArray(t, [cur](auto& arr) { arr.CancelChange(cur); });
            break;
        case obKanal:
            for (auto [tip, index] : {std::pair {LineEnds.NuselTip, LineEnds.NuselIndex},
                     std::pair {LineEnds.KuselTip, LineEnds.KuselIndex}})
                if (KanalEndNode(tip))
                    ReleaseNode(tip, index);
            WithSchemArray(t, [cur](auto& arr) { arr.CancelChange(cur); });
            break;
        case obPipeLab:
        case obUchLab:
            WithSchemArray(t, [cur](auto& arr) { arr.CancelChange(cur); });
            break;
        default:
            WithSchemArray(t, [cur](auto& arr) { arr.CancelChange(cur); });
            // A polygon may have been created from a thumbnail, whose button is lifted here.
            if (PolygonKinds.Contains(t))
                fConfigs->UnpressConfigButtons();
            EditorState.SetObjType(t);
            break;
        }
    }
    ClosingSteps();
}

// The order matters: KillOpers drops the object first, so the switch to move mode applies to an
// idle palette, and UpdateStatus comes last because it reads the state the others left.
void TEditorForm::ClosingSteps()
{
    fConfigs->UnpressConfigButtons();
    KillOpers();
    MoveBtn->setChecked(true);
    acObjectOpersExecute(MoveBtn);
    UpdateStatus();
}

// A shorter form of ClosingSteps: it shows the move button as selected without running the mode's
// handler, and leaves the configuration buttons to UpdateStatus. ReleaseOthers is called directly
// because a button that was already down emits no toggled.
void TEditorForm::EndObjectEdit()
{
    KillOpers();
    MoveBtn->setChecked(true);
    ReleaseOthers(MoveBtn);
    acSaveObj->setEnabled(false);
    acCancelObj->setEnabled(false);
    UpdateStatus();
}

// ---------------------------------------------------------------------------------------
// Angle and caption position

void TEditorForm::FillAngle()
{
    TSchemObject* o = EditorState.Obj();
    // Objects that cannot be rotated show 0.
    AngleEdit->setText(
        o && RotateKinds.Contains(EditorState.ObjType()) ? QString::number(o->Angle()) : QStringLiteral("0"));
}

void TEditorForm::ShowAngle(double angle)
{
    AngleEdit->setText(QString::number(angle));
}

void TEditorForm::RotateStep(int tag)
{
    TSchemObject* o = EditorState.Obj();
    if (!o)
        return;
    // Tag 21 turns by -1, any other tag by +1. The edit is filled from the object afterwards, so
    // it shows the angle the object actually kept.
    o->SetAngle(o->Angle() + (tag == 21 ? -1 : 1));
    AngleEdit->setText(QString::number(o->Angle()));
}

void TEditorForm::AngleEditChange()
{
    const QString text = AngleEdit->text();
    TSchemObject* o = EditorState.Obj();
    // An empty edit or a lone minus is a number still being typed, not an error.
    if (!o || text.isEmpty() || text == QLatin1String("-"))
        return;
    double v = 0;
    if (!ParseNumber(text, v)) {
        ShowMessageBox(QStringLiteral("Ошибка значения угла поворота!"), this);
        return;
    }
    o->SetAngle(v);
}

// Written with setText, which does not fire textEdited, so the whole numbers shown do not replace
// finer offsets in the object.
void TEditorForm::ShowCaptionOffsets(int xCap, int yCap)
{
    xCapEdit->setText(QString::number(xCap));
    YCapEdit->setText(QString::number(yCap));
}

void TEditorForm::ShowCaptionPos()
{
    // The zeros stay when the current object has no caption.
    xCapEdit->setText(QStringLiteral("0"));
    YCapEdit->setText(QStringLiteral("0"));
    auto* cap = dynamic_cast<ICapObject*>(EditorState.Obj());
    if (!cap)
        return;
    ShowCaptionOffsets(RoundHalfEven(cap->GetxCap()), RoundHalfEven(cap->GetyCap()));
    // Any angle other than 0 counts as the turned position, picture 1.
    const int orient = cap->GetCapAngle() == 0 ? 0 : 1;
    CapOrientBtn->setProperty("Tag", orient);
    CapOrientBtn->setIcon(QIcon(QPixmap::fromImage(CapImageList->Image(orient))));
}

// The tags are laid out like a clock face: 12 and 6 change y by -1 and +1, 3 and 9 change x by +1
// and -1, and 1, 4, 7 and 10 are the diagonals between them. Tag 4, for example, adds 1 to both.
// Other tags do nothing.
void TEditorForm::CaptionStep(int tag)
{
    auto* cap = dynamic_cast<ICapObject*>(EditorState.Obj());
    if (!cap)
        return;
    int dx = 0, dy = 0;
    switch (tag) {
    case 12:
        dy = -1;
        break;
    case 1:
        dx = 1;
        dy = -1;
        break;
    case 3:
        dx = 1;
        break;
    case 4:
        dx = 1;
        dy = 1;
        break;
    case 6:
        dy = 1;
        break;
    case 7:
        dx = -1;
        dy = 1;
        break;
    case 9:
        dx = -1;
        break;
    case 10:
        dx = -1;
        dy = -1;
        break;
    default:
        return;
    }
    // An axis that does not move is not set at all.
    if (dx)
        cap->SetxCap(cap->GetxCap() + dx);
    if (dy)
        cap->SetyCap(cap->GetyCap() + dy);
    ShowCaptionOffsets(RoundHalfEven(cap->GetxCap()), RoundHalfEven(cap->GetyCap()));
}

void TEditorForm::CapEditChange(QLineEdit* edit)
{
    const QString text = edit->text();
    auto* cap = dynamic_cast<ICapObject*>(HasCurrent() ? EditorState.Obj() : nullptr);
    if (!cap || text.isEmpty() || text == QLatin1String("-"))
        return;
    double v = 0;
    // Unlike the angle, a caption offset that does not convert is ignored without a message.
    if (!ParseNumber(text, v))
        return;
    // Tag 0 marks the x edit; any other value is taken as y.
    if (Tag(edit) == 0)
        cap->SetxCap(v);
    else
        cap->SetyCap(v);
}

void TEditorForm::CapOrientBtnClick()
{
    auto* cap = dynamic_cast<ICapObject*>(EditorState.Obj());
    // The button's Tag is the state that is flipped, so picture and Tag change even when no
    // captioned object is current.
    const int next = Tag(CapOrientBtn) == 1 ? 0 : 1;
    if (cap)
        cap->SetCapAngle(next == 0 ? 0 : 90);
    CapOrientBtn->setProperty("Tag", next);
    CapOrientBtn->setIcon(QIcon(QPixmap::fromImage(CapImageList->Image(next))));
}

// Speeds up while a button is held. The first 21 ticks set an interval of 50 ms, and from the 22nd
// on it is 20 ms. The timer's Tag, set at the press, selects rotation for 21 and 22 and a caption
// step otherwise.
void TEditorForm::BtnTimerTimer()
{
    BtnTimer->setInterval(BtnRepeatCount > 20 ? 20 : 50);
    const int tag = Tag(BtnTimer);
    if (tag == 21 || tag == 22)
        RotateStep(tag);
    else
        CaptionStep(tag);
    ++BtnRepeatCount;
}

// ---------------------------------------------------------------------------------------
// Line and text panels

void TEditorForm::LineTolEditChange()
{
    auto* line = dynamic_cast<TLine*>(HasCurrent() ? EditorState.Obj() : nullptr);
    // Without a current line the text is not checked, so filling the edit from code gives no
    // message.
    if (!line)
        return;
    int v = 0;
    if (!ParseWhole(LineTolEdit->text(), v)) {
        ShowMessageBox(QStringLiteral("'%1' не является целым числом").arg(LineTolEdit->text()), this);
        return;
    }
    line->SetTol(v);
}

void TEditorForm::FontHeightEditChange()
{
    auto* text = dynamic_cast<TTextObject*>(HasCurrent() ? EditorState.Obj() : nullptr);
    int v = 0;
    // A height that is not a whole number is ignored silently, and the text keeps its last valid
    // height.
    if (!text || !ParseWhole(FontHeightEdit->text(), v))
        return;
    text->SetFontHeight(v);
}

void TEditorForm::LineSwatchPressed(Qt::MouseButton button)
{
    // The left button edits the fill, any other button the border. The swatch takes the chosen
    // colour even when no line is current.
    const bool left = button == Qt::LeftButton;
    QColor c = ColorToQColor(left ? ColLineShape->Fill() : ColLineShape->Border());
    if (!ColorChooser || !ColorChooser(c, this))
        return;
    const TColor chosen = QColorToColor(c);
    auto* line = dynamic_cast<TLine*>(HasCurrent() ? EditorState.Obj() : nullptr);
    if (left) {
        ColLineShape->SetFill(chosen);
        if (line)
            line->SetColBgnd(chosen);
    } else {
        ColLineShape->SetBorder(chosen);
        if (line)
            line->SetColBorder(chosen);
    }
}

void TEditorForm::FontSwatchPressed(Qt::MouseButton)
{
    QColor c = ColorToQColor(ColFontShape->Fill());
    if (!ColorChooser || !ColorChooser(c, this))
        return;
    const TColor chosen = QColorToColor(c);
    ColFontShape->SetFill(chosen);
    if (auto* text = dynamic_cast<TTextObject*>(HasCurrent() ? EditorState.Obj() : nullptr))
        text->SetFontColor(chosen);
}

void TEditorForm::GetFontBtnClick()
{
    QFont f(FontNameEdit->text());
    if (!FontChooser || !FontChooser(f, this))
        return;
    // Only the family is taken from the dialog; the size and style chosen there are dropped, as
    // they have their own controls.
    if (auto* text = dynamic_cast<TTextObject*>(HasCurrent() ? EditorState.Obj() : nullptr))
        text->SetFontName(f.family());
    FontNameEdit->setText(f.family());
}

void TEditorForm::ShowTextFont(const QString& name, int height, TColor color, bool bold, bool italic, bool underline)
{
    FontNameEdit->setText(name);
    // This fires textChanged, so the height also goes through FontHeightEditChange into the
    // current text. The style buttons below do not write back, because setChecked emits no
    // clicked.
    FontHeightEdit->setText(QString::number(height));
    ColFontShape->SetFill(color);
    BoldBtn->setChecked(bold);
    ItalicBtn->setChecked(italic);
    UndBtn->setChecked(underline);
}

// ---------------------------------------------------------------------------------------
// The scheme window's tool keys

void TEditorForm::ChooseNewTool(TNewTool tool)
{
    auto openGroup = [this](QToolButton* group) {
        // ObjToolBtnClick closes a group that is already open, so it is called only for an
        // unmarked one.
        if (!IsMarked(group)) {
            group->setChecked(true);
            ObjToolBtnClick(group);
        }
    };
    switch (tool) {
    case TNewTool::Pipe:
        openGroup(UchToolBtn);
        // NewToolClick reads an unchecked button as a release, so the button goes down first.
        NewUchBtn->setChecked(true);
        NewToolClick(NewUchBtn);
        break;
    case TNewTool::SectionLabel:
        // The key is ignored while the pipe tool is down, so it does not interrupt a pipe being
        // drawn.
        if (NewUchBtn->isChecked())
            return;
        openGroup(UchToolBtn);
        NewUchLabBtn->setChecked(true);
        NewToolClick(NewUchLabBtn);
        break;
    case TNewTool::Consumer:
        PotrToolBtn->setChecked(true);
        // Found by its object name, as the button is private to the configuration bar. A click
        // both checks it and runs its handler; one that is already down is left alone, since a
        // click would disarm it.
        if (auto* b = findChild<QAbstractButton*>(QStringLiteral("NewPotrBtn"))) {
            if (!b->isChecked())
                b->click();
        }
        break;
    }
}

void TEditorForm::ContinuePipeAtEnd()
{
    if (!UchToolBtn->isChecked()) {
        // The sections group opens as its button would open it, but the pipe being drawn stays
        // the current object: the button's own press would forget it.
        HideAllPanels();
        ShowKindPanel(2);
        SetMarked(UchToolBtn, true);
        UchToolBtn->setChecked(true);
        UpdateEditorSize();
        // Comes after the panels are rebuilt, because HideAllPanels lifts the vertex buttons.
        AddPointEBtn->setChecked(true);
        VertexBtnClick(AddPointEBtn);
    } else if (!NewUchBtn->isChecked()) {
        AddPointEBtn->setChecked(true);
        VertexBtnClick(AddPointEBtn);
    }
}

// ---------------------------------------------------------------------------------------
// Lifecycle

void TEditorForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // A spontaneous event comes from the window system, for example on restoring the window;
    // resetting the state then would lose the current edit.
    if (e->spontaneous())
        return;
    SetMuidBtn->hide();
    TIniFile ini(ActiveSettingsFileName());
    if (ini.ReadBool(EditorSection, QStringLiteral("SavePos"), true))
        move(ini.ReadInteger(EditorSection, QStringLiteral("Left"), 50),
            ini.ReadInteger(EditorSection, QStringLiteral("Top"), 50));
    // KillOpers keeps the object type, so it is cleared separately, and both come before
    // UpdateStatus reads the state.
    KillOpers();
    EditorState.SetObjType(obNil);
    UpdateStatus();
    ColLineShape->SetBorder(SchemElementRowColor(ColElementCaption(obLine), rowBorder));
    ColLineShape->SetFill(SchemElementRowColor(ColElementCaption(obLine), rowBgnd));
}

// Does the work of closing and returns false when the palette must stay open. With refuse false
// the checks are skipped and the object in edit is simply dropped.
bool TEditorForm::DoClose(bool refuse)
{
    if (refuse) {
        // The cancel action is enabled exactly while UpdateStatus sees a current object, so it
        // serves as the sign of an unfinished edit.
        if (acCancelObj->isEnabled()) {
            ShowMessageBox(
                QStringLiteral(
                    "Вы находитесь в режиме редактирования объекта. Нажмите кнопку записи или отмены изменеий."),
                this);
            return false;
        }
        if (EditorState.ModeFlags().Contains(emMoveScreen)) {
            ShowMessageBox(
                QStringLiteral("Вы не можете закрыть редактор пока находитесь в режиме перемещения схемы!"), this);
            return false;
        }
    }
    TIniFile ini(ActiveSettingsFileName());
    if (ParamSet.SaveEditorPos && ini.ReadBool(EditorSection, QStringLiteral("SavePos"), true)) {
        QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        const QSize scr = s ? s->geometry().size() : QSize(0, 0);
        // A position that would leave part of the window off the right edge is stored as 0: on a
        // 1920-pixel screen with a 112-pixel window, that is any x from 1808 up, and any negative
        // x.
        const int left = x() < 0 || x() >= scr.width() - width() ? 0 : x();
        const int top = y() < 0 || y() >= scr.height() - height() ? 0 : y();
        ini.WriteInteger(EditorSection, QStringLiteral("Left"), left);
        ini.WriteInteger(EditorSection, QStringLiteral("Top"), top);
    }
    KillOpers();
    if (MainCForm && MainCForm->InfoObjMode)
        MainCForm->InfoObjMode->setChecked(true);
    // Set after KillOpers, which would otherwise put the flags back to emEditor.
    EditorState.SetModeFlags(TEditModes {emInfo});
    // Tells closeEvent that the closing steps are done, so they do not run twice.
    fClosing = true;
    if (EditorForm == this)
        EditorForm = nullptr;
    return true;
}

void TEditorForm::closeEvent(QCloseEvent* e)
{
    if (fClosing || DoClose(true))
        e->accept();
    else
        e->ignore();
}

// Closes without asking. DoClose sets fClosing, and the close event that follows is then accepted
// straight away.
void TEditorForm::CloseByMainWindow()
{
    if (!fClosing)
        DoClose(false);
    close();
}

void TEditorForm::keyReleaseEvent(QKeyEvent* e)
{
    const int k = e->key();
    // These keys return the focus to the scheme while an object is current, so that further
    // presses go there and not to the palette.
    if ((k == Qt::Key_A || k == Qt::Key_D || k == Qt::Key_S || k == Qt::Key_W) && HasCurrent() && SchemForm &&
        SchemForm->SBox)
        SchemForm->SBox->setFocus();
    QWidget::keyReleaseEvent(e);
}

bool TEditorForm::eventFilter(QObject* watched, QEvent* e)
{
    // Auto-repeat of the caption arrows and the rotate buttons.
    if (watched == RotateLeftBtn || watched == RotateRightBtn ||
        std::find(std::begin(CapBtns), std::end(CapBtns), watched) != std::end(CapBtns)) {
        if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            // The timer takes over the Tag of the pressed button, which tells BtnTimerTimer what
            // to repeat.
            BtnTimer->setProperty("Tag", Tag(watched));
            BtnTimer->start();
        } else if (e->type() == QEvent::MouseButtonRelease) {
            BtnTimer->stop();
            // The longer first delay is restored for the next press, along with the counter that
            // controls the speed-up.
            BtnTimer->setInterval(200);
            BtnRepeatCount = 0;
        }
        // The event still reaches the button, so its ordinary press and click work as usual.
        return false;
    }
    // Key filters of the number edits.
    if (e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        const QString text = ke->text();
        // Keys without text, Backspace and Ctrl combinations pass. Pasted text is therefore not
        // filtered here, and the change handlers must still check what they parse.
        if (text.isEmpty() || ke->key() == Qt::Key_Backspace || (ke->modifiers() & Qt::ControlModifier))
            return false;
        const QChar c = text.at(0);
        const bool signedDecimal = watched == AngleEdit || watched == xCapEdit || watched == YCapEdit;
        bool allowed = c.isDigit();
        if (signedDecimal)
            allowed = allowed || c == QLatin1Char('-') || c == QLocale().decimalPoint().at(0) ||
                c == QLatin1Char('.') || c == QLatin1Char(',');
        // True swallows the key. The signed edits accept a minus and either separator at any
        // position, so "1-2" can be typed and is left for ParseNumber to refuse.
        return !allowed;
    }
    // Covers a key released in a watched child of this window, which may handle the event itself
    // so that it does not reach keyReleaseEvent.
    if (e->type() == QEvent::KeyRelease && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        auto* ke = static_cast<QKeyEvent*>(e);
        const int k = ke->key();
        if ((k == Qt::Key_A || k == Qt::Key_D || k == Qt::Key_S || k == Qt::Key_W) && HasCurrent() && SchemForm &&
            SchemForm->SBox)
            SchemForm->SBox->setFocus();
    }
    return QWidget::eventFilter(watched, e);
}
