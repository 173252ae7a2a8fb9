/*
 * Connects the main window and the scheme code through service interfaces, so that lower parts
 * reach higher ones without including them. TAppWiring prepares the object tables and arrays and
 * registers the windows and services of the program's parts, before a main window is needed.
 * Attach then adds what does need one: small host objects that forward interface calls to the form
 * or to global scheme objects, registered for as long as the returned attachment lives. The
 * teardown order matters: attachment first, then the wiring with its services and arrays.
 */
#include "app/wiring/Wiring.h"

#include "accidents/AccidentsRegistration.h"

#include "calc/info/InfoRegistration.h"
#include "calc/launch/CalcRegistration.h"
#include "calc/results/ResultsRegistration.h"
#include "directories/DirectoriesRegistration.h"
#include "forum/ForumRegistration.h"
#include "losses/LossesRegistration.h"
#include "sourcedata/grids/SourceDataRegistration.h"
#include "passports/consumers/ConsumersRegistration.h"
#include "passports/addresses/AddressesRegistration.h"
#include "output/OutputRegistration.h"
#include "passports/elements/PassportsRegistration.h"
#include "passports/prints/PassportPrints.h"
#include "pezo/graph/PezoRegistration.h"
#include "platform/ui/Dialogs.h"
#include "scheme/arrays/ArraysRegistration.h"
#include "scheme/arrays/ModelsForm.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SchemLoader.h"
#include "scheme/arrays/SelObjectsTable.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/BgndLists.h"
#include "scheme/objects/ObjFonts.h"
#include "scheme/objects/ObjectsRegistration.h"
#include "scheme/objects/VectPodl.h"
#include "scheme/view/BgndGrid.h"
#include "scheme/view/EditorForm.h"
#include "scheme/view/HotPointsForm.h"
#include "scheme/view/KontursForm.h"
#include "scheme/view/MeasureLine.h"
#include "scheme/view/NavigationForm.h"
#include "scheme/view/SchemForm.h"
#include "scheme/view/VectorUnderlay.h"
#include "scheme/view/ViewRegistration.h"
#include "shell/Kontur.h"
#include "shell/Layers.h"
#include "shell/MainCForm.h"
#include "shell/MainServices.h"
#include "shell/MainWindows.h"
#include "shell/ShellRegistration.h"
#include "shell/UnderlaySettings.h"
#include "shell/WindowRegistry.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSpinBox>

namespace {
// The editor state writes the main window's status bar and finds its current
// object in the arrays; the editor palette joins when it exists.
class TEditorStateHost : public TArraysEditorStateHost
{
public:
    explicit TEditorStateHost(TMainCForm& form) : fForm(form) {}
    void SetStatusPanel1(const QString& text) override { fForm.StatusPanels[1]->setText(text); }
    void RefreshPalette() override
    {
        // The palette may not have been created yet, and then there is nothing to refresh.
        if (EditorForm)
            EditorForm->UpdateStatus();
    }

private:
    // A plain reference, as in the other hosts here: the form must outlive the attachment that
    // owns them. main declares the attachment after the form, so it is destroyed first.
    TMainCForm& fForm;
};

// What the scheme windows ask of the main window.
class TMainSchemFormHost : public ISchemFormHost
{
public:
    explicit TMainSchemFormHost(TMainCForm& form) : fForm(form) {}
    void ExecuteChangeMode() override { fForm.acChangeModeExecute(); }
    bool MoveScreenChecked() override { return fForm.acMoveScreen->isChecked(); }
    void ExecuteMoveScreen() override { fForm.acMoveScreen->trigger(); }
    void SetStatusPanel(int index, const QString& text, int width) override
    {
        // An index without a panel is ignored. A negative width changes the text alone, so -1
        // keeps the panel's present minimum width.
        if (index < 0 || index >= int(fForm.StatusPanels.size()))
            return;
        fForm.StatusPanels[std::size_t(index)]->setText(text);
        if (width >= 0)
            fForm.StatusPanels[std::size_t(index)]->setMinimumWidth(width);
    }
    void ShowZoom(int scale) override
    {
        // The window set its own zoom: the change must not come back to it.
        fForm.ScaleUpDownTag = 0;
        fForm.ScaleUpDown->setValue(scale);
        // setValue emits its change signal before it returns, so the tag can go back to 1 at once
        // and the user's own changes count again.
        fForm.ScaleUpDownTag = 1;
    }
    void ShowHelpContents() override { fForm.OpenHelpFile(fForm.HelpFile); }
    // The range is tested before the array is read, so a number outside 0 to kHotPointCount - 1
    // simply reads as not set.
    bool HotPointIsSet(int n) override { return n >= 0 && n < kHotPointCount && HotPoints[std::size_t(n)].Busy; }
    void SetHotPoint(int n, int horzPos, int vertPos, int scale) override
    {
        SetHotPointShown(n, horzPos, vertPos, scale);
    }
    // The leading :: picks the free function; without it the method would call itself without end.
    void GoToHotPoint(int n) override { ::GoToHotPoint(n); }
    void PaintMeasureLine(TSchemForm& form, QPainter& cnv) override
    {
        if (MeasureLine)
            MeasureLine->Paint(cnv, form.ScalePct(), form.HorzPos(), form.VertPos(), form.ClipR());
    }
    void MeasureLineMessage(TSchemForm& form, TObjMessage& msg) override
    {
        if (MeasureLine)
            MeasureLine->MessageHandler(form, msg);
    }
    void UpdateNavigation(TSchemForm& form) override
    {
        // The search stops at direct children, so it finds the navigation window of this scheme
        // window and not one nested deeper. Without one there is nothing to update.
        if (auto* nav = form.findChild<TNavigationForm*>(QStringLiteral("NavigationForm"), Qt::FindDirectChildrenOnly))
            nav->UpdateNavigation();
    }
    void PaintUnderlayObjects(TSchemForm& form, QPainter& cnv) override { ::PaintUnderlayObjects(&form, cnv); }

