#pragma once
// "Настройки": the modal dialog in which the user edits the local settings
// (ParamSet and the active settings file) and the ones kept on the server
// (caption separators, label and contour-level fonts, underlay files, the
// temperatures of the active network type). A tree on the left chooses the
// page; "Готово" and "Применить" save every page shown so far, page by page,
// each page checked whole before any of its values is stored.
//
// User-interface thread only.

#include "platform/core/Color.h"
#include "schemdefs/SchemObjTypes.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TIniFile;
class TXSGridPro;

// One page as the save loop sees it.
struct TChangedPage
{
    bool IsChanged = false; // the page was shown
    QString Caption; // the page's name for messages
    bool isSaved = true;
};

// A label font of one object kind, sizes in points.
struct TFontRec
{
    TObjType ObjType = obNil;
    int Size = 0;
    int MaxSize = 0;
    QString Name;
    bool operator==(const TFontRec&) const = default;
};

// The caption font of one contour nesting level; Id 0 for a level added in this showing.
struct TKontFontRec
{
    int Id = 0;
    int Level = 0;
    int Size = 0;
    int Color = 0;
    QString Name;
};

class TParamsForm : public QDialog
{
    Q_OBJECT
public:
    // The page indexes, which are also the indexes of the tree's nodes.
    enum TPage {
        pgWorkSpace,
        pgRastr,
        pgVector,
        pgRaschet,
        pgPoteriRaschet,
        pgDrain,
        pgOtobrazh,
        pgFonts,
        pgColors,
        pgDefParams,
        pgTeploPoteri,
        pgWindows,
        pgPrint,
        pgExpImp,
        pgEnergy,
        pgElements,
        pgTables,
        pgUpdate,
        PageCount
    };

    explicit TParamsForm(QWidget* owner = nullptr);
    ~TParamsForm() override;

    // How the colour dialog is asked for a colour; tests answer it themselves.
    std::function<bool(QColor&, QWidget*)> ColorChooser;

    const QList<TChangedPage>& ChangedPages() const { return fChangedPages; }
    const QList<TFontRec>& ElFontRecs() const { return fElFontRecs; }
    const QList<TKontFontRec>& KontFontRecs() const { return fKontFontRecs; }
    const QList<int>& DeletedKontFontIds() const { return fDeletedKontFontIds; }

    // Chooses the page's node in the tree, as a click on it does.
    void SelectPage(int page);
    int CurrentPage() const;
    // Shows the page whatever the tree says (the raster page, which the tree never shows).
    void ShowPageForPicture(int page);
    QString PageCaption(int page) const;

    // The buttons' handlers: OK (tag 0) and Apply (tag 1), and Cancel.
    void OkBtnClick(int tag);
    void CancelBtnClick();

    // Fonts page.
    void SelectElFont(int index);
    void SelectKontFont(int index);
    void NewBtnClick();
    void DelBtnClick();
    // Colours page: the colour of element e, row r becomes c (as the colour dialog would set it).
    void SetColor(int element, int row, TColor c);

    // Windows page.
    void WindowsSetGridDblClick(int col, int row);

    // Vector underlay page.
    void VectFileCBoxChange();
    void AddVektFileBtnClick();
    void EditVectFileBtnClick();
    void DellVektFileBtnClick();
    void VectLayersLVClick(int row, int x);
    // The column of the layer list under x (-1 outside).
    int LayerColumnAt(int x) const;

    // Raster underlay page: the files grid sorted by the clicked column.
    void BgndFilesGridCaptionClick(int col);
    void BgndFileDelSBClick();
    void BgndFileDelAllSBClick();
    // New and edited files through the raster file dialog.
    void BgndFileNewSBClick();
    void BgndFileEditSBClick();
    // The cell takes the selected file's size (with its scale: the size it is drawn at); every
    // file's scale fits the cell; the manual assignment of files to cells.
    void FitGridToWHSBClick();
    void FitGridToHWScaleSBClick();
    void FitScaleToGridSBClick();
    void RastMeshSBClick();

    // Controls, by the names of the form.
    QTreeWidget* PagesTreeView = nullptr;
    QStackedWidget* ParamsPages = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* ApplyBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // "Рабочее поле"
    QLineEdit* NavigatorSizeEdit = nullptr;
    QLineEdit* HorzRangeEdit = nullptr;
    QLineEdit* VertRangeEdit = nullptr;
    QLineEdit* GridScaleEdit = nullptr;
    QComboBox* GridCBox = nullptr;
    QLineEdit* StepXEdit = nullptr;
    QLineEdit* StepYEdit = nullptr;
    QLabel* StepXLabel = nullptr;
    QLabel* StepYLabel = nullptr;
    QCheckBox* LinesCB = nullptr;
    QComboBox* KolZnakCBox = nullptr;
    QCheckBox* SchemaCB = nullptr;
    QCheckBox* VectorCB = nullptr;
    QCheckBox* ChangeKonturCTPCB = nullptr;
    QCheckBox* AutoActiveIstokCB = nullptr;

