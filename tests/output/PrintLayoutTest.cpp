// The print layout over the real object arrays: which objects a print takes, where the origin
// goes, the print factor, the sheet grid, and that the live scheme never moves.

#include "output/PrintLayout.h"

#include "SchemWorld.h"
#include "TownObjects.h"

#include "scheme/objects/Potreb.h"

#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/objects/Equipment.h"
#include "scheme/objects/Sources.h"
#include "scheme/objects/TKam.h"
#include "scheme/objects/TextObject.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

int SchemArrayOperLength(TObjType kind)
{
    const TSchemArrayAccess* a = RegisteredSchemArray(kind);
    return a && a->OperLength ? a->OperLength() : -1;
}

// A chamber with its caption below it, so that only the chamber decides the origin.
TTKam* Chamber(int id, float x, float y)
{
    TTKam* k = PlaceTownObject(TKamArr, id, x, y, 1);
    k->SetxCap(0);
    k->SetyCap(12);
    return k;
}

class PrintLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetUpSchemWorld();
        fNetwork = ActiveNetwork;
        ActiveNetwork.Id = 1;
        ActiveNetwork.Base = 0;
        fLayout.SetPrinter(600, 4960 + 200, 7016 + 200);
    }
    void TearDown() override
    {
        fLayout.Restore();
        ActiveNetwork = fNetwork;
        TearDownSchemWorld();
    }
    TPrintChoice Choice() const
    {
        TPrintChoice c;
        c.NetworkId = ActiveNetwork.Id;
        c.NetworkBase = ActiveNetwork.Base;
        return c;
    }
    bool Lay(const TPrintChoice& c, int prnScale = 100)
    {
        const bool found = fLayout.Collect(c);
        fLayout.CalcBorder();
        fLayout.CalcFactor(prnScale, 0, 1);
        fLayout.UpdateSheetGrid();
        return found;
    }

    TActiveNetworkRec fNetwork;
    TPrintLayout fLayout;
};

TEST_F(PrintLayoutTest, TheFactorIsPrinterPixelsPerSchemeUnit)
{
    fLayout.CalcFactor(100, 0, 1);
    EXPECT_DOUBLE_EQ(fLayout.Factor(), 6.0) << "600 dpi at 100 %";
    fLayout.CalcFactor(50, 0, 1);
    EXPECT_DOUBLE_EQ(fLayout.Factor(), 3.0);
    // 1 : 500 with a metre a unit: 600 / 2.54 dots a centimetre, 100 cm a metre, 500 metres
    // of ground a metre of paper.
    fLayout.CalcFactor(100, 500, 1);
    EXPECT_NEAR(fLayout.Factor(), 600 / 2.539998628400741 * 100 / 500, 1e-9);
    fLayout.CalcFactor(100, 1000, 0.5);
    EXPECT_NEAR(fLayout.Factor(), 600 / 2.539998628400741 * 100 / 1000 * 0.5, 1e-9);
    // A printer that tells no resolution counts as 600 dpi; a sheet is the page less 200.
    fLayout.SetPrinter(0, 1000, 800);
    EXPECT_EQ(fLayout.PrinterDpi(), 600);
    EXPECT_EQ(fLayout.SheetWidth(), 800);
    EXPECT_EQ(fLayout.SheetHeight(), 600);
}

TEST_F(PrintLayoutTest, TheTopLeftObjectGoesToZeroAndFortyAndTheSchemeStays)
{
    TTKam* a = Chamber(1, 1000.5f, 2000.25f);
    Chamber(2, 1500, 2600);
    ASSERT_TRUE(Lay(Choice()));
    EXPECT_DOUBLE_EQ(fLayout.OriginX(), 1000.5);
    EXPECT_DOUBLE_EQ(fLayout.OriginY(), 2000.25 - 40);
    EXPECT_EQ(fLayout.MinY(), 40);
    EXPECT_NEAR(fLayout.MinX(), 0, 1);
    EXPECT_NEAR(fLayout.MaxX(), 510, 1);
    EXPECT_NEAR(fLayout.MaxY(), 650, 1);
    // A caption reaching further left or up lowers the origin too.
    TTKam* c = Chamber(3, 1100, 2100);
    c->SetxCap(-200);
    c->SetyCap(-300);
    ASSERT_TRUE(Lay(Choice()));
    EXPECT_DOUBLE_EQ(fLayout.OriginX(), 900);
    EXPECT_DOUBLE_EQ(fLayout.OriginY(), 1800 - 40);
    c->SetxCap(0);
    c->SetyCap(0);
    ASSERT_TRUE(Lay(Choice()));
    // Nothing of the live scheme moved, not even rounded.
    EXPECT_EQ(a->Xo(), 1000.5f);
    EXPECT_EQ(a->Yo(), 2000.25f);
    // 510 units at 6 pixels is 3060 pixels: one sheet across; 650 * 6 = 3900: one down.
    EXPECT_EQ(fLayout.SheetCols(), 1);
    EXPECT_EQ(fLayout.SheetRows(), 1);
    fLayout.CalcFactor(200, 0, 1);
    fLayout.UpdateSheetGrid();
    EXPECT_EQ(fLayout.SheetCols(), 2); // 6120 / 4960
    EXPECT_EQ(fLayout.SheetRows(), 2); // 7800 / 7016
}

