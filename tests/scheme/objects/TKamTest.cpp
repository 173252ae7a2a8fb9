// Heat chambers and nodes on offscreen images: colours by state and paint mode, the shapes and
// signs of chamber types, the boxes and sizes, hits, captions under the view setting, and the
// result window request.

#include "DialogRecorder.h"
#include "ObjectFixtureKit.h"

#include "schemdefs/PassportServices.h"
#include "scheme/objects/TKam.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <gtest/gtest.h>

namespace {

// SetUp files the test colours under this element name.
const QString kElement = QStringLiteral("Тепловые камеры и узлы");

// A fill other than zero, because zero means the chamber type has no colour of its own:
// GetBgndColor then falls back to kBgnd.
const TColor kTypeFill = RGBToColor(250, 100, 100);

// Stands in for the windows layer and records calls in the order they come. It registers itself as
// the passport service when built and leaves none registered when destroyed, so it must live as
// long as the calls under test. The result hints go through a registration of their own in fHints,
// which is the last member: it is set up after the recording vectors and goes before them.
class TFakePassports : public IPassportService, public IResultHints
{
public:
    TFakePassports() { RegisterService<IPassportService>(this); }
    ~TFakePassports() override { RegisterService<IPassportService>(nullptr); }
    bool ShowElementPassport(TElemPassport& p) override
    {
        Shown.push_back(p);
        return true;
    }
    void ShowTkUzHint(int id, const QString& caption) override { Hints.push_back({id, caption}); }
    std::vector<TElemPassport> Shown;
    std::vector<std::pair<int, QString>> Hints;
    TServiceRegistration<IResultHints> fHints {this};
};

class TKamTest : public TObjectTest<>
{
protected:
    void SetUp() override
    {
        TObjectTest<>::SetUp();
        // ParamSet is global and outlives a test, so the caption setting is put back both here and
        // in TearDown.
        ParamSet.ViewObj.TkUzCap = false;
        SetElementColours(Look, kElement);
        for (TObjType t : {obTKam, obUsel})
            Look.Fonts[t] = TObjFont {12, 12, QStringLiteral("DejaVu Sans"), {}, true};
    }
    void TearDown() override
    {
        TObjectTest<>::TearDown();
        ParamSet.ViewObj.TkUzCap = false;
    }
};

TEST_F(TKamTest, NewObjectsTakeTheirKindsDefaults)
{
    // The network is set before the objects are built, since the constructor takes it: the node
    // gets 5 while the chamber stays at 0.
    ActiveNetwork.Id = 5;
    TOwned<TTKam> kam;
    TOwned<TUsel> usel;
    EXPECT_EQ(kam->ObjType(), obTKam);
    EXPECT_EQ(kam->IdNetwork(), 0); // a chamber belongs to no network
    EXPECT_EQ(kam->Width(), 10);
    EXPECT_EQ(kam->Height(), 10);
    EXPECT_EQ(kam->Sign(), QStringLiteral("ТК"));
    EXPECT_EQ(kam->FillColor(), 0);
    EXPECT_EQ(kam->Geom(), TTKam::geomRect);
    EXPECT_EQ(kam->ColBorder(), kBorder);
    EXPECT_EQ(kam->ColEditBgnd(), kEditBgnd);
    EXPECT_EQ(usel->ObjType(), obUsel);
    EXPECT_EQ(usel->IdNetwork(), 5);
    EXPECT_EQ(usel->Width(), 7);
    EXPECT_EQ(usel->Height(), 7);
    EXPECT_EQ(usel->ColBgnd(), kBgnd);
}

TEST_F(TKamTest, ColoursByStateAndPaintMode)
{
    // The rows run by precedence: black-and-white print beats edit, edit beats selection,
    // selection beats the contour, and the type's fill shows only when none of them applies. Rows
    // that should ignore a weaker state switch that state on as well.
    struct TCase
    {
        const char* name;
        TObjPaintMode mode;
        // printSel true suppresses the selection colours in print: the same selected object has
        // kSelBorder with false and the plain kBorder with true.
        bool inEdit, selected, printSel, inKontur, viewAll;
        TColor fill; // the chamber type's fill colour
        // Both kinds share the pen, but only the chamber has a type fill, so the node needs a
        // brush column of its own.
        TColor pen, brush, uselBrush;
    } cases[] = {
        {"bw print wins", opmPrintBW, true, true, false, true, false, kTypeFill, kBwBorder, kBwBgnd, kBwBgnd},
        {"edit", opmScreen, true, true, false, true, false, 0, kEditBorder, kEditBgnd, kEditBgnd},
        {"selected", opmScreen, false, true, false, false, false, 0, kSelBorder, kSelBgnd, kSelBgnd},
        {"selected in print", opmPrint, false, true, false, true, false, 0, kSelBorder, kSelBgnd, kSelBgnd},
        {"selection not printed", opmPrint, false, true, true, true, false, 0, kBorder, kBgnd, kBgnd},
        {"own contour", opmScreen, false, false, false, true, false, 0, kBorder, kBgnd, kBgnd},
        {"type fill", opmScreen, false, false, false, true, false, kTypeFill, kBorder, kTypeFill, kBgnd},
        {"all contours", opmScreen, false, false, false, false, true, kTypeFill, kBorder, kTypeFill, kBgnd},
        {"out of contour", opmScreen, false, false, false, false, false, kTypeFill, kOutBorder, kOutBgnd, kOutBgnd},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both global options are written in each round, so no row inherits them from the row
        // before.
        ParamSet.PrintOpt.PrintSel = c.printSel;
        ParamSet.ViewAllKonturs = c.viewAll;
        TOwned<TTKam> kam;
        TOwned<TUsel> usel;
        kam->SetSign(QString()); // the sign's anti-aliased ink would add colours
        kam->SetFillColor(c.fill);
        // Contour 7 counts as the one being worked on and 8 as a foreign one, which viewAll then
        // brings back to the normal colours.
        Place(kam.get(), 10, 10, c.inKontur ? 7 : 8);
        Place(usel.get(), 10, 10, c.inKontur ? 7 : 8);
        for (TSchemObject* o : {static_cast<TSchemObject*>(kam.get()), static_cast<TSchemObject*>(usel.get())}) {
            o->SetInEdit(c.inEdit);
            o->SetIsSelected(c.selected);
        }
        // At scale 3 the origin 10 falls on pixel 30 and the chamber's 10 units cover pixels 30 to
        // 59, so (45, 45) is well inside.
        const QImage k = Painted(kam.get(), 3.0f, c.mode);
        EXPECT_EQ(k.pixel(30, 30), ColorToQColor(c.pen).rgb()); // the border's corner
        EXPECT_EQ(k.pixel(45, 45), ColorToQColor(c.brush).rgb()); // the inside
        const QImage u = Painted(usel.get(), 3.0f, c.mode);
        // The node's border colour is looked for in the whole picture, not at a fixed pixel. Its 7
        // units cover 30 to 50, which puts (40, 40) in the middle.
        EXPECT_TRUE(InkColours(u).contains(ColorToQColor(c.pen).rgb()));
        EXPECT_EQ(u.pixel(40, 40), ColorToQColor(c.uselBrush).rgb());
        // GetBgndColor knows nothing of the states: it gives the type's fill or kBgnd even for a
        // chamber in edit or out of the contour.
        EXPECT_EQ(kam->GetBgndColor(), c.fill != 0 ? c.fill : kBgnd);
    }
}

TEST_F(TKamTest, BoxesFollowTheOriginSizeAndScroll)
{
    TOwned<TTKam> kam;
    Place(kam.get(), 10, 20);
    kam->SetGeom(TTKam::geomRect);
    kam->SetSign(QString());
    kam->SetWidth(12);
    kam->SetHeight(12);
    // Left rnd(20) - 5, top rnd(40) - 7; right rnd(44) - 5, bottom rnd(64) - 7, both exclusive.
    EXPECT_EQ(InkRect(Painted(kam.get(), 2.0f, opmScreen, 5, 7)), QRect(QPoint(15, 33), QPoint(38, 56)));

    // The node rounds its width on its own, where the chamber rounds the position of its far edge.
    // Here 7 * 1.5 = 10.5 becomes 10 pixels, so columns 10 to 19 are inked.
    TOwned<TUsel> usel;
    Place(usel.get(), 10, 20);
    // Left rnd(15 - 5), top rnd(30 - 7); width rnd(10.5) = 10 (halves to even).
    EXPECT_EQ(InkRect(Painted(usel.get(), 1.5f, opmScreen, 5, 7)), QRect(QPoint(10, 23), QPoint(19, 32)));
}

TEST_F(TKamTest, ShapeAndSignByType)
{
    TOwned<TTKam> kam;
    Place(kam.get(), 10, 10);
    kam->SetSign(QString());
    kam->SetGeom(TTKam::geomRect);
    QImage rect = Painted(kam.get(), 3.0f);
    EXPECT_EQ(rect.pixel(30, 30), ColorToQColor(kBorder).rgb());
    kam->SetGeom(TTKam::geomEllipse);
    QImage ellipse = Painted(kam.get(), 3.0f);
    EXPECT_EQ(ellipse.pixel(30, 30), qRgb(255, 255, 255)); // the corner stays clear
    EXPECT_EQ(ellipse.pixel(45, 45), ColorToQColor(kBgnd).rgb());
    // 7 is neither the rectangle nor the ellipse, so no box is drawn and, with an empty sign, the
    // picture stays blank. This lets the next checks see the sign alone.
    kam->SetGeom(7);
    EXPECT_TRUE(InkRect(Painted(kam.get(), 3.0f)).isNull());

    // Any other shape still draws the sign, inside the box, above the scale 0.8 only.
    kam->SetSign(QStringLiteral(" Ш "));
    const QRect sign = InkRect(Painted(kam.get(), 3.0f));
    ASSERT_FALSE(sign.isNull());
    // The box covers pixels 30 to 59, so the sign must keep at least one pixel away from each
    // edge.
    EXPECT_TRUE(QRect(QPoint(31, 31), QPoint(58, 58)).contains(sign));
    EXPECT_TRUE(InkRect(Painted(kam.get(), 0.8f)).isNull());
    EXPECT_FALSE(InkRect(Painted(kam.get(), 0.9f)).isNull());

    // Only the first two characters are drawn.
    kam->SetSign(QStringLiteral("ТК"));
    const QImage two = Painted(kam.get(), 3.0f);
    kam->SetSign(QStringLiteral("ТКЖЖ"));
    // The whole images are compared, so extra characters may neither show nor shift the first two.
    EXPECT_EQ(Painted(kam.get(), 3.0f), two);
}

TEST_F(TKamTest, CaptionsOnlyWithTheViewSetting)
{
    for (bool on : {false, true}) {
        ParamSet.ViewObj.TkUzCap = on;
        TOwned<TTKam> kam;
        TOwned<TUsel> usel;
        for (TCapFixedObject* o :
            {static_cast<TCapFixedObject*>(kam.get()), static_cast<TCapFixedObject*>(usel.get())}) {
            // The offsets of -60 bring the caption near (40, 40), while the box starts at (100,
            // 100). Ink in the 90 by 90 corner can therefore come only from the caption.
            Place(o, 100, 100);
            o->SetCaption(QStringLiteral("ТК-15"));
            o->SetxCap(-60); // well away from the box
            o->SetyCap(-60);
        }
        kam->SetSign(QString());
        kam->SetGeom(7);
        for (TSchemObject* o : {static_cast<TSchemObject*>(kam.get()), static_cast<TSchemObject*>(usel.get())}) {
            const QImage img = Painted(o, 1.0f, opmPrint);
            EXPECT_EQ(!InkRect(img.copy(0, 0, 90, 90)).isNull(), on) << int(o->ObjType());
        }
    }
}

TEST_F(TKamTest, HitsFollowTheTypeSize)
{
    TOwned<TTKam> kam;
    Place(kam.get(), 100, 50);
    kam->SetWidth(16);
    kam->SetHeight(16);
    // The scale is a percentage here, not a factor as in Painted. The far edges are exclusive: 16
    // units from 100 hit up to 115 at 100 %, and from 200 up to 231 at 200 %.
    struct TCase
    {
        int x, y, scale;
        bool hit;
    } cases[] = {
        {100, 50, 100, true},
        {115, 65, 100, true},
        {116, 60, 100, false},
        {99, 60, 100, false},
        {200, 100, 200, true},
        {231, 131, 200, true},
        {232, 110, 200, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(kam->HitTest(c.x, c.y, c.scale), c.hit) << c.x << "," << c.y << " at " << c.scale;

    TOwned<TUsel> usel;
    Place(usel.get(), 100, 50);
    // The node's 7 units reach from 100 to 106, so 107 is the first miss.
    EXPECT_TRUE(usel->HitTest(106, 56, 100));
    EXPECT_FALSE(usel->HitTest(107, 56, 100));
}

TEST_F(TKamTest, ResultWindowOnlyForASingleNetwork)
{
    TFakePassports passports;
    TOwned<TTKam> kam;
    kam->SetId(41);
    kam->SetCaption(QStringLiteral("ТК-1"));
    TOwned<TUsel> usel;
    usel->SetId(42);
    usel->SetCaption(QStringLiteral("У-2"));

    // Both requests must stop before the hint service: with all networks shown there is no single
    // one to give results for.
    ActiveNetwork.Id = 0; // all networks
    kam->GetHintInfo();
    usel->GetHintInfo();
    EXPECT_TRUE(passports.Hints.empty());

    ActiveNetwork.Id = 3;
    kam->GetHintInfo();
    usel->GetHintInfo();
    // The order matters: the hints are compared in the order of the two calls, each with its
    // object's own id and caption.
    const std::vector<std::pair<int, QString>> want {{41, QStringLiteral("ТК-1")}, {42, QStringLiteral("У-2")}};
    EXPECT_EQ(passports.Hints, want);
}

// No fake is built here, so no hint service is registered and the request has to end in a message.
// A single network is active, so the check for all networks does not stop it first.
TEST_F(TKamTest, WithoutTheWindowsLayerTheRequestSaysSo)
{
    // The recorder has to exist before the request, as it catches the message box that the request
    // opens.
    TDialogRecorder boxes;
    ActiveNetwork.Id = 3;
    TOwned<TUsel> usel;
    usel->SetId(5);
    usel->GetHintInfo();
    EXPECT_EQ(boxes.Texts, QStringList {QStringLiteral("Это окно пока недоступно.")});
}

} // namespace
