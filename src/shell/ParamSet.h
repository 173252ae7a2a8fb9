#pragma once
// The user's settings record: read from the active settings file at start-up
// (ReadParamSet), edited by the settings dialog, which writes the file back
// page by page through the writers below, and read by every subsystem. The
// caption separators come from the user's parameter row on the server.
//
// Value forms in the file: Boolean "1"/"0" (any integer other than 0 reads as
// true); Integer in decimal ("0x" hexadecimal is read too); Float with either
// decimal separator; String as it stands. A missing or malformed value gives
// the key's default. A value that does not fit its field (300 for a Byte
// field) counts as malformed, so that no field wraps round to a value nobody
// typed.

#include <QString>

#include <cstdint>

class TIniFile;
class TSocketConnection;

// ---------------------------------------------------------------------------
// Sub-records, in the order of the record

struct TNavigationSet
{
    int NavSize {};

    bool operator==(const TNavigationSet&) const = default;
};

struct TDispParams
{
    std::uint8_t Agr {}; // aggregation of dispatch data: 0 hourly, 1 daily, 2 monthly, 3 yearly
    bool InRaschet {}; // the calculation takes actual data (true) or design data

    bool operator==(const TDispParams&) const = default;
};

enum TGridType { gtNone, gtPixels, gtMeters };

struct TGridParams
{
    bool ShowLines {};
    bool AutoLink {}; // nothing fills or reads it
    float StepX {};
    float StepY {};
    TGridType GType {};
    double Koef {}; // metres per pixel
    std::uint8_t KolZnakov {};
    int HorzRange {};
    int VertRange {};

    bool operator==(const TGridParams&) const = default;
};

// Nothing fills or reads the source-scheme records below; they are kept so that
// the record has the shape its readers know.
struct TIstParams
{
    bool DopPanel {};
    bool ShowNames {};

    bool operator==(const TIstParams&) const = default;
};

struct TTables
{
    int ZObem {};
    int ZTeplPoteri {};
    int ZDiamSoplo {};
    int ZDiamShaiba {};
    std::uint8_t EdIzm {}; // 0 "МКал/ч", 1 "ГКал/ч"
    bool RecDiams {};
    int IspDiam {}; // 0 inner, 1 nominal, 2 outer
    int TipTrubu {}; // default pipe type id, -1 none
    int DiamDopParam {};
    int DopDiam {};
    int LastStreet {}; // no key: the street chosen last in the address dialog, -1 none

    bool operator==(const TTables&) const = default;
};

struct TExportOpt
{
    bool IsId {};
    bool IsAbonent {};

    bool operator==(const TExportOpt&) const = default;
};

struct TBgnd
{
    bool Vector {};
    bool Schema {};
    bool Road {};
    bool Potr {};
    bool Uch {};
    bool TK {};
    bool Green {};
    bool Whater {};

    bool operator==(const TBgnd&) const = default;
};

// The font of the contour name on printed sheets. Color is the stored colour
// integer (0x00BBGGRR).
struct TKontFont
{
    QString Name;
    int Size {}; // points
    int Color {};

    bool operator==(const TKontFont&) const = default;
};

struct TPrintOpt
{
    bool BW {};
    bool PrintCurrentKontur {};
    bool PrintSel {};
    bool PrintFile {};
    bool OnPages {};
    bool Podl {};
    bool Schem {};
    bool Rastr {};
    bool Vector {};
    bool KontLevels {};
    TKontFont KontFont;
    bool IsKontCap {};

    bool operator==(const TPrintOpt&) const = default;
};

struct TIstDefault
{
    QString UselName;

    bool operator==(const TIstDefault&) const = default;
};

struct TIstPrintOpt
{
    bool BW {};
    bool PrintSel {};
    bool PrintFile {};
    bool OnPages {};

    bool operator==(const TIstPrintOpt&) const = default;
};

struct TTeploPoteri
{
    double Veter {};
    double GruntTemp {};
    double GruntKoef {};
    double KanalShirina {};
    double KanalVisota {};
    double KanalGlubina {};
    double KoefArm {};
    double Centr {};
    double SredTempVozd {};
    double TempVozdPomezh {};
    double TempVozdPodval {};
    double DolMasRash {};
    double PodPokr {};
    double PodTolIz {};
    double PodStenka {};
    double ObrPokr {};
    double ObrTolIz {};
    double ObrStenka {};
    std::uint8_t TeploPoteriType {}; // 0 normative, 1 calculated, 2 actual
    int DefIsol {}; // default insulation id, -1 none
    double TempZap {};
    double TempIsp {};

