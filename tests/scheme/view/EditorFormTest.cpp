// The editor palette offscreen over the real object arrays: the checks of the save, cancel of a
// new object, kind groups and new-object tools by network, the element buttons' modes, the
// delete tool, closing and its stored position, caption auto-repeat and the line swatch.

#include "PaletteEditorHost.h"
#include "SchemViewServices.h"
#include "SchemWorld.h"
#include "scheme/view/EditorForm.h"

#include "DialogRecorder.h"

#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FlatSpeedButton.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SchemArraysService.h"
#include "scheme/arrays/SelObjectsTable.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/LineEnds.h"
#include "schemdefs/SchemColors.h"
#include "shell/ClientDataModul.h"
#include "shell/Layers.h"
#include "shell/MainServices.h"
#include "shell/ParamSet.h"
#include "scheme/view/SchemForm.h"

#include <gtest/gtest.h>

#include <optional>

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Presses the palette's real buttons and compares the shared EditorState, the object arrays and
// the recorded message boxes with what each press should leave behind. A test opens the window
// with Open, often puts a fresh object into edit with NewInEdit, acts on the controls and usually
// ends the edit with CancelBtn. The state is global (EditorState, LineEnds, ActiveNetwork,
// ParamSet and the service registry), so SetUp builds it in a fixed order and TearDown takes it
// down before the next test. In EditorState.ObjId, -1 stands for a new object in edit, -2 for no
// new-object tool, and values from -100 down for armed tools.
class EditorFormTest : public ::testing::Test
{
protected:
    // The host is registered before the palette, and the palette before EditorState.Init, so both
    // are in place when the state is first set. The network starts with id 1 and base 0; tests
    // that depend on the network set their own.
    void SetUp() override
    {
        ASSERT_TRUE(fDir.isValid());
        UseServerIni(fDir.path(), 7);
        // Storing the window position depends on this setting.
        // PositionComesFromTheSettingsAndOffScreenIsStoredAsZero needs it on and switches it off
        // only for its last check.
        ParamSet.SaveEditorPos = true;
        SetUpSchemWorld();
        RegisterService<IEditorStateHost>(&fHost);
        // Held in an optional so that the registration is made here, after the world and the host,
        // and ended at a chosen point in TearDown instead of with the other members.
        fPalette.emplace();
        EditorState.Init();
        LineEnds.Clear();
        ActiveNetwork = {1, 0, {}};
    }

    // Goes roughly backwards through SetUp: the palette ends first, while the host and the object
    // arrays it works on still exist.
    void TearDown() override
    {
        fPalette.reset();
        // A deferred delete normally waits for an event loop, and none runs between tests. Sending
        // these events here destroys closed windows now, before the world under them is taken
        // down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EditorState.Init();
        LineEnds.Clear();
        // fHost dies with the fixture, so the registry must not keep its address for the next
        // test.
        RegisterService<IEditorStateHost>(nullptr);
        TearDownSchemWindowWorld();
        ParamSet.SaveEditorPos = false;
        ActiveNetwork = {};
    }

    // The main window's editor command.
    TEditorForm& Open()
    {
        // The editor mode is set before the window is shown. The reference returned stays usable
        // only until the window is closed and its deferred delete has run; after a close, call
        // Open again.
        EditorState.SetModeFlags(TEditModes {emEditor});
        FindService<IEditorPaletteService>()->ShowPalette();
        EXPECT_TRUE(EditorForm);
        return *EditorForm;
    }

    // A new object of the kind put into edit as the scheme window does at a press.
    TSchemObject* NewInEdit(TObjType t)
    {
        // The new object goes to the array of its kind, and its index there becomes the current
        // one. Kind and id are set before the index, because the index says nothing without its
        // kind and the palette should find all three in agreement.
        TSchemObject* o = SchemArraysServiceInstance().AddObject(t);
        EXPECT_TRUE(o);
        EditorState.SetObjType(t);
        EditorState.ObjId = -1;
        EditorState.SetCurIndex(o->ArrayId());
        return o;
    }

    // A press and its release: no button stays held for the tests that follow.
    static void Click(QWidget* w, Qt::MouseButton b)
    {
        QTest::mousePress(w, b);
        QTest::mouseRelease(w, b);
    }

    // The 7 must match the number given to UseServerIni in SetUp; otherwise the position test
    // would write and read a different file from the palette's.
    QString IniName() const { return fDir.path() + "/VDclient7.ini"; }

