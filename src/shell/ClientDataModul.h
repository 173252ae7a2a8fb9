#pragma once
// What the whole client shares about the running session: the data module with
// the server connection and its client data sets, the variables that say which
// user, model, network, contour, layer and source are current, the user's
// access rules, and the text and comparison helpers that many windows use.
// Everything here lives on the UI thread except ServerMsgs, which is guarded
// by ServerMsgLock.

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/DataSource.h"
#include "platform/remote/SocketConnection.h"
#include "schemdefs/SchemObjTypes.h"
#include "shell/ParamSet.h"

#include <QChar>
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>

// ---------------------------------------------------------------------------
// The data module: one instance, Dm, created by the main window and owned by
// the application. A caller closes the data set bound to the provider it
// needs, calls the server method on SConnection1, opens the data set and reads
// its fields by name.

class TDm : public QObject
{
    Q_OBJECT
public:
    explicit TDm(QObject* parent = nullptr);
    ~TDm() override;

    TSocketConnection* SConnection1;

    TClientDataSet* cdsSchema; // scheme rows; always fetched whole
    TClientDataSet* cdsUchastki;
    TClientDataSet* cdsUchInfo;
    TClientDataSet* cdsPotrInfo;
    TClientDataSet* cdsPotrSystem;
    TClientDataSet* cdsDop;
    TClientDataSet* cdsSpisok;
    TClientDataSet* cdsUpdateObj;
    TClientDataSet* cdsIst_Spisok;
    TClientDataSet* cdsIst_Dop;
    TClientDataSet* cdsMySQL;
    TClientDataSet* cdsBuilding;

    TDataSource* dsSchema;
    TDataSource* dsUchastki;
    TDataSource* dsUchInfo;
    TDataSource* dsPotrInfo;
    TDataSource* dsPotrSystem;
    TDataSource* dsDop;
    TDataSource* dsSpisok;
    TDataSource* dsIst_Spisok;
    TDataSource* dsIst_Dop;
    TDataSource* dsBuilding;

private:
    TClientDataSet* MakeDataSet(const char* provider);
    TDataSource* MakeSource(TClientDataSet* ds);
};

// Null until the main window creates it, and again once it is destroyed.
extern TDm* Dm;

// The data module a server request reads; an error when none has been created.
TDm* RequireDataModule();

// ---------------------------------------------------------------------------
// Records

struct TAccRules
{
    QString RuleName;
    std::uint8_t AccType = 0; // 0 no access, 1 read, 2 full
};

// A server message queued by the call-back object.
struct TServerMsg
{
    std::int32_t Msg = 0;
    std::int32_t IdUser = 0;
    std::int32_t IdObject = 0;
    std::int32_t ObjId = 0;
    std::uint8_t ObjType = 0;
};

// Start and end node names of the piezometric route.
struct TPezoPoints
{
    QString Nusel;
    QString Kusel;
};

struct TActiveIstokRec
{
    int Id = -1;
    QString Caption;
    TObjType aType = obNil;
};

struct TActiveNetworkRec
{
    int Id = 0; // 0: all networks
    int Base = 0; // -1 all networks, 0 central heating, 1 hot water, 2 cold water, 3 wastewater
    QString Caption;
};

struct TActiveKonturRec
{
    int Id = -1; // -1: none
    QString Caption;
};

struct TActiveIstokSchemRec
{
    int Id = 0;
    QString Caption;
};

// ---------------------------------------------------------------------------
// Session variables

extern QString DBName; // key "DB_Name" of section "Connection"; sent with Login
extern int UserId; // from Login; 0 before
extern int ResUserId; // whose calculation results this user reads; 0 before the login
extern int UserRoleId; // from Login; passed by reference to every Konturs call
extern bool AllKontursAllowed;
extern bool DynamicLoading; // the scheme is loaded contour by contour
extern bool CanEditBase; // the user may change the base model
extern int PingInterval; // keep-alive interval, ms
extern bool ReadOnlyMode; // Login answered 10
extern int ActiveObjectId; // the loaded model (object or variant); -1 until one is chosen
extern bool IsBaseObject; // the current model is the base model, not a variant
extern int ActiveLayerId;
extern TActiveIstokRec ActiveIstok; // starts as Id -1, "Не выбран источник"
extern TActiveNetworkRec ActiveNetwork;
extern TActiveKonturRec ActiveKontur;
extern TActiveIstokSchemRec ActiveIstokSchem;
// Base of each network type in the order of the network combo box: item i + 1
// of the combo box has element i.
extern QList<int> NetworkBases;
extern QList<TAccRules> AccRules;
// A consumer's heat coefficient counts as normal within 1 ± this value.
extern double KoefTolerance;
extern TPezoPoints PezoPoints;
extern QList<TServerMsg> ServerMsgs; // guarded by ServerMsgLock
extern QMutex ServerMsgLock;
extern bool IniOnServer; // the per-user settings file is in use
extern QString IniPath; // its folder

