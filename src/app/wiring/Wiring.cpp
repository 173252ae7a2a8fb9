#include "app/wiring/Wiring.h"

#include "losses/TempRegimeService.h"
#include "scheme/arrays/LayerMove.h"
#include "scheme/arrays/ModelsForm.h"
#include "scheme/arrays/SchemLoadService.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SchemArraysService.h"
#include "scheme/arrays/SelObjectsTable.h"
#include "scheme/objects/EditorState.h"
#include "scheme/objects/ObjFonts.h"
#include "scheme/objects/SchemAppearance.h"
#include "scheme/view/EditorForm.h"
#include "scheme/view/LayersForm.h"
#include "platform/ui/Dialogs.h"
#include "scheme/view/SchemForm.h"
#include "shell/ClientDataModul.h"
#include "shell/Layers.h"
#include "shell/MainCForm.h"
#include "shell/MainServices.h"
#include "shell/SheetTreeExport.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSpinBox>
#include <QUrl>

namespace {
// The editor state writes the main window's status bar and finds its current
// object in the arrays; the editor palette joins when it exists.
class TEditorStateHost : public TArraysEditorStateHost {
public:
  explicit TEditorStateHost(TMainCForm& form) : fForm(form) {}
  void SetStatusPanel1(const QString& text) override { fForm.StatusPanels[1]->setText(text); }
  void RefreshPalette() override {
    if (EditorForm) EditorForm->UpdateStatus();
  }

private:
  TMainCForm& fForm;
};

// What the scheme windows ask of the main window.
class TMainSchemFormHost : public ISchemFormHost {
public:
  explicit TMainSchemFormHost(TMainCForm& form) : fForm(form) {}
  void ExecuteChangeMode() override { fForm.acChangeModeExecute(); }
  bool MoveScreenChecked() override { return fForm.acMoveScreen->isChecked(); }
  void ExecuteMoveScreen() override { fForm.acMoveScreen->trigger(); }
  void SetStatusPanel(int index, const QString& text, int width) override {
    if (index < 0 || index >= int(fForm.StatusPanels.size())) return;
    fForm.StatusPanels[std::size_t(index)]->setText(text);
    if (width >= 0) fForm.StatusPanels[std::size_t(index)]->setMinimumWidth(width);
  }
  void ShowZoom(int scale) override {
    // The window set its own zoom: the change must not come back to it.
    fForm.ScaleUpDownTag = 0;
    fForm.ScaleUpDown->setValue(scale);
    fForm.ScaleUpDownTag = 1;
  }
  void ShowHelpContents() override { QDesktopServices::openUrl(QUrl::fromLocalFile(fForm.HelpFile)); }

private:
  TMainCForm& fForm;
};

class TMainAttachment : public TAppWiring::TAttachment {
public:
  explicit TMainAttachment(TMainCForm& form) : fEditorHost(form), fSchemFormHost(form) {
    SetEditorStateHost(&fEditorHost);
    SetSchemFormHost(&fSchemFormHost);
    RegisterSchemWindows();
    RegisterEditorPalette(&form);
    form.SetKonturLayerShower([](int idLayer) { SelectKonturLayer(idLayer); });

    TFirstShowHooks hooks;
    hooks.CreateSchemForm = [&form] {
      auto* w = new TSchemForm();
      SchemForm = w;
      form.MdiArea->addSubWindow(w)->showMaximized();
    };
    hooks.ChooseModel = [&form] {
      TObjectsForm chooser(&form);
      // Without a model the client cannot go on, however the chooser closed.
      return ExecModal(chooser) != mrNo && ActiveObjectId > 0;
    };
    hooks.LoadLabelFonts = [] { LoadFonts(); };
    hooks.LoadLayers = [] { LoadLayers(); };
    hooks.LoadContourFonts = [] { LoadKontViews(); };
    SetFirstShowHooks(hooks);
    SetModelChoiceHooks({[&form] {
                           form.UpdateActions();
                           form.StatusPanels[3]->setText(QStringLiteral("Активный источник: ") + ActiveIstok.Caption);
                         },
                         {}});
  }
  ~TMainAttachment() override {
    SetModelChoiceHooks({});
    SetFirstShowHooks({});
    UnregisterEditorPalette();
    UnregisterSchemWindows();
    SetSchemFormHost(nullptr);
    SetEditorStateHost(nullptr);
  }

private:
  TEditorStateHost fEditorHost;
  TMainSchemFormHost fSchemFormHost;
};

}  // namespace

TAppWiring::TAppWiring() {
  InitSelObjects();
  InitSchemArrays();
  InstallSchemLoadService();
  SetSchemArraysService(&SchemArraysServiceInstance());
  RegisterLiveTempRegime();
  SetSchemAppearanceService(&SchemTablesAppearance());
  SetLayerMoveService(&LayerMoveServiceInstance());
  RegisterLayersForm();
  SetTreeExportService(&SheetTreeExport());
}

TAppWiring::~TAppWiring() {
  SetTreeExportService(nullptr);
  SetLayersFormService(nullptr);
  SetLayerMoveService(nullptr);
  SetSchemAppearanceService(nullptr);
  SetTempRegimeService(nullptr);
  SetSchemArraysService(nullptr);
  SetSchemLoadService(nullptr);
  DoneSchemArrays();
  DoneSelObjects();
}

std::unique_ptr<TAppWiring::TAttachment> TAppWiring::Attach(TMainCForm& form) {
  return std::make_unique<TMainAttachment>(form);
}