    QTemporaryDir fDir;
    TPaletteEditorHost fHost;
    TSchemWindowsRegistration fWindows;
    std::optional<TEditorPaletteRegistration> fPalette;
    // Texts and titles pile up here in the order shown. A test that compares the whole list clears
    // it first; the others look at the last entry.
    TDialogRecorder fBoxes;
};

TEST_F(EditorFormTest, WindowIsANarrowToolWindowAndItsControlsCarryTheirNames)
{
    TEditorForm& f = Open();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Редактор"));
    EXPECT_EQ(f.width(), 112);
    EXPECT_TRUE(f.windowFlags() & Qt::Tool);
    EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
    for (const char* name : {"MoveBtn", "SaveBtn", "CancelBtn", "NewTkBtn", "NewUzelBtn", "NewRegulBtn", "UchToolBtn",
             "pUchPanel", "CapBtn8", "TypeLineCB", "PTypesScroller", "NewPotrBtn"})
        EXPECT_TRUE(f.findChild<QWidget*>(QString::fromLatin1(name))) << name;
    // Idle: the kind bar shown, nothing to save, the MUID button hidden, the tool forgotten.
    EXPECT_FALSE(f.ObjToolBar->isHidden());
    EXPECT_FALSE(f.acSaveObj->isEnabled());
    EXPECT_FALSE(f.CancelBtn->isEnabled());
    EXPECT_TRUE(f.SetMuidBtn->isHidden());
    EXPECT_EQ(EditorState.ObjId, -2);
    EXPECT_EQ(EditorState.ModeFlags(), TEditModes {emEditor});
    // The height is the sum of the visible parts and follows a panel.
    const int h = f.height();
    // The difference must be exactly the panel's own height, so a panel that opened without
    // resizing the window, or resized it twice, would fail here.
    f.UchToolBtn->click();
    EXPECT_EQ(f.height(), h + f.pUchPanel->height());
}

TEST_F(EditorFormTest, PolygonObjectsNeedThreeVerticesAndStayInEdit)
{
    TEditorForm& f = Open();
    for (TObjType t : {obPotr, obKotel, obCTP, obDrClear}) {
        fBoxes.Texts.clear();
        auto* o = dynamic_cast<TPolyPixObject*>(NewInEdit(t));
        ASSERT_TRUE(o);
        // Two vertices are one short of the three a polygon needs.
        o->SetVertexArray({{0, 0}, {30, 0}});
        // Clicking a disabled button does nothing, so this stops the test here before a missing
        // message could be mistaken for a missing check.
        ASSERT_TRUE(f.acSaveObj->isEnabled());
        f.SaveBtn->click();
        EXPECT_EQ(fBoxes.Texts, QStringList {QStringLiteral("Элемент должен содержать не менее 3-х точек!")}) << int(t);
        EXPECT_EQ(fBoxes.Titles.last(), ApplicationTitle());
        // The refused save leaves the object current under the same index, with -1 still marking
        // it as never saved, so the user can add vertices or cancel.
        EXPECT_EQ(EditorState.ObjIndex(), o->ArrayId());
        EXPECT_EQ(EditorState.ObjId, -1);
        EXPECT_TRUE(f.acCancelObj->isEnabled());
        // Cancelling empties this kind's array and ends the edit, which gives the next kind an
        // idle palette to start from.
        f.CancelBtn->click();
        EXPECT_EQ(SchemArrayLength(t), 0);
    }
}

TEST_F(EditorFormTest, LineOfOneVertexBetweenOneNodeShowsBothMessagesAndIsNotSaved)
{
    TEditorForm& f = Open();
    struct Case
    {
        TObjType t;
        QString countMsg;
    };
    const Case cases[] = {{obTruba, QStringLiteral("Трубопровод должен содержать минимум 2 точки")},
        {obKanal, QStringLiteral("Участок должен содержать минимум 2 точки")}};
    for (const Case& c : cases) {
        fBoxes.Texts.clear();
        auto* line = dynamic_cast<TPolyPixObject*>(NewInEdit(c.t));
        ASSERT_TRUE(line);
        line->SetVertexArray({{0, 0}});
        // Equal kinds and equal indices at both ends make the line start and finish at one node.
        // Together with the single vertex this breaks two rules at once.
        LineEnds.NuselTip = LineEnds.KuselTip = 3;
        LineEnds.NuselIndex = LineEnds.KuselIndex = 0;
        f.acSaveObj->trigger();
        // Both messages in this order show that the first failed check does not stop the second.
        EXPECT_EQ(fBoxes.Texts, (QStringList {c.countMsg, QStringLiteral("Конечный и начальный узлы совпадают!")}));
        EXPECT_EQ(EditorState.ObjIndex(), line->ArrayId());
        // An id of -1 shows that nothing was saved, and the length of 1 below shows that the
        // refusal did not drop the object either.
        EXPECT_EQ(line->Id(), -1);
        EXPECT_EQ(SchemArrayLength(c.t), 1);

        fBoxes.Texts.clear();
        f.acCancelObj->trigger();
        // An object that was never saved is discarded without a question or a warning.
        EXPECT_TRUE(fBoxes.Texts.isEmpty());
        EXPECT_EQ(SchemArrayLength(c.t), 0);
        LineEnds.Clear();
    }
}