// Active scheme view modes per object kind: bit n set means mode n is on; bit
// 0 is the "no mode" member.
using TPotrViewModes = std::uint32_t;
using TViewModes8 = std::uint8_t;
extern TPotrViewModes PotrViewModes;
extern TViewModes8 PNSViewModes;
extern TViewModes8 ZadViewModes;
extern TViewModes8 RegViewModes;
extern TViewModes8 UchViewModes;
extern TViewModes8 IstViewModes;

// Sets every view-mode set to its first mode ("none") alone.
void ResetViewModes();

// ---------------------------------------------------------------------------
// Access rules

// Closes cdsPotrSystem, calls GetMyAccRules, opens it and replaces AccRules
// with its rows (ReadAccessRules with CanEditBase and IsBaseObject). On any
// failure AccRules is left empty, so that every function counts as closed, and
// the error is passed on.
void LoadAccessRules();

// The rules of the rows of ds ("ObjName", "AccessType"), from the first row.
// When the user may not change the base model and the base model is loaded,
// full access becomes read access for every rule but the three that manage
// variants ("Dat_Obj_Versions", "Dat_Obj_Edit", "Dat_Obj_Del"). An access
// type other than 0, 1 or 2 counts as 0. A missing field throws EDataSetError.
QList<TAccRules> ReadAccessRules(TClientDataSet& ds, bool canEditBase, bool isBaseObject);

// The access type of the first rule named exactly ruleName: 0 closed (also when
// there is no such rule, or no rules at all), 1 read only, 2 full.
int GetAccess(const QString& ruleName);

// ---------------------------------------------------------------------------
// Text helpers

// Trims blanks, then turns the first ',' into '.'.
QString CommaToPoint(const QString& s);

// The number in general form with up to 15 significant digits and '.' as the
// decimal separator, whatever the locale (for texts sent to the server).
QString FloatToStrPoint(double v);

// The decimal separator of the user's locale.
QChar LocaleDecimalSeparator();

// When dropMinus is set, deletes the first '-'; then turns the first
// occurrence of the other decimal separator ('.' when decimalSep is ',',
// else ',') into decimalSep.
QString NormalizeDecimal(const QString& s, bool dropMinus, QChar decimalSep = LocaleDecimalSeparator());

// The text between single quotes, each single quote inside it doubled, so that
// the result is always one quoted literal.
QString QuoteStr(const QString& s);

// The name of a consumer's heat-use system from the part of a node code before
// its first '_' (the whole code when there is none); "" for any other prefix.
QString SystemSuffix(const QString& nodeCode);

// Short name, then number, block and structure each when not empty, then the
// entrance when neither empty nor "0", each preceded by its separator of
// ParamSet.CaptionDeviders (or "," when that separator is empty).
QString MakeAddressCaption(const QString& shortName, const QString& number, const QString& block,
    const QString& structure, const QString& entrance);

// Captions of the start and end node of the current row of a data set that
// describes a pipe (fields with the suffixes "_NU" and "_KU"). A missing field
// gives "".
QString StartNodeCaption(TClientDataSet& ds);
QString EndNodeCaption(TClientDataSet& ds);
// The same with the fields of one end (end: the "_KU" one) found once for all
// rows of a data set; nullptr where the data set lacks one.
struct TNodeCaptionFields
{
    TField* SchemId = nullptr;
    TField* Code = nullptr;
    TField* Cod = nullptr;
    std::array<TField*, 5> Address {}; // ShortCap, Number, Block, Structure, VvodNumber
};
TNodeCaptionFields FindNodeCaptionFields(TClientDataSet& ds, bool end);
QString NodeCaption(const TNodeCaptionFields& f);
// Start caption, " - ", end caption.
QString SectionCaption(TClientDataSet& ds);

// ---------------------------------------------------------------------------
// Comparisons: 1 when A > B, -1 when A < B, 0 when equal.

int CompareDoubles(double a, double b);
int CompareDateTimes(const QDateTime& a, const QDateTime& b);
int CompareInts(int a, int b);
// 1 when A is true and B false, -1 in every other case, equal values included:
// it never answers 0. This is not an ordering; never hand it to a sort
// (std::sort needs a strict weak order), sort by a key instead.
int CompareBools(bool a, bool b);

// ---------------------------------------------------------------------------
// Constant tables

// By network Base 0 to 3.
extern const std::array<QString, 4> NetworkKindCaps;
extern const std::array<QString, 2> UchKindCaps;
// By the heat unit setting 0, 1: caption, factor applied to heat values, and
// the printf format of a value.
extern const std::array<QString, 2> EdIzmCaps;
inline constexpr std::array<double, 2> EdIzmKoefs = {1.0, 0.001};
inline constexpr std::array<const char*, 2> EdIzmFormats = {"%.2f", "%.4f"};
// By the diameter kind setting 0, 1, 2.
extern const std::array<QString, 3> IspDiamCaps;
// File extensions accepted for underlay files.
extern const std::array<QString, 22> VectorFileExts;
