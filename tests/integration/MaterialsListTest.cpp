// The materials list as the water well passport opens it: Cancel in the editor creates nothing,
// OK adds the material at once, deleting asks first and No keeps it; the list is read again
// after each change, and the passport's own list shows what the server holds afterwards.

#include "PassportFixture.h"
#include "UserActions.h"

#include "passports/elements/EditNaznForm.h"
#include "passports/elements/MatForm.h"
#include "passports/elements/PassportsRegistration.h"
#include "shell/WindowRegistry.h"

#include <QAbstractButton>
#include <QTableWidget>

#include <memory>

using namespace passport_test;

namespace {

// Rows with no item or with empty text in the first column are left out, so a grid that holds just
// its blank row gives an empty list. The order is the grid's; a position in the result equals the
// row number only while no blank row stands above it.
QStringList Names(const QTableWidget& g)
{
    QStringList r;
    for (int i = 0; i < g.rowCount(); ++i)
        if (const QTableWidgetItem* it = g.item(i, 0); it && !it->text().isEmpty())
            r << it->text();
    return r;
}

} // namespace

class MaterialsListTest : public TPassportServerTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first here and last in TearDown, so what this class registers
        // lives inside the base's span.
        TPassportServerTest::SetUp();
        // The windows the passports open by class name, as the program registers them.
        TRegistrar r(fWindows, fServices);
        RegisterElementPassports(r);
        // The registration holds the address of fWindows, so fWindows must outlive it. TearDown
        // resets it first, and as the last member declared it is also destroyed first.
        fFactory = std::make_unique<TServiceRegistration<IMainWindowFactory>>(&fWindows);
    }
    void TearDown() override
    {
        fFactory.reset();
        fServices.Clear();
        TPassportServerTest::TearDown();
    }

    // Scripted answers for the boxes other than the two known dialogs, taken from the front. Once
    // the list is empty, such a box is answered with OK.
    QList<TDialogAnswer> fAnswers;
    TWindowRegistry fWindows;
    TServiceRegistrations fServices;
    std::unique_ptr<TServiceRegistration<IMainWindowFactory>> fFactory;
};