TEST_F(EditorFormTest, CancelOfANeverSavedObjectRemovesItAndEndsTheEdit)
{
    TEditorForm& f = Open();
    for (TObjType t : {obGeoLab, obTKam, obTxt, obPipeLab}) {
        NewInEdit(t);
        ASSERT_EQ(SchemArrayLength(t), 1);
        f.CancelBtn->click();
        EXPECT_EQ(SchemArrayLength(t), 0) << int(t);
        // Two separate marks of an ended edit: index -1 means no current object, and id -2 means
        // no new-object tool is armed either.
        EXPECT_EQ(EditorState.ObjIndex(), -1);
        EXPECT_EQ(EditorState.ObjId, -2);
        EXPECT_TRUE(f.MoveBtn->isChecked());
        EXPECT_FALSE(f.acCancelObj->isEnabled());
        EXPECT_FALSE(f.ObjToolBar->isHidden());
    }
}

TEST_F(EditorFormTest, SecondPressOnTheOpenKindGroupClosesItWithNoToolArmed)
{
    TEditorForm& f = Open();
    struct Case
    {
        QToolButton* group;
        QWidget* panel;
        QToolButton* tool;
    };
    const Case cases[] = {{f.UchToolBtn, f.pUchPanel, f.NewUchBtn}, {f.LinesBtn, f.pBBStylePanel, f.NewLineBtn},
        {f.TxtBtn, f.pTxtPanel, f.NewTxtBtn}, {f.DopElsBtn, f.pDopElements, f.NewKadastrBtn}};
    // Each pass goes from closed to open, arms a tool inside the panel, then presses the group
    // again. The second press has to undo both, since a tool left armed behind a hidden panel
    // would still act on the scheme.
    for (const Case& c : cases) {
        c.group->click();
        EXPECT_FALSE(c.panel->isHidden()) << c.group->objectName().toStdString();
        EXPECT_TRUE(c.group->isChecked());
        c.tool->click();
        EXPECT_NE(EditorState.ObjId, -2);
        EXPECT_NE(EditorState.ObjType(), obNil);
        c.group->click();
        EXPECT_TRUE(c.panel->isHidden());
        EXPECT_FALSE(c.group->isChecked());
        EXPECT_FALSE(c.tool->isChecked());
        EXPECT_EQ(EditorState.ObjId, -2);
        EXPECT_EQ(EditorState.Operation(), opNil);
    }
    // Another group's button closes the open one.
    f.UchToolBtn->click();
    f.TkUzBtn->click();
    EXPECT_TRUE(f.pUchPanel->isHidden());
    EXPECT_FALSE(f.pTkUzelPanel->isHidden());
    EXPECT_FALSE(f.UchToolBtn->isChecked());
}