TEST_F(PrintLayoutTest, AnObjectOnAnAxisLeavesTheSchemeUnmoved)
{
    Chamber(1, 0, 300);
    Chamber(2, 200, 500);
    ASSERT_TRUE(Lay(Choice()));
    EXPECT_EQ(fLayout.OriginX(), 0);
    EXPECT_EQ(fLayout.OriginY(), 0);
    EXPECT_EQ(fLayout.MinY(), 300);
    // Negative minimums move as any other.
    Chamber(3, -50, -70);
    ASSERT_TRUE(Lay(Choice()));
    EXPECT_EQ(fLayout.OriginX(), -50);
    EXPECT_EQ(fLayout.OriginY(), -110);
}

TEST_F(PrintLayoutTest, KindsFollowTheNetworkAndTheirVisibility)
{
    struct TCase
    {
        const char* What;
        int NetworkId;
        int Base;
        bool Chamber;
        bool Boiler;
        bool Valve;
    };
    const TCase cases[] = {
        {"heating", 1, 0, true, true, true}, {"all networks", 0, -1, true, true, false},
        {"wastewater", 3, 3, false, false, false},
        {"water", 2, 2, true, false, false}, // the valve lies on network 1: hidden on network 2
    };
    Chamber(1, 100, 100);
    PlaceTownObject(KotelArr, 2, 200, 200, 1);
    PlaceTownObject(ZadvizhkaArr, 3, 300, 300, 1);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        ActiveNetwork.Id = c.NetworkId;
        ActiveNetwork.Base = c.Base;
        Lay(Choice());
        EXPECT_EQ(SchemArrayOperLength(obTKam), c.Chamber ? 1 : 0);
        EXPECT_EQ(SchemArrayOperLength(obKotel), c.Boiler ? 1 : 0);
        EXPECT_EQ(SchemArrayOperLength(obZad), c.Valve ? 1 : 0);
    }
}

TEST_F(PrintLayoutTest, AreasTakeTheSelectionOrTheContourTextsOfEveryContour)
{
    TTKam* mine = Chamber(1, 100, 100);
    TTKam* other = Chamber(2, 300, 300);
    other->SetIdKontur(ActiveKontur.Id + 7);
    other->SetIsSelected(true);
    TTextObject* text = PlaceTownObject(TextObjectArr, 3, 50, 50, 1);
    text->SetIdKontur(ActiveKontur.Id + 7);
    TPrintChoice c = Choice();
    c.CurrentKontur = true;
    c.Kontur = mine->IdKontur();
    ASSERT_TRUE(Lay(c));
    EXPECT_EQ(SchemArrayOperLength(obTKam), 1);
    EXPECT_EQ(SchemArrayOperLength(obTxt), 1) << "texts of any contour";
    c.Selected = true; // either area lets an object pass
    ASSERT_TRUE(Lay(c));
    EXPECT_EQ(SchemArrayOperLength(obTKam), 2);
    c.CurrentKontur = false;
    ASSERT_TRUE(Lay(c));
    EXPECT_EQ(SchemArrayOperLength(obTKam), 1);
    EXPECT_EQ(SchemArrayOperLength(obTxt), 0);
}

TEST_F(PrintLayoutTest, OnlyMetersGiveNoSheets)
{
    TSchetchik* m = PlaceTownObject(SchetchikArr, 1, 100, 100, 1);
    m->SetIsSelected(true);
    Chamber(2, 300, 300);
    TPrintChoice c = Choice();
    c.Selected = true;
    ASSERT_TRUE(Lay(c)) << "a meter is a network object";
    EXPECT_EQ(SchemArrayOperLength(obSchetchik), 1);
    EXPECT_EQ(fLayout.SheetCols() * fLayout.SheetRows(), 0);
}

