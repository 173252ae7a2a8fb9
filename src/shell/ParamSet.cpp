/*
 * Moves the program's settings between INI files and a TParamSet record, with one constant per key
 * tying together section, name, default and field. ReadRecord runs these constants through
 * ReadKeys and then sets the fixed and derived fields; the TParamSet constructor takes the same
 * path with no file, so a new record already holds the defaults. The Write functions hand the same
 * constants to a TKeyWriter, which stops at the first failed write and reports it through Ok.
 * ParamSet is the shared record, which the ReadParamSet overload without a record argument fills,
 * setting ActiveNetwork.Id as well. FTP update parameters, vector parameters and caption deviders
 * are handled apart from the record.
 */
#include "shell/ParamSet.h"

#include "platform/ini/IniFile.h"
#include "platform/remote/RemoteValue.h"
#include "platform/remote/SocketConnection.h"
#include "shell/ClientDataModul.h"
#include "shell/MainCForm.h"
#include "shell/SecretStore.h"
#include "shell/ServerCalls.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

namespace {

// Reads one section. Keys and section names are ASCII. Without a file every
// key gives its default, as from an empty file.
class TSectionReader
{
public:
    // Keeps the pointer without owning it, so the file object must outlive the reader; the section
    // name is copied into a QString.
    TSectionReader(const TIniFile* ini, const char* section) : fIni(ini), fSection(QLatin1String(section)) {}

    bool Bool(const char* key, bool def) const
    {
        return fIni ? fIni->ReadBool(fSection, QLatin1String(key), def) : def;
    }
    int Int(const char* key, int def) const
    {
        return fIni ? fIni->ReadInteger(fSection, QLatin1String(key), def) : def;
    }
    double Float(const char* key, double def) const
    {
        return fIni ? fIni->ReadFloat(fSection, QLatin1String(key), def) : def;
    }
    QString Str(const char* key, const QString& def) const
    {
        return fIni ? fIni->ReadString(fSection, QLatin1String(key), def) : def;
    }

    // An integer key of a narrower field: a value the field cannot hold counts
    // as malformed.
    template <class T> T Small(const char* key, T def) const
    {
        // The value is read as a full int first, so the range test sees it before any narrowing.
        // For an 8-bit unsigned field 300 gives the default instead of wrapping to 44, and -1
        // gives the default instead of 255.
        const int v = Int(key, def);
        if (v < static_cast<int>(std::numeric_limits<T>::min()) || v > static_cast<int>(std::numeric_limits<T>::max()))
            return def;
        return static_cast<T>(v);
    }

    // Reads the number as a double and narrows it afterwards. A magnitude above the largest float,
    // such as 1e39, gives the default, since converting it to float would be undefined.
    float Single(const char* key, float def) const
    {
        const double v = Float(key, def);
        return std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()) ? def : static_cast<float>(v);
    }

    // A number kept as the text typed in an edit box; a text that is not a
    // number gives the default.
    double TypedNumber(const char* key, double def) const
    {
        // A missing key reaches the parser as an empty text, so missing and malformed values take
        // one path: the default is replaced only when the parse succeeds.
        double v = 0;
        return TIniFile::ParseFloat(Str(key, QString()), v) ? v : def;
    }

private:
    // Not owned; null stands for "no file" and is tested in each basic read.
    const TIniFile* fIni;
    const QString fSection;
};

// One key of the record: its section and name in the file, the default a
// missing or malformed value gives, and the field. Start-up reads and the
// settings pages write through the same description, so that no key is read
// under one name and written under another. The field's type picks the value
// form: bool, int, double, float (a single, written in its shortest form),
// QString, or a narrower unsigned integer. Field is a generic lambda
// returning a reference to the field, so one accessor serves the record
// being filled and the const record being written.
template <class T, class F, bool Typed = false> struct TKey
{
    // Section and Name are bare pointers, so they must point to text that outlives the key. String
    // literals do, and the key constants below pass nothing else.
    const char* Section;
    const char* Name;
    // Has the type of the field itself, so the default needs no conversion when it is stored.
    T Default;
    F Field;
};

// Calls the accessor, at compile time only, on a non-const record and strips the reference. The
// key's type thus follows the field's declaration: changing a field in TParamSet from int to
// double also changes how its key is read and written.
template <class F> using TFieldOf = std::remove_cvref_t<std::invoke_result_t<F, TParamSet&>>;

// Only F is deduced from the arguments; def takes its type from the field. That is why a plain 5
// can be the default of a floating-point field without spelling the type out.
template <class F> TKey<TFieldOf<F>, F> Key(const char* section, const char* name, TFieldOf<F> def, F field)
{
    return {section, name, def, field};
}

// A number kept as the text typed in an edit box: the writer is given the
// text, and a text that is not a number reads as the default.
template <class F> TKey<TFieldOf<F>, F, true> TypedKey(const char* section, const char* name, TFieldOf<F> def, F field)
{
    // The third template argument of the return type is what sets the key apart: ReadKey parses it
    // as typed text, and TKeyWriter::Values does not accept it.
    return {section, name, def, field};
}

// Chooses the reader from the key's type at compile time, so a field of an unsupported type stops
// the build instead of being read wrongly.
template <class T, class F, bool Typed> void ReadKey(const TIniFile* ini, TParamSet& ps, const TKey<T, F, Typed>& k)
{
    const TSectionReader s(ini, k.Section);
    // The accessor returns a reference into ps, so assigning to v fills the record in place.
    T& v = k.Field(ps);
    // Typed is tested before the field's type, because a typed key may belong to a field of any
    // numeric type and would otherwise be caught by one of the plain branches below.
    if constexpr (Typed)
        v = static_cast<T>(s.TypedNumber(k.Name, k.Default));
    else if constexpr (std::is_same_v<T, bool>)
        v = s.Bool(k.Name, k.Default);
    else if constexpr (std::is_same_v<T, int>)
        v = s.Int(k.Name, k.Default);
    else if constexpr (std::is_same_v<T, double>)
        v = s.Float(k.Name, k.Default);
    else if constexpr (std::is_same_v<T, float>)
        v = s.Single(k.Name, k.Default);
    else if constexpr (std::is_same_v<T, QString>)
        v = s.Str(k.Name, k.Default);
    else {
        // Small casts the limits of T to int, which works only for types narrower than int: the
        // maximum of a 32-bit unsigned type does not fit and its range test would be meaningless.
        static_assert(std::is_unsigned_v<T> && sizeof(T) < sizeof(int), "a field of a form no key has");
        v = s.Small<T>(k.Name, k.Default);
    }
}

template <class... K> void ReadKeys(const TIniFile* ini, TParamSet& ps, const K&... keys)
{
    (ReadKey(ini, ps, keys), ...);
}

// Shortest text that reads back as the same single-precision value (a float
// widened to double would be written with its binary tail: 0.00100000004749745).
QString FormatSingle(float v)
{
    // The shortest form of a float needs far fewer than 64 characters, so the result code is not
    // tested. to_chars writes no terminating zero, hence the length taken from r.ptr. It also
    // ignores the locale, so 0.001f gives "0.001" with a point everywhere.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, static_cast<qsizetype>(r.ptr - buf));
}

// Writes keys one by one until a write fails.
class TKeyWriter
{
public:
    // Holds a reference only; the file must outlive the writer.
    explicit TKeyWriter(TIniFile& ini) : fIni(ini) {}

