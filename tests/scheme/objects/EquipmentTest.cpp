// Equipment on pipes on offscreen images and local data sets: each kind's defaults, the
// family's colour rule with each kind's black-and-white rows, the boxes and the valve's
// outline, the symbols by scale and kind, and the row fields each kind reads.

#include "ObjectFixtureKit.h"

#include "platform/remote/ClientDataSet.h"
#include "scheme/objects/Equipment.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemRow.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// One kind of the family as the tests see it.
struct TKind
{
    const char* name;
    std::function<TSchemObject*()> make;
    TObjType type;
    QString element;
    int width, height; // 0: the valve's outline
    int bwBorderRow, bwBgndRow;
};

// A distinct colour for every row of every element.
TColor RowColor(int element, int row)
{
    return RGBToColor(20 + element * 25, 40 + row * 20, 250 - element * 20);
}

const QList<TKind>& Kinds()
{
    static const QList<TKind> kinds = {
        {"valve", [] { return new TZadvizhka; }, obZad, QStringLiteral("Задвижки"), 0, 0, 8, 9},
        {"regulator", [] { return new TRegul; }, obRegul, QStringLiteral("Регуляторы"), 20, 20, 6, 7},
        {"washer", [] { return new TShaiba; }, obShaiba, QStringLiteral("Шайбы"), 14, 15, 4, 5},
        {"jumper", [] { return new TPeremuchka; }, obPeremuchka, QStringLiteral("Перемычка"), 14, 14, 4, 5},
        {"meter", [] { return new TSchetchik; }, obSchetchik, QStringLiteral("Счетчик"), 12, 12, 4, 5},
        {"water well", [] { return new TPozhGidr; }, obPozhGidr, QStringLiteral("Вод. колодец"), 14, 14, 4, 5},
    };
    return kinds;
}

class EquipmentTest : public TObjectTest<>
{
protected:
    void SetUp() override
    {
        TObjectTest<>::SetUp();
        for (int e = 0; e < Kinds().size(); ++e)
            for (int r = 0; r < 10; ++r)
                Look.Colors[{Kinds()[e].element, r}] = RowColor(e, r);
    }
    void TearDown() override
    {
        TObjectTest<>::TearDown();
        ParamSet.ViewAllKonturs = false;
        ParamSet.PrintOpt.PrintSel = false;
    }

    // Pixels of a rectangle that differ from a colour.
    static int OtherInside(const QImage& img, const QRect& r, TColor c)
    {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += img.pixel(x, y) != ColorToQColor(c).rgb();
        return n;
    }

    // A scheme row of the family, one row.
    static TDataPacket Row(int vid, int network, const QList<TRealPoint>& pix = {})
    {
        TDataPacket p;
        p.Fields = SchemRowFields({{QStringLiteral("Vid"), TValueType::Int32, 0, false},
            {QStringLiteral("XYCount"), TValueType::Int32, 0, false},
            {QStringLiteral("XY"), TValueType::Bytes, 0, false}});
        p.Rows = {{31, 10.5, 13.5, 250, 7, 3, network, QStringLiteral("З-1"), -4.5, 12.25, 90, false, vid,
            int(pix.size()), EncodeVertices(pix)}};
        return p;
    }
};

template <typename T> using TOwnedPtr = std::unique_ptr<T, void (*)(TSchemObject*)>;

TOwnedPtr<TSchemObject> Make(const TKind& k)
{
    return TOwnedPtr<TSchemObject>(k.make(), [](TSchemObject* o) { o->KillMe(); });
}