    // The raster underlay first; the vector underlay paints over it.
    void PaintUnderlays(TSchemForm& form, QPainter& cnv) override
    {
        PaintRasterUnderlay(form, cnv);
        PaintVectorUnderlay(form, cnv);
    }
    void UnderlayPress(TSchemForm& form, const TObjMessage& msg) override
    {
        // The press is passed on as a flag: true for the left button going down, false for any
        // other message.
        RasterUnderlayPress(form, msg.Msg == TMouseMsg::LButtonDown, msg.X, msg.Y);
    }
    void UnderlayDrag(TSchemForm& form, float dX, float dY) override { RasterUnderlayDrag(form, dX, dY); }
    void UnderlayRelease(TSchemForm& form) override { RasterUnderlayRelease(form); }
    void UnderlayZoomChanged(int scale) override { BgndGrid.SetScale(scale); }
    bool UnderlayWheelScale(TSchemForm& form, int direction) override
    {
        return RasterUnderlayWheelScale(form, direction);
    }
    bool UnderlayPanelVisible(TSchemForm& form) override
    {
        // isHidden tells whether the panel itself was hidden; isVisible would also turn false
        // while the scheme window around it is not shown.
        return !form.RastrEditPanel->isHidden() || !form.VectPanel->isHidden();
    }

private:
    TMainCForm& fForm;
};

// The main window's underlay buttons: the raster grid and the vector drawing.
class TMainUnderlayTools : public IUnderlayTools
{
public:
    void SetRasterFlags(bool shown, bool grid, bool numbers) override
    {
        BgndGrid.isVisibleBgnd = shown;
        BgndGrid.isVisibleGrid = grid;
        BgndGrid.isVisibleNumbers = numbers;
    }
    void EndRasterEdit() override { BgndGrid.EndEdit(); }
    void SaveRasterFiles() override { BgndGrid.SaveFiles(); }
    void SetVectorVisible(bool visible) override { SetVectorUnderlayVisible(visible); }
    bool BeginVectorEdit(QObject* schemWindow) override { return BeginVectorUnderlayEdit(schemWindow); }
    void EndVectorEdit(QObject* schemWindow) override { EndVectorUnderlayEdit(schemWindow); }
    bool HasCurrentVectorFile() override { return HasCurrentVectorUnderlayFile(); }
    bool SaveCurrentVectorFile() override { return SaveCurrentVectorUnderlayFile(); }
    bool StartVectorUnderlay(bool visible, int activeFile) override
    {
        return ::StartVectorUnderlay(visible, activeFile);
    }
};

// The parts of the first showing that live above the shell.
class TMainFirstShow : public IFirstShowHooks
{
public:
    explicit TMainFirstShow(TMainCForm& form) : fForm(form) {}
    void CreateSchemForm() override
    {
        auto* w = new TSchemForm();
        // The global pointer is set before the window is added and shown, so code run by the
        // showing already finds it.
        SchemForm = w;
        fForm.MdiArea->addSubWindow(w)->showMaximized();
    }
    bool ChooseModel() override
    {
        TObjectsForm chooser(&fForm);
        // Without a model the client cannot go on, however the chooser closed.
        return ExecModal(chooser) != mrNo && ActiveObjectId > 0;
    }
    void LoadLabelFonts() override { LoadFonts(); }
    void LoadLayers() override { ::LoadLayers(); }
    void ClearUnderlayLists() override { ShowLoading(); }
    bool LoadRasterUnderlay(bool& shown, bool& grid, bool& numbers) override
    {
        // Loading comes before the three flags are read, so the caller's buttons get the values
        // that hold after it. The scale is taken from the active scheme window, else from
        // SchemForm, else it is 100.
        BgndGrid.LoadFromBase();
        ISchemWindow* active = fForm.GetActiveSchemForm();
        BgndGrid.SetScale(active ? active->Scale() : SchemForm ? SchemForm->Scale() : 100);
        shown = BgndGrid.isVisibleBgnd;
        grid = BgndGrid.isVisibleGrid;
        numbers = BgndGrid.isVisibleNumbers;
        return true;
    }
    void LoadContourFonts() override { LoadKontViews(); }

private:
    TMainCForm& fForm;
};

// No source is active in the model just chosen: the temperature box, the source panel and the
// commands say so.
class TMainModelChoice : public IModelChoiceHooks
{
public:
    explicit TMainModelChoice(TMainCForm& form) : fForm(form) {}
    // -1 with obNil stands for no source, so one from the previous model does not stay current.
    void AfterChoice() override { fForm.SetActiveIstok(-1, obNil); }
    void ReloadUnderlay() override { BgndGrid.LoadFromBase(); }

private:
    TMainCForm& fForm;
};

// Holds the services that need the main window and their registrations. Its constructor registers
// them and its destructor undoes that, so the order of the members is part of the working: a
// service object has to stand above the registration that points to it.
class TMainAttachment : public TAppWiring::TAttachment
{
public:
    explicit TMainAttachment(TMainCForm& form)
        : fEditorHost(form),
          fSchemFormHost(form),
          fFirstShow(form),
          fModelChoice(form),
          fPalette(MakeEditorPaletteService(&form)),
          fKonturHostReg(&form),
          fEditorHostReg(&fEditorHost),
          fSchemFormHostReg(&fSchemFormHost),
          fFirstShowReg(&fFirstShow),
          fModelChoiceReg(&fModelChoice),
          fSchemWindowsReg(&SchemWindowsInstance()),
          fSchemWindowServiceReg(&SchemWindowServiceInstance()),
          fPaletteReg(fPalette.get()),
          fEditorToolsReg(&EditorToolsInstance()),
          fUnderlayToolsReg(&fUnderlayTools)
    {}
    // The palette goes before the registrations are undone; the underlay's open files and
    // tiles go with the main window.
    ~TMainAttachment() override
    {
        // The destructor body runs before the members are destroyed, so the palette service and
        // the hosts are still registered while the palettes are freed.
        DestroyEditorPalette();
        BgndGrid.FreePalette();
    }

private:
    // Members are destroyed from the last to the first: with the hosts declared above, their
    // registrations are gone before the objects they point to.
    TEditorStateHost fEditorHost;
    TMainSchemFormHost fSchemFormHost;
    TMainFirstShow fFirstShow;
    TMainModelChoice fModelChoice;
    std::unique_ptr<IEditorPaletteService> fPalette;
    // Undone in the reverse order, each putting back what was registered before.
    TServiceRegistration<IKonturHost> fKonturHostReg;
    TServiceRegistration<IEditorStateHost> fEditorHostReg;
    TServiceRegistration<ISchemFormHost> fSchemFormHostReg;
    TServiceRegistration<IFirstShowHooks> fFirstShowReg;
    TServiceRegistration<IModelChoiceHooks> fModelChoiceReg;
    TServiceRegistration<ISchemWindows> fSchemWindowsReg;
    TServiceRegistration<ISchemWindowService> fSchemWindowServiceReg;
    TServiceRegistration<IEditorPaletteService> fPaletteReg;
    TServiceRegistration<ISchemEditorTools> fEditorToolsReg;
    // Placed among the registrations, yet still above its own, which is what the destruction order
    // requires.
    TMainUnderlayTools fUnderlayTools;
    TServiceRegistration<IUnderlayTools> fUnderlayToolsReg;
};

} // namespace

