// Sources on offscreen images: each kind's defaults, the brush and pen by state, contour, view
// modes and paint mode, the XOR outline, the area a source invalidates, the right-button source
// menu against the result window, the result windows of the kinds, the network command without
// a single network, and the object side of the source menu.

#include "DialogRecorder.h"
#include "ObjectFixtureKit.h"

#include "schemdefs/PassportServices.h"
#include "scheme/objects/Sources.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QPainterPath>

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Passed to SetElementColours in SetUp, before a test creates a source, because
// EachKindTakesItsDefaults expects a new object to carry the table colours already.
const QString kElement = QStringLiteral("Источники");

// Colours that a view mode gives a source in place of the table's.
const TColor kModeBorder = RGBToColor(120, 0, 120);
// Both mode colours have to differ from the table colours; otherwise a case expecting a source's
// own colour would also pass when the table colour was used.
const TColor kModeBgnd = RGBToColor(255, 128, 0);

// Stands in for two services at once. The passport side refuses by returning false, while the
// result-window side records its calls instead of opening a window.
class TFakePassports : public IPassportService, public IResultHints
{
public:
    // The service slot holds a plain pointer to this object, so the destructor has to put null
    // back; otherwise later code would reach a destroyed fixture member.
    TFakePassports() { RegisterService<IPassportService>(this); }
    ~TFakePassports() override { RegisterService<IPassportService>(nullptr); }
    bool ShowElementPassport(TElemPassport&) override { return false; }
    // Calls are kept in order and with repeats, since the tests compare the whole list: two calls
    // for id 1 must give two entries.
    void ShowSourceHint(TSourceHint kind, int id) override { Hints.push_back({kind, id}); }
    std::vector<std::pair<TSourceHint, int>> Hints;
    // Declared after Hints, so it is constructed later and destroyed earlier than the list that
    // ShowSourceHint writes to.
    TServiceRegistration<IResultHints> fHints {this};
};

// A scheme window that records the source menus it was asked to open.
class TMenuWindow : public TFakeWindow
{
public:
    using TFakeWindow::TFakeWindow;
    struct TMenu
    {
        int arrayId, tip;
        bool networkItems;
    };
    // Opens nothing and returns at once, so a test can go on to compare the arguments with the
    // source's own array index and code.
    void PopupIstokMenu(int arrayId, int tip, bool networkItems) override
    {
        Menus.push_back({arrayId, tip, networkItems});
    }
    std::vector<TMenu> Menus;
};

// Lets unique_ptr release a scheme object through KillMe instead of delete, as these objects are
// ended in the tests; TXorReservuar, for one, has a protected destructor.
struct TKill
{
    void operator()(TSchemObject* o) const { o->KillMe(); }
};
using TIstokPtr = std::unique_ptr<TIstok, TKill>;

// A reservoir whose rubber-band painting a test switches on.
class TXorReservuar : public TReservuar
{
public:
    // The flag is not public in the base class, so this subclass exposes it; the test can then
    // paint a rubber band without going through a drag.
    void SetXor(bool v) { fXorPaint = v; }

protected:
    ~TXorReservuar() override = default;
};

// Arrays that find objects by kind and index.
class TIndexedServices : public TFakeServices
{
public:
    // The index is compared with the object's own ArrayId, not with its position in Loaded. A pump
    // station third in the list with ArrayId 1 is found by index 1. The first match wins, and no
    // match gives null.
    TSchemObject* ObjectAt(TObjType type, int index) override
    {
        for (TSchemObject* o : Loaded)
            if (o->ObjType() == type && o->ArrayId() == index)
                return o;
        return nullptr;
    }
    // Counts calls so that a test can prove a refused command stopped before it touched the
    // selection.
    void UnSelectAll() override { ++Unselects; }
    int Unselects = 0;
};

