// The settings dialog's save loop and the save step of each page, and the
// underlay pages' own actions.

#include "scheme/view/ParamsForm.h"

#include "platform/core/ServiceRegistry.h"
#include "platform/grid/Sort.h"
#include "platform/grid/XSGridPro.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "scheme/arrays/SchemColorsApply.h"
#include "schemdefs/SchemColors.h"
#include "scheme/objects/ObjFonts.h"
#include "scheme/objects/SchemCalls.h"
#include "scheme/view/EditFileForm.h"
#include "scheme/view/EditVectFileForm.h"
#include "scheme/view/SchemForm.h"
#include "shell/ClientDataModul.h"
#include "shell/MainCForm.h"
#include "shell/ParamSet.h"
#include "shell/RequestForm.h"
#include "shell/ServerCalls.h"
#include "shell/UnderlaySettings.h"
#include "shell/WaitForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <cmath>

namespace {

// A page whose check failed: its message is shown, and the page is named as not saved.
struct EPageAbort
{
    // Shown by OkBtnClick as soon as the page fails; the page's caption then also appears in the
    // closing list.
    QString Message;
};

// A value that does not convert: the page fails without a message of its own.
struct EPageValue
{};

// A number typed as decimal ("M"): either separator.
double M(const QLineEdit* e)
{
    double v = 0;
    // A text that parses to infinity or NaN fails the page just like one that is not a number, so
    // neither can reach a settings record.
    if (!TIniFile::ParseFloat(e->text(), v) || !std::isfinite(v))
        throw EPageValue {};
    return v;
}

// A number typed as an integer ("I").
int I(const QLineEdit* e)
{
    int v = 0;
    // The exception carries no text. It leaves the save step at once and ends in the catch-all of
    // OkBtnClick, which marks the page as not saved.
    if (!TIniFile::ParseInteger(e->text(), v))
        throw EPageValue {};
    return v;
}

// An integer that must fit its field.
template <class T> T Fit(int v)
{
    // The check runs on the int, before narrowing. Without it Fit<std::uint8_t>(300) would quietly
    // become 44; here it fails the page. The limits are themselves cast to int, so T has to be a
    // type whose range fits in int.
    if (v < int(std::numeric_limits<T>::min()) || v > int(std::numeric_limits<T>::max()))
        throw EPageValue {};
    return T(v);
}

// The value rounded through its text with that many decimals, as the energy page keeps it.
double Rounded(double v, int decimals)
{
    // Both conversions use the point as separator whatever the locale, so the round trip cannot
    // fail on a comma. With one decimal, 85.26 becomes the text "85.3" and then 85.3.
    return QString::number(v, 'f', decimals).toDouble();
}

} // namespace

// ---------------------------------------------------------------------------
// The loop

void TParamsForm::OkBtnClick(int tag)
{
    // Pages are saved in index order, and a failed page does not stop the later ones. The index in
    // fChangedPages is the TPage value that SavePage switches on, so the list must keep the order
    // of the enum.
    for (int i = 0; i < fChangedPages.size(); ++i) {
        TChangedPage& page = fChangedPages[i];
        if (!page.IsChanged)
            continue;
        // Clears the result of an earlier press; otherwise a page that failed once and was then
        // corrected would stay in the list of failures.
        page.isSaved = true;
        try {
            SavePage(i);
        } catch (const EPageAbort& e) {
            page.isSaved = false;
            ShowMessageBox(e.Message, this);
        } catch (...) {
            // A text that is not a number, a refused write, a failed server call: the page is
            // named in the list below.
            page.isSaved = false;
        }
    }
    // A page that was not shown keeps its initial isSaved of true, so it cannot be listed here.
    // Each caption is preceded by a carriage return, which puts it on its own line under the
    // heading.
    QString failed;
    for (const TChangedPage& page : fChangedPages)
        if (!page.isSaved)
            failed += QLatin1Char('\r') + page.Caption;
    // One failed page keeps the dialog open even for OK. The pages that succeeded in this pass
    // stay saved and are simply saved again at the next press.
    if (!failed.isEmpty()) {
        ShowMessageBox(QStringLiteral("Неверно заданы параметры следующих вкладок:") + failed, this);
        return;
    }
    // Closes through done() and not accept(), because accept() is overridden to call OkBtnClick(0)
    // and would start the whole save again. With tag 1 the dialog stays open.
    if (tag == 0)
        done(QDialog::Accepted);
}

void TParamsForm::SavePage(int page)
{
    switch (page) {
    case pgWorkSpace:
        return SaveWorkSpace();
    case pgRastr:
        return SaveRastr();
    case pgVector:
        return SaveVector();
    case pgRaschet:
        return SaveRaschet();
    case pgPoteriRaschet:
        return SavePoteriRaschet();
    case pgDrain:
        return SaveDrain();
    case pgOtobrazh:
        return SaveOtobrazh();
    case pgFonts:
        return SaveFontsPage();
    case pgColors:
        return SaveColors();
    case pgDefParams:
        return SaveDefParams();
    case pgTeploPoteri:
        return SaveTeploPoteri();
    case pgWindows:
        return SaveWindowsPage();
    case pgPrint:
        return SavePrint();
    case pgExpImp:
        return SaveExpImp();
    case pgEnergy:
        return SaveEnergy();
    case pgElements:
        return SaveElements();
    case pgTables:
        return SaveTables();
    case pgUpdate:
        return SaveUpdate();
    default:
        return;
    }
}

void TParamsForm::Written(bool ok)
{
    // Turns a writer's false into a page failure. Whatever follows the call in a save step is
    // skipped, while a ParamSet assigned before it keeps the new values in memory.
    if (!ok)
        throw EPageValue {};
}

void TParamsForm::RefreshMainButton(const char* name, bool checked)
{
    // The dialog can be used without a main window, and a name for which Action gives null is
    // passed over. setChecked changes the state of the action without emitting triggered.
    if (!MainCForm)
        return;
    if (QAction* a = MainCForm->Action(QLatin1String(name)))
        a->setChecked(checked);
}

// ---------------------------------------------------------------------------
// Page steps. Each converts and checks the whole page into a copy of the record first, so that
// a page that fails stored nothing; then the record takes the copy, the keys are written and
// the calls made.