TEST_F(EquipmentTest, NewObjectsTakeTheirKindsDefaults)
{
    ActiveNetwork.Id = 5;
    for (int e = 0; e < Kinds().size(); ++e) {
        const TKind& k = Kinds()[e];
        SCOPED_TRACE(k.name);
        auto o = Make(k);
        EXPECT_EQ(o->ObjType(), k.type);
        EXPECT_EQ(o->Id(), -1);
        EXPECT_EQ(o->IdNetwork(), 5);
        EXPECT_EQ(o->ColBorder(), RowColor(e, 0));
        EXPECT_EQ(o->ColBgnd(), RowColor(e, 1));
        EXPECT_EQ(o->ColEditBorder(), RowColor(e, 2));
        EXPECT_EQ(o->ColEditBgnd(), RowColor(e, 3));
        EXPECT_NE(dynamic_cast<IObjInfo*>(o.get()), nullptr);
        if (auto* f = dynamic_cast<TFixedObject*>(o.get())) {
            EXPECT_EQ(f->Width(), k.width);
            EXPECT_EQ(f->Height(), k.height);
        }
    }
    TOwned<TZadvizhka> zad;
    const QList<TRealPoint> outline {{0, 0}, {0, 9}, {9, 0}, {9, 9}};
    ASSERT_EQ(zad->PixCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(zad->Pix()[i].X == outline[i].X && zad->Pix()[i].Y == outline[i].Y) << i;
    EXPECT_TRUE(zad->IsPolygon());
    TOwned<TPozhGidr> well;
    EXPECT_EQ(well->Tip(), TPozhGidr::tipKolonka);
}

TEST_F(EquipmentTest, ColourRuleWithEachKindsBlackAndWhiteRows)
{
    struct TCase
    {
        const char* name;
        TObjPaintMode mode;
        bool inEdit, selected, printSel, inKontur, viewAll;
        int penRow, brushRow; // rows of the kind's element; -1, -2: out of contour; -3, -4: selected
    } cases[] = {
        {"bw print wins", opmPrintBW, true, true, false, true, false, 100, 101},
        {"edit", opmScreen, true, true, false, true, false, 2, 3},
        {"selected", opmScreen, false, true, false, false, false, -3, -4},
        {"selected in print", opmPrint, false, true, false, true, false, -3, -4},
        {"selection not printed", opmPrint, false, true, true, true, false, 0, 1},
        {"own contour", opmScreen, false, false, false, true, false, 0, 1},
        {"all contours", opmScreen, false, false, false, false, true, 0, 1},
        {"out of contour", opmScreen, false, false, false, false, false, -1, -2},
    };
    for (int e = 0; e < Kinds().size(); ++e) {
        const TKind& k = Kinds()[e];
        const auto colour = [&](int row) {
            switch (row) {
            case -1:
                return kOutBorder;
            case -2:
                return kOutBgnd;
            case -3:
                return kSelBorder;
            case -4:
                return kSelBgnd;
            case 100:
                return RowColor(e, k.bwBorderRow);
            case 101:
                return RowColor(e, k.bwBgndRow);
            default:
                return RowColor(e, row);
            }
        };
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(k.name) + ": " + c.name);
            ParamSet.PrintOpt.PrintSel = c.printSel;
            ParamSet.ViewAllKonturs = c.viewAll;
            auto o = Make(k);
            Place(o.get(), 10, 10, c.inKontur ? 7 : 8);
            o->SetInEdit(c.inEdit);
            o->SetIsSelected(c.selected);
            const QList<QRgb> ink = InkColours(Painted(o.get(), k.width == 0 ? 3.0f : 1.5f, c.mode));
            EXPECT_TRUE(ink.contains(ColorToQColor(colour(c.penRow)).rgb()));
            EXPECT_TRUE(ink.contains(ColorToQColor(colour(c.brushRow)).rgb()));
        }
    }
}