    TKeyWriter& Bool(const char* section, const char* key, bool v)
    {
        // After one failure this and all later writes are skipped, so a final Ok() tells whether
        // the whole chain went through. Keys written before the failure are not taken back here.
        if (fOk)
            fOk = fIni.WriteBool(QLatin1String(section), QLatin1String(key), v);
        return *this;
    }
    TKeyWriter& Int(const char* section, const char* key, int v)
    {
        if (fOk)
            fOk = fIni.WriteInteger(QLatin1String(section), QLatin1String(key), v);
        return *this;
    }
    TKeyWriter& Float(const char* section, const char* key, double v)
    {
        if (fOk)
            fOk = fIni.WriteFloat(QLatin1String(section), QLatin1String(key), v);
        return *this;
    }
    // Goes through Str because widening the float for WriteFloat would put its binary tail into
    // the file.
    TKeyWriter& Single(const char* section, const char* key, float v) { return Str(section, key, FormatSingle(v)); }
    TKeyWriter& Str(const char* section, const char* key, const QString& v)
    {
        if (fOk)
            fOk = fIni.WriteString(QLatin1String(section), QLatin1String(key), v);
        return *this;
    }

    // Keys of the record, in the order given.
    template <class... K> TKeyWriter& Values(const TParamSet& ps, const K&... keys)
    {
        (Value(ps, keys), ...);
        // Returning the writer lets plain values, typed texts and hand-named keys be mixed in one
        // chain, written from left to right.
        return *this;
    }
    // The text typed in the dialog for a key.
    template <class T, class F, bool Typed> TKeyWriter& Text(const TKey<T, F, Typed>& k, const QString& text)
    {
        // The text goes to the file unchecked. A text that is no valid number is found out at the
        // next reading, when the key gives its default.
        return Str(k.Section, k.Name, text);
    }

    // True as well when nothing has been written yet.
    bool Ok() const { return fOk; }

private:
    // Typed keys are not taken here: their value is the text, given to Text.
    template <class T, class F> void Value(const TParamSet& ps, const TKey<T, F>& k)
    {
        // The accessor is called with a const record here and returns a const reference, so the
        // lambda of the key serves both directions. The last branch below takes int and the
        // narrower unsigned types alike, since each of those fits an int without loss.
        const T& v = k.Field(ps);
        if constexpr (std::is_same_v<T, bool>)
            Bool(k.Section, k.Name, v);
        else if constexpr (std::is_same_v<T, double>)
            Float(k.Section, k.Name, v);
        else if constexpr (std::is_same_v<T, float>)
            Single(k.Section, k.Name, v);
        else if constexpr (std::is_same_v<T, QString>)
            Str(k.Section, k.Name, v);
        else
            Int(k.Section, k.Name, v);
    }

    TIniFile& fIni;
    // Goes from true to false once and is not set back; a new attempt needs a new writer.
    bool fOk = true;
};

// Builds the name under which the key store keeps the password. It contains the full path of the
// settings file, so two files have separate passwords, while a relative and an absolute spelling
// of one path give the same name. A settings file that is moved or renamed no longer finds its
// stored password. Reading and writing must both take the name from here.
QString FtpPasswordKey(const TIniFile& ini)
{
    return QStringLiteral("FTPUpdate/password ") + QDir::cleanPath(QFileInfo(ini.FileName()).absoluteFilePath());
}

// ---------------------------------------------------------------------------
// The keys of the record, section by section in the order start-up reads them

const auto kBgndVector = Key(
    "Bgnd", "Vector", true, [](auto& p) -> auto& { return p.Bgnd.Vector; });
// Besides filling the field, this key and Vector also set the state of a button in the result of
// the reading.
const auto kBgndSchema = Key(
    "Bgnd", "Schema", true, [](auto& p) -> auto& { return p.Bgnd.Schema; });
const auto kBgndRoad = Key(
    "Bgnd", "Road", true, [](auto& p) -> auto& { return p.Bgnd.Road; });
const auto kBgndPotr = Key(
    "Bgnd", "Potr", true, [](auto& p) -> auto& { return p.Bgnd.Potr; });
const auto kBgndUch = Key(
    "Bgnd", "Uch", true, [](auto& p) -> auto& { return p.Bgnd.Uch; });
const auto kBgndTK = Key(
    "Bgnd", "TK", true, [](auto& p) -> auto& { return p.Bgnd.TK; });
const auto kBgndGreen = Key(
    "Bgnd", "Green", true, [](auto& p) -> auto& { return p.Bgnd.Green; });
const auto kBgndWhater = Key(
    "Bgnd", "Whater", true, [](auto& p) -> auto& { return p.Bgnd.Whater; });

const auto kDispAgr = Key(
    "Disp", "Agr", 1, [](auto& p) -> auto& { return p.Disp.Agr; });
const auto kSaveEditorPos = Key(
    "Editor", "SavePos", false, [](auto& p) -> auto& { return p.SaveEditorPos; });

// The grid scale and steps are kept as typed in the dialog.
const auto kGridScale = TypedKey(
    "Grid", "Scale", 1, [](auto& p) -> auto& { return p.Grid.Koef; });
const auto kGridStepX = TypedKey(
    "Grid", "StepX", 10, [](auto& p) -> auto& { return p.Grid.StepX; });
const auto kGridStepY = TypedKey(
    "Grid", "StepY", 10, [](auto& p) -> auto& { return p.Grid.StepY; });
const auto kGridLines = Key(
    "Grid", "Lines", false, [](auto& p) -> auto& { return p.Grid.ShowLines; });
const auto kGridKolZnak = Key(
    "Grid", "KolZnak", 0, [](auto& p) -> auto& { return p.Grid.KolZnakov; });
// The field sits in the Grid part of the record, but its key is in the WorkSpace section. The
// constant holds both, so neither place can be inferred from the other.
const auto kHorzRange = Key(
    "WorkSpace", "HorzRange", 10000, [](auto& p) -> auto& { return p.Grid.HorzRange; });
const auto kVertRange = Key(
    "WorkSpace", "VertRange", 10000, [](auto& p) -> auto& { return p.Grid.VertRange; });
const auto kNavSize = Key(
    "Navigation", "NavSize", 200, [](auto& p) -> auto& { return p.Navigation.NavSize; });

// This and the nine index keys after it hold zero-based monitor numbers. They are read as they
// stand and corrected together by CheckWindMonitors, because a monitor used in an earlier session
// may be gone.
const auto kMonIsh = Key(
    "WindMonitors", "Ish", 0, [](auto& p) -> auto& { return p.WindMonitors.Ish; });
const auto kMonRes = Key(
    "WindMonitors", "Res", 0, [](auto& p) -> auto& { return p.WindMonitors.Res; });
const auto kMonPoteri = Key(
    "WindMonitors", "Poteri", 0, [](auto& p) -> auto& { return p.WindMonitors.Poteri; });
const auto kMonOtchetu = Key(
    "WindMonitors", "Otchetu", 0, [](auto& p) -> auto& { return p.WindMonitors.Otchetu; });
const auto kMonEnergy = Key(
    "WindMonitors", "Energy", 0, [](auto& p) -> auto& { return p.WindMonitors.Energy; });
const auto kMonParams = Key(
    "WindMonitors", "Params", 0, [](auto& p) -> auto& { return p.WindMonitors.Params; });
const auto kMonPezoGraf = Key(
    "WindMonitors", "PezoGraf", 0, [](auto& p) -> auto& { return p.WindMonitors.PezoGraf; });
const auto kMonTempGraf = Key(
    "WindMonitors", "TempGraf", 0, [](auto& p) -> auto& { return p.WindMonitors.TempGraf; });
const auto kMonPrint = Key(
    "WindMonitors", "Print", 0, [](auto& p) -> auto& { return p.WindMonitors.Print; });
const auto kMonKontObj = Key(
    "WindMonitors", "KontObj", 0, [](auto& p) -> auto& { return p.WindMonitors.KontObj; });