    // "Растровая подложка"
    QLineEdit* BgndGridColsEd = nullptr;
    QLineEdit* BgndGridRowsEd = nullptr;
    QLineEdit* BgndGridHeightEd = nullptr;
    QLineEdit* BgndGridWidthEd = nullptr;
    QLineEdit* XRastrEdit = nullptr;
    QLineEdit* YRastrEdit = nullptr;
    QCheckBox* BgndGridisVisibleCB = nullptr;
    QCheckBox* BgndGridisNumersCB = nullptr;
    QCheckBox* IsVisPodlCB = nullptr;
    QPushButton* BgndGridColorSh = nullptr;
    TXSGridPro* BgndFilesGrid = nullptr;
    QPushButton* BgndFileNewSB = nullptr;
    QPushButton* BgndFileEditSB = nullptr;
    QPushButton* BgndFileDelSB = nullptr;
    QPushButton* BgndFileDelAllSB = nullptr;
    QPushButton* FitGridToWHSB = nullptr;
    QPushButton* FitGridToHWScaleSB = nullptr;
    QPushButton* FitScaleToGridSB = nullptr;
    QPushButton* RastMeshSB = nullptr;
    QPushButton* BgndFromNullSB = nullptr;
    QPushButton* BgndToNullSB = nullptr;

    // "Векторная подложка"
    QComboBox* VectFileCBox = nullptr;
    QCheckBox* ShowVectorPodlCB = nullptr;
    QLineEdit* VectScaleEdit = nullptr;
    QLineEdit* VectXOffSetEdit = nullptr;
    QLineEdit* VectYOffSetEdit = nullptr;
    QTreeWidget* VectLayersLV = nullptr;
    QPushButton* AddVektFileBtn = nullptr;
    QPushButton* EditVectFileBtn = nullptr;
    QPushButton* DellVektFileBtn = nullptr;

    // "Расчет"
    QCheckBox* LetRezhimCB = nullptr;
    QCheckBox* MainAndPodporCB = nullptr;
    QComboBox* CalcIstsCBox = nullptr;
    QCheckBox* OldElevMethodCBox = nullptr;
    QLineEdit* MaxNaporEdit = nullptr;
    QLineEdit* MinSoploEdit = nullptr;
    QLineEdit* MinShaibaEdit = nullptr;
    QLineEdit* TempHolZEdit = nullptr;
    QLineEdit* TempHolLEdit = nullptr;
    QCheckBox* UseTempGVSobrCBox = nullptr;
    QLineEdit* TempGVSobrEdit = nullptr;
    QCheckBox* AskParamsCB = nullptr;
    QLineEdit* DolPoterEdit = nullptr;
    QCheckBox* ParentKontParamsCB = nullptr;
    QLineEdit* TochnostEdit = nullptr;
    QComboBox* DispCBox = nullptr;
    QLineEdit* MaxNaporObrEdit = nullptr;

    // "Теплoвые пoтери"
    QCheckBox* SolveNormCB = nullptr;
    QCheckBox* SolveRasCB = nullptr;
    QCheckBox* SetTempCB = nullptr;
    QComboBox* PoteriTypeCBox = nullptr;
    QLineEdit* TPTochnostEdit = nullptr;
    QCheckBox* PadTempCB = nullptr;
    QLineEdit* UchVvodEdit = nullptr;
    QLineEdit* DolMasRashEdit = nullptr;
    QCheckBox* UseDiamsCB = nullptr;
    QCheckBox* TPNullRashCB = nullptr;
    QGroupBox* NetTempGroup = nullptr;
    QLabel* NetTypeLabel = nullptr;
    QLineEdit* PTempEdit = nullptr;
    QLineEdit* OTempEdit = nullptr;
    QLineEdit* TempVozEdit = nullptr;
    QLineEdit* TempHVEdit = nullptr;
    QLineEdit* TempGruntNetEdit = nullptr;

    // "Водоотведение"
    QLineEdit* DrainTochnostEdit = nullptr;
    QLineEdit* DrainTemperEdit = nullptr;
    QLineEdit* DrainPartsEdit = nullptr;

