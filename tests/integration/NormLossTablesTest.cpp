// The normative heat-loss tables window in the demo town, opened by its command: the tables and
// their rows in the layout of their kind; a table and its rows created, edited and deleted on the
// server through the dialogs as the user fills them; the years and numbers checked; without full
// access only looking, refreshing and the periods; the server refusing writes without the rule.

#include "DemoClientFixture.h"
#include "GridTexts.h"
#include "UserActions.h"

#include "directories/DirectoryForm.h"
#include "losses/EditPotTable.h"
#include "losses/PoteriForm.h"
#include "losses/PoteriRowForm.h"
#include "platform/grid/XSGridPro.h"
#include "platform/remote/RemoteError.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

namespace {

using namespace ui_test;
using namespace grid_test;

} // namespace

// Drives the window as a user would and checks each step against the server's database by direct
// SQL. The window is modal, so a test hands Open its steps as a callback, and the handler Open
// installs runs them while the window is up; modal forms opened from inside come back through the
// same handler and go to a second callback. SetRule needs the client already shown and must come
// before Open, because it refreshes the main form whose menu Open uses. One test takes a single
// table through its whole life, each step relying on the one before; the other works with the
// lower access level.
class NormLossTablesTest : public TDemoClientTest
{
protected:
    // The rules loaded by SetRule go before the base fixture closes down, so that the next test
    // does not start with them.
    void TearDown() override
    {
        AccRules.clear();
        TDemoClientTest::TearDown();
    }
    // Changes the right on the server for the role of ivanov, then has the client load its rules
    // again and update its actions. Without these last two steps the client would go on showing
    // what the earlier rules allowed.
    void SetRule(int level)
    {
        // If the user is not found the row list is empty, and value(0) turns that into role 0
        // instead of reading past the end.
        const int role =
            fServer.SqlRows(QStringLiteral("SELECT RoleId FROM users WHERE OsLogin = 'ivanov'")).value(0).toInt();
        fServer.SetAccess(role, QStringLiteral("Spravochnik_NormTeplPoteri"), level);
        LoadAccessRules();
        fClient.Form()->UpdateActions();
    }
    // Joins the rows with a slash, while the columns inside a row come joined with a bar: two rows
    // of two columns read "a|b/c|d". No rows give an empty string.
    QString Db(const QString& sql) { return fServer.SqlRows(sql).join(QLatin1Char('/')); }
    // The window from its command; `onForm` runs while it is up, `onDialog` gets every other
    // modal form it opens.
    bool Open(const std::function<void(TPoteriForm&)>& onForm, const std::function<void(QDialog&)>& onDialog = {})
    {
        bool seen = false;
        // Called again, while onForm is still running, for each modal form opened from the window;
        // the cast tells the window itself from its dialogs.
        fClient.Boxes.OnModal = [&](QDialog& d) {
            if (auto* form = qobject_cast<TPoteriForm*>(&d)) {
                // Set before onForm runs: a failed ASSERT there only leaves the callback, so the
                // result of Open says that the window came up, not that its checks passed.
                seen = true;
                onForm(*form);
            } else if (onDialog) {
                onDialog(d);
            }
        };
        const bool picked =
            PickMenuItem(fClient.Form(), QStringLiteral("Редактировать|Справочники|Нормативные тепловые потери"));
        // The handler holds references to locals of this method and must not outlive the call.
        fClient.Boxes.OnModal = nullptr;
        return picked && seen;
    }
};

