// Consumers without a server: the caption rule, the crossing of the cut line with the outline
// and the two outlines of a cut, the row a consumer loads, its colours by state and paint mode,
// the result window request, copy and paste of shape and caption offsets, and the cut's
// refusals (No to the question, a line that does not cross the outline twice).

#include "DialogRecorder.h"
#include "ObjectFixtureKit.h"

#include "platform/remote/ClientDataSet.h"
#include "schemdefs/PassportServices.h"
#include "scheme/objects/Potreb.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemRow.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Turns text into a UTF-8 std::string, so that a failed comparison prints the caption as readable
// text.
std::string S(const QString& s)
{
    return s.toStdString();
}

// The element name under which SetUp enters the test colours. NewConsumerTakesItsDefaults then
// expects a new consumer to report exactly those colours.
const QString kElement = QStringLiteral("Потребители");

// Vertices are relative to the object's Xo and Yo. With the default place (10, 10) of Square the
// outline covers pixels 10 to 50 both ways, and the pixel probes in the tests below count on that.
const QList<TRealPoint> kSquare {{0, 0}, {40, 0}, {40, 40}, {0, 40}};

// Plays two services at once. The passport registration is made and cleared by hand in the
// constructor and destructor, while the hint registration goes through the fHints member. Both
// hand out a pointer to this object, so it has to live as long as calls may reach it.
class TRecordingPassports : public IPassportService, public IResultHints
{
public:
    TRecordingPassports() { RegisterService<IPassportService>(this); }
    ~TRecordingPassports() override { RegisterService<IPassportService>(nullptr); }
    bool ShowElementPassport(TElemPassport&) override { return false; }
    // Appends instead of overwriting, so that two requests for the same consumer show up as two
    // entries.
    void ShowPotrHint(int id) override { Hints.push_back(id); }
    std::vector<int> Hints;
    TServiceRegistration<IResultHints> fHints {this};
};

// The editing tools that also record the palette's end of an edit.
class TPotrebServices : public TFakeServices
{
public:
    // A count, not a flag: the cut test has to tell no end of the edit from exactly one.
    void PaletteEndObjectEdit() override { ++EditsEnded; }
    int EditsEnded = 0;
};

// Turns points into pairs, which compare by value with ==. The comparison is exact and covers the
// order of the points, so the same polygon starting from another vertex counts as different.
QList<QPair<float, float>> Pairs(const QList<TRealPoint>& pts)
{
    QList<QPair<float, float>> out;
    for (const TRealPoint& p : pts)
        out.append({p.X, p.Y});
    return out;
}

// The size 100 by 100 given to the base is also the size of the image in Painted. SetUp puts the
// caption settings into a known state, because LoadRow builds captions from them.
class PotrebTest : public TObjectTest<TFakeWindow, TPotrebServices>
{
protected:
    PotrebTest() : TObjectTest<TFakeWindow, TPotrebServices>(100, 100) {}

    void SetUp() override
    {
        // The base goes first, so the caption settings and colours below are put on top of
        // whatever it prepares.
        TObjectTest<TFakeWindow, TPotrebServices>::SetUp();
        ParamSet.ViewObj.PotrNameType = 0;
        // The order matters: the entries go before Number, Block, Structure and VvodNumber. Each
        // begins with the space that parts it from the text before, so "ул. Садовая" and 12 give
        // "ул. Садовая д.12".
        ParamSet.CaptionDeviders = {
            QStringLiteral(" д."), QStringLiteral(" к."), QStringLiteral(" стр."), QStringLiteral(" п.")};
        SetElementColours(Look, kElement);
    }
    void TearDown() override
    {
        TObjectTest<TFakeWindow, TPotrebServices>::TearDown();
        // ParamSet and the clipboard are global and outlive the fixture. Without this the dividers
        // or a copied shape would reach the next test.
        ParamSet.ViewObj.PotrNameType = 0;
        ParamSet.CaptionDeviders = {};
        ObjClipBoard = {};
    }