TEST_F(EditorFormTest, NewToolsFollowTheActiveNetwork)
{
    TEditorForm& f = Open();
    struct Case
    {
        int id;
        TObjType uch;
        TObjType lab;
        bool uzel;
        QString hint;
    };
    const Case cases[] = {
        {0, obKanal, obUchLab, false, QStringLiteral("Добавить новый участок (режим \"точка за точкой\")")},
        {5, obTruba, obPipeLab, true, QStringLiteral("Добавить новый трубопровод (режим \"точка за точкой\")")},
    };
    for (const Case& c : cases) {
        // Base stays 1 in both cases, so only the id can cause the difference: id 0 gives obKanal
        // with its label, id 5 gives obTruba with its own.
        ActiveNetwork = {c.id, 1, {}};
        f.UchToolBtn->click();
        EXPECT_EQ(f.NewUchBtn->toolTip(), c.hint);
        f.NewUchBtn->click();
        EXPECT_EQ(EditorState.ObjType(), c.uch);
        // The section tool and its label tool differ in both id and operation: -110 with
        // opNewByPix for drawing point after point, -100 with opNil for a label placed as one
        // object.
        EXPECT_EQ(EditorState.ObjId, -110);
        EXPECT_EQ(EditorState.Operation(), opNewByPix);
        f.NewUchLabBtn->click();
        EXPECT_FALSE(f.NewUchBtn->isChecked());
        EXPECT_EQ(EditorState.ObjType(), c.lab);
        EXPECT_EQ(EditorState.ObjId, -100);
        EXPECT_EQ(EditorState.Operation(), opNil);
        f.TkUzBtn->click();
        EXPECT_EQ(f.NewUzelBtn->isEnabled(), c.uzel) << c.id;
        // The second press closes the group, so the next network starts with no group open.
        f.TkUzBtn->click();
    }
}

TEST_F(EditorFormTest, ChamberAndDrainButtonsFollowTheNetworkKind)
{
    TEditorForm& f = Open();
    // Here the id stays 4 and only the base changes. Base -1 is worth its own pass: the chamber
    // button is enabled, as for 0 to 2, while NewShaibaBtn is not.
    for (int base : {-1, 0, 1, 2, 3}) {
        ActiveNetwork = {4, base, {}};
        // Groups are pressed after the network has changed, so the enabled states are read from
        // panels opened for this base.
        f.TkUzBtn->click();
        EXPECT_EQ(f.NewTkBtn->isEnabled(), base != 3) << base;
        f.DrainBtn->click();
        EXPECT_EQ(f.NewDrKolodecBtn->isEnabled(), base == 3) << base;
        EXPECT_EQ(f.NewDrClearBtn->isEnabled(), base == 3) << base;
        f.UchToolBtn->click();
        EXPECT_EQ(f.NewPGBtn->isEnabled(), base == 2) << base;
        EXPECT_EQ(f.NewShaibaBtn->isEnabled(), base >= 0 && base <= 2) << base;
        f.UchToolBtn->click();
    }
}

TEST_F(EditorFormTest, ElementButtonsArmTheirModeAndReleaseEachOther)
{
    TEditorForm& f = Open();
    ActiveNetwork = {4, 1, {}};
    f.TkUzBtn->click();
    struct Case
    {
        TSpeedButtonKru* btn;
        TEditorForm::TElemMode mode;
        TObjType t;
        int id;
        TOper op;
        int devideTip;
    };
    // In the emInUchElem rows the press creates no object: the kind is obNil and the id stays -2,
    // while opDevideUch and DevideTip carry the request. An id of -2 alone therefore does not
    // prove that no tool is armed.
    const Case cases[] = {
        {f.NewTkBtn, TEditorForm::emNewElem, obTKam, -101, opNil, 0},
        {f.NewUzelBtn, TEditorForm::emNewElem, obUsel, -102, opNil, 0},
        {f.NewTkBtn, TEditorForm::emInUchElem, obNil, -2, opDevideUch, 3},
        {f.NewUzelBtn, TEditorForm::emInUchElem, obNil, -2, opDevideUch, 4},
        {f.NewTkBtn, TEditorForm::emFastElems, obTKam, -101, opFastElems, 0},
        {f.NewUzelBtn, TEditorForm::emFastElems, obUsel, -102, opFastElems, 0},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that a 3 or 4 from the case before cannot pass for this press.
        // The rows expecting 0 also show that their modes do not set it.
        DevideTip = 0;
        // The mode comes from the drop part's menu.
        f.TkUzDropDown(c.btn);
        (c.mode == TEditorForm::emNewElem            ? f.NewElemPopItem
                : c.mode == TEditorForm::emInUchElem ? f.InUchElemPopItem
                                                     : f.FastElemsPopItem)
            ->trigger();
        // Triggering an action from code does not close its menu, so it is closed by hand before
        // the button is pressed.
        f.ElemsUchPopMenu->close();
        // The mode is asked for per button, so choosing one for the chamber says nothing about the
        // node button.
        ASSERT_EQ(f.ElemMode(c.btn), c.mode);
        c.btn->Click();
        EXPECT_TRUE(c.btn->Checked());
        EXPECT_FALSE((c.btn == f.NewTkBtn ? f.NewUzelBtn : f.NewTkBtn)->Checked());
        EXPECT_EQ(EditorState.ObjType(), c.t);
        EXPECT_EQ(EditorState.ObjId, c.id);
        EXPECT_EQ(EditorState.Operation(), c.op);
        EXPECT_EQ(DevideTip, c.devideTip);
        // While it is checked the drop part opens nothing; a second press forgets the tool.
        f.ElemsUchPopMenu->setProperty("Tag", 0);
        f.TkUzDropDown(c.btn);
        // Tag serves as a tripwire: it was zeroed just before the call, and a value other than 0
        // would show that the menu had been set up for a button.
        EXPECT_EQ(f.ElemsUchPopMenu->property("Tag").toInt(), 0);
        c.btn->Click();
        EXPECT_FALSE(c.btn->Checked());
        EXPECT_EQ(EditorState.ObjId, -2);
    }
    // The regulator releases the section tools.
    f.UchToolBtn->click();
    f.NewUchBtn->click();
    f.NewRegulBtn->Click();
    EXPECT_FALSE(f.NewUchBtn->isChecked());
    EXPECT_EQ(EditorState.ObjType(), obRegul);
    EXPECT_EQ(EditorState.ObjId, -100);
}