TEST_F(EquipmentTest, BoxesAndTheValveOutlineFollowOriginScaleAndScroll)
{
    TOwned<TRegul> reg;
    Place(reg.get(), 10, 20);
    // Left rnd(20 - 5), top rnd(40 - 7); width and height rnd(40); right and bottom exclusive.
    EXPECT_EQ(InkRect(Painted(reg.get(), 2.0f, opmScreen, 5, 7)).topLeft(), QPoint(15, 33));
    EXPECT_EQ(InkRect(Painted(reg.get(), 2.0f, opmScreen, 5, 7)).bottomRight(), QPoint(54, 72));

    TOwned<TSchetchik> meter;
    Place(meter.get(), 10, 20);
    // Left rnd(15 - 5) = 10, top rnd(30 - 7) = 23, size rnd(18) = 18.
    const QRect m = InkRect(Painted(meter.get(), 1.5f, opmScreen, 5, 7));
    EXPECT_EQ(m, QRect(QPoint(10, 23), QPoint(27, 40)));

    TOwned<TZadvizhka> zad;
    Place(zad.get(), 10, 20);
    // Two triangles standing on the left and right edges and touching at the centre: the
    // middle of the top and bottom stays clear.
    const QImage img = Painted(zad.get(), 2.0f, opmScreen, 5, 7);
    EXPECT_EQ(InkRect(img), QRect(QPoint(15, 33), QPoint(33, 51)));
    EXPECT_NE(img.pixel(16, 42), qRgb(255, 255, 255));
    EXPECT_NE(img.pixel(24, 42), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(24, 35), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(24, 49), qRgb(255, 255, 255));
}

TEST_F(EquipmentTest, SymbolsFromTheirScalesOn)
{
    struct TCase
    {
        int kind; // index in Kinds()
        float scale;
        bool symbol;
    } cases[] = {
        {1, 0.5f, false}, {1, 0.6f, true}, {1, 2.0f, true}, // regulator: "РД"
        {2, 0.5f, false}, {2, 0.6f, true}, {2, 2.0f, true}, // washer: the triangles
        {3, 0.5f, false}, {3, 0.6f, true}, {3, 2.0f, true}, // jumper: the bars
        {4, 0.6f, false}, {4, 0.8f, false}, {4, 0.9f, true}, {4, 2.0f, true}, // meter: the chevron
    };
    for (const TCase& c : cases) {
        const TKind& k = Kinds()[c.kind];
        SCOPED_TRACE(std::string(k.name) + " at " + std::to_string(c.scale));
        auto o = Make(k);
        Place(o.get(), 50, 50);
        const QImage img = Painted(o.get(), c.scale);
        const QRect box = InkRect(img);
        ASSERT_FALSE(box.isNull());
        // Inside the box everything but the symbol is the fill (the meter's circle: its middle).
        const QRect inside = c.kind == 4 ? box.adjusted(3, 3, -3, -3) : box.adjusted(2, 2, -2, -2);
        EXPECT_EQ(OtherInside(img, inside, RowColor(c.kind, 1)) > 0, c.symbol);
    }
}

TEST_F(EquipmentTest, WaterWellUprightByKind)
{
    for (float scale : {0.3f, 1.0f, 2.5f}) {
        for (quint8 kind : {quint8(1), quint8(2), quint8(3)}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " at " + std::to_string(scale));
            TOwned<TPozhGidr> well;
            Place(well.get(), 50, 60);
            well->SetTip(kind);
            const QRect ink = InkRect(Painted(well.get(), scale));
            ASSERT_FALSE(ink.isNull());
            const int top = RoundHalfEven(scale * 60.0);
            if (kind == 1) {
                EXPECT_GE(ink.top(), top - 1); // the circle's 2-pixel pen only
            } else {
                // The upright reaches up to rnd(Top - 10 s).
                EXPECT_LE(ink.top(), RoundHalfEven(top - 10.0 * scale));
                EXPECT_GE(ink.top(), RoundHalfEven(top - 10.0 * scale) - 3);
            }
        }
    }
    // At scale 3 from (30, 30): box (90, 90)-(132, 132), cx 111; the standpipe's spout runs
    // along y = rnd(90 - 21) to x = 123, the hydrant's cap ends at x = 117.
    TOwned<TPozhGidr> hydrant;
    TOwned<TPozhGidr> standpipe;
    hydrant->SetTip(TPozhGidr::tipGidrant);
    standpipe->SetTip(TPozhGidr::tipKolonka);
    Place(hydrant.get(), 30, 30);
    Place(standpipe.get(), 30, 30);
    EXPECT_NE(Painted(standpipe.get(), 3.0f).pixel(121, 69), qRgb(255, 255, 255));
    EXPECT_EQ(Painted(hydrant.get(), 3.0f).pixel(121, 69), qRgb(255, 255, 255));
    // The hydrant's cap is filled in the pen's colour.
    EXPECT_EQ(Painted(hydrant.get(), 3.0f).pixel(111, 67), ColorToQColor(RowColor(5, 0)).rgb());
}

