// Drop wells and treatment facilities on offscreen images and local data sets: defaults,
// colours by state (the facility in edit in XOR yellow), the navigation mode, the rows they
// read, the facility's right-button menu by mode and network kind, and ShowNet without a
// single active network.

#include "DialogRecorder.h"
#include "ObjectFixtureKit.h"

#include "platform/remote/ClientDataSet.h"
#include "scheme/objects/Drainage.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemRow.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <gtest/gtest.h>

namespace {

// Checks the drop well, a fixed box, and the treatment facility, a polygon, side by side, since
// they share the colour states and the row format but differ in detail. Every colour row gets its
// own colour, so a single pixel tells which row an object used. Painting tests place the objects,
// set their state flags and read pixels at known points; loading tests pass a one-row packet
// through a local data set; the menu and ShowNet tests record what the user would have been shown.
const QString kKolodec = QStringLiteral("Перепадные колодцы");
const QString kClear = QStringLiteral("Очистные сооружения");

// Element 0 is the well and 1 the facility. Green rises by 30 per row, from 40 to 190 over the six
// rows, and red and blue separate the elements: row 2 of the facility is (120, 100, 170).
TColor RowColor(int element, int row)
{
    return RGBToColor(30 + element * 90, 40 + row * 30, 220 - element * 50);
}

// A window that records the facility menus it was asked to open.
class TMenuWindow : public TFakeWindow
{
public:
    using TFakeWindow::TFakeWindow;
    // Keeps the array index instead of opening a menu, so a test can compare both the number of
    // requests and the object they were for.
    void PopupDrClearMenu(int arrayId) override { Menus.push_back(arrayId); }
    std::vector<int> Menus;
};

class DrainageTest : public TObjectTest<TMenuWindow>
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first; the rows and fonts added here belong to the two kinds
        // under test.
        TObjectTest<TMenuWindow>::SetUp();
        for (int r = 0; r < 6; ++r) {
            Look.Colors[{kKolodec, r}] = RowColor(0, r);
            Look.Colors[{kClear, r}] = RowColor(1, r);
        }
        for (TObjType t : {obDrKolodec, obDrClear})
            Look.Fonts[t] = TObjFont {12, 12, QStringLiteral("DejaVu Sans"), {}, true};
    }
    // A 60 x 40 facility at (20, 20) with its caption well below it.
    static void MakeFacility(TDrainClear* c, int kontur = 7)
    {
        c->SetVertexArray({{0, 0}, {60, 0}, {60, 40}, {0, 40}});
        Place(c, 20, 20, kontur);
        c->SetCaption(QStringLiteral("ОС-1"));
        c->SetxCap(0);
        c->SetyCap(80);
    }

    // The values are matched to the fields by position: the common scheme fields first, then the
    // vertex count and the encoded vertices. A new extra field needs its value at the same place
    // in the row. The coordinates and caption offsets end in a half on purpose for the rounding
    // checks.
    static TDataPacket Row(int network)
    {
        const QList<TRealPoint> pix {{0, 0}, {30, 0}, {30, 20}};
        TDataPacket p;
        p.Fields = SchemRowFields({{QStringLiteral("XYCount"), TValueType::Int32, 0, false},
            {QStringLiteral("XY"), TValueType::Bytes, 0, false}});
        p.Rows = {{44, 10.5, 13.5, 250, 7, 3, network, QStringLiteral("ПК-2"), -4.5, 12.5, 90, false, int(pix.size()),
            EncodeVertices(pix)}};
        return p;
    }
};

TEST_F(DrainageTest, NewObjectsTakeTheirKindsDefaults)
{
    // Set before the objects are made, because they take their network from it on creation.
    ActiveNetwork.Id = 9;
    TOwned<TDrainKolodec> well;
    EXPECT_EQ(well->ObjType(), obDrKolodec);
    EXPECT_EQ(well->Width(), 10);
    EXPECT_EQ(well->Height(), 10);
    EXPECT_EQ(well->IdNetwork(), 9);
    EXPECT_EQ(well->ColBorder(), RowColor(0, 0));
    EXPECT_EQ(well->ColEditBgnd(), RowColor(0, 3));

    TOwned<TDrainClear> clear;
    EXPECT_EQ(clear->ObjType(), obDrClear);
    EXPECT_EQ(clear->IdNetwork(), 9);
    // The facility's caption starts at (0, -5), unlike the -10, -10 of the plain captioned
    // objects.
    EXPECT_EQ(clear->GetxCap(), 0.0);
    EXPECT_EQ(clear->GetyCap(), -5.0);
    EXPECT_TRUE(clear->IsPolygon());
    EXPECT_EQ(clear->ColBgnd(), RowColor(1, 1));
    EXPECT_EQ(clear->ColEditBorder(), RowColor(1, 2));
}

