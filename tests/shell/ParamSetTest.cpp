// The user's settings record against real settings files in a temporary
// folder: the defaults of an empty file, the value forms of each kind of key,
// the writers of the settings dialog read back by an independent reader, and
// where the FTP password goes.

#include "shell/ParamSet.h"

#include "platform/ini/IniFile.h"
#include "shell/ClientDataModul.h"
#include "shell/MainCForm.h"
#include "shell/SecretStore.h"

#include "MemorySecretStore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <cmath>
#include <string>

namespace {

// The result is UTF-8, so it compares by content with the narrow Cyrillic literals of the tables
// below and shows up as text when an expectation fails.
std::string S(const QString& s)
{
    return s.toStdString();
}

// A field of any arithmetic type, compared as a number.
struct TNum
{
    // The constructor is implicit on purpose: it lets one column of a table take bool, integer,
    // float and double fields without a cast in each row. A float is widened with its rounding
    // error kept, so the expected value of a float field must be a float literal too: 0.001f
    // widens to about 0.00100000005, which is not the double 0.001.
    template <class T> TNum(T v) : Value(static_cast<double>(v)) {}
    double Value;
};

class ParamSetTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a path in
    // a folder that was never made.
    void SetUp() override { ASSERT_TRUE(fDir.isValid()); }

    // Only builds the name and creates nothing. A name that no test has written, such as none.ini,
    // therefore stands for a missing settings file.
    QString Path(const QString& name = QStringLiteral("VDclient.ini")) const
    {
        return QDir(fDir.path()).filePath(name);
    }