TEST_F(PrintLayoutTest, NothingFoundPaintsNothingAndKeepsTheOrigin)
{
    Chamber(1, 300, 300);
    TPrintChoice c = Choice();
    c.Selected = true;
    EXPECT_FALSE(Lay(c));
    EXPECT_EQ(fLayout.OriginX(), 0);
    EXPECT_EQ(fLayout.SheetCols(), 0);
    QImage img(200, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    fLayout.PaintObjects(p, 1, 0, 0, {0, 0, 200, 200}, TSheetContent {});
    p.end();
    EXPECT_EQ(img.pixel(10, 10), qRgb(255, 255, 255));
}

TEST_F(PrintLayoutTest, AnOffsetPastTheLeftEdgePrintsColumnZeroOnlyOnceItIsAWholeSheet)
{
    Chamber(1, 1000, 1000);
    Chamber(2, 1300, 1300);
    ASSERT_TRUE(Lay(Choice()));
    ASSERT_EQ(fLayout.OriginX(), 1000);
    EXPECT_EQ(fLayout.FirstSheetCol(), 1);
    // A sheet is 4960 / 6 = 826.7 units wide. Moving the origin right by 100 puts the
    // objects 100 units left of 0: less than a sheet.
    fLayout.MoveOriginX(1100);
    EXPECT_EQ(fLayout.MinX(), -100);
    EXPECT_EQ(fLayout.FirstSheetCol(), 1);
    fLayout.MoveOriginX(1900);
    EXPECT_EQ(fLayout.MinX(), -900);
    EXPECT_EQ(fLayout.FirstSheetCol(), 0);
    fLayout.MoveOriginY(-500);
    EXPECT_EQ(fLayout.MinY(), 40 + 960 + 500);
    EXPECT_EQ(fLayout.FirstSheetRow(), 2); // 1500 * 6 / 7016
}

TEST_F(PrintLayoutTest, RestoreGivesTheOperationBuffersBackToTheSelection)
{
    TTKam* a = Chamber(1, 100, 100);
    Chamber(2, 300, 300);
    a->SetIsSelected(true);
    TKamArr->FillOpers();
    ASSERT_TRUE(Lay(Choice()));
    EXPECT_EQ(TKamArr->OperLength(), 2);
    fLayout.Restore();
    EXPECT_EQ(TKamArr->OperLength(), 1);
    EXPECT_EQ(TKamArr->GetOperObj(0), a);
}

TEST_F(PrintLayoutTest, ASheetPaintsItsObjectsWhereTheGridPutsThem)
{
    Chamber(1, 5000, 7000);
    ASSERT_TRUE(Lay(Choice(), 100));
    // The chamber (10 units) lies at (0, 40): 0..60 and 240..300 printer pixels.
    QImage img(400, 400, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    TSheetContent content;
    fLayout.PaintSheet(p, 1, 1, 400, 400, 400, 400, content, TSheetTarget::MetafileGrid);
    p.end();
    int inked = 0;
    for (int y = 230; y < 310; ++y)
        for (int x = 0; x < 70; ++x)
            inked += img.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_GT(inked, 100);
    EXPECT_EQ(img.pixel(200, 100), qRgb(255, 255, 255));
}

TEST_F(PrintLayoutTest, APreviewPaintOfTheObjectsInViewShowsWhatTheWholeWalkShows)
{
    // The caption fonts are the program's: given back however the test ends.
    struct TKeepFonts
    {
        std::array<TObjFont, ObjTypeCount> Saved = ObjFonts;
        ~TKeepFonts() { ObjFonts = Saved; }
    } keepFonts;
    UseTownCaptionFonts({obTKam, obPotr});
    // Chambers and consumers with captions on every side, over a field many views wide, and a
    // consumer left out of the print (another network) among them.
    int id = 0;
    for (int row = 0; row < 12; ++row) {
        for (int col = 0; col < 12; ++col) {
            const float x = 100 + col * 230.f;
            const float y = 100 + row * 170.f;
            TTKam* k = Chamber(++id, x, y);
            k->SetCaption(QStringLiteral("ТК-%1").arg(id));
            k->SetxCap(float((id % 5) * 13 - 30));
            k->SetyCap(float((id % 7) * 9 - 25));
            TPotreb* c = PlaceTownObject(PotrebArr, ++id, x + 60, y + 40, (row + col) % 9 == 0 ? 2 : 1);
            c->SetVertexArray({{0, 0}, {50, 0}, {50, 30}, {0, 30}});
            c->SetCaption(QStringLiteral("Дом %1").arg(id));
            c->SetxCap(-40);
            c->SetyCap(35);
        }
    }
    ASSERT_TRUE(Lay(Choice()));
    for (const double scale : {0.3, 0.55, 1.0, 2.5}) {
        // Views at the field's corner, in its middle and near its far end.
        for (const QPointF unit : {QPointF(0, 0), QPointF(1000, 800), QPointF(2300, 1700)}) {
            const QPoint at = (unit * scale).toPoint();
            SCOPED_TRACE(QStringLiteral("%1 at %2,%3").arg(scale).arg(at.x()).arg(at.y()).toStdString());
            QImage pictures[2];
            for (const bool inView : {false, true}) {
                QImage& img = pictures[inView];
                img = QImage(400, 300, QImage::Format_RGB32);
                img.fill(Qt::white);
                QPainter p(&img);
                fLayout.PaintObjects(p, scale, at.x(), at.y(), {0, 0, 400, 300}, TSheetContent {}, inView);
            }
            int inked = 0;
            for (int y = 0; y < 300; ++y)
                for (int x = 0; x < 400; ++x)
                    inked += pictures[0].pixel(x, y) != qRgb(255, 255, 255);
            EXPECT_GT(inked, 50) << "the view shows objects";
            EXPECT_TRUE(pictures[1] == pictures[0]);
        }
    }
}

} // namespace