// TObjectTest supplies the window and services built from the two fakes above. Passports is a
// member of this class, so it is registered before SetUp runs and goes away after TearDown.
class TSourcesTest : public TObjectTest<TMenuWindow, TIndexedServices>
{
protected:
    void SetUp() override
    {
        TObjectTest<TMenuWindow, TIndexedServices>::SetUp();
        // The active source and the view modes are globals that outlive a test, so they are set
        // here and put back in TearDown.
        ActiveIstok = {};
        // The value 1 is what the paint table below treats as no view mode being on; its cases
        // switch a mode on with 2, 3 or 4.
        PotrViewModes = 1;
        IstViewModes = 1;
        SetElementColours(Look, kElement);
        // TFakeAppearance hands out a default-constructed font for a type that has no entry, so
        // the four source kinds get a real one for their captions.
        for (TObjType t : {obKotel, obCTP, obPNS, obReservuar})
            Look.Fonts[t] = TObjFont {12, 12, QStringLiteral("DejaVu Sans"), {}, true};
    }
    void TearDown() override
    {
        TObjectTest<TMenuWindow, TIndexedServices>::TearDown();
        ActiveIstok = {};
        ResetViewModes();
        // The paint table switches these two flags on in some cases; left on, they would change
        // brushes and pens in tests that run later.
        ParamSet.PrintOpt.PrintSel = false;
        ParamSet.ViewAllKonturs = false;
    }

    // A 40 x 30 rectangle with its origin at (xo, yo).
    static void Shape(TIstok* o, float xo, float yo, int kontur = 7)
    {
        o->SetXo(xo);
        o->SetYo(yo);
        o->SetIdKontur(kontur);
        // Vertices are relative to the origin: with the origin at (10, 10) the corners are (10,
        // 10), (50, 10), (50, 40) and (10, 40).
        o->SetVertexArray({{0, 0}, {40, 0}, {40, 30}, {0, 30}});
        o->SetIsReady(true);
    }

    // The caller owns the result and must end it with KillMe or wrap it in TIstokPtr. A type not
    // listed gives a reservoir, so a new kind needs its own case here.
    static TIstok* Make(TObjType t)
    {
        switch (t) {
        case obKotel:
            return new TKotel;
        case obCTP:
            return new TCTP;
        case obPNS:
            return new TPNS;
        default:
            return new TReservuar;
        }
    }

    TFakePassports Passports;
};

TEST_F(TSourcesTest, EachKindTakesItsDefaults)
{
    // Network and contour are set before the objects are made because the constructors read them:
    // pump station and reservoir take network 5, boiler house and CTP keep 0, and all four take
    // contour 3.
    ActiveNetwork.Id = 5;
    ActiveKontur.Id = 3;
    struct
    {
        TObjType type;
        quint8 kind;
        int network, tip, passport;
    } cases[] = {
        {obKotel, 1, 0, 71, 701},
        {obCTP, 2, 0, 72, 702},
        {obPNS, 3, 5, 73, 703},
        {obReservuar, 4, 5, 74, 704},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ObjTypeCaption(c.type).toStdString());
        // Held as a raw pointer up to the KillMe at the end of the loop. The checks are EXPECT,
        // not ASSERT, so a failure does not leave the loop before that call.
        TIstok* o = Make(c.type);
        EXPECT_EQ(o->ObjType(), c.type);
        EXPECT_EQ(o->IstokType(), c.kind);
        EXPECT_EQ(o->IdNetwork(), c.network);
        EXPECT_EQ(o->SourceTip(), c.tip);
        EXPECT_EQ(o->GetTip(), c.tip);
        EXPECT_EQ(o->PassportCode(), c.passport);
        EXPECT_EQ(o->IdKontur(), 3);
        EXPECT_EQ(o->Id(), -1);
        EXPECT_EQ(o->GetxCap(), 0.0);
        EXPECT_EQ(o->GetyCap(), -5.0);
        EXPECT_TRUE(o->IsPolygon());
        EXPECT_EQ(o->FillType(), Qt::SolidPattern);
        EXPECT_EQ(o->ColBorder(), kBorder);
        EXPECT_EQ(o->ColBgnd(), kBgnd);
        EXPECT_EQ(o->ColEditBorder(), kEditBorder);
        EXPECT_EQ(o->ColEditBgnd(), kEditBgnd);
        o->KillMe();
    }
}