const auto kMonStIsh = Key(
    "WindMonitors", "stIsh", false, [](auto& p) -> auto& { return p.WindMonitors.stIsh; });
const auto kMonStRes = Key(
    "WindMonitors", "stRes", false, [](auto& p) -> auto& { return p.WindMonitors.stRes; });
const auto kMonStPoteri = Key(
    "WindMonitors", "stPoteri", false, [](auto& p) -> auto& { return p.WindMonitors.stPoteri; });
const auto kMonStOtchetu = Key(
    "WindMonitors", "stOtchetu", false, [](auto& p) -> auto& { return p.WindMonitors.stOtchetu; });
const auto kMonStEnergy = Key(
    "WindMonitors", "stEnergy", false, [](auto& p) -> auto& { return p.WindMonitors.stEnergy; });
const auto kMonStParams = Key(
    "WindMonitors", "stParams", false, [](auto& p) -> auto& { return p.WindMonitors.stParams; });
const auto kMonStPezoGraf = Key(
    "WindMonitors", "stPezoGraf", false, [](auto& p) -> auto& { return p.WindMonitors.stPezoGraf; });
const auto kMonStTempGraf = Key(
    "WindMonitors", "stTempGraf", false, [](auto& p) -> auto& { return p.WindMonitors.stTempGraf; });
const auto kMonStPrint = Key(
    "WindMonitors", "stPrint", false, [](auto& p) -> auto& { return p.WindMonitors.stPrint; });
const auto kMonStKontObj = Key(
    "WindMonitors", "stKontObj", false, [](auto& p) -> auto& { return p.WindMonitors.stKontObj; });

const auto kTpVeter = Key(
    "TeploPoteri", "UsrVeter", 3.5, [](auto& p) -> auto& { return p.TeploPoteri.Veter; });
// The name in the file and the name of the field differ here. The file name is the lasting one:
// renaming it would make values stored by users read as the default.
const auto kTpGruntKoef = Key(
    "TeploPoteri", "Kgrunt", 1.75, [](auto& p) -> auto& { return p.TeploPoteri.GruntKoef; });
const auto kTpGruntTemp = Key(
    "TeploPoteri", "TempGrunt", 5, [](auto& p) -> auto& { return p.TeploPoteri.GruntTemp; });
const auto kTpKanalShirina = Key(
    "TeploPoteri", "KanalShirina", 2.5, [](auto& p) -> auto& { return p.TeploPoteri.KanalShirina; });
const auto kTpKanalVisota = Key(
    "TeploPoteri", "KanalVisota", 1, [](auto& p) -> auto& { return p.TeploPoteri.KanalVisota; });
const auto kTpKanalGlubina = Key(
    "TeploPoteri", "KanalGlubina", 1.5, [](auto& p) -> auto& { return p.TeploPoteri.KanalGlubina; });
const auto kTpKoefArm = Key(
    "TeploPoteri", "PoteriArm", 0.2, [](auto& p) -> auto& { return p.TeploPoteri.KoefArm; });
const auto kTpSredTempVozd = Key(
    "TeploPoteri", "SredTempVozd", 5, [](auto& p) -> auto& { return p.TeploPoteri.SredTempVozd; });
const auto kTpTempVozdPomezh = Key(
    "TeploPoteri", "TempVozdPomezh", 20, [](auto& p) -> auto& { return p.TeploPoteri.TempVozdPomezh; });
const auto kTpTempVozdPodval = Key(
    "TeploPoteri", "TempVozdPodval", 40, [](auto& p) -> auto& { return p.TeploPoteri.TempVozdPodval; });
const auto kTpTempZap = Key(
    "TeploPoteri", "TempZap", 45, [](auto& p) -> auto& { return p.TeploPoteri.TempZap; });
const auto kTpTempIsp = Key(
    "TeploPoteri", "TempIsp", 45, [](auto& p) -> auto& { return p.TeploPoteri.TempIsp; });
const auto kTpPodPokr = Key(
    "TeploPoteri", "PodPokr", 1, [](auto& p) -> auto& { return p.TeploPoteri.PodPokr; });
const auto kTpObrPokr = Key(
    "TeploPoteri", "ObrPokr", 1, [](auto& p) -> auto& { return p.TeploPoteri.ObrPokr; });
const auto kTpDefIsol = Key(
    "TeploPoteri", "DefIsol", -1, [](auto& p) -> auto& { return p.TeploPoteri.DefIsol; });
const auto kTpPodTolIz = Key(
    "TeploPoteri", "PodTolIz", 40, [](auto& p) -> auto& { return p.TeploPoteri.PodTolIz; });
const auto kTpObrTolIz = Key(
    "TeploPoteri", "ObrTolIz", 40, [](auto& p) -> auto& { return p.TeploPoteri.ObrTolIz; });
const auto kTpPodStenka = Key(
    "TeploPoteri", "PodStenka", 4, [](auto& p) -> auto& { return p.TeploPoteri.PodStenka; });
const auto kTpObrStenka = Key(
    "TeploPoteri", "ObrStenka", 4, [](auto& p) -> auto& { return p.TeploPoteri.ObrStenka; });
const auto kTpCentr = Key(
    "TeploPoteri", "Cent", 1, [](auto& p) -> auto& { return p.TeploPoteri.Centr; });
// Shares the section of the heat loss keys above but is saved by WriteTeploPoteriRaschetPage, not
// by WriteTeploPoteriPage.
const auto kTpDolMasRash = Key(
    "TeploPoteri", "DolMasRash", 0.5, [](auto& p) -> auto& { return p.TeploPoteri.DolMasRash; });
// Two writers save this key, WriteTeploPoteriRaschetPage and WriteCalcParams.
const auto kTpUseType = Key(
    "TeploPoteri", "UseType", 0, [](auto& p) -> auto& { return p.TeploPoteri.TeploPoteriType; });

const auto kPadTemp = Key(
    "Raschet", "PadTemp", false, [](auto& p) -> auto& { return p.RasPoteri.PadTemp; });
const auto kSetTemp = Key(
    "Raschet", "SetTemp", false, [](auto& p) -> auto& { return p.RasPoteri.SetTemp; });
const auto kIsAbonent = Key(
    "ExpImp", "IsAbonent", false, [](auto& p) -> auto& { return p.ExpOpt.IsAbonent; });
const auto kIsId = Key(
    "ExpImp", "IsId", false, [](auto& p) -> auto& { return p.ExpOpt.IsId; });

const auto kKPDIst = Key(
    "Energy", "KPDIst", 0, [](auto& p) -> auto& { return p.Energy.KPDIst; });
const auto kKPDNas = Key(
    "Energy", "KPDNas", 0, [](auto& p) -> auto& { return p.Energy.KPDNas; });
const auto kOtopSez = Key(
    "Energy", "OtopSez", 0, [](auto& p) -> auto& { return p.Energy.OtopSez; });
const auto kPriceTop = Key(
    "Energy", "PriceTop", 0, [](auto& p) -> auto& { return p.Energy.PriceTop; });
const auto kPriceEnergy = Key(
    "Energy", "PriceEnergy", 0, [](auto& p) -> auto& { return p.Energy.PriceEnergy; });

const auto kAskParams = Key(
    "Raschet", "AskParams", false, [](auto& p) -> auto& { return p.AskParams; });
const auto kDolPoter = Key(
    "Raschet", "DolPoter", 20, [](auto& p) -> auto& { return p.Dol_Poter; });
const auto kLetRezhim = Key(
    "Raschet", "LetRezhim", false, [](auto& p) -> auto& { return p.LetRezhim; });
const auto kMainAndPodpor = Key(
    "Raschet", "MainAndPodpor", false, [](auto& p) -> auto& { return p.MainAndPodpor; });
