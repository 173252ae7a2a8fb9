/*
 * Keeps the client's shared session state and the helpers built on it. One TDm holds the server
 * connection, and its client data sets each name a server provider on that connection.
 * LoadAccessRules shows the usual path of data: it closes a data set, calls the server, opens the
 * set again and turns its rows into AccRules, which GetAccess then searches by name. CanEditBase
 * and IsBaseObject must be set before that load, since they are applied while the rows are read.
 * Pipe captions run from FindNodeCaptionFields through NodeCaption to MakeAddressCaption, which
 * takes its separators from ParamSet.
 */
#include "shell/ClientDataModul.h"

#include "platform/core/LocaleNumber.h"

#include "shell/ServerCalls.h"

#include <QLocale>
#include <QStringList>

#include <utility>

// ---------------------------------------------------------------------------
// Data module

TDm* Dm = nullptr;

TDm* RequireDataModule()
{
    // Throwing instead of returning null lets callers use the result without a check of their own.
    if (!Dm)
        throw EDataSetError(QStringLiteral("Модуль данных не создан"));
    return Dm;
}

// The order matters: MakeDataSet passes SConnection1 on and MakeSource takes a data set pointer,
// so the connection comes first, then the sets, then the sources. The constructor does not assign
// Dm; its creator has to store the pointer.
TDm::TDm(QObject* parent) : QObject(parent)
{
    SConnection1 = new TSocketConnection(this);
    SConnection1->ServerName = QStringLiteral("VDserver.vdRDM");
    SConnection1->ServerGUID = QStringLiteral("{7C773C6E-639A-444C-804E-090029AE17C1}");

    cdsSchema = MakeDataSet("dspSchema");
    cdsUchastki = MakeDataSet("dspUchastki");
    cdsUchInfo = MakeDataSet("dspUchInfo");
    cdsPotrInfo = MakeDataSet("dspPotrInfo");
    cdsPotrSystem = MakeDataSet("dspPotrSystem");
    cdsDop = MakeDataSet("dspDop");
    cdsSpisok = MakeDataSet("dspSpisok");
    cdsUpdateObj = MakeDataSet("dspUpdateObj");
    cdsIst_Spisok = MakeDataSet("dspIst_Spisok");
    cdsIst_Dop = MakeDataSet("dspIst_Dop");
    cdsMySQL = MakeDataSet("dspMySQL");
    cdsBuilding = MakeDataSet("dspBuilding");

    // cdsUpdateObj and cdsMySQL get no data source here, so they are reached only as data sets.
    dsSchema = MakeSource(cdsSchema);
    dsUchastki = MakeSource(cdsUchastki);
    dsUchInfo = MakeSource(cdsUchInfo);
    dsPotrInfo = MakeSource(cdsPotrInfo);
    dsPotrSystem = MakeSource(cdsPotrSystem);
    dsDop = MakeSource(cdsDop);
    dsSpisok = MakeSource(cdsSpisok);
    dsIst_Spisok = MakeSource(cdsIst_Spisok);
    dsIst_Dop = MakeSource(cdsIst_Dop);
    dsBuilding = MakeSource(cdsBuilding);
}

TDm::~TDm()
{
    // Code that runs after the application has destroyed the module finds Dm
    // null instead of a dangling pointer.
    if (Dm == this)
        Dm = nullptr;
}

TClientDataSet* TDm::MakeDataSet(const char* provider)
{
    return new TClientDataSet(QString::fromLatin1(provider), SConnection1, this);
}

TDataSource* TDm::MakeSource(TClientDataSet* ds)
{
    return new TDataSource(ds, this);
}

// ---------------------------------------------------------------------------
// Session variables

QString DBName;
int UserId = 0;
int ResUserId = 0;
int UserRoleId = 0;
bool AllKontursAllowed = false;
bool DynamicLoading = false;
bool CanEditBase = false;
int PingInterval = 0;
bool ReadOnlyMode = false;
int ActiveObjectId = -1;
bool IsBaseObject = false;
int ActiveLayerId = 0;
// Id -1 reads as "no source", because TCommandContext::Current tests for Id > 0. The contour (-1)
// and the network (0) start unchosen by the same test.
TActiveIstokRec ActiveIstok {-1, QStringLiteral("Не выбран источник"), obNil};
TActiveNetworkRec ActiveNetwork;
TActiveKonturRec ActiveKontur;
TActiveIstokSchemRec ActiveIstokSchem;
QList<int> NetworkBases;
QList<TAccRules> AccRules;
double KoefTolerance = 0.02;
TPezoPoints PezoPoints;
QList<TServerMsg> ServerMsgs;
QMutex ServerMsgLock;
bool IniOnServer = false;
QString IniPath;

