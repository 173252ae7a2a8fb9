// The network models dialog, offscreen, against the stand-in server's demo town: the tree and
// its status line, choosing a variant (its scheme is loaded), a choice that fails part-way
// (the previous model comes back, or no model is taken and the dialog will not close),
// creating, renaming and deleting a variant, and the refusals of a read-only session and of a
// user who may not change base objects.

#include "SchemeLoadFixture.h"

#include "scheme/arrays/ModelsForm.h"
#include "scheme/arrays/SchemLoader.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QStatusBar>
#include <QTreeWidget>
#include <QtTest/QTest>

namespace {

// Common ground for the dialog tests. The user name passed to the constructor is the only thing
// the derived fixtures change, and it decides the rights of the session. SetUp finds the ids of a
// three-level chain of models and opens the dialog with the base object as the active one; the
// tests then drive the form's actions and compare the tree, the message boxes and globals such as
// ActiveObjectId.
class ModelsFormTest : public TSchemeLoadFixture
{
protected:
    explicit ModelsFormTest(QString user = QStringLiteral("admin"))
        : TSchemeLoadFixture({QStringLiteral("--demo")}, std::move(user))
    {}

    void SetUp() override
    {
        // A failed ASSERT in the base SetUp leaves only that function, so the check after it stops
        // this one from going on with a half-built session.
        TSchemeLoadFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The ids come from the parent links: IdFrom 0 marks a base object. Each level has its own
        // loop because it needs the id found by the one before, whatever the order of the rows. If
        // several rows match, the last one is kept.
        for (const TModel& m : Models()) {
            if (m.IdFrom == 0)
                fBase = m.Id;
        }
        for (const TModel& m : Models()) {
            if (m.IdFrom == fBase)
                fVariant = m.Id;
        }
        // Without the test on fVariant, its starting value -1 would be compared as if it were a
        // real parent id.
        for (const TModel& m : Models()) {
            if (m.IdFrom == fVariant && fVariant > 0)
                fSubVariant = m.Id;
        }
        // Must be set before the form is built: the form takes the active model from here as the
        // loaded one, selects its node and keeps its id in Tag.
        ActiveObjectId = fBase;
        fForm = std::make_unique<TObjectsForm>();
        fForm->show();
        // Visibility is accepted as well, for a platform that does not report the window as
        // exposed within the wait.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fForm.get()) || fForm->isVisible());
    }
    void TearDown() override
    {
        // The form goes first, while everything the base fixture set up is still there.
        fForm.reset();
        TSchemeLoadFixture::TearDown();
    }

    void Select(int id)
    {
        // The ASSERT returns from this helper only. With an unknown id the failure is recorded,
        // but the test goes on with the previous selection.
        QTreeWidgetItem* n = fForm->FindNode(id);
        ASSERT_NE(n, nullptr) << id;
        // Cleared first so that exactly one node ends up selected, whatever selection mode the
        // tree has.
        fForm->ObjectsTView->clearSelection();
        n->setSelected(true);
    }
    int NodeCount()
    {
        int n = 0;
        // The iterator walks all depths, so variants are counted along with base objects: 3 for
        // the untouched demo data.
        QTreeWidgetItemIterator it(fForm->ObjectsTView);
        while (*it)
            ++n, ++it;
        return n;
    }

    std::unique_ptr<TObjectsForm> fForm;
    // -1 means that no such model was found; tests that need the whole chain check for it.
    int fBase = -1, fVariant = -1, fSubVariant = -1;
};

class ModelsFormReadOnly : public ModelsFormTest
{
protected:
    ModelsFormReadOnly() : ModelsFormTest(QStringLiteral("viewer")) {}
};

class ModelsFormNoBaseEdits : public ModelsFormTest
{
protected:
    ModelsFormNoBaseEdits() : ModelsFormTest(QStringLiteral("engineer")) {}
};

} // namespace

