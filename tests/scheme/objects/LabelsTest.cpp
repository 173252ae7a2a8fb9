// Pipe and section labels: the leader positions and the right button that cycles them, the
// link under the leader's end, captions from a loaded row ("a / b" diameters, "a/b" lengths
// and flows, zeros when all networks are shown), the section captions per network, labels
// hidden below 65 %, a label beyond a repainted part leaving it as a whole repaint does, and, against the stand-in
// server, the captions fetched for a link, the pipes of a channel section grouped by network and a saved label read
// back.

#include "DevServer.h"
#include "DialogRecorder.h"
#include "ShapeTestKit.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/DataPacket.h"
#include "scheme/objects/Labels.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemRow.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

// Standard strings are printed readably by a failed check and compare directly with the literals
// in the tables. The text is UTF-8, which the Cyrillic captions need.
std::string S(const QString& s)
{
    return s.toStdString();
}

// Arrays that hold a list of pipes and channels, in array order.
class TArrays : public TFakeServices
{
public:
    // The index counts only objects of the asked type, in the order of Loaded, and a null pointer
    // marks the end. With two pipes loaded, indices 0 and 1 give them and 2 gives null.
    TSchemObject* ObjectAt(TObjType type, int index) override
    {
        QList<TSchemObject*> of;
        for (TSchemObject* o : Loaded)
            if (o->ObjType() == type)
                of << o;
        return index >= 0 && index < of.size() ? of[index] : nullptr;
    }
};

class LabelsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EditorState.Init();
        // The whole parameter set is copied here and put back in TearDown, so tests may change any
        // field of it without restoring it themselves.
        Saved = ParamSet;
        Services.Windows = {&Win};
        // Family and size must agree with Metrics(), from which the tests work out the expected
        // table sizes. Section labels are measured with this font too.
        Look.Fonts[obPipeLab] = TObjFont {12, 15, QStringLiteral("Arial"), QStringLiteral("UchLab"), true};
        // Diameters and lengths are shown, flows and repair dates are not, so a pipe label is a
        // table of two rows.
        ParamSet.ViewObj.MDiam = true;
        ParamSet.ViewObj.MDlina = true;
        ParamSet.ViewObj.MRashod = false;
        ParamSet.ViewObj.MDateRem = false;
        ParamSet.ViewObj.MNumCaps = 2;
        // Numbers of decimals: one for lengths, as in "10.0", and two for flows, as in "1.23".
        ParamSet.ViewObj.UDlinaZnak = 1;
        ParamSet.ViewObj.URashodZnak = 2;
        ParamSet.Tables.IspDiam = 0;
        // Network 1 of base 0 is active. The link search depends on the first value and the form
        // of the loaded captions on the second.
        ActiveNetwork = {1, 0, {}};
    }
    void TearDown() override
    {
        ParamSet = Saved;
        ActiveNetwork = {};
        EditorState.Init();
    }

    QFontMetrics Metrics() const
    {
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(12);
        return QFontMetrics(f);
    }

    // Copies the leader's vertices, relative to the label's origin. The first is the attach point
    // at the table, the last is the free end.
    static QList<TRealPoint> Pix(const TPolyPixObject& o)
    {
        QList<TRealPoint> p;
        for (int i = 0; i < o.PixCount(); ++i)
            p << o.GetRVertex(i);
        return p;
    }

    TParamSet Saved;
    TFakeAppearance Look;
    TArrays Services;
    TFakeWindow Win {400, 300};
};

// The sizes are compared first, so the loop never reads past the shorter list. The small tolerance
// absorbs float rounding in positions derived from font sizes.
bool SamePoints(const QList<TRealPoint>& a, const QList<TRealPoint>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (std::abs(a[i].X - b[i].X) > 1e-3f || std::abs(a[i].Y - b[i].Y) > 1e-3f)
            return false;
    return true;
}

