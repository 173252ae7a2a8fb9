// Layers against the stand-in server: the main window's layer box with its
// open list, the user's layer settings, moving the selection into a layer and
// the layer window.

#include "ClientStart.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "scheme/arrays/LayerMove.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/objects/SchemObject.h"
#include "schemdefs/SchemServices.h"
#include "scheme/objects/TextObject.h"
#include "scheme/view/LayersForm.h"
#include "shell/ClientDataModul.h"
#include "shell/CommandState.h"
#include "shell/Layers.h"
#include "shell/ParamSet.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

// Counts the repaints of the scheme windows; it has no windows of its own.
class TCountingWindows : public ISchemWindows
{
public:
    QList<ISchemWindow*> OpenWindows() override
    {
        ++Repaints;
        return {};
    }
    ISchemWindow* SchemForm() override { return nullptr; }
    void UpdateSchemWindows() override { ++Repaints; }
    bool IsLayerVisible(int layerId) override { return VisibleLayers.contains(layerId); }
    bool IsLayerUnlocked(int layerId) override { return UnlockedLayers.contains(layerId); }
    int Repaints = 0;
};

class LayersTest : public ::testing::Test
{
protected:
    static TDevServer::TOptions Town()
    {
        TDevServer::TOptions o;
        o.ExtraArgs = {QStringLiteral("--generate-town"), QStringLiteral("40")};
        return o;
    }
    void SetUp() override
    {
        ASSERT_TRUE(fServer.Started()) << S(fServer.Error());
        fServer.AddUser(QStringLiteral("ivanov"), 17, 2);
        for (const char* rule : {"fn_Edit", "Layers", "Dat_Obj_New"})
            fServer.SetAccess(2, QString::fromLatin1(rule), 2);
        InitSchemArrays();
        // The texts array joins the scheme's arrays later; until then the test
        // brings its own.
        if (!IsSchemArrayRegistered(obTxt)) {
            RegisterSchemArray(obTxt, fTexts);
            fOwnTexts = true;
        }
        // The services of the whole client go back as they were afterwards.
        fPrevWindows = FindService<ISchemWindows>();
        fPrevMove = FindService<ILayerMoveService>();
        RegisterService<ISchemWindows>(&fWindows);
        RegisterService<ILayerMoveService>(&LayerMoveServiceInstance());
        fClient = std::make_unique<TClientStart>(fServer, QStringLiteral("ivanov"));
        ASSERT_FALSE(fClient->Start().has_value());
        fForm = fClient->Form();
        ASSERT_NE(fForm, nullptr);
        ActiveObjectId = 1;
        IsBaseObject = true;
        LoadAccessRules();
        ASSERT_TRUE(LayerMoveAllowed());
        ParamSet.ChangeLayer = false;
    }
    void TearDown() override
    {
        if (fClient)
            fClient->Stop();
        RegisterService<ILayerMoveService>(fPrevMove);
        RegisterService<ISchemWindows>(fPrevWindows);
        if (fOwnTexts) {
            fTexts.Clear();
            UnregisterSchemArray(obTxt);
        }
        DoneSchemArrays();
        VisibleLayers.clear();
        UnlockedLayers.clear();
        ActiveLayerId = 0;
        ActiveObjectId = -1;
        IsBaseObject = false;
        AccRules.clear();
    }