// The default carries the f suffix to match single precision; a value of this kind is saved
// through FormatSingle, so 0.001 stays "0.001" in the file.
const auto kRasTochnost = Key(
    "Raschet", "Tochnost", 0.001f, [](auto& p) -> auto& { return p.Ras_Tochnost; });
const auto kCalcIsts = Key(
    "Raschet", "CalcIsts", 0, [](auto& p) -> auto& { return p.CalcIsts; });
const auto kMaxNapor = Key(
    "Raschet", "MaxNapor", 25, [](auto& p) -> auto& { return p.MaxNapor; });
const auto kMinSoplo = Key(
    "Raschet", "MinSoplo", 3, [](auto& p) -> auto& { return p.MinSoplo; });
const auto kMinShaiba = Key(
    "Raschet", "MinShaiba", 3, [](auto& p) -> auto& { return p.MinShaiba; });
const auto kTempHolZ = Key(
    "Raschet", "TempHolZ", 5, [](auto& p) -> auto& { return p.TempHolZ; });
const auto kTempHolL = Key(
    "Raschet", "TempHolL", 15, [](auto& p) -> auto& { return p.TempHolL; });
const auto kTempGVSparObr = Key(
    "Raschet", "TempObrGVSpar", 30, [](auto& p) -> auto& { return p.TempGVSpar_obr; });
const auto kUseTempGVSparObr = Key(
    "Raschet", "UseTempObrGVSpar", false, [](auto& p) -> auto& { return p.UseTempGVSpar_obr; });
const auto kSolveNorm = Key(
    "Raschet", "SolveNorm", false, [](auto& p) -> auto& { return p.RasPoteri.SolveNorm; });
const auto kSolveRas = Key(
    "Raschet", "SolveRas", false, [](auto& p) -> auto& { return p.RasPoteri.SolveRas; });
const auto kUseDiams = Key(
    "Raschet", "UseDiams", 1, [](auto& p) -> auto& { return p.RasPoteri.UseDiams; });
const auto kTPNullRash = Key(
    "Raschet", "TPNullRash", false, [](auto& p) -> auto& { return p.RasPoteri.TPNullRash; });
const auto kParentKontParams = Key(
    "Raschet", "ParentKontParams", false, [](auto& p) -> auto& { return p.ParentKontParams; });
const auto kTeploPoteriTochnost = Key(
    "Raschet", "TeploPoteriTochnost", 5, [](auto& p) -> auto& { return p.RasPoteri.RasTeploPoteri_Tochnost; });
const auto kMaxNaporObr = Key(
    "Raschet", "MaxNaporObr", 60, [](auto& p) -> auto& { return p.MaxNaporObr; });

// Has the same key name as the accuracy in the Raschet section; the section alone keeps the two
// values apart.
const auto kDrainTochnost = Key(
    "DrainRaschet", "Tochnost", 0.001, [](auto& p) -> auto& { return p.DrainRas_Tochnost; });
const auto kDrainTemper = Key(
    "DrainRaschet", "Temper", 15, [](auto& p) -> auto& { return p.DrainTemper; });
const auto kDrainParts = Key(
    "DrainRaschet", "Parts", 400, [](auto& p) -> auto& { return p.DrainParts; });
// Read together with the drain keys but stored in the Raschet section and saved by
// WriteRaschetPage.
const auto kDispOrRasch = Key(
    "Raschet", "DispOrRasch", false, [](auto& p) -> auto& { return p.Disp.InRaschet; });

const auto kFillUchDlina = Key(
    "Editor", "FillUchDlina", false, [](auto& p) -> auto& { return p.FillUchDlina; });
const auto kChangeKonturCTP = Key(
    "Editor", "ChangeKonturCTP", false, [](auto& p) -> auto& { return p.ChangeKonturCTP; });
const auto kAutoActiveIstok = Key(
    "Editor", "AutoActiveIstok", false, [](auto& p) -> auto& { return p.AutoActiveIstok; });
const auto kPrivyazka = Key(
    "Editor", "Privyazka", false, [](auto& p) -> auto& { return p.Privyazka; });
const auto kAutoUsels = Key(
    "Editor", "AutoUsels", true, [](auto& p) -> auto& { return p.AutoUsels; });
const auto kDoChilds = Key(
    "Editor", "DoChilds", true, [](auto& p) -> auto& { return p.DoChilds; });
const auto kDelChilds = Key(
    "Editor", "DelChilds", true, [](auto& p) -> auto& { return p.DelChilds; });
const auto kChangeLayer = Key(
    "Editor", "ChangeLayer", true, [](auto& p) -> auto& { return p.ChangeLayer; });

// The file spells these three keys UpPot while the fields are called UdPot. Matching the spelling
// on the file side would lose the stored values.
const auto kUpPot0 = Key(
    "SchemView", "UpPot0", 5, [](auto& p) -> auto& { return p.UdPot0; });
const auto kUpPot1 = Key(
    "SchemView", "UpPot1", 8, [](auto& p) -> auto& { return p.UdPot1; });
const auto kUpPot2 = Key(
    "SchemView", "UpPot2", 25, [](auto& p) -> auto& { return p.UdPot2; });

const auto kPrintBW = Key(
    "Print", "BW", true, [](auto& p) -> auto& { return p.PrintOpt.BW; });
const auto kPrintCurrentKontur = Key(
    "Print", "CurrentKontur", false, [](auto& p) -> auto& { return p.PrintOpt.PrintCurrentKontur; });
const auto kPrintSel = Key(
    "Print", "PrintSel", false, [](auto& p) -> auto& { return p.PrintOpt.PrintSel; });
const auto kPrintFile = Key(
    "Print", "PrintFile", false, [](auto& p) -> auto& { return p.PrintOpt.PrintFile; });
// Saved by WriteDisplayPage, although the other keys of the Print section belong to WritePrintPage
// and WritePrintLayers.
const auto kPrintKontLevels = Key(
    "Print", "KontLevels", false, [](auto& p) -> auto& { return p.PrintOpt.KontLevels; });
const auto kPrintOnPages = Key(
    "Print", "OnPages", true, [](auto& p) -> auto& { return p.PrintOpt.OnPages; });
const auto kPrintPodl = Key(
    "Print", "Podl", false, [](auto& p) -> auto& { return p.PrintOpt.Podl; });
const auto kPrintSchem = Key(
    "Print", "Schem", true, [](auto& p) -> auto& { return p.PrintOpt.Schem; });
const auto kPrintRastr = Key(
    "Print", "Rastr", false, [](auto& p) -> auto& { return p.PrintOpt.Rastr; });
const auto kPrintVector = Key(
    "Print", "Vector", false, [](auto& p) -> auto& { return p.PrintOpt.Vector; });
const auto kPrintIsKontCap = Key(
    "Print", "IsKontCap", false, [](auto& p) -> auto& { return p.PrintOpt.IsKontCap; });
const auto kKontFName = Key(
    "Print", "KontFName", QStringLiteral("Arial"), [](auto& p) -> auto& { return p.PrintOpt.KontFont.Name; });
const auto kKontFSize = Key(
    "Print", "KontFSize", 10, [](auto& p) -> auto& { return p.PrintOpt.KontFont.Size; });
const auto kKontFColor = Key(
    "Print", "KontFColor", 0, [](auto& p) -> auto& { return p.PrintOpt.KontFont.Color; });

// When the key is missing, this field becomes false while the button state in the reading result
// becomes true, because the button passes its own default.
const auto kCapBgnd = Key(
    "DefParams", "CapBgnd", false, [](auto& p) -> auto& { return p.DefParams.CapBgnd; });
