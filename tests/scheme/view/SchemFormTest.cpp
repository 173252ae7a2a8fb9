// The scheme window offscreen: coordinates, zoom, grid, view settings, key routing against
// the access rules, and mouse tools over the real object arrays.

#include "SchemViewServices.h"
#include "SchemWorld.h"
#include "scheme/view/SchemForm.h"

#include "platform/core/Color.h"
#include "platform/core/Rounding.h"
#include "platform/ini/IniFile.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SchemArraysService.h"
#include "scheme/arrays/SelObjectsTable.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/FoundMarker.h"
#include "schemdefs/SchemColors.h"
#include "shell/ClientDataModul.h"
#include "shell/Layers.h"
#include "shell/ParamSet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QCursor>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

// The main window's side: the pan command toggles the pan mode as the main window does,
// the mode command switches information and editor modes.
class THost : public ISchemFormHost
{
public:
    // The flag belongs to this class and changes only in ExecuteMoveScreen, so the form and the
    // tests read the same state.
    bool MoveScreenChecked() override { return MoveChecked; }
    void ExecuteMoveScreen() override
    {
        // Flips the flag first and then acts on its new value. Calls therefore come in pairs: the
        // first stores the mode flags and sets the pan mode, the second puts the stored flags
        // back.
        MoveChecked = !MoveChecked;
        if (MoveChecked) {
            // Saved before the flags are replaced; in the other order emMoveScreen itself would be
            // stored and the second call could not leave the pan mode.
            EditorState.SavedModeFlags = EditorState.ModeFlags();
            EditorState.SetModeFlags({emMoveScreen});
        } else {
            EditorState.SetModeFlags(EditorState.SavedModeFlags);
        }
    }
    void ExecuteChangeMode() override
    {
        ++ChangeModes;
        // Information mode goes to the editor, and whatever else is set goes to information.
        // Starting from {emInfo}, one call gives {emEditor}, two calls give {emInfo} again.
        EditorState.SetModeFlags(
            EditorState.ModeFlags().Contains(emInfo) ? TEditModes {emEditor} : TEditModes {emInfo});
    }
    void SetStatusPanel(int index, const QString& text, int) override
    {
        // Only panel 0, where the coordinates arrive, is kept; text for other panels is dropped.
        if (index == 0)
            Panel0 = text;
    }
    void ShowZoom(int scale) override { Zoom = scale; }
    // Looks with count, not with the index operator, so asking about a bookmark does not create
    // it.
    bool HotPointIsSet(int n) override { return SetPoints.count(n) > 0; }
    // The array order is horizontal position, vertical position, scale; the bookmark test compares
    // against exactly this order. Setting a number again overwrites it.
    void SetHotPoint(int n, int h, int v, int scale) override { SetPoints[n] = {h, v, scale}; }
    void GoToHotPoint(int n) override { WentTo.push_back(n); }

    bool MoveChecked = false;
    int ChangeModes = 0;
    QString Panel0;
    int Zoom = 0;
    std::map<int, std::array<int, 3>> SetPoints;
    std::vector<int> WentTo;
};

// The palette's side of the tool keys.
class TTools : public ISchemEditorTools
{
public:
    void PaletteUpdateStatus() override {}
    void PaletteShowAngle(double) override {}
    void PaletteShowCaptionOffsets(int, int) override {}
    void SetStatusPanel2(const QString& text) override { Panel2 = text; }
    bool GroupOperationsPending() override { return false; }
    QString ElemsToJson(const TDependsArr&) override { return {}; }
    bool RouteBuildingOn() override { return false; }
    // Every choice is appended, so a test sees both which tool was chosen and whether it was
    // chosen more than once.
    void PaletteChooseNewTool(TNewTool tool) override { Chosen.push_back(tool); }
    void PaletteAddPointEDown() override { ++AddPointEDowns; }
    // Hands out whatever the test has put into LineParams; a new line must come out with these
    // settings.
    TNewLineParams PaletteNewLineParams() override { return LineParams; }
    bool PaletteSaveObjEnabled() override { return SaveEnabled; }
    void PaletteSaveObj() override { ++Saves; }
    bool PaletteCancelObjEnabled() override { return CancelEnabled; }
    void PaletteCancelObj() override { ++Cancels; }

    int AddPointEDowns = 0;
    TNewLineParams LineParams;
    bool SaveEnabled = false;
    bool CancelEnabled = false;
    int Saves = 0;
    int Cancels = 0;

    std::vector<TNewTool> Chosen;
    QString Panel2;
};

// Overrides the two outward calls with empty bodies, so changes of the editor state need neither a
// status bar nor a palette here.
class TStateHost : public TArraysEditorStateHost
{
public:
    void SetStatusPanel1(const QString&) override {}
    void RefreshPalette() override {}
};

