// Fixed-size and captioned objects on offscreen images: the box geometry, caption measuring,
// the caption's screen rectangle and painted size on the screen and in print, rotation,
// dragging with the right button and the caption through ICapObject.

#include "ShapeTestKit.h"

#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <gtest/gtest.h>

namespace {

// Checks captioned objects in two ways: by painting them on white offscreen images and reading
// back the ink, and by comparing the rectangles they compute with numbers worked out by hand. A
// test usually creates an object, places it with Ready, then paints it through PaintedInk or asks
// for its caption rectangle. Fonts, colours and hidden layers come from the fakes, while the
// edited object, the print options and the last mouse position are globals, so a test sets both
// before it looks at a result.
const QString kFace = QStringLiteral("DejaVu Sans");

// GoogleTest builds a new fixture for each test, so the fakes start afresh. EditorState,
// ActiveNetwork, ParamSet and the last mouse position outlive it and have to be put back by SetUp.
class CapObjectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EditorState.Init();
        EditorState.SetModeFlags(TEditModes {emEditor});
        Services.Windows = {&Win1};
        ActiveNetwork.Id = 0;
        ParamSet.PrintOpt.PrintSel = false;
        LastMouseX = LastMouseY = 0;
        Font(10, 15);
    }
    void TearDown() override { EditorState.Init(); }

    // The first number is the caption's height at scale 1, the second the largest height on the
    // screen. With 10 and 15, scale 2 asks for 20 and the screen gets 15.
    void Font(int size, int maxSize)
    {
        for (TObjType t : {obTKam, obPotr, obKadastr})
            Look.Fonts[t] = TObjFont {size, maxSize, kFace, {}, true};
    }

    // Leaves the caption offsets alone, so a new box keeps its -10, -10 and the caption starts 10
    // units left of and above the origin. The caller still owns the object; the same pointer comes
    // back.
    template <typename T> T* Ready(T* o, float xo, float yo, const QString& cap)
    {
        o->SetXo(xo);
        o->SetYo(yo);
        o->SetIsReady(true);
        o->SetCaption(cap);
        return o;
    }

    // The ink of the caption painted alone on a fresh image.
    template <typename T> QRect PaintedInk(T* o, float scale, TObjPaintMode mode, QImage* out = nullptr)
    {
        QImage img(400, 300, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            // The inner scope ends the painter before the image is copied or scanned.
            QPainter p(&img);
            o->Paint(p, scale, 0, 0, TIntRect {0, 0, 400, 300}, mode);
        }
        if (out)
            *out = img;
        return InkRect(img);
    }

    TFakeWindow Win1 {400, 300};
    TFakeServices Services;
    TFakeAppearance Look;
};

TEST_F(CapObjectTest, FixedBoxGeometry)
{
    TOwned<TCapBox> o;
    EXPECT_EQ(o->Width(), 10);
    EXPECT_EQ(o->Height(), 10);
    // Both coordinates end in a half and round in different directions: 20.5 goes down to 20 and
    // 31.5 up to 32. Rounding halves upwards would give 21 for the left edge.
    o->SetXo(20.5f);
    o->SetYo(31.5f);
    EXPECT_EQ(o->GetRect(), (TIntRect {20, 32, 30, 42})) << "halves to even";
    o->SetXo(20);
    o->SetYo(30);
    // The region is in screen pixels: the origin (20, 30) and the side of 10 are all doubled,
    // giving (40, 60) and 20 x 20.
    EXPECT_EQ(o->GetRegion(2.0).boundingRect(), QRect(40, 60, 20, 20));

    // Scaled twice about its own origin: moved by (5, 5), still 10 x 10.
    o->ScaleObjLeftPoint(2, 2, {20, 30});
    EXPECT_EQ(o->GetRect(), (TIntRect {25, 35, 35, 45}));
}

TEST_F(CapObjectTest, NewCaptionDefaults)
{
    TOwned<TCapBox> box;
    TOwned<TCapShape> line;
    // Going through the interface lets one loop check both the fixed box and the vertex shape,
    // which have to agree on the defaults.
    for (ICapObject* c : {static_cast<ICapObject*>(box.get()), static_cast<ICapObject*>(line.get())}) {
        EXPECT_TRUE(c->GetCaption().isEmpty());
        EXPECT_EQ(c->GetxCap(), -10);
        EXPECT_EQ(c->GetyCap(), -10);
        EXPECT_EQ(c->GetCapAngle(), 0);
    }
    EXPECT_TRUE(box->CapVis());
}