TEST_F(ModelsFormTest, TreeShowsObjectsWithTheirVariantsAndCountsThem)
{
    ASSERT_GT(fBase, 0);
    ASSERT_GT(fVariant, 0);
    ASSERT_GT(fSubVariant, 0);
    QTreeWidgetItem* base = fForm->FindNode(fBase);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->parent(), nullptr);
    QTreeWidgetItem* variant = fForm->FindNode(fVariant);
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(variant->parent(), base);
    EXPECT_EQ(fForm->FindNode(fSubVariant)->parent(), variant);
    // Both levels below the base object count as variants: 1 base + 2 variants = 3.
    EXPECT_EQ(fForm->SBar1->currentMessage(), QStringLiteral("Всего объектов : 3; из них Базовых : 1; Вариантов: 2"));
    // The loaded model is selected and counts as loaded.
    EXPECT_EQ(fForm->SelectedNode(), base);
    EXPECT_EQ(fForm->Tag(), fBase);
    EXPECT_TRUE(fForm->acSelect->isEnabled());
    // "Новый вариант" only for the loaded model.
    EXPECT_TRUE(fForm->acNewSubKon->isEnabled());
    // The selection moves but the loaded model does not, so the variant can be edited yet cannot
    // get a variant of its own.
    Select(fVariant);
    EXPECT_FALSE(fForm->acNewSubKon->isEnabled());
    EXPECT_TRUE(fForm->acEditKon->isEnabled());
}

TEST_F(ModelsFormTest, ChoosingAVariantLoadsItsScheme)
{
    Select(fVariant);
    // trigger() does nothing on a disabled action, so this also covers the enabled state; the
    // other tests call the slot directly.
    fForm->acSelect->trigger();
    EXPECT_EQ(fBoxes.Texts.value(0), QStringLiteral("Загрузка выбранного объекта. Продолжить?"));
    EXPECT_EQ(ActiveObjectId, fVariant);
    EXPECT_FALSE(IsBaseObject);
    EXPECT_EQ(fForm->Tag(), fVariant);
    EXPECT_EQ(fForm->result(), mrOk);
    EXPECT_FALSE(fForm->isVisible());
    // A kind missing from the hash gives 0, so its array must be empty.
    const QHash<int, int> counts = Counts(fVariant, 0);
    for (const auto& [kind, tip] : LoadedKinds())
        EXPECT_EQ(SchemArrayLength(kind), counts.value(tip)) << tip;
    // Equal counts would also hold if everything were zero; this rules that out.
    EXPECT_GT(TotalLoaded(), 0);
    ExpectArraysWhole();
}

TEST_F(ModelsFormTest, AnsweringNoChoosesNothing)
{
    Select(fVariant);
    // Queued before the call, because the question is asked and answered inside it.
    fBoxes.Script.push_back(TDialogAnswer::No());
    fForm->acSelectExecute();
    EXPECT_EQ(ActiveObjectId, fBase);
    EXPECT_TRUE(fForm->isVisible());
}

TEST_F(ModelsFormTest, FailedChoiceBringsBackThePreviousModel)
{
    // Gives the failed choice something to come back to; the total is compared afterwards.
    LoadSchemFromServer(0);
    const int before = TotalLoaded();
    ASSERT_GT(before, 0);
    // The variant vanishes on the server after the tree was read.
    Sql(QStringLiteral("DELETE FROM models WHERE Id = %1").arg(fSubVariant));
    // The tree is not read again after the deletion, so the node can still be selected although
    // its row is gone.
    Select(fSubVariant);
    fForm->acSelectExecute();
    EXPECT_EQ(ActiveObjectId, fBase);
    EXPECT_TRUE(IsBaseObject);
    EXPECT_EQ(fForm->Tag(), fBase);
    EXPECT_EQ(TotalLoaded(), before);
    ExpectArraysWhole();
    EXPECT_TRUE(fForm->isVisible());
    // The load question and one more box. If the number differs, all the texts are printed.
    EXPECT_EQ(fBoxes.Texts.size(), 2) << S(fBoxes.Texts.join(QLatin1Char('|')));
}

TEST_F(ModelsFormTest, ChoiceLostWithTheConnectionLeavesNoModel)
{
    // Set up before the choice so that the connection is lost during it. Unlike a missing variant,
    // this leaves no way to bring the previous model back.
    fServer.Hook(QStringLiteral("Test_DropNext"), {QStringLiteral("EditTxt")});
    Select(fVariant);
    fForm->acSelectExecute();
    EXPECT_EQ(ActiveObjectId, -1);
    EXPECT_EQ(fForm->Tag(), -1);
    EXPECT_EQ(TotalLoaded(), 0);
    EXPECT_TRUE(fForm->isVisible());
    // The dialog will not close until a model is chosen.
    fForm->reject();
    EXPECT_TRUE(fForm->isVisible());
    EXPECT_EQ(fBoxes.Texts.last(), QStringLiteral("Вы не сможете выйти, пока не выбирите объект!!!"));
}