void TParamsForm::SaveWorkSpace()
{
    TParamSet ps = ParamSet;
    ps.Navigation.NavSize = I(NavigatorSizeEdit);
    ps.Grid.HorzRange = I(HorzRangeEdit);
    ps.Grid.VertRange = I(VertRangeEdit);
    ps.Grid.Koef = M(GridScaleEdit);
    ps.Grid.StepX = float(M(StepXEdit));
    ps.Grid.StepY = float(M(StepYEdit));
    ps.Grid.ShowLines = LinesCB->isChecked();
    // With nothing chosen the index is -1, which would turn into 255 in an unsigned byte; max
    // makes it 0. The other pages guard their list indexes in the same way.
    ps.Grid.KolZnakov = std::uint8_t(std::max(0, KolZnakCBox->currentIndex()));
    GridTypeFromIndex(GridCBox->currentIndex(), ps.Grid.GType);
    ps.Bgnd.Schema = SchemaCB->isChecked();
    ps.Bgnd.Vector = VectorCB->isChecked();
    ps.ChangeKonturCTP = ChangeKonturCTPCB->isChecked();
    ps.AutoActiveIstok = AutoActiveIstokCB->isChecked();
    ParamSet = ps;
    Written(WriteWorkSpacePage(*SettingsIni, ps, GridScaleEdit->text(), StepXEdit->text(), StepYEdit->text()));
    // Reached only if the file was written, since Written throws otherwise. It also follows the
    // assignment to ParamSet, so the open scheme windows are updated when the new grid settings
    // are already in force.
    for (TSchemForm* f : OpenSchemForms()) {
        f->UpdateRulers();
        f->UpdateScrollRanges();
    }
    RefreshMainButton("SchemTB", ps.Bgnd.Schema);
    RefreshMainButton("VektorTB", ps.Bgnd.Vector);
}

void TParamsForm::SaveRastr()
{
    // Starts from the underlay's current grid, so a field this page does not set keeps its value.
    // The six conversions run on this copy, and a bad number throws before SetRasterGrid is
    // called.
    TRasterGridInfo g = Service<IUnderlaySettings>().RasterGrid();
    g.Cols = I(BgndGridColsEd);
    g.Rows = I(BgndGridRowsEd);
    g.CellHeight = I(BgndGridHeightEd);
    g.CellWidth = I(BgndGridWidthEd);
    g.YOffset = I(YRastrEdit);
    g.XOffset = I(XRastrEdit);
    g.GridVisible = BgndGridisVisibleCB->isChecked();
    g.Visible = IsVisPodlCB->isChecked();
    g.Numbers = BgndGridisNumersCB->isChecked();
    Service<IUnderlaySettings>().SetRasterGrid(g);
    RefreshMainButton("ShowRastrBtn", g.Visible);
    RefreshMainButton("ShowRastrGridBtn", g.GridVisible);
    RefreshMainButton("ShowRastrNumbersBtn", g.Numbers);
}

void TParamsForm::SaveVector()
{
    IUnderlaySettings& u = Service<IUnderlaySettings>();
    const bool visible = ShowVectorPodlCB->isChecked();
    // The item data is the file's id as put there by FillVectFiles and AddVektFileBtnClick; -1
    // stands for no file. Scale and offsets are not saved here, because EditVectFileBtnClick hands
    // them to the underlay directly.
    const int active = VectFileCBox->currentIndex() < 0 ? -1 : VectFileCBox->currentData().toInt();
    u.SetVectorVisible(visible);
    Written(WriteVectorParams(*SettingsIni, TVectorParams {visible, active}));
    RefreshMainButton("ShowVectorBtn", visible);
}

void TParamsForm::SaveRaschet()
{
    TParamSet ps = ParamSet;
    ps.LetRezhim = LetRezhimCB->isChecked();
    ps.MainAndPodpor = MainAndPodporCB->isChecked();
    ps.CalcIsts = std::uint8_t(std::max(0, CalcIstsCBox->currentIndex()));
    // The flag is kept as a number, -1 for checked and 0 for unchecked, unlike UseDiams on the
    // heat-loss calculation page, which is stored as 1 or 0.
    ps.OldElevMethod = OldElevMethodCBox->isChecked() ? -1 : 0;
    ps.MaxNapor = float(M(MaxNaporEdit));
    ps.MinSoplo = float(M(MinSoploEdit));
    ps.MinShaiba = float(M(MinShaibaEdit));
    ps.TempHolZ = float(M(TempHolZEdit));
    ps.TempHolL = float(M(TempHolLEdit));
    ps.TempGVSpar_obr = float(M(TempGVSobrEdit));
    ps.UseTempGVSpar_obr = UseTempGVSobrCBox->isChecked();
    ps.AskParams = AskParamsCB->isChecked();
    ps.Dol_Poter = M(DolPoterEdit);
    ps.ParentKontParams = ParentKontParamsCB->isChecked();
    ps.Ras_Tochnost = float(M(TochnostEdit));
    // Only the second entry of the list switches this on; the first entry and an empty selection
    // both give false.
    ps.Disp.InRaschet = DispCBox->currentIndex() == 1;
    ps.MaxNaporObr = M(MaxNaporObrEdit);
    ParamSet = ps;
    Written(WriteRaschetPage(*SettingsIni, ps));
}

void TParamsForm::SavePoteriRaschet()
{
    TParamSet ps = ParamSet;
    ps.RasPoteri.SolveNorm = SolveNormCB->isChecked();
    ps.RasPoteri.SolveRas = SolveRasCB->isChecked();
    ps.RasPoteri.SetTemp = SetTempCB->isChecked();
    ps.TeploPoteri.TeploPoteriType = std::uint8_t(std::max(0, PoteriTypeCBox->currentIndex()));
    ps.RasPoteri.RasTeploPoteri_Tochnost = float(M(TPTochnostEdit));
    ps.RasPoteri.PadTemp = PadTempCB->isChecked();
    ps.RasPoteri.UchVvod = I(UchVvodEdit);
    ps.TeploPoteri.DolMasRash = M(DolMasRashEdit);
    ps.RasPoteri.UseDiams = UseDiamsCB->isChecked() ? 1 : 0;
    ps.RasPoteri.TPNullRash = TPNullRashCB->isChecked();
    // The temperatures are saved only when a network is active and their group is enabled. The
    // read-only state of PTempEdit decides for all five fields, so they have to be locked and
    // unlocked together.
    const bool temps = ActiveNetwork.Id >= 1 && NetTempGroup->isEnabled() && !PTempEdit->isReadOnly();
    // M is called here only for its exception; the values are dropped and converted again in
    // SaveNetworkTemps. A bad temperature therefore fails the page before ParamSet takes the copy,
    // and no half-saved page results.
    if (temps)
        for (QLineEdit* e : {PTempEdit, OTempEdit, TempVozEdit, TempHVEdit, TempGruntNetEdit})
            M(e);
    ParamSet = ps;
    Written(WriteTeploPoteriRaschetPage(*SettingsIni, ps));
    if (temps)
        SaveNetworkTemps();
}