TEST_F(LabelsTest, LeaderPositionsStartAtTheTableCorners)
{
    TOwned<TPipeLab> lab;
    lab->SetCapDiam(QStringLiteral("150 / 100"));
    lab->SetCapDlina(QStringLiteral("12.5"));
    const QFontMetrics fm = Metrics();
    // The diameters are the longer of the two lines and so set the table's width. Each of the two
    // rows adds the font height less one pixel.
    const float W = float(fm.horizontalAdvance(QStringLiteral("150 / 100")));
    const float H = float((fm.height() - 1) * 2);
    // Leaders for positions 1 to 8, each ending 15 units from a corner. Positions 6 and 7 start at
    // the upper left corner and first run along the top edge to the right one, so they have three
    // points instead of two.
    const QList<TRealPoint> want[] = {
        {{W, H}, {W, H + 15}},
        {{0, H}, {0, H + 15}},
        {{0, H}, {-15, H}},
        {{0, 0}, {-15, 0}},
        {{0, 0}, {0, -15}},
        {{0, 0}, {W, 0}, {W, -15}},
        {{0, 0}, {W, 0}, {W + 15, 0}},
        {{W, H}, {W + 15, H}},
    };
    for (int tip = 1; tip <= 8; ++tip) {
        lab->SetTip(tip);
        EXPECT_EQ(lab->nTip(), tip);
        EXPECT_TRUE(SamePoints(Pix(*lab.get()), want[tip - 1])) << tip;
    }
    // Outside 1 to 8 the value is kept and the leader stays.
    lab->SetTip(9);
    EXPECT_EQ(lab->nTip(), 9);
    EXPECT_TRUE(SamePoints(Pix(*lab.get()), want[7]));

    // A section label measures its longest line and has a row per network plus the length.
    TOwned<TUchLab> uch;
    // The caption of the network is left empty and built by UpdateCaps. That has to happen before
    // SetTip, which places the leader by the width of the finished text.
    uch->Diams = {{1, QStringLiteral("Т"), {{11, QStringLiteral("150"), QStringLiteral("150")}}, {}}};
    uch->UpdateCaps();
    uch->SetTip(1);
    EXPECT_TRUE(SamePoints(Pix(*uch.get()),
        {{float(fm.horizontalAdvance(QStringLiteral("Т:150/150;"))), float((fm.height() - 1) * 2)},
            {float(fm.horizontalAdvance(QStringLiteral("Т:150/150;"))), float((fm.height() - 1) * 2 + 15)}}));
}

TEST_F(LabelsTest, RightButtonCyclesTheLeaderWhileInEdit)
{
    TOwned<TPipeLab> lab;
    EditorState.SetModeFlags(TEditModes {emEditor});
    // Sends one right-button press to the label and returns the message's result, where 1 means
    // the press was consumed.
    auto press = [&](quint32 keys) {
        TObjMessage m {TMouseMsg::RButtonDown, keys, 5, 5};
        lab->DoRButtonDown(&Win, m);
        return m.Result;
    };
    // Not in edit: consumed, nothing turns.
    EXPECT_EQ(press(MK_RBUTTON), 1);
    EXPECT_EQ(lab->nTip(), 1);

    lab->SetInEdit(true);
    EXPECT_EQ(lab->ObjMode(), omVertex);
    // Seven presses lead from 1 to 8, and the eighth wraps round to 1. Shift turns the other way,
    // so the next press goes from 1 back to 8.
    for (int want : {2, 3, 4, 5, 6, 7, 8, 1}) {
        press(MK_RBUTTON);
        EXPECT_EQ(lab->nTip(), want);
    }
    press(MK_RBUTTON | MK_SHIFT);
    EXPECT_EQ(lab->nTip(), 8);
    press(MK_RBUTTON | MK_SHIFT);
    EXPECT_EQ(lab->nTip(), 7);

    // Ctrl in the selection mode selects instead of turning the leader.
    lab->SetInEdit(false);
    // The label is at position 7 when edit ends. It must still be there after the Ctrl press,
    // which only selects.
    EditorState.SetModeFlags(TEditModes {emSelect});
    EXPECT_EQ(press(MK_RBUTTON | MK_CONTROL), 1);
    EXPECT_TRUE(lab->IsSelected());
    EXPECT_EQ(lab->nTip(), 7);
}