// Each test gets a fresh directory, a fresh object world and fresh fakes, but ParamSet,
// EditorState, AccRules and SchemPaintOn are global. SetUp resets only some of their fields, so a
// test that depends on another one, such as the grid step, sets it itself.
class SchemFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp and keeps the test body from running without a directory
        // for the ini file.
        ASSERT_TRUE(fDir.isValid());
        ReadOnlyMode = false;
        // Value 2 is the right with which the tool keys reach the editor; 1 or a missing rule
        // keeps them out.
        AccRules = {{QStringLiteral("fn_Edit"), 2}};
        ParamSet.Bgnd.Schema = true;
        // Becomes the caption of a chamber created by a mouse press.
        ParamSet.DefParams.TKname = QStringLiteral("ТК");
        // The 7 returns in the ini file name, see IniName. The 10000 is the width of the work
        // space in scheme units: at 500 % it gives a picture of 50000 pixels.
        SetUpSchemWindowWorld(fDir.path(), 7, 10000);
        RegisterService<ISchemEditorTools>(&fTools);
        RegisterService<IEditorStateHost>(&fStateHost);
        RegisterService<ISchemFormHost>(&fHost);
        EditorState.Init();
        SchemPaintOn = true;
        ParamSet.SelCurrKont = false;
    }

    void TearDown() override
    {
        // The window goes first, while the services it works with are still registered; the world
        // is taken down only after them.
        fForm.reset();
        EditorState.Init();
        RegisterService<ISchemFormHost>(nullptr);
        RegisterService<IEditorStateHost>(nullptr);
        RegisterService<ISchemEditorTools>(nullptr);
        TearDownSchemWindowWorld();
        AccRules.clear();
    }

    // Creates and shows the window with the given size. A test that wants a second window resets
    // fForm first, so that the old one is gone before the new one reads the stored view.
    TSchemForm& Open(int w = 400, int h = 300)
    {
        EXPECT_TRUE(ShowSchemWindow(fForm, w, h));
        return *fForm;
    }

    // The number must stay the same as the one SetUp passes to SetUpSchemWindowWorld.
    QString IniName() const { return fDir.path() + "/VDclient7.ini"; }
    // Mouse and wheel events go to the viewport, since a Qt scroll area receives them there; keys
    // are sent to SBox itself.
    QWidget* Area() { return fForm->SBox->viewport(); }

    // Turns the wheel at a point of the drawing area. A delta of 120 is one notch in Qt, positive
    // away from the user. sendEvent delivers at once, so the result can be checked on return.
    void Wheel(QPoint at, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWheelEvent e(QPointF(at), QPointF(Area()->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(Area(), &e);
    }

    QTemporaryDir fDir;
    THost fHost;
    TTools fTools;
    TStateHost fStateHost;
    // Declared before fForm, so it is destroyed after it and outlives the window even if TearDown
    // does not get to its reset.
    TSchemWindowsRegistration fWindows;
    std::unique_ptr<TSchemForm> fForm;
};

TEST_F(SchemFormTest, WindowPointsMapToSchemePointsByZoomAndScroll)
{
    TSchemForm& f = Open();
    struct Case
    {
        int scale, h, v, x, y;
        float X, Y;
    };
    // The scheme point is (window point + scroll position) * 100 / scale. Third row: (10 + 100) /
    // 2 = 55 and (20 + 0) / 2 = 10. Fourth row: (10 + 20) * 2 = 60 and 6 * 2 = 12.
    const Case cases[] = {
        {100, 30, 40, 10, 10, 40, 50}, // at 100 % the scroll position is added
        {200, 0, 0, 10, 10, 5, 5},
        {200, 100, 0, 10, 20, 55, 10},
        {50, 20, 0, 10, 6, 60, 12},
    };
    for (const Case& c : cases) {
        // The zoom comes before the positions, because it changes the scroll range and may move
        // the view.
        f.SetScaleAt(c.scale, QPoint(0, 0));
        f.SetHorzPos(c.h);
        f.SetVertPos(c.v);
        // Makes sure the scroll bar took the position unclamped; otherwise the expected points
        // would not apply.
        ASSERT_EQ(f.HorzPos(), c.h);
        const TRealPoint p = f.SchemPointOf(c.x, c.y);
        EXPECT_FLOAT_EQ(p.X, c.X) << c.scale;
        EXPECT_FLOAT_EQ(p.Y, c.Y) << c.scale;
        // The way back must give the starting pixel. The chosen numbers have exact binary values,
        // so the strict comparison holds.
        const QPointF back = f.WindowPointOf(p.X, p.Y);
        EXPECT_DOUBLE_EQ(back.x(), c.x);
        EXPECT_DOUBLE_EQ(back.y(), c.y);
    }
}

TEST_F(SchemFormTest, ZoomStaysInsideFiveToFiveHundredPercent)
{
    TSchemForm& f = Open();
    f.SetScaleAt(100, QPoint(0, 0));
    const int range = f.SBox->horizontalScrollBar()->maximum();
    // A value outside the limits is ignored, not clamped: 501 leaves 100 and does not become 500.
    // Title and scroll range must stay untouched as well.
    for (int bad : {4, 501, 0, -5}) {
        f.SetScale(bad);
        EXPECT_EQ(f.Scale(), 100) << bad;
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Схема -> Масштаб: 100"));
        EXPECT_EQ(f.SBox->horizontalScrollBar()->maximum(), range);
    }
    f.SetScale(500);
    EXPECT_EQ(f.Scale(), 500);
    EXPECT_FLOAT_EQ(f.dScale(), 5.0f);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Схема -> Масштаб: 500"));
    // 10000 units at 500 % are 50000 pixels, and the last position still shows a full client
    // width.
    EXPECT_EQ(f.SBox->horizontalScrollBar()->maximum(), 50000 - f.ClientSize().width());
    EXPECT_EQ(fHost.Zoom, 500);
    // Both limits themselves are allowed.
    f.SetScale(5);
    EXPECT_EQ(f.Scale(), 5);

    // A window that is not showing keeps its zoom.
    f.hide();
    f.SetScale(200);
    EXPECT_EQ(f.Scale(), 5);
}

TEST_F(SchemFormTest, WheelZoomKeepsThePointUnderTheCursor)
{
    TSchemForm& f = Open();
    f.SetScaleAt(100, QPoint(0, 0));
    f.SetHorzPos(500);
    f.SetVertPos(400);
    const QPoint at(123, 77);
    // At 100 % this is (123 + 500, 77 + 400) = (623, 477).
    const TRealPoint before = f.SchemPointOf(at.x(), at.y());
    Wheel(at, 120);
    // One notch changes the zoom by 5 percentage points. The point at 623 units now lies at 654.15
    // pixels, so the position has to become about 531 to keep it under pixel 123.
    EXPECT_EQ(f.Scale(), 105);
    TRealPoint after = f.SchemPointOf(at.x(), at.y());
    // Scroll positions are whole pixels, so the point may shift by a fraction of a unit.
    EXPECT_NEAR(after.X, before.X, 1.0);
    EXPECT_NEAR(after.Y, before.Y, 1.0);
    for (int i = 0; i < 4; ++i)
        Wheel(at, -120);
    // Four notches back from 105 give 85. The tolerance below is wider because each step adds its
    // own rounding.
    EXPECT_EQ(f.Scale(), 85);
    after = f.SchemPointOf(at.x(), at.y());
    EXPECT_NEAR(after.X, before.X, 1.5);
    EXPECT_NEAR(after.Y, before.Y, 1.5);

    // Near the origin the positions stop at 0.
    f.SetHorzPos(0);
    f.SetVertPos(0);
    // From 85 to 80 %, pixel 10 stands for 11.76 units, which then lie at 9.41 pixels. Keeping the
    // point would need a position of about -0.6, so the view stays at 0.
    Wheel(QPoint(10, 10), -120);
    EXPECT_EQ(f.HorzPos(), 0);
    EXPECT_EQ(f.VertPos(), 0);

    // Shift with the wheel scrolls by five increments instead.
    const int scale = f.Scale();
    Wheel(QPoint(10, 10), -120, Qt::ShiftModifier);
    EXPECT_EQ(f.Scale(), scale);
    // Turning towards the user scrolls to the right, 25 pixels for one notch.
    EXPECT_EQ(f.HorzPos(), 25);
}

TEST_F(SchemFormTest, CloseWritesTheViewAndOnlyMinimises)
{
    TSchemForm& f = Open(420, 310);
    f.SetScaleAt(250, QPoint(0, 0));
    f.SetHorzPos(700);
    f.SetVertPos(333);
    // The close is refused, so the window object lives on; the view is written during this call
    // and can be read from the file right after it.
    EXPECT_FALSE(f.close());
    const TIniFile ini(IniName());
    EXPECT_EQ(ini.ReadInteger("View", "Scale", 0), 250);
    EXPECT_EQ(ini.ReadInteger("View", "HScrollPos", 0), 700);
    EXPECT_EQ(ini.ReadInteger("View", "VScrollPos", 0), 333);
    EXPECT_EQ(ini.ReadInteger("View", "Width", 0), 420);
    EXPECT_EQ(ini.ReadInteger("View", "Height", 0), 310);
    EXPECT_TRUE(f.isMinimized());
    // The global pointer must still name this window, as it was only minimised.
    EXPECT_EQ(SchemForm.data(), &f);

    // The next window opens with the stored view; a stored zoom out of range opens at 100 %.
    fForm.reset();
    // Opened at the same size as before, so the stored positions meet the same scroll range.
    TSchemForm& g = Open(420, 310);
    EXPECT_EQ(g.Scale(), 250);
    EXPECT_EQ(g.HorzPos(), 700);
    EXPECT_EQ(g.VertPos(), 333);
    fForm.reset();
    // 900 lies above the upper limit of 500, so the stored value must not be taken over.
    TIniFile(IniName()).WriteInteger("View", "Scale", 900);
    EXPECT_EQ(Open().Scale(), 100);
}

TEST_F(SchemFormTest, ToolKeysReachTheEditorOnlyWithTheEditRight)
{
    struct Case
    {
        const char* name;
        bool readOnly;
        int right;
        TEditModes modes;
        bool reaches;
    };
    // A right of -1 stands for an empty rule list. The select mode row has the full right and
    // still blocks the keys, so the mode counts as well as the right.
    const Case cases[] = {
        {"read-only session", true, 2, {emInfo}, false},
        {"read access only", false, 1, {emInfo}, false},
        {"no rule", false, -1, {emInfo}, false},
        {"select mode", false, 2, {emSelect}, false},
        {"full access", false, 2, {emInfo}, true},
    };
    TSchemForm& f = Open();
    f.SBox->setFocus();
    for (const Case& c : cases) {
        for (Qt::Key key : {Qt::Key_A, Qt::Key_D, Qt::Key_S}) {
            // All state is set anew for each key, not once per case: a key that gets through
            // leaves the editor mode on and would change the start for the next one.
            ReadOnlyMode = c.readOnly;
            AccRules.clear();
            if (c.right >= 0)
                AccRules = {{QStringLiteral("fn_Edit"), quint8(c.right)}};
            EditorState.SetModeFlags(c.modes);
            fHost.ChangeModes = 0;
            fTools.Chosen.clear();
            QTest::keyClick(f.SBox, key, Qt::ControlModifier);
            // The keys go through the host's mode command, once per key. THost then turns {emInfo}
            // into {emEditor}, which the next check sees.
            EXPECT_EQ(fHost.ChangeModes, c.reaches ? 1 : 0) << c.name;
            EXPECT_EQ(EditorState.ModeFlags().Contains(emEditor), c.reaches) << c.name;
            // Fatal on a wrong count, because the first element is read below.
            ASSERT_EQ(fTools.Chosen.size(), c.reaches ? 1u : 0u) << c.name;
            if (c.reaches) {
                using T = ISchemEditorTools::TNewTool;
                // Ctrl+A chooses the pipe, Ctrl+D the consumer and Ctrl+S the section label.
                EXPECT_EQ(fTools.Chosen[0],
                    key == Qt::Key_A       ? T::Pipe
                        : key == Qt::Key_D ? T::Consumer
                                           : T::SectionLabel);
            }
        }
    }
}

TEST_F(SchemFormTest, GridIsDrawnEveryStepAndNotAtAllForAZeroStep)
{
    TSchemForm& f = Open();
    const QRgb field = ColorToQColor(SchemColor("WorkPlace")).rgb();
    const QRgb grid = ColorToQColor(SchemColor("LinesGrid")).rgb();
    ParamSet.Bgnd.Schema = false;
    // Repaints and returns which of the first 20 columns carry the grid colour in the bottom row
    // of the back buffer. Horizontal lines must stay off that row, or all columns would count.
    auto gridColumns = [&] {
        f.RepaintAll();
        std::vector<int> cols;
        const QImage& img = *f.BackBuffer();
        for (int x = 0; x < 20; ++x)
            if (img.pixel(x, img.height() - 1) == grid)
                cols.push_back(x);
        return cols;
    };

    // A step of 1 unit at 50 % is 0.5 pixel: drawn every 2.5 pixels.
    ParamSet.Grid.GType = gtPixels;
    ParamSet.Grid.StepX = 1;
    // 1000 units at 50 % are 500 pixels, more than the window is high, so no horizontal line runs
    // through the row that is read.
    ParamSet.Grid.StepY = 1000;
    f.SetScaleAt(50, QPoint(0, 0));
    f.SetHorzPos(0);
    // The lines lie at multiples of 2.5, rounded half to even: 2.5 gives 2, 7.5 gives 8, 12.5
    // gives 12 and 17.5 gives 18. Ordinary rounding up would give 3 and 13.
    EXPECT_EQ(gridColumns(), (std::vector<int> {2, 5, 8, 10, 12, 15, 18}));

    // Steps that give no distance draw nothing and end.
    for (float step : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        // NaN fails every comparison and infinity passes a plain test for "greater than zero", so
        // both need their own case beside zero and a negative step. A drawing loop that does not
        // advance would hang the test here.
        ParamSet.Grid.StepX = step;
        ParamSet.Grid.StepY = step;
        EXPECT_TRUE(gridColumns().empty()) << step;
        // The background is still painted; only the lines are left out.
        EXPECT_EQ(f.BackBuffer()->pixel(5, 5), field);
    }
    // In metres with a scale of 0.
    ParamSet.Grid.GType = gtMeters;
    ParamSet.Grid.StepX = 10;
    // The factor turns the step of 10 metres into a distance of nothing, although the step itself
    // is valid.
    ParamSet.Grid.Koef = 0;
    EXPECT_TRUE(gridColumns().empty());
}

TEST_F(SchemFormTest, StatusBarShowsCoordinatesWithDecimalsByZoom)
{
    TSchemForm& f = Open();
    // The decimal separator follows the system locale, so the expected text is built with it and
    // not with a fixed point.
    const QString sep = QLocale::system().decimalPoint();
    ParamSet.Grid.GType = gtPixels;
    f.SetScaleAt(250, QPoint(0, 0));
    f.SetHorzPos(0);
    f.SetVertPos(0);
    QTest::mouseMove(Area(), QPoint(10, 20));
    // 10 / 2.5 = 4 and 20 / 2.5 = 8, with two decimals at 250 %. At 80 % below, 8 / 0.8 = 10 is
    // shown without decimals.
    EXPECT_EQ(fHost.Panel0, "Т X: 4" + sep + "00 ; Y: 8" + sep + "00");
    f.SetScaleAt(80, QPoint(0, 0));
    QTest::mouseMove(Area(), QPoint(8, 16));
    EXPECT_EQ(fHost.Panel0, "Т X: 10 ; Y: 20");
    ParamSet.Grid.GType = gtMeters;
    ParamSet.Grid.Koef = 0.5;
    ParamSet.Grid.KolZnakov = 1;
    QTest::mouseMove(Area(), QPoint(9, 16));
    // 9 / 0.8 = 11.25 units, times 0.5 is 5.625 metres, shown as 5.6 with one decimal; 16 / 0.8 *
    // 0.5 is 10.0. In metres KolZnakov sets the decimals, and the prefix changes from Т to М.
    EXPECT_EQ(fHost.Panel0, "М X: 5" + sep + "6 ; Y: 10" + sep + "0");
}

TEST_F(SchemFormTest, PressInTheCreationStateMakesAChamberAtTheSchemePoint)
{
    TSchemForm& f = Open();
    f.SetScaleAt(200, QPoint(0, 0));
    f.SetHorzPos(100);
    f.SetVertPos(0);
    // Editor mode, object type and a negative ObjId together form the creation state; the press
    // reads all three.
    EditorState.SetModeFlags({emEditor});
    EditorState.SetObjType(obTKam);
    EditorState.ObjId = -101;
    QTest::mousePress(Area(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
    ASSERT_EQ(TKamArr->Length(), 1);
    TTKam* k = TKamArr->GetObj(0);
    // (10 + 100) / 2 = 55 and (20 + 0) / 2 = 10: zoom and scroll both enter.
    EXPECT_FLOAT_EQ(k->Xo(), 55);
    EXPECT_FLOAT_EQ(k->Yo(), 10);
    EXPECT_EQ(k->GetCaption(), QStringLiteral("ТК"));
    EXPECT_TRUE(k->InEdit());
    // The creation state is used up: -101 has become -1, and the new chamber is the current
    // object, so a further press does not start from the same state.
    EXPECT_EQ(EditorState.ObjId, -1);
    EXPECT_EQ(EditorState.Obj(), k);
    QTest::mouseRelease(Area(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));

    // Types without a creation rule make nothing.
    EditorState.Init();
    EditorState.SetModeFlags({emEditor});
    // The same editor mode with another type: neither a consumer nor a second chamber may appear.
    EditorState.SetObjType(obPotr);
    EditorState.ObjId = -100;
    QTest::mouseClick(Area(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    EXPECT_EQ(TKamArr->Length(), 1);
    EXPECT_EQ(SchemArrayLength(obPotr), 0);
}

TEST_F(SchemFormTest, RubberBandSelectsTheChambersInsideTheFrame)
{
    TSchemForm& f = Open();
    f.SetScaleAt(100, QPoint(0, 0));
    f.SetHorzPos(0);
    f.SetVertPos(0);
    // Adds a chamber and marks it ready, which the visibility check below relies on. At 100 % and
    // scroll 0 its coordinates are also window pixels.
    auto add = [](float x, float y) {
        TTKam* k = TKamArr->Add(-1);
        k->SetXo(x);
        k->SetYo(y);
        k->SetIsReady(true);
        return k;
    };
    TTKam* inside = add(50, 40);
    TTKam* outside = add(300, 250);
    ASSERT_TRUE(inside->IsVisible());
    // The table of selectable types must have chambers switched on; checked first so that a
    // failure below points at the frame and not at the setup.
    ASSERT_TRUE(SelObjectsRowOf(obTKam) && SelObjectsRowOf(obTKam)->IsSelected);
    EditorState.SetModeFlags({emSelect});
    QTest::mousePress(Area(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseMove(Area(), QPoint(100, 90));
    // The release, not the last move, sets the final corner: the frame runs from (20, 20) to (150,
    // 120). It holds (50, 40) but not (300, 250).
    QTest::mouseRelease(Area(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 120));
    EXPECT_TRUE(inside->IsSelected());
    EXPECT_FALSE(outside->IsSelected());
    EXPECT_FALSE(f.CanSelect());

    // A release on the starting column selects nothing.
    inside->SetIsSelected(false);
    QTest::mousePress(Area(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    // The frame is 100 pixels high but has no width, since both points have x = 20.
    QTest::mouseRelease(Area(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 120));
    EXPECT_FALSE(inside->IsSelected());
}

TEST_F(SchemFormTest, PanDragMovesTheViewAndShiftTogglesThePanMode)
{
    TSchemForm& f = Open();
    f.SetScaleAt(100, QPoint(0, 0));
    f.SetHorzPos(200);
    f.SetVertPos(200);
    // Shift down switches the pan mode on, a left drag moves the view, Shift up ends it.
    QTest::keyPress(f.SBox, Qt::Key_Shift);
    // The key reaches the host's pan command, which saves the mode flags; the release of Shift
    // runs it again and restores them.
    EXPECT_TRUE(fHost.MoveChecked);
    EXPECT_FALSE(f.CanPaint());
    QTest::mousePress(Area(), Qt::LeftButton, Qt::ShiftModifier, QPoint(100, 100));
    QTest::mouseMove(Area(), QPoint(60, 70));
    QTest::mouseRelease(Area(), Qt::LeftButton, Qt::ShiftModifier, QPoint(60, 70));
    QTest::keyRelease(f.SBox, Qt::Key_Shift);
    // The picture follows the mouse, so the position grows by the way dragged to the left: 200 +
    // (100 - 60) = 240, and vertically 200 + (100 - 70) = 230.
    EXPECT_EQ(f.HorzPos(), 240);
    EXPECT_EQ(f.VertPos(), 230);
    EXPECT_FALSE(fHost.MoveChecked);
    EXPECT_TRUE(f.CanPaint());
    EXPECT_TRUE(SchemPaintOn);
}

TEST_F(SchemFormTest, ShowObjectCentresTheObjectOrAnswersMinusOne)
{
    TSchemForm& f = Open(400, 300);
    f.SetScaleAt(200, QPoint(0, 0));
    TTKam* k = TKamArr->Add(-1);
    k->SetId(77);
    k->SetXo(1000);
    k->SetYo(800);
    k->SetIsReady(true);
    // The id was set after the chamber had been added, so the index is rebuilt before anything is
    // looked up by 77.
    TKamArr->RebuildIdIndex();
    const QSize c = f.ClientSize();
    EXPECT_EQ(f.ShowObject(77, obTKam), 77);
    // 1000 units at 200 % are 2000 pixels, less half the client width to bring the point to the
    // middle.
    EXPECT_EQ(f.HorzPos(), 2000 - c.width() / 2);
    EXPECT_EQ(f.VertPos(), 1600 - c.height() / 2);
    EXPECT_NE(ObjPointThread.data(), nullptr);

    // A value that centring would not give, so the last check shows that the failed searches left
    // the view where it was.
    f.SetHorzPos(5);
    EXPECT_EQ(f.ShowObject(78, obTKam), -1);
    // The id alone is not enough: 77 exists, but as a chamber and not as one of these types.
    EXPECT_EQ(f.ShowObject(77, obUsel), -1);
    EXPECT_EQ(f.ShowObject(77, obLine), -1);
    EXPECT_EQ(f.HorzPos(), 5);
}

TEST_F(SchemFormTest, KeysWithoutACurrentObjectSetBookmarksSwitchSettingsAndZoom)
{
    TSchemForm& f = Open();
    f.SetScaleAt(150, QPoint(0, 0));
    f.SetHorzPos(40);
    f.SetVertPos(30);
    f.SBox->setFocus();

    // Ctrl+3 stores bookmark 3; 3 alone goes only to a bookmark that is set.
    QTest::keyClick(f.SBox, Qt::Key_4);
    EXPECT_TRUE(fHost.WentTo.empty());
    QTest::keyClick(f.SBox, Qt::Key_3, Qt::ControlModifier);
    // Checked before the index operator is used, since that would add an empty entry for a missing
    // number.
    ASSERT_EQ(fHost.SetPoints.count(3), 1u);
    EXPECT_EQ(fHost.SetPoints[3], (std::array<int, 3> {40, 30, 150}));
    QTest::keyClick(f.SBox, Qt::Key_3);
    EXPECT_EQ(fHost.WentTo, std::vector<int> {3});

    // K and L switch automatic nodes and snapping.
    ParamSet.AutoUsels = false;
    ParamSet.Privyazka = true;
    QTest::keyClick(f.SBox, Qt::Key_K);
    QTest::keyClick(f.SBox, Qt::Key_L);
    EXPECT_TRUE(ParamSet.AutoUsels);
    EXPECT_FALSE(ParamSet.Privyazka);

    // Keypad plus and minus zoom by the zoom step; Alt+M goes back to 100 %.
    ParamSet.DefParams.dScale = 25;
    QTest::keyClick(f.SBox, Qt::Key_Plus, Qt::KeypadModifier);
    // 150 + 25 = 175; two steps down then give 125, so plus and minus use the same step.
    EXPECT_EQ(f.Scale(), 175);
    QTest::keyClick(f.SBox, Qt::Key_Minus, Qt::KeypadModifier);
    QTest::keyClick(f.SBox, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(f.Scale(), 125);
    QTest::keyClick(f.SBox, Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(f.Scale(), 100);
    EXPECT_EQ(fHost.Zoom, 100);
}

TEST_F(SchemFormTest, XorFeedbackDrawnTwiceRestoresThePicture)
{
    TSchemForm& f = Open();
    f.RepaintAll();
    // A copy is needed, because the feedback is drawn into the back buffer that the pointer refers
    // to.
    const QImage before = f.BackBuffer()->copy();
    f.DrawRubberFrame(30, 40, 120, 90);
    // The first drawing must change something; without this check a function that draws nothing
    // would also pass the comparison after the second call.
    EXPECT_NE(*f.BackBuffer(), before);
    f.DrawRubberFrame(30, 40, 120, 90);
    EXPECT_EQ(*f.BackBuffer(), before);
    f.DrawDevideLine(10, 10, 200, 150);
    EXPECT_NE(*f.BackBuffer(), before);
    f.DrawDevideLine(10, 10, 200, 150);
    EXPECT_EQ(*f.BackBuffer(), before);
}

TEST_F(SchemFormTest, LineToolStartsALineWithThePaletteSettingsAndEnterEscGoToThePalette)
{
    TSchemForm& f = Open();
    f.SetScaleAt(100, QPoint(0, 0));
    f.SetHorzPos(10);
    f.SetVertPos(20);
    // The first three values are the thickness, the border colour and the background colour, each
    // checked on the new line below.
    fTools.LineParams = {3, RGBToColor(200, 0, 0), RGBToColor(0, 0, 200), 0};
    EditorState.SetModeFlags({emEditor});
    EditorState.SetObjType(obLine);
    EditorState.SetOperation(opNewByPix);
    EditorState.ObjId = -110;
    QTest::mousePress(Area(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    ASSERT_EQ(LineArr->Length(), 1);
    TLine* line = LineArr->GetObj(0);
    // At 100 % the scroll position is simply added: 30 + 10 = 40 and 40 + 20 = 60.
    EXPECT_FLOAT_EQ(line->Xo(), 40);
    EXPECT_FLOAT_EQ(line->Yo(), 60);
    EXPECT_EQ(line->Tol(), 3);
    EXPECT_EQ(line->ColBorder(), RGBToColor(200, 0, 0));
    EXPECT_EQ(line->ColBgnd(), RGBToColor(0, 0, 200));
    EXPECT_TRUE(line->InEdit());
    // After the first point the tool moves on to adding points, and the palette is told so exactly
    // once.
    EXPECT_EQ(EditorState.Operation(), opAddPointE);
    EXPECT_EQ(fTools.AddPointEDowns, 1);
    EXPECT_EQ(EditorState.ObjId, -1);
    ASSERT_EQ(EditorState.Obj(), line);
    QTest::mouseRelease(Area(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));

    // Enter and Esc run the palette's save and cancel only while they are enabled.
    f.SBox->setFocus();
    QTest::keyClick(f.SBox, Qt::Key_Return);
    QTest::keyClick(f.SBox, Qt::Key_Escape);
    EXPECT_EQ(fTools.Saves, 0);
    EXPECT_EQ(fTools.Cancels, 0);
    fTools.SaveEnabled = true;
    fTools.CancelEnabled = true;
    QTest::keyClick(f.SBox, Qt::Key_Return);
    QTest::keyClick(f.SBox, Qt::Key_Escape);
    EXPECT_EQ(fTools.Saves, 1);
    EXPECT_EQ(fTools.Cancels, 1);
}

TEST_F(SchemFormTest, RulersMarkEveryStepAndStayEmptyWithoutOne)
{
    // Set before the window opens, because the rulers must be visible for the rest of the test.
    ParamSet.Grid.ShowLines = true;
    ParamSet.Grid.GType = gtPixels;
    TSchemForm& f = Open();
    ASSERT_TRUE(f.HorzBox->isVisible());
    ASSERT_TRUE(f.VertBox->isVisible());
    f.SetScaleAt(100, QPoint(0, 0));
    f.SetHorzPos(0);
    const QRgb bg = ColorToQColor(SchemColor("FonGrid")).rgb();
    // Columns of the horizontal ruler's lower edge that carry a mark.
    auto marks = [&] {
        // Grabbing renders the widget anew, so a changed step shows without a repaint call. The
        // fixed format makes the pixels comparable with the background colour.
        const QImage img = f.HorzBox->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, img.height() - 1) != bg)
                ++n;
        return n;
    };
    ParamSet.Grid.StepX = 50;
    // Whole steps in the usable width, rounded up by the added 49 because a mark also stands at
    // the start: 400 pixels give 8 marks, at 0 to 350, and 401 give 9.
    const int expected = (f.HorzBox->width() - f.SBox->x() - 2 + 49) / 50;
    EXPECT_EQ(marks(), expected);
    // 1e-9 is positive but far below a pixel; it must draw nothing instead of running through a
    // vast number of marks.
    for (float step : {0.0f, 1e-9f, std::numeric_limits<float>::quiet_NaN()}) {
        ParamSet.Grid.StepX = step;
        EXPECT_EQ(marks(), 0) << step;
    }
}

TEST_F(SchemFormTest, VerticalRulerLabelsAreCentredOnTheirMarks)
{
    ParamSet.Grid.ShowLines = true;
    ParamSet.Grid.GType = gtPixels;
    ParamSet.Grid.StepY = 100;
    ParamSet.Grid.KolZnakov = 0;
    TSchemForm& f = Open(400, 320);
    ASSERT_TRUE(f.VertBox->isVisible());
    f.SetScaleAt(100, QPoint(0, 0));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(7);
    // The labels lie left of where the long marks start (at the text height).
    const int textColumns = QFontMetrics(font).height() - 1;
    const QRgb bg = ColorToQColor(SchemColor("FonGrid")).rgb();
    struct Case
    {
        int vpos;
        std::vector<int> marks; // rows of labelled marks well inside the ruler
    };
    // Marks are 100 rows apart, moved up by the scroll position and down by 2: 100 - 0 + 2 = 102,
    // and 100 - 30 + 2 = 72.
    const Case cases[] = {
        {0, {102, 202}},
        {30, {72, 172}},
    };
    for (const Case& c : cases) {
        f.SetVertPos(c.vpos);
        ASSERT_EQ(f.VertPos(), c.vpos);
        const QImage img = f.VertBox->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int mark : c.marks) {
            // The window of 45 rows to each side must fit into the image, and it stays below half
            // the distance of 100, so it does not reach the next mark's label.
            ASSERT_LT(mark + 45, img.height());
            int first = -1, last = -1;
            for (int y = mark - 45; y <= mark + 45; ++y)
                for (int x = 0; x < textColumns; ++x)
                    if (img.pixel(x, y) != bg) {
                        if (first < 0)
                            first = y;
                        last = y;
                    }
            ASSERT_GE(first, 0) << "no label near row " << mark;
            // The middle between the first and the last row with any text must meet the mark; two
            // rows are left for the shape of the digits.
            EXPECT_NEAR((first + last) / 2.0, mark, 2.0)
                << "label rows " << first << ".." << last << " for mark " << mark;
        }
    }
}

TEST_F(SchemFormTest, TextUnderEditShowsABlinkingCaretWhereTheTextPutsIt)
{
    TSchemForm& f = Open(400, 300);
    f.SetScaleAt(100, QPoint(0, 0));
    f.SetHorzPos(0);
    f.SetVertPos(0);
    // The caret depends on the window being active, so the activation is set explicitly offscreen.
    QApplication::setActiveWindow(&f);
    EditorState.SetModeFlags({emEditor});
    TTextObject* t = TextObjectArr->Add(-1);
    t->SetXo(40);
    t->SetYo(60);
    t->SetFontHeight(20);
    t->SetCaption(QStringLiteral("Надпись"));
    t->SetIsReady(true);
    EXPECT_TRUE(f.TextCaretRect().isEmpty());
    auto* timer = f.findChild<QTimer*>(QStringLiteral("CaretTimer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->parent(), &f) << "the blinking dies with the window";

    // The first click takes the text into edit; the release that follows the next press on
    // it, once the text is ready, places and shows the caret. A press always hides it.
    f.SBox->setFocus();
    // Just inside the text, which starts at (40, 60) with a font height of 20.
    const QPoint inside(45, 65);
    QTest::mouseClick(Area(), Qt::LeftButton, Qt::NoModifier, inside);
    ASSERT_EQ(EditorState.ObjType(), obTxt);
    ASSERT_EQ(EditorState.Obj(), t);
    ASSERT_TRUE(t->InEdit());
    QTest::mousePress(Area(), Qt::LeftButton, Qt::NoModifier, inside);
    EXPECT_TRUE(f.TextCaretRect().isEmpty()) << "a press hides the caret";
    EXPECT_FALSE(timer->isActive());
    QTest::mouseRelease(Area(), Qt::LeftButton, Qt::NoModifier, inside);

    // On the base line, after the last character (the caret stands at the end of the text).
    const TRealPoint c2 = t->GetRVertex(2);
    // The vertex is relative to the text's origin, hence the added 40 and 60. The 5 by 5 block
    // starts 2 pixels to the left, so it is centred on the vertex.
    const QRect atEnd(RoundHalfEven(40 + c2.X - 2), RoundHalfEven(60 + c2.Y), 5, 5);
    EXPECT_EQ(f.TextCaretRect(), atEnd);
    EXPECT_TRUE(timer->isActive());

    // One tick takes the block away, the next brings it back, and nothing else changes.
    auto picture = [&] { return Area()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const QImage on = picture();
    // Fires the timer's signal directly, so the test neither waits nor depends on the blink
    // interval.
    QMetaObject::invokeMethod(timer, "timeout");
    const QImage off = picture();
    QRect changed;
    for (int y = 0; y < on.height(); ++y)
        for (int x = 0; x < on.width(); ++x)
            if (on.pixel(x, y) != off.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    // The union of all changed pixels equals the caret block, so nothing outside it was repainted
    // differently.
    EXPECT_EQ(changed, atEnd);
    QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_EQ(picture(), on);

    // Home takes the caret to the start of the text.
    QTest::keyClick(f.SBox, Qt::Key_Home);
    // The block's left edge moves to 40, the start of the text, and its row stays the same.
    EXPECT_EQ(f.TextCaretRect(), atEnd.translated(40 - atEnd.left(), 0));

    // Another window taking the activation destroys the caret; coming back shows it again.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    EXPECT_TRUE(f.TextCaretRect().isEmpty());
    EXPECT_FALSE(timer->isActive());
    QApplication::setActiveWindow(&f);
    // The caret returns to the start of the text, where Home put it, and not to the end: its place
    // outlives the loss of activation.
    EXPECT_EQ(f.TextCaretRect(), atEnd.translated(40 - atEnd.left(), 0));
    EXPECT_TRUE(timer->isActive());

    // Once no text is under edit the next tick takes the caret away for good.
    EditorState.SetCurIndex(-1);
    EditorState.SetObjType(obNil);
    // Clearing the current object does not itself take the caret away; the tick notices it and
    // also stops the timer.
    QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_TRUE(f.TextCaretRect().isEmpty());
    EXPECT_FALSE(timer->isActive());
}

TEST_F(SchemFormTest, ScaleSetFromOutsideKeepsTheCentreAndZoomKeysKeepThePointUnderTheCursor)
{
    TSchemForm& f = Open(400, 300);
    const QPoint centre = Area()->rect().center();
    const QPoint cursor(30, 40);
    ParamSet.DefParams.dScale = 25;
    f.SBox->setFocus();
    struct Case
    {
        const char* how;
        std::function<void()> zoom;
        QPoint kept;
        int scale;
    };
    // Called through the interface, SetScale keeps the centre, whereas the keys keep the point
    // under the mouse.
    ISchemWindow& window = f; // as the main window's scale box reaches it
    const Case cases[] = {
        {"scale box", [&] { window.SetScale(200); }, centre, 200},
        {"keypad plus", [&] { QTest::keyClick(f.SBox, Qt::Key_Plus, Qt::KeypadModifier); }, cursor, 125},
        {"Alt+M", [&] { QTest::keyClick(f.SBox, Qt::Key_M, Qt::AltModifier); }, cursor, 100},
    };
    for (const Case& c : cases) {
        // Each case starts from a zoom other than its target, so that something really changes:
        // 150 for the way back to 100, otherwise 100, from which keypad plus gives 100 + 25 = 125.
        f.SetScaleAt(c.scale == 100 ? 150 : 100, QPoint(0, 0));
        f.SetHorzPos(600);
        f.SetVertPos(500);
        // The mouse rests over the drawing area, away from its centre.
        QCursor::setPos(Area()->mapToGlobal(cursor));
        // The zoom keys take the real cursor position, so the platform must have moved it as
        // asked.
        ASSERT_EQ(Area()->mapFromGlobal(QCursor::pos()), cursor);
        const TRealPoint before = f.SchemPointOf(c.kept.x(), c.kept.y());
        c.zoom();
        EXPECT_EQ(f.Scale(), c.scale) << c.how;
        const TRealPoint after = f.SchemPointOf(c.kept.x(), c.kept.y());
        // For the keypad case the point is 30 + 600 = 630 units, at 125 % 787.5 pixels; the
        // position of 757.5 must be rounded, which costs 0.4 units, within the tolerance.
        EXPECT_NEAR(after.X, before.X, 1.0) << c.how;
        EXPECT_NEAR(after.Y, before.Y, 1.0) << c.how;
    }
}

TEST_F(SchemFormTest, ShiftWithTheWheelScrollsSidewaysWhileShiftHoldsThePan)
{
    ParamSet.Grid.GType = gtPixels;
    ParamSet.Grid.StepX = 100;
    ParamSet.Grid.StepY = 1000;
    TSchemForm& f = Open(400, 300);
    f.SetScaleAt(100, QPoint(0, 0));
    f.SetHorzPos(0);
    f.SetVertPos(100);
    f.SBox->setFocus();
    // Pressed and held: the pan mode stays on through all the wheel turns until the release at the
    // end.
    QTest::keyPress(f.SBox, Qt::Key_Shift);
    ASSERT_TRUE(fHost.MoveChecked) << "Shift switches the pan mode on";
    ASSERT_FALSE(f.CanPaint());

    const QRgb line = ColorToQColor(SchemColor("LinesGrid")).rgb();
    // Reads the visible area and not the back buffer, so it shows whether the scroll reached the
    // screen. With a vertical step of 1000 and a position of 100 no horizontal line comes near row
    // 150.
    auto gridAt = [&](int x) {
        const QImage img = Area()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return img.pixel(x, 150) == line;
    };
    Wheel(QPoint(50, 50), -120, Qt::ShiftModifier);
    EXPECT_EQ(f.HorzPos(), 25);
    EXPECT_EQ(f.VertPos(), 100);
    // The line at 100 units moves to pixel 100 - 25 = 75, although painting is held back.
    EXPECT_TRUE(gridAt(75)) << "the picture follows the scroll";
    EXPECT_FALSE(gridAt(100));
    EXPECT_FALSE(f.CanPaint()) << "the pan still holds painting back";
    Wheel(QPoint(50, 50), 120, Qt::ShiftModifier);
    EXPECT_EQ(f.HorzPos(), 0);
    Wheel(QPoint(50, 50), 120, Qt::ShiftModifier);
    EXPECT_EQ(f.HorzPos(), 0) << "not before the work space";

    // However often the wheel turns, the view stays inside the work space.
    const int last = f.SBox->horizontalScrollBar()->maximum();
    // One notch moves 25 pixels, so this count goes past the end by several notches and has to be
    // stopped by the range.
    for (int i = 0; i < last / 25 + 5; ++i)
        Wheel(QPoint(50, 50), -120, Qt::ShiftModifier);
    EXPECT_EQ(f.HorzPos(), last);
    EXPECT_EQ(f.VertPos(), 100);
    QTest::keyRelease(f.SBox, Qt::Key_Shift);
    EXPECT_FALSE(fHost.MoveChecked);
    EXPECT_TRUE(f.CanPaint());
}

TEST_F(SchemFormTest, CaretGoesWhenAnotherChildWindowOfTheFrameIsActivated)
{
    QMdiArea frame;
    frame.resize(600, 400);
    // Not held in fForm: the frame's child window takes the form over, and everything goes with
    // the frame at the end of the test.
    auto* form = new TSchemForm();
    QMdiSubWindow* schemSub = frame.addSubWindow(form);
    QMdiSubWindow* otherSub = frame.addSubWindow(new QWidget());
    frame.show();
    QApplication::setActiveWindow(&frame);
    frame.setActiveSubWindow(schemSub);
    ASSERT_EQ(frame.activeSubWindow(), schemSub);
    EditorState.SetModeFlags({emEditor});
    TTextObject* t = TextObjectArr->Add(-1);
    t->SetXo(10);
    t->SetYo(20);
    t->SetCaption(QStringLiteral("Т"));
    t->SetIsReady(true);
    EditorState.SetObjType(obTxt);
    // Type and index together make the text the current object, which the next check confirms; no
    // mouse press is involved here.
    EditorState.SetCurIndex(t->ArrayId());
    ASSERT_EQ(EditorState.Obj(), t);
    // Placed first, then shown, so the caret appears at its computed position.
    t->SetTxtCaretPos(form);
    t->ShowTxtCaret(form);
    ASSERT_FALSE(form->TextCaretRect().isEmpty());

    // The frame stays the active top-level window throughout, so the form has to follow the change
    // of the active child window, not just that of the application's active window.
    frame.setActiveSubWindow(otherSub);
    EXPECT_TRUE(form->TextCaretRect().isEmpty());
    frame.setActiveSubWindow(schemSub);
    EXPECT_FALSE(form->TextCaretRect().isEmpty()) << "placed and shown again";
}

} // namespace