TEST_F(MaterialsListTest, AddCancelAndDeleteGoToTheServerAtOnce)
{
    Use(QStringLiteral("THydroKolodecForm"));
    SetAllRules(2);
    TSchemObject* obj = Object();

    // Filled while the form is open and compared after Open, so they are declared outside the
    // callback.
    QStringList atStart, afterCancel, afterAdd, afterNo, afterYes, wellList;
    QStringList questions;
    OnForm = [&](TPassportForm& f) {
        // The list and its editor answered as the user does; every other box recorded.
        int editorRuns = 0;
        // The handler is entered again while it is still running: the passport's button opens the
        // list, and the clicks made for the list open the editor or a question. Those inner calls
        // return before the next click is made.
        TDialogAnswerer previous = SetDialogAnswerer([&](const TDialogEvent& e) -> TDialogAnswer {
            if (auto* editor = qobject_cast<TEditNaznForm*>(e.Dialog)) {
                EXPECT_EQ(editor->windowTitle(), QStringLiteral("Список материалов - Редактирование"));
                // The counter tells the two Add clicks apart: run 0 is cancelled, run 1 types a
                // name and a note and confirms.
                if (editorRuns++ == 0)
                    return TDialogAnswer::Reject();
                ui_test::TypeInto(editor->CapEdit, QStringLiteral("Стеклопластик"));
                ui_test::TypeInto(editor->PrimEdit, QStringLiteral("армированный"));
                ui_test::SaveArtefact(ui_test::Picture(editor), QStringLiteral("edit-nazn.png"));
                QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
                return TDialogAnswer::OK();
            }
            if (auto* list = qobject_cast<TMatForm*>(e.Dialog)) {
                QTableWidget& g = *list->SGrid1();
                atStart = Names(g);
                ui_test::Click(ui_test::FindButton(list, QStringLiteral("Добавить")));
                afterCancel = Names(g);
                ui_test::Click(ui_test::FindButton(list, QStringLiteral("Добавить")));
                afterAdd = Names(g);
                ui_test::SaveArtefact(ui_test::Picture(list), QStringLiteral("mat-form.png"));
                // The position in Names serves as the grid row, which holds because the names come
                // before any blank row. It would be -1 if the material had not been added.
                const int row = int(afterAdd.indexOf(QStringLiteral("Стеклопластик")));
                g.setCurrentCell(row, 0);
                fAnswers = {TDialogAnswer::No()};
                ui_test::Click(ui_test::FindButton(list, QStringLiteral("Удалить")));
                afterNo = Names(g);
                // Selected again, so the second Delete aims at the same material whatever the
                // first one left current.
                g.setCurrentCell(row, 0);
                fAnswers = {TDialogAnswer::Yes()};
                ui_test::Click(ui_test::FindButton(list, QStringLiteral("Удалить")));
                afterYes = Names(g);
                return TDialogAnswer::Reject();
            }
            // Reached by a box that is neither the editor nor the list. Its text is kept, so an
            // unexpected message would show up in the comparison of questions.
            questions << e.Text;
            return fAnswers.isEmpty() ? TDialogAnswer::OK() : fAnswers.takeFirst();
        });
        ui_test::Click(ui_test::FindButton(&f, QStringLiteral("MaterBtn")));
        SetDialogAnswerer(previous);
        // Read after the materials list has closed, so it shows what the passport took over.
        // Without the combo box wellList stays empty and differs from a list that had materials.
        if (QComboBox* cb = f.Combo(QStringLiteral("MatCBox")))
            for (int i = 0; i < cb->count(); ++i)
                wellList << cb->itemText(i);
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    Open(obj);

    EXPECT_FALSE(atStart.contains(QStringLiteral("Стеклопластик")));
    EXPECT_EQ(afterCancel, atStart) << "Cancel in the editor creates nothing";
    EXPECT_TRUE(afterAdd.contains(QStringLiteral("Стеклопластик")));
    EXPECT_EQ(afterAdd.size(), atStart.size() + 1);
    EXPECT_EQ(afterNo, afterAdd) << "No keeps the material";
    EXPECT_EQ(afterYes, atStart);
    // One question for each Delete click and none for the two Adds; a further box anywhere in the
    // run would lengthen the list.
    EXPECT_EQ(questions,
        QStringList({QStringLiteral("Удаление текущей записи. Продолжить?"),
            QStringLiteral("Удаление текущей записи. Продолжить?")}));
    EXPECT_EQ(wellList, atStart) << "the passport's list reads the server's again";
}

// An empty list: Edit and Delete do nothing and ask nothing.
TEST_F(MaterialsListTest, EditAndDeleteDoNothingOnAnEmptyList)
{
    // Emptied before the passport opens, so neither it nor the list has read any materials
    // beforehand.
    fServer.Sql(QStringLiteral("DELETE FROM materials"));
    Use(QStringLiteral("THydroKolodecForm"));
    SetAllRules(2);
    TSchemObject* obj = Object();
    QStringList boxes;
    // Stays -1 if the list never opens, so the later check for 1 also proves that the handler
    // reached the list.
    int rows = -1;
    OnForm = [&](TPassportForm& f) {
        TDialogAnswerer previous = SetDialogAnswerer([&](const TDialogEvent& e) -> TDialogAnswer {
            if (auto* list = qobject_cast<TMatForm*>(e.Dialog)) {
                ui_test::Click(ui_test::FindButton(list, QStringLiteral("Редактировать")));
                ui_test::Click(ui_test::FindButton(list, QStringLiteral("Удалить")));
                rows = list->SGrid1()->rowCount();
                return TDialogAnswer::Reject();
            }
            boxes << e.Text;
            return TDialogAnswer::OK();
        });
        ui_test::Click(ui_test::FindButton(&f, QStringLiteral("MaterBtn")));
        SetDialogAnswerer(previous);
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    Open(obj);
    // An empty list still shows one blank row, so a row count of 1 does not mean one material.
    EXPECT_EQ(rows, 1) << "one empty row";
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
}