    // A square consumer at (xo, yo) in the active contour.
    TOwned<TPotreb>& Square(TOwned<TPotreb>& p, float xo = 10, float yo = 10)
    {
        p->SetXo(xo);
        p->SetYo(yo);
        // Contour 7 counts as the active one here; the colour cases use 8 for a consumer outside
        // it.
        p->SetIdKontur(7);
        p->SetVertexArray(kSquare);
        p->SetIsReady(true);
        return p;
    }

    // Paints at scale 1 without an offset, so one scheme unit is one pixel and the tests can read
    // pixels at scheme coordinates. The white ground matters too: InkRect and the XOR colours of
    // the edit state are judged against it.
    static QImage Painted(TSchemObject* o, TObjPaintMode mode = opmScreen)
    {
        QImage img(100, 100, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        o->Paint(p, 1, 0, 0, TIntRect {0, 0, 100, 100}, mode);
        // The painter has to let go of the image before it is returned; otherwise it would still
        // be active on an image that is being moved or copied out.
        p.end();
        return img;
    }
};

// A plain test without the fixture, so it sets the dividers itself and clears them at the end.
TEST(PotrebCaptionTest, CaptionFollowsTheSettingAndTheAddress)
{
    ParamSet.CaptionDeviders = {
        QStringLiteral(" д."), QStringLiteral(" к."), QStringLiteral(" стр."), QStringLiteral(" п.")};
    TPotrebCapParts full;
    // The spaces around the street, the house and the entrance number are there to be trimmed.
    // AbonNumber has them as well, but setting 2 hands it over as it stands.
    full.ShortCap = QStringLiteral(" ул. Садовая ");
    full.Cap = QStringLiteral("улица Садовая");
    full.Number = QStringLiteral(" 12 ");
    full.Block = QStringLiteral("2");
    // An empty part drops out together with its divider, which is why no expected caption contains
    // "стр.".
    full.Structure = QString();
    full.VvodNumber = QStringLiteral(" 3 ");
    full.AbonNumber = QStringLiteral(" А-17 ");
    TPotrebCapParts zeroVvod = full;
    zeroVvod.VvodNumber = QStringLiteral("0");
    TPotrebCapParts noAddress = full;
    noAddress.HasAddress = false;

    struct
    {
        const char* name;
        // A reference to one of the three locals above, which therefore have to outlive the table.
        const TPotrebCapParts& parts;
        int setting;
        QString want;
    } cases[] = {
        {"short street name", full, 0, QStringLiteral("ул. Садовая д.12 к.2 п.3")},
        {"full street name", full, 1, QStringLiteral("улица Садовая д.12 к.2 п.3")},
        {"an unknown setting is the short name", full, 7, QStringLiteral("ул. Садовая д.12 к.2 п.3")},
        {"subscriber number untrimmed", full, 2, QStringLiteral(" А-17 ")},
        {"entrance 0 left out", zeroVvod, 0, QStringLiteral("ул. Садовая д.12 к.2")},
        {"no address: entrance number", noAddress, 0, QStringLiteral("3")},
        {"no address, full name: entrance number", noAddress, 1, QStringLiteral("3")},
        {"no address: subscriber number", noAddress, 2, QStringLiteral(" А-17 ")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S(PotrebCaption(c.parts, c.setting)), S(c.want)) << c.name;
    ParamSet.CaptionDeviders = {};
}

TEST(PotrebCutTest, SegmentCrossings)
{
    // The first four numbers are the cut line, the next four the edge. The rounding case meets at
    // x = 2.5, y = 0.5, and half to even makes that (2, 0), where rounding halves up would give
    // (3, 1). In the far case the differences are 4,000,000,000, too big for a 32-bit int, and
    // their product 1.6e19 does not fit a signed 64-bit integer either.
    struct
    {
        const char* name;
        int x1, y1, x2, y2, ax, ay, bx, by;
        bool crosses;
        // Read only when crosses is true; the zeros in the other rows are fillers.
        float x, y;
    } cases[] = {
        {"crossing", 5, -5, 5, 15, 0, 0, 10, 0, true, 5, 0},
        {"parallel", 0, 1, 10, 1, 0, 0, 10, 0, false, 0, 0},
        {"collinear", 0, 0, 10, 0, 2, 0, 8, 0, false, 0, 0},
        {"ends short of the edge", 5, 5, 5, 15, 0, 0, 10, 0, false, 0, 0},
        {"touching with its end", 5, 0, 5, 15, 0, 0, 10, 0, true, 5, 0},
        {"through the edge's end", -5, 5, 5, -5, 0, 0, 10, 0, true, 0, 0},
        {"rounded half to even", 0, 0, 5, 1, 0, 1, 10, -1, true, 2, 0},
        // A real crossing at -1 is a crossing, not "nothing found".
        {"crossing at -1", -1, -5, -1, 5, -10, -1, 10, -1, true, -1, -1},
        {"far coordinates", -2000000000, 0, 2000000000, 0, 7, -2000000000, 7, 2000000000, true, 7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TRealPoint> r = SegIntersection(c.x1, c.y1, c.x2, c.y2, c.ax, c.ay, c.bx, c.by);
        // Has to be an ASSERT: it leaves the test before a missing point could be compared with
        // the expected one.
        ASSERT_EQ(r.has_value(), c.crosses);
        if (r) {
            EXPECT_EQ(r->X, c.x);
            EXPECT_EQ(r->Y, c.y);
        }
    }
}

TEST(PotrebCutTest, OutlinesOfACut)
{
    using P = QList<QPair<float, float>>;
    // An outline with a slot cut into its top edge between x 10 and 20.
    const QList<TRealPoint> u {{0, 0}, {10, 0}, {10, 20}, {20, 20}, {20, 0}, {30, 0}, {30, 30}, {0, 30}};
    // A takes the vertices before the first crossed edge and after the last one, B those between,
    // and both get the two crossing points. Straight across, the edges are met at (20, 0) and (20,
    // 40), so A keeps the vertices at x 0 and B those at x 40. In the slot case the line stops at
    // x 25, short of the right side at x 30, and its last crossing lies on the closing edge from
    // (0, 30) back to (0, 0).
    struct
    {
        const char* name;
        QList<TRealPoint> pix;
        QPoint from, to;
        bool cut;
        P a, b;
    } cases[] = {
        {"straight across", kSquare, {20, -5}, {20, 45}, true, P {{0, 0}, {20, 0}, {20, 40}, {0, 40}},
            P {{20, 0}, {40, 0}, {40, 40}, {20, 40}}},
        // Both edges at the corner count; the repeated corner is cleaned away.
        {"through a corner", kSquare, {44, -8}, {4, 72}, true, P {{0, 0}, {40, 0}, {20, 40}, {0, 40}},
            P {{40, 0}, {40, 40}, {20, 40}}},
        // Three crossings, at x 10, 20 and 0 in the order of the edges: the first and the last
        // edge crossed split it, the one between is passed over.
        {"three crossings", u, {-5, 10}, {25, 10}, true, P {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
            P {{10, 10}, {10, 20}, {20, 20}, {20, 0}, {30, 0}, {30, 30}, {0, 30}, {0, 10}}},
        {"ends inside", kSquare, {20, -5}, {20, 20}, false, {}, {}},
        {"misses", kSquare, {50, -5}, {50, 45}, false, {}, {}},
        // Corner to corner gives the same point twice: no area on one side, so no cut.
        {"diagonal through two corners", kSquare, {-5, -5}, {45, 45}, false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TPotrebCut> r = CutOutline(c.pix, c.from, c.to);
        ASSERT_EQ(r.has_value(), c.cut);
        if (r) {
            EXPECT_EQ(Pairs(r->A), c.a);
            EXPECT_EQ(Pairs(r->B), c.b);
        }
    }
}

TEST_F(PotrebTest, NewConsumerTakesItsDefaults)
{
    TOwned<TPotreb> p;
    EXPECT_EQ(p->ObjType(), obPotr);
    EXPECT_EQ(p->GetTip(), 1);
    EXPECT_EQ(p->GetCaption(), QStringLiteral("Потреб."));
    EXPECT_EQ(p->GetxCap(), 0.0);
    EXPECT_EQ(p->GetyCap(), 0.0);
    EXPECT_TRUE(p->IsPolygon());
    // A consumer that has not been loaded from a row has the Id -1.
    EXPECT_EQ(p->Id(), -1);
    EXPECT_EQ(p->ColBorder(), kBorder);
    EXPECT_EQ(p->ColBgnd(), kBgnd);
    EXPECT_EQ(p->ColEditBorder(), kEditBorder);
    EXPECT_EQ(p->ColEditBgnd(), kEditBgnd);
}

TEST_F(PotrebTest, LoadingReadsTheRowAndBuildsTheCaption)
{
    using T = TValueType;
    // Builds a one-row packet. Fields and values belong together by position, so a new field needs
    // its value at the same place in the row. The two caption offsets come last, which lets them
    // be left out without shifting the others.
    const auto packet = [](bool withCaptionOffsets) {
        TDataPacket p;
        const QList<QPair<const char*, T>> fields = {{"Id", T::Int32}, {"Xo", T::Double}, {"Yo", T::Double},
            {"zBuf", T::Int32}, {"CapAng", T::Int32}, {"IsCapVisible", T::Bool16}, {"IdKontur", T::Int32},
            {"IdLayer", T::Int32}, {"IdNetwork", T::Int32}, {"XY", T::Bytes}, {"XYCount", T::Int32},
            {"Structure", T::WideString}, {"VvodNumber", T::WideString}, {"Block", T::WideString},
            {"Number", T::WideString}, {"ShortCap", T::WideString}, {"Cap", T::WideString},
            {"AbonNumber", T::WideString}};
        for (const auto& f : fields)
            p.Fields.append(TFieldDef {QLatin1String(f.first), f.second, 0, false});
        TRow row = {44, 10.5, 13.5, 250, 90, false, 3, 2, -4, EncodeVertices(kSquare), 4, QStringLiteral("1"),
            QStringLiteral("0"), QString(), QStringLiteral("5"), QStringLiteral("Лесная"),
            QStringLiteral("улица Лесная"), QStringLiteral("77")};
        if (withCaptionOffsets) {
            p.Fields.append(TFieldDef {QStringLiteral("Xcap"), T::Double, 0, false});
            p.Fields.append(TFieldDef {QStringLiteral("Ycap"), T::Double, 0, false});
            row << 6.5 << -2.5;
        }
        p.Rows.append(row);
        return p;
    };

    TClientDataSet ds(QStringLiteral("dspSchema"), nullptr);
    ds.LoadPacket(packet(true));
    TOwned<TPotreb> p;
    LoadRow(*p, ds);
    EXPECT_EQ(p->Id(), 44);
    // The row holds 10.5 and 13.5. Half to even gives 10 and 14, while rounding halves up would
    // give 11 and 14, so the pair tells the two rules apart.
    EXPECT_EQ(p->Xo(), 10.0f); // whole numbers, halves to even
    EXPECT_EQ(p->Yo(), 14.0f);
    EXPECT_EQ(p->zBuf(), 250);
    EXPECT_EQ(p->GetCapAngle(), 90);
    EXPECT_FALSE(p->CapVis());
    // The same rounding turns 6.5 into 6 and -2.5 into -2.
    EXPECT_EQ(p->GetxCap(), 6.0);
    EXPECT_EQ(p->GetyCap(), -2.0);
    EXPECT_EQ(p->IdKontur(), 3);
    EXPECT_EQ(p->IdLayer(), 2);
    EXPECT_EQ(p->IdNetwork(), 0); // a negative network is none
    EXPECT_EQ(Pairs(p->Pix()), Pairs(kSquare));
    // Block is null in the row, so "к." is missing, while Structure "1" brings in "стр.1".
    EXPECT_EQ(p->GetCaption(), QStringLiteral("Лесная д.5 стр.1")); // entrance "0" left out
    EXPECT_TRUE(p->IsReady());

    // Without caption offsets in the row both become 0; the setting picks the subscriber number.
    ParamSet.ViewObj.PotrNameType = 2;
    // The name setting is changed before this load because loading is what builds the caption.
    ds.LoadPacket(packet(false));
    TOwned<TPotreb> q;
    LoadRow(*q, ds);
    EXPECT_EQ(q->GetxCap(), 0.0);
    EXPECT_EQ(q->GetyCap(), 0.0);
    EXPECT_EQ(q->GetCaption(), QStringLiteral("77"));
}

TEST_F(PotrebTest, ColoursByStateAndPaintMode)
{
    // The rows fix the order of precedence: editing, then black and white, then selection, then
    // the contour. The selected row uses contour 8 on purpose, to show that selection wins over
    // being outside. PrintSel together with opmPrint gives a selected consumer its plain colours.
    struct
    {
        const char* name;
        bool selected, allKonturs, printSel, inEdit;
        int kontur;
        TObjPaintMode mode;
        QRgb pen, brush;
    } cases[] = {
        {"own contour", false, false, false, false, 7, opmScreen, ColorToQColor(kBorder).rgb(),
            ColorToQColor(kBgnd).rgb()},
        {"outside the contour", false, false, false, false, 8, opmScreen, ColorToQColor(kOutBorder).rgb(),
            ColorToQColor(kOutBgnd).rgb()},
        {"all contours shown", false, true, false, false, 8, opmScreen, ColorToQColor(kBorder).rgb(),
            ColorToQColor(kBgnd).rgb()},
        {"selected", true, false, false, false, 8, opmScreen, ColorToQColor(kSelBorder).rgb(),
            ColorToQColor(kSelBgnd).rgb()},
        {"selected, printed without selection", true, false, true, false, 7, opmPrint, ColorToQColor(kBorder).rgb(),
            ColorToQColor(kBgnd).rgb()},
        {"black and white before selection", true, false, false, false, 7, opmPrintBW, ColorToQColor(kBwBorder).rgb(),
            ColorToQColor(kBwBgnd).rgb()},
        {"navigation: outline in the fill colour", false, false, false, false, 7, opmNavigation,
            ColorToQColor(kBgnd).rgb(), ColorToQColor(kBgnd).rgb()},
        // Being edited comes first: yellow in XOR over white gives blue.
        {"being edited", true, false, false, true, 7, opmPrintBW, qRgb(0, 0, 255), qRgb(0, 0, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParamSet.ViewAllKonturs = c.allKonturs;
        ParamSet.PrintOpt.PrintSel = c.printSel;
        TOwned<TPotreb> p;
        Square(p);
        p->SetIdKontur(c.kontur);
        p->SetIsSelected(c.selected);
        if (c.inEdit)
            p->SetInEdit(true);
        const QImage img = Painted(p.get(), c.mode);
        // The probes stay away from the corners: x 10 is the left side, (30, 30) the middle of the
        // square, and (5, 5) lies outside and must stay white.
        EXPECT_EQ(img.pixel(10, 30), c.pen); // left edge
        EXPECT_EQ(img.pixel(30, 30), c.brush); // inside
        EXPECT_EQ(img.pixel(5, 5), qRgb(255, 255, 255));
    }
    // The fixture does not reset these two settings, so it is done here. The loop uses only
    // EXPECT, so a failed case still gets this far.
    ParamSet.ViewAllKonturs = false;
    ParamSet.PrintOpt.PrintSel = false;
}

TEST_F(PotrebTest, NavigationLeavesOutMarksAndRouteFlag)
{
    TOwned<TPotreb> p;
    Square(p);
    p->SetIsVisibleVertex(true);
    p->SetOnWay(true);
    const QRect full = InkRect(Painted(p.get(), opmScreen));
    const QRect nav = InkRect(Painted(p.get(), opmNavigation));
    // QRect built from two points includes both, so this is the bare outline from 10 to 50. Ink
    // from a vertex mark or the flag would widen it.
    EXPECT_EQ(nav, QRect(QPoint(10, 10), QPoint(50, 50)));
    EXPECT_TRUE(full.contains(nav));
    EXPECT_LT(full.top(), nav.top()); // the route flag stands above the first point
}

TEST_F(PotrebTest, ResultWindowOnlyForASingleNetwork)
{
    TRecordingPassports passports;
    TOwned<TPotreb> p;
    p->SetId(31);
    // Id 0 means that no single network is active, and the request has to be dropped without
    // reaching the service.
    ActiveNetwork.Id = 0;
    p->GetHintInfo();
    EXPECT_TRUE(passports.Hints.empty());
    ActiveNetwork.Id = 4;
    p->GetHintInfo();
    p->GetHintInfo(); // several windows may be open
    EXPECT_EQ(passports.Hints, (std::vector<int> {31, 31}));

    // Without a registered service: a message, nothing else.
    RegisterService<IResultHints>(nullptr);
    TDialogRecorder boxes;
    p->GetHintInfo();
    EXPECT_EQ(boxes.Texts, QStringList {QStringLiteral("Это окно пока недоступно.")});
    // Puts the recorder back, so that the registration is as fHints made it when passports is
    // destroyed.
    RegisterService<IResultHints>(&passports);
}

TEST_F(PotrebTest, CopyAndPasteCarryShapeAndCaptionOffsets)
{
    TOwned<TPotreb> from;
    Square(from);
    from->SetxCap(12);
    from->SetyCap(-3);
    EditorState.SetObjType(obPotr);
    from->CopyObject();

    TOwned<TPotreb> to;
    // Differs from the square, so the paste is visible as a change of outline.
    const QList<TRealPoint> tri {{0, 0}, {5, 0}, {0, 5}};
    to->SetVertexArray(tri);
    to->PastObject();
    EXPECT_EQ(Pairs(to->Pix()), Pairs(kSquare));
    EXPECT_EQ(to->GetxCap(), 12.0);
    EXPECT_EQ(to->GetyCap(), -3.0);
    EXPECT_TRUE(to->CanPaint());

    // A line's shape is refused: the consumer keeps its shape, its caption place and its
    // place on the screen.
    TDialogRecorder boxes;
    TOwned<TPotreb> other;
    other->SetVertexArray(tri);
    other->SetxCap(1);
    // Only the type is changed; the clipboard still holds the square and the offsets 12 and -3. A
    // paste that went through by mistake would show as a changed outline or as an xCap of 12
    // instead of 1.
    ObjClipBoard.ObjType = obLine;
    other->PastObject();
    EXPECT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(Pairs(other->Pix()), Pairs(tri));
    EXPECT_EQ(other->GetxCap(), 1.0);
    EXPECT_TRUE(other->CanPaint());
}

TEST_F(PotrebTest, CutRefusalsLeaveTheOutline)
{
    TOwned<TPotreb> p;
    Square(p);
    p->SetId(5);
    EditorState.SetModeFlags(TEditModes {emEditor});
    p->SetInEdit(true);
    p->SetObjMode(omDevide);
    // Turned on so that the check after the failed cut can see the marks being switched off.
    p->SetIsVisibleVertex(true);

    // No to the question: nothing changes, the consumer stays in the split mode.
    TDialogRecorder boxes;
    // One scripted answer, used up by the first call. The second call gets past the question, as
    // its error message shows.
    boxes.Script = {TDialogAnswer::No()};
    // This line runs across the whole square and could cut it, so only the answer No keeps the
    // consumer as it is.
    p->Devide(20, 0, 20, 80, 10, 10);
    EXPECT_EQ(boxes.Texts, QStringList {QStringLiteral("Деление потребителя. Продолжить?")});
    EXPECT_TRUE(p->InEdit());
    EXPECT_EQ(p->ObjMode(), omDevide);
    EXPECT_EQ(Services.EditsEnded, 0);

    // A line ending inside crosses once: the message, the outline kept, the edit ended.
    boxes.Texts.clear();
    p->Devide(20, -10, 20, 15, 10, 10); // (20, -10)-(20, 15) in the consumer's own units
    EXPECT_EQ(boxes.Texts,
        QStringList(
            {QStringLiteral("Деление потребителя. Продолжить?"), QStringLiteral("Ошибка при резке потребителя!")}));
    EXPECT_EQ(Pairs(p->Pix()), Pairs(kSquare));
    // Unlike the answer No, a failed cut closes the edit: the edit state and the vertex marks go,
    // and the palette is told once.
    EXPECT_FALSE(p->InEdit());
    EXPECT_FALSE(p->IsVisibleVertex());
    EXPECT_TRUE(p->CanPaint());
    EXPECT_EQ(Services.EditsEnded, 1);
}

} // namespace
