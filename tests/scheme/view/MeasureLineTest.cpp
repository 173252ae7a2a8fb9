// The measuring line and the navigator on a real scheme window offscreen: the mouse reaches the
// line through the window's drawing area while the ruler is on, the length label follows, the
// line paints over the scheme; the navigator's thumbnail, frame and zoom controls.

#include "SchemViewServices.h"
#include "SchemWorld.h"
#include "TownObjects.h"
#include "UserActions.h"
#include "scheme/view/MeasureLine.h"
#include "scheme/view/NavigationForm.h"
#include "scheme/view/SchemForm.h"

#include "platform/core/Color.h"
#include "platform/core/Rounding.h"
#include "platform/ini/IniFile.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/SchemColors.h"
#include "scheme/objects/Line.h"
#include "scheme/objects/PaintState.h"
#include "scheme/objects/Potreb.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <random>

namespace {

// The main window's side of the two tools, as the program wires it.
class TToolsHost : public ISchemFormHost
{
public:
    void PaintMeasureLine(TSchemForm& form, QPainter& cnv) override
    {
        MeasureLine->Paint(cnv, form.ScalePct(), form.HorzPos(), form.VertPos(), form.ClipR());
    }
    void MeasureLineMessage(TSchemForm& form, TObjMessage& msg) override { MeasureLine->MessageHandler(form, msg); }
    void UpdateNavigation(TSchemForm& form) override
    {
        if (auto* nav = form.findChild<TNavigationForm*>(QStringLiteral("NavigationForm")))
            nav->UpdateNavigation();
    }
};

class MeasureLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fDir.isValid());
        ParamSet.Navigation.NavSize = 200;
        ParamSet.Bgnd.Schema = true;
        SetUpSchemWindowWorld(fDir.path(), 7, 4000, 2000);
        ParamSet.Grid.Koef = 1;
        RegisterService<ISchemFormHost>(&fHost);
        EditorState.Init();
        EditorState.SetModeFlags({emInfo, emRuler});
        SchemPaintOn = true;
        MakeMeasureLine();
    }
    void TearDown() override
    {
        fForm.reset();
        EditorState.Init();
        RegisterService<ISchemFormHost>(nullptr);
        TearDownSchemWindowWorld();
    }

    TSchemForm& Open(int w = 400, int h = 300)
    {
        EXPECT_TRUE(ShowSchemWindow(fForm, w, h));
        return *fForm;
    }
    QWidget* Area() { return fForm->SBox->viewport(); }
    QString Length() const { return fForm->MeasLinePanel->MeasLineLengthLab->text(); }

    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
        Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent e(type, QPointF(at), QPointF(Area()->mapToGlobal(at)), button, buttons, mods);
        QApplication::sendEvent(Area(), &e);
    }
    void Press(QPoint at) { Send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
    void Release(QPoint at) { Send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
    void Drag(QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        Send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, mods);
    }
    void Click(QPoint at)
    {
        Press(at);
        Release(at);
    }
    // The scheme point of vertex i.
    QPointF Vertex(int i) const
    {
        const TRealPoint p = MeasureLine->Vertices().at(i);
        return {p.X + MeasureLine->Xo, p.Y + MeasureLine->Yo};
    }

    QTemporaryDir fDir;
    TToolsHost fHost;
    TSchemWindowsRegistration fWindows;
    std::unique_ptr<TSchemForm> fForm;
};

