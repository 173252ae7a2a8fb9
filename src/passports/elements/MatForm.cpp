/*
 * Shows the materials in a table and lets the user add, edit or delete them through server calls.
 * Listing, reading one material and writing one back all share the data module's cdsDop: it is
 * closed, a PassportCalls request names the rows wanted, and it is opened, used and closed again.
 * The table is only a picture of the last read, so each change ends in FillGrid, and the hidden Id
 * column links a row to its material.
 */
#include "passports/elements/MatForm.h"

#include "passports/elements/EditNaznForm.h"
#include "passports/engine/PassportCalls.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/RequestForm.h"
#include "shell/WaitForm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kEditCaption = QStringLiteral("Список материалов - Редактирование");

TClientDataSet& Dop()
{
    return *RequireDataModule()->cdsDop;
}

} // namespace

TMatForm::TMatForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TMatForm"));
    setWindowTitle(QStringLiteral("Список материалов"));
    auto* v = new QVBoxLayout(this);
    fGrid = new QTableWidget(1, 3);
    fGrid->setObjectName(QStringLiteral("SGrid1"));
    fGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Наименование"), QStringLiteral("Примечание"), QStringLiteral("Id")});
    // Hidden from the user, but CurrentId still reads the material's id from this column.
    fGrid->setColumnHidden(2, true);
    fGrid->verticalHeader()->hide();
    fGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    fGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    fGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fGrid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    fGrid->setColumnWidth(0, 220);
    fGrid->setMinimumSize(480, 280);
    v->addWidget(fGrid);
    auto* buttons = new QHBoxLayout;
    const struct
    {
        const char* Name;
        QString Caption;
        void (TMatForm::*Click)();
    } defs[] = {{"AddBtn", QStringLiteral("Добавить"), &TMatForm::AddBtnClick},
        {"EditBtn", QStringLiteral("Редактировать"), &TMatForm::EditBtnClick},
        {"DelBtn", QStringLiteral("Удалить"), &TMatForm::DelBtnClick}};
    for (const auto& d : defs) {
        auto* b = new QPushButton(d.Caption);
        b->setObjectName(QString::fromLatin1(d.Name));
        // Keeps Enter in the dialog from pressing one of these buttons.
        b->setAutoDefault(false);
        // ReadOnlyMode is read once, while the form is built; a later change does not reach the
        // buttons.
        b->setEnabled(!ReadOnlyMode);
        connect(b, &QPushButton::clicked, this, d.Click);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    v->addLayout(buttons);
}

void TMatForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (fShown)
        return;
    fShown = true;
    FillGrid();
}

void TMatForm::FillGrid()
{
    const TWaitScope wait;
    // One blank row stays when the list is empty; its empty Id text converts to 0, which editing
    // and deleting take as no material.
    fGrid->setRowCount(1);
    for (int c = 0; c < 3; ++c)
        fGrid->setItem(0, c, new QTableWidgetItem);
    TClientDataSet& dop = Dop();
    dop.Close();
    PassportCalls::MaterialList();
    dop.Open();
    int i = 0;
    for (dop.First(); !dop.Eof(); dop.Next(), ++i) {
        // The table grows with the reading: the first record (i = 0) reuses the blank row, the
        // third makes it three rows.
        fGrid->setRowCount(i + 1);
        fGrid->setItem(i, 0, new QTableWidgetItem(dop.FieldByName(QStringLiteral("Cap"))->AsString()));
        fGrid->setItem(i, 1, new QTableWidgetItem(dop.FieldByName(QStringLiteral("DopInfo"))->AsString()));
        fGrid->setItem(i, 2, new QTableWidgetItem(dop.FieldByName(QStringLiteral("Id"))->AsString()));
    }
    dop.Close();
    if (fGrid->currentRow() < 0)
        fGrid->setCurrentCell(0, 0);
}

int TMatForm::CurrentId() const
{
    // With no current row the first one counts as chosen.
    const int row = fGrid->currentRow() < 0 ? 0 : fGrid->currentRow();
    const QTableWidgetItem* it = fGrid->item(row, 2);
    return it ? it->text().toInt() : 0;
}

bool TMatForm::WriteRow(const QString& cap, const QString& note)
{
    TClientDataSet& dop = Dop();
    dop.Open();
    bool written = false;
    if (!dop.IsEmpty()) {
        dop.Edit();
        dop.FieldByName(QStringLiteral("Cap"))->SetAsString(cap);
        dop.FieldByName(QStringLiteral("DopInfo"))->SetAsString(note);
        dop.Post();
        // -1 sets no limit on errors, and the result is their count, so only 0 means the row was
        // stored. An empty data set skips this and ends in the same message.
        written = dop.ApplyUpdates(-1) < 1;
    }
    dop.Close();
    if (!written)
        ShowMessageBox(QStringLiteral("Ошибка сохранения!"), this);
    return written;
}

void TMatForm::AddBtnClick()
{
    TEditNaznForm editor(this);
    editor.setWindowTitle(kEditCaption);
    if (ExecModal(editor, editor.windowTitle()) != mrOk)
        return;
    // The new material is requested only after OK, so cancelling the editor leaves the server's
    // list untouched.
    Dop().Close();
    PassportCalls::NewMaterial();
    WriteRow(editor.CapEdit->text(), editor.PrimEdit->text());
    FillGrid();
}

void TMatForm::EditBtnClick()
{
    // An empty list has no material to edit.
    const int id = CurrentId();
    if (id <= 0)
        return;
    TClientDataSet& dop = Dop();
    dop.Close();
    PassportCalls::Material(id);
    dop.Open();
    TEditNaznForm editor(this);
    editor.setWindowTitle(kEditCaption);
    if (!dop.IsEmpty()) {
        editor.CapEdit->setText(dop.FieldByName(QStringLiteral("Cap"))->AsString());
        editor.PrimEdit->setText(dop.FieldByName(QStringLiteral("DopInfo"))->AsString());
    }
    // The shared data set is not held open while the editor waits for the user.
    dop.Close();
    if (ExecModal(editor, editor.windowTitle()) != mrOk)
        return;
    // Requests the row afresh, because WriteRow opens cdsDop itself and fills whatever row was
    // prepared last.
    PassportCalls::Material(CurrentId());
    WriteRow(editor.CapEdit->text(), editor.PrimEdit->text());
    FillGrid();
}

void TMatForm::DelBtnClick()
{
    // The id is taken before the question, so the answer applies to the row chosen when the button
    // was pressed.
    const int id = CurrentId();
    if (id <= 0)
        return;
    if (!Request(QStringLiteral("Удаление текущей записи. Продолжить?"), true, true))
        return;
    PassportCalls::DeleteMaterial(id);
    FillGrid();
}