TEST_F(CapObjectTest, MeasuringFollowsTheAngle)
{
    TOwned<TCapBox> o;
    Ready(o.get(), 50, 50, QStringLiteral("Камера номер 12"));
    // Right and Bottom serve as the caption's width and height here, so a quarter turn must swap
    // them exactly.
    const TRealRect flat = o->CapRect();
    EXPECT_GT(flat.Right, flat.Bottom);
    EXPECT_GT(o->CapMaxRect().Right, flat.Right) << "measured at the larger height too";
    o->SetCapAngle(90);
    EXPECT_EQ(o->CapRect().Right, flat.Bottom);
    EXPECT_EQ(o->CapRect().Bottom, flat.Right) << "taller than wide";
    o->SetCaption(QString());
    EXPECT_EQ(o->CapRect().Right, 0);
    EXPECT_EQ(o->CapMaxRect().Bottom, 0);

    // Without label fonts a caption has no size.
    Look.Fonts.clear();
    o->SetCaption(QStringLiteral("12"));
    EXPECT_EQ(o->CapRect().Right, 0);
}

TEST_F(CapObjectTest, ScreenRectangleIsCappedOnTheScreen)
{
    TOwned<TCapBox> o;
    // With offsets of -10 the caption starts at (40, 30) in scheme units. At scale 1 the margin of
    // 5 makes that (35, 25), at scale 2 it is (80, 60) less 5, or (75, 55).
    Ready(o.get(), 50, 40, QStringLiteral("ТК-7"));
    const TRealRect n = o->CapRect();
    const TRealRect m = o->CapMaxRect();
    // The expected sizes are built from the object's own measurements, so the cases don't depend
    // on the metrics of the installed font.
    struct TCase
    {
        float scale;
        TIntRect want;
    } cases[] = {
        // 1: rnd(10) <= 15, normal size; left and top at (origin + offset) x scale, less 5.
        {1.0f, {35, 25, 40 + RoundHalfEven(n.Right) + 5, 30 + RoundHalfEven(n.Bottom) + 5}},
        // 2: rnd(20) > 15: the largest size, unscaled.
        {2.0f, {75, 55, 80 + RoundHalfEven(m.Right) + 5, 60 + RoundHalfEven(m.Bottom) + 5}},
        // 1.5: rnd(15) = 15, still scaled.
        {1.5f, {55, 40, 60 + RoundHalfEven(1.5 * n.Right) + 5, 45 + RoundHalfEven(1.5 * n.Bottom) + 5}},
    };
    for (const TCase& c : cases) {
        TIntRect r;
        o->GetCapScreenRect(0, 0, r, c.scale);
        EXPECT_EQ(r, c.want) << c.scale;
    }
    TIntRect scrolled;
    // The scroll offset is subtracted after scaling: 35 - 7 = 28 and 25 - 9 = 16.
    o->GetCapScreenRect(7, 9, scrolled, 1.0f);
    EXPECT_EQ(scrolled.Left, 28);
    EXPECT_EQ(scrolled.Top, 16);

    // An empty caption keeps only the margins.
    o->SetCaption(QString());
    TIntRect r;
    o->GetCapScreenRect(0, 0, r, 2.0f);
    EXPECT_EQ(r, (TIntRect {75, 55, 85, 65}));
}

TEST_F(CapObjectTest, PaintedHeightCappedOnTheScreenNotInPrint)
{
    const QString cap = QStringLiteral("ЖЖЖ");
    // The ink height of the caption drawn at scale 1 with a given font height.
    auto heightAt = [&](int px) {
        Font(px, 100);
        TOwned<TCapBox> ref;
        Ready(ref.get(), 100, 100, cap);
        return PaintedInk(ref.get(), 1.0f, opmScreen).height();
    };
    const int h5 = heightAt(5);
    const int h15 = heightAt(15);
    const int h20 = heightAt(20);
    // The three heights have to differ, or the table below could not tell a capped caption from an
    // uncapped one.
    ASSERT_LT(h5, h15);
    ASSERT_LT(h15, h20);

    // heightAt left its last font, 20 with a cap of 100, in place; the fonts under test must be
    // restored before the object is made.
    Font(10, 15);
    TOwned<TCapBox> o;
    Ready(o.get(), 50, 50, cap);
    struct TCase
    {
        float scale;
        TObjPaintMode mode;
        // At scale 2 the height of 10 becomes 20, which the screen and navigation modes cut to 15
        // and both print modes keep. At 0.5 it becomes 5: print still draws it, the screen draws
        // nothing.
        int height; // 0: nothing drawn
    } cases[] = {
        {2.0f, opmScreen, h15},
        {2.0f, opmNavigation, h15},
        {2.0f, opmPrint, h20},
        {2.0f, opmPrintBW, h20},
        {0.5f, opmScreen, 0},
        {0.5f, opmPrint, h5},
        {0.5f, opmPrintBW, h5},
    };
    for (const TCase& c : cases) {
        const QRect ink = PaintedInk(o.get(), c.scale, c.mode);
        EXPECT_EQ(ink.isNull() ? 0 : ink.height(), c.height) << c.scale << " mode " << int(c.mode);
    }
}

