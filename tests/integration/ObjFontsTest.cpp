// Label fonts and contour-level fonts of the user, through the client's data module against
// the stand-in server: loading from and saving to the user's record, the contour-level fonts
// of KonturViews, and the conversion between points and pixels.

#include "DevServer.h"
#include "DialogRecorder.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/remote/SocketConnection.h"
#include "scheme/objects/ObjFonts.h"
#include "shell/ClientDataModul.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

struct TStored
{
    QString Name;
    int Size = 0;
    int MaxSize = 0;
};

class ObjFontsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fServer.Started()) << S(fServer.Error());
        fServer.AddUser(QStringLiteral("ivanov"), 17, 3);
        fServer.AddUser(QStringLiteral("petrov"), 18, 3);
        fServer.AddUser(QStringLiteral("sidorov"), 19, 3, true);
        ObjFonts = {};
        KontViews.clear();
    }

    void TearDown() override
    {
        Dm = nullptr;
        UserId = 0;
        ObjFonts = {};
        KontViews.clear();
    }

    void OpenDm(const QString& osUser, int expected = 1)
    {
        TDevServer::TLogin login;
        fDm = fServer.OpenDm(osUser, &login);
        ASSERT_EQ(login.Result, expected);
        UserId = login.UserId;
    }

    // The user's record as the server gives it, on a data set of its own.
    static void OpenRecord(TClientDataSet& ds)
    {
        int id = UserId;
        const QString none;
        ds.RemoteServer->Call(
            QStringLiteral("EditUser"), {TArg::Ref(id), none, none, none, none, none, 0, 0, 0, none, none, none});
        ds.Open();
        ASSERT_EQ(ds.RecordCount(), 1);
    }

    // Writes stored font values of one prefix into the user's record, in points.
    static void Store(const QString& prefix, const TStored& f)
    {
        TClientDataSet ds(QStringLiteral("dspPotrSystem"), Dm->SConnection1);
        ASSERT_NO_FATAL_FAILURE(OpenRecord(ds));
        ds.Edit();
        ds.FieldByName(QStringLiteral("Font_") + prefix + QStringLiteral("_Name"))->SetAsString(f.Name);
        ds.FieldByName(QStringLiteral("Font_") + prefix + QStringLiteral("_Size"))->SetAsInteger(f.Size);
        ds.FieldByName(QStringLiteral("Font_") + prefix + QStringLiteral("_MaxSize"))->SetAsInteger(f.MaxSize);
        ds.Post();
        ASSERT_EQ(ds.ApplyUpdates(-1), 0);
    }

    static TStored Stored(const QString& prefix)
    {
        TClientDataSet ds(QStringLiteral("dspPotrSystem"), Dm->SConnection1);
        OpenRecord(ds);
        if (ds.IsEmpty())
            return {};
        return {ds.FieldByName(QStringLiteral("Font_") + prefix + QStringLiteral("_Name"))->AsString(),
            ds.FieldByName(QStringLiteral("Font_") + prefix + QStringLiteral("_Size"))->AsInteger(),
            ds.FieldByName(QStringLiteral("Font_") + prefix + QStringLiteral("_MaxSize"))->AsInteger()};
    }

    // Adds a contour level on the server as the settings dialog does; returns its id.
    static int AddLevel(int level, TColor color, int size, const QString& name)
    {
        int id = 0;
        Dm->SConnection1->Call(
            QStringLiteral("KonturViews"), {TArg::Ref(id), TArg::Ref(UserId), level, color, TArg::Ref(size), name, 1});
        return id;
    }

    TDevServer fServer;
    std::unique_ptr<TDm> fDm;
};

TEST_F(ObjFontsTest, RecordWithoutFontsGivesTheDefaults)
{
    ASSERT_NO_FATAL_FAILURE(OpenDm(QStringLiteral("ivanov")));
    LoadFonts(96);

    for (const TObjFontKind& k : ObjFontKinds) {
        const TObjFont& f = ObjFonts[k.Type];
        EXPECT_TRUE(f.isUsed) << k.Prefix;
        EXPECT_EQ(S(f.fPref), k.Prefix);
        EXPECT_EQ(S(f.fName), "Arial") << k.Prefix;
        EXPECT_EQ(f.fSize, 10) << k.Prefix;
        EXPECT_EQ(f.fMaxSize, 15) << k.Prefix;
    }
    for (TObjType t : {obNil, obTruba, obLine, obTxt, obKanal, obUchLab})
        EXPECT_FALSE(ObjFonts[t].isUsed) << int(t);
    EXPECT_EQ(SchemTablesAppearance().ObjFont(obCTP).fSize, 10) << "the objects read the same table";
}