    // "Отображение"
    QCheckBox* ViewAllKontursCB = nullptr;
    QComboBox* PotrNameCBox = nullptr;
    QLineEdit* UdPot0Edit = nullptr;
    QLineEdit* UdPot1Edit = nullptr;
    QLineEdit* UdPot2Edit = nullptr;
    QCheckBox* KonturAutoPosCB = nullptr;
    QCheckBox* SetLoadRegimsCB = nullptr;
    QCheckBox* ObjectViewModeCB = nullptr;
    QCheckBox* KontLevelsCB = nullptr;
    QCheckBox* AlphaBlendCBox = nullptr;
    QLineEdit* AlphaBlendEdit = nullptr;

    // "Шрифты"
    QListWidget* ElFontsCatBtn = nullptr;
    QFontComboBox* ElFontsCB = nullptr;
    QComboBox* ElFontSizeCB = nullptr;
    QSpinBox* MaxSizeSE = nullptr;
    QLabel* ElFontPreview = nullptr;
    QListWidget* KontFontCatBtn = nullptr;
    QFontComboBox* KontFontsCB = nullptr;
    QComboBox* KontFontSizeCB = nullptr;
    QPushButton* KontFontColCB = nullptr;
    QLabel* KontFontPreview = nullptr;
    QPushButton* NewBtn = nullptr;
    QPushButton* DelBtn = nullptr;

    // "Цвета"
    QTreeWidget* ColorsCatBtn = nullptr;
    QPushButton* ColorShape = nullptr;
    QLabel* DefColorShape = nullptr;
    QPushButton* SetDefColorSB = nullptr;
    QPushButton* SpeedButton3 = nullptr;

    // "Начальные значения"
    QCheckBox* FillUchDlinaCB = nullptr;
    QLineEdit* TKnameEdit = nullptr;
    QLineEdit* UselNameEdit = nullptr;
    QLineEdit* ZadNameEdit = nullptr;
    QLineEdit* RegNameEdit = nullptr;
    QLineEdit* ShaibNameEdit = nullptr;
    QLineEdit* PeremNameEdit = nullptr;
    QLineEdit* SchetNameEdit = nullptr;
    QCheckBox* ZadInfCB = nullptr;
    QLineEdit* dScaleEdit = nullptr;
    QComboBox* PezoTypeCBox = nullptr;
    QLineEdit* DiamEdit = nullptr;
    QLineEdit* HouseEdit = nullptr;
    QLineEdit* BlockEdit = nullptr;
    QLineEdit* StructureEdit = nullptr;
    QLineEdit* VvodEdit = nullptr;

    // "Тепловые потери"
    QList<QLineEdit*> TeploPoteriEdits; // in the order of the page's fields
    QComboBox* IsolCBox = nullptr;

    // "Окна"
    QCheckBox* EditorSavePosCB = nullptr;
    QCheckBox* SearchFormCB = nullptr;
    QCheckBox* ObjActionsFormCB = nullptr;
    QCheckBox* NavigationCB = nullptr;
    QPushButton* RefreshBtn = nullptr;
    TXSGridPro* WindowsSetGrid = nullptr;
    QComboBox* SetMonitorCB = nullptr;

    // "Печать"
    QCheckBox* BWCB = nullptr;
    QComboBox* PrintAreaCBox = nullptr;
    QCheckBox* PrintFileCB = nullptr;
    QCheckBox* OnPagesCB = nullptr;
    QCheckBox* IsKontCapCB = nullptr;
    QFontComboBox* PrKontFontCB = nullptr;
    QComboBox* PrKontSizeCB = nullptr;
    QPushButton* PrKontColCB = nullptr;
    QLabel* PrKontPreview = nullptr;
    QCheckBox* PodlCB = nullptr;
    QCheckBox* SchemCB = nullptr;
    QCheckBox* RastrCB = nullptr;
    QCheckBox* VectorPrCB = nullptr;

    // "Экспорт/Импорт"
    QCheckBox* IsAbonentCB = nullptr;
    QCheckBox* IsIdCB = nullptr;

    // "Энергоэффективность"
    QList<QLineEdit*> EnergyEdits; // KPDIst, KPDNas, OtopSez, PriceTop, PriceEnergy

    // "Элементы"
    QCheckBox* CheckNamesCB = nullptr;
    QCheckBox* SafeDeleteCB = nullptr;
    QCheckBox* PrivyazkaCB = nullptr;
    QCheckBox* AutoUselsCB = nullptr;
    QCheckBox* DoChildsCB = nullptr;
    QCheckBox* DelChildsCB = nullptr;
    QCheckBox* ChangeLayerCB = nullptr;
    QCheckBox* MDiamCB = nullptr;
    QCheckBox* MDlinaCB = nullptr;
    QCheckBox* MRashodCB = nullptr;
    QCheckBox* MDateRemCB = nullptr;
    QSpinBox* UDlinaZnakSE = nullptr;
    QSpinBox* URashodZnakSE = nullptr;