void TParamsForm::SaveNetworkTemps()
{
    // cdsDop belongs to the data module and is not private to this dialog, so it is closed before
    // use, whatever it held, and closed again after it.
    TClientDataSet& ds = *RequireDataModule()->cdsDop;
    int errors = 1;
    try {
        ds.Close();
        int network = ActiveNetwork.Id;
        // The order matters: the request is set up before Open fetches the record, Edit precedes
        // the field changes, and Post completes them before ApplyUpdates sends them to the server.
        // A non-zero result is treated as a failed write.
        ServerCalls::NetworkTypeParams(*Dm->SConnection1, network, 1);
        ds.Open();
        ds.Edit();
        ds.FieldByName(QStringLiteral("PTemp"))->SetAsFloat(M(PTempEdit));
        ds.FieldByName(QStringLiteral("OTemp"))->SetAsFloat(M(OTempEdit));
        ds.FieldByName(QStringLiteral("TempVoz"))->SetAsFloat(M(TempVozEdit));
        ds.FieldByName(QStringLiteral("TempHV"))->SetAsFloat(M(TempHVEdit));
        ds.FieldByName(QStringLiteral("TempGrunt"))->SetAsFloat(M(TempGruntNetEdit));
        ds.Post();
        errors = ds.ApplyUpdates(0);
    } catch (const std::exception&) {
        // Server and dataset errors become the message below. EPageValue does not derive from
        // std::exception, so a failed conversion would pass this handler and skip the Close; the
        // caller has to check the five fields beforehand, as SavePoteriRaschet does.
        errors = 1;
    }
    ds.Close();
    // The page still counts as saved: the temperatures are the directory's, not the user's.
    if (errors != 0)
        ShowMessageBox(QStringLiteral("Проблемы с записью данных по температурам активного типа сети!"), this);
}

void TParamsForm::SaveDrain()
{
    TParamSet ps = ParamSet;
    ps.DrainRas_Tochnost = M(DrainTochnostEdit);
    // Accepts 0 to 255, and the next field 0 to 65535. A negative or larger number fails the page
    // instead of wrapping round.
    ps.DrainTemper = Fit<std::uint8_t>(I(DrainTemperEdit));
    ps.DrainParts = Fit<std::uint16_t>(I(DrainPartsEdit));
    ParamSet = ps;
    Written(WriteDrainPage(*SettingsIni, ps));
}

void TParamsForm::SaveOtobrazh()
{
    TParamSet ps = ParamSet;
    ps.ViewAllKonturs = ViewAllKontursCB->isChecked();
    ps.ViewObj.PotrNameType = std::max(0, PotrNameCBox->currentIndex());
    ps.UdPot0 = float(M(UdPot0Edit));
    ps.UdPot1 = float(M(UdPot1Edit));
    ps.UdPot2 = float(M(UdPot2Edit));
    ps.KonturAutoPos = KonturAutoPosCB->isChecked();
    ps.SetLoadRegims = SetLoadRegimsCB->isChecked();
    ps.ObjectViewMode = ObjectViewModeCB->isChecked();
    // This flag sits in the print options although its check box is on the display page. SavePrint
    // runs later in the same pass and starts from a fresh copy of ParamSet, so it carries the
    // value along.
    ps.PrintOpt.KontLevels = KontLevelsCB->isChecked();
    ParamSet = ps;
    Written(WriteDisplayPage(*SettingsIni, ps));
}

void TParamsForm::SaveFontsPage()
{
    // If the label fonts cannot be written the exception leaves here, and nothing about the
    // contour fonts is sent to the server.
    SaveElFonts();
    SaveKontFonts();
}

void TParamsForm::SaveElFonts()
{
    // A kind left as the page showed it keeps its font in pixels: taken back from points it
    // would grow (10 px is 8 pt, which is 11 px) and be stored.
    const int dpi = SchemFontDpi();
    for (int i = 0; i < fElFontRecs.size(); ++i) {
        const TFontRec& r = fElFontRecs[i];
        // The two lists are compared position by position, so they must keep the same order. A
        // record with no counterpart in the loaded list counts as changed.
        if (i < fElFontsLoaded.size() && r == fElFontsLoaded[i])
            continue;
        TObjFont& f = ObjFonts[r.ObjType];
        f.fSize = FontPointsToPixels(r.Size, dpi);
        f.fMaxSize = FontPointsToPixels(r.MaxSize, dpi);
        f.fName = r.Name;
    }
    // The records just taken over become the new basis for comparison, so a second "Применить"
    // does not convert them again. SaveFonts is called even when no record differed.
    fElFontsLoaded = fElFontRecs;
    Written(SaveFonts(dpi));
}

void TParamsForm::SaveKontFonts()
{
    // Checked before the first server call, so a list that is too long fails the page with nothing
    // deleted or changed on the server.
    if (fKontFontRecs.size() > 255 || fDeletedKontFontIds.size() > 255)
        throw EPageValue {};
    int user = UserId;
    // The last argument selects the operation: 2 for the ids the user deleted, and in the loop
    // below 3 for a level that already has an id and 1 for a new one. The deletions go first.
    for (int id : fDeletedKontFontIds) {
        int size = 0;
        SchemCalls::KonturViewsWrite(id, user, 0, 0, size, QString(), 2);
    }
    // Emptied only after the whole loop has run. If a call throws, the list stays as it was and
    // the next save sends its ids again.
    fDeletedKontFontIds.clear();
    // The local contour views are rebuilt from the page's records alongside the server writes, so
    // they are emptied first; otherwise the levels of the previous save would remain beside the
    // new ones.
    KontViews.clear();
    for (TKontFontRec& r : fKontFontRecs) {
        // The call receives local copies of the id and size, so the record keeps its own values
        // whatever the call does to them. The test for a new level and AddKontView both read the
        // record.
        int id = r.Id;
        int size = r.Size;
        SchemCalls::KonturViewsWrite(id, user, r.Level, r.Color, size, r.Name, r.Id != 0 ? 3 : 1);
        AddKontView(r.Name, r.Level, r.Size, TColor(r.Color));
    }
    // The levels come back with the ids the server gave the new ones, so that a second
    // "Применить" changes them instead of adding them again.
    const int selected = fKontFont;
    LoadKontFonts();
    // Reloading rebuilds the list, so the selection is put back by row number. The range check
    // covers a reload that returns fewer levels than before, in which case the row is left alone.
    if (selected >= 0 && selected < fKontFontRecs.size())
        KontFontCatBtn->setCurrentRow(selected);
}

