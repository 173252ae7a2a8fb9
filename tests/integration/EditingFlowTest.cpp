// Scripted editing sessions of the whole client against the stand-in server, driven
// by mouse presses and keys on the scheme window and by the editor palette's buttons:
// a user with full edit rights builds a valve, a chamber and a pipe between them,
// selects them by a frame and deletes the chamber; the view is panned by a drag; the
// keys that lead to the editor open it for that user and never for a read-only one; a
// dragged chamber takes the ends of its pipes along, on the screen and on the server.

#include "ClientStart.h"
#include "SchemWorld.h"

#include "app/wiring/Wiring.h"
#include "passports/consumers/NapornRashodForm.h"
#include "platform/core/Rounding.h"
#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SpatialIndex.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/Pipe.h"
#include "scheme/objects/PolyPixObject.h"
#include "scheme/objects/SchemRow.h"
#include "schemdefs/SchemServices.h"
#include "scheme/objects/TKam.h"
#include "scheme/view/EditorConfigs.h"
#include "scheme/view/EditorForm.h"
#include "scheme/view/CopyPaste.h"
#include "scheme/view/SchemForm.h"
#include "shell/ClientDataModul.h"
#include "shell/Layers.h"
#include "shell/MainCForm.h"
#include "shell/ParamSet.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

constexpr int kHeating = 1; // the town's first network type

class EditingFlowTest : public ::testing::Test
{
protected:
    explicit EditingFlowTest(const TDevServer::TOptions& town = Town()) : fServer(town) {}
    static TDevServer::TOptions Town()
    {
        TDevServer::TOptions o;
        o.ExtraArgs = {QStringLiteral("--generate-town"), QStringLiteral("20")};
        return o;
    }
    void SetUp() override
    {
        ASSERT_TRUE(fServer.Started()) << S(fServer.Error());
        // The viewers' role gets the full edit right, so that only the read-only
        // session keeps the viewer out of the editor.
        fServer.SetAccess(2, QStringLiteral("fn_Edit"), 2);
        ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE users SET CanEditBase = 1 WHERE OsLogin = 'viewer'")));
    }
    void TearDown() override
    {
        fAttached.reset();
        if (fClient)
            fClient->Stop();
        EditorState.Init();
        ParamSet = fParamSet; // the client read the user's settings into it
        ActiveKontur = {};
        ActiveIstok = {};
        ActiveNetwork = {};
        ActiveObjectId = -1;
        ActiveLayerId = 0;
        VisibleLayers.clear();
        UnlockedLayers.clear();
    }

    // The client of the OS user, shown with its last model on the heating network.
    TMainCForm* Start(const QString& user)
    {
        fClient = std::make_unique<TClientStart>(fServer, user);
        fClient->Ini().WriteInteger(QStringLiteral("WorkSpace"), QStringLiteral("LastNetwork"), kHeating);
        // The frame where the user left it, at the size the work area below needs.
        fClient->Ini().WriteInteger(QStringLiteral("MainWindow"), QStringLiteral("Width"), 1280);
        fClient->Ini().WriteInteger(QStringLiteral("MainWindow"), QStringLiteral("Height"), 800);
        fClient->Ini().WriteBool(QStringLiteral("MainWindow"), QStringLiteral("Maximized"), false);
        if (fClient->Start().has_value())
            return nullptr;
        TMainCForm* f = fClient->Form();
        fAttached = fWiring.Attach(*f);
        f->resize(1280, 800);
        f->show();
        if (!f->FormShow() || !SchemForm)
            return nullptr;
        f->activateWindow();
        if (!QTest::qWaitForWindowActive(f))
            return nullptr;
        SchemForm->SBox->setFocus();
        return f;
    }

    QWidget* Area() const { return SchemForm->SBox->viewport(); }
    int H() const { return SchemForm->HorzPos(); }
    int V() const { return SchemForm->VertPos(); }

    void Press(QPoint p) { QTest::mouseClick(Area(), Qt::LeftButton, Qt::NoModifier, p); }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(SchemForm->SBox, key, mods); }
    // A left drag on the scheme from a to b in two steps.
    void Drag(QPoint a, QPoint b)
    {
        QTest::mousePress(Area(), Qt::LeftButton, Qt::NoModifier, a);
        QTest::mouseMove(Area(), (a + b) / 2);
        QTest::mouseMove(Area(), b);
        QTest::mouseRelease(Area(), Qt::LeftButton, Qt::NoModifier, b);
    }

    // A visible, enabled button of the palette, pressed with the mouse (flat buttons on
    // their main part, left of the drop strip).
    bool PressPalette(const QString& name)
    {
        if (!EditorForm)
            return false;
        auto* w = EditorForm->findChild<QWidget*>(name);
        if (!w || !w->isVisible() || !w->isEnabled())
            return false;
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(4, w->height() / 2));
        return true;
    }

    // A tool button of the main window, pressed with the mouse.
    static bool PressMain(TMainCForm* f, const QString& name)
    {
        auto* w = f->findChild<QWidget*>(name);
        if (!w || !w->isVisible() || !w->isEnabled())
            return false;
        QTest::mouseClick(w, Qt::LeftButton);
        return true;
    }

    // The first visible boiler house, scrolled into the scheme window's view; nullptr when none.
    static TSchemObject* BoilerInView()
    {
        for (int i = 0; i < KotelArr->Length(); ++i) {
            TSchemObject* boiler = KotelArr->GetObj(i);
            if (!boiler->IsVisible())
                continue;
            const TIntRect r = boiler->GetRect();
            SchemForm->SetHorzPos(std::max(0, r.Left - 100));
            SchemForm->SetVertPos(std::max(0, r.Top - 100));
            return boiler;
        }
        return nullptr;
    }
    // The window point at the centre of an object.
    static QPoint CentreOf(TSchemObject* o)
    {
        const TIntRect r = o->GetRect();
        return SchemForm->WindowPointOf(float(r.Left + r.Right) / 2, float(r.Top + r.Bottom) / 2).toPoint();
    }
    static QRect WindowRectOf(TSchemObject* o)
    {
        const TIntRect r = o->GetRect();
        return QRect(SchemForm->WindowPointOf(float(r.Left), float(r.Top)).toPoint(),
            SchemForm->WindowPointOf(float(r.Right), float(r.Bottom)).toPoint());
    }

    // Every loaded object that passes the test, as "kind:id".
    template <class Test> static QStringList Objects(Test test)
    {
        QStringList found;
        for (TObjType t : SchemArraysOrder)
            for (int i = 0; i < SchemArrayLength(t); ++i) {
                TSchemObject* o = SchemArrayObjectAt(t, i);
                if (o && test(o))
                    found << QStringLiteral("%1:%2").arg(ObjTypeCaption(t)).arg(o->Id());
            }
        return found;
    }
    static QStringList ObjectsIn(const QRect& window)
    {
        return Objects([&](TSchemObject* o) { return !o->IsDeleted() && WindowRectOf(o).intersects(window); });
    }
    static QStringList Selected()
    {
        return Objects([](TSchemObject* o) { return o->IsSelected(); });
    }

    QString Row(const QString& columns, int id) const
    {
        const QStringList rows =
            fServer.SqlRows(QStringLiteral("SELECT %1 FROM scheme_rows WHERE Id = %2").arg(columns).arg(id));
        return rows.size() == 1 ? rows[0] : QString();
    }

    // The object the editor holds now: new, in edit, not yet on the server.
    template <class T> T* NewCurrent(TObjType type)
    {
        if (EditorState.ObjType() != type || EditorState.ObjIndex() < 0)
            return nullptr;
        auto* o = dynamic_cast<T*>(EditorState.Obj());
        return o && o->Id() == -1 && o->InEdit() ? o : nullptr;
    }

    // A new valve pressed at the window point and saved with Enter; nullptr when none was
    // made. No palette button and no key arms one, so the editor state is armed as the
    // scheme window expects it: the kind and the code of a new element.
    TZadvizhka* NewValve(QPoint at)
    {
        EditorState.SetOperation(opNil);
        EditorState.SetObjType(obZad);
        EditorState.ObjId = -100;
        Press(at);
        TZadvizhka* valve = NewCurrent<TZadvizhka>(obZad);
        if (valve)
            Key(Qt::Key_Return);
        return valve;
    }

    const TParamSet fParamSet = ParamSet;
    TDevServer fServer;
    TAppWiring fWiring;
    std::unique_ptr<TClientStart> fClient;
    std::unique_ptr<TAppWiring::TAttachment> fAttached;
};

