// Free texts: the corners follow text, font and angle; angles wrap once; the caret keys and
// typing edit the text without deleting past its ends and place the window's caret on the
// base line; a loaded row gives the angle back and drops strike-out; painting colours by
// state; and, against the stand-in server, a text is saved, read back and deleted only when
// the question is answered yes.

#include "DevServer.h"
#include "DialogRecorder.h"
#include "ShapeTestKit.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/DataPacket.h"
#include "scheme/objects/PaintState.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/TextObject.h"
#include "shell/ClientDataModul.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <cmath>

namespace {

const QString kElement = QStringLiteral("Надписи");
const QString kCommon = QStringLiteral("Общие");
// The four state colours differ from each other and from the text's own colour in the painting
// test, so a found pixel names the state that was used.
const TColor kMain = RGBToColor(20, 30, 40);
const TColor kEdit = RGBToColor(0, 160, 0);
const TColor kBW = RGBToColor(1, 1, 1);
const TColor kSel = RGBToColor(0, 0, 255);

// Turns a QString into UTF-8, so that it compares with the plain literals here and a failure
// prints readable text.
std::string S(const QString& s)
{
    return s.toStdString();
}

// A window that records what is asked of its text caret.
class TCaretWindow : public TFakeWindow
{
public:
    TCaretWindow() : TFakeWindow(400, 200) {}
    void ShowTextCaret(int w, int h) override { CaretSize = QSize(w, h); }
    void SetTextCaretPos(int X, int Y) override { Caret = QPoint(X, Y); }
    void HideTextCaret() override { ++Hides; }
    QSize CaretSize;
    // Starts at a position no test expects, so a caret that was never placed does not pass for one
    // at the origin.
    QPoint Caret {-1, -1};
    int Hides = 0;
};

class TextObjectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The editor state is global. It is reset before and after each test, so that an object
        // left in edit by one test is not seen by the next.
        EditorState.Init();
        Services.Windows = {&Win};
        // Colours are keyed by element name and index: 0 is the normal colour, 1 edit and 2
        // black-and-white print. The selection colour comes from the common element instead.
        Look.Colors[{kElement, 0}] = kMain;
        Look.Colors[{kElement, 1}] = kEdit;
        Look.Colors[{kElement, 2}] = kBW;
        Look.Colors[{kCommon, 2}] = kSel;
    }
    void TearDown() override { EditorState.Init(); }

    // Builds a packet with one row. The values are matched to the fields by position, so both
    // lists must keep the same order, and corners must hold exactly four points because four X/Y
    // pairs are declared.
    static TDataPacket Row(const QList<TRealPoint>& corners)
    {
        TDataPacket p;
        using T = TValueType;
        p.Fields = {{QStringLiteral("Id"), T::Int32, 0, true}, {QStringLiteral("X"), T::Double, 0, false},
            {QStringLiteral("Y"), T::Double, 0, false}};
        for (int i = 0; i < 4; ++i) {
            p.Fields.append({QStringLiteral("X%1").arg(i), T::Double, 0, false});
            p.Fields.append({QStringLiteral("Y%1").arg(i), T::Double, 0, false});
        }
        p.Fields += QList<TFieldDef> {{QStringLiteral("Cap"), T::WideString, 0, false},
            {QStringLiteral("FontName"), T::WideString, 0, false}, {QStringLiteral("FontHeight"), T::Double, 0, false},
            {QStringLiteral("FontColor"), T::Int32, 0, false}, {QStringLiteral("FontBold"), T::Bool16, 0, false},
            {QStringLiteral("FontItalic"), T::Bool16, 0, false}, {QStringLiteral("FontUnderline"), T::Bool16, 0, false},
            {QStringLiteral("IdLayer"), T::Int32, 0, false}, {QStringLiteral("IdNetwork"), T::Int32, 0, false}};
        TRow r {12, 10.5, 20.25};
        for (const TRealPoint& c : corners)
            r << double(c.X) << double(c.Y);
        // Some values are chosen to change on loading: the height 40.4 becomes 40 and the network
        // -2 becomes 0. There is no column for the angle or for strike-out.
        r << QStringLiteral("Котельная") << QStringLiteral("Arial") << 40.4 << 255 << true << false << true << 3 << -2;
        p.Rows = {r};
        return p;
    }

    TFakeAppearance Look;
    TFakeServices Services;
    TCaretWindow Win;
};