TEST_F(CapObjectTest, RotatedCaptionLiesInItsScreenRectangle)
{
    for (qint16 angle : {qint16(0), qint16(90), qint16(-90), qint16(30)}) {
        TOwned<TCapBox> o;
        Ready(o.get(), 150, 150, QStringLiteral("Узел 15"));
        o->SetCapAngle(angle);
        const QRect ink = PaintedInk(o.get(), 1.0f, opmScreen);
        ASSERT_FALSE(ink.isNull()) << angle;
        TIntRect r;
        o->GetCapScreenRect(0, 0, r, 1.0f);
        if (angle == 30)
            continue; // only drawn; the box is that of a turned caption
        EXPECT_TRUE(r.ToQRect().contains(ink)) << angle;
        // The text is wider than tall when level, so ink that is taller than wide shows that the
        // glyphs were really turned, not just the rectangle.
        if (angle != 0)
            EXPECT_GT(ink.height(), ink.width()) << angle;
    }
}

TEST_F(CapObjectTest, CaptionColourByPaintModeAndSelection)
{
    const TColor selected = RGBToColor(255, 0, 0);
    const TColor outline = RGBToColor(0, 160, 0);
    // Colours are looked up by element name and row: the selection colour is row 2 of the common
    // element, the plot's outline row 0 of its own.
    Look.Colors[{QStringLiteral("Общие"), 2}] = selected;
    Look.Colors[{QStringLiteral("Кадастровые участки"), 0}] = outline;
    Font(20, 20);
    struct TCase
    {
        TObjType type;
        bool selected;
        // When set, selected objects print in their ordinary colour. Black-and-white print ignores
        // the selection even when this is off.
        bool printSel;
        TObjPaintMode mode;
        QColor want;
    } cases[] = {
        {obTKam, false, false, opmScreen, Qt::black},
        {obTKam, true, false, opmScreen, ColorToQColor(selected)},
        {obTKam, true, false, opmPrint, ColorToQColor(selected)},
        {obTKam, true, true, opmPrint, Qt::black},
        {obTKam, true, false, opmPrintBW, Qt::black},
        {obKadastr, false, false, opmScreen, ColorToQColor(outline)},
        {obKadastr, true, false, opmScreen, ColorToQColor(selected)},
    };
    for (const TCase& c : cases) {
        ParamSet.PrintOpt.PrintSel = c.printSel;
        TOwned<TCapBox> o(c.type);
        Ready(o.get(), 50, 50, QStringLiteral("ЖЖ"));
        o->SetIsSelected(c.selected);
        QImage img;
        PaintedInk(o.get(), 1.0f, c.mode, &img);
        const QList<QRgb> ink = InkColours(img);
        EXPECT_TRUE(ink.contains(c.want.rgb())) << int(c.type) << " " << c.selected << " " << int(c.mode);
        // Finding the wanted colour is not enough: the other two must be absent, which rules out a
        // caption drawn twice in different colours.
        for (QRgb other : {qRgb(0, 0, 0), ColorToQColor(selected).rgb(), ColorToQColor(outline).rgb()})
            if (other != c.want.rgb())
                EXPECT_FALSE(ink.contains(other));
    }
}

TEST_F(CapObjectTest, HiddenOrRubberBandedCaptionsAreNotDrawn)
{
    TOwned<TCapBox> o;
    Ready(o.get(), 50, 50, QStringLiteral("ЖЖ"));
    o->SetCapVis(false);
    EXPECT_TRUE(PaintedInk(o.get(), 1.0f, opmScreen).isNull());
    // Made visible again so that the next check depends on the hidden layer alone.
    o->SetCapVis(true);
    Services.HiddenLayers = {o->IdLayer()};
    EXPECT_TRUE(PaintedInk(o.get(), 1.0f, opmScreen).isNull());
}