TEST_F(EditingFlowTest, BuildSelectAndDeleteWithTheMouseAndKeys)
{
    TMainCForm* f = Start(QStringLiteral("admin"));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(ActiveNetwork.Id, kHeating);
    const int model = ActiveObjectId;
    TDialogRecorder& boxes = fClient->Boxes;

    // An empty piece of the scheme to work in.
    const QPoint valveAt(1180, 260), kamAt(1030, 80);
    const QRect work(QPoint(980, 30), QPoint(1240, 320));
    ASSERT_TRUE(Area()->rect().contains(work));
    ASSERT_TRUE(ObjectsIn(work).isEmpty()) << S(ObjectsIn(work).join(' '));

    // The editor command's key opens the editor and its palette.
    Key(Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(EditorState.ModeFlags().Contains(emEditor));
    ASSERT_TRUE(EditorForm && EditorForm->isVisible());
    EXPECT_EQ(f->StatusPanels[1]->text(), QStringLiteral(" РЕДАКТОР"));

    // A valve.
    TZadvizhka* valve = NewValve(valveAt);
    ASSERT_NE(valve, nullptr);
    ASSERT_GT(valve->Id(), 0) << S(boxes.Texts.join('|'));
    EXPECT_FALSE(valve->InEdit());
    // At 100 % with the view at the origin the scheme point is the window point.
    ASSERT_EQ(SchemForm->ScalePct(), 100);
    ASSERT_EQ(QPoint(H(), V()), QPoint(0, 0));
    EXPECT_EQ(Row(QStringLiteral("Tip, IdObject, IdNetwork, CAST(Xo AS INTEGER), CAST(Yo AS INTEGER)"), valve->Id()),
        QStringLiteral("%1|%2|%3|1180|260").arg(ObjTypeTips[obZad]).arg(model).arg(kHeating));

    // A chamber: its kind group, the new-chamber tool, a press on the scheme, Enter.
    ASSERT_TRUE(PressPalette(QStringLiteral("TkUzBtn")));
    ASSERT_TRUE(PressPalette(QStringLiteral("NewTkBtn")));
    EXPECT_EQ(EditorState.ObjType(), obTKam);
    EXPECT_EQ(EditorState.ObjId, -101);
    Press(kamAt);
    TTKam* kam = NewCurrent<TTKam>(obTKam);
    ASSERT_NE(kam, nullptr);
    // While it is in edit the select mode is refused.
    boxes.Texts.clear();
    ASSERT_TRUE(PressMain(f, QStringLiteral("SelRegimBtn")));
    EXPECT_EQ(boxes.Texts,
        QStringList {QStringLiteral(
            "Вы находитесь в режиме редактирования объекта. Нажмите кнопку записи или отмены изменеий.")});
    EXPECT_FALSE(f->acSelElems->isChecked());
    EXPECT_FALSE(EditorState.ModeFlags().Contains(emSelect));
    SchemForm->SBox->setFocus();
    Key(Qt::Key_Return);
    ASSERT_GT(kam->Id(), 0) << S(boxes.Texts.join('|'));
    EXPECT_EQ(Row(QStringLiteral("Tip, IdObject, CAST(Xo AS INTEGER), CAST(Yo AS INTEGER)"), kam->Id()),
        QStringLiteral("%1|%2|1030|80").arg(ObjTypeTips[obTKam]).arg(model));

    // A pipe begun and given up with Esc leaves nothing behind.
    const QString rowCount = QStringLiteral("SELECT COUNT(*) FROM scheme_rows");
    const QStringList rowsBefore = fServer.SqlRows(rowCount);
    ASSERT_TRUE(PressPalette(QStringLiteral("UchToolBtn")));
    ASSERT_TRUE(PressPalette(QStringLiteral("NewUchBtn")));
    EXPECT_EQ(EditorState.ObjType(), obTruba);
    const int pipes = PipeArr->Length();
    Press(CentreOf(kam));
    ASSERT_NE(NewCurrent<TPipe>(obTruba), nullptr);
    ASSERT_EQ(PipeArr->Length(), pipes + 1);
    EXPECT_TRUE(kam->IsSelected()) << "the pipe's start marks the chamber it is bound to";
    Key(Qt::Key_Escape);
    EXPECT_EQ(PipeArr->Length(), pipes);
    EXPECT_EQ(EditorState.ObjIndex(), -1);
    EXPECT_FALSE(kam->IsSelected()) << "the chamber the pipe began at is released";
    EXPECT_EQ(fServer.SqlRows(rowCount), rowsBefore);

    // A pipe from the chamber to the valve: the new-pipe tool again, a press on each
    // end, Enter.
    ASSERT_TRUE(PressPalette(QStringLiteral("NewUchBtn")));
    EXPECT_EQ(EditorState.ObjType(), obTruba);
    Press(CentreOf(kam));
    TPipe* pipe = NewCurrent<TPipe>(obTruba);
    ASSERT_NE(pipe, nullptr);
    Press(CentreOf(valve));
    EXPECT_EQ(pipe->PixCount(), 2);
    Key(Qt::Key_Return);
    ASSERT_EQ(PipeArr->Length(), pipes + 1);
    ASSERT_GT(pipe->Id(), 0) << S(boxes.Texts.join('|'));
    EXPECT_EQ(Row(QStringLiteral("Tip, IdObject, IdNetwork, XYCount"), pipe->Id()),
        QStringLiteral("%1|%2|%3|2").arg(ObjTypeTips[obTruba]).arg(model).arg(kHeating));
    // Its ends are bound to the chamber and to the valve, on the server as in the client.
    EXPECT_EQ(Row(QStringLiteral("Nusel, Kusel"), pipe->Id()), QStringLiteral("%1|%2").arg(kam->Id()).arg(valve->Id()));
    EXPECT_EQ(pipe->Nusel(), kam->Id());
    EXPECT_EQ(pipe->Kusel(), valve->Id());
    EXPECT_EQ(EditorState.ObjIndex(), -1) << "no object stays in edit";

    // Selection by a frame around the three, and only them, in the main window's select mode.
    ASSERT_TRUE(PressMain(f, QStringLiteral("SelRegimBtn")));
    ASSERT_TRUE(EditorState.ModeFlags().Contains(emSelect));
    EXPECT_FALSE(f->acMoveScreen->isEnabled()) << "the select mode excludes the move mode";
    ASSERT_TRUE(Selected().isEmpty()) << S(Selected().join(' '));
    Drag(work.topLeft(), work.bottomRight());
    EXPECT_TRUE(kam->IsSelected());
    EXPECT_TRUE(valve->IsSelected());
    EXPECT_TRUE(pipe->IsSelected());
    EXPECT_EQ(Selected().size(), 3) << S(Selected().join(' '));
    // A frame drawn from right to left selects the same.
    Drag(work.bottomRight(), work.topLeft());
    EXPECT_EQ(Selected().size(), 3) << S(Selected().join(' '));
    ASSERT_TRUE(PressMain(f, QStringLiteral("SelRegimBtn")));
    EXPECT_FALSE(EditorState.ModeFlags().Contains(emSelect));
    EXPECT_TRUE(f->acMoveScreen->isEnabled());

    // The delete tool, a press on the chamber away from the pipe's end, "Yes".
    ASSERT_TRUE(PressPalette(QStringLiteral("DelToolBtn")));
    ASSERT_TRUE(EditorState.ModeFlags().Contains(emDelete));
    const QRect kamRect = WindowRectOf(kam);
    const int kamId = kam->Id();
    boxes.Texts.clear();
    boxes.Script = {TDialogAnswer::Yes()};
    Press(kamRect.topLeft() + QPoint(2, 2));
    ASSERT_FALSE(boxes.Texts.isEmpty());
    EXPECT_EQ(boxes.Texts.first(), QStringLiteral("Удаление \"Тепловая камера\". Продолжить?"));
    EXPECT_EQ(SchemArrayFind(obTKam, kamId), nullptr);
    EXPECT_TRUE(Row(QStringLiteral("Id"), kamId).isEmpty()) << "the chamber's row is gone";
    EXPECT_FALSE(Row(QStringLiteral("Id"), valve->Id()).isEmpty()) << "the valve stays";
    EXPECT_FALSE(Row(QStringLiteral("Id"), pipe->Id()).isEmpty()) << "the pipe stays";
}

TEST_F(EditingFlowTest, PanModeDragMovesTheViewByTheDrag)
{
    TMainCForm* f = Start(QStringLiteral("admin"));
    ASSERT_NE(f, nullptr);
    SchemForm->SetHorzPos(200);
    SchemForm->SetVertPos(200);
    const int h0 = H(), v0 = V();
    ASSERT_EQ(h0, 200);
    ASSERT_EQ(v0, 200);

    // The main window's move mode: drags move the view.
    const TEditModes before = EditorState.ModeFlags();
    ASSERT_TRUE(PressMain(f, QStringLiteral("MoveModeBtn")));
    ASSERT_EQ(EditorState.ModeFlags(), TEditModes {emMoveScreen});
    EXPECT_FALSE(f->InfoObjMode->isEnabled());
    EXPECT_FALSE(f->acEditObjMode->isEnabled());
    Drag(QPoint(300, 300), QPoint(200, 250));
    EXPECT_EQ(H(), h0 + 100);
    EXPECT_EQ(V(), v0 + 50);
    Drag(QPoint(100, 100), QPoint(160, 180));
    EXPECT_EQ(H(), h0 + 40);
    EXPECT_EQ(V(), v0 - 30);
    EXPECT_TRUE(SchemForm->CanPaint()) << "painting comes back at the release";
    ASSERT_TRUE(PressMain(f, QStringLiteral("MoveModeBtn")));
    EXPECT_EQ(EditorState.ModeFlags(), before) << "the modes before the move come back";
    EXPECT_TRUE(f->InfoObjMode->isEnabled());
    EXPECT_TRUE(f->acEditObjMode->isEnabled()) << "the editor by the edit right";

    // A drag with Shift held moves the view too; releasing Shift ends the move mode.
    QTest::mousePress(Area(), Qt::LeftButton, Qt::ShiftModifier, QPoint(300, 300));
    EXPECT_TRUE(f->acMoveScreen->isChecked());
    QTest::mouseMove(Area(), QPoint(250, 280));
    QTest::mouseMove(Area(), QPoint(200, 260));
    QTest::mouseRelease(Area(), Qt::LeftButton, Qt::ShiftModifier, QPoint(200, 260));
    EXPECT_EQ(H(), h0 + 140);
    EXPECT_EQ(V(), v0 + 10);
    QTest::keyRelease(SchemForm->SBox, Qt::Key_Shift);
    EXPECT_FALSE(f->acMoveScreen->isChecked());
    EXPECT_EQ(EditorState.ModeFlags(), before);

    // Outside the pan mode the same drag leaves the view where it is.
    Drag(QPoint(300, 300), QPoint(200, 250));
    EXPECT_EQ(H(), h0 + 140);
    EXPECT_EQ(V(), v0 + 10);
}

TEST_F(EditingFlowTest, ToolKeysOpenTheEditorForFullRights)
{
    TMainCForm* f = Start(QStringLiteral("admin"));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(ActiveNetwork.Id, kHeating);
    const struct
    {
        QWidget* target;
        Qt::Key key;
        TObjType armed;
        const char* what;
    } keys[] = {
        {SchemForm->SBox, Qt::Key_A, obTruba, "Ctrl+A on the scheme: the new-pipe tool"},
        {SchemForm->SBox, Qt::Key_S, obPipeLab, "Ctrl+S on the scheme: the new pipe-label tool"},
        {SchemForm->SBox, Qt::Key_D, obNil, "Ctrl+D on the scheme: no consumer tool to arm"},
        {SchemForm->SBox, Qt::Key_E, obNil, "Ctrl+E on the scheme"},
        {f, Qt::Key_E, obNil, "Ctrl+E on the main window"},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.what);
        QTest::keyClick(k.target, k.key, Qt::ControlModifier);
        EXPECT_TRUE(EditorState.ModeFlags().Contains(emEditor));
        EXPECT_TRUE(EditorForm && EditorForm->isVisible());
        EXPECT_EQ(EditorState.ObjType(), k.armed);
        if (k.armed != obNil)
            EXPECT_LE(EditorState.ObjId, -100) << "the next press creates";
        // Back to the information mode by the same command key.
        Key(Qt::Key_E, Qt::ControlModifier);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(EditorState.ModeFlags(), TEditModes {emInfo});
        EXPECT_TRUE(EditorForm.isNull());
    }
}