    // Replaces the whole file on each call, so nothing of an earlier case survives. The file is
    // opened without text mode, which keeps line ends and non-UTF-8 bytes exactly as the test
    // spelled them. The destructor of the QFile closes the file before the caller goes on to read
    // it.
    void WriteBytes(const QByteArray& bytes, const QString& name = QStringLiteral("VDclient.ini")) const
    {
        QFile f(Path(name));
        // A failed assertion returns from this helper only; the test that called it is marked as
        // failed but carries on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // A file that cannot be opened gives an empty array, the same as an empty file. Checks that
    // some text is absent need a successful write before them, as the tests below have.
    QByteArray ReadBytes(const QString& name = QStringLiteral("VDclient.ini")) const
    {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The record as start-up fills it from the given file.
    static TParamSet ReadFrom(const QString& path, int monitors = 1, TParamSetReadResult* res = nullptr)
    {
        // A new record for each call, so a field whose key is absent shows the default and not a
        // value left by an earlier read.
        TParamSet ps;
        // The monitor count is the limit for the window indexes of the record: with 2 the index 1
        // is kept and 3 falls back to 0. Network and button states are not part of the record and
        // come back in the separate result.
        const TParamSetReadResult r = ReadParamSet(TIniFile(path), ps, monitors);
        if (res)
            *res = r;
        return ps;
    }

    // GoogleTest makes a new fixture for each test, so each one gets its own folder, which is
    // removed with its files when the fixture is destroyed.
    QTemporaryDir fDir;
};

// ---------------------------------------------------------------------------
// Defaults

TEST_F(ParamSetTest, MissingFileGivesEveryDefault)
{
    TParamSetReadResult res;
    const TParamSet ps = ReadFrom(Path(), 2, &res);
    EXPECT_FALSE(QFile::exists(Path())) << "reading never creates the file";

    // One row per field, with the field's name as text because the failure message needs it. Float
    // fields such as Ras_Tochnost carry an f on the expected value, while the double
    // DrainRas_Tochnost does not.
    const struct
    {
        const char* field;
        TNum actual;
        double expected;
    } numbers[] = {
        {"Bgnd.Vector", ps.Bgnd.Vector, 1},
        {"Bgnd.Whater", ps.Bgnd.Whater, 1},
        {"Disp.Agr", ps.Disp.Agr, 1},
        {"SaveEditorPos", ps.SaveEditorPos, 0},
        {"Grid.Koef", ps.Grid.Koef, 1},
        {"Grid.StepX", ps.Grid.StepX, 10},
        {"Grid.StepY", ps.Grid.StepY, 10},
        {"Grid.KolZnakov", ps.Grid.KolZnakov, 0},
        {"Grid.HorzRange", ps.Grid.HorzRange, 10000},
        {"Grid.VertRange", ps.Grid.VertRange, 10000},
        {"Navigation.NavSize", ps.Navigation.NavSize, 200},
        {"TeploPoteri.Veter", ps.TeploPoteri.Veter, 3.5},
        {"TeploPoteri.GruntKoef", ps.TeploPoteri.GruntKoef, 1.75},
        {"TeploPoteri.KoefArm", ps.TeploPoteri.KoefArm, 0.2},
        {"TeploPoteri.DefIsol", ps.TeploPoteri.DefIsol, -1},
        {"TeploPoteri.Centr", ps.TeploPoteri.Centr, 1},
        {"TeploPoteri.DolMasRash", ps.TeploPoteri.DolMasRash, 0.5},
        {"Dol_Poter", ps.Dol_Poter, 20},
        {"Ras_Tochnost", ps.Ras_Tochnost, 0.001f},
        {"MaxNapor", ps.MaxNapor, 25},
        {"TempHolL", ps.TempHolL, 15},
        {"TempGVSpar_obr", ps.TempGVSpar_obr, 30},
        {"RasPoteri.UseDiams", ps.RasPoteri.UseDiams, 1},
        {"RasPoteri.RasTeploPoteri_Tochnost", ps.RasPoteri.RasTeploPoteri_Tochnost, 5},
        {"RasPoteri.UchVvod", ps.RasPoteri.UchVvod, 1980},
        {"MaxNaporObr", ps.MaxNaporObr, 60},
        {"OldElevMethod", ps.OldElevMethod, 0},
        {"DrainRas_Tochnost", ps.DrainRas_Tochnost, 0.001},
        {"DrainTemper", ps.DrainTemper, 15},
        {"DrainParts", ps.DrainParts, 400},
        {"AutoUsels", ps.AutoUsels, 1},
        {"Privyazka", ps.Privyazka, 0},
        {"ChangeLayer", ps.ChangeLayer, 1},
        {"UdPot0", ps.UdPot0, 5},
        {"UdPot1", ps.UdPot1, 8},
        {"UdPot2", ps.UdPot2, 25},
        {"PrintOpt.BW", ps.PrintOpt.BW, 1},
        {"PrintOpt.OnPages", ps.PrintOpt.OnPages, 1},
        {"PrintOpt.Schem", ps.PrintOpt.Schem, 1},
        {"PrintOpt.Vector", ps.PrintOpt.Vector, 0},
        {"PrintOpt.KontFont.Size", ps.PrintOpt.KontFont.Size, 10},
        {"DefParams.CapBgnd", ps.DefParams.CapBgnd, 0},
        {"DefParams.dScale", ps.DefParams.dScale, 30},
        {"DefParams.PezoType", ps.DefParams.PezoType, 1},
        {"Tables.ZDiamSoplo", ps.Tables.ZDiamSoplo, 2},
        {"Tables.ZObem", ps.Tables.ZObem, 3},
        {"Tables.ZTeplPoteri", ps.Tables.ZTeplPoteri, 6},
        {"Tables.TipTrubu", ps.Tables.TipTrubu, -1},
        {"Tables.LastStreet", ps.Tables.LastStreet, 0},
        {"KonturAutoPos", ps.KonturAutoPos, 1},
        {"SafeDelete", ps.SafeDelete, 1},
        {"ViewObj.UchShowRas", ps.ViewObj.UchShowRas, 1},
        {"ViewObj.VisZad", ps.ViewObj.VisZad, 1},
        {"ViewObj.MDiam", ps.ViewObj.MDiam, 1},
        {"ViewObj.MRashod", ps.ViewObj.MRashod, 0},
        {"ViewObj.URashodZnak", ps.ViewObj.URashodZnak, 1},
        {"ViewObj.MNumCaps", ps.ViewObj.MNumCaps, 2},
        {"ViewObj.UchLab", ps.ViewObj.UchLab, 1},
        {"ViewObj.TkUzCap", ps.ViewObj.TkUzCap, 1},
        {"SelCurrKont", ps.SelCurrKont, 1},
        {"AutoChangeNames", ps.AutoChangeNames, 1},
        {"MaxKolShaib", ps.MaxKolShaib, 2},
        {"WindMonitors.Res", ps.WindMonitors.Res, 0},
        {"WindMonitors.stPrint", ps.WindMonitors.stPrint, 0},
        {"LastNetwork", res.LastNetwork, 0},
    };
    // The comparison allows four units in the last place of a double. That absorbs rounding, but
    // it still tells a float constant from the double of the same digits.
    for (const auto& c : numbers)
        EXPECT_DOUBLE_EQ(c.actual.Value, c.expected) << c.field;

    // Texts have their own table because TNum takes numbers only.
    const struct
    {
        const char* field;
        QString actual;
        const char* expected;
    } texts[] = {
        {"DefParams.TKname", ps.DefParams.TKname, "ТК-"}, {"DefParams.UselName", ps.DefParams.UselName, "У-"},
        {"DefParams.SchetName", ps.DefParams.SchetName, "Сч-"},
        {"PrintOpt.KontFont.Name", ps.PrintOpt.KontFont.Name, "Arial"},
        {"Usel_VhodVihod_Names.Vhod", ps.Usel_VhodVihod_Names.Vhod, "[вх]"},
        {"Usel_VhodVihod_Names.Vihod", ps.Usel_VhodVihod_Names.Vihod, "[вых]"},
        {"CaptionDeviders.House", ps.CaptionDeviders.House, ""}, // from the server, not the file
    };
    for (const auto& c : texts)
        EXPECT_EQ(S(c.actual), c.expected) << c.field;

    EXPECT_EQ(ps.Grid.GType, gtNone);
    // The names button reads CapBgnd with default true, the field with false.
    EXPECT_TRUE(res.VektorCapsTB);
    EXPECT_TRUE(res.SchemTB);
    EXPECT_TRUE(res.VektorTB);
    EXPECT_TRUE(res.ViewTKZads);
}

// A record made anywhere (a test's clean session, a dialog's copy) starts from
// the defaults of the keys, never from zeros of its own.
TEST_F(ParamSetTest, ANewRecordIsTheRecordOfAnEmptyFile)
{
    // The file exists but holds no bytes, unlike the test above, where there is no file at all.
    WriteBytes(QByteArray());
    const TParamSet fresh {};
    const TParamSet read = ReadFrom(Path());
    EXPECT_TRUE(fresh == read);
    // The groups are compared again one by one so that a failure above also shows which part of
    // the record differs.
    EXPECT_TRUE(fresh.Grid == read.Grid);
    EXPECT_TRUE(fresh.DefParams == read.DefParams);
    EXPECT_TRUE(fresh.PrintOpt == read.PrintOpt);

    // Equality alone would also hold if reading changed nothing, because ReadFrom starts from just
    // such a new record. The literal values pin down what both sides must contain.
    EXPECT_TRUE(fresh.SafeDelete);
    EXPECT_TRUE(fresh.DoChilds);
    EXPECT_EQ(fresh.Grid.HorzRange, 10000);
    EXPECT_EQ(fresh.TeploPoteri.DefIsol, -1);
    EXPECT_EQ(S(fresh.DefParams.TKname), "ТК-");
    EXPECT_EQ(S(fresh.PrintOpt.KontFont.Name), "Arial");
    EXPECT_EQ(fresh.ViewObj.MNumCaps, 2);
    EXPECT_EQ(fresh.MaxKolShaib, 2);
}

// ---------------------------------------------------------------------------
// Value forms, one key at a time

TEST_F(ParamSetTest, KeyFormsAndTheirFallbacks)
{
    using Field = double (*)(const TParamSet&);
    // Fields that several cases read.
    const Field tipTrubu = [](const TParamSet& p) { return double(p.Tables.TipTrubu); };
    // Lambdas without a capture convert to the plain function pointer Field, so a row can name the
    // field it checks. One that captured something would not fit into the table.
    const Field agr = [](const TParamSet& p) { return double(p.Disp.Agr); };
    const Field drainParts = [](const TParamSet& p) { return double(p.DrainParts); };
    const Field safeDelete = [](const TParamSet& p) { return double(p.SafeDelete); };
    const Field oldElevMethod = [](const TParamSet& p) { return double(p.OldElevMethod); };
    const Field veter = [](const TParamSet& p) { return p.TeploPoteri.Veter; };
    const Field koef = [](const TParamSet& p) { return p.Grid.Koef; };
    const Field dScale = [](const TParamSet& p) { return double(p.DefParams.dScale); };
    const Field gType = [](const TParamSet& p) { return double(p.Grid.GType); };
    const Field monitorRes = [](const TParamSet& p) { return double(p.WindMonitors.Res); };
    // Each row is one key in an otherwise empty file. Values too large for their field must give
    // the default and must not wrap: 300 for Agr gives 1 and not 300 - 256 = 44, and 70000 for
    // Parts gives 400 and not 70000 - 65536 = 4464, while 65535 still passes.
    const struct
    {
        const char* section;
        const char* key;
        const char* value;
        Field field;
        // Holds the value after the conversion of the field's own type, hence double(0.005f) for a
        // float field. Enumeration values convert to double here as well.
        double expected;
    } cases[] = {
        // Integers: decimal, hexadecimal, malformed, beyond a narrow field.
        {"Tables", "TipTrubu", "17", tipTrubu, 17},
        {"Tables", "TipTrubu", "0x1F", tipTrubu, 31},
        {"Tables", "TipTrubu", "seven", tipTrubu, -1},
        {"Disp", "Agr", "3", agr, 3},
        {"Disp", "Agr", "300", agr, 1},
        {"DrainRaschet", "Parts", "65535", drainParts, 65535},
        {"DrainRaschet", "Parts", "70000", drainParts, 400},
        // Booleans: any integer other than 0 is true; a word is malformed.
        {"Elements", "CheckNames", "5", [](const TParamSet& p) { return double(p.CheckNames); }, 1},
        {"Elements", "SafeDelete", "0", safeDelete, 0},
        {"Elements", "SafeDelete", "no", safeDelete, 1},
        {"Raschet", "OldElevMethod", "1", oldElevMethod, -1},
        {"Raschet", "OldElevMethod", "0", oldElevMethod, 0},
        // Floats with either separator; malformed gives the default.
        {"TeploPoteri", "UsrVeter", "4,25", veter, 4.25},
        {"TeploPoteri", "UsrVeter", "4.75", veter, 4.75},
        {"TeploPoteri", "UsrVeter", "4 m/s", veter, 3.5},
        {"Raschet", "Tochnost", "0,005", [](const TParamSet& p) { return double(p.Ras_Tochnost); }, double(0.005f)},
        {"Raschet", "MaxNapor", "1e60", [](const TParamSet& p) { return double(p.MaxNapor); },
            25}, // no single holds it
        // The grid keys hold the typed text.
        {"Grid", "Scale", "2,5", koef, 2.5},
        {"Grid", "StepX", "7.5", [](const TParamSet& p) { return double(p.Grid.StepX); }, 7.5},
        {"Grid", "StepY", "1-2", [](const TParamSet& p) { return double(p.Grid.StepY); }, 10},
        {"Grid", "Scale", "", koef, 1},
        // The two DefParams keys written as typed text are read as integers.
        {"DefParams", "dScale", "abc", dScale, 30},
        {"DefParams", "dScale", "45", dScale, 45},
        {"DefParams", "Diam", "2,5", [](const TParamSet& p) { return double(p.DefParams.Diam); }, 0},
        {"DefParams", "UchVvodDate", "1975", [](const TParamSet& p) { return double(p.RasPoteri.UchVvod); }, 1975},
        // Grid type: the combo's index, not the enumeration's order.
        {"Grid", "Type", "1", gType, gtMeters},
        {"Grid", "Type", "2", gType, gtPixels},
        {"Grid", "Type", "5", gType, gtNone},
        // Monitors of a machine with two: beyond the last or negative gives the primary one.
        {"WindMonitors", "Res", "3", monitorRes, 0},
        {"WindMonitors", "Res", "1", monitorRes, 1},
        {"WindMonitors", "KontObj", "-1", [](const TParamSet& p) { return double(p.WindMonitors.KontObj); }, 0},
        // Case does not matter in section and key names.
        {"tables", "tiptrubu", "8", tipTrubu, 8},
    };
    for (const auto& c : cases) {
        // The first operand has to be a QByteArray, since two plain character pointers cannot be
        // added. The line ends are those of a Windows file; other tests use a bare line feed, so
        // both forms are covered.
        WriteBytes(QByteArray("[") + c.section + "]\r\n" + c.key + "=" + c.value + "\r\n");
        // Two monitors make index 1 valid and 3 invalid for the WindMonitors rows. The other rows
        // do not depend on the count.
        const TParamSet ps = ReadFrom(Path(), 2);
        EXPECT_DOUBLE_EQ(c.field(ps), c.expected) << c.section << " " << c.key << "=" << c.value;
    }
}

TEST_F(ParamSetTest, DerivedValuesAndMirroredButtons)
{
    // Vector is left out of the Bgnd section on purpose, so that one button shows its default next
    // to others that follow the file.
    WriteBytes("[ViewParams]\nMRashod=1\nMDateRem=1\nMDiam=0\nMDlina=0\nVisZad=0\n"
               "[Bgnd]\nSchema=0\n[DefParams]\nCapBgnd=1\n[WorkSpace]\nLastNetwork=7\n");
    TParamSetReadResult res;
    const TParamSet ps = ReadFrom(Path(), 1, &res);
    // The value is derived and has no key of its own. With MDiam and MDlina off and MRashod and
    // MDateRem on it is 1, where a plain count of the flags that are set would give 2.
    EXPECT_EQ(ps.ViewObj.MNumCaps, 1) << "flow and repair date share one line";
    // The button states come from the same keys as the fields: VisZad=0 switches this one off and
    // Schema=0 the next, while VektorTB stays on because its key is missing.
    EXPECT_FALSE(res.ViewTKZads);
    EXPECT_FALSE(res.SchemTB);
    EXPECT_TRUE(res.VektorTB);
    EXPECT_TRUE(res.VektorCapsTB);
    EXPECT_TRUE(ps.DefParams.CapBgnd) << "once written, button and field agree";
    EXPECT_EQ(res.LastNetwork, 7);

    // An unknown grid type keeps what the field held.
    WriteBytes("[Grid]\nType=9\n");
    // ReadFrom cannot serve here, as it starts from a new record whose grid type is gtNone. Only a
    // different starting value shows that the field is kept and not reset.
    TParamSet kept;
    kept.Grid.GType = gtPixels;
    ReadParamSet(TIniFile(Path()), kept, 1);
    EXPECT_EQ(kept.Grid.GType, gtPixels);
}

TEST_F(ParamSetTest, GlobalReadSetsTheActiveNetwork)
{
    // This overload works on globals, so both are saved first and put back at the end. The checks
    // between are EXPECT and not ASSERT: a failed ASSERT would return early and leave the changed
    // globals to the tests that follow.
    const TParamSet savedParams = ParamSet;
    const int savedNetwork = ActiveNetwork.Id;
    WriteBytes("[WorkSpace]\nLastNetwork=12\n[Navigation]\nNavSize=321\n");
    // Without a record argument the reader fills the global ParamSet and puts LastNetwork into
    // ActiveNetwork, where the other overload only returns it in its result.
    ReadParamSet(TIniFile(Path()));
    EXPECT_EQ(ActiveNetwork.Id, 12);
    EXPECT_EQ(ParamSet.Navigation.NavSize, 321);
    ParamSet = savedParams;
    ActiveNetwork.Id = savedNetwork;
}

TEST_F(ParamSetTest, CyrillicTextsKeepTheirCharacters)
{
    // A file of an older client in Windows-1251.
    WriteBytes(QByteArray("[DefParams]\r\nTKname=\xD2\xCA\xE0\x2D\r\n"));
    // These bytes are not valid UTF-8: D2 opens a two-byte sequence and CA cannot continue it. The
    // reader must therefore take them as Windows-1251 for the characters to come out right.
    TParamSet ps = ReadFrom(Path());
    EXPECT_EQ(S(ps.DefParams.TKname), "ТКа-");

    // Written back, a new file is UTF-8 with the characters as they are.
    ps.DefParams.TKname = QStringLiteral("Камера №");
    TIniFile fresh(Path(QStringLiteral("new.ini")));
    // The last two arguments are the texts of the dScale and Diam edits, which the writer takes
    // beside the record.
    ASSERT_TRUE(WriteDefParamsPage(fresh, ps, QStringLiteral("30"), QStringLiteral("0")));
    // Looks at the raw bytes, because an escaped or Windows-1251 form could still be read back
    // correctly by the check below and would go unnoticed there.
    EXPECT_TRUE(ReadBytes(QStringLiteral("new.ini")).contains(QStringLiteral("TKname=Камера №").toUtf8()));
    EXPECT_EQ(S(ReadFrom(Path(QStringLiteral("new.ini"))).DefParams.TKname), "Камера №");
}

// ---------------------------------------------------------------------------
// Writers

// Every key a writer touches, set away from its default.
TParamSet ChangedRecord(const TParamSet& defaults)
{
    // Starting from the defaults means that a field not set here keeps its default. A key added to
    // a page writer has to get a different value here as well, or the comparison with the defaults
    // in PageWritersStoreWhatStartUpReadsBack fails for it.
    TParamSet p = defaults;
    p.Navigation.NavSize = 250;
    p.Grid.HorzRange = 20000;
    p.Grid.VertRange = 15000;
    p.Grid.GType = gtPixels;
    p.Grid.ShowLines = true;
    p.Grid.KolZnakov = 2;
    p.Bgnd.Vector = false;
    p.Bgnd.Schema = false;
    p.ChangeKonturCTP = true;
    p.AutoActiveIstok = true;
    p.LetRezhim = true;
    p.CalcIsts = 2;
    // The record holds -1 for an enabled method while the file holds 1, so the value passes
    // through two conversions on its way out and back.
    p.OldElevMethod = -1;
    p.MaxNapor = 30.5f;
    p.MinSoplo = 4;
    p.MinShaiba = 3.5f;
    p.TempHolZ = 6;
    p.TempHolL = 14;
    p.TempGVSpar_obr = 35;
    p.UseTempGVSpar_obr = true;
    p.AskParams = true;
    p.Dol_Poter = 15;
    p.ParentKontParams = true;
    p.Ras_Tochnost = 0.002f;
    p.MainAndPodpor = true;
    p.Disp.InRaschet = true;
    p.MaxNaporObr = 55;
    p.RasPoteri.SolveNorm = true;
    p.RasPoteri.SolveRas = true;
    p.RasPoteri.SetTemp = true;
    p.TeploPoteri.TeploPoteriType = 2;
    p.RasPoteri.RasTeploPoteri_Tochnost = 2.5f;
    p.RasPoteri.PadTemp = true;
    p.RasPoteri.UchVvod = 1990;
    p.RasPoteri.UseDiams = 0;
    p.TeploPoteri.DolMasRash = 0.4;
    p.RasPoteri.TPNullRash = true;
    p.DrainRas_Tochnost = 0.01;
    p.DrainTemper = 12;
    p.DrainParts = 350;
    p.ViewAllKonturs = true;
    p.UdPot0 = 4;
    p.UdPot1 = 9;
    p.UdPot2 = 20;
    p.ViewObj.PotrNameType = 2;
    p.KonturAutoPos = false;
    p.SetLoadRegims = true;
    p.ObjectViewMode = true;
    p.PrintOpt.KontLevels = true;
    p.FillUchDlina = true;
    p.DefParams.TKname = QStringLiteral("ТКК-");
    p.DefParams.UselName = QStringLiteral("УУ-");
    p.DefParams.ZadName = QStringLiteral("ЗЗ-");
    p.DefParams.RegName = QStringLiteral("РР-");
    p.DefParams.ShaibName = QStringLiteral("ШШ-");
    p.DefParams.PeremName = QStringLiteral("ПП-");
    p.DefParams.SchetName = QStringLiteral("СС-");
    p.DefParams.ZadInf = true;
    p.DefParams.PezoType = 3;
    // A reference, so the assignments below change p itself; the same goes for the short names m,
    // o and b further down.
    TTeploPoteri& t = p.TeploPoteri;
    t.Veter = 4;
    t.GruntKoef = 2;
    t.GruntTemp = 6;
    t.KanalShirina = 3;
    t.KanalVisota = 1.2;
    t.KanalGlubina = 2;
    t.KoefArm = 0.25;
    t.SredTempVozd = 4;
    t.TempVozdPomezh = 18;
    t.TempVozdPodval = 35;
    t.PodPokr = 0.9;
    t.ObrPokr = 0.8;
    t.TempZap = 50;
    t.TempIsp = 55;
    t.DefIsol = 4;
    t.PodTolIz = 50;
    t.ObrTolIz = 45;
    t.PodStenka = 5;
    t.ObrStenka = 6;
    t.Centr = 1.1;
    p.SaveEditorPos = true;
    TWindMonitors& m = p.WindMonitors;
    // Index 1 is the second monitor, so this record survives reading only with a monitor count of
    // at least 2. On a single monitor the indexes would fall back to 0.
    for (int* i :
        {&m.Ish, &m.Res, &m.Poteri, &m.Otchetu, &m.Energy, &m.Params, &m.PezoGraf, &m.TempGraf, &m.Print, &m.KontObj})
        *i = 1;
    for (bool* b : {&m.stIsh, &m.stRes, &m.stPoteri, &m.stOtchetu, &m.stEnergy, &m.stParams, &m.stPezoGraf,
             &m.stTempGraf, &m.stPrint, &m.stKontObj})
        *b = true;
    TPrintOpt& o = p.PrintOpt;
    o.BW = false;
    o.PrintCurrentKontur = true;
    o.PrintSel = true;
    o.PrintFile = true;
    o.OnPages = false;
    o.IsKontCap = true;
    // Braces fill the members in the order of their declaration: name, size, colour. Reordering
    // the structure would shift the values, and the same holds for Energy below.
    o.KontFont = {QStringLiteral("Times New Roman"), 14, 0x0000FF};
    o.Podl = true;
    o.Schem = false;
    o.Rastr = true;
    o.Vector = true;
    p.ExpOpt.IsAbonent = true;
    p.ExpOpt.IsId = true;
    p.Energy = {80.5, 70.5, 5000, 1200.25, 3.75};
    p.CheckNames = true;
    p.SafeDelete = false;
    // These four flags decide the derived MNumCaps, which is not set here: this record still
    // carries the 2 of the defaults, while the record read back has 1.
    p.ViewObj.MDiam = false;
    p.ViewObj.MDlina = false;
    p.ViewObj.MRashod = true;
    p.ViewObj.MDateRem = true;
    p.Privyazka = true;
    p.AutoUsels = false;
    p.DoChilds = false;
    p.DelChilds = false;
    p.ChangeLayer = false;
    p.ViewObj.UDlinaZnak = 2;
    p.ViewObj.URashodZnak = 3;
    TTables& b = p.Tables;
    b.ZDiamSoplo = 1;
    b.ZDiamShaiba = 1;
    b.ZObem = 2;
    b.ZTeplPoteri = 4;
    b.EdIzm = 1;
    b.IspDiam = 2;
    b.DiamDopParam = 1;
    b.DopDiam = 3;
    b.TipTrubu = 9;
    b.RecDiams = true;
    p.ViewObj.UchShowNorm = false;
    p.ViewObj.UchShowRas = false;
    return p;
}

// Every page writer, with the texts typed in the dialog's edits and the
// "SavePos" boxes of the windows page.
bool WriteAllPages(TIniFile& ini, const TParamSet& p, bool savePos)
{
    // The grid scale and steps, and later dScale and Diam, are passed as the texts of the edits
    // and not taken from the record. The chain stops at the first writer that returns false, so
    // the pages after it are not written and the error text left in ini is that of the failure.
    return WriteWorkSpacePage(ini, p, QStringLiteral("2,5"), QStringLiteral("7"), QStringLiteral("8.5")) &&
        WriteRaschetPage(ini, p) && WriteTeploPoteriRaschetPage(ini, p) && WriteDrainPage(ini, p) &&
        WriteDisplayPage(ini, p) && WriteDefParamsPage(ini, p, QStringLiteral("45"), QStringLiteral("150")) &&
        WriteTeploPoteriPage(ini, p) && WriteWindowsPage(ini, p, savePos, savePos, savePos) && WritePrintPage(ini, p) &&
        WritePrintLayers(ini, p) && WriteExpImpPage(ini, p) && WriteEnergyPage(ini, p) && WriteElementsPage(ini, p) &&
        WriteLabelDecimals(ini, p) && WriteTablesPage(ini, p);
}

QMap<QString, QString> AllValues(const QString& path)
{
    TIniFile ini(path);
    // The map is ordered by its "section/key" names, so two files compare equal whatever the order
    // of their lines.
    QMap<QString, QString> values;
    // Only the sections named here take part in the comparison. When a page writer starts to use
    // another section, it has to be added, or its keys go unchecked.
    for (const QString& section : {"Navigation", "WorkSpace", "Grid", "Bgnd", "Editor", "Raschet", "TeploPoteri",
             "DefParams", "DrainRaschet", "View", "SchemView", "ViewParams", "Print", "SearchForm", "ObjActionsForm",
             "WindMonitors", "ExpImp", "Energy", "Elements", "Tables"})
        for (const QString& key : ini.ReadSection(section))
            values.insert(section + u'/' + key, ini.ReadString(section, key));
    return values;
}

TEST_F(ParamSetTest, PageWritersStoreWhatStartUpReadsBack)
{
    // No test step creates none.ini, so this is the record of a missing file.
    const TParamSet defaults = ReadFrom(Path(QStringLiteral("none.ini")));
    const TParamSet changed = ChangedRecord(defaults);

    // The writers' file object stays open; a second object sees every key at once.
    TIniFile ini(Path());
    ASSERT_TRUE(WriteAllPages(ini, changed, true)) << S(ini.ErrorString());
    // Two monitors are needed, since the changed record puts its windows on index 1.
    const TParamSet back = ReadFrom(Path(), 2);

    // Written again from what was read, the file is the same: no key is written
    // under one name and read under another, and no value changes on the way.
    TIniFile again(Path(QStringLiteral("again.ini")));
    ASSERT_TRUE(WriteAllPages(again, back, true));
    const QMap<QString, QString> first = AllValues(Path());
    // A key written as A but read as B would come back as its default, and the second file would
    // then hold that default under A and differ from the first. This works only if the first file
    // holds something other than the default, which the loop below makes sure of.
    EXPECT_EQ(first, AllValues(Path(QStringLiteral("again.ini"))));

    // ... and the test data moved every key away from its default.
    TIniFile fromDefaults(Path(QStringLiteral("defaults.ini")));
    // The SavePos boxes are off here and on in the first file, so these keys differ as well
    // although they are not in the record.
    ASSERT_TRUE(WriteAllPages(fromDefaults, defaults, false));
    const QMap<QString, QString> plain = AllValues(Path(QStringLiteral("defaults.ini")));
    for (auto it = first.cbegin(); it != first.cend(); ++it) {
        if (it.key() == QStringLiteral("Grid/Scale") || it.key().startsWith(QStringLiteral("Grid/Step")) ||
            it.key() == QStringLiteral("DefParams/dScale") || it.key() == QStringLiteral("DefParams/Diam"))
            continue; // typed texts, the same for both
        // A key missing from the defaults file gives an empty string here and so counts as
        // different.
        EXPECT_NE(it.value(), plain.value(it.key())) << S(it.key());
    }

    // A few values as they stand in the file and in the record.
    EXPECT_EQ(S(first.value(QStringLiteral("Grid/Scale"))), "2,5") << "typed text kept as typed";
    EXPECT_EQ(S(first.value(QStringLiteral("Grid/Type"))), "2") << "gtPixels is the combo's third item";
    // The float 0.002f widened to double is about 0.00200000009, so formatting it as a double
    // would put those extra digits into the file.
    EXPECT_EQ(S(first.value(QStringLiteral("Raschet/Tochnost"))), "0.002") << "a single written in its shortest form";
    EXPECT_EQ(S(first.value(QStringLiteral("Raschet/OldElevMethod"))), "1");
    EXPECT_DOUBLE_EQ(back.Grid.Koef, 2.5);
    EXPECT_FLOAT_EQ(back.Grid.StepY, 8.5f);
    EXPECT_EQ(back.DefParams.dScale, 45);
    EXPECT_EQ(back.DefParams.Diam, 150);
    EXPECT_EQ(back.OldElevMethod, -1);
    // An exact comparison on purpose: the shortest form of a float must still read back as the
    // very same float.
    EXPECT_EQ(back.Ras_Tochnost, changed.Ras_Tochnost);
    EXPECT_EQ(back.PrintOpt.KontFont.Name, changed.PrintOpt.KontFont.Name);
    EXPECT_EQ(back.PrintOpt.KontFont.Color, 0x0000FF);
    EXPECT_EQ(back.ViewObj.MNumCaps, 1);
    // The box is handed to the writer beside the record, so it is checked in the file. The
    // fallback of false means that a missing key fails the test.
    EXPECT_EQ(TIniFile(Path()).ReadBool(QStringLiteral("SearchForm"), QStringLiteral("SavePos"), false), true);
}

TEST_F(ParamSetTest, SmallWritersOfOtherOwners)
{
    TIniFile ini(Path());
    TParamSet p = ReadFrom(Path());
    p.Ras_Tochnost = 0.0005f;
    p.RasPoteri.RasTeploPoteri_Tochnost = 1.5f;
    p.RasPoteri.SolveNorm = true;
    p.RasPoteri.PadTemp = true;
    p.TeploPoteri.TeploPoteriType = 1;
    p.TeploPoteri.GruntTemp = 7.5;
    ASSERT_TRUE(WriteCalcParams(ini, p));
    ASSERT_TRUE(WriteVectorParams(ini, {true, 42}));
    // A position other than 0 is stored first, so the 0 found later can only come from the reset.
    ASSERT_TRUE(ini.WriteInteger(QStringLiteral("Navigation"), QStringLiteral("Left"), 300));
    ASSERT_TRUE(ResetWindowPositions(ini));

    const TParamSet back = ReadFrom(Path());
    EXPECT_FLOAT_EQ(back.Ras_Tochnost, 0.0005f);
    EXPECT_FLOAT_EQ(back.RasPoteri.RasTeploPoteri_Tochnost, 1.5f);
    EXPECT_TRUE(back.RasPoteri.SolveNorm);
    // SolveRas was left alone, so it shows whether the neighbouring SolveNorm and PadTemp were
    // written under the wrong key.
    EXPECT_FALSE(back.RasPoteri.SolveRas);
    EXPECT_TRUE(back.RasPoteri.PadTemp);
    EXPECT_EQ(back.TeploPoteri.TeploPoteriType, 1);
    EXPECT_DOUBLE_EQ(back.TeploPoteri.GruntTemp, 7.5);

    const TIniFile reader(Path());
    const TVectorParams v = ReadVectorParams(reader);
    EXPECT_TRUE(v.Visible);
    EXPECT_EQ(v.ActiveFile, 42);
    // With no file there is no active one, which the reader reports as -1.
    EXPECT_EQ(ReadVectorParams(TIniFile(Path(QStringLiteral("none.ini")))).ActiveFile, -1);
    for (const QString& section : {"Editor", "SearchForm", "ObjActionsForm", "Navigation"}) {
        // The fallback is -1, so a 0 proves that the reset stored the key. Merely deleting the old
        // positions would not pass, nor would leaving out a section that had none.
        EXPECT_EQ(reader.ReadInteger(section, QStringLiteral("Left"), -1), 0) << S(section);
        EXPECT_EQ(reader.ReadInteger(section, QStringLiteral("Top"), -1), 0) << S(section);
    }
}

TEST_F(ParamSetTest, AWriterReportsAFileItCannotWrite)
{
    // The parent folder does not exist, so the file cannot be created. Making the file object is
    // not the step that reports this; the writer returns false and the object keeps the error
    // text.
    TIniFile ini(QDir(fDir.path()).filePath(QStringLiteral("no-such-folder/VDclient.ini")));
    EXPECT_FALSE(WriteTablesPage(ini, TParamSet {}));
    EXPECT_FALSE(ini.ErrorString().isEmpty());
}

TEST_F(ParamSetTest, ActiveSettingsFileFollowsIniPath)
{
    // All of this is state shared by the whole program, so it is saved and put back at the end.
    // EXPECT is used throughout, because a failed ASSERT would skip the restoring lines.
    const bool savedOnServer = IniOnServer;
    const QString savedPath = IniPath;
    const int savedUser = UserId;
    const QString savedDir = TMainCForm::ProgramDir();
    TMainCForm::SetProgramDir(fDir.path());

    IniOnServer = false;
    // A server folder and user number are set although the switch is off, so the two checks below
    // also show that neither gets into the local file name.
    IniPath = QStringLiteral("C:\\Users\\");
    UserId = 15;
    EXPECT_EQ(ActiveSettingsFileName(), Path());
    EXPECT_EQ(MainSettingsFileName(), Path());
    IniOnServer = true;
    // The name is the folder, VDclient, the user number 15 and .ini, joined with no separator
    // added. The setting must therefore end with its own backslash.
    EXPECT_EQ(S(ActiveSettingsFileName()), "C:\\Users\\VDclient15.ini") << "the folder is joined as it stands";

    IniOnServer = savedOnServer;
    IniPath = savedPath;
    UserId = savedUser;
    TMainCForm::SetProgramDir(savedDir);
}

// ---------------------------------------------------------------------------
// The FTP password

class FtpPasswordTest : public ParamSetTest
{
protected:
    // A null pointer stands for a machine without a key store; the password then has to go to the
    // file.
    void UseStore(ISecretStore* store) { fStore.Use(store); }

    static QFileDevice::Permissions Mode(const QString& path)
    {
        // QFile::permissions may also report the rights of the current user as separate flags.
        // Masking to owner, group and others makes an exact comparison with kOwnerOnly possible.
        const QFileDevice::Permissions all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
            QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
            QFileDevice::WriteOther | QFileDevice::ExeOther;
        return QFile::permissions(path) & all;
    }

    // Everything but the password is fixed, and the update is switched on. That matters to the
    // tests that read back with SelfUpdate, which asks the key store only while it is on.
    static TFtpUpdateParams Params(const QString& password)
    {
        TFtpUpdateParams p;
        p.DoUpdate = true;
        p.Host = QStringLiteral("ftp.example.org");
        p.User = QStringLiteral("updater");
        p.Password = password;
        p.Path = QStringLiteral("/client");
        p.FileName = QStringLiteral("C:\\Vedomir\\VDclient.exe");
        p.Port = 2121;
        return p;
    }

private:
    // A fixture member, so it outlives the stores handed to it, which are local variables of the
    // test bodies.
    TSecretStoreInUse fStore;
};

const QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// The punctuation and the Cyrillic letters make sure that neither the store nor the file changes
// anything but plain Latin text.
const QString kSecret = QStringLiteral("s3cr&t-Пароль");

TEST_F(FtpPasswordTest, WhereThePasswordIsKept)
{
    TMemorySecretStore working;
    TMemorySecretStore absent;
    // A store that is present but cannot be used, as opposed to the null pointer of the third
    // case. Both must lead to the file.
    absent.Available = false;
    const struct
    {
        const char* name;
        ISecretStore* store;
        bool inFile;
    } cases[] = {
        {"key store", &working, false},
        {"key store not running", &absent, true},
        {"no key store", nullptr, true},
    };
    for (const auto& c : cases) {
        // Adds the name of the case to each failure inside the loop.
        SCOPED_TRACE(c.name);
        UseStore(c.store);
        // Each case has a file of its own, so neither content nor permissions carry over from the
        // one before.
        const QString name = QString::fromUtf8(c.name) + QStringLiteral(".ini");
        // A file shared with the group and others, as an older client left it.
        WriteBytes("[Connection]\nDB_Name=vedomir\n", name);
        // The file starts out readable by everyone, so an owner-only mode found later must have
        // been set by the writer and is not simply the mode of a new file.
        ASSERT_TRUE(QFile::setPermissions(Path(name), kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));

        TIniFile ini(Path(name));
        ASSERT_TRUE(WriteFtpUpdateParams(ini, Params(kSecret))) << S(ini.ErrorString());

        const QByteArray bytes = ReadBytes(name);
        EXPECT_EQ(bytes.contains(kSecret.toUtf8()), c.inFile);
        // The restricted mode is required only where the password stands in the file. With a
        // working key store the key must be missing altogether; an empty one would fail.
        if (c.inFile)
            EXPECT_EQ(Mode(Path(name)), kOwnerOnly);
        else
            EXPECT_FALSE(TIniFile(Path(name)).ValueExists(QStringLiteral("FTPUpdate"), QStringLiteral("password")));

        // A new file object reads from disk, so the password comes from where the writer put it
        // and not from the object that wrote it.
        const TFtpUpdateParams back = ReadFtpUpdateParams(TIniFile(Path(name)), TFtpDefaults::SelfUpdate);
        EXPECT_EQ(S(back.Password), S(kSecret));
        EXPECT_EQ(S(back.Host), "ftp.example.org");
        EXPECT_EQ(S(back.User), "updater");
        EXPECT_EQ(S(back.FileName), "C:\\Vedomir\\VDclient.exe");
        EXPECT_EQ(back.Port, 2121);
        EXPECT_TRUE(back.DoUpdate);
    }
}

TEST_F(FtpPasswordTest, AnOlderClearPasswordMovesToTheKeyStore)
{
    TMemorySecretStore store;
    UseStore(&store);
    WriteBytes("[FTPUpdate]\nhost=h\npassword=old-one\nport=21\n");

    // The key store works but is empty, so the reader has to go on to the clear text in the file.
    // Reading alone moves nothing.
    EXPECT_EQ(S(ReadFtpUpdateParams(TIniFile(Path()), TFtpDefaults::Dialog).Password), "old-one");

    TIniFile ini(Path());
    ASSERT_TRUE(WriteFtpUpdateParams(ini, Params(QStringLiteral("new-one"))));
    // Saving has to remove the old key as well as store the new password elsewhere, or the old
    // text would stay behind in the file.
    EXPECT_FALSE(ReadBytes().contains("old-one"));
    EXPECT_FALSE(ReadBytes().contains("new-one"));
    EXPECT_EQ(S(ReadFtpUpdateParams(TIniFile(Path()), TFtpDefaults::Dialog).Password), "new-one");

    // Cleared, it leaves nothing in the store either.
    ASSERT_TRUE(WriteFtpUpdateParams(ini, Params(QString())));
    // The entry itself must be gone; an entry holding an empty password would fail here.
    EXPECT_TRUE(store.Secrets.isEmpty());
    EXPECT_TRUE(ReadFtpUpdateParams(TIniFile(Path()), TFtpDefaults::Dialog).Password.isEmpty());
}

TEST_F(FtpPasswordTest, AStoreThatFailsLeavesNoStaleCopy)
{
    // The store held a password, then failed to take the new one: the new one
    // goes to the file and the old one must not be read in its place.
    TMemorySecretStore store;
    UseStore(&store);
    TIniFile ini(Path());
    ASSERT_TRUE(WriteFtpUpdateParams(ini, Params(QStringLiteral("first"))));

    class TRefusingWrites : public TMemorySecretStore
    {
    public:
        // Only writing fails. Reading still works, so an old password left in the store would be
        // found.
        TStatus Write(const QString&, const QString&) override { return ssFailed; }
    } refusing;
    // Gives the refusing store the password "first" that the working one received, which makes it
    // the stale copy this test is about.
    refusing.Secrets = store.Secrets;
    UseStore(&refusing);
    // Still a success: the writer may fall back to the file, and the refusal of the store is not
    // an error of its own.
    ASSERT_TRUE(WriteFtpUpdateParams(ini, Params(QStringLiteral("second"))));
    EXPECT_EQ(Mode(Path()), kOwnerOnly);
    // Were "first" still in the store and preferred by the reader, it would come back here instead
    // of the password from the file.
    EXPECT_EQ(S(ReadFtpUpdateParams(TIniFile(Path()), TFtpDefaults::SelfUpdate).Password), "second");
}

TEST_F(FtpPasswordTest, TheSelfUpdateAsksTheKeyStoreOnlyWhileItIsOn)
{
    class TCountingReads : public TMemorySecretStore
    {
    public:
        int Reads = 0;
        TStatus Read(const QString& key, QString& secret) override
        {
            // Counts the request before passing it on, so a read that finds nothing counts too.
            ++Reads;
            return TMemorySecretStore::Read(key, secret);
        }
    } store;
    UseStore(&store);
    // Only the self-update with the update off must leave the store alone. The dialog asks in the
    // same state, because it shows the password for editing whether or not updates are on.
    const struct
    {
        const char* name;
        bool on;
        TFtpDefaults reader;
        bool asked;
    } cases[] = {
        {"update on, at the start", true, TFtpDefaults::SelfUpdate, true},
        {"update off, at the start", false, TFtpDefaults::SelfUpdate, false},
        {"update off, in the settings dialog", false, TFtpDefaults::Dialog, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFtpUpdateParams p = Params(kSecret);
        p.DoUpdate = c.on;
        TIniFile ini(Path());
        ASSERT_TRUE(WriteFtpUpdateParams(ini, p));
        // The password must really be in the store, or the number of reads below would say nothing
        // about where it came from.
        ASSERT_FALSE(ReadBytes().contains(kSecret.toUtf8()));
        // Set to zero after the write, so that only the read below is counted and not the write or
        // the earlier cases.
        store.Reads = 0;
        const TFtpUpdateParams back = ReadFtpUpdateParams(TIniFile(Path()), c.reader);
        EXPECT_EQ(store.Reads, c.asked ? 1 : 0);
        // When the store is not asked, the password comes back empty, with no error and no other
        // source tried in its place.
        EXPECT_EQ(S(back.Password), c.asked ? S(kSecret) : "");
        EXPECT_EQ(back.DoUpdate, c.on);
    }
}

TEST_F(FtpPasswordTest, DefaultsOfTheTwoReaders)
{
    // With no store at all, the empty passwords expected below do not depend on what a key store
    // holds.
    UseStore(nullptr);
    const TIniFile none(Path(QStringLiteral("none.ini")));

    // For the self-update an absent setting stays empty, so a missing file gives it neither a host
    // nor a file to replace.
    const TFtpUpdateParams update = ReadFtpUpdateParams(none, TFtpDefaults::SelfUpdate);
    EXPECT_FALSE(update.DoUpdate);
    EXPECT_TRUE(update.Host.isEmpty());
    EXPECT_TRUE(update.FileName.isEmpty());
    EXPECT_EQ(update.Port, 21);

    const TFtpUpdateParams dialog = ReadFtpUpdateParams(none, TFtpDefaults::Dialog);
    // The dialog gets values to show in its edits instead: a placeholder address and the path of
    // the running program, here the test itself.
    EXPECT_EQ(S(dialog.Host), "0.0.0.0");
    EXPECT_TRUE(dialog.User.isEmpty()) << "no built-in user";
    EXPECT_TRUE(dialog.Password.isEmpty()) << "no built-in password";
    EXPECT_TRUE(dialog.Path.isEmpty());
    EXPECT_EQ(dialog.FileName, QCoreApplication::applicationFilePath());
    EXPECT_EQ(dialog.Port, 21);
}

} // namespace