const auto kTKname = Key(
    "DefParams", "TKname", QStringLiteral("ТК-"), [](auto& p) -> auto& { return p.DefParams.TKname; });
const auto kUselname = Key(
    "DefParams", "Uselname", QStringLiteral("У-"), [](auto& p) -> auto& { return p.DefParams.UselName; });
const auto kZadname = Key(
    "DefParams", "Zadname", QStringLiteral("З-"), [](auto& p) -> auto& { return p.DefParams.ZadName; });
const auto kRegname = Key(
    "DefParams", "Regname", QStringLiteral("Р-"), [](auto& p) -> auto& { return p.DefParams.RegName; });
const auto kShaibname = Key(
    "DefParams", "Shaibname", QStringLiteral("Ш-"), [](auto& p) -> auto& { return p.DefParams.ShaibName; });
const auto kPeremname = Key(
    "DefParams", "Peremname", QStringLiteral("П-"), [](auto& p) -> auto& { return p.DefParams.PeremName; });
const auto kSchetname = Key(
    "DefParams", "Schetname", QStringLiteral("Сч-"), [](auto& p) -> auto& { return p.DefParams.SchetName; });
const auto kZadInf = Key(
    "DefParams", "ZadInf", false, [](auto& p) -> auto& { return p.DefParams.ZadInf; });
// The zoom step and the pipe diameter are written as typed but read as integers.
const auto kDScale = Key(
    "DefParams", "dScale", 30, [](auto& p) -> auto& { return p.DefParams.dScale; });
const auto kPezoType = Key(
    "DefParams", "PezoType", 1, [](auto& p) -> auto& { return p.DefParams.PezoType; });
// Saved from the text of the edit box, read as an integer: "150" comes back as 150, while a text
// that is not a number comes back as 0.
const auto kDiam = Key(
    "DefParams", "Diam", 0, [](auto& p) -> auto& { return p.DefParams.Diam; });
// The key is in DefParams, the field in RasPoteri, and the writer is WriteTeploPoteriRaschetPage;
// WriteDefParamsPage does not touch it.
const auto kUchVvodDate = Key(
    "DefParams", "UchVvodDate", 1980, [](auto& p) -> auto& { return p.RasPoteri.UchVvod; });

const auto kDiamSoplo = Key(
    "Tables", "DiamSoplo", 2, [](auto& p) -> auto& { return p.Tables.ZDiamSoplo; });
const auto kDiamShaiba = Key(
    "Tables", "DiamShaiba", 2, [](auto& p) -> auto& { return p.Tables.ZDiamShaiba; });
const auto kZObem = Key(
    "Tables", "ZObem", 3, [](auto& p) -> auto& { return p.Tables.ZObem; });
const auto kZTeplPoteri = Key(
    "Tables", "ZTeplPoteri", 6, [](auto& p) -> auto& { return p.Tables.ZTeplPoteri; });
const auto kEdIzm = Key(
    "Tables", "EdIzm", 0, [](auto& p) -> auto& { return p.Tables.EdIzm; });
const auto kIspDiam = Key(
    "Tables", "IspDiam", 0, [](auto& p) -> auto& { return p.Tables.IspDiam; });
const auto kDiamDopParam = Key(
    "Tables", "DiamDopParam", 0, [](auto& p) -> auto& { return p.Tables.DiamDopParam; });
const auto kDopDiam = Key(
    "Tables", "DopDiam", 0, [](auto& p) -> auto& { return p.Tables.DopDiam; });
const auto kTipTrubu = Key(
    "Tables", "TipTrubu", -1, [](auto& p) -> auto& { return p.Tables.TipTrubu; });
const auto kRecDiams = Key(
    "Tables", "RecDiams", false, [](auto& p) -> auto& { return p.Tables.RecDiams; });

const auto kKonturAutoPos = Key(
    "View", "KonturAutoPos", true, [](auto& p) -> auto& { return p.KonturAutoPos; });
const auto kSetLoadRegims = Key(
    "View", "SetLoadRegims", false, [](auto& p) -> auto& { return p.SetLoadRegims; });
const auto kObjectViewMode = Key(
    "View", "ObjectViewMode", false, [](auto& p) -> auto& { return p.ObjectViewMode; });
const auto kCheckNames = Key(
    "Elements", "CheckNames", false, [](auto& p) -> auto& { return p.CheckNames; });
const auto kSafeDelete = Key(
    "Elements", "SafeDelete", true, [](auto& p) -> auto& { return p.SafeDelete; });
// This key and the next are in the Elements section but are saved by WriteTablesPage, not by
// WriteElementsPage.
const auto kUchShowNorm = Key(
    "Elements", "UchShowNorm", true, [](auto& p) -> auto& { return p.ViewObj.UchShowNorm; });
const auto kUchShowRas = Key(
    "Elements", "UchShowRas", true, [](auto& p) -> auto& { return p.ViewObj.UchShowRas; });
const auto kViewAllKontur = Key(
    "View", "ViewAllKontur", false, [](auto& p) -> auto& { return p.ViewAllKonturs; });

const auto kVisZad = Key(
    "ViewParams", "VisZad", true, [](auto& p) -> auto& { return p.ViewObj.VisZad; });
const auto kPotrName = Key(
    "ViewParams", "PotrName", 0, [](auto& p) -> auto& { return p.ViewObj.PotrNameType; });
// Together with MDlina, MRashod and MDateRem this flag decides MNumCaps, which is not stored but
// worked out again after each reading.
const auto kMDiam = Key(
    "ViewParams", "MDiam", true, [](auto& p) -> auto& { return p.ViewObj.MDiam; });
const auto kMDlina = Key(
    "ViewParams", "MDlina", true, [](auto& p) -> auto& { return p.ViewObj.MDlina; });
const auto kMRashod = Key(
    "ViewParams", "MRashod", false, [](auto& p) -> auto& { return p.ViewObj.MRashod; });
const auto kMDateRem = Key(
    "ViewParams", "MDateRem", false, [](auto& p) -> auto& { return p.ViewObj.MDateRem; });
const auto kUDlinaZnak = Key(
    "ViewParams", "UDlinaZnak", 0, [](auto& p) -> auto& { return p.ViewObj.UDlinaZnak; });
const auto kURashodZnak = Key(
    "ViewParams", "URashodZnak", 1, [](auto& p) -> auto& { return p.ViewObj.URashodZnak; });

} // namespace

// Defined after the keys, whose defaults its constructor takes.
TParamSet ParamSet;

// ---------------------------------------------------------------------------
// The settings files

QString MainSettingsFileName()
{
    // Placed in the program directory, independent of the current working directory.
    return QDir(TMainCForm::ProgramDir()).filePath(QStringLiteral("VDclient.ini"));
}

// With IniOnServer set, each user has a file of his own: user 7 gets IniPath followed by
// "VDclient7.ini". The parts are simply joined, so IniPath must already end with a separator, and
// IniOnServer, IniPath and UserId must be set before the call.
QString ActiveSettingsFileName()
{
    if (IniOnServer)
        return IniPath + QStringLiteral("VDclient") + QString::number(UserId) + QStringLiteral(".ini");
    return MainSettingsFileName();
}

// ---------------------------------------------------------------------------
// Derivations

bool GridTypeFromIndex(int index, TGridType& type)
{
    // The indexes 0, 1 and 2 are the form stored in the file and must stay the inverse of
    // GridTypeIndex. For any other index type is left untouched, so the caller keeps what it had.
    switch (index) {
    case 0:
        type = gtNone;
        return true;
    case 1:
        type = gtMeters;
        return true;
    case 2:
        type = gtPixels;
        return true;
    default:
        return false;
    }
}