TEST_F(ModelsFormTest, NewVariantRenameAndDelete)
{
    // A variant of the loaded model, copying the whole model.
    Select(fBase);
    // Called for each dialog opened during the action. The cast picks out the edit form; plain
    // message boxes fall through to OK.
    SetDialogAnswerer([&](const TDialogEvent& e) {
        fBoxes.Texts << e.Text;
        if (auto* f = qobject_cast<TObjEditForm*>(e.Dialog)) {
            EXPECT_EQ(f->CaptionEdit->text(), fForm->FindNode(fBase)->text(0) + QStringLiteral("(вариант)"));
            EXPECT_TRUE(f->IsNoDeleteCB->isEnabled());
            f->SetCopyItem(0);
        }
        return TDialogAnswer::OK();
    });
    fForm->acNewSubKonExecute();
    EXPECT_EQ(NodeCount(), 4);
    QTreeWidgetItem* added = nullptr;
    for (QTreeWidgetItem* n = fForm->FindNode(fBase); n && !added;)
        for (int i = 0; i < n->childCount(); ++i)
            if (n->child(i)->text(0).endsWith(QStringLiteral("(вариант)")))
                added = n->child(i);
    ASSERT_NE(added, nullptr);
    // The id is kept rather than the item, since the later steps look the node up again after the
    // tree has changed.
    const int newId = TObjectsForm::NodeRec(added).Id;

    // Rename it.
    Select(newId);
    SetDialogAnswerer([&](const TDialogEvent& e) {
        if (auto* f = qobject_cast<TObjEditForm*>(e.Dialog)) {
            // Cleared first, or the typed text would be added to the old caption. The keys go
            // through the form's own handling, so its result is already mrYes before the callback
            // returns.
            f->CaptionEdit->clear();
            QTest::keyClicks(f->CaptionEdit, QStringLiteral("Variant B"));
            QTest::keyClick(f, Qt::Key_Return, Qt::ControlModifier); // "Готово"
            EXPECT_EQ(f->result(), mrYes);
        }
        return TDialogAnswer::OK();
    });
    fForm->acEditKonExecute();
    EXPECT_EQ(fForm->FindNode(newId)->text(0), QStringLiteral("Variant B"));
    bool renamed = false;
    // The model list is asked as well, so that a change of the node's text alone would not pass.
    for (const TModel& m : Models())
        renamed |= m.Id == newId && m.Caption == QStringLiteral("Variant B");
    EXPECT_TRUE(renamed);

    // A node with variants is not deleted; a leaf is, and its parent is selected.
    SetDialogAnswerer([&](const TDialogEvent& e) {
        fBoxes.Texts << e.Text;
        return TDialogAnswer::Yes();
    });
    // This node still has the sub-variant below it. Yes is the answer to every box, so the refusal
    // comes from the form and not from the reply.
    Select(fVariant);
    fForm->acDelKonExecute();
    EXPECT_EQ(fBoxes.Texts.last(), QStringLiteral("Данный объект/вариант имеет наследников - удаление невозможно!"));
    Select(newId);
    fForm->acDelKonExecute();
    EXPECT_EQ(fForm->FindNode(newId), nullptr);
    EXPECT_EQ(NodeCount(), 3);
    EXPECT_EQ(fForm->SelectedNode(), fForm->FindNode(fBase));
}

TEST_F(ModelsFormTest, DeletingTheLoadedModelKeepsTheDialogOpen)
{
    // The form from SetUp took the base object as loaded, so a new one is built after the change.
    // The sub-variant is a leaf, hence its deletion is not refused for having descendants.
    ActiveObjectId = fSubVariant;
    fForm = std::make_unique<TObjectsForm>();
    fForm->show();
    Select(fSubVariant);
    fForm->acDelKonExecute();
    EXPECT_EQ(fForm->Tag(), -1);
    fForm->reject();
    EXPECT_TRUE(fForm->isVisible());
    EXPECT_EQ(fBoxes.Texts.last(), QStringLiteral("Вы не сможете выйти, пока не выбирите объект!!!"));
}

TEST_F(ModelsFormTest, MovingNodes)
{
    // Onto itself, or onto nothing: nothing happens.
    const int boxes = fBoxes.Texts.size();
    // The first argument is the node being moved, the second its new parent. An unchanged number
    // of boxes shows that neither call asked or reported anything.
    fForm->ObjectsTViewEndDrag(fForm->FindNode(fSubVariant), fForm->FindNode(fSubVariant));
    fForm->ObjectsTViewEndDrag(fForm->FindNode(fSubVariant), nullptr);
    EXPECT_EQ(fBoxes.Texts.size(), boxes);
    // The sub-variant under the base object, then to the root.
    fForm->ObjectsTViewEndDrag(fForm->FindNode(fSubVariant), fForm->FindNode(fBase));
    EXPECT_EQ(fForm->FindNode(fSubVariant)->parent(), fForm->FindNode(fBase));
    // Moving to the root takes no node as argument; it works on the selected one.
    Select(fSubVariant);
    fForm->MoveToRootItemClick();
    EXPECT_EQ(fForm->FindNode(fSubVariant)->parent(), nullptr);
    bool atRoot = false;
    for (const TModel& m : Models())
        atRoot |= m.Id == fSubVariant && m.IdFrom == 0;
    EXPECT_TRUE(atRoot);
}