TEST_F(MeasureLineTest, AnEmptyLineMeasuresZeroMetresAfterTheFirstMessage)
{
    Open();
    EXPECT_EQ(Length(), QStringLiteral("0 м")) << "before any message";
    Send(QEvent::MouseMove, QPoint(50, 50), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(Length(), QStringLiteral("0.00 м"));
    // One vertex measures nothing either.
    MeasureLine->mOper = opAddPointE;
    Click(QPoint(20, 20));
    ASSERT_EQ(MeasureLine->Vertices().size(), 1);
    EXPECT_EQ(Length(), QStringLiteral("0.00 м"));
}

TEST_F(MeasureLineTest, AddedVerticesMeasureThePathInMetres)
{
    struct Case
    {
        int scale, h, v;
        double koef;
        QString length;
    };
    // (10, 10) -> (40, 50) -> (40, 80) is 50 + 30 window pixels.
    const Case cases[] = {
        {100, 0, 0, 1, QStringLiteral("80.00 м")},
        {100, 35, 70, 1, QStringLiteral("80.00 м")}, // scrolling changes nothing
        {200, 0, 0, 1, QStringLiteral("40.00 м")}, // at 200 % a pixel is half a unit
        {50, 0, 0, 2.5, QStringLiteral("400.00 м")},
    };
    TSchemForm& f = Open();
    for (const Case& c : cases) {
        MakeMeasureLine();
        MeasureLine->mOper = opAddPointE;
        ParamSet.Grid.Koef = c.koef;
        f.SetScaleAt(c.scale, QPoint(0, 0));
        f.SetHorzPos(c.h);
        f.SetVertPos(c.v);
        for (QPoint p : {QPoint(10, 10), QPoint(40, 50), QPoint(40, 80)})
            Click(p);
        EXPECT_EQ(MeasureLine->Vertices().size(), 3);
        EXPECT_EQ(Length(), c.length) << c.scale;
        EXPECT_EQ(MeasureLine->Vertices().at(0).X, 0.f) << "the first vertex is the origin";
        EXPECT_DOUBLE_EQ(MeasureLine->Xo, (10 + c.h) * 100.0 / c.scale);
    }
}

// The length is written with the decimal separator of the user's locale.
TEST_F(MeasureLineTest, TheLengthHasTheLocalesSeparator)
{
    Open();
    const QLocale was;
    const struct
    {
        QLocale Locale;
        QString Length;
    } cases[] = {{QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("107.70 м")},
        {QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("107,70 м")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Locale.name().toStdString());
        QLocale::setDefault(c.Locale);
        MakeMeasureLine();
        MeasureLine->mOper = opAddPointE;
        Click(QPoint(10, 10));
        Click(QPoint(110, 50));
        EXPECT_EQ(Length(), c.Length);
    }
    QLocale::setDefault(was);
}

TEST_F(MeasureLineTest, APressPicksAVertexOrTheLineAndTheDragMovesIt)
{
    Open();
    MeasureLine->mOper = opAddPointE;
    Click(QPoint(10, 10));
    Click(QPoint(110, 10));
    ASSERT_EQ(MeasureLine->Vertices().size(), 2);

    // Adding on an existing vertex (within 2 pixels) picks it: nothing is added, the drag moves it.
    Press(QPoint(111, 11));
    EXPECT_EQ(MeasureLine->Vertices().size(), 2);
    EXPECT_EQ(MeasureLine->CurrVertex(), 1);
    EXPECT_TRUE(MeasureLine->XorPaint());
    Drag(QPoint(111, 51));
    Release(QPoint(111, 51));
    EXPECT_FALSE(MeasureLine->XorPaint());
    EXPECT_EQ(Vertex(1), QPointF(110, 50));
    EXPECT_EQ(Length(), QStringLiteral("107.70 м"));

    // A press elsewhere appends a vertex that the same drag moves.
    Press(QPoint(200, 100));
    Drag(QPoint(210, 100));
    Release(QPoint(210, 100));
    ASSERT_EQ(MeasureLine->Vertices().size(), 3);
    EXPECT_EQ(Vertex(2), QPointF(210, 100));

    // Without a press mode a press beside every vertex drags the whole line: the length stays.
    MeasureLine->mOper = opNil;
    const QString before = Length();
    Press(QPoint(300, 200));
    EXPECT_EQ(MeasureLine->CurrVertex(), -1);
    Drag(QPoint(290, 220));
    Release(QPoint(290, 220));
    EXPECT_EQ(Vertex(0), QPointF(0, 30));
    EXPECT_EQ(Length(), before);
}

TEST_F(MeasureLineTest, ShiftKeepsTheRowCtrlTheColumnAndBothDoNothing)
{
    Open();
    MeasureLine->mOper = opAddPointE;
    Click(QPoint(10, 10));
    Click(QPoint(60, 60));
    MeasureLine->mOper = opNil;
    struct Case
    {
        Qt::KeyboardModifiers mods;
        QPointF after;
    };
    const Case cases[] = {
        {Qt::ShiftModifier, QPointF(80, 60)},
        {Qt::ControlModifier, QPointF(60, 80)},
        {Qt::ShiftModifier | Qt::ControlModifier, QPointF(60, 60)},
    };
    for (const Case& c : cases) {
        Press(QPoint(60, 60));
        Drag(QPoint(80, 80), c.mods);
        Release(QPoint(80, 80));
        EXPECT_EQ(Vertex(1), c.after) << int(c.mods);
        // Back where it was for the next case.
        MeasureLine->mOper = opNil;
        const QPointF at = Vertex(1);
        Press(at.toPoint());
        Drag(QPoint(60, 60));
        Release(QPoint(60, 60));
    }
}

TEST_F(MeasureLineTest, DeletingAVertexAndClearingKeepThePressMode)
{
    Open();
    MeasureLine->mOper = opAddPointE;
    for (QPoint p : {QPoint(10, 10), QPoint(50, 10), QPoint(90, 10)})
        Click(p);
    fForm->MeasLinePanel->DelPointBtn->click();
    EXPECT_EQ(MeasureLine->mOper, opDelPoint);
    EXPECT_FALSE(fForm->MeasLinePanel->AddPointBtn->isChecked()) << "one of the two buttons at most";
    // A press on the middle vertex deletes it; the drag that goes on moves the vertex that now
    // has its index.
    Press(QPoint(50, 10));
    EXPECT_EQ(MeasureLine->Vertices().size(), 2);
    Drag(QPoint(50, 20));
    Release(QPoint(50, 20));
    EXPECT_EQ(Vertex(1), QPointF(90, 20));
    // A press beside every vertex deletes nothing.
    Click(QPoint(200, 200));
    EXPECT_EQ(MeasureLine->Vertices().size(), 2);

    fForm->MeasLinePanel->ClearBtn->click();
    EXPECT_TRUE(MeasureLine->Vertices().isEmpty());
    EXPECT_EQ(MeasureLine->mOper, opDelPoint) << "clearing leaves the mode";
    fForm->MeasLinePanel->DelPointBtn->click();
    EXPECT_EQ(MeasureLine->mOper, opNil);
}

TEST_F(MeasureLineTest, TheLinePaintsOverTheSchemeWithSmallerMarksWhenZoomedOut)
{
    TSchemForm& f = Open();
    MeasureLine->mOper = opAddPointE;
    Click(QPoint(40, 40));
    Click(QPoint(140, 40));
    f.RepaintAll();
    QImage* img = f.BackBuffer();
    ASSERT_NE(img, nullptr);
    // The first vertex's mark has a red outline 4 pixels out, the others a black one; inside,
    // the mark's fill.
    EXPECT_EQ(img->pixelColor(36, 40), QColor(255, 0, 0));
    EXPECT_EQ(img->pixelColor(136, 40), QColor(0, 0, 0));
    EXPECT_EQ(img->pixelColor(38, 38), QColor(0xD5, 0xF3, 0xFF));
    // Switching the ruler off stops painting; the line stays.
    EditorState.SetModeFlags({emInfo});
    f.RepaintAll();
    EXPECT_NE(f.BackBuffer()->pixelColor(36, 40), QColor(255, 0, 0));
    EditorState.SetModeFlags({emInfo, emRuler});

    // Below 75 % the marks are 2 pixels out.
    f.SetScaleAt(50, QPoint(0, 0));
    f.SetHorzPos(0);
    f.SetVertPos(0);
    f.RepaintAll();
    EXPECT_EQ(f.BackBuffer()->pixelColor(18, 20), QColor(255, 0, 0));
    EXPECT_NE(f.BackBuffer()->pixelColor(16, 20), QColor(255, 0, 0));
}

TEST_F(MeasureLineTest, ADragErasesItsOwnTrackInTheWindowsPicture)
{
    TSchemForm& f = Open();
    MeasureLine->mOper = opAddPointE;
    Click(QPoint(40, 40));
    Click(QPoint(140, 40));
    MeasureLine->mOper = opNil;
    f.RepaintAll();
    const QColor field = f.BackBuffer()->pixelColor(200, 150);
    // The vertex goes down and back through (200, 150): nothing is left there.
    Press(QPoint(140, 40));
    Drag(QPoint(200, 150));
    Drag(QPoint(250, 250));
    EXPECT_EQ(f.BackBuffer()->pixelColor(200, 150), field);
    Release(QPoint(250, 250));
}

// ---------------------------------------------------------------------------------------
// The navigator

class NavigationFormTest : public MeasureLineTest
{
protected:
    TNavigationForm& OpenNav(int w = 400, int h = 300)
    {
        TSchemForm& f = Open(w, h);
        fNav = new TNavigationForm(&f);
        fNav->move(0, 0);
        fNav->show();
        return *fNav;
    }
    TNavigationForm* fNav = nullptr;
};

TEST_F(NavigationFormTest, TheZoomControlsKeepToFiveToFiveHundred)
{
    TNavigationForm& nav = OpenNav();
    TSchemForm& f = *fForm;
    EXPECT_EQ(nav.SchemScale(), 100);
    EXPECT_EQ(nav.NavScaleCBox->currentText(), QStringLiteral("100"));
    struct Case
    {
        QString text;
        int scale;
    };
    const Case typed[] = {
        {QStringLiteral("3"), 5}, {QStringLiteral("250"), 250}, {QStringLiteral("900"), 500},
        {QStringLiteral("abc"), 500}, // not a number: nothing changes, nothing said
    };
    for (const Case& c : typed) {
        nav.NavScaleCBox->setEditText(c.text);
        EXPECT_EQ(f.ScalePct(), c.scale) << c.text.toStdString();
    }
    EXPECT_EQ(nav.NavScaleTrBar->value(), 500);
    nav.ZoomPlusBtn->click();
    EXPECT_EQ(f.ScalePct(), 500) << "no step above 500";
    nav.NavScaleTrBar->setValue(5);
    EXPECT_EQ(f.ScalePct(), 5);
    EXPECT_EQ(nav.NavScaleCBox->currentText(), QStringLiteral("5"));
    nav.ZoomMinusBtn->click();
    EXPECT_EQ(f.ScalePct(), 5) << "no step below 5";
    nav.ZoomPlusBtn->click();
    EXPECT_EQ(f.ScalePct(), 10);
    // Only digits and Backspace reach the box.
    nav.NavScaleCBox->lineEdit()->selectAll();
    QTest::keyClicks(nav.NavScaleCBox->lineEdit(), QStringLiteral("7a-5"));
    EXPECT_EQ(nav.NavScaleCBox->currentText(), QStringLiteral("75"));
    EXPECT_EQ(f.ScalePct(), 75);
}

TEST_F(NavigationFormTest, TheThumbnailsLongSideFollowsTheWindowsShape)
{
    ParamSet.Navigation.NavSize = 120;
    {
        TNavigationForm& nav = OpenNav(400, 300); // wider than high: 120 wide
        EXPECT_EQ(nav.NavigationPBox->width(), 120);
        EXPECT_EQ(nav.NavigationPBox->height(), 60); // the work space is 2:1
        EXPECT_EQ(nav.NavBitmap().size(), QSize(120, 60));
    }
    {
        TNavigationForm& nav = OpenNav(300, 400); // higher than wide: 120 high
        EXPECT_EQ(nav.NavigationPBox->height(), 120);
        EXPECT_EQ(nav.NavigationPBox->width(), 240);
    }
}

// The thumbnail holds what every line and consumer paints in full by itself on a fresh painter
// state: outlines of every size starting at any corner, in edit and selected, lines of several
// widths, objects beyond the work space, at several thumbnail sizes and zooms, in the consumers'
// network (drawn), in another and in "all networks" (lines only).
TEST_F(NavigationFormTest, TheThumbnailShowsWhatEachObjectPaintsAlone)
{
    const TActiveNetworkRec network = ActiveNetwork;
    std::mt19937 rng(3);
    auto any = [&rng](int n) { return int(rng() % unsigned(n)); };
    for (int i = 0; i < 300; ++i) {
        const float w = float(any(4) == 0 ? any(3) : 10 + any(300));
        const float h = float(any(4) == 0 ? any(3) : 10 + any(200));
        QList<TRealPoint> ring {{0, 0}, {w, 0}, {w, h}, {0, h}};
        std::rotate(ring.begin(), ring.begin() + i % 4, ring.end());
        if (i % 3 == 0)
            std::reverse(ring.begin(), ring.end());
        TPotreb* c = PlaceTownObject(PotrebArr, 1000 + i, float(any(4400) - 200), float(any(2400) - 200), 1);
        c->SetVertexArray(ring);
        c->SetColBgnd(QColorToColor(QColor::fromRgb(rng() & 0xffffff)));
        c->SetIsReady(true);
        if (i % 37 == 0)
            c->SetInEdit(true);
        if (i % 41 == 0)
            c->SetIsSelected(true);
    }
    for (int i = 0; i < 120; ++i) {
        TLine* l = PlaceTownObject(LineArr, 5000 + i, float(any(4000)), float(any(2000)), 1);
        QList<TRealPoint> pts {{0, 0}};
        for (int v = 0; v < 1 + any(4); ++v)
            pts.append({float(any(900) - 450), float(any(900) - 450)});
        l->SetVertexArray(pts);
        l->SetTol(1 + any(6));
        l->SetColBgnd(QColorToColor(QColor::fromRgb(rng() & 0xffffff)));
        l->SetIsReady(true);
    }
    const QColor field = ColorToQColor(SchemColor(QStringLiteral("WorkPlace")));
    int compared = 0;
    for (int chosen : {1, 3, 0}) {
        ActiveNetwork = {chosen, chosen == 0 ? -1 : 0, {}};
        for (int size : {60, 200, 500}) {
            ParamSet.Navigation.NavSize = size;
            TNavigationForm& nav = OpenNav();
            for (int scale : {25, 100, 300}) {
                fForm->SetScaleAt(scale, QPoint(0, 0));
                nav.UpdateNavigation();
                // Each object by itself, in full: no cheap forms.
                SetSmallFormsEnabled(false);
                QImage alone(nav.NavBitmap().size(), QImage::Format_RGB32);
                alone.fill(field);
                int consumers = 0;
                {
                    QPainter p(&alone);
                    p.setPen(QPen(Qt::black));
                    const float k = nav.SchemScale() * nav.NavRatio / 100;
                    const TIntRect all {0, 0, alone.width(), alone.height()};
                    for (TObjType kind : {obLine, obPotr}) {
                        for (int i = 0; i < SchemArrayLength(kind); ++i) {
                            p.save();
                            const bool drew = SchemArrayObjectAt(kind, i)->Paint(p, k, 0, 0, all, opmNavigation);
                            consumers += drew && kind == obPotr ? 1 : 0;
                            p.restore();
                        }
                    }
                }
                SetSmallFormsEnabled(true);
                const std::string where = "network " + std::to_string(chosen) + ", thumbnail " + std::to_string(size) +
                    ", zoom " + std::to_string(scale);
                EXPECT_EQ(consumers > 0, chosen == 1) << where;
                EXPECT_EQ(ui_test::DifferingPixels(nav.NavBitmap(), alone), 0) << where;
                int inked = 0;
                for (int y = 0; y < alone.height(); ++y)
                    for (int x = 0; x < alone.width(); ++x)
                        inked += alone.pixelColor(x, y) != field ? 1 : 0;
                EXPECT_GT(inked, alone.width() * alone.height() / 20) << "the objects are on the thumbnail";
                ++compared;
            }
        }
    }
    ActiveNetwork = network;
    EXPECT_EQ(compared, 27);
}

TEST_F(NavigationFormTest, APressMovesTheFrameAndTheReleaseScrollsTheScheme)
{
    TNavigationForm& nav = OpenNav();
    TSchemForm& f = *fForm;
    const QSize client = f.ClientSize();
    EXPECT_FLOAT_EQ(nav.NavRatio, 200.f / 4000);
    EXPECT_EQ(nav.NavFrameWidth, RoundHalfEven(client.width() * nav.NavRatio));
    QWidget* box = nav.NavigationPBox;
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
    EXPECT_EQ(nav.NavFrameX, 100);
    EXPECT_EQ(f.HorzPos(), 0) << "the press alone does not scroll";
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
    EXPECT_EQ(f.HorzPos(), RoundHalfEven(100 / nav.NavRatio - client.width() / 2));
    EXPECT_EQ(f.VertPos(), RoundHalfEven(50 / nav.NavRatio - client.height() / 2));

    // At the thumbnail's corner the scheme goes as far as it can and the frame stays inside.
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(199, 99));
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, QPoint(199, 99));
    EXPECT_EQ(f.HorzPos(), f.SBox->horizontalScrollBar()->maximum());
    EXPECT_EQ(f.VertPos(), f.SBox->verticalScrollBar()->maximum());
    const QRect frame = nav.FrameRect();
    EXPECT_EQ(frame.right() + 1, box->width());
    EXPECT_EQ(frame.bottom() + 1, box->height());

    // The scheme's own scrolling moves the frame.
    f.SetHorzPos(0);
    f.SetVertPos(0);
    EXPECT_EQ(nav.NavFrameX, RoundHalfEven(nav.NavRatio * (client.width() / 2)));
    EXPECT_EQ(nav.NavFrameY, RoundHalfEven(nav.NavRatio * (client.height() / 2)));
    EXPECT_EQ(nav.FrameRect().topLeft(),
        QPoint(nav.NavFrameX - nav.NavFrameWidth / 2, nav.NavFrameY - nav.NavFrameHeight / 2));
}