TEST_F(EditorFormTest, DeleteToolClosesTheKindGroupsAndSwitchesToDeleteMode)
{
    TEditorForm& f = Open();
    f.LinesBtn->click();
    f.DelToolBtn->click();
    // The whole set is compared: emDelete replaces emEditor and is not added to it.
    EXPECT_EQ(EditorState.ModeFlags(), TEditModes {emDelete});
    EXPECT_TRUE(f.pBBStylePanel->isHidden());
    EXPECT_FALSE(f.LinesBtn->isChecked());
    EXPECT_FALSE(f.MoveBtn->isChecked());
    f.DelToolBtn->click();
    EXPECT_EQ(EditorState.ModeFlags(), TEditModes {emEditor});
    EXPECT_TRUE(f.MoveBtn->isChecked());
    // A kind group released the delete tool.
    f.DelToolBtn->click();
    f.TxtBtn->click();
    EXPECT_FALSE(f.DelToolBtn->isChecked());
    EXPECT_EQ(EditorState.ModeFlags(), TEditModes {emEditor});
}

TEST_F(EditorFormTest, ClosingIsRefusedWhileEditingOrPanningAndEndsInInfoMode)
{
    TEditorForm& f = Open();
    // A QPointer turns null when its object is destroyed, which lets the end of the test tell a
    // closed window from a deleted one.
    QPointer<TEditorForm> form(&f);
    NewInEdit(obGeoLab);
    EXPECT_FALSE(f.close());
    EXPECT_EQ(fBoxes.Texts.last(),
        QStringLiteral("Вы находитесь в режиме редактирования объекта. Нажмите кнопку записи или отмены изменеий."));
    // Ends the edit first, so that the next refusal can come only from the panning mode.
    f.CancelBtn->click();
    EditorState.SetModeFlags(TEditModes {emMoveScreen});
    EXPECT_FALSE(f.close());
    EXPECT_EQ(fBoxes.Texts.last(),
        QStringLiteral("Вы не можете закрыть редактор пока находитесь в режиме перемещения схемы!"));
    EditorState.SetModeFlags(TEditModes {emEditor});
    EXPECT_TRUE(f.close());
    EXPECT_EQ(EditorState.ModeFlags(), TEditModes {emInfo});
    // EditorForm is already empty right after the close, while the window itself lives until its
    // deferred delete is sent below. From then on f must not be used.
    EXPECT_FALSE(EditorForm);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(form);
}