TEST_F(CapObjectTest, SettingTheCaptionRepaintsOnlyWhileEditing)
{
    TOwned<TCapBox> o;
    Ready(o.get(), 50, 50, QStringLiteral("А"));
    o->SetId(40);
    // The object has id 40, so with -1 here it is not the one being edited, and a new caption
    // changes the text without any repaint.
    EditorState.ObjId = -1;
    const int paints = o->Paints;
    Win1.Invalidated.clear();
    o->SetCaption(QStringLiteral("Б"));
    EXPECT_EQ(o->GetCaption(), QStringLiteral("Б"));
    EXPECT_TRUE(Win1.Invalidated.empty());
    EXPECT_EQ(o->Paints, paints);

    EditorState.ObjId = 40;
    o->SetCaption(QStringLiteral("ВВВ"));
    EXPECT_FALSE(Win1.Invalidated.empty());
    // The count is compared with the one taken before both setters, so this also proves that the
    // first of them painted nothing.
    EXPECT_EQ(o->Paints, paints + 1);
    EXPECT_GT(o->CapRect().Right, 0);

    // A subclass's setter is reached through the interface.
    TOwned<TCapShape> plot(obKadastr);
    static_cast<ICapObject*>(plot.get())->SetCaption(QStringLiteral("К-1"));
    EXPECT_EQ(plot->CaptionSets, 1);
}

TEST_F(CapObjectTest, RightButtonDragMovesTheCaptionOnlyInTheMoveMode)
{
    // At 200 % a mouse step counts for half in scheme units. The move from (100, 100) to (120, 80)
    // is (20, -20) pixels, or (10, -10) units, which takes the offsets from (-10, -10) to (0,
    // -20).
    Win1.ScalePct = 200;
    struct TCase
    {
        TObjMode mode;
        double wantX;
        double wantY;
    } cases[] = {{omMove, 0, -20}, {omRotate, -10, -10}, {omSize, -10, -10}};
    for (const TCase& c : cases) {
        TOwned<TCapBox> o;
        Ready(o.get(), 50, 50, QStringLiteral("ТК"));
        o->SetObjMode(c.mode);
        // The drag is measured from these globals, so every case has to start them at the same
        // point.
        LastMouseX = 100;
        LastMouseY = 100;
        TObjMessage m;
        m.Msg = TMouseMsg::MouseMove;
        m.X = 120;
        m.Y = 80;
        m.WParam = MK_RBUTTON;
        o->DoMouseMove(&Win1, m);
        EXPECT_EQ(o->GetxCap(), c.wantX) << int(c.mode);
        EXPECT_EQ(o->GetyCap(), c.wantY) << int(c.mode);
        EXPECT_EQ(o->Xo(), 50) << "the object stays";
    }
}

TEST_F(CapObjectTest, ReBasingKeepsTheCaptionInPlace)
{
    TOwned<TCapShape> o;
    o->SetVertexArray({{5, 5}, {10, 20}, {0, 8}});
    o->SetXo(100);
    o->SetYo(100);
    o->SetxCap(-10);
    o->SetyCap(-10);
    // The smallest x is 0 and the smallest y is 5, so the origin moves from (100, 100) to (100,
    // 105). The caption's y offset must drop from -10 to -15 to stay at 90.
    o->NormalizeOrigin();
    EXPECT_EQ(o->Yo(), 105);
    EXPECT_EQ(o->Xo() + o->GetxCap(), 90);
    EXPECT_EQ(o->Yo() + o->GetyCap(), 90);
}

TEST_F(CapObjectTest, CaptionCountsForTheViewAboveTheThreshold)
{
    TOwned<TCapBox> o;
    Ready(o.get(), 10, 10, QStringLiteral("Длинная подпись камеры"));
    // The caption now starts at x = 10 + 200 = 210 while the box ends at 20, so a hit in the clip
    // rectangle can only come from the caption.
    o->SetxCap(200);
    o->SetyCap(0);
    // The box lies left of the clip rectangle, the caption inside it.
    const TIntRect clip {150, 0, 400, 100};
    EXPECT_TRUE(o->IsInView(0, 0, clip, 1.0f));
    EXPECT_FALSE(o->IsInView(0, 0, TIntRect {600, 0, 700, 100}, 1.0f));
    // Below the painting threshold the caption does not count. A window at 60 % (a zoom
    // factor of 0.6 in single precision) paints captions, so they count there too.
    EXPECT_FALSE(o->IsInView(0, 0, TIntRect {100, 0, 400, 100}, 0.59f));
    EXPECT_TRUE(o->IsInView(0, 0, TIntRect {100, 0, 400, 100}, 0.6f));
    EXPECT_TRUE(PaintedInk(o.get(), 0.59f, opmScreen).isNull());
    EXPECT_FALSE(PaintedInk(o.get(), 0.6f, opmScreen).isNull());

    // Invalidating the object invalidates its caption too.
    Win1.Invalidated.clear();
    o->ClearPlace(&Win1);
    // Two rectangles are expected, and the caption's is the second, so the order of invalidation
    // matters to the check below.
    ASSERT_EQ(Win1.Invalidated.size(), 2u);
    TIntRect cr;
    o->GetCapScreenRect(0, 0, cr, 1.0f);
    EXPECT_EQ(Win1.Invalidated[1].first, cr);
}

} // namespace
