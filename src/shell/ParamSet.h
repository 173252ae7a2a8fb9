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
    int NavSize = 0;

    bool operator==(const TNavigationSet&) const = default;
};

struct TDispParams
{
    std::uint8_t Agr = 0; // aggregation of dispatch data: 0 hourly, 1 daily, 2 monthly, 3 yearly
    bool InRaschet = false; // the calculation takes actual data (true) or design data

    bool operator==(const TDispParams&) const = default;
};

enum TGridType { gtNone, gtPixels, gtMeters };

struct TGridParams
{
    bool ShowLines = false;
    bool AutoLink = false; // nothing fills or reads it
    float StepX = 0;
    float StepY = 0;
    TGridType GType = gtNone;
    double Koef = 0; // metres per pixel
    std::uint8_t KolZnakov = 0;
    int HorzRange = 0;
    int VertRange = 0;

    bool operator==(const TGridParams&) const = default;
};

// Nothing fills or reads the source-scheme records below; they are kept so that
// the record has the shape its readers know.
struct TIstParams
{
    bool DopPanel = false;
    bool ShowNames = false;

    bool operator==(const TIstParams&) const = default;
};

struct TTables
{
    int ZObem = 0;
    int ZTeplPoteri = 0;
    int ZDiamSoplo = 0;
    int ZDiamShaiba = 0;
    std::uint8_t EdIzm = 0; // 0 "МКал/ч", 1 "ГКал/ч"
    bool RecDiams = false;
    int IspDiam = 0; // 0 inner, 1 nominal, 2 outer
    int TipTrubu = 0; // default pipe type id, -1 none
    int DiamDopParam = 0;
    int DopDiam = 0;
    int LastStreet = 0; // no key: the street chosen last in the address dialog, -1 none

    bool operator==(const TTables&) const = default;
};

struct TExportOpt
{
    bool IsId = false;
    bool IsAbonent = false;

    bool operator==(const TExportOpt&) const = default;
};

struct TBgnd
{
    bool Vector = false;
    bool Schema = false;
    bool Road = false;
    bool Potr = false;
    bool Uch = false;
    bool TK = false;
    bool Green = false;
    bool Whater = false;

    bool operator==(const TBgnd&) const = default;
};

// The font of the contour name on printed sheets. Color is the stored colour
// integer (0x00BBGGRR).
struct TKontFont
{
    QString Name;
    int Size = 0; // points
    int Color = 0;

    bool operator==(const TKontFont&) const = default;
};

struct TPrintOpt
{
    bool BW = false;
    bool PrintCurrentKontur = false;
    bool PrintSel = false;
    bool PrintFile = false;
    bool OnPages = false;
    bool Podl = false;
    bool Schem = false;
    bool Rastr = false;
    bool Vector = false;
    bool KontLevels = false;
    TKontFont KontFont;
    bool IsKontCap = false;

    bool operator==(const TPrintOpt&) const = default;
};

struct TIstDefault
{
    QString UselName;

    bool operator==(const TIstDefault&) const = default;
};

struct TIstPrintOpt
{
    bool BW = false;
    bool PrintSel = false;
    bool PrintFile = false;
    bool OnPages = false;

    bool operator==(const TIstPrintOpt&) const = default;
};

struct TTeploPoteri
{
    double Veter = 0;
    double GruntTemp = 0;
    double GruntKoef = 0;
    double KanalShirina = 0;
    double KanalVisota = 0;
    double KanalGlubina = 0;
    double KoefArm = 0;
    double Centr = 0;
    double SredTempVozd = 0;
    double TempVozdPomezh = 0;
    double TempVozdPodval = 0;
    double DolMasRash = 0;
    double PodPokr = 0;
    double PodTolIz = 0;
    double PodStenka = 0;
    double ObrPokr = 0;
    double ObrTolIz = 0;
    double ObrStenka = 0;
    std::uint8_t TeploPoteriType = 0; // 0 normative, 1 calculated, 2 actual
    int DefIsol = 0; // default insulation id, -1 none
    double TempZap = 0;
    double TempIsp = 0;

    bool operator==(const TTeploPoteri&) const = default;
};

struct TViewObj
{
    bool UchLab = false;
    bool VisZad = false;
    bool MDiam = false;
    bool MDlina = false;
    bool MRashod = false;
    bool MDateRem = false;
    std::uint8_t MNumCaps = 0; // lines of a pipe label, see CalcMNumCaps
    bool TkUzCap = false;
    int PotrNameType = 0; // 0 short name, 1 full name, 2 subscriber number
    std::uint8_t UDlinaZnak = 0;
    std::uint8_t URashodZnak = 0;
    bool UchShowNorm = false;
    bool UchShowRas = false;