TAppWiring::TAppWiring()
    : fWindows(std::make_unique<TWindowRegistry>()), fServices(std::make_unique<TServiceRegistrations>())
{
    // The tables and arrays are set up before the first registration, so code run while
    // registering can already count on them.
    InitSelObjects();
    InitSchemArrays();
    TRegistrar r(*fWindows, *fServices);
    RegisterShell(r);
    RegisterSchemObjects(r);
    RegisterSchemArrays(r);
    RegisterSchemView(r);
    RegisterLosses(r);
    RegisterSourceData(r);
    RegisterCalcLaunch(r);
    RegisterCalcInfo(r);
    RegisterResults(r);
    RegisterAccidents(r);
    RegisterElementPassports(r);
    RegisterConsumerPassports(r);
    RegisterPassportPrints(r);
    RegisterAddressWindows(r);
    RegisterOutput(r);
    RegisterPezo(r);
    RegisterDirectories(r);
    RegisterForum(r);
    // The window registry itself is offered as the factory, through which windows registered above
    // can be created by code that knows the interface alone.
    r.Service<IMainWindowFactory>(fWindows.get());
}

TAppWiring::~TAppWiring()
{
    // Services go first, so none of them stays registered while the data behind them is torn down.
    // The last two calls undo the constructor's first two in reverse order: arrays, then object
    // tables.
    fServices->Clear();
    ClearUnderlayLists();
    VectPodl.Reset();
    DoneSchemArrays();
    DoneSelObjects();
}

const TWindowRegistry& TAppWiring::Windows() const
{
    return *fWindows;
}

std::unique_ptr<TAppWiring::TAttachment> TAppWiring::Attach(TMainCForm& form)
{
    // The caller owns the result and must keep it while the form is in use: dropping it at once
    // would undo the registrations straight away. It has to go before both the form and this
    // object.
    return std::make_unique<TMainAttachment>(form);
}
