// Channel sections: defaults and colours, the row they read (ends from "UNusel"/"UKusel"),
// reversal with their ends, the drawn width by zoom and the colour rule, and which end
// objects a channel records.

#include "ObjectFixtureKit.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/DataPacket.h"
#include "scheme/objects/Kanal.h"
#include "scheme/objects/LineEnds.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemRow.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <gtest/gtest.h>

namespace {

// Key of the colour entries that SetLineColours stores in Look for channels.
const QString kElement = QStringLiteral("Участки");

// Channels depend on global state: the editor state, the recorded line ends, the active contour
// and the display parameters. The fixture brings these to known values before each test.
class KanalTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EditorState.Init();
        LineEnds.Clear();
        // Contour 7 is the default of Shape, so a channel belongs to the active contour unless a
        // test passes another number.
        ActiveKontur.Id = 7;
        ParamSet.ViewAllKonturs = false;
        ParamSet.PrintOpt.PrintSel = false;
        Services.Windows = {&Win};
        SetLineColours(Look, kElement);
    }
    void TearDown() override
    {
        EditorState.Init();
        LineEnds.Clear();
        ActiveKontur.Id = -1;
    }

    // The origin is not set here, so the vertices serve directly as scheme coordinates in the
    // drawing tests.
    static void Shape(TKanal* k, QList<TRealPoint> pts, int kontur = 7)
    {
        k->SetVertexArray(pts);
        k->SetIdKontur(kontur);
        k->SetIsReady(true);
    }

    // Pixels of a column that are not white.
    static int Thickness(const QImage& img, int x)
    {
        // For a horizontal line this is its width in pixels. Anything not pure white counts, so a
        // half-covered edge pixel would add to it.
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            n += img.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
        return n;
    }

    TFakeAppearance Look;
    TFakeWindow Win {300, 200};
    TFakeServices Services;
};

TEST_F(KanalTest, NewChannelDefaults)
{
    TOwned<TKanal> k;
    EXPECT_EQ(k->ObjType(), obKanal);
    EXPECT_EQ(k->GetTip(), 20);
    EXPECT_EQ(k->Tol(), 5);
    EXPECT_FALSE(k->IsPolygon());
    EXPECT_EQ(k->ColBgnd(), kLineMain);
    EXPECT_EQ(k->ColEditBgnd(), kLineEdit);
    EXPECT_EQ(k->Nusel(), 0);
    EXPECT_EQ(k->Kusel(), 0);
}

TEST_F(KanalTest, ReadsItsEndsFromTheChannelFields)
{
    struct TCase
    {
        // The ends as stored in the row. The sign is kept, as -71 shows, and an invalid QVariant
        // stands for an empty field, which must read as 0.
        QVariant unusel, ukusel;
        int wantN, wantK;
    } cases[] = {
        {QVariant(12), QVariant(-71), 12, -71}, {QVariant(), QVariant(9), 0, 9}, // an empty field is no end
    };
    for (const TCase& c : cases) {
        TDataPacket p;
        // Integer fields come first, then the two doubles, then the vertices. The row below is
        // matched by position and must follow this order.
        for (const char* f :
            {"Id", "zBuf", "IdKontur", "IdLayer", "IdNetwork", "Nusel", "Kusel", "UNusel", "UKusel", "XYCount"})
            p.Fields.push_back({QString::fromLatin1(f), TValueType::Int32});
        for (const char* f : {"Xo", "Yo"})
            p.Fields.push_back({QString::fromLatin1(f), TValueType::Double});
        p.Fields.push_back({QStringLiteral("XY"), TValueType::Bytes});
        // The pipe fields hold other values: a channel must not read them.
        p.Rows = {{44, 300, 7, 2, -1, 555, 556, c.unusel, c.ukusel, 2, 10.6, 20.0, EncodeVertices({{0, 0}, {30, 40}})}};
        TClientDataSet ds(QStringLiteral("dspSchema"), nullptr);
        ds.LoadPacket(p);
        TOwned<TKanal> k;
        LoadRow(*k, ds);
        EXPECT_EQ(k->Id(), 44);
        EXPECT_EQ(k->Nusel(), c.wantN);
        EXPECT_EQ(k->Kusel(), c.wantK);
        EXPECT_EQ(k->Xo(), 11.0f) << "whole units";
        EXPECT_EQ(k->IdNetwork(), 0) << "a negative network is 0";
        // One segment from (0, 0) to (30, 40) has the length sqrt(900 + 1600) = 50.
        EXPECT_DOUBLE_EQ(k->GetDlina(), 50.0);
    }
}