TEST_F(EditingFlowTest, ReadOnlySessionReachesTheEditorByNoKey)
{
    TMainCForm* f = Start(QStringLiteral("viewer"));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(ReadOnlyMode);
    ASSERT_EQ(GetAccess(QStringLiteral("fn_Edit")), 2) << "only the read-only login keeps the editor closed";
    const int pipes = PipeArr->Length();
    const struct
    {
        QWidget* target;
        Qt::Key key;
        const char* what;
    } keys[] = {
        {SchemForm->SBox, Qt::Key_A, "Ctrl+A on the scheme"},
        {SchemForm->SBox, Qt::Key_D, "Ctrl+D on the scheme"},
        {SchemForm->SBox, Qt::Key_S, "Ctrl+S on the scheme"},
        {SchemForm->SBox, Qt::Key_E, "Ctrl+E on the scheme"},
        {f, Qt::Key_E, "Ctrl+E on the main window"},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.what);
        QTest::keyClick(k.target, k.key, Qt::ControlModifier);
        EXPECT_TRUE(EditorForm.isNull());
        EXPECT_EQ(EditorState.ModeFlags(), TEditModes {emInfo});
        EXPECT_EQ(EditorState.ObjType(), obNil);
        EXPECT_FALSE(f->acEditObjMode->isChecked());
    }
    // Nothing is armed: a press on an empty place of the scheme creates nothing.
    Press(QPoint(1030, 80));
    EXPECT_EQ(PipeArr->Length(), pipes);
    EXPECT_TRUE(EditorForm.isNull());
    EXPECT_FALSE(fClient->Boxes.Texts.contains(QStringLiteral("Это окно пока недоступно.")));
}

} // namespace