TEST_F(LabelsTest, TheLinkIsThePipeOfTheActiveNetworkUnderTheLeadersEnd)
{
    TOwned<TTestObj> other(obTruba, 30, 30);
    TOwned<TTestObj> pipe(obTruba, 30, 30);
    other->SetId(5);
    other->SetIdNetwork(2);
    pipe->SetId(6);
    pipe->SetIdNetwork(1);
    other->SetXo(100);
    other->SetYo(100);
    pipe->SetXo(100);
    pipe->SetYo(100);
    // Both pipes cover the same square, and the one of network 2 comes first. A search that
    // ignored the network would therefore return 5.
    Services.Loaded = {other.get(), pipe.get()};

    TOwned<TPipeLab> lab;
    lab->SetXo(50);
    lab->SetYo(50);
    // The free end lies at 50 + 60 = 110 on both axes, inside the pipes' square from 100 to 130.
    // With the shorter leader below it lies at 60, where there is no pipe, and the answer is -1.
    lab->SetVertexArray({{0, 0}, {60, 60}});
    EXPECT_EQ(lab->FindUch(), 6); // the first pipe lies there too, but on another network
    lab->SetVertexArray({{0, 0}, {10, 10}});
    EXPECT_EQ(lab->FindUch(), -1);
    // The attach point is never picked by itself.
    EXPECT_EQ(lab->InVertex(&Win, 50, 50), -1);
    // The leader's free end, index 1, can be picked, at 50 + 10 = 60.
    EXPECT_EQ(lab->InVertex(&Win, 60, 60), 1);
}

// Builds a one-row packet for a pipe label. The caller supplies the last seven values in field
// order: two diameters, two lengths, two flows and the repair date.
TDataPacket PipeLabRow(const QString& cod, const QList<TRealPoint>& pix, const QList<QVariant>& data)
{
    using T = TValueType;
    TDataPacket p;
    p.Fields = {{QStringLiteral("Id"), T::Int32, 0, true}, {QStringLiteral("Xo"), T::Double, 0, false},
        {QStringLiteral("Yo"), T::Double, 0, false}, {QStringLiteral("zBuf"), T::Int32, 0, false},
        {QStringLiteral("IdKontur"), T::Int32, 0, false}, {QStringLiteral("IdLayer"), T::Int32, 0, false},
        {QStringLiteral("IdNetwork"), T::Int32, 0, false}, {QStringLiteral("Cod"), T::WideString, 0, false},
        {QStringLiteral("XY"), T::Bytes, 0, false}, {QStringLiteral("XYCount"), T::Int32, 0, false},
        {QStringLiteral("DiamV_P"), T::Double, 0, false}, {QStringLiteral("DiamV_O"), T::Double, 0, false},
        {QStringLiteral("DlinaP"), T::Double, 0, false}, {QStringLiteral("DlinaO"), T::Double, 0, false},
        {QStringLiteral("RashodP"), T::Double, 0, false}, {QStringLiteral("RashodO"), T::Double, 0, false},
        {QStringLiteral("DataRem"), T::WideString, 0, false}};
    // The first ten values belong to the first ten fields, and the caller's seven are appended
    // after them. The origin 10.5 and the network -1 are there to show that loading turns them
    // into 10 and 0.
    TRow r {41, 10.5, 20.0, 4000, 3, 0, -1, cod, EncodeVertices(pix), int(pix.size())};
    r += data;
    p.Rows = {r};
    return p;
}