TEST_F(EditorFormTest, PositionComesFromTheSettingsAndOffScreenIsStoredAsZero)
{
    {
        // The inner scope ends this object before the palette opens and reads the same file.
        TIniFile ini(IniName());
        ini.WriteInteger(QStringLiteral("Editor"), QStringLiteral("Left"), 123);
        ini.WriteInteger(QStringLiteral("Editor"), QStringLiteral("Top"), 77);
    }
    TEditorForm& f = Open();
    EXPECT_EQ(f.pos(), QPoint(123, 77));
    const QSize screen = f.screen()->geometry().size();
    struct Case
    {
        QPoint at;
        int left;
        int top;
    };
    // Each coordinate is judged by itself. With a screen 800 wide and the window 112 wide, x = 688
    // is stored as 0 although the window would just fit, so the right-hand limit itself counts as
    // outside. The table is filled while f is still open, because the first pass closes it.
    const Case cases[] = {
        {{-40, 30}, 0, 30},
        {{screen.width() - f.width(), 40}, 0, 40},
        {{100, screen.height()}, 100, 0},
        {{100, 120}, 100, 120},
    };
    for (const Case& c : cases) {
        // The first pass uses the window opened above; each later one opens a new window, since
        // closing emptied EditorForm.
        TEditorForm& g = EditorForm ? *EditorForm : Open();
        g.move(c.at);
        ASSERT_TRUE(g.close());
        TIniFile ini(IniName());
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("Editor"), QStringLiteral("Left"), -1), c.left) << c.at.x();
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("Editor"), QStringLiteral("Top"), -1), c.top) << c.at.y();
    }
    // Without the user's setting nothing is stored.
    ParamSet.SaveEditorPos = false;
    TEditorForm& g = Open();
    g.move(300, 200);
    ASSERT_TRUE(g.close());
    // The 100 is left from the last case of the table; the move to 300 was not written.
    EXPECT_EQ(TIniFile(IniName()).ReadInteger(QStringLiteral("Editor"), QStringLiteral("Left"), -1), 100);
}

TEST_F(EditorFormTest, CaptionArrowRepeatsAfter200Then50Then20Milliseconds)
{
    TEditorForm& f = Open();
    auto* cap = dynamic_cast<ICapObject*>(NewInEdit(obTKam));
    ASSERT_TRUE(cap);
    ASSERT_FALSE(f.pCapMove->isHidden());
    cap->SetxCap(10);
    cap->SetyCap(20);
    QToolButton* right = nullptr;
    for (QToolButton* b : f.CapBtns)
        if (b->property("Tag").toInt() == 3)
            right = b;
    ASSERT_TRUE(right);

    QTest::mousePress(right, Qt::LeftButton);
    EXPECT_TRUE(f.BtnTimer->isActive());
    EXPECT_EQ(f.BtnTimer->interval(), 200);
    std::vector<int> intervals;
    for (int i = 0; i < 25; ++i) {
        // The tick handler is called directly, so the sequence is exact and the test does not wait
        // for real time.
        f.BtnTimerTimer();
        intervals.push_back(f.BtnTimer->interval());
    }
    // The first 21 ticks are followed by 50 ms waits, then 20 ms.
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(intervals[std::size_t(i)], i < 21 ? 50 : 20) << i;
    QTest::mouseRelease(right, Qt::LeftButton);
    EXPECT_FALSE(f.BtnTimer->isActive());
    // Releasing restores the long first wait and the zero count; otherwise the next press would
    // begin at the fast rate.
    EXPECT_EQ(f.BtnTimer->interval(), 200);
    EXPECT_EQ(f.BtnRepeatCount, 0);
    // 25 ticks and the click's own step.
    EXPECT_DOUBLE_EQ(cap->GetxCap(), 36);
    EXPECT_DOUBLE_EQ(cap->GetyCap(), 20);
    EXPECT_EQ(f.xCapEdit->text(), QStringLiteral("36"));

    // The up-left arrow and a typed offset.
    for (QToolButton* b : f.CapBtns)
        if (b->property("Tag").toInt() == 10)
            b->click();
    // Tag 10 moves both coordinates by one in a single click: 36 to 35 and 20 to 19.
    EXPECT_DOUBLE_EQ(cap->GetxCap(), 35);
    EXPECT_DOUBLE_EQ(cap->GetyCap(), 19);
    f.YCapEdit->setFocus();
    f.YCapEdit->clear();
    QTest::keyClicks(f.YCapEdit, QStringLiteral("-7x"));
    EXPECT_EQ(f.YCapEdit->text(), QStringLiteral("-7"));
    // No Enter and no loss of focus is needed: the typed offset reaches the object as the keys
    // arrive, and the rejected x does not disturb it.
    EXPECT_DOUBLE_EQ(cap->GetyCap(), -7);
    f.CancelBtn->click();
}