// Gives the number to store for a grid type. gtNone and any value outside the enumeration give 0,
// which reads back as gtNone.
int GridTypeIndex(TGridType type)
{
    switch (type) {
    case gtMeters:
        return 1;
    case gtPixels:
        return 2;
    case gtNone:
        // Naming gtNone instead of using a default branch lets compilers warn when a new grid type
        // is added without an index.
        break;
    }
    return 0;
}

// Counts the label parts that are switched on, from 0 to 3. MRashod and MDateRem count as one
// however many of them are set. With the defaults, MDiam and MDlina true and the other two false,
// the result is 2.
std::uint8_t CalcMNumCaps(const TViewObj& v)
{
    return static_cast<std::uint8_t>((v.MDiam ? 1 : 0) + (v.MDlina ? 1 : 0) + (v.MRashod || v.MDateRem ? 1 : 0));
}

void CheckWindMonitors(TWindMonitors& m, int monitorCount)
{
    // A count of zero or less is treated as one monitor, so index 0 stays valid. With two monitors
    // last is 1: an index of 1 is kept, an index of 2 goes back to 0.
    const int last = std::max(monitorCount, 1) - 1;
    // Pointers let the loop change the fields themselves. A new window index in TWindMonitors must
    // be added to this list, or a stale number would pass unchecked.
    for (int* index :
        {&m.Ish, &m.Res, &m.Poteri, &m.Otchetu, &m.Energy, &m.Params, &m.PezoGraf, &m.TempGraf, &m.Print, &m.KontObj}) {
        // A negative index names no monitor either; it would index out of the list.
        if (*index > last || *index < 0)
            *index = 0;
    }
}

// Screens can be asked for only when a QGuiApplication exists. With another kind of application
// object, or none yet, the cast gives null and one monitor is assumed.
int MonitorCount()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 1;
    // The screen list can be empty for a while, for example when displays are being unplugged;
    // callers still get at least 1.
    return std::max<int>(static_cast<int>(QGuiApplication::screens().size()), 1);
}

// ---------------------------------------------------------------------------
// Reading

namespace {

// Start-up's reading of the record; without a file, the record of an empty one.
TParamSetReadResult ReadRecord(const TIniFile* ini, TParamSet& ps, int monitorCount)
{
    // Carries what the caller needs beside the record: button states and the last network.
    TParamSetReadResult res;

    ReadKeys(ini, ps, kBgndVector, kBgndSchema, kBgndRoad, kBgndPotr, kBgndUch, kBgndTK, kBgndGreen, kBgndWhater);
    // The button reads the key with its own default; the field reads it again
    // below with another.
    res.VektorCapsTB = TSectionReader(ini, kCapBgnd.Section).Bool(kCapBgnd.Name, true);
    // Both button states are copies of fields, so they must be taken after the Bgnd keys have been
    // read; earlier they would show the old contents of ps.
    res.SchemTB = ps.Bgnd.Schema;
    res.VektorTB = ps.Bgnd.Vector;

    ReadKeys(ini, ps, kDispAgr);
    // Set at each reading and not backed by a key, so a value changed during a session is not
    // kept.
    ps.SelCurrKont = true;

    ReadKeys(ini, ps, kSaveEditorPos, kGridScale, kGridStepX, kGridStepY, kGridLines, kGridKolZnak);
    // For a record fresh from its constructor the kept value is gtNone, since reading without a
    // file gives index 0. When a record in use is read again, a stored 7, say, leaves the grid
    // type it had.
    GridTypeFromIndex(TSectionReader(ini, "Grid").Int("Type", 0), ps.Grid.GType); // another value keeps the field
    ReadKeys(ini, ps, kHorzRange, kVertRange, kNavSize);

    ReadKeys(ini, ps, kMonIsh, kMonRes, kMonPoteri, kMonOtchetu, kMonEnergy, kMonParams, kMonPezoGraf, kMonTempGraf,
        kMonPrint, kMonKontObj, kMonStIsh, kMonStRes, kMonStPoteri, kMonStOtchetu, kMonStEnergy, kMonStParams,
        kMonStPezoGraf, kMonStTempGraf, kMonStPrint, kMonStKontObj);
    // Must follow the reading of the indexes, so that no window is later placed by a number beyond
    // the monitors present.
    CheckWindMonitors(ps.WindMonitors, monitorCount);

    ReadKeys(ini, ps, kTpVeter, kTpGruntKoef, kTpGruntTemp, kTpKanalShirina, kTpKanalVisota, kTpKanalGlubina,
        kTpKoefArm, kTpSredTempVozd, kTpTempVozdPomezh, kTpTempVozdPodval, kTpTempZap, kTpTempIsp, kTpPodPokr,
        kTpObrPokr, kTpDefIsol, kTpPodTolIz, kTpObrTolIz, kTpPodStenka, kTpObrStenka, kTpCentr, kTpDolMasRash,
        kTpUseType);
    ReadKeys(ini, ps, kPadTemp, kSetTemp, kIsAbonent, kIsId, kKPDIst, kKPDNas, kOtopSez, kPriceTop, kPriceEnergy);

    ReadKeys(ini, ps, kAskParams, kDolPoter, kLetRezhim, kMainAndPodpor);
    // A 16-bit Boolean, kept as -1 for true.
    ps.OldElevMethod = TSectionReader(ini, "Raschet").Bool("OldElevMethod", false) ? -1 : 0;
    ReadKeys(ini, ps, kRasTochnost, kCalcIsts, kMaxNapor, kMinSoplo, kMinShaiba, kTempHolZ, kTempHolL, kTempGVSparObr,
        kUseTempGVSparObr, kSolveNorm, kSolveRas, kUseDiams, kTPNullRash, kParentKontParams, kTeploPoteriTochnost,
        kMaxNaporObr);
    ReadKeys(ini, ps, kDrainTochnost, kDrainTemper, kDrainParts, kDispOrRasch);
    ReadKeys(ini, ps, kFillUchDlina, kChangeKonturCTP, kAutoActiveIstok, kPrivyazka, kAutoUsels, kDoChilds, kDelChilds,
        kChangeLayer, kUpPot0, kUpPot1, kUpPot2);
    ReadKeys(ini, ps, kPrintBW, kPrintCurrentKontur, kPrintSel, kPrintFile, kPrintKontLevels, kPrintOnPages, kPrintPodl,
        kPrintSchem, kPrintRastr, kPrintVector, kPrintIsKontCap, kKontFName, kKontFSize, kKontFColor);
    ReadKeys(ini, ps, kCapBgnd, kTKname, kUselname, kZadname, kRegname, kShaibname, kPeremname, kSchetname, kZadInf,
        kDScale, kPezoType, kDiam, kUchVvodDate);
    ReadKeys(ini, ps, kDiamSoplo, kDiamShaiba, kZObem, kZTeplPoteri, kEdIzm, kIspDiam, kDiamDopParam, kDopDiam,
        kTipTrubu, kRecDiams);
    ReadKeys(ini, ps, kKonturAutoPos, kSetLoadRegims, kObjectViewMode, kCheckNames, kSafeDelete, kUchShowNorm,
        kUchShowRas, kViewAllKontur);
    // These two marks and the two flags below are fixed in the program; the file has no say in
    // them.
    ps.Usel_VhodVihod_Names.Vhod = QStringLiteral("[вх]");
    ps.Usel_VhodVihod_Names.Vihod = QStringLiteral("[вых]");
    ps.ViewObj.UchLab = true;
    ps.ViewObj.TkUzCap = true;

    ReadKeys(ini, ps, kVisZad, kPotrName, kMDiam, kMDlina, kMRashod, kMDateRem, kUDlinaZnak, kURashodZnak);
    // Taken after the ViewParams keys, for the same reason as the button states above.
    res.ViewTKZads = ps.ViewObj.VisZad;
    // Needs MDiam, MDlina, MRashod and MDateRem already read. Code that changes one of these flags
    // later has to call CalcMNumCaps again, since nothing updates the count by itself.
    ps.ViewObj.MNumCaps = CalcMNumCaps(ps.ViewObj);
    // Handed back in the result and not kept in the record, so reading into a separate record does
    // not switch the active network.
    res.LastNetwork = TSectionReader(ini, "WorkSpace").Int("LastNetwork", 0);

    // Fixed values of every session.
    ps.AutoChangeNames = true;
    ps.MaxKolShaib = 2;
    return res;
}

} // namespace