void TParamsForm::SaveColors()
{
    // The flag is cleared only after a successful write, so colours that could not be written are
    // tried again at the next save. The open windows are told of a change below even when no
    // colour was edited.
    if (fColorsChanged) {
        QString error;
        Written(SaveSchemColors(SettingsIni->FileName(), &error));
        ApplySchemColors();
        fColorsChanged = false;
    }
    for (TSchemForm* f : OpenSchemForms())
        f->SchemeChanged();
}

void TParamsForm::SaveDefParams()
{
    TParamSet ps = ParamSet;
    ps.FillUchDlina = FillUchDlinaCB->isChecked();
    ps.DefParams.TKname = TKnameEdit->text();
    ps.DefParams.UselName = UselNameEdit->text();
    ps.DefParams.ZadName = ZadNameEdit->text();
    ps.DefParams.RegName = RegNameEdit->text();
    ps.DefParams.ShaibName = ShaibNameEdit->text();
    ps.DefParams.PeremName = PeremNameEdit->text();
    ps.DefParams.SchetName = SchetNameEdit->text();
    ps.DefParams.ZadInf = ZadInfCB->isChecked();
    ps.DefParams.dScale = I(dScaleEdit);
    ps.DefParams.PezoType = std::uint8_t(std::max(0, PezoTypeCBox->currentIndex()));
    ps.DefParams.Diam = I(DiamEdit);
    // Filled by position, so the order of the four texts must follow the order of the members in
    // TCaptionDeviders.
    ps.CaptionDeviders = {HouseEdit->text(), BlockEdit->text(), StructureEdit->text(), VvodEdit->text()};
    ParamSet = ps;
    // The local part is written before the read-only test, so a read-only session still saves its
    // own default names and values. A server failure after this point fails the page but leaves
    // the local part stored.
    Written(WriteDefParamsPage(*SettingsIni, ps, dScaleEdit->text(), DiamEdit->text()));
    // The separators are kept on the server only: a read-only session shows them unchangeable.
    if (ReadOnlyMode)
        return;
    TCaptionDeviders d = ps.CaptionDeviders;
    SaveCaptionDeviders(*RequireDataModule()->SConnection1, d);
}

void TParamsForm::SaveTeploPoteri()
{
    TParamSet ps = ParamSet;
    TTeploPoteri& t = ps.TeploPoteri;
    // The nineteen addresses point into the local copy and are matched with TeploPoteriEdits by
    // position. Adding, removing or moving a field on the page requires the same change here, and
    // the edit list must not grow longer than this table, because the loop runs to the length of
    // the edit list.
    double* fields[] = {&t.Veter, &t.GruntKoef, &t.GruntTemp, &t.SredTempVozd, &t.KanalShirina, &t.KanalVisota,
        &t.KanalGlubina, &t.TempVozdPomezh, &t.TempVozdPodval, &t.KoefArm, &t.PodPokr, &t.ObrPokr, &t.TempZap,
        &t.TempIsp, &t.PodTolIz, &t.ObrTolIz, &t.PodStenka, &t.ObrStenka, &t.Centr};
    for (int i = 0; i < TeploPoteriEdits.size(); ++i)
        *fields[i] = M(TeploPoteriEdits[i]);
    // The isolation is stored by the id in the item data, not by its place in the list, so a
    // reordered directory does not change the choice. -1 means none is chosen.
    t.DefIsol = IsolCBox->currentIndex() < 0 ? -1 : IsolCBox->currentData().toInt();
    ParamSet = ps;
    Written(WriteTeploPoteriPage(*SettingsIni, ps));
}

void TParamsForm::SaveWindMonitors(TParamSet& ps)
{
    TWindMonitors& m = ps.WindMonitors;
    // The two tables run in parallel, and entry i belongs to grid row i + 1, because row 0 is
    // skipped: row 1 is Ish and row 10 is KontObj. Changing the order of the grid's rows means
    // changing both tables.
    int* mon[] = {
        &m.Ish, &m.Res, &m.Poteri, &m.Otchetu, &m.Energy, &m.Params, &m.PezoGraf, &m.TempGraf, &m.Print, &m.KontObj};
    bool* top[] = {&m.stIsh, &m.stRes, &m.stPoteri, &m.stOtchetu, &m.stEnergy, &m.stParams, &m.stPezoGraf,
        &m.stTempGraf, &m.stPrint, &m.stKontObj};
    for (int i = 0; i < 10; ++i) {
        int v = 0;
        // ps is the caller's copy, so a monitor cell that is not a number fails the page while
        // ParamSet is still untouched, even if earlier rows were already taken over.
        if (!TIniFile::ParseInteger(WindowsSetGrid->Cells(1, i + 1), v))
            throw EPageValue {};
        *mon[i] = v;
        *top[i] = WindowsSetGrid->Cells(2, i + 1) == QLatin1String("1");
    }
}

void TParamsForm::SaveWindowsPage()
{
    TParamSet ps = ParamSet;
    ps.SaveEditorPos = EditorSavePosCB->isChecked();
    SaveWindMonitors(ps);
    ParamSet = ps;
    // The states of these three boxes are handed to the writer as arguments; this step does not
    // put them into the record.
    Written(WriteWindowsPage(
        *SettingsIni, ps, SearchFormCB->isChecked(), ObjActionsFormCB->isChecked(), NavigationCB->isChecked()));
}