TEST_F(EditorFormTest, RotationStepsAndTypedAngles)
{
    TEditorForm& f = Open();
    TSchemObject* o = NewInEdit(obTxt);
    f.RotateBtn->click();
    ASSERT_FALSE(f.pObjAngle->isHidden());
    f.RotateRightBtn->click();
    f.RotateRightBtn->click();
    f.RotateLeftBtn->click();
    // Two steps right and one left, each of one degree: 0 + 1 + 1 - 1 = 1.
    EXPECT_DOUBLE_EQ(o->Angle(), 1);
    EXPECT_EQ(f.AngleEdit->text(), QStringLiteral("1"));
    f.AngleEdit->setText(QStringLiteral("1e"));
    // setText does not emit textEdited, which Qt keeps for changes made by the user, so the signal
    // is sent by hand.
    emit f.AngleEdit->textEdited(f.AngleEdit->text());
    EXPECT_EQ(fBoxes.Texts.last(), QStringLiteral("Ошибка значения угла поворота!"));
    EXPECT_DOUBLE_EQ(o->Angle(), 1);
    f.AngleEdit->setText(QStringLiteral("45,5"));
    emit f.AngleEdit->textEdited(f.AngleEdit->text());
    // A comma is accepted as the decimal separator, while the unfinished "1e" above left the angle
    // at 1.
    EXPECT_DOUBLE_EQ(o->Angle(), 45.5);
    f.CancelBtn->click();
    EXPECT_TRUE(f.pObjAngle->isHidden());
}

TEST_F(EditorFormTest, LineSwatchColoursTheCurrentLineAndTheNewOnes)
{
    TEditorForm& f = Open();
    QColor answer(Qt::red);
    // Stands in for the colour dialog. It captures answer by reference, so assigning to that
    // variable changes the next reply; returning true means the user accepted.
    f.ColorChooser = [&answer](QColor& c, QWidget*) {
        c = answer;
        return true;
    };
    auto* line = dynamic_cast<TLine*>(NewInEdit(obLine));
    ASSERT_TRUE(line);
    ASSERT_FALSE(f.pBBStylePanel->isHidden());
    Click(f.ColLineShape, Qt::LeftButton);
    // The left button sets the line's background colour and the right button, further down, its
    // border colour.
    EXPECT_EQ(line->ColBgnd(), RGBToColor(255, 0, 0));
    EXPECT_EQ(f.ColLineShape->Fill(), RGBToColor(255, 0, 0));
    answer = QColor(0, 0, 255);
    Click(f.ColLineShape, Qt::RightButton);
    EXPECT_EQ(line->ColBorder(), RGBToColor(0, 0, 255));
    f.LineUpDown->setValue(7);
    EXPECT_EQ(line->Tol(), 7);
    // An emptied thickness is reported and the line keeps its thickness.
    fBoxes.Texts.clear();
    f.LineTolEdit->clear();
    EXPECT_EQ(fBoxes.Texts, QStringList {QStringLiteral("'' не является целым числом")});
    EXPECT_EQ(line->Tol(), 7);
    f.CancelBtn->click();

    // With nothing edited only the swatch changes; new lines take the panel's settings.
    answer = QColor(0, 255, 0);
    f.LinesBtn->click();
    Click(f.ColLineShape, Qt::LeftButton);
    const ISchemEditorTools::TNewLineParams p = FindService<ISchemEditorTools>()->PaletteNewLineParams();
    EXPECT_EQ(p.Bgnd, RGBToColor(0, 255, 0));
    // Blue was chosen while the cancelled line was in edit: cancelling removes the line but not
    // the colours picked on the panel.
    EXPECT_EQ(p.Border, RGBToColor(0, 0, 255));
    // Refused colour dialog: nothing changes.
    f.ColorChooser = [](QColor&, QWidget*) { return false; };
    Click(f.ColLineShape, Qt::LeftButton);
    EXPECT_EQ(f.ColLineShape->Fill(), RGBToColor(0, 255, 0));
}

TEST_F(EditorFormTest, ReleasingADSOrWMovesTheFocusToTheSchemeWindowOnlyWithACurrentObject)
{
    TSchemForm scheme;
    scheme.resize(300, 200);
    scheme.show();
    // Points at a local window, so it has to be set back to null before the test returns and the
    // window is destroyed.
    SchemForm = &scheme;
    TEditorForm& f = Open();
    f.AngleEdit->setFocus();
    QTest::keyRelease(&f, Qt::Key_A);
    EXPECT_NE(scheme.focusWidget(), scheme.SBox);

    // The first object of its array counts as current.
    TSchemObject* o = NewInEdit(obGeoLab);
    ASSERT_EQ(o->ArrayId(), 0);
    // Q must come before D: once D has moved the focus to SBox it would stay there, and the check
    // that Q moves nothing could not succeed.
    for (Qt::Key k : {Qt::Key_Q, Qt::Key_D}) {
        QTest::keyRelease(&f, k);
        EXPECT_EQ(scheme.focusWidget() == scheme.SBox, k == Qt::Key_D) << int(k);
    }
    f.CancelBtn->click();
    SchemForm = nullptr;
}