    TSocketConnection& Conn() { return *Dm->SConnection1; }
    int AddLayer(const QString& caption)
    {
        int model = ActiveObjectId;
        int layer = -1;
        return Conn()
            .Call(QStringLiteral("Layers"), {TArg::Ref(model), TArg::Ref(layer), 2, caption, 0, 0, 1, QString()})
            .ToInt();
    }
    int DeleteLayer(int id)
    {
        int model = ActiveObjectId;
        return Conn()
            .Call(QStringLiteral("Layers"), {TArg::Ref(model), TArg::Ref(id), 5, QString(), 0, 0, 0, QString()})
            .ToInt();
    }
    // The user's stored settings blob (operation 11), or writes one.
    QByteArray StoredBlob()
    {
        TClientDataSet& ds = *Dm->cdsDop;
        ds.Close();
        Conn().Call(QStringLiteral("Layers"), {0, 0, 11, QString(), 0, 0, 0, QString()});
        ds.Open();
        const QByteArray b = ds.FieldByName(QStringLiteral("Layers"))->AsBytes();
        ds.Close();
        return b;
    }
    void StoreBlob(const QByteArray& blob)
    {
        TClientDataSet& ds = *Dm->cdsDop;
        ds.Close();
        Conn().Call(QStringLiteral("Layers"), {0, 0, 11, QString(), 0, 0, 0, QString()});
        ds.Open();
        ds.Edit();
        ds.FieldByName(QStringLiteral("Layers"))->SetAsBytes(blob);
        ds.Post();
        ASSERT_EQ(ds.ApplyUpdates(-1), 0);
        ds.Close();
    }
    int LayerCalls()
    {
        return fServer.CallLog(QStringLiteral("ivanov")).split(QLatin1Char(',')).count(QStringLiteral("Layers"));
    }
    // The layers loaded into the box of the shown window, its list open.
    QAbstractItemView* OpenLayerList()
    {
        LoadLayers();
        fForm->show();
        fForm->LayerCB->showPopup();
        return fForm->LayerCB->view();
    }
    QPoint ItemPoint(int row, int x)
    {
        QAbstractItemView* v = fForm->LayerCB->view();
        const QRect r = v->visualRect(v->model()->index(row, 0));
        return {r.left() + x, r.center().y()};
    }
    // A selected object of the kind in the arrays, with a server id.
    TSchemObject* AddSelected(TObjType kind, int id)
    {
        const TSchemArrayAccess* a = RegisteredSchemArray(kind);
        EXPECT_NE(a, nullptr);
        TSchemObject* o = a->AddNew();
        o->SetId(id);
        o->SetIdNetwork(ActiveNetwork.Id);
        o->SetIsSelected(true);
        EXPECT_TRUE(o->IsSelected());
        return o;
    }

    TDevServer fServer {Town()};
    std::unique_ptr<TClientStart> fClient;
    TMainCForm* fForm = nullptr;
    TCountingWindows fWindows;
    ISchemWindows* fPrevWindows = nullptr;
    ILayerMoveService* fPrevMove = nullptr;
    TSchemObjectsArr<TTextObject> fTexts;
    bool fOwnTexts = false;
};

TEST_F(LayersTest, LoadFillsTheBoxAndAModelWithoutLayersLeavesItEmpty)
{
    const int second = AddLayer(QStringLiteral("Проект"));
    LoadLayers();
    QComboBox* cb = fForm->LayerCB;
    ASSERT_EQ(cb->count(), 2);
    EXPECT_EQ(cb->itemText(0), QStringLiteral("Базовый слой"));
    EXPECT_EQ(cb->itemText(1), QStringLiteral("Проект"));
    EXPECT_EQ(cb->currentIndex(), 0);
    EXPECT_EQ(ActiveLayerId, 1);
    EXPECT_EQ(VisibleLayers, (QList<int> {1, second}));
    EXPECT_EQ(UnlockedLayers, (QList<int> {1, second}));

    // ShowLayer of a visible layer changes nothing; HideLayer of a hidden one
    // only clears the item's flag.
    ShowLayer(1);
    EXPECT_EQ(VisibleLayers, (QList<int> {1, second}));
    HideLayer(second);
    HideLayer(second);
    EXPECT_EQ(VisibleLayers, (QList<int> {1}));
    EXPECT_FALSE(LayerRecAt(*cb, 1).IsVis);
    ShowLayer(second);
    EXPECT_EQ(VisibleLayers, (QList<int> {1, second}));
    EXPECT_TRUE(LayerRecAt(*cb, 1).IsVis);

    // A contour's layer: the current one is hidden, the contour's made current.
    EXPECT_FALSE(SelectKonturLayer(77));
    EXPECT_TRUE(SelectKonturLayer(second));
    EXPECT_EQ(cb->currentIndex(), 1);
    EXPECT_EQ(ActiveLayerId, second);
    EXPECT_EQ(VisibleLayers, (QList<int> {second}));
    EXPECT_FALSE(LayerRecAt(*cb, 0).IsVis);

    // A model that has no layers stored (the server gives every new model its
    // base layer, so it is taken away behind the server's back).
    int none = 0;
    const int model =
        Conn()
            .Call(QStringLiteral("DB_Objects"),
                {TArg::Ref(none), 1, 0, QStringLiteral("Пустой"), QString(), TRemoteValue::Bool16(false), 1})
            .ToInt();
    ASSERT_GT(model, 1);
    ASSERT_TRUE(fServer.Sql(QStringLiteral("DELETE FROM layers WHERE IdObject = %1").arg(model)));
    ActiveObjectId = model;
    LoadLayers();
    EXPECT_EQ(cb->count(), 0);
    EXPECT_EQ(ActiveLayerId, -1);
    EXPECT_TRUE(VisibleLayers.isEmpty());
}