void TParamsForm::SavePrint()
{
    // At least one of the four layers has to be chosen. This comes before anything is copied, so a
    // refusal changes neither the record nor the file.
    if (!PodlCB->isChecked() && !SchemCB->isChecked() && !RastrCB->isChecked() && !VectorPrCB->isChecked())
        throw EPageAbort {QStringLiteral("Не задано, что выводить на печать!")};
    TParamSet ps = ParamSet;
    TPrintOpt& p = ps.PrintOpt;
    p.BW = BWCB->isChecked();
    // The list's first entry sets one flag and its second the other, so at most one of them is
    // true; with any other index both are false.
    p.PrintCurrentKontur = PrintAreaCBox->currentIndex() == 0;
    p.PrintSel = PrintAreaCBox->currentIndex() == 1;
    p.PrintFile = PrintFileCB->isChecked();
    p.OnPages = OnPagesCB->isChecked();
    p.IsKontCap = IsKontCapCB->isChecked();
    p.KontFont.Name = fPrKontFontName;
    // The sizes are counted from 1, so the entry with index 7 is stored as 8. With no entry
    // chosen, index -1 gives 0.
    p.KontFont.Size = PrKontSizeCB->currentIndex() + 1;
    // The chosen colour is carried by the button itself in its dynamic property "color"; code that
    // changes the button's look has to keep this property in step.
    p.KontFont.Color = int(QColorToColor(PrKontColCB->property("color").value<QColor>()));
    p.Podl = PodlCB->isChecked();
    p.Schem = SchemCB->isChecked();
    p.Rastr = RastrCB->isChecked();
    p.Vector = VectorPrCB->isChecked();
    ParamSet = ps;
    Written(WritePrintPage(*SettingsIni, ps));
    Written(WritePrintLayers(*SettingsIni, ps));
}

void TParamsForm::SaveExpImp()
{
    TParamSet ps = ParamSet;
    ps.ExpOpt.IsAbonent = IsAbonentCB->isChecked();
    ps.ExpOpt.IsId = IsIdCB->isChecked();
    ParamSet = ps;
    Written(WriteExpImpPage(*SettingsIni, ps));
}

void TParamsForm::SaveEnergy()
{
    TParamSet ps = ParamSet;
    TEnergy& e = ps.Energy;
    // The edits are read by position, so their order in EnergyEdits is fixed. The first three
    // values keep one decimal and the two prices two: a price typed as 12.346 is stored as 12.35.
    e.KPDIst = Rounded(M(EnergyEdits[0]), 1);
    e.KPDNas = Rounded(M(EnergyEdits[1]), 1);
    e.OtopSez = Rounded(M(EnergyEdits[2]), 1);
    e.PriceTop = Rounded(M(EnergyEdits[3]), 2);
    e.PriceEnergy = Rounded(M(EnergyEdits[4]), 2);
    ParamSet = ps;
    Written(WriteEnergyPage(*SettingsIni, ps));
}

void TParamsForm::SaveElements()
{
    // At least one label part must stay switched on. The test comes before the copy is made, so a
    // refused page stores nothing.
    if (!MDiamCB->isChecked() && !MDlinaCB->isChecked() && !MRashodCB->isChecked() && !MDateRemCB->isChecked())
        throw EPageAbort {QStringLiteral("Не указано, что отображать в метках частков!")};
    TParamSet ps = ParamSet;
    ps.CheckNames = CheckNamesCB->isChecked();
    ps.SafeDelete = SafeDeleteCB->isChecked();
    ps.Privyazka = PrivyazkaCB->isChecked();
    ps.AutoUsels = AutoUselsCB->isChecked();
    ps.DoChilds = DoChildsCB->isChecked();
    ps.DelChilds = DelChildsCB->isChecked();
    ps.ChangeLayer = ChangeLayerCB->isChecked();
    ps.ViewObj.MDiam = MDiamCB->isChecked();
    ps.ViewObj.MDlina = MDlinaCB->isChecked();
    ps.ViewObj.MRashod = MRashodCB->isChecked();
    ps.ViewObj.MDateRem = MDateRemCB->isChecked();
    // Computed from the label flags set just above, so it has to come after all four of them.
    ps.ViewObj.MNumCaps = CalcMNumCaps(ps.ViewObj);
    // Compared while the copy still holds the old numbers of decimals; after the assignment below
    // no difference could be seen. The separate write of the decimals takes place only when one of
    // the two has changed.
    const bool decimals =
        UDlinaZnakSE->value() != ps.ViewObj.UDlinaZnak || URashodZnakSE->value() != ps.ViewObj.URashodZnak;
    if (decimals) {
        ps.ViewObj.UDlinaZnak = std::uint8_t(UDlinaZnakSE->value());
        ps.ViewObj.URashodZnak = std::uint8_t(URashodZnakSE->value());
    }
    ParamSet = ps;
    Written(WriteElementsPage(*SettingsIni, ps));
    if (decimals)
        Written(WriteLabelDecimals(*SettingsIni, ps));
}

void TParamsForm::SaveTables()
{
    TParamSet ps = ParamSet;
    TTables& t = ps.Tables;
    t.ZDiamSoplo = ZDiamSoploSE->value();
    t.ZDiamShaiba = ZDiamShaibaSE->value();
    t.ZObem = ZObemSE->value();
    t.ZTeplPoteri = ZTeplPoteriSE->value();
    t.EdIzm = std::uint8_t(std::max(0, EdIzmCBox->currentIndex()));
    t.IspDiam = std::max(0, IspDiamCBox->currentIndex());
    t.DiamDopParam = std::max(0, DiamDopParamCBox->currentIndex());
    t.DopDiam = std::max(0, DopDiamCBox->currentIndex());
    t.RecDiams = RecDiamsCB->isChecked();
    // These two flags belong to the label settings, not to the table settings, although they are
    // edited on the tables page. Both parts lie in the same copy and are stored together.
    ps.ViewObj.UchShowNorm = UchShowNormCB->isChecked();
    ps.ViewObj.UchShowRas = UchShowRasCB->isChecked();
    t.TipTrubu = TipTrubuCBox->currentIndex() < 0 ? -1 : TipTrubuCBox->currentData().toInt();
    ParamSet = ps;
    Written(WriteTablesPage(*SettingsIni, ps));
}