    bool operator==(const TTeploPoteri&) const = default;
};

struct TViewObj
{
    bool UchLab {};
    bool VisZad {};
    bool MDiam {};
    bool MDlina {};
    bool MRashod {};
    bool MDateRem {};
    std::uint8_t MNumCaps {}; // lines of a pipe label, see CalcMNumCaps
    bool TkUzCap {};
    int PotrNameType {}; // 0 short name, 1 full name, 2 subscriber number
    std::uint8_t UDlinaZnak {};
    std::uint8_t URashodZnak {};
    bool UchShowNorm {};
    bool UchShowRas {};

    bool operator==(const TViewObj&) const = default;
};

struct TDefParams
{
    std::uint8_t PezoType {};
    QString TKname;
    QString UselName;
    QString ZadName;
    QString RegName;
    QString ShaibName;
    QString PeremName;
    QString SchetName;
    bool ZadInf {};
    int dScale {};
    bool CapBgnd {};
    int Diam {};

    bool operator==(const TDefParams&) const = default;
};

struct TEnergy
{
    double KPDIst {};
    double KPDNas {};
    double OtopSez {};
    double PriceTop {};
    double PriceEnergy {};

    bool operator==(const TEnergy&) const = default;
};

struct TWindMonitors
{
    int Ish {};
    int Res {};
    int Poteri {};
    int Otchetu {};
    int Energy {};
    int Params {};
    int PezoGraf {};
    int TempGraf {};
    int Print {};
    int KontObj {};
    bool stIsh {};
    bool stRes {};
    bool stPoteri {};
    bool stOtchetu {};
    bool stEnergy {};
    bool stParams {};
    bool stPezoGraf {};
    bool stTempGraf {};
    bool stPrint {};
    bool stKontObj {};

    bool operator==(const TWindMonitors&) const = default;
};

// Separators put before each part of an address caption (MakeAddressCaption);
// loaded from the user's parameter row on the server at the first showing.
struct TCaptionDeviders
{
    QString House;
    QString Block;
    QString Structure;
    QString Vvod;

    bool operator==(const TCaptionDeviders&) const = default;
};

struct TUsel_VhodVihod_Names
{
    QString Vhod;
    QString Vihod;

    bool operator==(const TUsel_VhodVihod_Names&) const = default;
};

struct TRasPoteri
{
    float RasTeploPoteri_Tochnost {};
    bool SolveNorm {};
    bool SolveRas {};
    bool PadTemp {};
    bool SetTemp {};
    int UchVvod {}; // default year a pipe was laid
    std::uint8_t UseDiams {};
    bool TPNullRash {};

    bool operator==(const TRasPoteri&) const = default;
};

// ---------------------------------------------------------------------------
// The record. A new one holds what start-up reads from an empty settings file:
// the table of keys (ParamSet.cpp) is the one place a default is written, and
// the constructor takes every keyed field's from it, so the fields here carry
// none of their own ("{}" only keeps a lone sub-record defined). The fields
// without a key (CaptionDeviders, Tables.LastStreet, Grid.AutoLink and the
// source-scheme records) start empty.

struct TParamSet
{
    TParamSet();