TEST_F(KanalTest, ReversalExchangesTheEnds)
{
    TOwned<TKanal> k;
    Shape(k.get(), {{0, 0}, {10, 0}, {10, 10}});
    k->SetNusel(5);
    k->SetKusel(9);
    // Reversal turns the vertex order and swaps the end numbers together, since each number
    // belongs to one end of the line. The first vertex is then the former last one, (10, 10).
    k->ConvertPix();
    EXPECT_EQ(k->Nusel(), 9);
    EXPECT_EQ(k->Kusel(), 5);
    EXPECT_EQ(k->Pix().first().Y, 10.0f);
}

TEST_F(KanalTest, DrawnSolidAndWidthByZoom)
{
    struct TCase
    {
        float scale;
        // Expected width in pixels for the default width of 5: 5 * 0.4 = 2 when zoomed out, 5 at
        // full scale, and still 5 at scale 2 instead of 10.
        int width;
    } cases[] = {{0.4f, 2}, {1.0f, 5}, {2.0f, 5}};
    for (const TCase& c : cases) {
        TOwned<TKanal> k;
        Shape(k.get(), {{10, 80}, {140, 80}});
        const QImage img = Painted(k.get(), c.scale);
        const int x = int(70 * c.scale);
        EXPECT_EQ(Thickness(img, x), c.width) << c.scale;
        // Solid: every column along the line is drawn.
        for (int xx = int(20 * c.scale); xx < int(130 * c.scale); ++xx)
            ASSERT_GT(Thickness(img, xx), 0) << c.scale << " gap at " << xx;
    }
}

TEST_F(KanalTest, ColourByState)
{
    struct TCase
    {
        const char* name;
        TObjPaintMode mode;
        bool inEdit, selected, inKontur;
        // Colour expected on the line. The cases overlap to fix the precedence: edit wins over
        // selected, black-and-white print over selected, and selected over lying in another
        // contour.
        TColor want;
    } cases[] = {
        {"edit", opmScreen, true, true, true, kLineEdit},
        {"bw print", opmPrintBW, false, true, true, kLineBw},
        {"selected", opmScreen, false, true, false, kSelBorder},
        {"own contour", opmScreen, false, false, true, kLineMain},
        {"other contour", opmScreen, false, false, false, kOutBorder},
    };
    for (const TCase& c : cases) {
        TOwned<TKanal> k;
        Shape(k.get(), {{10, 50}, {200, 50}}, c.inKontur ? 7 : 8);
        if (c.inEdit)
            k->SetInEdit(true);
        k->SetIsVisibleVertex(false);
        k->SetIsSelected(c.selected);
        const QImage img = Painted(k.get(), 1.0f, c.mode);
        // (100, 50) is on the line, well away from its vertices at 10 and 200.
        EXPECT_EQ(img.pixel(100, 50), ColorToQColor(c.want).rgb()) << c.name;
    }
}

TEST_F(KanalTest, RecordsOnlyConsumersChambersBoilerHousesAndCTPs)
{
    struct TCase
    {
        // The sign matters for type 72 alone among these cases: 43 with -1 gives "-43", while 41
        // of type 3 with -1 stays "41". Types 10 and 4 are not recorded and give an empty text.
        int tip, id, sign;
        const char* text;
        bool known;
    } cases[] = {
        {1, 40, 1, "40", true},
        {3, 41, -1, "41", true},
        {71, 42, 1, "42", true},
        {72, 43, -1, "-43", true},
        {10, 44, -1, "", false},
        {4, 45, 1, "", false},
    };
    for (const TCase& c : cases) {
        // The flag starts as the opposite of the expected value, so the check fails unless the
        // function writes it for known and unknown types alike.
        bool known = !c.known;
        EXPECT_EQ(KanalEndText(c.tip, c.id, c.sign, &known), QString::fromLatin1(c.text)) << c.tip;
        EXPECT_EQ(known, c.known) << c.tip;
    }
}

} // namespace