void TParamsForm::SaveUpdate()
{
    // Filled from nothing and passed straight to the settings file; ParamSet has no part in this
    // step. The port is converted first, as the one value that can fail here.
    TFtpUpdateParams p;
    p.Port = I(FtpPortEdit);
    p.DoUpdate = DoUpdateCB->isChecked();
    p.Host = FtpHostEdit->text();
    p.User = FtpUserEdit->text();
    p.Password = FtpPasswordEdit->text();
    p.Path = FtpPathEdit->text();
    p.FileName = FtpFileNameEdit->text();
    Written(WriteFtpUpdateParams(*SettingsIni, p));
}

// ---------------------------------------------------------------------------
// Raster underlay page

void TParamsForm::FillBgndFilesGrid()
{
    const QList<TRasterFileInfo> files = Service<IUnderlaySettings>().RasterFiles();
    BgndFilesGrid->SetRowCount(int(files.size()) + 1);
    BgndFilesGrid->SetFixedRows(1);
    BgndFilesGrid->SetFirstRowHeight(3);
    for (int i = 0; i < files.size(); ++i) {
        const TRasterFileInfo& f = files[i];
        // Columns and rows are shown counted from 1, so a file in cell 0, 0 reads 1, 1. The last
        // column holds the file's id, which SelectedRasterFile uses to find the file again;
        // visibility is "1" or an empty text.
        BgndFilesGrid->SetRows(i + 1,
            {f.Path, QString::number(f.Col + 1), QString::number(f.Row + 1), QString::number(f.X), QString::number(f.Y),
                QString::number(f.Scale, 'g', 15), f.Visible ? QStringLiteral("1") : QString(), QString::number(f.Id)});
    }
}

void TParamsForm::BgndFilesGridCaptionClick(int col)
{
    if (col < 0 || col >= BgndFilesGrid->ColCount())
        return;
    // The path and the visibility sort as texts, the rest as numbers.
    const bool text = col == 0 || col == 6;
    // Sorting starts at row 1 so that the heading row stays in place. Afterwards the grid's order
    // no longer matches that of RasterFiles(), which is why a selected row is resolved through its
    // id.
    SortGrid(BgndFilesGrid, col, 1, BgndFilesGrid->RowCount() - 1, text ? QStringLiteral("s") : QStringLiteral("n"));
    for (int c = 0; c < BgndFilesGrid->ColCount(); ++c)
        if (QLabel* l = BgndFilesGrid->ColCapLabel(c)) {
            // The caption of the sorted column turns blue and the others go back to black, so the
            // last sort can be seen. Columns without a caption label are skipped.
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, c == col ? Qt::blue : Qt::black);
            l->setPalette(p);
        }
}

namespace {

// The file of the files grid's selected row; "Не выбрана строка с файлом!" and false without one.
bool SelectedRasterFile(TXSGridPro* grid, QWidget* owner, TRasterFileInfo& file)
{
    // Row 0 is the heading and does not count as a selection. A row whose id is no longer among
    // the underlay's files ends in the same message as no selection.
    const int row = grid->Row();
    if (row >= 1 && row < grid->RowCount()) {
        const int id = grid->Cells(7, row).toInt();
        for (const TRasterFileInfo& f : Service<IUnderlaySettings>().RasterFiles())
            if (f.Id == id) {
                file = f;
                return true;
            }
    }
    ShowMessageBox(QStringLiteral("Не выбрана строка с файлом!"), owner);
    return false;
}

// What the raster file dialog holds after its OK.
TRasterFileInfo DialogFile(const TEditFileForm& dlg, int id)
{
    return TRasterFileInfo {
        id, dlg.PathFileEd->text(), dlg.Col, dlg.Row, dlg.Xo, dlg.Yo, dlg.Scale, dlg.FileVisCB->isChecked()};
}

bool ConfirmIrreversible(const QString& what)
{
    return Request(
        QStringLiteral("Отмена результатов данной операции не возможна! ") + what + QStringLiteral(" Продолжить?"));
}

} // namespace

void TParamsForm::BgndFileDelSBClick()
{
    TRasterFileInfo f;
    if (!SelectedRasterFile(BgndFilesGrid, this, f))
        return;
    if (!Request(QStringLiteral("Удаление файла подложки.Продолжить?")))
        return;
    Service<IUnderlaySettings>().DeleteRasterFile(f.Id);
    FillBgndFilesGrid();
}

void TParamsForm::BgndFileNewSBClick()
{
    {
        // The inner block destroys the dialog before the grid is filled again. Every early return
        // inside it leaves the underlay and the grid as they were.
        TEditFileForm dlg(this);
        dlg.ShowNewFile(0, 0, 0, false);
        if (ExecModal(dlg) != QDialog::Accepted)
            return;
        if (dlg.PathFileEd->text().isEmpty()) {
            ShowMessageBox(QStringLiteral("Файл не добавлен! Не указано место расположения файла!"), this);
            return;
        }
        // A new file is passed with id 0, whereas editing passes the existing id so that the same
        // record is changed.
        Service<IUnderlaySettings>().AddRasterFile(DialogFile(dlg, 0));
    }
    FillBgndFilesGrid();
}

void TParamsForm::BgndFileEditSBClick()
{
    TRasterFileInfo f;
    if (!SelectedRasterFile(BgndFilesGrid, this, f))
        return;
    {
        TEditFileForm dlg(this);
        dlg.ShowFile(f.Id, f.Path, f.Col, f.Row, f.X, f.Y, f.Scale, f.Visible);
        // Here the file may move to another cell.
        dlg.FileColEd->setReadOnly(false);
        dlg.FileRowEd->setReadOnly(false);
        if (ExecModal(dlg) != QDialog::Accepted)
            return;
        if (dlg.PathFileEd->text().isEmpty()) {
            ShowMessageBox(QStringLiteral("Файл не отредактирован! Не указано место расположения файла!"), this);
            return;
        }
        Service<IUnderlaySettings>().EditRasterFile(DialogFile(dlg, f.Id));
    }
    FillBgndFilesGrid();
}