TEST_F(EditingFlowTest, APressOnAConsumerStoresItsOutlineAsAConfiguration)
{
    TMainCForm* f = Start(QStringLiteral("admin"));
    ASSERT_NE(f, nullptr);
    TDialogRecorder& boxes = fClient->Boxes;
    ASSERT_GT(PotrebArr->Length(), 0);
    TSchemObject* consumer = SchemArrayObjectAt(obPotr, 0);
    // The consumer in view, 100 pixels from the window's corner.
    const TIntRect r = consumer->GetRect();
    SchemForm->SetHorzPos(std::max(0, r.Left - 100));
    SchemForm->SetVertPos(std::max(0, r.Top - 100));
    const QPoint at = CentreOf(consumer);
    ASSERT_TRUE(Area()->rect().contains(at));

    Key(Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(EditorForm);
    auto* add = EditorForm->findChild<QAction*>(QStringLiteral("AddStylePop"));
    ASSERT_NE(add, nullptr);
    const QString stored = QStringLiteral("SELECT XYCount FROM geom_types WHERE XYCount > 0");
    ASSERT_TRUE(fServer.SqlRows(stored).isEmpty());

    // A consumer made current and let go shows the consumers' configurations. A press does not
    // take a consumer into edit, so it is made current as its edit command does.
    EditorState.ObjId = consumer->Id();
    EditorState.SetObjType(obPotr);
    EditorState.SetCurIndex(0);
    ASSERT_TRUE(EditorForm->CancelBtn->isEnabled());
    SchemForm->SBox->setFocus();
    Key(Qt::Key_Escape);
    ASSERT_EQ(EditorState.ObjIndex(), -1);
    ASSERT_EQ(PotrebArr->Length() > 0 ? SchemArrayObjectAt(obPotr, 0) : nullptr, consumer) << "a stored consumer stays";
    ASSERT_TRUE(EditorForm->Configs()->Scroller()->isVisible());

    // "Добавить" of the bar's menu asks for a consumer; the next press on one takes its outline.
    boxes.Texts.clear();
    boxes.Script = {TDialogAnswer::OK(), TDialogAnswer::Yes()};
    add->trigger();
    EXPECT_EQ(EditorState.Operation(), opGetGeom);
    SchemForm->SBox->setFocus();
    Press(at);
    ASSERT_EQ(boxes.Texts.size(), 2) << S(boxes.Texts.join('|'));
    EXPECT_EQ(boxes.Texts[0], QStringLiteral("Щелкните на потребителе с необходимой конфигурацией!"));
    EXPECT_EQ(boxes.Texts[1], QStringLiteral("Добавить геометрическую конфигурацию текущего объекта. Продолжить?"));
    EXPECT_EQ(
        fServer.SqlRows(stored), QStringList {QString::number(dynamic_cast<TPolyPixObject*>(consumer)->PixCount())});
    EXPECT_EQ(EditorState.Operation(), opNil);
    EXPECT_EQ(EditorState.ObjIndex(), -1) << "the press only read the consumer";
    EXPECT_NE(EditorForm->findChild<QWidget*>(QStringLiteral("ToolBtn0")), nullptr) << "its button is on the bar";
}

// A chamber with two pipes joined at it, dragged in the editor and fixed with Enter: the
// pipes' ends follow it on the screen and on the server, so that a reload shows them where
// they were dropped; when the server refuses the ends (the edit right withdrawn after the
// editor opened, so that only the write of the ends meets it) the user is told and the pipes
// show the ends the server kept.
class BoundEndsSaveCase : public EditingFlowTest, public ::testing::WithParamInterface<bool>
{
protected:
    static constexpr int kAdminRole = 1; // the role of the town's administrator

    // A scheme row in the model and contour the administrator opens, on the base layer; its id.
    int AddRow(const QString& columns, const QString& values)
    {
        const QStringList place =
            fServer.SqlRows(QStringLiteral("SELECT LastObject || ', ' || LastKontur FROM user_params "
                                           "WHERE UserId = (SELECT Id FROM users WHERE OsLogin = 'admin')"));
        EXPECT_EQ(place.size(), 1);
        EXPECT_TRUE(
            fServer.Sql(QStringLiteral("INSERT INTO scheme_rows (IdObject, IdKontur, IdLayer, %1) VALUES (%2, 1, %3)")
                            .arg(columns, place.value(0), values)));
        return fServer.SqlRows(QStringLiteral("SELECT max(Id) FROM scheme_rows")).value(0).toInt();
    }
    int AddPipe(int start, QPointF from, QPointF to)
    {
        const QByteArray xy = EncodeVertices({{0, 0}, {float(to.x() - from.x()), float(to.y() - from.y())}});
        return AddRow(QStringLiteral("Tip, IdNetwork, Xo, Yo, XY, XYCount, Nusel"),
            QStringLiteral("2, %1, %2, %3, X'%4', 2, %5")
                .arg(kHeating)
                .arg(from.x())
                .arg(from.y())
                .arg(QString::fromLatin1(xy.toHex()))
                .arg(start));
    }
    // A pipe's first vertex in scheme units: loaded, and as the server holds it.
    static QPointF StartOf(const TPipe& p) { return {p.Xo() + p.Pix().first().X, p.Yo() + p.Pix().first().Y}; }
    QPointF StoredStartOf(int pipe) const
    {
        const QStringList row = Row(QStringLiteral("Xo, Yo, hex(XY), XYCount"), pipe).split(QLatin1Char('|'));
        if (row.size() != 4)
            return {};
        const QList<TRealPoint> pix = DecodeVertices(QByteArray::fromHex(row[2].toLatin1()), row[3].toInt());
        return pix.isEmpty() ? QPointF() : QPointF(row[0].toDouble() + pix[0].X, row[1].toDouble() + pix[0].Y);
    }
};

TEST_P(BoundEndsSaveCase, DraggedChamberTakesItsPipeEndsAlongOrTheServerKeepsThem)
{
    const bool refuse = GetParam();
    // A chamber in an empty corner of the view and two pipes starting at its centre.
    const int kam = AddRow(QStringLiteral("Tip, Xo, Yo, Cod"), QStringLiteral("3, 1030, 80, 'ТК-99'"));
    const QPointF centre(1035, 85);
    const int east = AddPipe(kam, centre, {1180, 85});
    const int south = AddPipe(kam, centre, {1035, 260});

    TMainCForm* f = Start(QStringLiteral("admin"));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(ParamSet.AutoUsels) << "bound ends move with their object";
    ASSERT_EQ(SchemForm->ScalePct(), 100);
    ASSERT_EQ(QPoint(SchemForm->HorzPos(), SchemForm->VertPos()), QPoint(0, 0));
    TTKam* chamber = TKamArr->Find(kam);
    TPipe* eastPipe = PipeArr->Find(east);
    TPipe* southPipe = PipeArr->Find(south);
    ASSERT_TRUE(chamber && eastPipe && southPipe);
    TDialogRecorder& boxes = fClient->Boxes;

    Key(Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(EditorState.ModeFlags().Contains(emEditor));
    // The chamber's own row is stored; the server refuses the moved ends alone.
    if (refuse)
        fServer.Hook(QStringLiteral("Test_FailNext"), {QStringLiteral("SaveElements")});

    // Pressed, dragged by (40, 30) in two steps, released and fixed with Enter.
    const QPoint from = CentreOf(chamber);
    ASSERT_EQ(from, centre.toPoint());
    QTest::mousePress(Area(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(Area(), from + QPoint(20, 10));
    QTest::mouseMove(Area(), from + QPoint(40, 30));
    QTest::mouseRelease(Area(), Qt::LeftButton, Qt::NoModifier, from + QPoint(40, 30));
    const QPointF dropped = centre + QPointF(40, 30);
    EXPECT_EQ(StartOf(*eastPipe), dropped) << "the ends follow on the screen";
    EXPECT_EQ(StartOf(*southPipe), dropped);
    boxes.Texts.clear();
    Key(Qt::Key_Return);

    EXPECT_EQ(Row(QStringLiteral("CAST(Xo AS INTEGER), CAST(Yo AS INTEGER)"), kam), QStringLiteral("1070|110"))
        << "the chamber's own row is stored either way";
    const QPointF kept = refuse ? centre : dropped;
    if (refuse) {
        EXPECT_EQ(boxes.Texts, QStringList {QStringLiteral("Ошибка сохранения! Необходимо перезагрузить комплекс!")});
    } else {
        EXPECT_TRUE(boxes.Texts.isEmpty()) << S(boxes.Texts.join('|'));
    }
    EXPECT_EQ(StartOf(*eastPipe), kept) << "the screen shows what the server holds";
    EXPECT_EQ(StartOf(*southPipe), kept);
    EXPECT_EQ(StoredStartOf(east), kept);
    EXPECT_EQ(StoredStartOf(south), kept);
    // The pipes as the server holds them: reloaded, their ends are where they were dropped.
    FindService<ISchemArrays>()->LoadObjectsInfo(QStringLiteral("(%1,%2)").arg(east).arg(south));
    EXPECT_EQ(StartOf(*eastPipe), kept);
    EXPECT_EQ(StartOf(*southPipe), kept);
    EXPECT_EQ(eastPipe->Xo() + eastPipe->Pix().last().X, 1180) << "the far ends stay";
    EXPECT_EQ(southPipe->Yo() + southPipe->Pix().last().Y, 260);
}

INSTANTIATE_TEST_SUITE_P(
    StoredOrRefused, BoundEndsSaveCase, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
        return std::string(info.param ? "RefusedByTheServer" : "Stored");
    });

namespace {

// The scheme window's menus answer through the dialog answerer: a menu is met as its
// choosable captions, one a line.
QString MenuText(std::initializer_list<const char*> captions)
{
    QStringList l;
    for (const char* c : captions)
        l << QString::fromUtf8(c);
    return l.join(QLatin1Char('\n'));
}

// A reservoir of the heating network with an outline of 40 by 40 units at (1100, 200), and a
// pipe leaving it; the reservoir's id, the pipe's in pipeId.
int AddReservoirWithPipe(TDevServer& server, int& pipeId)
{
    const QString from =
        QStringLiteral("FROM scheme_rows WHERE Tip = 2 AND IdNetwork = %1 ORDER BY Id LIMIT 1").arg(kHeating);
    if (!server.Sql(QStringLiteral("INSERT INTO scheme_rows (IdObject, Tip, Vid, Xo, Yo, XY, XYCount, IdKontur, "
                                   "IdLayer, IdNetwork, Cod) SELECT IdObject, 74, 4, 1100, 200, "
                                   "X'0000000000000000000020420000000000002042000020420000000000002042', 4, "
                                   "IdKontur, IdLayer, IdNetwork, 'Резервуар' ") +
            from))
        return 0;
    const int resId = server.SqlRows(QStringLiteral("SELECT MAX(Id) FROM scheme_rows WHERE Tip = 74")).value(0).toInt();
    if (!server.Sql(QStringLiteral("INSERT INTO scheme_rows (IdObject, Tip, Xo, Yo, XY, XYCount, IdKontur, IdLayer, "
                                   "IdNetwork, Nusel, Cod) SELECT IdObject, 2, 1140, 220, "
                                   "X'00000000000000000000704200000000', 2, IdKontur, IdLayer, IdNetwork, %1, 'Т-Р' ")
                        .arg(resId) +
            from))
        return 0;
    pipeId = server.SqlRows(QStringLiteral("SELECT MAX(Id) FROM scheme_rows WHERE Tip = 2")).value(0).toInt();
    return resId;
}

// A right press at the window point handed to the object, as the scheme window passes it on.
void RightPressOn(TSchemObject* o, QPoint at)
{
    TObjMessage m;
    m.Msg = TMouseMsg::RButtonDown;
    m.WParam = MK_RBUTTON;
    m.X = at.x();
    m.Y = at.y();
    o->MessageHandler(SchemForm, m);
}

// The reservoir's menu opened by a right press on it as the scheme window passes it on,
// answered with the item; the boxes met.
QStringList ReservoirMenu(TDialogRecorder& boxes, TSchemObject* reservoir, QPoint at, const char* item)
{
    boxes.Texts.clear();
    boxes.Script = {TDialogAnswer::Item(QString::fromUtf8(item)), TDialogAnswer::OK()};
    RightPressOn(reservoir, at);
    return boxes.Texts;
}

} // namespace

TEST_F(EditingFlowTest, APipeFromAValveAsksInletOrOutletAndStoresTheOutletNegated)
{
    TMainCForm* f = Start(QStringLiteral("admin"));
    ASSERT_NE(f, nullptr);
    TDialogRecorder& boxes = fClient->Boxes;
    const QPoint valveAt(1180, 260), endAt(1060, 120);
    const QRect work(QPoint(980, 30), QPoint(1240, 320));
    ASSERT_TRUE(ObjectsIn(work).isEmpty()) << S(ObjectsIn(work).join(' '));

    Key(Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(EditorForm);
    TZadvizhka* valve = NewValve(valveAt);
    ASSERT_NE(valve, nullptr);
    ASSERT_GT(valve->Id(), 0) << S(boxes.Texts.join('|'));

    // A pipe begun on the valve: the question at its end, answered "Выход".
    if (!PressPalette(QStringLiteral("NewUchBtn"))) {
        ASSERT_TRUE(PressPalette(QStringLiteral("UchToolBtn")));
        ASSERT_TRUE(PressPalette(QStringLiteral("NewUchBtn")));
    }
    boxes.Texts.clear();
    // While the new pipe's end lies on the valve too, that end is asked as well.
    boxes.Script = {TDialogAnswer::Item(QStringLiteral("Выход")), TDialogAnswer::Item(QStringLiteral("Выход"))};
    Press(CentreOf(valve));
    TPipe* pipe = NewCurrent<TPipe>(obTruba);
    ASSERT_NE(pipe, nullptr);
    ASSERT_FALSE(boxes.Texts.isEmpty());
    EXPECT_EQ(boxes.Texts.first(), MenuText({"Вход", "Выход"}));
    Press(endAt);
    Key(Qt::Key_Return);
    ASSERT_GT(pipe->Id(), 0) << S(boxes.Texts.join('|'));
    // The outlet of equipment is its id negated, on the server as in the client.
    EXPECT_EQ(Row(QStringLiteral("Nusel"), pipe->Id()), QString::number(-valve->Id()));
    EXPECT_EQ(pipe->Nusel(), -valve->Id());

    // A second pipe from the valve answered "Вход" keeps the plain id.
    ASSERT_TRUE(PressPalette(QStringLiteral("NewUchBtn")));
    boxes.Texts.clear();
    boxes.Script = {TDialogAnswer::Item(QStringLiteral("Вход")), TDialogAnswer::Item(QStringLiteral("Вход"))};
    Press(CentreOf(valve));
    TPipe* second = NewCurrent<TPipe>(obTruba);
    ASSERT_NE(second, nullptr);
    Press(endAt + QPoint(0, 60));
    Key(Qt::Key_Return);
    ASSERT_GT(second->Id(), 0) << S(boxes.Texts.join('|'));
    EXPECT_EQ(Row(QStringLiteral("Nusel"), second->Id()), QString::number(valve->Id()));
}

TEST_F(EditingFlowTest, AReservoirsMenuRebuildsAndShowsItsNetwork)
{
    int pipeId = 0;
    const int resId = AddReservoirWithPipe(fServer, pipeId);
    ASSERT_GT(resId, 0);
    ASSERT_GT(pipeId, 0);

    TMainCForm* f = Start(QStringLiteral("admin"));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(ActiveNetwork.Id, kHeating);
    TDialogRecorder& boxes = fClient->Boxes;
    TSchemObject* reservoir = SchemArrayFind(obReservuar, resId);
    ASSERT_NE(reservoir, nullptr);
    ASSERT_NE(SchemArrayFind(obTruba, pipeId), nullptr);
    ASSERT_EQ(EditorState.ModeFlags(), TEditModes {emInfo});
    ASSERT_TRUE(reservoir->IsVisible());

    // A right press on it opens its menu with all five items.
    auto open = [&](const char* item) {
        const QStringList met = ReservoirMenu(boxes, reservoir, CentreOf(reservoir), item);
        EXPECT_EQ(met.value(0),
            MenuText({"Активировать", "Результаты расчета", "Напоры/расходы", "Определить сеть", "Сеть источника"}));
        return met.mid(1);
    };
    // Results and characteristics are not a reservoir's: nothing happens.
    EXPECT_TRUE(open("Результаты расчета").isEmpty());
    EXPECT_TRUE(open("Напоры/расходы").isEmpty());
    // Its network: the pipe it feeds is selected.
    EXPECT_TRUE(open("Сеть источника").isEmpty());
    EXPECT_TRUE(SchemArrayFind(obTruba, pipeId)->IsSelected());
    UnSelectAll();
    // The graph rebuilt, then the network shown.
    EXPECT_EQ(open("Определить сеть"), QStringList {QStringLiteral("Граф переопределен!")});
    EXPECT_TRUE(SchemArrayFind(obTruba, pipeId)->IsSelected());
    // Without a pipe leaving it the server does not rebuild it.
    ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE scheme_rows SET Nusel = 0 WHERE Id = %1").arg(pipeId)));
    EXPECT_EQ(open("Определить сеть"),
        QStringList {QStringLiteral(
            "Граф не был переопределен! Возможно установлен признак \"Транзит\" у отводящего трубопровода!")});
    // Made the active source.
    open("Активировать");
    EXPECT_EQ(ActiveIstok.Id, resId);
    EXPECT_EQ(ActiveIstok.aType, obReservuar);
}

TEST_F(EditingFlowTest, AReadOnlySessionCannotRebuildASourcesGraph)
{
    int pipeId = 0;
    const int resId = AddReservoirWithPipe(fServer, pipeId);
    ASSERT_GT(resId, 0);
    TMainCForm* f = Start(QStringLiteral("viewer"));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(ReadOnlyMode);
    TSchemObject* reservoir = SchemArrayFind(obReservuar, resId);
    ASSERT_NE(reservoir, nullptr);
    const QStringList met = ReservoirMenu(fClient->Boxes, reservoir, CentreOf(reservoir), "Определить сеть");
    ASSERT_EQ(met.size(), 1) << S(met.join('|'));
    EXPECT_EQ(met[0], MenuText({"Активировать", "Результаты расчета", "Напоры/расходы", "Сеть источника"}));
    EXPECT_EQ(fServer.CallLog(QStringLiteral("viewer")).count(QStringLiteral("UpdateGraph")), 0);
}

TEST_F(EditingFlowTest, APipesMenuLeadsToItsAccident)
{
    TMainCForm* f = Start(QStringLiteral("admin"));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(EditorState.ModeFlags(), TEditModes {emInfo});
    TSchemObject* pipe = nullptr;
    for (int i = 0; i < PipeArr->Length() && !pipe; ++i)
        if (PipeArr->GetObj(i)->IsVisible())
            pipe = PipeArr->GetObj(i);
    ASSERT_NE(pipe, nullptr);
    ActiveIstok = {};
    TDialogRecorder& boxes = fClient->Boxes;
    boxes.Texts.clear();
    boxes.Script = {TDialogAnswer::Item(QStringLiteral("Авария"))};
    // A pipe's first vertex lies on it.
    RightPressOn(pipe, SchemForm->WindowPointOf(pipe->Xo(), pipe->Yo()).toPoint());
    // The disconnection items stay hidden; the accident asks for the active source first.
    EXPECT_EQ(boxes.Texts,
        (QStringList {MenuText({"Результаты расчета", "Авария"}), QStringLiteral("Не выбран активный источник!")}));
}

TEST_F(EditingFlowTest, TheDrawingOrderMenuMovesConsumersAndNoChamber)
{
    TMainCForm* f = Start(QStringLiteral("admin"));
    ASSERT_NE(f, nullptr);
    TDialogRecorder& boxes = fClient->Boxes;
    ASSERT_GT(PotrebArr->Length(), 1);
    ASSERT_GT(TKamArr->Length(), 0);
    Key(Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(EditorState.ModeFlags().Contains(emEditor));
    const QString menu = MenuText({"Переместить на передний план", "Переместить на задний план"});

    // A right click on an object in view, answered with the item; the first box met.
    auto rightClick = [&](TSchemObject* o, const char* item) {
        const TIntRect r = o->GetRect();
        SchemForm->SetHorzPos(std::max(0, r.Left - 100));
        SchemForm->SetVertPos(std::max(0, r.Top - 100));
        boxes.Texts.clear();
        boxes.Script = {TDialogAnswer::Item(QString::fromUtf8(item))};
        QTest::mouseClick(Area(), Qt::RightButton, Qt::NoModifier, CentreOf(o));
        return boxes.Texts.value(0);
    };

    TSchemObject* consumer = PotrebArr->GetObj(0);
    const int id = consumer->Id();
    EXPECT_EQ(rightClick(consumer, "Переместить на передний план"), menu);
    ASSERT_EQ(PotrebArr->GetObj(PotrebArr->Length() - 1), consumer) << "drawn last, over the others";
    EXPECT_EQ(Row(QStringLiteral("zBuf"), id), QString::number(consumer->zBuf()));
    EXPECT_EQ(rightClick(consumer, "Переместить на задний план"), menu);
    EXPECT_EQ(PotrebArr->GetObj(0), consumer) << "drawn first, under the others";
    EXPECT_EQ(Row(QStringLiteral("zBuf"), id), QString::number(consumer->zBuf()));

    // A chamber keeps its place.
    TSchemObject* kam = TKamArr->GetObj(0);
    const int kamZ = kam->zBuf();
    EXPECT_EQ(rightClick(kam, "Переместить на передний план"), menu);
    EXPECT_EQ(TKamArr->GetObj(0), kam);
    EXPECT_EQ(kam->zBuf(), kamZ);
}

TEST_F(EditingFlowTest, ATreatmentFacilitysMenuRebuildsItsGraphOnlyOnAWastewaterNetwork)
{
    // A wastewater network with a facility at (1100, 200) and a pipe leaving it.
    constexpr int kDrain = 4;
    ASSERT_TRUE(fServer.Sql(QStringLiteral(
        "INSERT OR IGNORE INTO network_types (Id, Caption, IdBase, Sign) VALUES (%1, 'Канализация', 3, 'К')")
                                .arg(kDrain)));
    const QString from = QStringLiteral(" FROM scheme_rows WHERE Tip = 2 ORDER BY Id LIMIT 1");
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO scheme_rows (IdObject, Tip, Xo, Yo, XY, XYCount, IdKontur, "
                                           "IdLayer, IdNetwork, Cod) SELECT IdObject, 102, 1100, 200, "
                                           "X'0000000000000000000020420000000000002042000020420000000000002042', 4, "
                                           "IdKontur, IdLayer, %1, 'ОС-1'")
                                .arg(kDrain) +
        from));
    const int id = fServer.SqlRows(QStringLiteral("SELECT MAX(Id) FROM scheme_rows WHERE Tip = 102")).value(0).toInt();
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO scheme_rows (IdObject, Tip, Xo, Yo, XY, XYCount, IdKontur, "
                                           "IdLayer, IdNetwork, Kusel, Cod) SELECT IdObject, 2, 1000, 220, "
                                           "X'00000000000000000000C84200000000', 2, IdKontur, IdLayer, %1, %2, 'К-1'")
                                .arg(kDrain)
                                .arg(id) +
        from));

    TMainCForm* f = Start(QStringLiteral("admin"));
    ASSERT_NE(f, nullptr);
    TDialogRecorder& boxes = fClient->Boxes;
    TSchemObject* facility = SchemArrayFind(obDrClear, id);
    ASSERT_NE(facility, nullptr);
    const QString menu = MenuText({"Активировать", "Определить сеть", "Показать сеть"});
    auto calls = [&] { return fServer.CallLog(QStringLiteral("admin")).split(QLatin1Char(',')); };

    // On the wastewater network a right press on it opens its menu: the graph rebuilt, the
    // network shown.
    ActiveNetwork = {kDrain, 3, QStringLiteral("Канализация")};
    boxes.Texts.clear();
    boxes.Script = {TDialogAnswer::Item(QStringLiteral("Определить сеть"))};
    RightPressOn(facility, CentreOf(facility));
    EXPECT_EQ(boxes.Texts, (QStringList {menu, QStringLiteral("Граф переопределен!")})) << S(boxes.Texts.join('|'));
    EXPECT_EQ(calls().count(QStringLiteral("UpdateGraph")), 1);
    EXPECT_EQ(calls().count(QStringLiteral("SchemViewMode")), 1) << "its network shown";

    // As the active source, its menu reached from the status bar on another network: only the
    // network is shown.
    ActiveIstok.Id = id;
    ActiveIstok.aType = obDrClear;
    ActiveNetwork = {kHeating, 0, QStringLiteral("Отопление")};
    boxes.Texts.clear();
    boxes.Script = {TDialogAnswer::Item(QStringLiteral("Определить сеть"))};
    f->MainSBarMouseDown(Qt::RightButton, QPoint(10, 10));
    EXPECT_EQ(boxes.Texts, QStringList {menu});
    EXPECT_EQ(calls().count(QStringLiteral("UpdateGraph")), 1) << "no second rebuild";
    EXPECT_EQ(calls().count(QStringLiteral("SchemViewMode")), 2);
}

TEST_F(EditingFlowTest, TheSelectModesRightClickCopiesAndPastesAtThePoint)
{
    TMainCForm* f = Start(QStringLiteral("admin"));
    ASSERT_NE(f, nullptr);
    TDialogRecorder& boxes = fClient->Boxes;
    TSchemObject* node = nullptr;
    for (int i = 0; i < UselArr->Length() && !node; ++i)
        if (UselArr->GetObj(i)->IsVisible())
            node = UselArr->GetObj(i);
    ASSERT_NE(node, nullptr);
    const int nodes = UselArr->Length();
    ASSERT_TRUE(PressMain(f, QStringLiteral("SelRegimBtn")));
    ASSERT_TRUE(EditorState.ModeFlags().Contains(emSelect));
    node->SetIsSelected(true);
    const QString menu =
        MenuText({"Копировать", "Копировать (без систем т.сн.)", "Вставить", "Вставить без изменения координат"});

    boxes.Texts.clear();
    boxes.Script = {TDialogAnswer::Item(QStringLiteral("Копировать"))};
    QTest::mouseClick(Area(), Qt::RightButton, Qt::NoModifier, QPoint(40, 40));
    EXPECT_EQ(boxes.Texts,
        (QStringList {menu, QStringLiteral("Будет произведено копирование элементов только текущего слоя сетей!")}));
    EXPECT_FALSE(node->IsSelected());
    EXPECT_TRUE(CopyWithSystems);

    const QPoint at(300, 200);
    boxes.Texts.clear();
    boxes.Script = {TDialogAnswer::Item(QStringLiteral("Вставить"))};
    QTest::mouseClick(Area(), Qt::RightButton, Qt::NoModifier, at);
    EXPECT_EQ(boxes.Texts, QStringList {menu});
    ASSERT_EQ(UselArr->Length(), nodes + 1);
    TSchemObject* copy = UselArr->GetObj(nodes);
    EXPECT_TRUE(copy->IsSelected());
    const TRealPoint p = SchemForm->SchemPointOf(at.x(), at.y());
    EXPECT_EQ(PastePoint.X, p.X);
    EXPECT_EQ(PastePoint.Y, p.Y);
    // The copy's origin is where the user clicked, on the server as in the client.
    EXPECT_EQ(Row(QStringLiteral("CAST(ROUND(Xo) AS INTEGER), CAST(ROUND(Yo) AS INTEGER), IdNetwork"), copy->Id()),
        QStringLiteral("%1|%2|%3")
            .arg(qRound(node->Xo() + float(RoundHalfEven(p.X - node->Xo()))))
            .arg(qRound(node->Yo() + float(RoundHalfEven(p.Y - node->Yo()))))
            .arg(kHeating));
    EXPECT_EQ(copy->Xo(), float(Row(QStringLiteral("Xo"), copy->Id()).toDouble()));
    CopyState() = {};
    CopyWithSystems = false;
    PastePoint = {};
}

// A pipe copied with its two nodes and pasted at a point through the select mode's menu ends at
// the copies of the nodes at once, in memory as on the server: taking an original node into
// editing (as a drag does) takes only its own pipes along, never the far-away copy.
TEST_F(EditingFlowTest, APastedPipeEndsAtTheCopiesOfItsNodesBeforeAnyReload)
{
    TMainCForm* f = Start(QStringLiteral("admin"));
    ASSERT_NE(f, nullptr);
    TDialogRecorder& boxes = fClient->Boxes;
    ASSERT_TRUE(ParamSet.AutoUsels);
    TPipe* pipe = nullptr;
    for (int i = 0; i < PipeArr->Length() && !pipe; ++i) {
        TPipe* p = PipeArr->GetObj(i);
        if (p->IsVisible() && p->IdNetwork() == kHeating && p->Nusel() > 0 && p->Kusel() > 0 &&
            p->Nusel() != p->Kusel() && UselArr->Find(p->Nusel()) && UselArr->Find(p->Kusel()))
            pipe = p;
    }
    ASSERT_NE(pipe, nullptr);
    TSchemObject* start = UselArr->Find(pipe->Nusel());
    TSchemObject* end = UselArr->Find(pipe->Kusel());
    const auto dragged = [](TSchemObject* node) {
        node->SetInEdit(true);
        QStringList lines;
        for (const TDepend& d : node->depends())
            lines << QString::number(d.obj->Id());
        node->SetInEdit(false);
        return lines;
    };
    const QStringList startLines = dragged(start);
    ASSERT_TRUE(startLines.contains(QString::number(pipe->Id())));

    ASSERT_TRUE(PressMain(f, QStringLiteral("SelRegimBtn")));
    for (TSchemObject* o : {static_cast<TSchemObject*>(pipe), start, end})
        o->SetIsSelected(true);
    boxes.Script = {TDialogAnswer::Item(QStringLiteral("Копировать"))};
    QTest::mouseClick(Area(), Qt::RightButton, Qt::NoModifier, QPoint(40, 40));
    const int pipes = PipeArr->Length();
    const int nodes = UselArr->Length();
    boxes.Texts.clear();
    boxes.Script = {TDialogAnswer::Item(QStringLiteral("Вставить"))};
    QTest::mouseClick(Area(), Qt::RightButton, Qt::NoModifier, QPoint(900, 600));
    ASSERT_EQ(PipeArr->Length(), pipes + 1) << S(boxes.Texts.join('|'));
    ASSERT_EQ(UselArr->Length(), nodes + 2);
    TPipe* copy = PipeArr->GetObj(pipes);
    const int startCopy = GetNewId(CopyState().CopyIdMap, start->Id());
    ASSERT_GT(startCopy, 0);
    const QString copies = QStringLiteral("%1|%2").arg(startCopy).arg(GetNewId(CopyState().CopyIdMap, end->Id()));
    EXPECT_EQ(QStringLiteral("%1|%2").arg(copy->Nusel()).arg(copy->Kusel()), copies);
    EXPECT_EQ(Row(QStringLiteral("Nusel, Kusel"), copy->Id()), copies);
    EXPECT_EQ(dragged(start), startLines);
    EXPECT_EQ(dragged(UselArr->Find(startCopy)), QStringList {QString::number(copy->Id())});
    CopyState() = {};
    CopyWithSystems = false;
    PastePoint = {};
}

TEST_F(EditingFlowTest, ABoilerHousesHeadsAndFlowsNeedItsRegimeOnTheNetwork)
{
    TMainCForm* f = Start(QStringLiteral("admin"));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(ActiveNetwork.Id, kHeating);
    TSchemObject* boiler = BoilerInView();
    ASSERT_NE(boiler, nullptr);
    TDialogRecorder& boxes = fClient->Boxes;
    auto napors = [&] {
        boxes.Texts.clear();
        boxes.Script = {TDialogAnswer::Item(QStringLiteral("Напоры/расходы"))};
        RightPressOn(boiler, CentreOf(boiler));
        return boxes.Texts.mid(1);
    };
    // Without its regime on the heating network it feeds none of it.
    ASSERT_TRUE(fServer.Sql(QStringLiteral("DELETE FROM istok_networks WHERE IdIstok = %1").arg(boiler->Id())));
    EXPECT_EQ(napors(), QStringList {QStringLiteral("Активный источник не питает текущий тип сетей!")});
    // With one the characteristics window opens on that regime.
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO istok_networks (IdIstok, IdNetwork) VALUES (%1, %2)")
                                .arg(boiler->Id())
                                .arg(kHeating)));
    EXPECT_EQ(napors(), QStringList {QStringLiteral("Напорно-расходные характеристики")});
    EXPECT_FALSE(Dm->cdsUchastki->Active()) << "the regime's data set is closed again";
}