TEST_F(LayersTest, SavingKeepsOtherModelsEntriesAndTheServerAppliesThem)
{
    const int second = AddLayer(QStringLiteral("Проект"));
    const int third = AddLayer(QStringLiteral("Реконструкция"));
    StoreBlob(WriteLayerBlob({{5, 50, 0, 0}, {1, 99, 0, 1}, {9, 90, 1, 1}}));
    LoadLayers();
    QComboBox* cb = fForm->LayerCB;
    ToggleLayerVisible(*cb, 1);
    ToggleLayerLocked(*cb, 1);
    ToggleLayerLocked(*cb, 2);
    SaveLayerSettings();
    EXPECT_EQ(ReadLayerBlob(StoredBlob()),
        (QList<TLayerDop> {{5, 50, 0, 0}, {9, 90, 1, 1}, {1, second, 0, 1}, {1, third, 1, 1}}));

    LoadLayers();
    EXPECT_FALSE(LayerRecAt(*cb, 1).IsVis);
    EXPECT_TRUE(LayerRecAt(*cb, 1).IsLock);
    EXPECT_EQ(VisibleLayers, (QList<int> {1, third}));
    EXPECT_EQ(UnlockedLayers, (QList<int> {1}));
}

TEST_F(LayersTest, OpenListTogglesStayOpenEscRestoresAndSavesOnce)
{
    const int second = AddLayer(QStringLiteral("Проект"));
    const int third = AddLayer(QStringLiteral("Реконструкция"));
    QComboBox* cb = fForm->LayerCB;
    QAbstractItemView* view = OpenLayerList();
    ASSERT_TRUE(view->isVisible());
    const int callsBefore = LayerCalls();
    const int repaintsBefore = fWindows.Repaints;

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, ItemPoint(1, 8));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, ItemPoint(2, 8));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, ItemPoint(2, 25));
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(VisibleLayers, (QList<int> {1}));
    EXPECT_EQ(UnlockedLayers, (QList<int> {1, second}));
    EXPECT_EQ(LayerCalls(), callsBefore);

    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(cb->currentIndex(), 0);
    EXPECT_EQ(ActiveLayerId, 1);
    EXPECT_EQ(LayerCalls(), callsBefore + 1);
    EXPECT_GT(fWindows.Repaints, repaintsBefore);
    EXPECT_EQ(ReadLayerBlob(StoredBlob()), (QList<TLayerDop> {{1, second, 0, 0}, {1, third, 0, 1}}));

    // Opening and closing without toggles stores nothing.
    const int callsAfter = LayerCalls();
    cb->showPopup();
    QTest::keyClick(cb->view(), Qt::Key_Escape);
    EXPECT_EQ(LayerCalls(), callsAfter);

    // A press on the caption picks the layer.
    cb->showPopup();
    QTest::mousePress(cb->view()->viewport(), Qt::LeftButton, {}, ItemPoint(2, 60));
    QTest::keyClick(cb->view(), Qt::Key_Return);
    EXPECT_EQ(cb->currentIndex(), 2);
    EXPECT_EQ(ActiveLayerId, third);
    // The button let go (over the closed list's box), so that no later press in this process
    // sees it still down.
    QTest::mouseRelease(cb, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(cb->currentIndex(), 2);
}