TEST_F(NormLossTablesTest, ATableAndItsRowsAreCreatedEditedAndDeletedOnTheServer)
{
    ASSERT_NE(ShowClient(), nullptr);
    SetRule(2);
    // Counted before anything is added, so the later checks (one more, then the same again) do not
    // depend on how many tables the demo data has.
    const QString tablesBefore = Db(QStringLiteral("SELECT COUNT(*) FROM norm_loss_tables"));
    // What the dialogs are told, step by step.
    std::function<void(QDialog&)> dialog;
    // The second callback looks at `dialog` at the moment a form opens, so each step below assigns
    // its handler before the click that needs it.
    ASSERT_TRUE(Open(
        [&](TPoteriForm& f) {
            TXSGridPro& list = *f.TablesGrid;
            TXSGridPro& rows = *f.PoteriGrid;
            EXPECT_EQ(QString::number(list.RowCount()), tablesBefore);
            // Rows of the table list count from 0 with no heading row among them, unlike the grid
            // of loss rows, where row 0 is the heading.
            EXPECT_EQ(VisibleCells(list, 0),
                QStringList({QStringLiteral("Канальная прокладка"), QStringLiteral("Канальная"), QStringLiteral("1959"),
                    QStringLiteral("2100"), QStringLiteral("0"), QStringLiteral("8760"), QStringLiteral("5"),
                    QString()}));
            EXPECT_EQ(VisibleCaptions(rows),
                QStringList({QStringLiteral("Диаметр, мм"), QStringLiteral("Внутр. диаметр, мм"),
                    QStringLiteral("Темп., °С"), QStringLiteral("Т/потери, ккал/(м*ч)")}));
            // The heading and 102 loss rows, 103 in all.
            EXPECT_EQ(rows.RowCount(), 1 + 17 * 6);
            SaveArtefact(Picture(&f), QStringLiteral("norm-loss-tables.png"));

            // A two-pipe table with summed losses: equal years are refused, then accepted.
            int headerRuns = 0;
            // Runs once per opened dialog. Both refusals and the final acceptance happen within
            // one run, which the counter confirms after the click.
            dialog = [&](QDialog& d) {
                auto* h = qobject_cast<TEditPotTable*>(&d);
                ASSERT_NE(h, nullptr);
                ++headerRuns;
                EXPECT_EQ(h->windowTitle(), QStringLiteral("Таблица тепловых потерь"));
                TypeInto(h->NameEdit, QStringLiteral("Тоннели, две трубы"));
                // The choice of laying also changes the caption of the temperature label, so it is
                // made before the label is read.
                h->ProklTipCB->setCurrentIndex(4);
                EXPECT_EQ(h->OkrTempLabel->text(), QStringLiteral("Температура воздуха, °С:"));
                TypeInto(h->FPeriodEdit, QStringLiteral("1990"));
                TypeInto(h->LPeriodEdit, QStringLiteral("1990"));
                TypeInto(h->ChasovMinEdit, QStringLiteral("0"));
                TypeInto(h->ChasovMaxEdit, QStringLiteral("5000"));
                h->TipTableCB->setCurrentIndex(1);
                h->TipPoteriCB->setCurrentIndex(0);
                EXPECT_TRUE(h->KoefEdit->isEnabled());
                // Typed with a comma, yet expected in the database as 0.25.
                TypeInto(h->KoefEdit, QStringLiteral("0,25"));
                // Emptied so that the comparison after the click sees the message of that click
                // alone.
                fClient.Boxes.Texts.clear();
                Click(FindButton(h, QStringLiteral("Готово")));
                EXPECT_EQ(fClient.Boxes.Texts,
                    QStringList({QStringLiteral("Год конца периода должен быть больше года начала!")}));
                // An accepted dialog would have the result 1.
                EXPECT_EQ(h->result(), 0) << "the dialog stays open";
                TypeInto(h->LPeriodEdit, QStringLiteral("19x1"));
                Click(FindButton(h, QStringLiteral("Готово")));
                // The list was not cleared after the first refusal, so the new message is looked
                // up at its end.
                EXPECT_EQ(fClient.Boxes.Texts.last(), QStringLiteral("Не коректные значения годов!"));
                TypeInto(h->LPeriodEdit, QStringLiteral("1991"));
                Click(FindButton(h, QStringLiteral("Готово")));
            };
            ASSERT_TRUE(Click(FindButton(&f, QStringLiteral("Добавить"))));
            EXPECT_EQ(headerRuns, 1);
            // Both combo boxes of the kind are stored by their index, 1 and 0, and so is the
            // laying, 4; the end year is the corrected 1991.
            EXPECT_EQ(Db(QStringLiteral("SELECT TipProkl, GodMin, GodMax, KolChasovMax, TipTable, TipPoteri, Koef FROM "
                                        "norm_loss_tables WHERE Cap = 'Тоннели, две трубы'")),
                QStringLiteral("4|1990|1991|5000|1|0|0.25"));
            ASSERT_EQ(list.RowCount(), tablesBefore.toInt() + 1);
            // The new table is expected last: with rows counted from 0, its number equals the old
            // count of tables.
            const int mine = list.RowCount() - 1;
            // Reached by the arrow keys, the new table shows its own columns.
            list.Grid->setFocus();
            // At most as many key presses as there are rows, so a grid that ignores the keys fails
            // the assertion below instead of looping for ever.
            for (int i = 0; i < list.RowCount() && list.Row() != mine; ++i)
                QTest::keyClick(list.Grid, list.Row() < mine ? Qt::Key_Down : Qt::Key_Up);
            ASSERT_EQ(list.Row(), mine);
            EXPECT_EQ(f.LossKind(), 0);
            EXPECT_EQ(VisibleCaptions(rows),
                QStringList({QStringLiteral("Диаметр, мм"), QStringLiteral("Внутр. диаметр, мм"),
                    QStringLiteral("Темп. под., °С"), QStringLiteral("Темп. обр., °С"),
                    QStringLiteral("Т/потери сумм., ккал/(м*ч)")}));

            // A summed row: the return's loss is not asked; a value that is no number is refused.
            dialog = [&](QDialog& d) {
                auto* r = qobject_cast<TDvuPoteriForm*>(&d);
                ASSERT_NE(r, nullptr);
                EXPECT_EQ(r->windowTitle(), QStringLiteral("Новая запись"));
                // isHidden tells whether the field itself was hidden, whatever the state of the
                // widgets around it.
                EXPECT_TRUE(r->PoteriOEdit->isHidden());
                TypeInto(r->DiamEdit, QStringLiteral("100"));
                TypeInto(r->VnDiamEdit, QStringLiteral("95,5"));
                TypeInto(r->TemperPEdit, QStringLiteral("70"));
                TypeInto(r->PoteriPEdit, QStringLiteral("много"));
                TypeInto(r->TemperOEdit, QStringLiteral("50"));
                fClient.Boxes.Texts.clear();
                Click(FindButton(r, QStringLiteral("Готово")));
                EXPECT_EQ(fClient.Boxes.Texts,
                    QStringList(
                        {QStringLiteral("Значение \"Суммарные тепловые потери, ккал/м*ч\" должно быть числом!")}));
                // A dot here and a comma in the inner diameter above: both separators have to be
                // accepted, and both values end up in the database with a dot.
                TypeInto(r->PoteriPEdit, QStringLiteral("12.5"));
                Click(FindButton(r, QStringLiteral("Готово")));
            };
            ASSERT_TRUE(Click(FindButton(&f, QStringLiteral("SpeedButton7"))));
            // Column 12 lies beyond the eight visible cells and holds the table's id, the key for
            // the queries from here on. It is read now because the row is gone after the deletion.
            const QString table = list.Cells(12, mine);
            EXPECT_EQ(
                Db(QStringLiteral("SELECT Diam, DiamVn, TempP, PoteriP, TempO FROM norm_loss_rows WHERE IdTable = "
                                  "%1")
                        .arg(table)),
                QStringLiteral("100.0|95.5|70.0|12.5|50.0"));
            ASSERT_EQ(rows.RowCount(), 2);
            // Shown with the user's decimal separator, whichever one was typed.
            const QString sep = QLocale().decimalPoint();
            // The grid puts the return temperature before the loss, while the query above has the
            // loss first: 50 and then 12.5 here, 12.5 and then 50 there.
            EXPECT_EQ(VisibleCells(rows, 1),
                QStringList({QStringLiteral("100"), QStringLiteral("95") + sep + QStringLiteral("5"),
                    QStringLiteral("70"), QStringLiteral("50"), QStringLiteral("12") + sep + QStringLiteral("5")}));

            // Editing the row: the dialog holds the row's values in its own order.
            rows.SetRow(1);
            dialog = [&](QDialog& d) {
                auto* r = qobject_cast<TDvuPoteriForm*>(&d);
                ASSERT_NE(r, nullptr);
                EXPECT_EQ(r->windowTitle(), QStringLiteral("Редактирование записи"));
                EXPECT_EQ(r->PoteriPEdit->text(), QStringLiteral("12") + sep + QStringLiteral("5"));
                EXPECT_EQ(r->TemperOEdit->text(), QStringLiteral("50"));
                TypeInto(r->PoteriPEdit, QStringLiteral("13"));
                Click(FindButton(r, QStringLiteral("Готово")));
            };
            ASSERT_TRUE(Click(FindButton(&f, QStringLiteral("SpeedButton8"))));
            // Only the loss was retyped; the 50 shows that saving did not mix it up with the
            // return temperature, its neighbour in the grid.
            EXPECT_EQ(Db(QStringLiteral("SELECT PoteriP, TempO FROM norm_loss_rows WHERE IdTable = %1").arg(table)),
                QStringLiteral("13.0|50.0"));

            // Editing the table keeps its kind.
            dialog = [&](QDialog& d) {
                auto* h = qobject_cast<TEditPotTable*>(&d);
                ASSERT_NE(h, nullptr);
                EXPECT_FALSE(h->TipTableCB->isEnabled());
                EXPECT_EQ(h->ProklTipCB->currentIndex(), 4);
                EXPECT_EQ(h->TipPoteriCB->currentIndex(), 0);
                TypeInto(h->DopInfoEdit, QStringLiteral("проверено"));
                Click(FindButton(h, QStringLiteral("Готово")));
            };
            ASSERT_TRUE(Click(FindButton(&f, QStringLiteral("Редактировать"))));
            EXPECT_EQ(Db(QStringLiteral("SELECT DopInfo, TipTable FROM norm_loss_tables WHERE Id = %1").arg(table)),
                QStringLiteral("проверено|1"));
            // The edit must leave the same table chosen, since the deletions below act on the
            // current one.
            EXPECT_EQ(list.Row(), mine);

            // Deleting: No keeps, Yes deletes the row, then the table; the previous row is chosen.
            dialog = nullptr;
            // The confirmation is answered from the script, one answer for each click that asks.
            fClient.Boxes.Script = {TDialogAnswer::No()};
            ASSERT_TRUE(Click(FindButton(&f, QStringLiteral("SpeedButton9"))));
            EXPECT_EQ(Db(QStringLiteral("SELECT COUNT(*) FROM norm_loss_rows WHERE IdTable = %1").arg(table)),
                QStringLiteral("1"));
            fClient.Boxes.Script = {TDialogAnswer::Yes()};
            ASSERT_TRUE(Click(FindButton(&f, QStringLiteral("SpeedButton9"))));
            EXPECT_EQ(Db(QStringLiteral("SELECT COUNT(*) FROM norm_loss_rows WHERE IdTable = %1").arg(table)),
                QStringLiteral("0"));
            fClient.Boxes.Script = {TDialogAnswer::Yes()};
            ASSERT_TRUE(Click(FindButton(&f, QStringLiteral("Удалить"))));
            EXPECT_EQ(Db(QStringLiteral("SELECT COUNT(*) FROM norm_loss_tables WHERE Id = %1").arg(table)),
                QStringLiteral("0"));
            EXPECT_EQ(list.RowCount(), tablesBefore.toInt());
            // The deleted table was the last, so the choice moves up by one.
            EXPECT_EQ(list.Row(), mine - 1);
        },
        [&](QDialog& d) {
            if (dialog)
                dialog(d);
        }));
}

