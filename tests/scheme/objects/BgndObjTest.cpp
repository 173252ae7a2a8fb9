// Underlay vector objects: each kind's shape, width and colour from its row, line widths that
// grow with the zoom only in print, captions along the middle of a line (vertical ones read
// from bottom to top), the MUID transfer onto the editor's current object with its question
// and highlight, and, against the stand-in server, a chamber that receives a MUID stores it at
// once and reads it back.

#include "DevServer.h"
#include "DialogRecorder.h"
#include "ShapeTestKit.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/DataPacket.h"
#include "scheme/objects/BgndObj.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemRow.h"
#include "scheme/objects/Sources.h"
#include "scheme/objects/TKam.h"
#include "shell/ClientDataModul.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The colours that SetUp registers are keyed by this name, so the underlay objects show them only
// when they look colours up under exactly this text.
const QString kElement = QStringLiteral("Подложка");

// Converts to UTF-8 so that a failed expectation prints the Cyrillic text readably and can be
// compared with plain literals.
std::string S(const QString& s)
{
    return s.toStdString();
}

// The editor's current object is whatever the test puts here.
class THost : public IEditorStateHost
{
public:
    // Registers itself as the editor state service on construction. The destructor puts nullptr
    // back, so no pointer to a destroyed host stays registered between tests.
    THost() { RegisterService<IEditorStateHost>(this); }
    ~THost() override { RegisterService<IEditorStateHost>(nullptr); }
    void SetStatusPanel1(const QString&) override {}
    // The requested kind is ignored and only index 0 yields the object, so a test must also call
    // SetCurIndex(0) for the press to find Current.
    TSchemObject* ObjectAt(TObjType, int index) override { return index == 0 ? Current : nullptr; }
    void RefreshPalette() override {}
    TSchemObject* Current = nullptr;
};

// A scheme object that counts its saves.
class TSaved : public TTestObj
{
public:
    using TTestObj::TTestObj;
    class TGateway final : public TTestObj::TGateway
    {
    public:
        // The gateway is one shared constant, so the count lives in the object. The cast holds
        // because only TSaved returns this gateway. Nothing is written anywhere, which lets a test
        // tell "saved at once" from "only changed in memory".
        void Save(TSchemObject& obj, bool) const override { ++static_cast<TSaved&>(obj).Saves; }
    };
    const TSchemRowGateway& RowGateway() const override
    {
        static const TGateway gateway;
        return gateway;
    }
    int Saves = 0;
};

TDataPacket BgndRow(int tip, const QList<TRealPoint>& pix)
{
    using T = TValueType;
    TDataPacket p;
    // The values in Rows are matched to these fields by position, so a field added here needs its
    // value at the same place there. No MUID or layer field is included.
    p.Fields = {{QStringLiteral("Id"), T::Int32, 0, true}, {QStringLiteral("Xo"), T::Double, 0, false},
        {QStringLiteral("Yo"), T::Double, 0, false}, {QStringLiteral("Tip"), T::Int32, 0, false},
        {QStringLiteral("XY"), T::Bytes, 0, false}, {QStringLiteral("XYCount"), T::Int32, 0, false}};
    // Both origin coordinates lie exactly between two whole numbers: 12.5 goes down to 12 and 7.5
    // goes up to 8. Rounding halves upwards would give 13 for the first, so the pair tells the two
    // rules apart.
    p.Rows = {{901, 12.5, 7.5, tip, EncodeVertices(pix), int(pix.size())}};
    return p;
}

class BgndObjTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // EditorState outlives a single test, so it is reset here and again in TearDown; otherwise
        // a mode or current kind set by one test would reach the next.
        EditorState.Init();
        Services.Windows = {&Win};
        for (int i = 0; i < 6; ++i)
            Look.Colors[{kElement, i}] = RGBToColor(10 + i, 100 + i, 200 + i);
    }
    void TearDown() override { EditorState.Init(); }

    // Repeats the formula used in SetUp and must change together with it. Row(3), for example, is
    // (13, 103, 203), and no two rows share a colour.
    TColor Row(int i) const { return RGBToColor(10 + i, 100 + i, 200 + i); }

    // Loads an object of a kind from a row.
    // A press in the MUID mode on an underlay object of tip carrying muid, while current is the
    // editor's object of kind.
    void PressInMuidMode(TSchemObject* current, TObjType kind, int tip, const QString& muid)
    {
        // The host keeps this bare pointer after the method returns. The caller owns the object
        // and must keep it alive for as long as the editor may ask for it.
        Host.Current = current;
        // Mode, kind and index must be in place before the press, because the press decides from
        // them whether to ask and which object receives the MUID.
        EditorState.SetModeFlags(TEditModes {emMUID});
        EditorState.SetObjType(kind);
        EditorState.SetCurIndex(0);
        TOwned<TBgndObj> o;
        Load(o.get(), tip, {{0, 0}, {10, 0}, {10, 10}});
        o->MUID = muid;
        o->DoLButtonDown(&Win, TObjMessage {TMouseMsg::LButtonDown, MK_LBUTTON, 5, 5});
    }

    // Feeds a hand-made packet through the ordinary row loading, so the tests cover how the object
    // reads its row without needing a server.
    static void Load(TBgndObj* o, int tip, const QList<TRealPoint>& pix)
    {
        TClientDataSet ds(QStringLiteral("dspSchema"), nullptr);
        ds.LoadPacket(BgndRow(tip, pix));
        LoadRow(*o, ds);
    }

    TFakeAppearance Look;
    TFakeServices Services;
    TFakeWindow Win {300, 200};
    THost Host;
};

TEST_F(BgndObjTest, EachKindTakesItsShapeWidthAndColour)
{
    // Colour rows do not follow the kind numbers: kind 0 takes row 1, kind 1 takes row 0 and kind
    // 4 takes row 2. Kinds 10, 13 and 14 have fixed colours. The last two entries, 100 and 7, give
    // a line of width 1 in colour 0.
    const struct
    {
        int Tip;
        bool Polygon;
        int Width;
        TColor Color;
    } cases[] = {
        {0, true, 1, Row(1)},
        {1, false, 3, Row(0)},
        {2, true, 1, Row(3)},
        {3, true, 1, Row(4)},
        {4, true, 1, Row(2)},
        {9, false, 2, Row(5)},
        {10, false, 1, RGBToColor(0, 128, 128)},
        {13, false, 1, RGBToColor(0, 128, 0)},
        {14, true, 1, RGBToColor(192, 192, 192)},
        {100, false, 1, 0},
        {7, false, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Tip);
        TOwned<TBgndObj> o;
        Load(o.get(), c.Tip, {{0, 0}, {20, 0}, {20, 10}});
        EXPECT_EQ(o->Tip(), c.Tip);
        EXPECT_EQ(o->IsPolygon(), c.Polygon);
        EXPECT_EQ(o->Tol(), c.Width);
        EXPECT_EQ(o->ColBorder(), c.Color);
        EXPECT_EQ(o->ColBgnd(), c.Color);
        EXPECT_EQ(o->Id(), 901);
        EXPECT_EQ(o->Xo(), 12.0f); // whole numbers, halves to even
        EXPECT_EQ(o->Yo(), 8.0f);
        EXPECT_EQ(o->IdLayer(), 1);
        // The underlay object has a MUID data member that hides the base method of the same name,
        // so the base one must be called with its class name. It stays "0" for a loaded underlay
        // row.
        EXPECT_EQ(S(o->TSchemObject::MUID()), "0");
        EXPECT_EQ(o->ObjType(), obNil);
        EXPECT_EQ(o->PixCount(), 3);
        EXPECT_TRUE(o->CanPaint());
    }
}

// The rows a horizontal line covers in the image's middle column.
int Thickness(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        if (img.pixel(img.width() / 2, y) != qRgb(255, 255, 255))
            ++n;
    return n;
}

TEST_F(BgndObjTest, LinesGrowWithTheZoomOnlyInPrint)
{
    // The base width is 3. At scale 2 print draws 3 * 2 = 6 while the screen stays at 3; at scale
    // 0.5 the screen line does get thinner, down to 2.
    const struct
    {
        float Scale;
        TObjPaintMode Mode;
        int Width;
    } cases[] = {
        {2.0f, opmScreen, 3},
        {2.0f, opmPrint, 6},
        {2.0f, opmPrintBW, 6},
        {1.0f, opmScreen, 3},
        {0.5f, opmScreen, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Scale << " mode " << int(c.Mode));
        TOwned<TBgndObj> o;
        Load(o.get(), TBgndObj::bkSection, {{0, 0}, {100, 0}});
        o->SetXo(0);
        o->SetYo(40);
        QImage img(400, 200, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            // The inner block destroys the painter before the image is examined, so drawing is
            // finished by the time pixels are read.
            QPainter p(&img);
            EXPECT_TRUE(o->Paint(p, c.Scale, 0, 0, {0, 0, 400, 200}, c.Mode));
        }
        // Crops to the length of the line so that the middle column crosses it. At scale 1 the
        // line ends at x = 100, and the middle of the full image, x = 200, would hit only white.
        QImage column = img.copy(0, 0, RoundHalfEven(100 * c.Scale), 200);
        EXPECT_EQ(Thickness(column), c.Width);
        // The kind's own colour is expected in each mode listed, opmPrintBW included.
        EXPECT_TRUE(InkColours(img).contains(ColorToQColor(Row(0)).rgb()));
    }
}