TEST_F(EquipmentTest, LoadingReadsEachKindsFields)
{
    TClientDataSet ds(QStringLiteral("dspSchema"), nullptr);
    struct TCase
    {
        int kind;
        int vid;
        double xCap, yCap; // expected offsets (-10 kept from creation)
        int angle;
    } cases[] = {
        {0, 0, -4.5, 12.25, 90},
        {0, 2, -10, -10, 0}, // valve: another view keeps the offsets, angle 0
        {1, 0, -4.5, 12.25, 90},
        {1, 2, -10, -10, 90}, // regulator: the angle always from the row
        {2, 0, -4.5, 12.25, 90},
        {2, 1, -10, -10, 0}, // washer as the valve
        {3, 4, -4.5, 12.25, 90}, // jumper, meter, well: always read
        {4, 4, -4.5, 12.25, 90},
        {5, 2, -4.5, 12.25, 90},
    };
    for (const TCase& c : cases) {
        const TKind& k = Kinds()[c.kind];
        SCOPED_TRACE(std::string(k.name) + " vid " + std::to_string(c.vid));
        ds.LoadPacket(Row(c.vid, -3));
        auto o = Make(k);
        o->SetOnWay(true);
        LoadRow(*o, ds);
        auto* cap = dynamic_cast<ICapObject*>(o.get());
        ASSERT_NE(cap, nullptr);
        EXPECT_EQ(o->Id(), 31);
        EXPECT_EQ(o->Xo(), 10.0f); // whole numbers, halves to even
        EXPECT_EQ(o->Yo(), 14.0f);
        EXPECT_EQ(o->zBuf(), 250);
        EXPECT_EQ(o->IdKontur(), 7);
        EXPECT_EQ(o->IdLayer(), 3);
        EXPECT_EQ(o->IdNetwork(), 0); // a negative network becomes 0
        EXPECT_TRUE(o->IsReady());
        EXPECT_EQ(cap->GetCaption(), QStringLiteral("З-1"));
        EXPECT_EQ(cap->GetxCap(), c.xCap);
        EXPECT_EQ(cap->GetyCap(), c.yCap);
        EXPECT_EQ(cap->GetCapAngle(), c.angle);
        // Only the jumper leaves the route on a load.
        EXPECT_EQ(o->OnWay(), c.kind != 3);
    }

    // The well's "Vid" is its kind.
    ds.LoadPacket(Row(1, 4));
    TOwned<TPozhGidr> well;
    LoadRow(*well, ds);
    EXPECT_EQ(well->Tip(), 1);
    EXPECT_EQ(well->IdNetwork(), 4);
    EXPECT_FALSE(well->CapVis());

    // A valve row with fewer than two vertices shows the standard outline; more are kept.
    const QList<TRealPoint> own {{0, 0}, {4, 0}, {4, 4}};
    for (const auto& [pix, want] : {std::pair {QList<TRealPoint> {{3, 3}}, 4}, std::pair {own, 3}}) {
        ds.LoadPacket(Row(0, 1, pix));
        TOwned<TZadvizhka> zad;
        LoadRow(*zad, ds);
        ASSERT_EQ(zad->PixCount(), want);
        EXPECT_EQ(zad->Pix()[1].Y, want == 4 ? 9.0f : 0.0f);
        EXPECT_TRUE(zad->IsPolygon());
    }
}

} // namespace