TEST_F(LabelsTest, LoadedCaptionsJoinDiametersWithBlanksAndLengthsWithout)
{
    // Equality is judged as shown: 2.001 and 2.004 both read "2.00" and appear once, while 1.234
    // and 1.236 differ as "1.23/1.24". Base 2 shows only the first value of each pair. An empty
    // Cod means no link, and an empty date reads "-".
    const struct
    {
        const char* Name;
        int Base;
        QString Cod;
        QList<QVariant> Data; // DiamV_P, DiamV_O, DlinaP, DlinaO, RashodP, RashodO, DataRem
        const char* Diam;
        const char* Dlina;
        const char* Rashod;
        const char* DateRem;
    } cases[] = {
        {"heat, both differ", 0, "7", {150.0, 100.0, 10.0, 12.0, 1.234, 1.236, "2015"}, "150 / 100", "10.0/12.0",
            "1.23/1.24", "2015"},
        {"heat, equal pipes", 1, "7", {150.0, 150.0, 120.5, 120.5, 2.001, 2.004, ""}, "150", "120.5", "2.00", "-"},
        {"water shows the supply only", 2, "7", {150.0, 100.0, 10.0, 12.0, 1.5, 3.5, ""}, "150", "10.0", "1.50", "-"},
        {"all networks show zeros", -1, "7", {150.0, 100.0, 10.0, 12.0, 1.5, 3.5, ""}, "0.0", "0.0", "0.0", "-"},
        {"no link shows zeros", 0, "", {150.0, 100.0, 10.0, 12.0, 1.5, 3.5, ""}, "0.0", "0.0", "0.0", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The base must be set before LoadRow, because the captions are composed while the row is
        // read.
        ActiveNetwork.Base = c.Base;
        TClientDataSet ds(QStringLiteral("dspSchema"), nullptr);
        ds.LoadPacket(PipeLabRow(c.Cod, {{0, 30}, {0, 45}}, c.Data));
        TOwned<TPipeLab> lab;
        LoadRow(*lab, ds);
        EXPECT_EQ(S(lab->CapDiam()), c.Diam);
        EXPECT_EQ(S(lab->CapDlina()), c.Dlina);
        EXPECT_EQ(S(lab->CapRashod()), c.Rashod);
        EXPECT_EQ(S(lab->CapDateRem()), c.DateRem);
        EXPECT_EQ(lab->LinkId(), c.Cod.isEmpty() ? -1 : 7);
        EXPECT_EQ(lab->IdNetwork(), 0);
        EXPECT_EQ(lab->Xo(), 10.0f);
    }

    // A new label shows its zeros the same way.
    TOwned<TPipeLab> fresh;
    EXPECT_EQ(S(fresh->CapDiam()), "0.0");
    EXPECT_EQ(S(fresh->CapDlina()), "0.0");
    EXPECT_EQ(S(fresh->CapRashod()), "0.0");
    EXPECT_EQ(S(fresh->CapDateRem()), "-");
}

TEST_F(LabelsTest, TheAttachPointTellsTheLeaderPositionAtLoad)
{
    // P0 is the attach point in the row and Tip the position read from it. On the left side y = 0
    // gives 4 and y = 30 gives 2. Both points with x = 40 give 1. Positions sharing a corner are
    // not told apart: the upper left one always loads as 4.
    const struct
    {
        TRealPoint P0;
        int Tip;
    } cases[] = {{{0, 0}, 4}, {{0, 30}, 2}, {{40, 30}, 1}, {{40, 0}, 1}};
    for (const auto& c : cases) {
        TClientDataSet ds(QStringLiteral("dspSchema"), nullptr);
        ds.LoadPacket(
            PipeLabRow(QStringLiteral("7"), {c.P0, {c.P0.X + 5, c.P0.Y + 40}}, {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, ""}));
        TOwned<TPipeLab> lab;
        // Starting from 7, a position that none of the cases expects, proves that the result comes
        // from the load.
        lab->SetTip(7);
        LoadRow(*lab, ds);
        EXPECT_EQ(lab->nTip(), c.Tip) << c.P0.X << "," << c.P0.Y;
    }
}

TEST_F(LabelsTest, SectionLabelsListEveryPipeOfEachNetwork)
{
    TOwned<TUchLab> uch;
    EXPECT_EQ(S(uch->UchLeng()), "L: 0");
    uch->Diams = {
        {1, QStringLiteral("Т"),
            {{11, QStringLiteral("150"), QStringLiteral("150")}, {12, QStringLiteral("100"), QStringLiteral("80")}},
            {}},
        {2, QStringLiteral("Г"), {{13, QStringLiteral("50"), QStringLiteral("40")}}, {}}};
    // Each caption is the network's sign, a colon, and then both diameters and a semicolon for
    // every pipe, in list order.
    uch->UpdateCaps();
    EXPECT_EQ(S(uch->Diams[0].Cap), "Т:150/150;100/80;");
    EXPECT_EQ(S(uch->Diams[1].Cap), "Г:50/40;");
    const QFontMetrics fm = Metrics();
    EXPECT_EQ(uch->LabRect().Bottom, 3 * fm.height() - 2 - 1); // (k + 1) h - k - 1 with k = 2
    // The rectangle is sized by characters, not by the measured text: "Т:150/150;100/80;" has 17,
    // each counted as wide as a zero.
    EXPECT_EQ(uch->LabRect().Right, 17 * fm.horizontalAdvance(QLatin1Char('0')));
}

TEST_F(LabelsTest, LabelsHideBelowSixtyFivePercent)
{
    const struct
    {
        float Scale;
        bool Drawn;
    } cases[] = {{0.5f, false}, {0.64f, false}, {0.65f, true}, {1.0f, true}, {2.0f, true}};
    for (const auto& c : cases) {
        TOwned<TPipeLab> lab;
        lab->SetXo(20);
        lab->SetYo(20);
        QImage img(200, 200, QImage::Format_RGB32);
        img.fill(Qt::white);
        bool painted;
        {
            // The inner block ends the painter before the image is examined.
            QPainter p(&img);
            painted = lab->Paint(p, c.Scale, 0, 0, {0, 0, 200, 200}, opmScreen);
        }
        // Paint reports whether it drew, and the picture must agree. The limit itself, 0.65, still
        // draws.
        EXPECT_EQ(painted, c.Drawn) << c.Scale;
        EXPECT_EQ(!InkRect(img).isNull(), c.Drawn) << c.Scale;
    }
}

// A repaint of part of the picture leaves out the labels wholly beyond it: around the right and
// bottom edges of the part, in every leader position, its pixels are those a repaint of the
// whole picture gives.
TEST_F(LabelsTest, ALabelBeyondTheRepaintedPartLeavesItAsAWholeRepaintDoes)
{
    TOwned<TPipeLab> lab;
    lab->SetCapDiam(QStringLiteral("150 / 100"));
    lab->SetCapDlina(QStringLiteral("12.5"));
    const TIntRect part {0, 0, 100, 80};
    // Paints the label with the given clip and returns just the pixels of the part. The + 1 is
    // there because the right and bottom bounds of the rectangle are inclusive.
    auto picture = [&](const TIntRect& clip) {
        QImage img(200, 200, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            lab->Paint(p, 1.0f, 0, 0, clip, opmScreen);
        }
        return img.copy(part.Left, part.Top, part.Right - part.Left + 1, part.Bottom - part.Top + 1);
    };
    int inked = 0;
    for (int tip = 1; tip <= 8; ++tip) {
        lab->SetTip(tip);
        // The origin moves from 30 pixels inside the edge to 30 beyond it, past the right edge,
        // the bottom edge and the corner. A label whose origin is outside can still reach in: at x
        // = 110 in position 4 the leader runs left to 95, across the edge at 100.
        for (int d = -30; d <= 30; d += 3) {
            for (const QPoint at :
                {QPoint(part.Right + d, 40), QPoint(50, part.Bottom + d), QPoint(part.Right + d, part.Bottom + d)}) {
                lab->SetXo(float(at.x()));
                lab->SetYo(float(at.y()));
                const QImage whole = picture({0, 0, 199, 199});
                EXPECT_EQ(picture(part), whole) << "tip " << tip << " at " << at.x() << "," << at.y();
                // Counts the pictures with ink. Without it the comparison would also pass if
                // nothing were ever drawn.
                inked += InkRect(whole).isNull() ? 0 : 1;
            }
        }
    }
    EXPECT_GT(inked, 0) << "some labels reach into the part";
}

// ---------------------------------------------------------------------------------------
// Against the stand-in server: a small generated town with pipes, channels and their labels.

class LabelsServerTest : public LabelsTest
{
protected:
    // The user must exist and have editing allowed before the data module is opened in that name.
    // A server that did not start ends the setup at once with its error text.
    void SetUp() override
    {
        LabelsTest::SetUp();
        ASSERT_TRUE(fServer.Started()) << S(fServer.Error());
        fServer.AddUser(QStringLiteral("ivanov"), 17, 2);
        ASSERT_TRUE(fServer.AllowEditing(2));
        fDm = fServer.OpenDm(QStringLiteral("ivanov"));
        ActiveObjectId = 1;
    }
    // The data module is released while the server member still exists, and the global pointer is
    // cleared so that no later test reaches the destroyed object.
    void TearDown() override
    {
        fDm.reset();
        Dm = nullptr;
        ActiveObjectId = -1;
        LabelsTest::TearDown();
    }

    // The first label row of a kind as the scheme loader gets it, current in cdsSchema.
    TClientDataSet& FirstLabelRow(int kind)
    {
        // The model and contour go to the call by reference, so they are passed as local copies
        // and the global ActiveObjectId stays as it is.
        int model = ActiveObjectId;
        int kontur = 0;
        TClientDataSet& ds = *Dm->cdsSchema;
        ds.Close();
        Dm->SConnection1->Call(QStringLiteral("LoadSchem"), {TArg::Ref(model), kind, 100, 0, TArg::Ref(kontur), 0});
        ds.Open();
        return ds;
    }

    // Members are destroyed in reverse order, so the server would go first. Resetting this pointer
    // in TearDown is what keeps the proper order.
    std::unique_ptr<TDm> fDm;
    // The lambda builds the options inside the member initialiser, so the server already has its
    // generated town when SetUp runs.
    TDevServer fServer {[] {
        TDevServer::TOptions o;
        o.ExtraArgs = {QStringLiteral("--generate-town"), QStringLiteral("60")};
        return o;
    }()};
};

TEST_F(LabelsServerTest, FetchedCaptionsMatchTheLoadedOnes)
{
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        // The setting is applied before both the load and FillParams, so the two ways of getting
        // the captions are compared under the same kind of diameter.
        ParamSet.Tables.IspDiam = kind;
        TClientDataSet& ds = FirstLabelRow(5);
        ASSERT_FALSE(ds.IsEmpty());
        TOwned<TPipeLab> loaded;
        LoadRow(*loaded, ds);
        ds.Close();
        ASSERT_GT(loaded->LinkId(), 0);

        TOwned<TPipeLab> fetched;
        // The second label gets only the link and the network. Its captions can therefore come
        // from nowhere but FillParams, which must arrive at the same text as the loaded row.
        fetched->SetLinkId(loaded->LinkId());
        fetched->SetIdNetwork(loaded->IdNetwork());
        fetched->FillParams();
        EXPECT_EQ(S(fetched->CapDiam()), S(loaded->CapDiam()));
        EXPECT_EQ(S(fetched->CapDlina()), S(loaded->CapDlina()));
        EXPECT_NE(S(fetched->CapDiam()), "0");
    }
}