// The sets start with their "none" member, as start-up sets them, so that
// code reading them before start-up finds no mode on.
TPotrViewModes PotrViewModes = 1;
TViewModes8 PNSViewModes = 1;
TViewModes8 ZadViewModes = 1;
TViewModes8 RegViewModes = 1;
TViewModes8 UchViewModes = 1;
TViewModes8 IstViewModes = 1;

void ResetViewModes()
{
    // Plain assignment drops the other bits: a set with modes 2 and 5 on holds 36 and becomes 1.
    PotrViewModes = 1;
    PNSViewModes = 1;
    ZadViewModes = 1;
    RegViewModes = 1;
    UchViewModes = 1;
    IstViewModes = 1;
}

// ---------------------------------------------------------------------------
// Access rules

QList<TAccRules> ReadAccessRules(TClientDataSet& ds, bool canEditBase, bool isBaseObject)
{
    // Both conditions are needed: a variant, or a user with the right to change the base model,
    // keeps the access types as sent. Otherwise "fn_Edit" with 2 becomes 1, which fails the test
    // for 2 in EditorAllowed, while "Dat_Obj_Edit" with 2 stays 2.
    const bool baseReadOnly = !canEditBase && isBaseObject;
    QList<TAccRules> rules;
    if (ds.IsEmpty())
        return rules; // the server found no rules; an empty answer may carry no fields
    rules.reserve(ds.RecordCount());
    // The fields are looked up once, before the loop, and read the row the data set stands on. The
    // loop moves that shared position and leaves the set at its end.
    TField* name = ds.FieldByName(QStringLiteral("ObjName"));
    TField* type = ds.FieldByName(QStringLiteral("AccessType"));
    for (ds.First(); !ds.Eof(); ds.Next()) {
        TAccRules r;
        r.RuleName = name->AsString();
        const int t = type->AsInteger();
        // Anything but the three known types is closed, rather than wrapped into
        // a byte that might read as access.
        r.AccType = (t >= 0 && t <= 2) ? static_cast<std::uint8_t>(t) : 0;
        // Variants of a base model stay manageable; everything else of a base
        // model the user may not change is read only.
        if (baseReadOnly && r.AccType == 2 && r.RuleName != QLatin1String("Dat_Obj_Versions") &&
            r.RuleName != QLatin1String("Dat_Obj_Edit") && r.RuleName != QLatin1String("Dat_Obj_Del"))
            r.AccType = 1;
        rules.append(r);
    }
    return rules;
}

void LoadAccessRules()
{
    // Rules of a previous model must not outlive a failed load.
    AccRules.clear();
    if (!Dm)
        throw EDataSetError(QStringLiteral("Модуль данных не создан."));
    TClientDataSet* ds = Dm->cdsPotrSystem;
    // cdsPotrSystem is shared, so rows another caller loaded into it are gone after this. Open
    // must follow GetMyAccRules to fetch the rows of this request.
    ds->Close();
    ServerCalls::GetMyAccRules(*Dm->SConnection1);
    ds->Open();
    // The assignment happens only once ReadAccessRules has returned, so an exception leaves the
    // list cleared above. Later changes of CanEditBase or IsBaseObject have no effect on the rules
    // until the next load.
    AccRules = ReadAccessRules(*ds, CanEditBase, IsBaseObject);
}

int GetAccess(const QString& ruleName)
{
    // Names are compared with case. With duplicates the earlier row decides: 1 followed by 2 for
    // the same name gives 1.
    for (const TAccRules& r : std::as_const(AccRules))
        if (r.RuleName == ruleName)
            return r.AccType;
    return 0;
}

// ---------------------------------------------------------------------------
// Text helpers

QString CommaToPoint(const QString& s)
{
    QString r = s.trimmed();
    // Only one comma is replaced: " 1,5 " gives "1.5", but "1,234,5" gives "1.234,5", which is not
    // a number.
    const qsizetype i = r.indexOf(QLatin1Char(','));
    if (i >= 0)
        r[i] = QLatin1Char('.');
    return r;
}

// Fifteen digits hide binary rounding, so 0.1 + 0.2 gives "0.3", but they do not always restore
// the exact double. Very large or small values come in exponent form: 1e20 gives "1e+20".
QString FloatToStrPoint(double v)
{
    // QString::number ignores the locale and always writes '.'.
    return QString::number(v, 'g', 15);
}