// Without full access the tables are only looked at: no add, edit or delete button, refresh and
// the periods still there; the server refuses a write by the same rule. With no table at all the
// rows' side is emptied and disabled.
TEST_F(NormLossTablesTest, WithoutTheRuleNothingIsWritten)
{
    ASSERT_NE(ShowClient(), nullptr);
    SetRule(1);
    QString periodsTitle;
    ASSERT_TRUE(Open(
        [&](TPoteriForm& f) {
            // Visibility is asked relative to the window, so the answer concerns the buttons and
            // not whether the window itself is on screen.
            for (const char* hidden :
                {"SpeedButton4", "SpeedButton5", "SpeedButton6", "SpeedButton7", "SpeedButton8", "SpeedButton9"})
                EXPECT_FALSE(FindButton(&f, QString::fromLatin1(hidden))->isVisibleTo(&f)) << hidden;
            EXPECT_TRUE(FindButton(&f, QStringLiteral("Обновить"))->isVisibleTo(&f));
            EXPECT_TRUE(FindButton(&f, QStringLiteral("TPRefreshSB"))->isVisibleTo(&f));
            EXPECT_TRUE(Click(FindButton(&f, QStringLiteral("Периоды"))));
            // Sent straight over the client's connection, past the hidden buttons, to show that
            // the server refuses by itself.
            EXPECT_THROW(Dm->SConnection1->Call(
                             QStringLiteral("NormUchTeploPoteriList"), {0, 0, 13, TArg(TRemoteValue::Bool16(false))}),
                ERemoteError);
            EXPECT_THROW(Dm->SConnection1->Call(
                             QStringLiteral("NormUchTeploPoteriList"), {1, 0, 14, TArg(TRemoteValue::Bool16(true))}),
                ERemoteError);
            // Removed behind the client's back; the window learns of it only through the refresh
            // that follows.
            ASSERT_TRUE(fServer.Sql(QStringLiteral("DELETE FROM norm_loss_tables")));
            EXPECT_TRUE(Click(FindButton(&f, QStringLiteral("Обновить"))));
            EXPECT_FALSE(f.RightBox->isEnabled());
            EXPECT_EQ(f.PoteriGrid->ColCount(), 1);
            // The one column left has an empty cell below its heading, so no value of the former
            // table stays visible.
            EXPECT_EQ(f.PoteriGrid->Cells(0, 1), QString());
        },
        [&](QDialog& d) { periodsTitle = d.windowTitle(); }));
    EXPECT_EQ(periodsTitle, QStringLiteral("Настройки периодов"));
    // Still the 102 rows of the first table: the refused calls changed none of them, and the
    // direct deletion above took only the tables.
    EXPECT_EQ(Db(QStringLiteral("SELECT COUNT(*) FROM norm_loss_rows WHERE IdTable = 1")), QStringLiteral("102"));
}