// In a read-only session the boiler house's heads and flows open read-only from the scheme menu,
// whatever the role's own level of "Kot_Dat_Ras".
TEST_F(EditingFlowTest, AReadOnlySessionReadsABoilerHousesHeadsAndFlows)
{
    fServer.SetAccess(2, QStringLiteral("Kot_Dat_Ras"), 2);
    TMainCForm* f = Start(QStringLiteral("viewer"));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(ReadOnlyMode);
    TSchemObject* boiler = BoilerInView();
    ASSERT_NE(boiler, nullptr);
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT OR IGNORE INTO istok_networks (IdIstok, IdNetwork) VALUES (%1, %2)")
                                .arg(boiler->Id())
                                .arg(ActiveNetwork.Id)));
    TDialogRecorder& boxes = fClient->Boxes;
    bool opened = false;
    bool headEditable = true;
    boxes.OnModal = [&](QDialog& d) {
        auto* w = qobject_cast<TNapornRashodForm*>(&d);
        if (!w)
            return;
        opened = true;
        headEditable = !w->NaporPEdit->isReadOnly() && w->NaporPEdit->isEnabled();
    };
    boxes.Script = {TDialogAnswer::Item(QStringLiteral("Напоры/расходы"))};
    RightPressOn(boiler, CentreOf(boiler));
    boxes.OnModal = nullptr;
    EXPECT_TRUE(opened) << S(boxes.Texts.join(QLatin1Char('|')));
    EXPECT_FALSE(headEditable);
}