    // "Таблицы и паспорта"
    QSpinBox* ZDiamSoploSE = nullptr;
    QSpinBox* ZDiamShaibaSE = nullptr;
    QSpinBox* ZObemSE = nullptr;
    QSpinBox* ZTeplPoteriSE = nullptr;
    QComboBox* EdIzmCBox = nullptr;
    QComboBox* IspDiamCBox = nullptr;
    QComboBox* DiamDopParamCBox = nullptr;
    QComboBox* DopDiamCBox = nullptr;
    QCheckBox* RecDiamsCB = nullptr;
    QCheckBox* UchShowNormCB = nullptr;
    QCheckBox* UchShowRasCB = nullptr;
    QComboBox* TipTrubuCBox = nullptr;

    // "Обновление"
    QCheckBox* DoUpdateCB = nullptr;
    QLineEdit* FtpHostEdit = nullptr;
    QLineEdit* FtpUserEdit = nullptr;
    QLineEdit* FtpPasswordEdit = nullptr;
    QLineEdit* FtpPathEdit = nullptr;
    QLineEdit* FtpFileNameEdit = nullptr;
    QLineEdit* FtpPortEdit = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Enter and Esc (and a scripted answer) go the buttons' way: OK saves, Cancel drops the
    // colours not saved.
    void accept() override { OkBtnClick(0); }
    void reject() override { CancelBtnClick(); }

private:
    // Building.
    QWidget* BuildWorkSpace();
    QWidget* BuildRastr();
    QWidget* BuildVector();
    QWidget* BuildRaschet();
    QWidget* BuildPoteriRaschet();
    QWidget* BuildDrain();
    QWidget* BuildOtobrazh();
    QWidget* BuildFonts();
    QWidget* BuildColors();
    QWidget* BuildDefParams();
    QWidget* BuildTeploPoteri();
    QWidget* BuildWindows();
    QWidget* BuildPrint();
    QWidget* BuildExpImp();
    QWidget* BuildEnergy();
    QWidget* BuildElements();
    QWidget* BuildTables();
    QWidget* BuildUpdate();
    QLineEdit* FloatEdit(const QString& name);

    // Filling.
    void FillControls();
    void FillNetworkTemps();
    void FillIsolations();
    void FillTipTrubu();
    void FillWindowsGrid();
    void FillElFonts();
    void LoadKontFonts();
    void FillVectFiles();
    void FillVectLayers();
    void FillBgndFilesGrid();
    // The raster page's grid values as the underlay holds them.
    void FillRastrGrid();
    void FitCellToSelectedFile(bool useScale);
    void ShowVectFile(int id);
    void ShowElPreview();
    void ShowKontPreview();
    void ShowPrintPreview();
    void ShowColor();
    void ShowColorButton(QPushButton* b, TColor c);

    void PagesTreeViewChange(QTreeWidgetItem* node);

    // Saving: one step per page; a step throws to fail its page.
    void SavePage(int page);
    void SaveWorkSpace();
    void SaveRastr();
    void SaveVector();
    void SaveRaschet();
    void SavePoteriRaschet();
    void SaveDrain();
    void SaveOtobrazh();
    void SaveFontsPage();
    void SaveColors();
    void SaveDefParams();
    void SaveTeploPoteri();
    void SaveWindowsPage();
    void SavePrint();
    void SaveExpImp();
    void SaveEnergy();
    void SaveElements();
    void SaveTables();
    void SaveUpdate();
    void SaveElFonts();
    void SaveKontFonts();
    void SaveWindMonitors(struct TParamSet& ps);
    void SaveNetworkTemps();
    void Written(bool ok);
    void RefreshMainButton(const char* name, bool checked);

    void RasterEditExit(QLineEdit* edit);
    void SetMonitorCBChange();

    std::unique_ptr<TIniFile> SettingsIni;
    QList<TChangedPage> fChangedPages;
    QList<TFontRec> fElFontRecs;
    // The records as the page filled them (or as the last save left them): only a kind whose
    // record differs is written.
    QList<TFontRec> fElFontsLoaded;
    QList<TKontFontRec> fKontFontRecs;
    QList<int> fDeletedKontFontIds;
    QList<QTreeWidgetItem*> fNodes;
    int EdRow = 0;
    int fElFont = -1;
    int fKontFont = -1;
    bool fColorsChanged = false;
    // The contour-name print font as the record holds it, until the user picks another one: a
    // font this machine lacks is shown as its substitute but kept by name.
    QString fPrKontFontName;
    bool fFilling = false;
    QList<QLineEdit*> fFloatEdits;
    QList<QLineEdit*> fRasterEdits;
};