TEST_F(ModelsFormReadOnly, ReadOnlySessionChangesNothing)
{
    ASSERT_TRUE(ReadOnlyMode);
    ASSERT_GT(NodeCount(), 0);
    for (QAction* a : {fForm->acNewKon, fForm->acNewSubKon, fForm->acEditKon, fForm->acDelKon})
        EXPECT_FALSE(a->isEnabled()) << S(a->text());
    // Checked again on a variant, because the enabled state of the actions follows the selection.
    Select(fVariant);
    for (QAction* a : {fForm->acNewKon, fForm->acNewSubKon, fForm->acEditKon, fForm->acDelKon})
        EXPECT_FALSE(a->isEnabled()) << S(a->text());
    EXPECT_FALSE(fForm->ObjectsTView->dragEnabled());

    // Called directly, past the disabled dragging and menu, to show that the handlers refuse by
    // themselves.
    fForm->MoveToRootItemClick();
    EXPECT_EQ(fBoxes.Texts.last(), QStringLiteral("Данная функция закрыта администратором!"));
    fForm->ObjectsTViewEndDrag(fForm->FindNode(fVariant), fForm->FindNode(fBase));
    EXPECT_EQ(fBoxes.Texts.last(),
        QStringLiteral("Редактирование объектов и вариантов запрещено! Обратитесь к администратору!"));

    // The protection flag is not offered.
    TObjEditForm edit(fForm.get());
    edit.Tag = 40;
    edit.show();
    EXPECT_FALSE(edit.IsNoDeleteCB->isEnabled());
    // Choosing still works.
    fForm->acSelectExecute();
    // The variant selected earlier is still the selected node.
    EXPECT_EQ(ActiveObjectId, fVariant);
}

TEST_F(ModelsFormNoBaseEdits, BaseObjectsStayUnchangedVariantsEditable)
{
    ASSERT_FALSE(CanEditBase);
    Select(fBase);
    EXPECT_FALSE(fForm->acNewKon->isEnabled());
    EXPECT_FALSE(fForm->acEditKon->isEnabled());
    EXPECT_FALSE(fForm->acDelKon->isEnabled());
    Select(fVariant);
    EXPECT_TRUE(fForm->acEditKon->isEnabled());
    EXPECT_TRUE(fForm->acDelKon->isEnabled());

    // Dynamic loading without an active contour: no scheme, and "НЕ НАЙДЕН".
    ASSERT_TRUE(DynamicLoading);
    // Has to exist before the choice: the caption it received is compared at the end.
    TRecordingKonturHost host;
    ActiveKontur = {};
    fForm->acSelectExecute();
    // The model becomes the active one even though nothing was loaded, unlike a choice that fails.
    EXPECT_EQ(ActiveObjectId, fVariant);
    EXPECT_EQ(TotalLoaded(), 0);
    EXPECT_EQ(ActiveKontur.Caption, QStringLiteral("НЕ НАЙДЕН"));
    EXPECT_EQ(host.Caption, QStringLiteral("НЕ НАЙДЕН"));
}

TEST_F(ModelsFormTest, VariantOfTheSourceNeedsAnActiveSource)
{
    Select(fBase);
    // Stands for no active source, which copy item 3 needs.
    ActiveIstok.Id = -1;
    SetDialogAnswerer([&](const TDialogEvent& e) {
        fBoxes.Texts << e.Text;
        if (auto* f = qobject_cast<TObjEditForm*>(e.Dialog))
            f->SetCopyItem(3);
        return TDialogAnswer::OK();
    });
    fForm->acNewSubKonExecute();
    EXPECT_TRUE(fBoxes.Texts.contains(QStringLiteral("Нет активного источника!")));
    // The refusal comes before the server is asked to create anything, so the tree keeps its 3
    // nodes.
    EXPECT_FALSE(fServer.CallLog(fUser).contains(QStringLiteral("MakeNewObjectByIstok")));
    EXPECT_EQ(NodeCount(), 3);
}
