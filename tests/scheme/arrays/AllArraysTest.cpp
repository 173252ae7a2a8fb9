// The operations over all arrays with the real chamber, node and line classes painting on
// images offscreen, and recording elements standing in for the classes not loaded here.

#include "AllArraysTestKit.h"

#include "platform/remote/ClientDataSet.h"
#include "scheme/objects/BgndLists.h"
#include "scheme/objects/BgndObj.h"

#include <QFont>
#include <QPainter>

#include <algorithm>

namespace {

using AllArraysTest = AllArraysFixture;

// The number of pixels in r that differ from white.
int Ink(const QImage& img, const QRect& r)
{
    // QRect's right() and bottom() are its last pixels, hence the inclusive loops. The rectangle
    // has to lie inside the image, as pixel() has no defined result outside it.
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += img.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
    return n;
}

// The smallest rectangle around the pixels that are not white. Uniting with a null rectangle gives
// the other one, so the box starts at the first such pixel; a blank image returns a null
// rectangle.
QRect InkBox(const QImage& img)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The kinds in the order in which the elements were asked. The log is shared by all recording
// elements, so a test that dispatches twice clears it in between.
std::vector<TObjType> AskedKinds()
{
    std::vector<TObjType> kinds;
    for (const TAskElem::TAsked& e : TAskElem::Asked)
        kinds.push_back(e.Kind);
    return kinds;
}

TEST_F(AllArraysTest, PaintFollowsTheActiveNetwork)
{
    struct TCase
    {
        const char* name;
        int id, base;
        bool chamber, node;
    } cases[] = {
        {"heat network", 5, 0, true, true},
        {"combined view: no nodes", 0, -1, true, false},
        {"wastewater: no chambers", 5, 3, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ActiveNetwork.Id = c.id;
        ActiveNetwork.Base = c.base;
        TKamArr->Clear();
        // Both arrays are emptied for each case, so that objects from the last one neither paint
        // nor repeat the ids.
        UselArr->Clear();
        Put(*TKamArr, 1, 20, 20);
        // The node belongs to the active network in each case, so its absence from the combined
        // view comes from the view itself and not from a foreign network.
        Put(*UselArr, 2, 100, 20)->SetIdNetwork(c.id);
        QImage& img = Windows.Window.Image;
        img.fill(Qt::white);
        QPainter p(&img);
        PaintAll(&Windows.Window, p);
        // Painting has to end before the pixels are read.
        p.end();
        // The area starts 2 pixels before the chamber's origin, 20 - 2 = 18, and the node's
        // likewise at 98. The two areas are far apart, so ink of one kind cannot count for the
        // other.
        EXPECT_EQ(Ink(img, QRect(18, 18, 14, 14)) > 0, c.chamber);
        EXPECT_EQ(Ink(img, QRect(98, 18, 11, 11)) > 0, c.node);
        EXPECT_TRUE(PipeLabCharSize.isEmpty());
    }
}

TEST_F(AllArraysTest, DispatchAsksTheTopmostFirstAndStopsAtTheTaker)
{
    TSchemObjectsArr<TAskElem> valves;
    UseExtra(obZad, valves);
    for (int id = 1; id <= 3; ++id)
        valves.Add(-1)->Set(obZad, id);
    // Index 1 holds id 2. The last one added is the topmost, so id 3 is asked and lets the message
    // pass, id 2 takes it, and id 1 is never reached.
    valves.GetObj(1)->Takes = true;
    TObjMessage m = Press(TMouseMsg::LButtonDown, 5, 5);
    DispatchToObjects(&Windows.Window, m);
    ASSERT_EQ(TAskElem::Asked.size(), 2u);
    EXPECT_EQ(TAskElem::Asked[0].Id, 3);
    EXPECT_EQ(TAskElem::Asked[1].Id, 2);
    EXPECT_EQ(m.Result, 1);
}

// While an object is edited a mouse move goes, the topmost first, to the objects with its id,
// of whatever kind (the others would let it pass), and a press to every object as before.
TEST_F(AllArraysTest, AMoveWhileAnObjectIsEditedGoesToTheObjectsWithItsId)
{
    TSchemObjectsArr<TAskElem> valves;
    UseExtra(obZad, valves);
    // Id 2 occurs twice, at indexes 1 and 3. Both must get the move, although the current index
    // names just one of them.
    for (int id : {1, 2, 3, 2})
        valves.Add(-1)->Set(obZad, id);
    EditorState.SetObjType(obZad);
    EditorState.SetCurIndex(1);
    EditorState.ObjId = 2;
    TObjMessage m = Press(TMouseMsg::MouseMove, 5, 5, 0);
    DispatchToObjects(&Windows.Window, m);
    // Ids 1 and 3 were passed over. The size is asserted along with the kinds, because the entries
    // are read by index below.
    ASSERT_EQ(AskedKinds(), std::vector<TObjType>(2, obZad));
    EXPECT_EQ(TAskElem::Asked[0].Id, 2);
    EXPECT_EQ(TAskElem::Asked[1].Id, 2);

    TAskElem::Asked.clear();
    TObjMessage press = Press(TMouseMsg::LButtonDown, 5, 5);
    DispatchToObjects(&Windows.Window, press);
    // None of the four takes the press, so it runs through the whole array whatever the id.
    EXPECT_EQ(TAskElem::Asked.size(), 4u);
}

TEST_F(AllArraysTest, DispatchTakesPartByNetworkKind)
{
    TSchemObjectsArr<TAskElem> pipes, channels, valves, boilers, pumps;
    UseExtra(obTruba, pipes);
    UseExtra(obKanal, channels);
    UseExtra(obZad, valves);
    UseExtra(obKotel, boilers);
    UseExtra(obPNS, pumps);
    // One object of each kind, and none takes the message, so the log shows the full round and not
    // just its start.
    pipes.Add(-1)->Set(obTruba, 1);
    channels.Add(-1)->Set(obKanal, 2);
    valves.Add(-1)->Set(obZad, 3);
    boilers.Add(-1)->Set(obKotel, 4);
    pumps.Add(-1)->Set(obPNS, 5);
    struct TCase
    {
        const char* name;
        int id, base;
        // The order counts as well as the membership. Pipes were registered first, yet valves are
        // asked before them, so the order comes from the dispatch and not from the registration.
        std::vector<TObjType> asked;
    } cases[] = {
        {"combined view", 0, -1, {obKanal, obKotel}},
        {"heat network", 5, 0, {obZad, obTruba, obKotel, obPNS}},
        {"water network", 5, 2, {obZad, obTruba, obPNS}},
        {"wastewater", 5, 3, {obTruba}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ActiveNetwork.Id = c.id;
        ActiveNetwork.Base = c.base;
        TAskElem::Asked.clear();
        TObjMessage m = Press(TMouseMsg::LButtonDown, 1, 1);
        DispatchToObjects(&Windows.Window, m);
        EXPECT_EQ(AskedKinds(), c.asked);
        // Whichever kinds take part, lines come last in the list for the active network.
        EXPECT_EQ(DispatchKinds().back(), obLine);
    }
}

TEST_F(AllArraysTest, DeleteModeRemovesAValveButNeverAConsumer)
{
    TSchemObjectsArr<TAskElem> valves, consumers;
    UseExtra(obZad, valves);
    UseExtra(obPotr, consumers);
    // Both elements are set up in the same way, so the different outcome comes from their kind
    // alone.
    valves.Add(-1)->Set(obZad, 1).DeleteOnAsk = true;
    consumers.Add(-1)->Set(obPotr, 2).DeleteOnAsk = true;
    EditorState.SetModeFlags(TEditModes {emDelete});
    TObjMessage m = Press(TMouseMsg::LButtonDown, 1, 1);
    DispatchToObjects(&Windows.Window, m);
    EXPECT_EQ(AskedKinds(), (std::vector<TObjType> {obZad, obPotr}));
    // The valve is gone from its array, and the round still went on to the consumer after it.
    EXPECT_EQ(valves.Length(), 0);
    ASSERT_EQ(consumers.Length(), 1);
    // The consumer is marked as deleted but keeps its place in the array.
    EXPECT_TRUE(consumers.GetObj(0)->IsDeleted());
}

TEST_F(AllArraysTest, ObjectsOnLockedLayersAreAskedOnlyInTheInformationMode)
{
    TSchemObjectsArr<TAskElem> valves;
    UseExtra(obZad, valves);
    // The third argument is the layer, which the next line locks.
    valves.Add(-1)->Set(obZad, 1, 3);
    Windows.LockedLayers = {3};
    struct TCase
    {
        // Information mode decides: with it on, the locked object is asked even when selection is
        // on too.
        TEditModes modes;
        bool asked;
    } cases[] = {
        {TEditModes {emSelect}, false},
        {TEditModes {emEditor}, false},
        {TEditModes {emInfo}, true},
        {TEditModes {emInfo, emSelect}, true},
    };
    for (const TCase& c : cases) {
        EditorState.SetModeFlags(c.modes);
        TAskElem::Asked.clear();
        TObjMessage m = Press(TMouseMsg::RButtonDown, 1, 1, MK_RBUTTON);
        DispatchToObjects(&Windows.Window, m);
        EXPECT_EQ(!TAskElem::Asked.empty(), c.asked) << c.modes.Bits();
    }
}

TEST_F(AllArraysTest, FrameSelectsTheSameWhicheverCornersComeFirst)
{
    Put(*TKamArr, 1, 10, 10);
    Put(*TKamArr, 2, 100, 100);
    Put(*TKamArr, 3, 300, 300);
    TLine* line = Put(*LineArr, 7, 20, 120);
    // Vertices are relative to the line's origin at (20, 120), so this one runs from (20, 120) to
    // (50, 120), inside the frame.
    line->SetVertexArray({{0, 0}, {30, 0}});
    // The same square from 0 to 150, given by each of its corners first.
    const int corners[][4] = {{0, 0, 150, 150}, {150, 150, 0, 0}, {150, 0, 0, 150}, {0, 150, 150, 0}};
    for (const auto& c : corners) {
        // Without this the selection left by the previous pass would hide a frame that selects
        // nothing.
        UnSelectAll();
        SelectInFrame(c[0], c[1], c[2], c[3]);
        EXPECT_TRUE(TKamArr->GetObj(0)->IsSelected());
        EXPECT_TRUE(TKamArr->GetObj(1)->IsSelected());
        EXPECT_FALSE(TKamArr->GetObj(2)->IsSelected());
        EXPECT_TRUE(line->IsSelected());
        // Two of the three chambers are in the frame; the one at 300 stays out of the count.
        EXPECT_EQ(TKamArr->OperLength(), 2);
        EXPECT_EQ(LineArr->OperLength(), 1);
    }

    // A kind switched off in the kind table is left out.
    UnSelectAll();
    // Works on the kind as a whole: the chambers lie in the frame as before, while the line, whose
    // row is still on, is selected.
    SelObjectsRowOf(obTKam)->IsSelected = false;
    SelectInFrame(0, 0, 150, 150);
    EXPECT_FALSE(TKamArr->IsSelected(-1));
    EXPECT_TRUE(line->IsSelected());
}

TEST_F(AllArraysTest, OperationPointAndGroupMove)
{
    TRealPoint p {1, 1};
    GetMinOperPoint(p);
    // With nothing selected both coordinates come back as -1, overwriting the 1 passed in. The
    // caller can't tell this from a real point at (-1, -1).
    EXPECT_EQ(p.X, -1);
    EXPECT_EQ(p.Y, -1);

    Put(*TKamArr, 1, 40, 70);
    Put(*UselArr, 2, 55, 30)->SetIdNetwork(ActiveNetwork.Id);
    Put(*TKamArr, 3, 500, 500);
    SelectInFrame(0, 0, 100, 100);
    GetMinOperPoint(p);
    // The minimum is taken for each axis on its own: 40 comes from the chamber at (40, 70) and 30
    // from the node at (55, 30), so no object need stand at the resulting point.
    EXPECT_EQ(p.X, 40);
    EXPECT_EQ(p.Y, 30);

    OffsetAll(5, -10);
    // 40 + 5 = 45 for the chamber, and 30 - 10 = 20 for the node.
    EXPECT_EQ(TKamArr->GetObj(0)->Xo(), 45);
    EXPECT_EQ(UselArr->GetObj(0)->Yo(), 20);
    EXPECT_EQ(TKamArr->GetObj(1)->Xo(), 500); // not selected: stays
}

// Builds a server answer whose rows hold the type code and then the id. Without the Id column the
// rows should carry one value, and reading the ids from such a packet fails.
TDataPacket Answer(const QList<TRow>& rows, bool withId = true)
{
    TDataPacket p;
    p.Fields = {{QStringLiteral("Tip"), TValueType::Int32, 0, false}};
    if (withId)
        p.Fields.append({QStringLiteral("Id"), TValueType::Int32, 0, false});
    p.Rows = rows;
    return p;
}

TEST_F(AllArraysTest, ServerAnswerSelectsTheListedObjectsOfHandledTypes)
{
    Put(*TKamArr, 1, 10, 10);
    Put(*TKamArr, 2, 40, 10);
    TLine* line = Put(*LineArr, 7, 20, 120);
    line->SetVertexArray({{0, 0}, {30, 0}});
    TClientDataSet ds(QStringLiteral("cdsSpisok"), nullptr);
    // Code 3 is a chamber, so the first row selects chamber 2. Code 6 is a line, which exists here
    // but is not selected from an answer; 999 is no known code; and no chamber has id 555. Rows
    // that match nothing are passed over without an error.
    ds.LoadPacket(Answer({{3, 2}, {6, 7}, {999, 1}, {3, 555}}));
    SelectFromDataset(ds);
    EXPECT_FALSE(TKamArr->GetObj(0)->IsSelected());
    EXPECT_TRUE(TKamArr->GetObj(1)->IsSelected());
    EXPECT_FALSE(line->IsSelected());
    // One redraw serves the whole answer, however many rows it has.
    EXPECT_EQ(Windows.SchemWindowsUpdated, 1);
    EXPECT_TRUE(ds.Active());

    // The arguments are the id and then the server code: 3 for chambers, 10 for valves.
    EXPECT_TRUE(IsObjectSelected(2, 3));
    EXPECT_FALSE(IsObjectSelected(1, 3));
    EXPECT_FALSE(IsObjectSelected(2, 10));
    EXPECT_TRUE(IsAnySelected());

    const int updates = Windows.Window.Updates;
    UnSelectAll();
    EXPECT_FALSE(IsAnySelected());
    EXPECT_GT(Windows.Window.Updates, updates);

    // A failing read still redraws the windows, and the error reaches the caller.
    TClientDataSet bad(QStringLiteral("cdsSpisok"), nullptr);
    bad.LoadPacket(Answer({{3}}, false));
    // The packet has no Id column. The exception must get through, and the count of 2 below shows
    // that the redraw took place in spite of it.
    EXPECT_ANY_THROW(SelectFromDataset(bad));
    EXPECT_EQ(Windows.SchemWindowsUpdated, 2);
}

TEST_F(AllArraysTest, FindUselAtPrefersTheOrderOfTheTable)
{
    TTKam* kam = Put(*TKamArr, 2, 50, 50);
    TUsel* other = Put(*UselArr, 3, 50, 50);
    // This node shares its place with chamber 2 but belongs to another network, so the chamber is
    // the one found there.
    other->SetIdNetwork(9);
    TUsel* own = Put(*UselArr, 4, 200, 50);
    own->SetIdNetwork(5);
    // Put on the same spot as the node of network 5, which must win over it.
    Put(*TKamArr, 6, 200, 50);
    struct TCase
    {
        const char* name;
        int x, y;
        int code;
        QString id;
        int index;
    } cases[] = {
        {"node of another network and a chamber", 52, 52, 3, QStringLiteral("2"), kam->ArrayId()},
        {"own node before a chamber", 202, 52, 4, QStringLiteral("4"), own->ArrayId()},
        {"nothing", 500, 500, 77, QString(), -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Recognisable junk, to show what the call writes. When nothing is found the code stays
        // 77, while the id is emptied and the index becomes -1.
        int code = 77;
        QString idText = QStringLiteral("x");
        int index = 99;
        FindUselAt(c.x, c.y, 5, code, idText, index);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(idText, c.id);
        EXPECT_EQ(index, c.index);
    }
}

TEST_F(AllArraysTest, FindNearObjectSnapsToVerticesAndOrigins)
{
    TLine* a = Put(*LineArr, 1, 100, 100);
    a->SetVertexArray({{0, 0}, {50, 0}});
    TLine* b = Put(*LineArr, 2, 900, 900);
    b->SetVertexArray({{0, 0}, {10, 0}});
    Put(*TKamArr, 3, 10, 10);
    Put(*UselArr, 4, 200, 200);
    struct TCase
    {
        const char* name;
        TObjType kind;
        // An index in the array, not an id: line a has id 1 and index 0. Excluding 1 still lets a
        // point near (150, 100) snap to a, and excluding 0 shuts a out.
        int exclude;
        // The point at (151, 102) is 1 and 2 away from the vertex and snaps; the one at (155, 100)
        // is 5 away and does not.
        float x, y;
        bool found;
        // Where the end should land. For lines it is a vertex, origin plus offset: 100 + 50 = 150.
        // For a chamber it is 5 in from the origin, 10 + 5 = 15, and for a node 3.5, 200 + 3.5 =
        // 203.5.
        float nx, ny;
    } cases[] = {
        {"vertex of another line", obLine, 1, 151, 102, true, 150, 100},
        {"own line excluded", obLine, 0, 151, 102, false, 0, 0},
        {"just too far", obLine, 1, 155, 100, false, 0, 0},
        {"pipe end on a chamber", obTruba, -1, 12, 13, true, 15, 15},
        {"channel end on a node", obKanal, -1, 201, 199, true, 203.5f, 203.5f},
        {"other kinds never snap", obTKam, -1, 12, 13, false, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        float nx = 0;
        float ny = 0;
        EXPECT_EQ(FindNearObject(c.kind, c.exclude, c.x, c.y, nx, ny), c.found);
        if (c.found) {
            EXPECT_FLOAT_EQ(nx, c.nx);
            EXPECT_FLOAT_EQ(ny, c.ny);
        }
    }
    // The service gives the same answer to the line objects.
    float nx = 0;
    float ny = 0;
    // The service takes the two results before the point, the other way round from the free
    // function.
    EXPECT_TRUE(FindService<ISchemArrays>()->FindNearObject(obLine, 1, nx, ny, 151, 102));
    EXPECT_FLOAT_EQ(nx, 150);
}

TEST_F(AllArraysTest, FindNearObjectFallsBackToTheUnderlayOutlinesAndSectionLines)
{
    // A building of the underlay at (5000, 5000) and a section line from (2000, 0).
    EnsureUnderlayLists();
    auto* building = new TBgndObj();
    building->SetXo(5000);
    building->SetYo(5000);
    // Offsets from the building's origin, so the last corner is at (5040, 5030).
    building->LoadArray({{0, 0}, {40, 0}, {40, 30}});
    AddUnderlayObject(kBgndBuildings, building);
    auto* section = new TBgndObj();
    section->SetXo(2000);
    section->SetYo(0);
    // The far end is at 2000 + 2500 = 4500, well away from the line's own origin, so a search that
    // looked at origins alone would miss it.
    section->LoadArray({{0, 0}, {2500, 0}});
    AddUnderlayObject(kBgndSections, section);
    struct TCase
    {
        const char* name;
        // The kind picks the underlay list: consumers look at buildings, pipe and channel ends at
        // section lines. The first and last cases use the same point and differ in the kind alone.
        TObjType kind;
        // 5100 is 600 past the section line's far end, too far to snap.
        float x, y;
        bool found;
        float nx, ny;
    } cases[] = {
        {"consumer corner on a building", obPotr, 5041, 5032, true, 5040, 5030},
        {"pipe end on a section line's far end", obTruba, 4502, 3, true, 4500, 0},
        {"channel end too far from the line's origin", obKanal, 5100, 0, false, 0, 0},
        {"buildings are not for pipes", obTruba, 5041, 5032, false, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        float nx = 0;
        float ny = 0;
        EXPECT_EQ(FindNearObject(c.kind, -1, c.x, c.y, nx, ny), c.found);
        if (c.found) {
            EXPECT_FLOAT_EQ(nx, c.nx);
            EXPECT_FLOAT_EQ(ny, c.ny);
        }
    }
    // The lists are reached through free functions and are not held by this test, so they are
    // emptied here to keep these outlines from later ones.
    ClearUnderlayLists();
}

TEST_F(AllArraysTest, ServiceFindsAddsRemovesAndBindsLineEnds)
{
    ISchemArrays* service = FindService<ISchemArrays>();
    ASSERT_NE(service, nullptr);
    TSchemObject* added = service->AddObject(obTKam);
    ASSERT_NE(added, nullptr);
    // The id is given by the caller after the object is added; the lookups by id below depend on
    // it.
    added->SetId(31);
    EXPECT_EQ(service->FindObject(obTKam, 31), added);
    EXPECT_EQ(service->ObjectAt(obTKam, 0), added);
    // No kind means no array to add to, so the answer is null.
    EXPECT_EQ(service->AddObject(obNil), nullptr);
    // Removal goes by id and tells whether there was such an object; an unknown id leaves the
    // chamber in place.
    EXPECT_FALSE(service->RemoveObject(obTKam, 32));
    EXPECT_TRUE(service->RemoveObject(obTKam, 31));
    EXPECT_EQ(TKamArr->Length(), 0);
    // No pipe or channel array: nothing is bound.
    TTKam* kam = Put(*TKamArr, 5, 0, 0);
    EXPECT_TRUE(service->FindDepends(*kam).isEmpty());
    service->ClearAllArrays();
    EXPECT_EQ(TKamArr->Length(), 0);
}

TEST_F(AllArraysTest, TextOutAngleDrawsUpwardsAtNinetyDegrees)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(20);
    // Five wide letters make the text clearly longer than it is high, so comparing width with
    // height tells the direction.
    const QString text = QStringLiteral("WWWWW");
    const QFontMetrics fm(f);
    const int width = fm.horizontalAdvance(text);

    QImage flat(400, 300, QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        // The inner block destroys the painter before the image is scanned.
        QPainter p(&flat);
        p.setFont(f);
        TextOutAngle(p, 50, 50, text, 0);
    }
    const QRect a = InkBox(flat);
    // No ink above y = 50 means that the given point is the top left corner of the text, not its
    // baseline.
    EXPECT_GE(a.top(), 50);
    EXPECT_GE(a.left(), 49);
    EXPECT_GT(a.width(), a.height());

    QImage up(400, 300, QImage::Format_RGB32);
    up.fill(Qt::white);
    {
        QPainter p(&up);
        p.setFont(f);
        TextOutAngle(p, 50, 50, text, 90);
    }
    const QRect b = InkBox(up);
    EXPECT_GT(b.height(), b.width());
    EXPECT_GE(b.left(), 49);
    // Turned by 90 degrees, the font height becomes the extent to the right of x = 50 and the text
    // width the extent downwards.
    EXPECT_LE(b.right(), 50 + fm.height());
    EXPECT_GE(b.top(), 48);
    EXPECT_LE(b.bottom(), 50 + width + 1);
    // The ink has to reach within 5 pixels of 50 + width. Together with the check on the top, this
    // shows that the turned text hangs below the given point over its full length instead of
    // rising above it.
    EXPECT_GT(b.bottom(), 50 + width - 5);
}

} // namespace