TEST_F(LabelsServerTest, SectionPipesAreGroupedByNetwork)
{
    TClientDataSet& ds = FirstLabelRow(51);
    ASSERT_FALSE(ds.IsEmpty());
    TOwned<TUchLab> uch;
    LoadRow(*uch, ds);
    ds.Close();
    // Loading gives the section's length but no pipes. The length text is kept here to check that
    // FillParams adds the pipes and leaves it unchanged.
    const QString leng = uch->UchLeng();
    ASSERT_GT(uch->LinkId(), 0);
    ASSERT_TRUE(uch->Diams.isEmpty());

    uch->FillParams();
    EXPECT_EQ(S(uch->UchLeng()), S(leng));
    ASSERT_EQ(uch->Diams.size(), 2); // the town lays a heating and a hot-water pipe in each channel
    for (const TNetUchLabData& n : uch->Diams) {
        ASSERT_EQ(n.Pipes.size(), 1);
        EXPECT_EQ(S(n.Cap),
            S(n.cSign + QLatin1Char(':') + n.Pipes[0].DiamP + QLatin1Char('/') + n.Pipes[0].DiamO + QLatin1Char(';')));
    }
    EXPECT_NE(uch->Diams[0].Id, uch->Diams[1].Id);
}

TEST_F(LabelsServerTest, ASavedLabelKeepsItsLeaderAndLink)
{
    // Records message boxes, so a save that complains shows up as text in the check below.
    TDialogRecorder dialogs;
    TOwned<TPipeLab> lab;
    lab->SetXo(300);
    lab->SetYo(200);
    lab->SetIdKontur(0);
    lab->SetIdNetwork(1);
    lab->SetVertexArray({{40, 20}, {60, 80}}); // the attach point is not re-based
    lab->SetLinkId(77);
    lab->SetInEdit(true);
    // Saving gives the new label its id and ends the edit state, both checked below.
    SaveRow(*lab, false);
    EXPECT_TRUE(dialogs.Texts.isEmpty()) << S(dialogs.Texts.join('|'));
    ASSERT_GT(lab->Id(), 0);
    EXPECT_FALSE(lab->InEdit());

    int id = lab->Id();
    int model = ActiveObjectId;
    TClientDataSet& ds = *Dm->cdsSchema;
    ds.Close();
    // Asks for this one label by its id and kind 5. The data set is closed before and opened
    // after, so it holds the saved row and not an earlier result.
    TSchemObject::DoQuery(id, model, 0, 5, 1);
    ds.Open();
    // The Tip field of the row holds the kind of object, 5 for a pipe label, and not the leader
    // position. The link is stored as text in Cod.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Tip"))->AsInteger(), 5);
    EXPECT_EQ(S(ds.FieldByName(QStringLiteral("Cod"))->AsString()), "77");
    EXPECT_EQ(ds.FieldByName(QStringLiteral("IdNetwork"))->AsInteger(), 1);
    TOwned<TPipeLab> back;
    LoadRow(*back, ds);
    ds.Close();
    EXPECT_EQ(back->LinkId(), 77);
    EXPECT_TRUE(SamePoints(Pix(*back.get()), {{40, 20}, {60, 80}}));
    // The position is worked out again from the attach point: its x is 40, not 0, which gives 1.
    EXPECT_EQ(back->nTip(), 1);
}

} // namespace