// The main window goes while its layer list is open with a switched glyph:
// nothing of the window is reached once it is being taken apart, so the
// pending switch is not stored and the repaint is not asked for.
TEST_F(LayersTest, AWindowClosedWithItsListOpenStoresNothingOnTheWay)
{
    AddLayer(QStringLiteral("Проект"));
    QAbstractItemView* view = OpenLayerList();
    ASSERT_TRUE(view->isVisible());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, ItemPoint(1, 8));
    ASSERT_TRUE(view->isVisible());
    const int calls = LayerCalls();
    const int repaints = fWindows.Repaints;

    fClient->Stop();
    EXPECT_EQ(LayerCalls(), calls);
    EXPECT_EQ(fWindows.Repaints, repaints);
}

TEST_F(LayersTest, MovingTheSelectionCallsOnlyWhatIsSelected)
{
    const int target = AddLayer(QStringLiteral("Проект"));
    LoadLayers();
    TDialogRecorder& boxes = fClient->Boxes;

    // Nothing selected: no question, no server call.
    int calls = LayerCalls();
    fForm->LayerCB->setCurrentIndex(1);
    fForm->LayerCBChange(1);
    EXPECT_EQ(ActiveLayerId, target);
    EXPECT_FALSE(boxes.Texts.contains(QStringLiteral("Перенести выделенные элементы в выбранный слой?")));
    MoveSelectedToLayer();
    EXPECT_EQ(LayerCalls(), calls);

    // Only a text: operation 13 alone; the text is now in the layer on the
    // server and in memory.
    ActiveLayerId = 1;
    TSchemObject* text = AddSelected(obTxt, 1);
    EXPECT_EQ(SelectedElementIds(), QString());
    EXPECT_EQ(SelectedTextIds(), QStringLiteral("(1)"));
    fForm->LayerCB->setCurrentIndex(1);
    fForm->LayerCBChange(1);
    EXPECT_TRUE(boxes.Texts.contains(QStringLiteral("Перенести выделенные элементы в выбранный слой?")));
    EXPECT_EQ(LayerCalls(), calls + 1);
    EXPECT_EQ(text->IdLayer(), target);
    EXPECT_EQ(DeleteLayer(target), 2);

    // A line and a chamber besides: both operations, ids in array order.
    TSchemObject* line = AddSelected(obLine, 3);
    TSchemObject* chamber = AddSelected(obTKam, 2);
    EXPECT_EQ(SelectedElementIds(), QStringLiteral("(2,3)"));
    calls = LayerCalls();
    ActiveLayerId = 1;
    MoveSelectedToLayer();
    EXPECT_EQ(LayerCalls(), calls + 2);
    EXPECT_EQ(line->IdLayer(), 1);
    EXPECT_EQ(chamber->IdLayer(), 1);
    EXPECT_EQ(text->IdLayer(), 1);
}

// A move the server refuses changes no layer in memory: the scheme shows what the server holds.
TEST_F(LayersTest, ARefusedMoveLeavesTheLayersAsTheServerHasThem)
{
    const int target = AddLayer(QStringLiteral("Проект"));
    LoadLayers();
    ActiveLayerId = 1;
    TSchemObject* chamber = AddSelected(obTKam, 2);
    TSchemObject* text = AddSelected(obTxt, 1);
    ActiveLayerId = target;
    fServer.Hook(QStringLiteral("Test_FailNext"), {QStringLiteral("Layers")});
    EXPECT_ANY_THROW(MoveSelectedToLayer());
    EXPECT_EQ(chamber->IdLayer(), 1);
    EXPECT_EQ(text->IdLayer(), 1);
}