TEST_F(BgndObjTest, CaptionsFollowTheMiddleSegment)
{
    // Y grows downwards, so a positive angle turns clockwise. Angles stay between -90 and 45 here
    // to keep text from standing on its head: the direction (-10, 10) would be 135 degrees and is
    // turned by 180 to -45.
    const struct
    {
        const char* Name;
        double Dx;
        double Dy;
        double Angle;
    } segments[] = {
        {"horizontal", 10, 0, 0},
        {"vertical downwards", 0, 10, -90},
        {"vertical upwards", 0, -10, -90},
        {"rising to the right", 10, -10, -45},
        {"falling to the right", 10, 10, 45},
        {"falling to the left", -10, 10, -45},
    };
    for (const auto& s : segments)
        EXPECT_NEAR(TBgndObj::SegmentCaptionAngle(s.Dx, s.Dy), s.Angle, 1e-9) << s.Name;

    // Half of 110 is passed on the long vertical segment: its middle, read from bottom to top.
    QPoint anchor;
    // Starts from a value that is not expected, so the check for -90 proves that the call wrote
    // the angle.
    double angle = 1;
    // The lengths are 10 and 100, so the half, 55, falls on the second segment. Its middle is (10,
    // 50), doubled by the scale to (20, 100). The exact halfway point of the whole line would be
    // (10, 45), giving (20, 90).
    ASSERT_TRUE(TBgndObj::MidCaptionPlace({{0, 0}, {10, 0}, {10, 100}}, 2.0, anchor, angle));
    EXPECT_EQ(anchor, QPoint(20, 100));
    EXPECT_EQ(angle, -90);
    // Two equal points have no length and no direction, so there is no place for a caption and the
    // call reports false.
    EXPECT_FALSE(TBgndObj::MidCaptionPlace({{5, 5}, {5, 5}}, 1.0, anchor, angle));

    // A caption object draws only its caption, centred on that point.
    TOwned<TBgndObj> cap;
    // The segment's middle is (0, 50); with the origin at (100, 20) set below, the caption should
    // be centred near (100, 70). The tolerances used later allow for the shape of the glyphs.
    Load(cap.get(), TBgndObj::bkCaption, {{0, 0}, {0, 100}});
    cap->SetXo(100);
    cap->SetYo(20);
    cap->SetCap(QStringLiteral("ул. Садовая"));
    QImage img(300, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        cap->Paint(p, 1.0f, 0, 0, {0, 0, 300, 200}, opmScreen);
    }
    const QRect ink = InkRect(img);
    ASSERT_FALSE(ink.isNull());
    EXPECT_GT(ink.height(), ink.width()); // turned upright
    EXPECT_NEAR(ink.center().x(), 100, 4);
    EXPECT_NEAR(ink.center().y(), 70, 6);
}

