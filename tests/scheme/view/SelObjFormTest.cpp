// The type-selection window over the real object arrays: the kinds a selection takes, the
// three group commands and what they need, and the current-contour switch.

#include "SchemWorld.h"
#include "scheme/view/SelObjForm.h"

#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SelObjectsTable.h"
#include "schemdefs/EditorState.h"
#include "shell/ClientDataModul.h"
#include "shell/Layers.h"
#include "shell/ParamSet.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

namespace {

// Each test gets a new world and a window already shown. The active layer, the contour and
// ParamSet are globals, so TearDown puts them back for the next test.
class SelObjFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetUpSchemWorld();
        VisibleLayers = {0, 5};
        ActiveKontur = {};
        ActiveNetwork = {};
        fForm = std::make_unique<TSelObjForm>(nullptr);
        fForm->show();
    }
    void TearDown() override
    {
        // The window goes first, so it is never alive while the world under it is torn down.
        fForm.reset();
        ActiveKontur = {};
        ActiveLayerId = 0;
        ParamSet.SelCurrKont = false;
        TearDownSchemWorld();
    }
    template <class T> T* Add(TSchemObjectsArr<T>* arr, int layer, int kontur)
    {
        T* o = arr->Add(-1);
        o->SetIdLayer(layer);
        o->SetIdKontur(kontur);
        o->SetIsReady(true);
        return o;
    }
    // Kinds count from 1 and list rows from 0, so this holds only while the rows follow the order
    // of TObjType. Outside the list, item() gives null.
    QListWidgetItem* Row(TObjType kind) { return fForm->SelObjCLB->item(int(kind) - 1); }

    std::unique_ptr<TSelObjForm> fForm;
};

TEST_F(SelObjFormTest, TheListShowsEveryKindCheckedAsTheTableSays)
{
    // Stops the test here, because Row() results are dereferenced unchecked below.
    ASSERT_EQ(fForm->SelObjCLB->count(), SelObjects.size());
    EXPECT_EQ(Row(obPozhGidr)->text(), QStringLiteral("Водопроводный колодец"));
    EXPECT_EQ(Row(obPozhGidr)->checkState(), Qt::Checked);
    // Unchecking every row copies into the table and deselects nothing.
    TTKam* k = Add(TKamArr, 0, 0);
    k->SetIsSelected(true);
    fForm->UnCheckAllSB->click();
    for (const TSelObjects& r : SelObjects)
        EXPECT_FALSE(r.IsSelected) << r.ObjCap.toStdString();
    EXPECT_EQ(Row(obTKam)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(k->IsSelected());
    fForm->CheckAllSB->click();
    for (const TSelObjects& r : SelObjects)
        EXPECT_TRUE(r.IsSelected);
}

TEST_F(SelObjFormTest, UncheckingAKindDeselectsItsObjectsOnly)
{
    TPozhGidr* well = Add(PozhGidrArr, 0, 0);
    TTKam* chamber = Add(TKamArr, 0, 0);
    well->SetIsSelected(true);
    chamber->SetIsSelected(true);
    // No button is pressed: the change of the check mark alone has to update the table and
    // deselect the well.
    Row(obPozhGidr)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(SelObjectsRowOf(obPozhGidr)->IsSelected);
    EXPECT_FALSE(well->IsSelected());
    EXPECT_TRUE(chamber->IsSelected());
}

TEST_F(SelObjFormTest, TheGroupCommandsSelectTheChosenKindsOfTheLayerOrContour)
{
    // The two chambers differ in both layer and contour, so each command can be seen to take one
    // without the other.
    TTKam* inLayer = Add(TKamArr, 5, 9);
    TTKam* baseLayer = Add(TKamArr, 0, 8);
    // Shares layer 5 and contour 9 with inLayer, so only its unchecked kind can keep it out.
    TTextObject* text = Add(TextObjectArr, 5, 9);
    Row(obTxt)->setCheckState(Qt::Unchecked);
    struct Case
    {
        const char* command;
        int layer, kontur;
        bool inLayer, baseLayer;
    };
    // "Все" needs an active layer but is not confined to it: with 5 active it also takes the
    // chamber of layer 0. "Контур" works with no active layer, as its last row shows.
    const Case cases[] = {
        {"Все", 0, 9, false, false}, // no active layer: nothing
        {"Все", 5, 0, true, true},
        {"Слой", 0, 9, false, false},
        {"Слой", 5, 0, true, false},
        {"Контур", 5, 0, false, false}, // no active contour: nothing
        {"Контур", 0, 8, false, true},
    };
    for (const Case& c : cases) {
        baseLayer->SetIsSelected(true); // whatever was selected before goes first
        ActiveLayerId = c.layer;
        ActiveKontur.Id = c.kontur;
        QPushButton* b = QString::fromUtf8(c.command) == QStringLiteral("Все") ? fForm->AllBtn
            : QString::fromUtf8(c.command) == QStringLiteral("Слой")           ? fForm->LayerBtn
                                                                               : fForm->KonturBtn;
        b->click();
        // inLayer keeps its state from the row before. The second row leaves it selected and the
        // third expects false, so a command that finds no active layer must still clear the old
        // selection.
        EXPECT_EQ(inLayer->IsSelected(), c.inLayer) << c.command << c.layer << c.kontur;
        EXPECT_EQ(baseLayer->IsSelected(), c.baseLayer) << c.command << c.layer << c.kontur;
        EXPECT_FALSE(text->IsSelected()) << "an unchecked kind is never selected";
    }
}

TEST_F(SelObjFormTest, TheContourBoxSetsTheFrameSelectionSwitch)
{
    ParamSet.SelCurrKont = true;
    // The window is already open from SetUp, so it is shown again to make the box pick up the new
    // value.
    fForm->hide();
    fForm->show();
    EXPECT_TRUE(fForm->CurKontCB->isChecked());
    // The click unchecks the box, and the switch must follow at once, with no further
    // confirmation.
    fForm->CurKontCB->click();
    EXPECT_FALSE(ParamSet.SelCurrKont);
}

} // namespace