TEST_F(EditorFormTest, SchemeWindowKeysChooseToolsAndAPipeGoesOnAtItsEnd)
{
    TEditorForm& f = Open();
    ISchemEditorTools* tools = FindService<ISchemEditorTools>();
    ASSERT_TRUE(tools);
    tools->PaletteChooseNewTool(ISchemEditorTools::TNewTool::Pipe);
    EXPECT_TRUE(f.UchToolBtn->isChecked());
    EXPECT_TRUE(f.NewUchBtn->isChecked());
    // SetUp's network has id 1, which makes the section tool draw pipes; with id 0 it would arm
    // obKanal.
    EXPECT_EQ(EditorState.ObjType(), obTruba);
    EXPECT_EQ(EditorState.ObjId, -110);
    // No section label while the new-pipe tool is down.
    tools->PaletteChooseNewTool(ISchemEditorTools::TNewTool::SectionLabel);
    EXPECT_EQ(EditorState.ObjType(), obTruba);

    // A pipe being drawn: the vertex panel's add-at-end tool goes down and it stays current.
    f.NewUchBtn->click();
    TSchemObject* pipe = NewInEdit(obTruba);
    EXPECT_FALSE(f.pVertexPanel->isHidden());
    tools->PaletteContinuePipeAtEnd();
    EXPECT_TRUE(f.AddPointEBtn->isChecked());
    EXPECT_EQ(EditorState.Operation(), opAddPointE);
    // Continuing at the end changes only the operation: the pipe already in edit stays the current
    // object, and no new one is begun.
    EXPECT_EQ(EditorState.Obj(), pipe);
    EXPECT_TRUE(tools->PaletteCancelBtnEnabled());
    tools->PaletteCancelObj();
    EXPECT_EQ(SchemArrayLength(obTruba), 0);
    EXPECT_FALSE(tools->PaletteCancelBtnEnabled());
}

TEST_F(EditorFormTest, CurrentObjectsKindDecidesTheModesTheCaptionPanelAndTheKindGroup)
{
    TEditorForm& f = Open();
    struct Case
    {
        TObjType t;
        bool rotate, size, vertex, devide, caption;
        QToolButton* group;
    };
    const Case cases[] = {
        {obPotr, true, true, true, true, true, f.PotrToolBtn}, {obTruba, true, true, true, false, false, f.UchToolBtn},
        {obTKam, false, false, false, false, true, f.TkUzBtn}, {obLine, true, false, false, false, false, f.LinesBtn},
        {obKadastr, false, true, true, false, true, f.DopElsBtn},
        {obUchLab, false, false, true, false, false, f.UchToolBtn},
        {obPozhGidr, false, false, false, false, true, nullptr}, // a water well opens no group
    };
    for (const Case& c : cases) {
        // Nothing on the palette is pressed here: making the object current is enough for the
        // window to set its buttons and panels by the object's kind.
        NewInEdit(c.t);
        EXPECT_EQ(f.RotateBtn->isEnabled(), c.rotate) << int(c.t);
        EXPECT_EQ(f.SizeBtn->isEnabled(), c.size) << int(c.t);
        EXPECT_EQ(f.VertexBtn->isEnabled(), c.vertex) << int(c.t);
        EXPECT_EQ(f.DevideElementBtn->isEnabled(), c.devide) << int(c.t);
        EXPECT_EQ(!f.pCapMove->isHidden(), c.caption) << int(c.t);
        // While an object is in edit, the kind bar is disabled and the delete tool hidden, so no
        // other tool can be started until the edit is saved or cancelled.
        EXPECT_FALSE(f.ObjToolBar->isEnabled());
        EXPECT_TRUE(f.DelToolBtn->isHidden());
        for (QToolButton* b :
            {f.PotrToolBtn, f.UchToolBtn, f.TkUzBtn, f.IstokBtn, f.LinesBtn, f.TxtBtn, f.DopElsBtn, f.DrainBtn})
            EXPECT_EQ(b->isChecked(), b == c.group) << int(c.t) << " " << b->objectName().toStdString();
        f.CancelBtn->click();
        EXPECT_FALSE(f.DelToolBtn->isHidden());
    }
}

} // namespace