QChar LocaleDecimalSeparator()
{
    return LocaleDecimalPoint();
}

QString NormalizeDecimal(const QString& s, bool dropMinus, QChar decimalSep)
{
    QString r = s;
    if (dropMinus) {
        const qsizetype m = r.indexOf(QLatin1Char('-'));
        if (m >= 0)
            r.remove(m, 1);
    }
    // With ',' as the separator and dropMinus set, "-12.5" becomes "12,5". Any separator other
    // than ',' makes the comma the character to replace.
    const QChar other = decimalSep == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    const qsizetype i = r.indexOf(other);
    if (i >= 0)
        r[i] = decimalSep;
    return r;
}

QString QuoteStr(const QString& s)
{
    QString r = s;
    // Doubling has to come before the outer quotes are added, or those would be doubled too. The
    // text a'b becomes 'a''b', and an empty text becomes two quotes.
    r.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

QString SystemSuffix(const QString& nodeCode)
{
    struct Entry
    {
        const char* prefix;
        const char* suffix;
    };
    // Prefixes are compared whole and with case, so the order of entries does not matter. Each
    // suffix begins with a blank and can be appended directly to a caption.
    static const Entry kSuffixes[] = {
        {"Zav", " (зав.с.о.)"},
        {"GVSpar", " (ГВС п/в)"},
        {"GVSot", " (ГВС отк)"},
        {"GVS2sm", " (ГВС 2см)"},
        {"GVSel", " (ГВС дроссель/откр)"},
        {"GVS2sp", " (ГВС 2-ст. посл.+ЗСО)"},
        {"Vnv", " (Вент. НВ)"},
        {"Vvv", " (Вент. ВВ)"},
        {"GVS1p", " (ГВС пред.)"},
    };
    if (nodeCode.isEmpty())
        return {};
    // "Vnv_12" is looked up as "Vnv" and finds its entry; "Vnv2_1" is looked up as "Vnv2" and
    // finds none.
    const qsizetype u = nodeCode.indexOf(QLatin1Char('_'));
    const QString prefix = u >= 0 ? nodeCode.left(u) : nodeCode;
    for (const Entry& e : kSuffixes)
        if (prefix == QLatin1String(e.prefix))
            return QString::fromUtf8(e.suffix);
    return {};
}

QString MakeAddressCaption(const QString& shortName, const QString& number, const QString& block,
    const QString& structure, const QString& entrance)
{
    const TCaptionDeviders& d = ParamSet.CaptionDeviders;
    // With empty separators, "Main", "5", "2", "" and "0" give "Main,5,2". An empty short name
    // leaves the separator in front, as in ",5".
    auto sep = [](const QString& s) { return s.isEmpty() ? QStringLiteral(",") : s; };
    QString r = shortName;
    if (!number.isEmpty())
        r += sep(d.House) + number;
    if (!block.isEmpty())
        r += sep(d.Block) + block;
    if (!structure.isEmpty())
        r += sep(d.Structure) + structure;
    // Only the exact text "0" counts as no entrance, so blanks must be trimmed beforehand, as
    // NodeCaption does.
    if (!entrance.isEmpty() && entrance != QLatin1String("0"))
        r += sep(d.Vvod) + entrance;
    return r;
}

TNodeCaptionFields FindNodeCaptionFields(TClientDataSet& ds, bool end)
{
    const QString sfx = end ? QStringLiteral("_KU") : QStringLiteral("_NU");
    TNodeCaptionFields f;
    f.SchemId = ds.FindField(QStringLiteral("SchemID") + sfx);
    f.Code = ds.FindField(end ? QStringLiteral("Kusel") : QStringLiteral("Nusel"));
    f.Cod = ds.FindField(QStringLiteral("Cod") + sfx);
    // The order must match the positions NodeCaption passes to MakeAddressCaption, and there must
    // be one name for each element of Address, whose size bounds the loop.
    const char* const parts[] = {"ShortCap", "Number", "Block", "Structure", "VvodNumber"};
    for (size_t i = 0; i < f.Address.size(); ++i)
        f.Address[i] = ds.FindField(QLatin1String(parts[i]) + sfx);
    return f;
}

// The caption of one end of a pipe row: its node code when the end is not on
// the scheme, else the node's code or, without one, its address. A field the
// caption needs and the data set lacks gives "".
QString NodeCaption(const TNodeCaptionFields& f)
{
    // Reading a field may throw ERemoteError; the caption then turns out empty instead of the
    // error reaching the caller.
    try {
        if (!f.SchemId)
            return {};
        if (f.SchemId->AsInteger() == 0)
            return f.Code ? f.Code->AsString() : QString();
        if (!f.Cod)
            return {};
        const QString cod = f.Cod->AsString();
        if (!cod.isEmpty())
            return cod;
        // The address fields matter only once Cod is empty. One missing field among the five
        // empties the whole caption, so a partial address is not passed off as complete.
        for (const TField* a : f.Address)
            if (!a)
                return {};
        auto part = [&](size_t i) { return f.Address[i]->AsString().trimmed(); };
        return MakeAddressCaption(part(0), part(1), part(2), part(3), part(4));
    } catch (const ERemoteError&) {
        return {};
    }
}

// Looks the fields up by name on each call; for many rows, call FindNodeCaptionFields once and
// NodeCaption per row.
QString StartNodeCaption(TClientDataSet& ds)
{
    return NodeCaption(FindNodeCaptionFields(ds, false));
}

QString EndNodeCaption(TClientDataSet& ds)
{
    return NodeCaption(FindNodeCaptionFields(ds, true));
}

QString SectionCaption(TClientDataSet& ds)
{
    // The separator stays even when both captions are empty, giving " - ".
    return StartNodeCaption(ds) + QStringLiteral(" - ") + EndNodeCaption(ds);
}

// ---------------------------------------------------------------------------
// Comparisons

int CompareDoubles(double a, double b)
{
    // The comparison is exact, without tolerance: 0.1 + 0.2 against 0.3 gives 1. NaN fails both
    // tests and so answers 0 against any number.
    if (a > b)
        return 1;
    if (a < b)
        return -1;
    return 0;
}

int CompareDateTimes(const QDateTime& a, const QDateTime& b)
{
    // QDateTime compares moments in time, so equal instants in different time zones give 0.
    if (a > b)
        return 1;
    if (a < b)
        return -1;
    return 0;
}

int CompareInts(int a, int b)
{
    // Comparing instead of returning a - b avoids overflow, for example with the smallest int and
    // 1.
    if (a > b)
        return 1;
    if (a < b)
        return -1;
    return 0;
}

int CompareBools(bool a, bool b)
{
    return (a && !b) ? 1 : -1;
}

// ---------------------------------------------------------------------------
// Constant tables

const std::array<QString, 4> NetworkKindCaps = {
    QStringLiteral("Центральное отопление"),
    QStringLiteral("Горячее водоснабжение"),
    QStringLiteral("Холодное водоснабжение"),
    QStringLiteral("Водоотведение"),
};

const std::array<QString, 2> UchKindCaps = {
    QStringLiteral("Магистральные"),
    QStringLiteral("Разводящие"),
};

// The index is shared with EdIzmKoefs and EdIzmFormats, so all three must change together. At
// index 1 a value of 1500 is multiplied by 0.001 and printed as "1.5000".
const std::array<QString, 2> EdIzmCaps = {
    QStringLiteral("МКал/ч"),
    QStringLiteral("ГКал/ч"),
};

const std::array<QString, 3> IspDiamCaps = {
    QStringLiteral("внутренний"),
    QStringLiteral("условный"),
    QStringLiteral("наружный"),
};

// Entries are lower case with the leading dot, so an extension must be brought to that form before
// an exact comparison. The array size is fixed: removing an entry without lowering the size here
// and in the header leaves an empty string at the end.
const std::array<QString, 22> VectorFileExts = {
    QStringLiteral(".dxf"),
    QStringLiteral(".dwg"),
    QStringLiteral(".plt"),
    QStringLiteral(".hgl"),
    QStringLiteral(".rtl"),
    QStringLiteral(".hg"),
    QStringLiteral(".plo"),
    QStringLiteral(".hp"),
    QStringLiteral(".hp1"),
    QStringLiteral(".hp2"),
    QStringLiteral(".hpg"),
    QStringLiteral(".hpgl"),
    QStringLiteral(".hpgl2"),
    QStringLiteral(".gl2"),
    QStringLiteral(".prn"),
    QStringLiteral(".spl"),
    QStringLiteral(".svg"),
    QStringLiteral(".svgz"),
    QStringLiteral(".cgm"),
    QStringLiteral(".jpg"),
    QStringLiteral(".bmp"),
    QStringLiteral(".jpeg"),
};