    TNavigationSet Navigation;
    TDispParams Disp;
    TGridParams Grid;
    TGridParams IstGrid;
    TIstParams IstParams;
    TTables Tables;
    TExportOpt ExpOpt;
    TBgnd Bgnd;
    TPrintOpt PrintOpt;
    TIstDefault IstDefault;
    TIstPrintOpt IstPrintOpt;
    TTeploPoteri TeploPoteri;
    TViewObj ViewObj;
    TDefParams DefParams;
    TEnergy Energy;
    TWindMonitors WindMonitors;
    TCaptionDeviders CaptionDeviders;
    bool SetLoadRegims {};
    bool ObjectViewMode {};
    bool SaveEditorPos {};
    bool AutoChangeNames {};
    std::uint8_t MaxKolShaib {};
    double Dol_Poter {};
    float Ras_Tochnost {};
    double DrainRas_Tochnost {};
    std::uint8_t DrainTemper {};
    std::uint16_t DrainParts {};
    bool LetRezhim {};
    bool MainAndPodpor {};
    std::uint8_t CalcIsts {};
    std::int16_t OldElevMethod {}; // a 16-bit Boolean: -1 true, 0 false
    float MaxNapor {};
    float MinSoplo {};
    float MinShaiba {};
    float UdPot0 {};
    float UdPot1 {};
    float UdPot2 {};
    bool FillUchDlina {};
    bool CheckNames {};
    bool SafeDelete {};
    bool ChangeKonturCTP {};
    bool AutoActiveIstok {};
    bool ViewAllKonturs {};
    TUsel_VhodVihod_Names Usel_VhodVihod_Names;
    bool KonturAutoPos {};
    float TempGVSpar_obr {};
    bool UseTempGVSpar_obr {};
    bool AskParams {};
    TRasPoteri RasPoteri;
    bool ParentKontParams {};
    bool SelCurrKont {};
    float TempHolZ {};
    float TempHolL {};
    bool Privyazka {};
    bool AutoUsels {};
    double MaxNaporObr {};
    bool DoChilds {};
    bool DelChilds {};
    bool ChangeLayer {};

    bool operator==(const TParamSet&) const = default;
};

extern TParamSet ParamSet;

// ---------------------------------------------------------------------------
// The settings files

// "VDclient.ini" in the program's folder.
QString MainSettingsFileName();
// The file every section but "Connection", "IniPath", "Update" and "FTPUpdate"
// lives in: IniPath + "VDclient" + UserId + ".ini" (joined as they stand, so
// IniPath ends with its separator) when IniOnServer, else the main file.
QString ActiveSettingsFileName();

// ---------------------------------------------------------------------------
// Reading at start-up

// What start-up sets outside the record from the same reading: the main
// window's controls that mirror settings, and the active network. Each field
// is filled from its key by the reading.
struct TParamSetReadResult
{
    bool SchemTB {}; // "Отображать схему": Bgnd.Schema
    bool VektorTB {}; // "Отображать векторную подложку": Bgnd.Vector
    bool VektorCapsTB {}; // "Отображать наименования на векторной подложке": the first read of CapBgnd
    bool ViewTKZads {}; // display switch of shut-off valves: ViewObj.VisZad
    int LastNetwork {}; // "WorkSpace" "LastNetwork": the id of the active network
};

// Fills ps key by key from the open active settings file, in the order of
// start-up, with every derivation: the grid type mapping, the monitor check
// against monitorCount, the label line count and the fixed values. Fields
// without a key (CaptionDeviders, Tables.LastStreet, the unused source-scheme
// records) are left as they are. The scheme colours and the bookmarks of the
// same file are read by the scheme window's own code.
TParamSetReadResult ReadParamSet(const TIniFile& ini, TParamSet& ps, int monitorCount);
// The same into the global ParamSet with the monitors of this machine; it also
// makes the last network the active one (ActiveNetwork.Id).
TParamSetReadResult ReadParamSet(const TIniFile& ini);

// The number of monitors of this machine (at least 1).
int MonitorCount();

// The field of the grid combo's index 0 "Не отборажать", 1 "В метрах",
// 2 "В пикселях"; false for any other index (the caller keeps its value).
bool GridTypeFromIndex(int index, TGridType& type);
// The combo index of a grid type, the inverse of GridTypeFromIndex.
int GridTypeIndex(TGridType type);

// Label lines of a pipe: one for the diameter, one for the length, and one
// shared by the flow and the repair date.
std::uint8_t CalcMNumCaps(const TViewObj& v);

// Sets every monitor index that does not name one of monitorCount monitors
// (beyond the last, or negative) to 0, the primary monitor.
void CheckWindMonitors(TWindMonitors& m, int monitorCount);

// ---------------------------------------------------------------------------
// Writers: one per page of the settings dialog, each writing the page's keys
// in the dialog's order from the record (the dialog has moved the controls'
// values into it first), and a few for other owners. Each write goes to the
// file at once; a writer stops at the first write that fails and returns
// false, the reason being in ini.ErrorString().

// "Рабочее поле". The grid scale and steps are written as typed.
bool WriteWorkSpacePage(TIniFile& ini, const TParamSet& ps, const QString& gridScaleText, const QString& stepXText,
    const QString& stepYText);