// The null file makes each key give its default. The count of one avoids asking for screens, which
// matters because the global ParamSet is built before main, when no application object exists.
TParamSet::TParamSet()
{
    ReadRecord(nullptr, *this, 1);
}

// Fills the record it is given and changes no global state, so it also suits a temporary record or
// a chosen monitor count.
TParamSetReadResult ReadParamSet(const TIniFile& ini, TParamSet& ps, int monitorCount)
{
    return ReadRecord(&ini, ps, monitorCount);
}

TParamSetReadResult ReadParamSet(const TIniFile& ini)
{
    // Call this once the QGuiApplication exists. Before that MonitorCount returns 1, and every
    // window index above 0 would be reset to the first monitor.
    const TParamSetReadResult res = ReadParamSet(ini, ParamSet, MonitorCount());
    // Id is 0 when the file names no last network.
    ActiveNetwork.Id = res.LastNetwork;
    return res;
}

// ---------------------------------------------------------------------------
// Writers

bool WriteWorkSpacePage(TIniFile& ini, const TParamSet& ps, const QString& gridScaleText, const QString& stepXText,
    const QString& stepYText)
{
    // The scale and the steps come as texts because the record holds only the parsed numbers, and
    // the file is to keep them as typed. The grid type is saved as its index, the form ReadRecord
    // expects. The temporary writer lives until Ok() has been read.
    return TKeyWriter(ini)
        .Values(ps, kNavSize, kHorzRange, kVertRange)
        .Text(kGridScale, gridScaleText)
        .Int("Grid", "Type", GridTypeIndex(ps.Grid.GType))
        .Text(kGridStepX, stepXText)
        .Text(kGridStepY, stepYText)
        .Values(ps, kGridLines, kGridKolZnak, kBgndVector, kBgndSchema, kChangeKonturCTP, kAutoActiveIstok)
        .Ok();
}

// OldElevMethod has no key constant because it is a number in the record but a Boolean in the
// file: any nonzero value is saved as true and read back as -1. Its section and key name must
// therefore be kept equal to those in ReadRecord by hand.
bool WriteRaschetPage(TIniFile& ini, const TParamSet& ps)
{
    return TKeyWriter(ini)
        .Values(ps, kLetRezhim, kCalcIsts)
        .Bool("Raschet", "OldElevMethod", ps.OldElevMethod != 0)
        .Values(ps, kMaxNapor, kMinSoplo, kMinShaiba, kTempHolZ, kTempHolL, kTempGVSparObr, kUseTempGVSparObr,
            kAskParams, kDolPoter, kParentKontParams, kRasTochnost, kMainAndPodpor, kDispOrRasch, kMaxNaporObr)
        .Ok();
}

// The keys of this page are spread over the sections Raschet, TeploPoteri and DefParams; the
// constants take each to its place.
bool WriteTeploPoteriRaschetPage(TIniFile& ini, const TParamSet& ps)
{
    return TKeyWriter(ini)
        .Values(ps, kSolveNorm, kSolveRas, kSetTemp, kTpUseType, kTeploPoteriTochnost, kPadTemp, kUchVvodDate,
            kUseDiams, kTpDolMasRash, kTPNullRash)
        .Ok();
}

bool WriteDrainPage(TIniFile& ini, const TParamSet& ps)
{
    return TKeyWriter(ini).Values(ps, kDrainTochnost, kDrainTemper, kDrainParts).Ok();
}

// Gathers keys from View, SchemView, ViewParams and Print, so the page does not correspond to one
// section of the file.
bool WriteDisplayPage(TIniFile& ini, const TParamSet& ps)
{
    return TKeyWriter(ini)
        .Values(ps, kViewAllKontur, kUpPot0, kUpPot1, kUpPot2, kPotrName, kKonturAutoPos, kSetLoadRegims,
            kObjectViewMode, kPrintKontLevels)
        .Ok();
}

// The two texts are saved instead of ps.DefParams.dScale and ps.DefParams.Diam. Since both keys
// are read as integers, an unusable text comes back at the next reading as 30 or 0.
bool WriteDefParamsPage(TIniFile& ini, const TParamSet& ps, const QString& dScaleText, const QString& diamText)
{
    return TKeyWriter(ini)
        .Values(ps, kFillUchDlina, kTKname, kUselname, kZadname, kRegname, kShaibname, kPeremname, kSchetname, kZadInf)
        .Text(kDScale, dScaleText)
        .Values(ps, kPezoType)
        .Text(kDiam, diamText)
        .Ok();
}

// Leaves out two keys of the same section, UseType and DolMasRash, which belong to
// WriteTeploPoteriRaschetPage.
bool WriteTeploPoteriPage(TIniFile& ini, const TParamSet& ps)
{
    return TKeyWriter(ini)
        .Values(ps, kTpVeter, kTpGruntKoef, kTpGruntTemp, kTpKanalShirina, kTpKanalVisota, kTpKanalGlubina, kTpKoefArm,
            kTpSredTempVozd, kTpTempVozdPomezh, kTpTempVozdPodval, kTpPodPokr, kTpObrPokr, kTpTempZap, kTpTempIsp,
            kTpDefIsol, kTpPodTolIz, kTpObrTolIz, kTpPodStenka, kTpObrStenka, kTpCentr)
        .Ok();
}

// The three flags are parameters because ReadRecord does not read them into the record; only the
// editor's flag comes from ps.
bool WriteWindowsPage(
    TIniFile& ini, const TParamSet& ps, bool searchFormSavePos, bool objActionsSavePos, bool navigationSavePos)
{
    return TKeyWriter(ini)
        .Values(ps, kSaveEditorPos)
        .Bool("SearchForm", "SavePos", searchFormSavePos)
        .Bool("ObjActionsForm", "SavePos", objActionsSavePos)
        .Bool("Navigation", "SavePos", navigationSavePos)
        .Values(ps, kMonIsh, kMonRes, kMonPoteri, kMonOtchetu, kMonEnergy, kMonParams, kMonPezoGraf, kMonTempGraf,
            kMonPrint, kMonKontObj, kMonStIsh, kMonStRes, kMonStPoteri, kMonStOtchetu, kMonStEnergy, kMonStParams,
            kMonStPezoGraf, kMonStTempGraf, kMonStPrint, kMonStKontObj)
        .Ok();
}

// Puts the left and top of four windows to 0 in the file. Their SavePos flags stay as they are,
// and no open window is moved from here.
bool ResetWindowPositions(TIniFile& ini)
{
    // A named writer carries the failure state across the loop: after a failed write the remaining
    // sections are passed through without writing.
    TKeyWriter w(ini);
    for (const char* section : {"Editor", "SearchForm", "ObjActionsForm", "Navigation"})
        w.Int(section, "Left", 0).Int(section, "Top", 0);
    return w.Ok();
}