TEST_F(LayersTest, MoveIsNotOfferedWithoutEditRights)
{
    fServer.SetAccess(2, QStringLiteral("fn_Edit"), 1);
    LoadAccessRules();
    ASSERT_FALSE(LayerMoveAllowed());
    const int target = AddLayer(QStringLiteral("Проект"));
    LoadLayers();
    AddSelected(obTxt, 1);
    const int calls = LayerCalls();
    fForm->LayerCB->setCurrentIndex(1);
    fForm->LayerCBChange(1);
    EXPECT_EQ(ActiveLayerId, target);
    EXPECT_FALSE(fClient->Boxes.Texts.contains(QStringLiteral("Перенести выделенные элементы в выбранный слой?")));
    EXPECT_EQ(LayerCalls(), calls);
}

TEST_F(LayersTest, LayerWindowAddsAndRefusesDeletes)
{
    TLayersForm form;
    form.show();
    QTreeWidget* tree = form.LayersTree;
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_TRUE(form.AddBtn->isEnabled());

    form.AddBtnClick();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    const TLayerNode added = TLayersForm::Node(tree->topLevelItem(1));
    EXPECT_EQ(added.Cap, QStringLiteral("Новый слой"));

    // The flag columns store at once; the main window sees them after reload.
    tree->setCurrentItem(tree->topLevelItem(1));
    form.StartEdit(2);
    EXPECT_TRUE(TLayersForm::Node(tree->topLevelItem(1)).IsLock);
    LoadLayers();
    EXPECT_EQ(UnlockedLayers, (QList<int> {1}));

    TDialogRecorder& boxes = fClient->Boxes;
    tree->setCurrentItem(tree->topLevelItem(0));
    form.DelBtnClick();
    EXPECT_EQ(boxes.Texts.last(), QStringLiteral("Невозможно удаление базового слоя!"));

    AddSelected(obTxt, 1);
    ActiveLayerId = added.Id;
    MoveSelectedToLayer();
    tree->setCurrentItem(tree->topLevelItem(1));
    form.DelBtnClick();
    EXPECT_EQ(boxes.Texts.last(), QStringLiteral("Невозможно удаление слоя, в котором присутствуют элементы!"));
    EXPECT_EQ(tree->topLevelItemCount(), 2);

    ActiveLayerId = 1;
    MoveSelectedToLayer();
    form.DelBtnClick();
    EXPECT_EQ(tree->topLevelItemCount(), 1);
}

// Picking a layer makes it current and repaints the scheme windows, also
// when no move is offered.
TEST_F(LayersTest, PickingALayerRepaintsWhetherOrNotTheMoveIsOffered)
{
    const int second = AddLayer(QStringLiteral("Проект"));
    const int third = AddLayer(QStringLiteral("Реконструкция"));
    LoadLayers();
    struct TCase
    {
        const char* Name;
        bool ChangeLayer;
        bool Selected;
        bool Asked;
    } cases[] = {{"nothing selected", false, false, false}, {"moving switched off", true, true, false},
        {"selection offered and declined", false, true, true}};
    TDialogRecorder& boxes = fClient->Boxes;
    const QString question = QStringLiteral("Перенести выделенные элементы в выбранный слой?");
    TSchemObject* text = nullptr;
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        ParamSet.ChangeLayer = k.ChangeLayer;
        if (k.Selected && !text)
            text = AddSelected(obTxt, 1);
        if (text)
            text->SetIsSelected(k.Selected);
        const int asked = boxes.Texts.count(question);
        const int calls = LayerCalls();
        const int repaints = fWindows.Repaints;
        const int index = fForm->LayerCB->currentIndex() == 1 ? 2 : 1;
        boxes.Script.push_back(TDialogAnswer::No());
        fForm->LayerCB->setCurrentIndex(index);
        fForm->LayerCBChange(index);
        boxes.Script.clear();
        EXPECT_EQ(ActiveLayerId, index == 1 ? second : third);
        EXPECT_EQ(boxes.Texts.count(question), asked + (k.Asked ? 1 : 0));
        EXPECT_EQ(LayerCalls(), calls);
        EXPECT_GT(fWindows.Repaints, repaints);
    }
}