// "Расчет".
bool WriteRaschetPage(TIniFile& ini, const TParamSet& ps);
// "Теплoвые пoтери" (heat-loss calculation).
bool WriteTeploPoteriRaschetPage(TIniFile& ini, const TParamSet& ps);
// "Водоотведение".
bool WriteDrainPage(TIniFile& ini, const TParamSet& ps);
// "Отображение".
bool WriteDisplayPage(TIniFile& ini, const TParamSet& ps);
// "Начальные значения". The zoom step and the pipe diameter are written as typed.
bool WriteDefParamsPage(TIniFile& ini, const TParamSet& ps, const QString& dScaleText, const QString& diamText);
// "Тепловые потери" (heat-loss input defaults).
bool WriteTeploPoteriPage(TIniFile& ini, const TParamSet& ps);
// "Окна": "SavePos" of the editor (ps.SaveEditorPos), the find window, the
// group-operations window and the navigator, then the monitor of each window.
bool WriteWindowsPage(
    TIniFile& ini, const TParamSet& ps, bool searchFormSavePos, bool objActionsSavePos, bool navigationSavePos);
// "Обнулить координаты окон": Left and Top 0 for the editor, the find window,
// the group-operations window and the navigator.
bool ResetWindowPositions(TIniFile& ini);
// "Печать", in two steps: the options and the contour-name font, then (once
// the dialog has checked that something is to be printed) the four layers.
bool WritePrintPage(TIniFile& ini, const TParamSet& ps);
bool WritePrintLayers(TIniFile& ini, const TParamSet& ps);
// "Экспорт/Импорт".
bool WriteExpImpPage(TIniFile& ini, const TParamSet& ps);
// "Энергоэффективность".
bool WriteEnergyPage(TIniFile& ini, const TParamSet& ps);
// "Элементы", then (only when they changed) the label decimals.
bool WriteElementsPage(TIniFile& ini, const TParamSet& ps);
bool WriteLabelDecimals(TIniFile& ini, const TParamSet& ps);
// "Таблицы и паспорта".
bool WriteTablesPage(TIniFile& ini, const TParamSet& ps);
// The calculation-parameters dialog's keys, in its order: "Raschet" Tochnost,
// "TeploPoteri" UseType, "Raschet" TeploPoteriTochnost, "TeploPoteri"
// TempGrunt, "Raschet" SolveNorm, SolveRas, PadTemp.
bool WriteCalcParams(TIniFile& ini, const TParamSet& ps);

// Section "Vector": the vector underlay's visibility and current file, read at
// the first showing and written by the settings dialog.
struct TVectorParams
{
    bool Visible = false;
    int ActiveFile = -1;
};
TVectorParams ReadVectorParams(const TIniFile& ini);
bool WriteVectorParams(TIniFile& ini, const TVectorParams& v);

// ---------------------------------------------------------------------------
// Section "FTPUpdate": the self-update over FTP. The self-update reads it
// from the main file, the settings dialog from the active one.
//
// The password never lies in the file in clear where a key store is at hand
// (SecretStore.h): it is kept there under the settings file's path, and a
// password left in the file by an older client is taken from the file until
// the next save moves it. Without a key store it is kept in the file, which is
// then written readable by its owner only.

struct TFtpUpdateParams
{
    bool DoUpdate = false;
    QString Host;
    QString User;
    QString Password;
    QString Path;
    QString FileName;
    int Port = 21;
};

enum class TFtpDefaults {
    SelfUpdate, // every text empty
    Dialog, // host "0.0.0.0" and the running program's file; no user or password of our own
};

// The self-update's reader leaves the key store's password out while DoUpdate is off.
TFtpUpdateParams ReadFtpUpdateParams(const TIniFile& ini, TFtpDefaults defaults);
// Writes DoUpdate, host, user, password, path, fileName and port.
bool WriteFtpUpdateParams(TIniFile& ini, const TFtpUpdateParams& p);

// ---------------------------------------------------------------------------
// Settings kept on the server

// "CaptionDeviders" with 2 and the four separators by reference: stores the
// user's separators (the server may give them back changed). Errors of the
// call are passed on.
void SaveCaptionDeviders(TSocketConnection& connection, TCaptionDeviders& deviders);