// The thumbnail is a picture of the whole work space, drawn again only when the zoom, its size or
// the scheme changes: scrolling the scheme window moves the frame alone, and a navigator opened
// anywhere shows the same picture.
TEST_F(NavigationFormTest, APanMovesOnlyTheFrameAndTheThumbnailFollowsTheScheme)
{
    const TActiveNetworkRec network = ActiveNetwork;
    ActiveNetwork = {1, 0, {}};
    for (int i = 0; i < 40; ++i) {
        TPotreb* c = PlaceTownObject(PotrebArr, 100 + i, float(100 * i), float(40 * i), 1);
        c->SetVertexArray({{0, 0}, {60, 0}, {60, 40}, {0, 40}});
        c->SetIsReady(true);
    }
    TNavigationForm& nav = OpenNav();
    TSchemForm& f = *fForm;
    const QImage first = nav.NavBitmap();
    const int draws = nav.ThumbnailDraws();
    const QRect frame = nav.FrameRect();

    // The scroll bars, the wheel and a drag in the thumbnail: the frame moves, the picture stays.
    f.SBox->horizontalScrollBar()->setValue(f.SBox->horizontalScrollBar()->maximum() / 2);
    f.SBox->verticalScrollBar()->setValue(f.SBox->verticalScrollBar()->maximum());
    QTest::mousePress(nav.NavigationPBox, Qt::LeftButton, Qt::NoModifier, QPoint(40, 30));
    QTest::mouseMove(nav.NavigationPBox, QPoint(60, 40));
    QTest::mouseRelease(nav.NavigationPBox, Qt::LeftButton, Qt::NoModifier, QPoint(60, 40));
    EXPECT_NE(nav.FrameRect(), frame);
    EXPECT_EQ(nav.ThumbnailDraws(), draws);
    EXPECT_EQ(ui_test::DifferingPixels(nav.NavBitmap(), first), 0);
    const QImage shown = ui_test::Picture(nav.NavigationPBox);
    ui_test::SaveArtefact(shown, QStringLiteral("navigator-panned.png"));

    // A navigator opened at this scroll shows the very same thumbnail.
    {
        TNavigationForm other(&f);
        EXPECT_EQ(ui_test::DifferingPixels(other.NavBitmap(), first), 0);
    }

    // A zoom draws it again (the same picture: the thumbnail holds the whole work space).
    ASSERT_TRUE(ui_test::Click(nav.ZoomPlusBtn));
    EXPECT_EQ(f.ScalePct(), 105);
    EXPECT_EQ(nav.ThumbnailDraws(), draws + 1);
    EXPECT_EQ(ui_test::DifferingPixels(nav.NavBitmap(), first), 0);

    // A consumer moved: the next pan shows it where it went.
    TSchemObject* moved = SchemArrayObjectAt(obPotr, 0);
    ASSERT_TRUE(moved);
    moved->OffsetObj(3000, 1500);
    f.SBox->horizontalScrollBar()->setValue(0);
    EXPECT_EQ(nav.ThumbnailDraws(), draws + 2);
    EXPECT_GT(ui_test::DifferingPixels(nav.NavBitmap(), first), 0);

    // Another network chosen, as the main window repaints its scheme windows then.
    ActiveNetwork = {3, 2, {}};
    f.Invalidate(f.ClipR(), true);
    f.UpdateNow();
    EXPECT_EQ(nav.ThumbnailDraws(), draws + 3);
    ActiveNetwork = network;
}

TEST_F(NavigationFormTest, ItsPlaceIsKeptWhileSavePosSaysSo)
{
    TIniFile ini(ActiveSettingsFileName());
    ini.WriteInteger(QStringLiteral("Navigation"), QStringLiteral("Left"), 30);
    ini.WriteInteger(QStringLiteral("Navigation"), QStringLiteral("Top"), 20);
    TNavigationForm& nav = OpenNav();
    EXPECT_EQ(nav.pos(), QPoint(30, 20));
    nav.move(50, 60);
    nav.close();
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Navigation"), QStringLiteral("Left"), 0), 50);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Navigation"), QStringLiteral("Top"), 0), 60);

    ini.WriteBool(QStringLiteral("Navigation"), QStringLiteral("SavePos"), false);
    TNavigationForm& again = OpenNav();
    EXPECT_EQ(again.pos(), QPoint(0, 0));
}

} // namespace