namespace {

// A densely built town: beside each chamber the service pipes of its quarter meet.
class DenseTownEditingTest : public EditingFlowTest
{
protected:
    DenseTownEditingTest() : EditingFlowTest(DenseTown()) {}

    static TDevServer::TOptions DenseTown()
    {
        TDevServer::TOptions o;
        o.ExtraArgs = {QStringLiteral("--generate-town"), QStringLiteral("1200"), QStringLiteral("--town-density"),
            QStringLiteral("dense")};
        return o;
    }

    // Every loaded object with its place: "kind:id at x,y [rect] vertices".
    static QStringList Layout()
    {
        QStringList all;
        for (TObjType t : SchemArraysOrder)
            for (int i = 0; i < SchemArrayLength(t); ++i) {
                TSchemObject* o = SchemArrayObjectAt(t, i);
                const TIntRect r = o->GetRect();
                QString s = QStringLiteral("%1:%2 at %3,%4 [%5 %6 %7 %8]")
                                .arg(ObjTypeCaption(t))
                                .arg(o->Id())
                                .arg(double(o->Xo()))
                                .arg(double(o->Yo()))
                                .arg(r.Left)
                                .arg(r.Top)
                                .arg(r.Right)
                                .arg(r.Bottom);
                if (auto* poly = dynamic_cast<TPolyPixObject*>(o))
                    for (const TRealPoint& p : poly->Pix())
                        s += QStringLiteral(" %1,%2").arg(double(p.X)).arg(double(p.Y));
                all << s;
            }
        return all;
    }