// The cases pin down which rule wins. The edit fill beats black-and-white print, which beats
// selection, and after these come contour and view modes. Brush and pen are decided separately: an
// edited, selected boiler house has the edit fill but the selection border. A hatch takes a border
// colour as its brush, not a fill colour.
TEST_F(TSourcesTest, BrushAndPenByStateContourViewModesAndPaintMode)
{
    struct TCase
    {
        // Cases are filled by position, so the field order must not change. Trailing fields may be
        // left out, which is why solid cases name no style.
        const char* name;
        TObjType type;
        TObjPaintMode mode = opmScreen;
        bool inKontur = true;
        bool viewAll = false;
        bool selected = false;
        bool printSel = false;
        bool inEdit = false;
        bool hatched = false;
        bool active = false;
        quint32 potrModes = 1;
        quint8 istModes = 1;
        TColor brush = 0;
        TColor pen = 0;
        Qt::BrushStyle style = Qt::SolidPattern;
    };
    // Each source has its own colours set by a view mode, so that the table's colours show
    // where a rule asks for them.
    const TCase cases[] = {
        {"edit fill, own pen", obKotel, opmScreen, true, false, true, false, true, false, false, 1, 1, kEditBgnd,
            kSelBorder},
        {"bw solid over selection", obKotel, opmPrintBW, true, false, true, false, false, false, false, 1, 1, kBwBgnd,
            kBwBorder},
        {"edit fill even in bw print", obKotel, opmPrintBW, true, false, false, false, true, false, false, 1, 1,
            kEditBgnd, kBwBorder},
        {"bw hatch", obPNS, opmPrintBW, false, false, false, false, false, true, false, 1, 1, kBwBorder, kBwBorder,
            Qt::BDiagPattern},
        {"inside selected", obKotel, opmScreen, true, false, true, false, false, false, false, 1, 1, kSelBgnd,
            kSelBorder},
        {"printed selection left out", obKotel, opmPrint, true, false, true, true, false, false, false, 1, 1, kModeBgnd,
            kModeBorder},
        {"ctp inside, no modes: table fill", obCTP, opmScreen, true, false, false, false, false, false, false, 1, 1,
            kBgnd, kBorder},
        {"ctp inside, a source mode: own fill", obCTP, opmScreen, true, false, false, false, false, false, false, 1, 4,
            kModeBgnd, kBorder},
        {"ctp inside, a consumer mode: own fill", obCTP, opmScreen, true, false, false, false, false, false, false, 2,
            1, kModeBgnd, kBorder},
        {"pns inside hatched", obPNS, opmScreen, true, false, false, false, false, true, false, 1, 1, kModeBorder,
            kModeBorder, Qt::BDiagPattern},
        {"boiler inside", obKotel, opmScreen, true, false, false, false, false, false, false, 1, 1, kModeBgnd,
            kModeBorder},
        {"all contours count as inside for the brush only", obCTP, opmScreen, false, true, false, false, false, false,
            false, 1, 1, kBgnd, kModeBorder},
        {"outside selected", obReservuar, opmScreen, false, false, true, false, false, false, false, 1, 1, kSelBgnd,
            kSelBorder},
        {"ctp outside, no modes", obCTP, opmScreen, false, false, false, false, false, false, false, 1, 1, kOutBgnd,
            kModeBorder},
        {"ctp outside, modes on", obCTP, opmScreen, false, false, false, false, false, false, false, 3, 1, kModeBgnd,
            kModeBorder},
        {"pns outside hatched", obPNS, opmScreen, false, false, false, false, false, true, false, 1, 1, kOutBorder,
            kModeBorder, Qt::BDiagPattern},
        {"outside", obKotel, opmScreen, false, false, false, false, false, false, false, 1, 1, kOutBgnd, kModeBorder},
        {"active source outside keeps the table border", obKotel, opmScreen, false, false, false, false, false, false,
            true, 1, 1, kOutBgnd, kBorder},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TIstokPtr o(Make(c.type));
        // Contour 7 counts as inside and 8 as outside, as the expected colours of the cases show.
        Shape(o.get(), 10, 10, c.inKontur ? 7 : 8);
        o->SetId(40);
        // Gives the source its own border and fill. The edit cases still expect kEditBgnd, so the
        // two -1 arguments must leave the edit fill as it was.
        o->UpdateColors(kModeBorder, kModeBgnd, -1, -1);
        o->SetIsSelected(c.selected);
        if (c.inEdit)
            o->SetInEdit(true);
        o->SetFillType(c.hatched ? Qt::BDiagPattern : Qt::SolidPattern);
        // The source has id 40, so 40 makes it the active one and 41 makes some other source
        // active.
        ActiveIstok.Id = c.active ? 40 : 41;
        // These globals are assigned for each case, also when the value is the default, so nothing
        // carries over from the case before.
        ParamSet.ViewAllKonturs = c.viewAll;
        ParamSet.PrintOpt.PrintSel = c.printSel;
        PotrViewModes = c.potrModes;
        IstViewModes = c.istModes;

        // The chosen style is checked before painting, so a failure tells a wrong rule from wrong
        // drawing.
        const TIstok::TPaintStyle st = o->PaintStyle(c.mode);
        EXPECT_EQ(st.Brush, c.brush);
        EXPECT_EQ(st.Pen, c.pen);
        EXPECT_EQ(st.Style, c.style);

        // On the image: the outline in the pen, a solid inside in the brush.
        QImage img(300, 200, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        EXPECT_TRUE(o->Paint(p, 1.0f, 0, 0, TIntRect {0, 0, 300, 200}, c.mode));
        // The painter must be finished before the pixels are read.
        p.end();
        // (30, 10) lies on the top edge, which runs from x = 10 to x = 50.
        EXPECT_EQ(img.pixel(30, 10), ColorToQColor(c.pen).rgb());
        // (30, 25) is the centre of the rectangle. A hatch may miss any single pixel, so its
        // colour is sought in the area x 12 to 47, y 12 to 37, which stays inside the outline and
        // cannot pick up the pen.
        if (c.style == Qt::SolidPattern)
            EXPECT_EQ(img.pixel(30, 25), ColorToQColor(c.brush).rgb());
        else
            EXPECT_TRUE(InkColours(img.copy(12, 12, 36, 26)).contains(ColorToQColor(c.brush).rgb()));
    }
}

TEST_F(TSourcesTest, PaintPlacesTheOutlineAndXorPaintingUndoesItself)
{
    TOwned<TKotel> o;
    Shape(o.get(), 10, 10);
    ActiveNetwork.Id = 3; // a boiler house shows whatever the network

    QImage img(300, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        // Zoom 2 with the view scrolled by (5, 5): (10, 10)..(50, 40) lands at (15, 15)..(95, 75).
        EXPECT_TRUE(o->Paint(p, 2.0f, 5, 5, TIntRect {0, 0, 300, 200}, opmScreen));
    }
    // Both corners are inclusive, as in InkRect. Left and top are 10 * 2 - 5 = 15, right is 50 * 2
    // - 5 = 95 and bottom 40 * 2 - 5 = 75.
    EXPECT_EQ(InkRect(img), QRect(QPoint(15, 15), QPoint(95, 75)));

    // A hidden layer paints nothing.
    Services.HiddenLayers = {o->IdLayer()};
    QImage none(300, 200, QImage::Format_RGB32);
    none.fill(Qt::white);
    {
        QPainter p(&none);
        EXPECT_FALSE(o->Paint(p, 1.0f, 0, 0, TIntRect {0, 0, 300, 200}, opmScreen));
    }
    EXPECT_TRUE(InkRect(none).isNull());
    // Shown again before the band is painted, since a layer still hidden could suppress it too.
    Services.HiddenLayers.clear();

    // The rubber band: yellow in XOR, gone after the second paint.
    TOwned<TXorReservuar> band;
    Shape(band.get(), 10, 10);
    band->SetXor(true);
    QImage base(300, 200, QImage::Format_RGB32);
    base.fill(QColor(40, 40, 40));
    // The copy shares its pixels with base until the painter detaches it, so base keeps the plain
    // grey for the final comparison.
    QImage xored = base;
    QPainter p(&xored);
    EXPECT_TRUE(band->Paint(p, 1.0f, 0, 0, TIntRect {0, 0, 300, 200}, opmScreen));
    // Yellow is (255, 255, 0), so over grey 40 the result is (215, 215, 40).
    EXPECT_EQ(xored.pixel(30, 25), QColor(255 ^ 40, 255 ^ 40, 0 ^ 40).rgb());
    // XOR with the same colour twice restores a pixel, but only if both paints cover exactly the
    // same pixels; comparing whole images checks that.
    band->Paint(p, 1.0f, 0, 0, TIntRect {0, 0, 300, 200}, opmScreen);
    p.end();
    EXPECT_EQ(xored, base);
}

TEST_F(TSourcesTest, InvalidatesItsOutlineVertexMarksAndCaption)
{
    TOwned<TReservuar> o;
    Shape(o.get(), 100, 50);
    Win.ScalePct = 200;
    Win.Horz = 100;
    Win.Vert = 40;
    // Joins the recorded rectangles into one region and empties the record, so the next call sees
    // just what was invalidated since. The erase flag is dropped here.
    auto invalidated = [&] {
        QRegion r;
        for (const auto& [rect, erase] : Win.Invalidated)
            r += rect.ToQRect();
        Win.Invalidated.clear();
        return r;
    };

    o->InvalidateOnForm(&Win);
    const QRegion plain = invalidated();
    // The outline (100, 50)..(140, 80) at 200 % scrolled by (100, 40) is (100, 60)..(180, 120).
    EXPECT_TRUE(plain.contains(QPoint(140, 90)));
    EXPECT_TRUE(plain.contains(QPoint(100, 60)));
    EXPECT_TRUE(plain.contains(QPoint(180, 120)));
    // Five pixels beyond the far corner must stay out, so the outline may be widened a little but
    // not by that much.
    EXPECT_FALSE(plain.contains(QPoint(185, 125)));
    EXPECT_FALSE(plain.contains(QPoint(90, 50)));
    EXPECT_TRUE(plain.boundingRect().contains(QRect(QPoint(100, 60), QPoint(180, 120))));

    // Vertex marks: a square of half-size 2 around each vertex; a caption adds its area.
    o->SetIsVisibleVertex(true);
    o->InvalidateOnForm(&Win);
    // Copied because invalidated() empties the window's list, and the count is needed again for
    // the caption check.
    const auto marks = Win.Invalidated;
    // The first vertex lands at (100 * 2 - 100, 50 * 2 - 40) = (100, 60), so its mark spans 98 to
    // 102 and 58 to 62. The erase flag must be set as well.
    EXPECT_TRUE(std::count_if(marks.begin(), marks.end(), [](const auto& e) {
        return e.first == TIntRect {98, 58, 102, 62} && e.second;
    }) == 1);
    EXPECT_TRUE(std::count_if(marks.begin(), marks.end(), [](const auto& e) {
        return e.first == TIntRect {178, 118, 182, 122};
    }) == 1);
    const QRegion withMarks = invalidated();
    // Marks may only add to the area: what was invalidated without them must still be covered in
    // full.
    EXPECT_EQ(withMarks.intersected(plain), plain);
    o->SetCaption(QStringLiteral("РЧВ-1"));
    o->InvalidateOnForm(&Win);
    const size_t withCaption = Win.Invalidated.size();
    EXPECT_GT(withCaption, marks.size());
    // Called just to empty the record before the last check.
    invalidated();

    // Fewer than three vertices invalidate no outline.
    o->SetVertexArray({{0, 0}, {40, 0}});
    // Marks and caption are switched off so that nothing but the outline could still invalidate
    // anything.
    o->SetIsVisibleVertex(false);
    o->SetCaption(QString());
    o->InvalidateOnForm(&Win);
    EXPECT_TRUE(invalidated().isEmpty());
}

TEST_F(TSourcesTest, RightPressOpensTheSourceMenuOrTheResultWindow)
{
    ActiveNetwork.Base = 0;
    struct TCase
    {
        const char* name;
        TObjType type;
        TEditModes modes;
        int network;
        int curIndex; // the editor's current object
        bool menu;
        bool networkItems;
        size_t hints;
    } cases[] = {
        {"boiler, single network", obKotel, {emInfo}, 4, -1, true, true, 0},
        {"ctp, all networks", obCTP, {emInfo}, 0, -1, true, false, 0},
        {"reservoir", obReservuar, {emInfo}, 4, -1, true, true, 0},
        {"pump station: no menu, and no result window", obPNS, {emInfo}, 4, -1, false, false, 0},
        {"selection mode: the result window", obKotel, {emInfo, emSelect}, 4, -1, false, false, 1},
        {"a current object: the result window", obKotel, {emInfo}, 4, 0, false, false, 1},
        {"editor: nothing", obKotel, {emEditor}, 4, -1, false, false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TIstokPtr o(Make(c.type));
        Shape(o.get(), 10, 10);
        o->SetId(12);
        o->SetArrayId(3);
        ActiveNetwork.Id = c.network;
        EditorState.SetModeFlags(c.modes);
        // Index 0 is a real current object, so -1 stands for none and leaves the editor state
        // alone.
        if (c.curIndex >= 0) {
            EditorState.SetObjType(obTKam);
            EditorState.SetCurIndex(c.curIndex);
        }
        Win.Menus.clear();
        Passports.Hints.clear();
        TObjMessage m {TMouseMsg::RButtonDown, MK_RBUTTON, 20, 20};
        o->DoRButtonDown(&Win, m);
        // The result is 1 in all the cases, including those where neither a menu nor a result
        // window opens.
        EXPECT_EQ(m.Result, 1);
        // ASSERT, because the checks below read Menus[0].
        ASSERT_EQ(Win.Menus.size(), c.menu ? 1u : 0u);
        if (c.menu) {
            // Opening the menu also clears the message kind, so code that handles the message
            // afterwards no longer sees a right press.
            EXPECT_EQ(m.Msg, TMouseMsg::Null);
            EXPECT_EQ(Win.Menus[0].arrayId, 3);
            EXPECT_EQ(Win.Menus[0].tip, o->SourceTip());
            EXPECT_EQ(Win.Menus[0].networkItems, c.networkItems);
        }
        EXPECT_EQ(Passports.Hints.size(), c.hints);
        // Drops the mode flags and current object of this case, which would otherwise decide the
        // outcome of the next one.
        EditorState.Init();
    }
}

TEST_F(TSourcesTest, ResultWindowsOfTheKinds)
{
    TOwned<TKotel> kotel;
    TOwned<TCTP> ctp;
    TOwned<TPNS> pns;
    TOwned<TReservuar> rez;
    kotel->SetId(1);
    ctp->SetId(2);
    pns->SetId(3);
    rez->SetId(4);
    using H = std::vector<std::pair<TSourceHint, int>>;

    for (int base : {0, 1, 2, 3}) {
        ActiveNetwork.Base = base;
        kotel->GetHintInfo();
        pns->GetHintInfo();
        rez->GetHintInfo();
    }
    // Over four bases the boiler house answers twice, while the pump station (id 3) and reservoir
    // (id 4) never do.
    EXPECT_EQ(Passports.Hints, H({{TSourceHint::Istok, 1}, {TSourceHint::Istok, 1}}));

    Passports.Hints.clear();
    ctp->GetHintInfo();
    // A CTP shows the source window only when both id and kind match the active source. With id 2
    // but the boiler kind it falls back to the CTP window.
    ActiveIstok = {2, QStringLiteral("ЦТП-2"), obCTP};
    ctp->GetHintInfo();
    ActiveIstok = {2, QStringLiteral("Котельная"), obKotel}; // another kind with that id
    ctp->GetHintInfo();
    EXPECT_EQ(Passports.Hints, H({{TSourceHint::CTP, 2}, {TSourceHint::Istok, 2}, {TSourceHint::CTP, 2}}));
}

TEST_F(TSourcesTest, NetworkCommandNeedsASingleNetwork)
{
    TDialogRecorder boxes;
    TOwned<TKotel> o;
    o->SetId(9);
    for (int network : {0, -1}) {
        ActiveNetwork.Id = network;
        o->ShowNet(); // no data module is needed to refuse
    }
    // One message per refused call: 0 and -1 both fail to name a single network.
    EXPECT_EQ(boxes.Texts, QStringList(2, QStringLiteral("Не выбран активный слой сетей!")));
    // The refusal has to come before the command clears the selection.
    EXPECT_EQ(Services.Unselects, 0);
}

TEST_F(TSourcesTest, SourceMenuFindsItsSourceByCodeAndIndex)
{
    TOwned<TKotel> kotel;
    TOwned<TCTP> ctp;
    TOwned<TPNS> pns;
    // Boiler house and CTP share index 0, so the menu code alone must tell them apart.
    kotel->SetArrayId(0);
    ctp->SetArrayId(0);
    pns->SetArrayId(1);
    kotel->SetId(10);
    ctp->SetId(11);
    pns->SetId(12);
    Services.Loaded = {kotel.get(), ctp.get(), pns.get()};

    EXPECT_EQ(IstokOfMenu(71, 0), kotel.get());
    EXPECT_EQ(IstokOfMenu(72, 0), ctp.get());
    EXPECT_EQ(IstokOfMenu(73, 1), pns.get());
    // The pump station sits at index 1, so the right code with the wrong index finds nothing.
    EXPECT_EQ(IstokOfMenu(73, 0), nullptr);
    EXPECT_EQ(IstokOfMenu(102, 0), nullptr); // the treatment facility's menu is not a source's
    EXPECT_EQ(IstokOfMenu(70, 0), nullptr);

    // Results: only boiler houses and CTPs, only with a single network.
    ActiveNetwork.Base = 0;
    ActiveNetwork.Id = 0;
    // Refused because no single network is active; the same call succeeds below with network 2.
    IstokMenuResults(71, 0);
    ActiveNetwork.Id = 2;
    IstokMenuResults(73, 1);
    IstokMenuResults(72, 0);
    IstokMenuResults(71, 0);
    using H = std::vector<std::pair<TSourceHint, int>>;
    // The order follows the calls: CTP first, then boiler house. The refused call and the pump
    // station leave no entry.
    EXPECT_EQ(Passports.Hints, H({{TSourceHint::CTP, 11}, {TSourceHint::Istok, 10}}));

    // The network item reaches the source's own command; an unknown code reaches nothing.
    TDialogRecorder boxes;
    ActiveNetwork.Id = 0;
    // Code 74 belongs to reservoirs and none is loaded, so the lookup fails before the network
    // check could show its message.
    IstokMenuShowNet(74, 0);
    EXPECT_TRUE(boxes.Texts.isEmpty());
    // With network 0 the command refuses, and that message proves the call reached the pump
    // station.
    IstokMenuShowNet(73, 1);
    EXPECT_EQ(boxes.Texts, QStringList({QStringLiteral("Не выбран активный слой сетей!")}));
}

} // namespace