void TParamsForm::FitCellToSelectedFile(bool useScale)
{
    TRasterFileInfo f;
    if (!SelectedRasterFile(BgndFilesGrid, this, f))
        return;
    if (!ConfirmIrreversible(useScale
                ? QStringLiteral("Размер ячейки станет размером выбранного файла с его масштабом.")
                : QStringLiteral("Размер ячейки станет размером выбранного файла.")))
        return;
    IUnderlaySettings& u = Service<IUnderlaySettings>();
    u.FitRasterCellToFile(f.Id, useScale);
    // The cell size is read back from the underlay after the fit, so the page shows the size
    // actually set and a later save of the page does not restore the old one.
    const TRasterGridInfo g = u.RasterGrid();
    BgndGridWidthEd->setText(QString::number(g.CellWidth));
    BgndGridHeightEd->setText(QString::number(g.CellHeight));
    // The tag is the value RasterEditExit falls back to, and setText does not change it. Without
    // this, a wrong entry later on would bring back the size from before the fit.
    for (QLineEdit* e : {BgndGridWidthEd, BgndGridHeightEd})
        e->setProperty("tag", e->text().toInt());
}

void TParamsForm::FitGridToWHSBClick()
{
    FitCellToSelectedFile(false);
}

void TParamsForm::FitGridToHWScaleSBClick()
{
    FitCellToSelectedFile(true);
}

void TParamsForm::FitScaleToGridSBClick()
{
    if (!ConfirmIrreversible(QStringLiteral("Масштаб каждого файла будет подобран по размеру ячейки.")))
        return;
    // Uses the cell size now in the two fields, whether or not it has been saved yet.
    Service<IUnderlaySettings>().FitRasterScalesToCell(I(BgndGridWidthEd), I(BgndGridHeightEd));
    FillBgndFilesGrid();
}

void TParamsForm::RastMeshSBClick()
{
    Service<IUnderlaySettings>().AssignRasterFiles(this);
    FillBgndFilesGrid();
}

void TParamsForm::BgndFileDelAllSBClick()
{
    if (!Request(QStringLiteral("Удаление всех файлов подложки.Продолжить?")))
        return;
    Service<IUnderlaySettings>().DeleteAllRasterFiles();
    FillBgndFilesGrid();
}

void TParamsForm::RasterEditExit(QLineEdit* edit)
{
    // The property "tag" keeps the last accepted number of the field. With 500 in it, typing 600
    // makes the tag 600, typing "abc" puts 500 back with a message, and typing 0 as a cell size
    // puts 500 back silently.
    const int previous = edit->property("tag").toInt();
    int v = 0;
    const bool ok = TIniFile::ParseInteger(edit->text(), v);
    const bool size = edit == BgndGridHeightEd || edit == BgndGridWidthEd;
    if (ok && !(size && v == 0)) {
        edit->setProperty("tag", v);
        return;
    }
    edit->setText(QString::number(previous));
    if (ok)
        return; // a size of 0 goes back without a word
    const QString message = edit == BgndGridColsEd ? QStringLiteral("Не верно указано количество столбцов!")
        : edit == BgndGridRowsEd   ? QStringLiteral("Не верно указано количество рядов!")
        : edit == BgndGridHeightEd ? QStringLiteral("Не верно указана высота ячейки!")
                                   : QStringLiteral("Не верно указана ширина ячейки!");
    ShowMessageBox(message, this);
}

// ---------------------------------------------------------------------------
// Vector underlay page

void TParamsForm::FillVectFiles()
{
    IUnderlaySettings& u = Service<IUnderlaySettings>();
    VectFileCBox->clear();
    for (const TVectFileInfo& f : u.VectorFiles())
        VectFileCBox->addItem(f.Path, f.Id);
    ShowVectorPodlCB->setChecked(u.VectorVisible());
    // If the active file is not in the list, findData gives -1 and nothing is selected; the fields
    // below are then cleared and the layer list is not filled.
    VectFileCBox->setCurrentIndex(VectFileCBox->findData(u.ActiveVectorFile()));
    ShowVectFile(VectFileCBox->currentIndex() < 0 ? -1 : VectFileCBox->currentData().toInt());
    if (VectFileCBox->currentIndex() >= 0)
        FillVectLayers();
}

void TParamsForm::ShowVectFile(int id)
{
    for (const TVectFileInfo& f : Service<IUnderlaySettings>().VectorFiles())
        if (f.Id == id) {
            // The number is formatted with a point, which is then replaced by the local separator,
            // so the user sees the scale in the form used for typing.
            VectScaleEdit->setText(
                QString::number(f.Scale, 'g', 15).replace(QLatin1Char('.'), LocaleDecimalSeparator()));
            VectXOffSetEdit->setText(QString::number(f.XOffset));
            VectYOffSetEdit->setText(QString::number(f.YOffset));
            return;
        }
    // Reached when no file has this id, including the -1 passed when nothing is selected.
    VectScaleEdit->clear();
    VectXOffSetEdit->clear();
    VectYOffSetEdit->clear();
}

void TParamsForm::VectFileCBoxChange()
{
    TWaitScope wait;
    IUnderlaySettings& u = Service<IUnderlaySettings>();
    const int id = VectFileCBox->currentIndex() < 0 ? -1 : VectFileCBox->currentData().toInt();
    ShowVectFile(id);
    // VectorLayers takes no file id, so the new active file must be set before the layer list is
    // filled.
    u.SetActiveVectorFile(id);
    FillVectLayers();
}

namespace {

// The layer list's cells: the name, two pictures (visible, frozen) and the colour square.
class TLayerDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        // The delegate does not call the base class, so it has to paint the background itself,
        // including that of a selected row.
        p->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        const QRect r = option.rect;
        // The picture is a centred square, 2 pixels smaller than the cell's shorter side but at
        // least 2 wide. In a cell of 40 by 20 the side is 18, and the square starts 11 pixels from
        // the left and 1 from the top.
        const int side = std::max(2, std::min(r.width(), r.height()) - 2);
        const QRect square(r.left() + (r.width() - side) / 2, r.top() + (r.height() - side) / 2, side, side);
        const bool on = index.data(Qt::UserRole).toBool();
        switch (index.column()) {
        case 0:
            p->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
            p->drawText(r.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, index.data().toString());
            return;
        case 1: // an open or a closed eye
            p->setPen(QPen(Qt::black, 1));
            p->drawEllipse(square.adjusted(1, side / 4, -1, -side / 4));
            // The brush is needed for the pupil alone and is reset at once, because the same
            // painter goes on to draw other cells, whose outlines would otherwise be filled.
            if (on)
                p->setBrush(Qt::black), p->drawEllipse(square.center(), side / 6, side / 6), p->setBrush(Qt::NoBrush);
            else
                p->drawLine(square.topLeft(), square.bottomRight());
            return;
        case 2: // a lock, shut when frozen
            p->setPen(QPen(on ? Qt::darkRed : Qt::gray, 1));
            p->drawRect(square.adjusted(1, side / 2, -1, -1));
            // Qt measures arcs in sixteenths of a degree: a frozen layer gets a full half circle
            // of 2880 units, any other a shorter one of 2400, which leaves the shackle open at one
            // end.
            p->drawArc(square.adjusted(side / 4, 1, -side / 4, -side / 3), 0, on ? 180 * 16 : 150 * 16);
            return;
        case 3:
            p->fillRect(square.adjusted(1, 1, -1, -1), index.data(Qt::UserRole).value<QColor>());
            return;
        default:
            return;
        }
    }
};

} // namespace