TEST_F(BgndObjTest, MuidGoesOnlyToAFittingCurrentObject)
{
    const QString wrong = QStringLiteral("Выбран элемент подложки не соответствующего типа!");
    // The refused rows also answer Yes, so a MUID that is not given there is due to the mismatch
    // of types and not to the answer. For a consumer the MUID is set but Saves stays 0.
    const struct
    {
        const char* Name;
        int Tip;
        TObjType Current;
        bool Yes;
        QString Text; // the question, or the refusal
        bool Given;
        int Saves;
    } cases[] = {
        {"consumer, kept until its next save", 0, obPotr, true, "Присвоить текущему потребителю MUID=B-17", true, 0},
        {"boiler house, saved at once", 0, obKotel, true, "Присвоить текущему источнику MUID=B-17", true, 1},
        {"pump station, saved at once", 0, obPNS, true, "Присвоить текущему источнику MUID=B-17", true, 1},
        {"channel section, saved at once", 1, obKanal, true, "Присвоить текущему участку MUID=B-17", true, 1},
        {"chamber, saved at once", 50, obTKam, true, "Присвоить текущей тепловой камере MUID=B-17", true, 1},
        {"declined", 1, obKanal, false, "Присвоить текущему участку MUID=B-17", false, 0},
        {"a building for a pipe", 0, obTruba, true, wrong, false, 0},
        {"a section line for a consumer", 1, obPotr, true, wrong, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TOwned<TSaved> cur(c.Current);
        Host.Current = cur.get();
        EditorState.SetModeFlags(TEditModes {emMUID});
        EditorState.SetObjType(c.Current);
        EditorState.SetCurIndex(0);
        TOwned<TBgndObj> o;
        Load(o.get(), c.Tip, {{0, 0}, {20, 0}, {20, 10}});
        o->MUID = QStringLiteral("B-17");
        // Taken before the press, so that the last colour check can show the highlight is gone
        // after acceptance, refusal and a declined question alike.
        const TColor own = o->ColBgnd();

        QStringList texts;
        // Stays empty if no dialog appears, so the comparison with the highlight colour then fails
        // instead of reading an unset value.
        std::optional<TColor> during;
        // The answerer runs while the press is still being handled, the one moment when the
        // highlight can be seen. It refers to locals of this loop pass, so the previous answerer
        // is put back before they go out of scope.
        const TDialogAnswerer previous = SetDialogAnswerer([&](const TDialogEvent& e) {
            texts << e.Text;
            during = o->ColBgnd();
            return c.Yes ? TDialogAnswer::Yes() : TDialogAnswer::No();
        });
        o->DoLButtonDown(&Win, TObjMessage {TMouseMsg::LButtonDown, MK_LBUTTON, 5, 5});
        SetDialogAnswerer(previous);

        ASSERT_EQ(texts.size(), 1);
        EXPECT_EQ(S(texts[0]), S(c.Text));
        EXPECT_EQ(S(cur->MUID()), c.Given ? "B-17" : "0");
        EXPECT_EQ(cur->Saves, c.Saves);
        if (c.Text != wrong)
            EXPECT_EQ(during, RGBToColor(128, 0, 0)); // highlighted while asked
        EXPECT_EQ(o->ColBgnd(), own);
        EditorState.Init();
    }
}

TEST_F(BgndObjTest, SetPixGivesItsShapeAndNothingElse)
{
    TOwned<TBgndObj> o;
    Load(o.get(), TBgndObj::bkBuilding, {{0, 0}, {30, 0}, {30, 20}, {0, 20}});
    // Gives the source a MUID on purpose: the "0" found on the target below then shows that only
    // origin and vertices were passed on.
    o->MUID = QStringLiteral("X1");
    TOwned<TShape> target(obPotr);
    o->SetPix(target.get());
    EXPECT_EQ(target->Xo(), 12.0f);
    EXPECT_EQ(target->Yo(), 8.0f);
    ASSERT_EQ(target->PixCount(), 4);
    EXPECT_EQ(target->GetRVertex(2).X, 30.0f);
    EXPECT_EQ(S(target->MUID()), "0");

    // Loading an array replaces the outline: the four building corners are gone and two points
    // remain.
    o->LoadArray({QPoint(1, 2), QPoint(3, 4)});
    ASSERT_EQ(o->PixCount(), 2);
    EXPECT_EQ(o->GetRVertex(1).Y, 4.0f);
}

// ---------------------------------------------------------------------------------------
// Against the stand-in server

// A session of a user who may edit, on model 1, contour 4 and network 1, ended with the test.
struct TEditingSession
{
    // If the server does not start or editing is not allowed, dm stays null. Each test therefore
    // asserts dm before anything else and prints the server's error.
    TEditingSession()
    {
        server.AddUser(QStringLiteral("ivanov"), 17, 2);
        if (server.Started() && server.AllowEditing(2))
            dm = server.OpenDm(QStringLiteral("ivanov"));
        ActiveObjectId = 1;
        ActiveKontur.Id = 4;
        ActiveNetwork.Id = 1;
    }
    ~TEditingSession()
    {
        // The session is closed first, then the global pointer and the active ids are cleared, so
        // later tests do not run on this session's values.
        dm.reset();
        Dm = nullptr;
        ActiveObjectId = -1;
        ActiveKontur.Id = -1;
        ActiveNetwork.Id = -1;
    }
    // Declared before dm, so it is destroyed after it and the server outlives the session that
    // uses it.
    TDevServer server;
    std::unique_ptr<TDm> dm;
};

TEST_F(BgndObjTest, AChamberStoresItsMuidAtOnce)
{
    TEditingSession session;
    ASSERT_TRUE(session.dm) << S(session.server.Error());
    TDialogRecorder dialogs;

    TOwned<TTKam> tk;
    tk->SetXo(40);
    tk->SetYo(60);
    tk->SetIdKontur(4);
    EditorState.SetOperation(opFastElems);
    SaveRow(*tk, false);
    // The save gives the new chamber its id. Without one, the row could not be queried again
    // below.
    ASSERT_GT(tk->Id(), 0);

    dialogs.Script = {TDialogAnswer::Yes()};
    // No SaveRow follows this call, so a MUID found in the database can only have been stored by
    // the press itself.
    PressInMuidMode(tk.get(), obTKam, 50, QStringLiteral("{7D1E-0042}"));
    ASSERT_EQ(dialogs.Texts.size(), 1) << S(dialogs.Texts.join('|'));

    int id = tk->Id();
    int model = ActiveObjectId;
    TClientDataSet& ds = *Dm->cdsSchema;
    // The dataset is shared through Dm, so it is closed before the query is changed and opened
    // afterwards to fetch the row.
    ds.Close();
    TSchemObject::DoQuery(id, model, 4, 3, 1);
    ds.Open();
    EXPECT_EQ(S(ds.FieldByName(QStringLiteral("Muid"))->AsString()), "{7D1E-0042}");
    // A fresh object, so its MUID can come only from the row and not from what the press left in
    // memory.
    TOwned<TTKam> back;
    LoadRow(*back, ds);
    ds.Close();
    EXPECT_EQ(S(back->MUID()), "{7D1E-0042}");
}

// A source given a MUID keeps it: the row holds it, a load reads it back, and the next save
// of the loaded source (a move, say) writes it again instead of the "0" of a source that never
// read it.
TEST_F(BgndObjTest, ASourceKeepsItsMuidThroughALoadAndTheNextSave)
{
    TEditingSession session;
    ASSERT_TRUE(session.dm) << S(session.server.Error());
    TDialogRecorder dialogs;

    TOwned<TKotel> src;
    src->SetVertexArray({{0, 0}, {30, 0}, {30, 20}, {0, 20}});
    src->SetXo(40);
    src->SetYo(60);
    src->SetIdKontur(4);
    EditorState.SetOperation(opFastElems);
    SaveRow(*src, false);
    ASSERT_GT(src->Id(), 0) << S(dialogs.Texts.join('|'));

    // Drops texts recorded during the first save, so the count below covers the MUID question
    // alone.
    dialogs.Texts.clear();
    dialogs.Script = {TDialogAnswer::Yes()};
    PressInMuidMode(src.get(), obKotel, 0, QStringLiteral("{5A0C-0007}"));
    ASSERT_EQ(dialogs.Texts.size(), 1) << S(dialogs.Texts.join('|'));
    EXPECT_EQ(S(dialogs.Texts.first()), "Присвоить текущему источнику MUID={5A0C-0007}");

    // Reads the source's row again by id, returns the Muid column and loads the same row into the
    // given object. Column and object can thus be checked separately.
    auto stored = [&](TSchemObject& into) {
        int id = src->Id();
        int network = ActiveNetwork.Id;
        TClientDataSet& ds = *Dm->cdsSchema;
        ds.Close();
        TSchemObject::DoQuery(id, network, 4, 71, 1);
        ds.Open();
        const QString muid = ds.FieldByName(QStringLiteral("Muid"))->AsString();
        LoadRow(into, ds);
        ds.Close();
        return muid;
    };
    TOwned<TKotel> back;
    EXPECT_EQ(S(stored(*back)), "{5A0C-0007}");
    EXPECT_EQ(S(back->MUID()), "{5A0C-0007}");

    // The loaded source moved and saved.
    back->SetXo(back->Xo() + 15);
    // Replaces the MUID mode that PressInMuidMode left set, so this save runs as an ordinary edit.
    EditorState.SetModeFlags(TEditModes {emEditor});
    SaveRow(*back, true);
    TOwned<TKotel> again;
    EXPECT_EQ(S(stored(*again)), "{5A0C-0007}");
    EXPECT_EQ(again->Xo(), 55);
}

} // namespace