TEST_F(ObjFontsTest, StoredFontsLoadInPixelsOfTheFontResolution)
{
    ASSERT_NO_FATAL_FAILURE(OpenDm(QStringLiteral("ivanov")));
    ASSERT_NO_FATAL_FAILURE(Store(QStringLiteral("Potr"), {QStringLiteral("Times New Roman"), 8, 0}));
    ASSERT_NO_FATAL_FAILURE(Store(QStringLiteral("Ist"), {QString(), 12, 6}));
    ASSERT_NO_FATAL_FAILURE(Store(QStringLiteral("TKUzel"), {QStringLiteral("Courier"), 20, 0}));
    ASSERT_NO_FATAL_FAILURE(Store(QStringLiteral("DrainClear"), {QStringLiteral("Arial"), 0, 30}));
    LoadFonts(96);

    struct TCase
    {
        TObjType Type;
        const char* Name;
        int Size, MaxSize;
    } const cases[] = {
        {obPotr, "Times New Roman", 11, 15}, // 8 pt = 10.67 px; no maximum: 15
        {obKotel, "Arial", 16, 16}, // a maximum below the size is raised to it
        {obReservuar, "Arial", 16, 16}, // kinds of one prefix share the stored values
        {obTKam, "Courier", 27, 27}, // no maximum and a size above 15: the size
        {obUsel, "Courier", 27, 27},
        {obDrClear, "Arial", 10, 40}, // no size: 10 px; 30 pt = 40 px
        {obZad, "Arial", 10, 15},
    };
    for (const TCase& c : cases) {
        const TObjFont& f = ObjFonts[c.Type];
        EXPECT_EQ(S(f.fName), c.Name) << int(c.Type);
        EXPECT_EQ(f.fSize, c.Size) << int(c.Type);
        EXPECT_EQ(f.fMaxSize, c.MaxSize) << int(c.Type);
    }

    LoadFonts(120);
    EXPECT_EQ(ObjFonts[obPotr].fSize, 13) << "8 pt at 120 dpi";
}

TEST_F(ObjFontsTest, SavedFontsGoBackInPoints)
{
    ASSERT_NO_FATAL_FAILURE(OpenDm(QStringLiteral("ivanov")));
    ASSERT_NO_FATAL_FAILURE(Store(QStringLiteral("Potr"), {QStringLiteral("Arial"), 8, 0}));
    LoadFonts(96);
    TDialogRecorder boxes;

    // Fonts left alone are not written: the conversion back to points would store 11 for the
    // 15 px maximum the record never had, and the defaults of a kind that has none.
    ObjFonts[obZad] = {14, 30, QStringLiteral("Verdana"), QStringLiteral("Zad"), true};
    // The settings dialog edits the chamber; the node of the same prefix stays as loaded.
    ObjFonts[obTKam].fSize = 18;
    ObjFonts[obTKam].fName = QStringLiteral("Tahoma");
    // Two changed kinds of one prefix: the last in type order stays.
    ObjFonts[obKotel].fSize = 20;
    ObjFonts[obReservuar].fSize = 24;
    ASSERT_TRUE(SaveFonts(96));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << S(boxes.Texts.join(QLatin1Char('|')));

    struct TCase
    {
        const char* Prefix;
        const char* Name;
        int Size, MaxSize;
    } const cases[] = {
        {"Potr", "Arial", 8, 0}, // as stored
        {"Zad", "Verdana", 10, 22}, // 14 px = 10.5 pt, halves to even; 30 px = 22.5 pt
        {"TKUzel", "Tahoma", 14, 11}, // 18 px = 13.5 pt; 15 px of the default maximum: 11.25 pt
        {"Ist", "Arial", 18, 11}, {"Schet", "", 0, 0}, // none stored, none written
    };
    for (const TCase& c : cases) {
        const TStored f = Stored(QString::fromLatin1(c.Prefix));
        EXPECT_EQ(S(f.Name), c.Name) << c.Prefix;
        EXPECT_EQ(f.Size, c.Size) << c.Prefix;
        EXPECT_EQ(f.MaxSize, c.MaxSize) << c.Prefix;
    }

    // The next session reads what was saved.
    ObjFonts = {};
    LoadFonts(96);
    EXPECT_EQ(ObjFonts[obUsel].fSize, 19) << "13.5 pt came back as 14 pt";
    EXPECT_EQ(S(ObjFonts[obUsel].fName), "Tahoma");
    EXPECT_EQ(ObjFonts[obCTP].fSize, 24);
    EXPECT_EQ(ObjFonts[obPotr].fSize, 11);

    // With nothing changed since then a save asks nothing of the server.
    const QString calls = fServer.CallLog(QStringLiteral("ivanov"));
    EXPECT_TRUE(SaveFonts(96));
    EXPECT_EQ(S(fServer.CallLog(QStringLiteral("ivanov"))), S(calls));
}