    bool operator==(const TViewObj&) const = default;
};

struct TDefParams
{
    std::uint8_t PezoType = 0;
    QString TKname;
    QString UselName;
    QString ZadName;
    QString RegName;
    QString ShaibName;
    QString PeremName;
    QString SchetName;
    bool ZadInf = false;
    int dScale = 0;
    bool CapBgnd = false;
    int Diam = 0;

    bool operator==(const TDefParams&) const = default;
};

struct TEnergy
{
    double KPDIst = 0;
    double KPDNas = 0;
    double OtopSez = 0;
    double PriceTop = 0;
    double PriceEnergy = 0;

    bool operator==(const TEnergy&) const = default;
};

struct TWindMonitors
{
    int Ish = 0;
    int Res = 0;
    int Poteri = 0;
    int Otchetu = 0;
    int Energy = 0;
    int Params = 0;
    int PezoGraf = 0;
    int TempGraf = 0;
    int Print = 0;
    int KontObj = 0;
    bool stIsh = false;
    bool stRes = false;
    bool stPoteri = false;
    bool stOtchetu = false;
    bool stEnergy = false;
    bool stParams = false;
    bool stPezoGraf = false;
    bool stTempGraf = false;
    bool stPrint = false;
    bool stKontObj = false;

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
    float RasTeploPoteri_Tochnost = 0;
    bool SolveNorm = false;
    bool SolveRas = false;
    bool PadTemp = false;
    bool SetTemp = false;
    int UchVvod = 0; // default year a pipe was laid
    std::uint8_t UseDiams = 0;
    bool TPNullRash = false;

    bool operator==(const TRasPoteri&) const = default;
};

// ---------------------------------------------------------------------------
// The record. A new one holds what start-up reads from an empty settings file:
// the table of keys gives every default, and the zeros below stand only for
// the fields that have no key.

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
    bool SetLoadRegims = false;
    bool ObjectViewMode = false;
    bool SaveEditorPos = false;
    bool AutoChangeNames = false;
    std::uint8_t MaxKolShaib = 0;
    double Dol_Poter = 0;
    float Ras_Tochnost = 0;
    double DrainRas_Tochnost = 0;
    std::uint8_t DrainTemper = 0;
    std::uint16_t DrainParts = 0;
    bool LetRezhim = false;
    bool MainAndPodpor = false;
    std::uint8_t CalcIsts = 0;
    std::int16_t OldElevMethod = 0; // a 16-bit Boolean: -1 true, 0 false
    float MaxNapor = 0;
    float MinSoplo = 0;
    float MinShaiba = 0;
    float UdPot0 = 0;
    float UdPot1 = 0;
    float UdPot2 = 0;
    bool FillUchDlina = false;
    bool CheckNames = false;
    bool SafeDelete = false;
    bool ChangeKonturCTP = false;
    bool AutoActiveIstok = false;
    bool ViewAllKonturs = false;
    TUsel_VhodVihod_Names Usel_VhodVihod_Names;
    bool KonturAutoPos = false;
    float TempGVSpar_obr = 0;
    bool UseTempGVSpar_obr = false;
    bool AskParams = false;
    TRasPoteri RasPoteri;
    bool ParentKontParams = false;
    bool SelCurrKont = false;
    float TempHolZ = 0;
    float TempHolL = 0;
    bool Privyazka = false;
    bool AutoUsels = false;
    double MaxNaporObr = 0;
    bool DoChilds = false;
    bool DelChilds = false;
    bool ChangeLayer = false;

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
// window's controls that mirror settings, and the active network.
struct TParamSetReadResult
{
    bool SchemTB = true; // "Отображать схему": Bgnd.Schema
    bool VektorTB = true; // "Отображать векторную подложку": Bgnd.Vector
    bool VektorCapsTB = true; // "Отображать наименования на векторной подложке": the first read of CapBgnd
    bool ViewTKZads = true; // display switch of shut-off valves: ViewObj.VisZad
    int LastNetwork = 0; // "WorkSpace" "LastNetwork": the id of the active network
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

TFtpUpdateParams ReadFtpUpdateParams(const TIniFile& ini, TFtpDefaults defaults);
// Writes DoUpdate, host, user, password, path, fileName and port.
bool WriteFtpUpdateParams(TIniFile& ini, const TFtpUpdateParams& p);

// ---------------------------------------------------------------------------
// Settings kept on the server

// "CaptionDeviders" with 2 and the four separators by reference: stores the
// user's separators (the server may give them back changed). Errors of the
// call are passed on.
void SaveCaptionDeviders(TSocketConnection& connection, TCaptionDeviders& deviders);
