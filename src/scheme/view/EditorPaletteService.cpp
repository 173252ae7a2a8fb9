// The palette's services: the main window's palette service (create, show, close) and the
// editing tools that the scheme objects and the scheme window ask for. The tools answer from
// the live palette, and with the documented defaults while there is none.

#include "scheme/view/EditorForm.h"

#include "platform/ui/Dialogs.h"
#include "schemdefs/SchemServices.h"
#include "scheme/view/EditorConfigs.h"
#include "scheme/view/ElemJson.h"
#include "shell/MainCForm.h"
#include "shell/MainServices.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

namespace {

// The whole number typed in the edit, or its up-down's position when the text is not one.
int TypedOr(const QLineEdit* edit, const QSpinBox* upDown)
{
    bool ok = false;
    // Blanks around the number are allowed, so " 7 " gives 7. An empty text, "7px" or a number too
    // large for an int clears ok, and the up-down's value is returned instead. A number that does
    // parse is returned as typed, without being held to the up-down's range.
    const int v = edit->text().trimmed().toInt(&ok);
    return ok ? v : upDown->value();
}

// Holds only the owner for a palette still to be made. The palette itself is the global
// EditorForm, which the editing tools below read as well, so showing or destroying it here or
// elsewhere is seen by both at once.
class TPaletteService : public IEditorPaletteService
{
public:
    explicit TPaletteService(QWidget* owner) : fOwner(owner) {}
    void ShowPalette() override
    {
        // The palette is made on the first showing and reused as long as EditorForm is set; after
        // DestroyEditorPalette the next call builds a new one.
        if (!EditorForm)
            EditorForm = new TEditorForm(fOwner);
        EditorForm->show();
        // An already visible window is not brought to the front by show() alone.
        EditorForm->raise();
    }
    void ClosePalette() override
    {
        if (EditorForm)
            EditorForm->CloseByMainWindow();
    }

private:
    // A guarded pointer: if the owner is destroyed first it reads as null, and a palette made
    // after that has no parent.
    QPointer<QWidget> fOwner;
};

// Keeps no state of its own. Each call tests EditorForm afresh, so the scheme side may hold this
// one object while the palette comes and goes. Without a palette the commands do nothing, the
// state queries answer false and the parameter queries fall back to the interface's defaults.
class TEditorTools : public ISchemEditorTools
{
public:
    void PaletteUpdateStatus() override
    {
        if (EditorForm)
            EditorForm->UpdateStatus();
    }
    void PaletteShowAngle(double angle) override
    {
        if (EditorForm)
            EditorForm->ShowAngle(angle);
    }
    void PaletteShowCaptionOffsets(int xCap, int yCap) override
    {
        if (EditorForm)
            EditorForm->ShowCaptionOffsets(xCap, yCap);
    }
    void SetStatusPanel2(const QString& text) override
    {
        if (MainCForm && MainCForm->StatusPanels[2])
            MainCForm->StatusPanels[2]->setText(text);
    }
    // No group-operations window here: nothing waits to be saved.
    bool GroupOperationsPending() override { return false; }
    // The leading :: is needed: inside the class the plain name finds this method first, and the
    // call would recurse without end.
    QString ElemsToJson(const TDependsArr& depends) override { return ::ElemsToJson(depends); }
    // The main window's "Маршрут" command is checked: a Ctrl press on an object picks it.
    bool RouteBuildingOn() override
    {
        // The action is looked up by its name, so renaming it in the main window makes this answer
        // false without any error.
        QAction* way = MainCForm ? MainCForm->Action(QStringLiteral("acPezoWay")) : nullptr;
        return way && way->isChecked();
    }
    QString TempEditText() override
    {
        return MainCForm && MainCForm->TempEdit ? MainCForm->TempEdit->text() : QString();
    }
    void PaletteEndObjectEdit() override
    {
        if (EditorForm)
            EditorForm->EndObjectEdit();
    }
    bool PaletteCancelBtnEnabled() override { return EditorForm && EditorForm->CancelBtn->isEnabled(); }
    void PaletteChooseNewTool(TNewTool tool) override
    {
        if (!EditorForm)
            return;
        // The two enumerations are separate types, mapped by hand. Whatever is neither Pipe nor
        // Consumer ends as SectionLabel, so a new tool needs its own branch here.
        EditorForm->ChooseNewTool(tool == TNewTool::Pipe ? TEditorForm::TNewTool::Pipe
                : tool == TNewTool::Consumer             ? TEditorForm::TNewTool::Consumer
                                                         : TEditorForm::TNewTool::SectionLabel);
    }
    bool PaletteSaveObjEnabled() override { return EditorForm && EditorForm->acSaveObj->isEnabled(); }
    void PaletteSaveObj() override
    {
        // The handler is called directly, not through the action, so a disabled action would not
        // stop it; the test has to be made here. PaletteCancelObj does the same.
        if (EditorForm && EditorForm->acSaveObj->isEnabled())
            EditorForm->acSaveObjExecute();
    }
    bool PaletteCancelObjEnabled() override { return EditorForm && EditorForm->acCancelObj->isEnabled(); }
    void PaletteCancelObj() override
    {
        if (EditorForm && EditorForm->acCancelObj->isEnabled())
            EditorForm->acCancelObjExecute();
    }
    void PaletteAddPointEDown() override
    {
        if (EditorForm)
            EditorForm->AddPointEBtn->setChecked(true);
    }
    void PaletteAddPolyGeom(int consumerIndex) override
    {
        if (!EditorForm)
            return;
        // It runs inside the scheme window's mouse handling: a server failure is reported there
        // like any failed command (the addition has already disarmed itself).
        try {
            EditorForm->Configs()->AddPolyGeom(consumerIndex);
        } catch (const std::exception& ex) {
            ShowMessageBox(QString::fromUtf8(ex.what()), EditorForm);
        }
    }
    TNewLineParams PaletteNewLineParams() override
    {
        if (!EditorForm)
            return ISchemEditorTools::PaletteNewLineParams();
        TNewLineParams p;
        // The edit wins over its up-down, so a width typed but not yet taken over by the up-down
        // already counts for the new line.
        p.Tol = TypedOr(EditorForm->LineTolEdit, EditorForm->LineUpDown);
        p.Border = EditorForm->ColLineShape->Border();
        p.Bgnd = EditorForm->ColLineShape->Fill();
        p.LineType = EditorForm->TypeLineCB->currentIndex();
        return p;
    }
    TNewTextParams PaletteNewTextParams() override
    {
        if (!EditorForm)
            return ISchemEditorTools::PaletteNewTextParams();
        TNewTextParams p;
        p.FontName = EditorForm->FontNameEdit->text();
        p.FontHeight = TypedOr(EditorForm->FontHeightEdit, EditorForm->FontSizeUpDown);
        p.FontColor = EditorForm->ColFontShape->Fill();
        p.Bold = EditorForm->BoldBtn->isChecked();
        p.Italic = EditorForm->ItalicBtn->isChecked();
        p.Underline = EditorForm->UndBtn->isChecked();
        return p;
    }
    void PaletteShowTextFont(const TTextFont& f) override
    {
        if (EditorForm)
            EditorForm->ShowTextFont(f.Name, f.Height, f.Color, f.Bold, f.Italic, f.Underline);
    }
    void PaletteSetSaveObjEnabled(bool enabled) override
    {
        // The action's enabled state is the only record of this: PaletteSaveObjEnabled and
        // PaletteSaveObj read it back.
        if (EditorForm)
            EditorForm->acSaveObj->setEnabled(enabled);
    }
    void PaletteContinuePipeAtEnd() override
    {
        if (EditorForm)
            EditorForm->ContinuePipeAtEnd();
    }
};

TEditorTools gEditorTools;

} // namespace

// The caller owns the service but not the palette: destroying the service leaves an open palette
// as it is, and DestroyEditorPalette is what ends it.
std::unique_ptr<IEditorPaletteService> MakeEditorPaletteService(QWidget* owner)
{
    return std::make_unique<TPaletteService>(owner);
}

ISchemEditorTools& EditorToolsInstance()
{
    return gEditorTools;
}

void DestroyEditorPalette()
{
    // The form is deleted at once, not through the event loop, so this must not be called from one
    // of the palette's own handlers.
    if (EditorForm)
        delete EditorForm.data();
    EditorForm = nullptr;
}