// Does not save the four layer flags, which have their own writer below, nor KontLevels, which is
// saved with the display page.
bool WritePrintPage(TIniFile& ini, const TParamSet& ps)
{
    return TKeyWriter(ini)
        .Values(ps, kPrintBW, kPrintCurrentKontur, kPrintSel, kPrintFile, kPrintOnPages, kPrintIsKontCap, kKontFName,
            kKontFSize, kKontFColor)
        .Ok();
}

// Separate from WritePrintPage so that the choice of layers can be saved without touching the
// other print settings.
bool WritePrintLayers(TIniFile& ini, const TParamSet& ps)
{
    return TKeyWriter(ini).Values(ps, kPrintPodl, kPrintSchem, kPrintRastr, kPrintVector).Ok();
}

bool WriteExpImpPage(TIniFile& ini, const TParamSet& ps)
{
    return TKeyWriter(ini).Values(ps, kIsAbonent, kIsId).Ok();
}

bool WriteEnergyPage(TIniFile& ini, const TParamSet& ps)
{
    return TKeyWriter(ini).Values(ps, kKPDIst, kKPDNas, kOtopSez, kPriceTop, kPriceEnergy).Ok();
}

// Writes to the sections Elements, ViewParams and Editor. The label flags are saved, but not the
// count worked out from them, which ReadRecord derives anew.
bool WriteElementsPage(TIniFile& ini, const TParamSet& ps)
{
    return TKeyWriter(ini)
        .Values(ps, kCheckNames, kSafeDelete, kMDiam, kMDlina, kMRashod, kMDateRem, kPrivyazka, kAutoUsels, kDoChilds,
            kDelChilds, kChangeLayer)
        .Ok();
}

bool WriteLabelDecimals(TIniFile& ini, const TParamSet& ps)
{
    return TKeyWriter(ini).Values(ps, kURashodZnak, kUDlinaZnak).Ok();
}

// Besides the Tables section this also saves UchShowNorm and UchShowRas, which are in Elements.
bool WriteTablesPage(TIniFile& ini, const TParamSet& ps)
{
    return TKeyWriter(ini)
        .Values(ps, kDiamSoplo, kDiamShaiba, kZObem, kZTeplPoteri, kEdIzm, kIspDiam, kDiamDopParam, kDopDiam, kTipTrubu,
            kRecDiams, kUchShowNorm, kUchShowRas)
        .Ok();
}

// Each key here is also saved by a settings page, for instance the ground temperature by
// WriteTeploPoteriPage. Whichever writer runs last decides the value in the file.
bool WriteCalcParams(TIniFile& ini, const TParamSet& ps)
{
    return TKeyWriter(ini)
        .Values(ps, kRasTochnost, kTpUseType, kTeploPoteriTochnost, kTpGruntTemp, kSolveNorm, kSolveRas, kPadTemp)
        .Ok();
}

// These settings live outside TParamSet and have no key constants, so the names here and in
// WriteVectorParams must be kept the same by hand.
TVectorParams ReadVectorParams(const TIniFile& ini)
{
    const TSectionReader s(&ini, "Vector");
    TVectorParams v; // its defaults are the record's own
    v.Visible = s.Bool("Visible", v.Visible);
    v.ActiveFile = s.Int("ActiveFile", v.ActiveFile);
    return v;
}

bool WriteVectorParams(TIniFile& ini, const TVectorParams& v)
{
    return TKeyWriter(ini).Bool("Vector", "Visible", v.Visible).Int("Vector", "ActiveFile", v.ActiveFile).Ok();
}

// ---------------------------------------------------------------------------
// FTP update

TFtpUpdateParams ReadFtpUpdateParams(const TIniFile& ini, TFtpDefaults defaults)
{
    // The dialog gets values fit for display in empty fields; any other caller gets empty texts,
    // so that it can tell that nothing has been set.
    const bool dialog = defaults == TFtpDefaults::Dialog;
    const TSectionReader s(&ini, "FTPUpdate");
    TFtpUpdateParams p;
    p.DoUpdate = s.Bool("DoUpdate", false);
    // The placeholder address appears only in the dialog, and only when the file has no host key.
    p.Host = s.Str("host", dialog ? QStringLiteral("0.0.0.0") : QString());
    p.User = s.Str("user", QString());
    p.Password = s.Str("password", QString()); // an older client's copy, or the only one without a key store
    // The self-update needs the password only when it is on: every start asks for these, and the
    // key store's first question loads its library and reaches the desktop session.
    QString secret;
    // The order of the test matters: when neither the dialog nor the update needs the password,
    // the store is not asked at all. A separate variable receives the secret, so if the store has
    // none or fails, the password read from the file stays in place.
    if ((dialog || p.DoUpdate) && Service<ISecretStore>().Read(FtpPasswordKey(ini), secret) == ISecretStore::ssOk)
        p.Password = secret;
    p.Path = s.Str("path", QString());
    // In the dialog the path of the running program is offered as the file to update.
    p.FileName = s.Str("fileName", dialog ? QCoreApplication::applicationFilePath() : QString());
    // The default port comes from TFtpUpdateParams itself.
    p.Port = s.Int("port", p.Port);
    return p;
}

bool WriteFtpUpdateParams(TIniFile& ini, const TFtpUpdateParams& p)
{
    // The calls made directly on ini need these names as QString; they must match the section and
    // key that ReadFtpUpdateParams uses.
    const QString section = QStringLiteral("FTPUpdate");
    const QString passwordKey = QStringLiteral("password");
    TKeyWriter w(ini);
    w.Bool("FTPUpdate", "DoUpdate", p.DoUpdate).Str("FTPUpdate", "host", p.Host).Str("FTPUpdate", "user", p.User);
    // Stops before the key store is touched, so a settings file that cannot be written does not
    // lead to a changed password.
    if (!w.Ok())
        return false;

    // Becomes true when the store is in step with p.Password, which means the file must hold no
    // copy of it.
    bool inStore = false;
    ISecretStore& store = Service<ISecretStore>();
    const QString key = FtpPasswordKey(ini);
    if (p.Password.isEmpty()) {
        // An empty password is expressed by having no entry, so finding nothing to remove counts
        // as success. With any other result the empty text is written to the file below.
        const ISecretStore::TStatus st = store.Remove(key);
        inStore = st == ISecretStore::ssOk || st == ISecretStore::ssNotFound;
    } else {
        inStore = store.Write(key, p.Password) == ISecretStore::ssOk;
        // A store that took nothing must not keep an older password that would
        // be read in place of the one written to the file below.
        if (!inStore)
            store.Remove(key);
    }
    if (inStore) {
        // Also removes a copy left by an earlier save that had to fall back to the file. If it
        // cannot be deleted the whole save counts as failed, although the store already has the
        // new password.
        if (!ini.DeleteKey(section, passwordKey))
            return false; // no clear copy left behind
    } else {
        // Has to come before the write, so that the restriction is requested by the time the
        // readable password goes into the file.
        ini.SetOwnerOnly(true);
        if (!ini.WriteString(section, passwordKey, p.Password))
            return false;
    }
    // Goes on with the same writer, whose state is known to be good from the test above. A failure
    // here leaves the password already changed.
    return w.Str("FTPUpdate", "path", p.Path)
        .Str("FTPUpdate", "fileName", p.FileName)
        .Int("FTPUpdate", "port", p.Port)
        .Ok();
}

// ---------------------------------------------------------------------------
// Server

void SaveCaptionDeviders(TSocketConnection& connection, TCaptionDeviders& d)
{
    // Unlike the writers above, this saves nothing to an INI file: the separators belong to the
    // server and go there over the given connection. The argument order has to follow the
    // declaration in ServerCalls, since swapped fields of one type would not be noticed by the
    // compiler.
    ServerCalls::CaptionDeviders(connection, d.House, d.Block, d.Structure, d.Vvod);
}