// A caption typed over the focused node is stored with the node's flags.
TEST_F(LayersTest, LayerWindowStoresATypedCaption)
{
    const int second = AddLayer(QStringLiteral("Проект"));
    TLayersForm form;
    form.show();
    QTreeWidget* tree = form.LayersTree;
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    tree->setCurrentItem(tree->topLevelItem(1));
    form.StartEdit(1); // hidden first, so that the stored flags show
    form.StartEdit(0);
    auto* editor = tree->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    editor->insert(QStringLiteral("Перспектива"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits on a queued call
    EXPECT_EQ(TLayersForm::Node(tree->topLevelItem(1)).Cap, QStringLiteral("Перспектива"));
    EXPECT_EQ(
        fServer.SqlRows(QStringLiteral("SELECT Caption, IsVisible, IsLocked FROM layers WHERE IdObject = 1 AND Id = %1")
                            .arg(second)),
        QStringList {QStringLiteral("Перспектива|0|0")});
}

} // namespace

// A read-only session lists the layers but changes nothing on the server.
TEST(LayersReadOnlyTest, WritesAreRefused)
{
    TDevServer server {{5000, {QStringLiteral("--generate-town"), QStringLiteral("10")}}};
    ASSERT_TRUE(server.Started()) << S(server.Error());
    server.AddUser(QStringLiteral("sidorov"), 18, 2, /*readOnly=*/true);
    server.SetAccess(2, QStringLiteral("Layers"), 2);
    server.SetAccess(2, QStringLiteral("fn_Edit"), 2);
    auto c = server.Connect(QStringLiteral("sidorov"));
    ASSERT_EQ(TDevServer::Login(*c).Result, 10);
    int model = 1;
    int layer = 1;
    struct TCase
    {
        int Op;
        QString Text;
    } cases[] = {{2, QStringLiteral("Новый слой")}, {4, QStringLiteral("Слой")}, {5, QString()},
        {12, QStringLiteral("(1)")}, {13, QStringLiteral("(1)")}};
    for (const TCase& k : cases) {
        EXPECT_THROW(
            c->Call(QStringLiteral("Layers"), {TArg::Ref(model), TArg::Ref(layer), k.Op, k.Text, 0, 0, 1, QString()}),
            ERemoteError)
            << k.Op;
    }
    TClientDataSet ds(QStringLiteral("dspDop"), c.get());
    c->Call(QStringLiteral("Layers"), {TArg::Ref(model), 0, 1, QString(), 0, 0, 0, QString()});
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 1);
}

// In a read-only session the layer window offers no writing at all.
TEST(LayersReadOnlyTest, LayerWindowOffersNoWrites)
{
    TDevServer server {{5000, {QStringLiteral("--generate-town"), QStringLiteral("10")}}};
    ASSERT_TRUE(server.Started()) << S(server.Error());
    server.AddUser(QStringLiteral("sidorov"), 18, 2, /*readOnly=*/true);
    server.SetAccess(2, QStringLiteral("Layers"), 2);
    TClientStart client(server, QStringLiteral("sidorov"));
    ASSERT_FALSE(client.Start().has_value());
    ASSERT_TRUE(ReadOnlyMode);
    ActiveObjectId = 1;
    LoadAccessRules();
    {
        TLayersForm form;
        form.show();
        QTreeWidget* tree = form.LayersTree;
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        EXPECT_FALSE(form.AddBtn->isEnabled());
        EXPECT_FALSE(form.DelBtn->isEnabled());
        const auto calls = [&] {
            return server.CallLog(QStringLiteral("sidorov")).split(QLatin1Char(',')).count(QStringLiteral("Layers"));
        };
        const int before = calls();
        tree->setCurrentItem(tree->topLevelItem(0));
        form.StartEdit(2);
        form.AddBtnClick();
        EXPECT_FALSE(TLayersForm::Node(tree->topLevelItem(0)).IsLock);
        EXPECT_EQ(tree->topLevelItemCount(), 1);
        EXPECT_EQ(calls(), before);
    }
    client.Stop();
    ActiveObjectId = -1;
    AccRules.clear();
}