TEST_F(TextObjectTest, CornersFollowTheTextTheFontAndTheAngle)
{
    TOwned<TTextObject> t;
    t->SetFontHeight(40);
    t->SetCaption(QStringLiteral("Надпись"));
    // The expected size is measured with the object's own font, so the test does not depend on
    // which fonts are installed. The width has 2 units added to the text's advance.
    const QFontMetrics fm(t->TextFont(40));
    const float w = float(fm.horizontalAdvance(QStringLiteral("Надпись")) + 2);
    const float h = float(fm.height());

    // The corners start at the text's upper left and go round it, and after the turn they are
    // shifted so that the smallest X and Y are 0. With w = 100 and h = 20, a turn by 90 takes the
    // first corner to (20, 0) and the second to (20, 100), so the text runs downwards.
    const struct
    {
        double Angle;
        QList<TRealPoint> Corners;
    } cases[] = {
        {0, {{0, 0}, {w, 0}, {w, h}, {0, h}}},
        {90, {{h, 0}, {h, w}, {0, w}, {0, 0}}},
        {180, {{w, h}, {0, h}, {0, 0}, {w, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Angle);
        t->SetAngle(c.Angle);
        ASSERT_EQ(t->PixCount(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(t->GetRVertex(i).X, c.Corners[i].X, 1e-3) << i;
            EXPECT_NEAR(t->GetRVertex(i).Y, c.Corners[i].Y, 1e-3) << i;
        }
    }
    // The corners tell the angle back (with the opposite sign): what a load relies on.
    for (double a : {0.0, 30.0, 90.0, -45.0}) {
        t->SetAngle(a);
        EXPECT_NEAR(t->GetPixAngle(), -a, 1e-3) << a;
    }
}

TEST_F(TextObjectTest, AnglesWrapOnceBeyondAFullTurn)
{
    TOwned<TTextObject> t;
    t->SetCaption(QStringLiteral("А"));
    // Only values beyond a full turn are wrapped: 370 becomes 10 and -370 becomes -10, but exactly
    // 360 and -360 stay as they are. The sign is kept.
    const struct
    {
        double In;
        double Out;
    } cases[] = {{370, 10}, {-370, -10}, {360, 360}, {-360, -360}, {45, 45}};
    for (const auto& c : cases) {
        t->SetAngle(c.In);
        EXPECT_DOUBLE_EQ(t->Angle(), c.Out) << c.In;
    }
}

TEST_F(TextObjectTest, CaretKeysEditWithoutDeletingPastTheEnds)
{
    // The keys are virtual key codes: 8 Backspace, 46 Delete, 36 Home, 35 End, 37 Left, 39 Right,
    // 38 and 40 Up and Down, 65 the letter A. They are pressed in the order listed, so {36, 46}
    // first goes to position 0 and then deletes "a".
    const struct
    {
        const char* Name;
        QString Text;
        int Pos;
        QList<quint16> Keys;
        QString WantText;
        int WantPos;
    } cases[] = {
        {"backspace at the start deletes nothing", "abc", 0, {8}, "abc", 0},
        {"delete at the end deletes nothing", "abc", 3, {46}, "abc", 3},
        {"backspace deletes before the caret", "abc", 2, {8}, "ac", 1},
        {"delete deletes after the caret", "abc", 1, {46}, "ac", 1},
        {"home then delete", "abc", 3, {36, 46}, "bc", 0},
        {"left stops at the start", "abc", 0, {37, 37}, "abc", 0},
        {"right stops at the end", "abc", 2, {39, 39}, "abc", 3},
        {"end goes to the end", "abc", 0, {35}, "abc", 3},
        {"an empty text stays empty", "", 0, {8, 46}, "", 0},
        {"other keys neither edit nor move", "abc", 1, {65, 38, 40}, "abc", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TOwned<TTextObject> t;
        t->SetXo(50);
        t->SetYo(60);
        t->SetCaption(c.Text);
        t->SetCursorPos(c.Pos);
        for (quint16 k : c.Keys)
            t->KeyPress(&Win, k, 5);
        EXPECT_EQ(S(t->Caption()), S(c.WantText));
        EXPECT_EQ(t->CursorPos(), c.WantPos);
        // Editing changes the caption and the caret but must not move the text: its origin stays
        // where it was set.
        EXPECT_EQ(t->Xo(), 50.0f);
        EXPECT_EQ(t->Yo(), 60.0f);
    }
}

TEST_F(TextObjectTest, TypingInsertsAtTheCaretAndTheCaretSitsOnTheBaseLine)
{
    TOwned<TTextObject> t;
    t->SetXo(100);
    t->SetYo(50);
    t->SetFontHeight(30);
    t->SetCaption(QStringLiteral("abc"));
    t->SetCursorPos(1);
    t->InsertInCap(QStringLiteral("X"));
    EXPECT_EQ(S(t->Caption()), "aXbc");
    EXPECT_EQ(t->CursorPos(), 2);
    t->InsertInCap(QStringLiteral("\b")); // the key itself deletes, not its character
    EXPECT_EQ(S(t->Caption()), "aXbc");
    // A position past the end is clamped to the length, here the four characters of "aXbc".
    t->SetCursorPos(100);
    EXPECT_EQ(t->CursorPos(), 4);

    // A zoom and scroll other than the defaults show that the caret is placed in window pixels,
    // not in scheme units.
    Win.ScalePct = 200;
    Win.Horz = 30;
    Win.Vert = 10;
    t->KeyPress(&Win, 36, 1); // Home
    t->KeyPress(&Win, 39, 1); // Right
    t->KeyPress(&Win, 39, 1);
    const QFontMetrics fm(t->TextFont(30));
    // Home and two Rights leave the caret after "aX". Its scheme position is the origin plus that
    // text's advance, doubled for 200 %, rounded half to even, and only then reduced by the
    // scroll. The vertical position goes the same way, from the origin plus the font's height.
    EXPECT_EQ(Win.Caret.x(), RoundHalfEven((100 + fm.horizontalAdvance(QStringLiteral("aX"))) * 2.0) - 30);
    EXPECT_EQ(Win.Caret.y(), RoundHalfEven((50 + fm.height()) * 2.0) - 10);
}

TEST_F(TextObjectTest, LoadingGivesTheAngleBackAndDropsStrikeOut)
{
    const float w = 100;
    const float h = 20;
    TClientDataSet ds(QStringLiteral("dspPotrInfo"), nullptr);
    // These are the corners of a text of 100 by 20 turned by 90, the same layout as in the corners
    // test. The row has no angle, so the 90 expected below can only be worked out from them.
    ds.LoadPacket(Row({{h, 0}, {h, w}, {0, w}, {0, 0}}));
    TOwned<TTextObject> t;
    // Set beforehand, so that the false expected after the load shows that loading clears it and
    // does not merely leave a default.
    t->SetFontIsStrikeOut(true);
    LoadRow(*t, ds);

    EXPECT_EQ(t->Id(), 12);
    EXPECT_EQ(t->Xo(), 10.5f); // texts keep fractions of their origin
    EXPECT_EQ(t->Yo(), 20.25f);
    EXPECT_EQ(S(t->Caption()), "Котельная");
    // The caret goes to the end of the loaded caption, which has nine letters.
    EXPECT_EQ(t->CursorPos(), 9);
    EXPECT_EQ(t->FontHeight(), 40);
    EXPECT_EQ(t->FontColor(), 255);
    EXPECT_TRUE(t->FontIsBold());
    EXPECT_FALSE(t->FontIsItalic());
    EXPECT_TRUE(t->FontIsUnderline());
    EXPECT_FALSE(t->FontIsStrikeOut());
    EXPECT_EQ(t->IdLayer(), 3);
    EXPECT_EQ(t->IdNetwork(), 0);
    EXPECT_NEAR(t->Angle(), 90, 1e-6);
    EXPECT_TRUE(t->IsReady());

    // The graphics alone: origin and corners, nothing else.
    t->SetCaption(QStringLiteral("другая"));
    LoadGraphicRow(*t, ds);
    EXPECT_EQ(S(t->Caption()), "другая");
    // The new caption had changed the corners to fit its own text, so the exact 100 here comes
    // from the row.
    EXPECT_EQ(t->GetRVertex(1).Y, w);
}

TEST_F(TextObjectTest, PaintsInTheColourOfItsState)
{
    // Edit wins over selection, as the last row shows with both set. Without a state the text uses
    // its own font colour and not the element's.
    const struct
    {
        const char* Name;
        bool Edit;
        bool Selected;
        TObjPaintMode Mode;
        TColor Want;
    } cases[] = {
        {"own colour", false, false, opmScreen, RGBToColor(200, 0, 0)},
        {"in edit", true, false, opmScreen, kEdit},
        {"black-and-white print", false, false, opmPrintBW, kBW},
        {"selected", false, true, opmScreen, kSel},
        {"selected in edit", true, true, opmScreen, kEdit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TOwned<TTextObject> t;
        t->SetXo(10);
        t->SetYo(10);
        t->SetFontHeight(60);
        t->SetCaption(QStringLiteral("Ш"));
        t->SetFontColor(RGBToColor(200, 0, 0));
        if (c.Selected)
            t->SetIsSelected(true);
        if (c.Edit)
            t->SetInEdit(true);
        QImage img(300, 150, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            // The inner block ends the painter before the image is read, so that all drawing has
            // reached the pixels.
            QPainter p(&img);
            EXPECT_TRUE(t->Paint(p, 1.0f, 0, 0, {0, 0, 300, 150}, c.Mode));
        }
        // It is enough that the colour occurs somewhere: the smoothed edges of the letter add
        // blended shades, but its thick strokes at height 60 hold the pure one.
        EXPECT_TRUE(InkColours(img).contains(ColorToQColor(c.Want).rgb()));
    }
}

// A level text painted again and again comes out of a kept layout: the same pixels as a text
// shaped at each paint, at every zoom and in every style, and it follows a new caption and a
// new zoom.
TEST_F(TextObjectTest, RepaintsSetThePixelsOfATextShapedAnew)
{
    // Paints on a fresh white image with the kept layouts on or off. They are switched on again
    // before returning, since the switch is global and later paints would otherwise go on without
    // them.
    auto picture = [](TTextObject& t, float scale, bool kept) {
        SetSmallFormsEnabled(kept);
        QImage img(500, 160, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            t.Paint(p, scale, 0, 0, {0, 0, 500, 160}, opmScreen);
        }
        SetSmallFormsEnabled(true);
        return img;
    };
    const struct
    {
        const char* Caption;
        bool Bold;
        bool Italic;
        bool Underline;
        double Angle;
        // Underlined and turned texts are never drawn from a kept layout, so for them the counter
        // must not move at any zoom.
        bool Kept; // at the zooms below 2
    } cases[] = {
        {"Квартал 12", false, false, false, 0, true},
        {"ул. Садовая, 7", true, false, false, 0, true},
        {"ТК-15 / 219 - 1,5", false, true, false, 0, true},
        {"W", true, true, false, 0, true},
        {"подчёркнутая", false, false, true, 0, false},
        {"под углом", false, false, false, 30, false},
    };
    for (const auto& c : cases) {
        TOwned<TTextObject> t;
        t->SetXo(20);
        t->SetYo(20);
        t->SetCaption(QString::fromUtf8(c.Caption));
        t->SetFontIsBold(c.Bold);
        t->SetFontIsItalic(c.Italic);
        t->SetFontIsUnderline(c.Underline);
        t->SetAngle(c.Angle);
        for (int height : {12, 20, 37}) {
            t->SetFontHeight(height);
            for (float scale : {0.05f, 0.1f, 0.3f, 1.0f, 2.0f}) {
                SCOPED_TRACE(testing::Message() << c.Caption << " height " << height << " zoom " << scale);
                // The reference picture is made with the kept layouts off and before the counter
                // is read, so that only the next paint is counted.
                const QImage shaped = picture(*t, scale, false);
                // The counter runs on through all paints, so only its growth says anything about a
                // single one.
                const quint64 before = SmallFormsDrawn();
                EXPECT_EQ(picture(*t, scale, true), shaped);
                // Glyphs of 74 pixels are drawn as outlines: shaped each time.
                EXPECT_EQ(SmallFormsDrawn() - before, c.Kept && height * scale < 64 ? 1u : 0u);
                // Once more from the kept layout.
                EXPECT_EQ(picture(*t, scale, true), shaped);
            }
        }
        // A new caption is painted, not the kept one.
        t->SetFontHeight(30);
        // This paint leaves a layout of the old caption at this height and zoom, which is what the
        // picture after SetCaption must not reuse.
        const QImage before = picture(*t, 1.0f, true);
        t->SetCaption(QStringLiteral("Иначе"));
        const QImage after = picture(*t, 1.0f, true);
        EXPECT_NE(after, before);
        EXPECT_EQ(after, picture(*t, 1.0f, false));
    }
}

TEST_F(TextObjectTest, EnteringEditShowsTheCornersAndTheCaret)
{
    TOwned<TTextObject> t;
    t->SetCaption(QStringLiteral("abc"));
    // Ready is set first, so that the false expected below shows that entering edit takes it away.
    t->SetIsReady(true);
    t->SetInEdit(true);
    EXPECT_TRUE(t->IsVisibleVertex());
    EXPECT_FALSE(t->IsReady());
    // The object asks the window for its caret as it enters edit, with no key pressed yet.
    EXPECT_EQ(Win.CaretSize, QSize(5, 5));
    t->SetInEdit(false);
    EXPECT_FALSE(t->IsVisibleVertex());
}

// ---------------------------------------------------------------------------------------
// Against the stand-in server

class TextServerTest : public TextObjectTest
{
protected:
    // The order matters: the server must run and know the user and the rights of role 2 before the
    // session is opened, and the session must exist before the model is loaded through it. A
    // failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        TextObjectTest::SetUp();
        ASSERT_TRUE(fServer.Started()) << S(fServer.Error());
        fServer.AddUser(QStringLiteral("ivanov"), 17, 2);
        // Texts are scheme edits: the role edits the scheme of the town's model.
        ASSERT_TRUE(fServer.AllowEditing(2));
        fDm = fServer.OpenDm(QStringLiteral("ivanov"));
        ASSERT_TRUE(Dm);
        ActiveObjectId = 1;
        ActiveNetwork = {1, 0, {}};
        // The texts belong to the session's model: open it as the scheme loader does.
        int model = ActiveObjectId;
        int kontur = 0;
        Dm->SConnection1->Call(QStringLiteral("LoadSchem"), {TArg::Ref(model), 10, 1, 0, TArg::Ref(kontur), 0});
    }
    // Undoes SetUp from the end: the session goes first, then the globals that pointed to it or
    // described it, and the base's editor state last.
    void TearDown() override
    {
        fDm.reset();
        Dm = nullptr;
        ActiveObjectId = -1;
        ActiveNetwork = {};
        TextObjectTest::TearDown();
    }

    // Every stored text of the model (EditTxt 0), or the one with that id.
    bool StoredText(int id, TOwned<TTextObject>& into)
    {
        TClientDataSet& ds = *Dm->cdsPotrInfo;
        // The data set is shared by the whole session, so it is closed before the request is set
        // up anew, and closed again afterwards for the next user.
        ds.Close();
        int zero = 0;
        TTextObject::EditTxt(zero, ActiveNetwork.Id, 0);
        ds.Open();
        // LoadRow reads the row on which Locate stopped, so it must run before the close. When the
        // id is not found, the target object is left untouched.
        const bool found = ds.Locate(QStringLiteral("Id"), id);
        if (found)
            LoadRow(*into, ds);
        ds.Close();
        return found;
    }

    // Members are destroyed in reverse order, so the server would go before the session. That is
    // why TearDown releases the session itself while the server is still running.
    std::unique_ptr<TDm> fDm;
    // The server starts while the fixture is being built, so its options are put together by a
    // lambda that is called in place. Each test gets a server and a generated town of its own.
    TDevServer fServer {[] {
        TDevServer::TOptions o;
        o.ExtraArgs = {QStringLiteral("--generate-town"), QStringLiteral("20")};
        return o;
    }()};
};

TEST_F(TextServerTest, SavesReadsBackAndDeletesOnlyWhenConfirmed)
{
    TDialogRecorder dialogs;
    TOwned<TTextObject> t;
    t->SetXo(120.5f);
    t->SetYo(80);
    t->SetFontHeight(30);
    t->SetFontIsBold(true);
    t->SetFontIsStrikeOut(true);
    t->SetCaption(QStringLiteral("Котельная №1"));
    t->SetAngle(30);
    t->SetIdLayer(2);
    // The text is in edit when it is saved, so the checks below show that a successful save ends
    // the edit, hides the corners and leaves no object as the edited one.
    t->SetInEdit(true);
    SaveRow(*t, false);
    EXPECT_TRUE(dialogs.Texts.isEmpty()) << S(dialogs.Texts.join('|'));
    // A new text has no id of its own: the positive one comes from the save, and the steps below
    // look the text up by it.
    ASSERT_GT(t->Id(), 0);
    EXPECT_FALSE(t->InEdit());
    EXPECT_FALSE(t->IsVisibleVertex());
    EXPECT_EQ(EditorState.ObjId, -1);

    TOwned<TTextObject> back;
    ASSERT_TRUE(StoredText(t->Id(), back));
    EXPECT_EQ(S(back->Caption()), "Котельная №1");
    EXPECT_EQ(back->FontHeight(), 30);
    EXPECT_TRUE(back->FontIsBold());
    // Strike-out was set before the save, yet it does not survive the round trip.
    EXPECT_FALSE(back->FontIsStrikeOut());
    EXPECT_EQ(back->Xo(), 120.5f);
    EXPECT_EQ(back->IdLayer(), 2);
    // The angle is worked out from the stored corners, hence the tolerance instead of an exact
    // match.
    EXPECT_NEAR(back->Angle(), 30, 1e-3);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(back->GetRVertex(i).X, t->GetRVertex(i).X, 1e-3) << i;

    Services.Loaded = {back.get()}; // the array holds it while the question is open
    // The recorder answers the question from this script. After No, DeleteObj must return false
    // and the text must still be found on the server.
    dialogs.Script = {TDialogAnswer::No()};
    EXPECT_FALSE(back->DeleteObj(true));
    // The question names the kind of object, not the caption of this text.
    EXPECT_EQ(S(dialogs.Texts.last()), "Удаление объекта \"Надпись\"! Продолжить?");
    EXPECT_TRUE(StoredText(t->Id(), back));

    dialogs.Script = {TDialogAnswer::Yes()};
    EXPECT_TRUE(back->DeleteObj(true));
    EXPECT_TRUE(back->IsDeleted());
    // A fresh object receives the lookup, so the deleted one keeps its state.
    TOwned<TTextObject> gone;
    EXPECT_FALSE(StoredText(t->Id(), gone));
}

TEST_F(TextServerTest, CancelReadsTheStoredTextAgain)
{
    TOwned<TTextObject> t;
    t->SetCaption(QStringLiteral("Было"));
    SaveRow(*t, false);
    ASSERT_GT(t->Id(), 0);
    t->SetInEdit(true);
    // These changes are made only in memory, so the server still holds the first caption and the
    // origin 0. Cancel must bring back both from there and also leave edit.
    t->SetCaption(QStringLiteral("Стало"));
    t->SetXo(500);
    t->Cancel();
    EXPECT_EQ(S(t->Caption()), "Было");
    EXPECT_EQ(t->Xo(), 0.0f);
    EXPECT_FALSE(t->InEdit());
}

} // namespace