TEST_F(ObjFontsTest, RefusedSaveIsReportedAndKeepsTheEdits)
{
    ASSERT_NO_FATAL_FAILURE(OpenDm(QStringLiteral("sidorov"), 10)); // admitted read-only
    LoadFonts(96);
    TDialogRecorder boxes;

    ObjFonts[obPotr].fSize = 30;
    EXPECT_FALSE(SaveFonts(96));
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(S(boxes.Texts[0]), "Проблемы при записи настроек шрифтов!");
    EXPECT_EQ(boxes.Titles[0], ApplicationTitle());
    EXPECT_EQ(ObjFonts[obPotr].fSize, 30);
    EXPECT_EQ(Stored(QStringLiteral("Potr")).Size, 0);
}

TEST_F(ObjFontsTest, ContourLevelFontsComeFromKonturViews)
{
    ASSERT_NO_FATAL_FAILURE(OpenDm(QStringLiteral("ivanov")));
    LoadKontViews();
    EXPECT_TRUE(KontViews.isEmpty());
    EXPECT_EQ(GetMaxKontFontSize(), -1);

    const int first = AddLevel(0, RGBToColor(255, 0, 0), 12, QStringLiteral("Arial"));
    const int second = AddLevel(1, 0, 8, QStringLiteral("Курсив"));
    const int third = AddLevel(2, 0, 30, QStringLiteral("Arial"));
    EXPECT_GT(first, 0);
    EXPECT_NE(first, second);

    // The settings dialog's edit and delete.
    int size = 9;
    int id = second;
    Dm->SConnection1->Call(QStringLiteral("KonturViews"),
        {id, TArg::Ref(UserId), 1, RGBToColor(0, 0, 255), TArg::Ref(size), QStringLiteral("Tahoma"), 3});
    id = third;
    Dm->SConnection1->Call(QStringLiteral("KonturViews"), {TArg::Ref(id), TArg::Ref(UserId), 0, 0, 0, QString(), 2});

    LoadKontViews();
    ASSERT_EQ(KontViews.size(), 2);
    EXPECT_EQ(KontViews[0].KontLevel, 0);
    EXPECT_EQ(KontViews[0].FontColor, RGBToColor(255, 0, 0));
    EXPECT_EQ(KontViews[0].FontSize, 12);
    EXPECT_EQ(S(KontViews[0].FontName), "Arial");
    EXPECT_EQ(KontViews[1].KontLevel, 1);
    EXPECT_EQ(KontViews[1].FontSize, 9);
    EXPECT_EQ(S(KontViews[1].FontName), "Tahoma");
    EXPECT_EQ(GetMaxKontFontSize(), 12);

    // Another user's levels are his own; he cannot change these.
    fDm.reset();
    ASSERT_NO_FATAL_FAILURE(OpenDm(QStringLiteral("petrov")));
    LoadKontViews();
    EXPECT_TRUE(KontViews.isEmpty());
    id = first;
    EXPECT_THROW(Dm->SConnection1->Call(
                     QStringLiteral("KonturViews"), {TArg::Ref(id), TArg::Ref(UserId), 0, 0, 0, QString(), 2}),
        EServerError);
}

TEST(ObjFontConversion, PointsAndPixelsRoundHalfToEven)
{
    struct TCase
    {
        int Dpi, Points, Pixels;
    } const toPixels[] = {
        {96, 8, 11},
        {96, 9, 12},
        {96, 0, 0},
        {120, 8, 13},
        {120, 3, 5},
        {72, 10, 10},
        {144, 5, 10},
    };
    for (const TCase& c : toPixels)
        EXPECT_EQ(FontPointsToPixels(c.Points, c.Dpi), c.Pixels) << c.Dpi << " dpi, " << c.Points << " pt";

    const TCase toPoints[] = {
        {96, 8, 11},
        {96, 8, 10},
        {96, 10, 14},
        {96, 11, 15},
        {120, 8, 13},
        {120, 15, 25},
        {72, 10, 10},
    };
    for (const TCase& c : toPoints)
        EXPECT_EQ(FontPixelsToPoints(c.Pixels, c.Dpi), c.Points) << c.Dpi << " dpi, " << c.Pixels << " px";
}

} // namespace