TEST_F(DrainageTest, ColoursByStateAndPaintMode)
{
    const QRgb blue = qRgb(0, 0, 255); // white XOR yellow
    struct TCase
    {
        const char* name;
        TObjPaintMode mode;
        bool inEdit, selected, printSel, inKontur;
        // Expected colours for each object's outline and fill. Rows 0 and 1 are the ordinary pair,
        // 2 and 3 the pair for editing, 4 and 5 the pair for black-and-white print.
        QRgb wellPen, wellBrush, clearPen, clearBrush;
    } cases[] = {
        {"bw print", opmPrintBW, false, true, false, true, ColorToQColor(RowColor(0, 4)).rgb(),
            ColorToQColor(RowColor(0, 5)).rgb(), ColorToQColor(RowColor(1, 4)).rgb(),
            ColorToQColor(RowColor(1, 5)).rgb()},
        // The well's black-and-white print comes before its edit, the facility's edit first.
        {"bw print in edit", opmPrintBW, true, false, false, true, ColorToQColor(RowColor(0, 4)).rgb(),
            ColorToQColor(RowColor(0, 5)).rgb(), blue, blue},
        {"edit", opmScreen, true, false, false, true, ColorToQColor(RowColor(0, 2)).rgb(),
            ColorToQColor(RowColor(0, 3)).rgb(), blue, blue},
        {"selected", opmScreen, false, true, false, false, ColorToQColor(kSelBorder).rgb(),
            ColorToQColor(kSelBgnd).rgb(), ColorToQColor(kSelBorder).rgb(), ColorToQColor(kSelBgnd).rgb()},
        {"selection not printed", opmPrint, false, true, true, true, ColorToQColor(RowColor(0, 0)).rgb(),
            ColorToQColor(RowColor(0, 1)).rgb(), ColorToQColor(RowColor(1, 0)).rgb(),
            ColorToQColor(RowColor(1, 1)).rgb()},
        {"out of contour", opmScreen, false, false, false, false, ColorToQColor(kOutBorder).rgb(),
            ColorToQColor(kOutBgnd).rgb(), ColorToQColor(kOutBorder).rgb(), ColorToQColor(kOutBgnd).rgb()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ParamSet.PrintOpt.PrintSel = c.printSel;
        TOwned<TDrainKolodec> well;
        Place(well.get(), 10, 10, c.inKontur ? 7 : 8);
        TOwned<TDrainClear> clear;
        MakeFacility(clear.get(), c.inKontur ? 7 : 8);
        for (TSchemObject* o : {static_cast<TSchemObject*>(well.get()), static_cast<TSchemObject*>(clear.get())}) {
            o->SetInEdit(c.inEdit);
            o->SetIsSelected(c.selected);
        }
        // At scale 3 the well's box runs from 30 to 60, which puts (30, 30) on its outline and
        // (45, 45) in the middle of its fill.
        const QImage w = Painted(well.get(), 3.0f, c.mode);
        EXPECT_EQ(w.pixel(30, 30), c.wellPen); // the box's corner
        EXPECT_EQ(w.pixel(45, 45), c.wellBrush); // its inside
        const QImage f = Painted(clear.get(), 1.0f, c.mode);
        // The facility covers (20, 20) to (80, 60) at scale 1, so this is its centre.
        EXPECT_EQ(f.pixel(50, 40), c.clearBrush);
        if (c.inEdit) {
            // In XOR: drawn a second time it is gone.
            EXPECT_EQ(InkRect(PaintedOver(f, clear.get(), 1.0f, c.mode).copy(0, 0, 300, 90)), QRect());
        } else {
            EXPECT_EQ(f.pixel(20, 20), c.clearPen);
        }
    }
}

TEST_F(DrainageTest, NavigationModeDrawsTheFacilityAlone)
{
    TOwned<TDrainClear> clear;
    MakeFacility(clear.get());
    // The vertex marks and the route flag are switched on so that the navigation image proves they
    // are left out, not merely absent.
    clear->SetIsVisibleVertex(true);
    clear->SetOnWay(true);
    // QRect built from two points includes both corners, which matches the ink of an outline drawn
    // through (80, 60).
    const QRect outline(QPoint(20, 20), QPoint(80, 60));
    const QImage nav = Painted(clear.get(), 1.0f, opmNavigation);
    EXPECT_EQ(InkRect(nav), outline);
    // On the screen the caption below, the vertex marks and the route flag come with it.
    const QRect screen = InkRect(Painted(clear.get(), 1.0f, opmScreen));
    EXPECT_TRUE(screen.contains(outline));
    EXPECT_GT(screen.bottom(), 100);
    EXPECT_LT(screen.top(), outline.top());
}

TEST_F(DrainageTest, LoadingReadsTheRow)
{
    TClientDataSet ds(QStringLiteral("dspSchema"), nullptr);
    ds.LoadPacket(Row(-2));
    TOwned<TDrainKolodec> well;
    // Set beforehand to show that loading takes the well off the route.
    well->SetOnWay(true);
    LoadRow(*well, ds);
    EXPECT_EQ(well->Id(), 44);
    // The origin is rounded to whole numbers, halves to even: 10.5 becomes 10 and 13.5 becomes 14.
    // The well's caption offsets below keep their fractions.
    EXPECT_EQ(well->Xo(), 10.0f);
    EXPECT_EQ(well->Yo(), 14.0f);
    EXPECT_EQ(well->IdNetwork(), -2); // kept as it comes
    EXPECT_EQ(well->GetCaption(), QStringLiteral("ПК-2"));
    EXPECT_EQ(well->GetxCap(), -4.5);
    EXPECT_EQ(well->GetyCap(), 12.5);
    EXPECT_EQ(well->GetCapAngle(), 90);
    EXPECT_FALSE(well->CapVis());
    EXPECT_FALSE(well->OnWay());

    TOwned<TDrainClear> clear;
    // The same row is read a second time, so any difference from the well comes from the object's
    // kind and not from the data.
    LoadRow(*clear, ds);
    EXPECT_EQ(clear->Id(), 44);
    EXPECT_EQ(clear->IdNetwork(), -2);
    EXPECT_EQ(clear->IdKontur(), 7);
    EXPECT_EQ(clear->IdLayer(), 3);
    // The facility's caption offsets are whole numbers, halves to even.
    EXPECT_EQ(clear->GetxCap(), -4.0);
    EXPECT_EQ(clear->GetyCap(), 12.0);
    ASSERT_EQ(clear->PixCount(), 3);
    EXPECT_EQ(clear->Pix()[2].Y, 20.0f);
    EXPECT_TRUE(clear->IsReady());
}

TEST_F(DrainageTest, RightButtonOffersTheMenuOnlyForAWastewaterNetwork)
{
    struct TCase
    {
        const char* name;
        TEditModes modes;
        int curIndex;
        int base;
        // These two can differ: over a heat network the click is still consumed, but no menu is
        // asked for.
        bool handled, menu;
    } cases[] = {
        {"info, wastewater", TEditModes {emInfo}, -1, 3, true, true},
        {"info, heat", TEditModes {emInfo}, -1, 1, true, false},
        {"info with selection", TEditModes {emInfo, emSelect}, -1, 3, false, false},
        {"editor", TEditModes {emEditor}, -1, 3, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Win.Menus.clear();
        EditorState.SetModeFlags(c.modes);
        ActiveNetwork.Base = c.base;
        TOwned<TDrainClear> clear;
        MakeFacility(clear.get());
        // The menu request has to carry this index, not the object's id.
        clear->SetArrayId(12);
        TObjMessage m;
        m.Msg = TMouseMsg::RButtonDown;
        m.WParam = MK_RBUTTON;
        m.X = 30;
        // The point (30, 30) lies inside the facility, which covers (20, 20) to (80, 60).
        m.Y = 30;
        clear->DoRButtonDown(&Win, m);
        // A handled click is marked in the message itself: its kind is cleared to Null and its
        // result set to 1. With selection on, or in the editor, that must not happen.
        EXPECT_EQ(m.Msg == TMouseMsg::Null && m.Result == 1, c.handled);
        EXPECT_EQ(Win.Menus, c.menu ? std::vector<int> {12} : std::vector<int> {});
    }
}

TEST_F(DrainageTest, ShowNetNeedsASingleActiveNetwork)
{
    // Has to exist before ShowNet is called, so that the message is recorded.
    TDialogRecorder boxes;
    // Zero means that no single network is active; ShowNet must then give exactly one message, as
    // the whole list is compared.
    ActiveNetwork.Id = 0;
    TOwned<TDrainClear> clear;
    clear->SetId(5);
    clear->ShowNet();
    EXPECT_EQ(boxes.Texts, QStringList {QStringLiteral("Не выбран активный слой сетей!")});
}

} // namespace