void TParamsForm::FillVectLayers()
{
    VectLayersLV->clear();
    // The list is created with a standard delegate, so the type is tested and ours is installed at
    // the first filling only. setItemDelegate does not take ownership; the list frees the delegate
    // as its parent.
    if (!VectLayersLV->itemDelegate() || !dynamic_cast<TLayerDelegate*>(VectLayersLV->itemDelegate()))
        VectLayersLV->setItemDelegate(new TLayerDelegate(VectLayersLV));
    // The items are added in the order of VectorLayers(), since VectLayersLVClick uses the clicked
    // row as an index into that list.
    for (const TVectLayerInfo& l : Service<IUnderlaySettings>().VectorLayers()) {
        auto* item = new QTreeWidgetItem(VectLayersLV);
        item->setText(0, l.Name);
        item->setData(1, Qt::UserRole, l.Visible);
        item->setData(2, Qt::UserRole, l.Frozen);
        item->setData(3, Qt::UserRole, ColorToQColor(l.Color));
    }
}

int TParamsForm::LayerColumnAt(int x) const
{
    int left = 0;
    for (int c = 0; c < VectLayersLV->columnCount(); ++c) {
        const int right = left + VectLayersLV->columnWidth(c);
        // The left edge belongs to the column and the right edge to the next one. With widths of
        // 100, 30, 30 and 30, x = 99 is column 0, x = 100 is column 1 and x = 190 is outside.
        if (x >= left && x < right)
            return c;
        left = right;
    }
    return -1;
}

void TParamsForm::VectLayersLVClick(int row, int x)
{
    IUnderlaySettings& u = Service<IUnderlaySettings>();
    QList<TVectLayerInfo> layers = u.VectorLayers();
    if (row < 0 || row >= layers.size())
        return;
    // The change is made on a copy and handed back as a whole by SetVectorLayer. It takes effect
    // at the click and does not wait for the dialog's OK.
    TVectLayerInfo l = layers[row];
    switch (LayerColumnAt(x)) {
    case 1:
        l.Visible = !l.Visible;
        break;
    case 2:
        l.Frozen = !l.Frozen;
        break;
    case 3: {
        QColor c = ColorToQColor(l.Color);
        // The chooser receives the current colour and returns the new one in the same variable;
        // false means the user gave up, and the layer stays as it is.
        if (!ColorChooser(c, this))
            return;
        l.Color = QColorToColor(c);
        break;
    }
    default:
        // A click on the name or to the right of the last column changes nothing, so the list need
        // not be filled again.
        return;
    }
    u.SetVectorLayer(row, l);
    FillVectLayers();
}

void TParamsForm::AddVektFileBtnClick()
{
    TEditVectFileForm form(this);
    if (ExecModal(form) != TEditVectFileForm::mrYes)
        return;
    const int id = Service<IUnderlaySettings>().AddVectorFile(
        form.PathFileEd->text(), form.Scale(), form.XOffSet(), form.YOffSet());
    if (id == -1) {
        ShowMessageBox(QStringLiteral("Файл не был добавлен!"), this);
        return;
    }
    // Listed, not chosen: the current file stays current.
    const QSignalBlocker block(VectFileCBox);
    // An empty combo box selects its first added item by itself. Putting the remembered index
    // back, even when it is -1, undoes that, and the blocker keeps both changes from being
    // signalled.
    const int current = VectFileCBox->currentIndex();
    VectFileCBox->addItem(form.PathFileEd->text(), id);
    VectFileCBox->setCurrentIndex(current);
}

void TParamsForm::EditVectFileBtnClick()
{
    if (VectFileCBox->currentIndex() < 0)
        return;
    TEditVectFileForm form(this);
    form.PathFileEd->setText(VectFileCBox->currentText());
    // The path is shown for information: EditVectorFile takes only the id, scale and offsets, so
    // choosing another file here would have no effect.
    form.FileBroseSB->hide();
    form.ScaleEd->setText(VectScaleEdit->text());
    form.XOffSetEdit->setText(VectXOffSetEdit->text());
    form.YOffSetEdit->setText(VectYOffSetEdit->text());
    if (ExecModal(form) != TEditVectFileForm::mrYes)
        return;
    if (!Service<IUnderlaySettings>().EditVectorFile(
            VectFileCBox->currentData().toInt(), form.Scale(), form.XOffSet(), form.YOffSet())) {
        ShowMessageBox(QStringLiteral("Файл не был отредактирован"), this);
        return;
    }
    // The page's fields take the new texts only after the underlay has accepted the edit, so a
    // refused edit leaves the former values on show.
    VectScaleEdit->setText(form.ScaleEd->text());
    VectXOffSetEdit->setText(form.XOffSetEdit->text());
    VectYOffSetEdit->setText(form.YOffSetEdit->text());
}

void TParamsForm::DellVektFileBtnClick()
{
    if (VectFileCBox->currentIndex() < 0)
        return;
    if (!Request(QStringLiteral("Удалить выбранный файл векторной подложки?")))
        return;
    if (!Service<IUnderlaySettings>().DeleteVectorFile(VectFileCBox->currentData().toInt())) {
        ShowMessageBox(QStringLiteral("Файл не был удален!"), this);
        return;
    }
    VectFileCBox->removeItem(VectFileCBox->currentIndex());
    // Removing the current item makes the combo box select a neighbour. The selection is cleared
    // so that no other file becomes active by accident, and the call below then sets the active
    // file to -1, empties the fields and refills the layer list.
    VectFileCBox->setCurrentIndex(-1);
    VectFileCBoxChange();
}