    // The spatial index answers as a scan of the arrays over the box.
    static void ExpectIndexAsScan(const QRect& box)
    {
        for (TObjType kind : {obTruba, obPotr, obTKam}) {
            std::vector<int> indexed;
            ASSERT_TRUE(SpatialRectCandidates(kind, box.left(), box.top(), box.right(), box.bottom(), indexed));
            EXPECT_EQ(indexed, ScannedRectCandidates(kind, box)) << ObjTypeCaption(kind).toStdString();
        }
    }
};

} // namespace

// A chamber with the service pipes of its quarter, taken by a press in the editor, dragged
// and given up with Esc: the chamber and its pipes stay in their arrays, back where the server
// keeps them, and the index over the arrays answers as a scan of them without being rebuilt.
TEST_F(DenseTownEditingTest, AChamberDraggedWithItsPipesAndCancelledStaysWhereItWas)
{
    TMainCForm* f = Start(QStringLiteral("admin"));
    ASSERT_NE(f, nullptr);
    ASSERT_GT(TKamArr->Length(), 1);
    TTKam* kam = TKamArr->GetObj(1);
    const int kamId = kam->Id();
    const int chambers = TKamArr->Length();
    const int pipes = PipeArr->Length();
    SchemForm->SetHorzPos(int(kam->Xo()) - 200);
    SchemForm->SetVertPos(int(kam->Yo()) - 200);
    const QStringList before = Layout();
    const quint64 builds = SpatialIndexBuilds();
    // The chamber's quarter and the main on both sides, in scheme units.
    const QRect quarter(int(kam->Xo()) - 1100, int(kam->Yo()) - 100, 2200, 800);
    ExpectIndexAsScan(quarter);

    Key(Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(EditorState.ModeFlags().Contains(emEditor));
    const QPoint from = CentreOf(kam);
    ASSERT_TRUE(Area()->rect().contains(from));
    QTest::mousePress(Area(), Qt::LeftButton, Qt::NoModifier, from);
    ASSERT_EQ(EditorState.ObjType(), obTKam);
    ASSERT_EQ(EditorState.Obj(), kam);
    EXPECT_GT(kam->depends().size(), 180) << "the service pipes of its quarter are bound to it";
    QTest::mouseMove(Area(), from + QPoint(20, 10));
    QTest::mouseMove(Area(), from + QPoint(40, 30));
    QTest::mouseRelease(Area(), Qt::LeftButton, Qt::NoModifier, from + QPoint(40, 30));
    const QStringList moved = Layout();
    ASSERT_NE(moved, before) << "the drag moved the chamber and its pipes' ends";
    ExpectIndexAsScan(quarter);
    ASSERT_TRUE(EditorForm && EditorForm->acCancelObj->isEnabled());

    fClient->Boxes.Texts.clear();
    Key(Qt::Key_Escape);
    EXPECT_TRUE(fClient->Boxes.Texts.isEmpty()) << S(fClient->Boxes.Texts.join('|'));
    EXPECT_EQ(EditorState.ObjIndex(), -1);
    EXPECT_FALSE(EditorForm->acCancelObj->isEnabled());
    EXPECT_EQ(TKamArr->Length(), chambers);
    EXPECT_EQ(PipeArr->Length(), pipes);
    EXPECT_EQ(TKamArr->Find(kamId), kam);
    EXPECT_EQ(Layout(), before) << "every object is back where the server keeps it";
    ExpectIndexAsScan(quarter);
    EXPECT_EQ(SpatialIndexBuilds(), builds) << "the cancel was followed in place";
}

// Beside a chamber of the built-up town, where the service pipes of its quarter meet, every
// pipe a press asks answers at every second pixel, at two zooms, exactly as its drawn band's
// region holds the pixel.
TEST_F(DenseTownEditingTest, APressBesideAChamberFindsThePipesWhoseBandHoldsThePixel)
{
    TMainCForm* f = Start(QStringLiteral("admin"));
    ASSERT_NE(f, nullptr);
    ASSERT_GT(TKamArr->Length(), 1);
    const TTKam* kam = TKamArr->GetObj(1);
    std::map<std::pair<TPipe*, int>, QRegion> regions;
    int asked = 0;
    int hits = 0;
    for (int scale : {100, 160}) {
        const double s = scale / 100.0;
        for (int px = int((kam->Xo() - 8) * s); px <= int((kam->Xo() + 110) * s); px += 2) {
            for (int py = int((kam->Yo() - 8) * s); py <= int((kam->Yo() + 110) * s); py += 2) {
                std::vector<int> found;
                ASSERT_TRUE(
                    SpatialRectCandidates(obTruba, (px - 1) / s, (py - 1) / s, (px + 1) / s, (py + 1) / s, found));
                for (int i : found) {
                    TPipe* pipe = PipeArr->GetObj(i);
                    auto [at, fresh] = regions.try_emplace({pipe, scale});
                    if (fresh)
                        at->second = pipe->GetRegion(s);
                    const bool want = pipe->TSchemObject::HitTest(px, py, scale) && at->second.contains(QPoint(px, py));
                    ASSERT_EQ(pipe->HitTest(px, py, scale), want)
                        << pipe->Id() << " at " << scale << "%: " << px << "," << py;
                    ++asked;
                    hits += want ? 1 : 0;
                }
            }
        }
    }
    EXPECT_GT(asked, 100000) << "the service pipes of the quarter meet here";
    EXPECT_GT(hits, 1000);
}
