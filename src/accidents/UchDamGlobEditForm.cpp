/*
 * Fills the inherited accident window from a stored record and writes the changes back. ShowRecord
 * copies the open row into the widgets and closes the data set, so nothing is held while the user
 * edits; Save loads the row again by Id and IdPipe, which the caller must have set.
 */
#include "accidents/UchDamGlobEditForm.h"

#include "accidents/AccidentCalls.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/DateField.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/WaitForm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Accidents;

TUchDamGlobEditForm::TUchDamGlobEditForm(QWidget* parent) : TAccidentForm(parent, false)
{
    setObjectName(QStringLiteral("UchDamGlobEditForm"));
    TempEdit->setReadOnly(true);
    connect(ShowBtn, &QPushButton::clicked, this, &TUchDamGlobEditForm::ShowSelectedChamber);
    connect(OkBtn, &QPushButton::clicked, this, &TUchDamGlobEditForm::Save);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TUchDamGlobEditForm::ShowRecord()
{
    TClientDataSet& ds = *RequireDataModule()->cdsPotrSystem;
    const auto field = [&ds](const char* name) { return ds.FieldByName(QString::fromLatin1(name)); };
    // Zeroed before the lists are filled, so nothing of an earlier record stays in the sums.
    SumNagrR = 0;
    SumNagrT = 0;
    TempEdit->setText(FloatText(field("Temp")->AsFloat()));
    DateBeginPic->SetDateTime(field("Data")->AsDateTime().toLocalTime());
    DateEndPic->SetDateTime(field("DateEnd")->AsDateTime().toLocalTime());
    DamHours = field("HoursR")->AsFloat();
    // A stored list that cannot be read is reported, and the remaining fields are still filled; if
    // the valves fail, the buildings are not tried.
    try {
        FillUsedZads(field("Zads")->AsString());
        FillPotrs(field("Potrs")->AsString());
    } catch (const EAccidentText& e) {
        ShowMessageBox(e.Text(), this);
    }
    VidCB->setCurrentIndex(field("Vid")->AsInteger());
    HarakterCB->setCurrentIndex(field("Harakter")->AsInteger());
    SposobCB->setCurrentIndex(field("Sposob")->AsInteger());
    IstokCapEdit->setProperty("Tag", field("IdIstok")->AsInteger());
    IstokCapEdit->setText(field("IstCap")->AsString());
    LengthEdit->setText(FloatText(field("Dlina")->AsFloat()));
    AddressMemo->setPlainText(field("Adres")->AsString());
    OpisanieMemo->setPlainText(field("Opisanie")->AsString());
    ReasonMemo->setPlainText(field("Prichina")->AsString());
    PrimMemo->setPlainText(field("Prim")->AsString());
    ds.Close();
}

void TUchDamGlobEditForm::Save()
{
    if (!DatesTyped())
        return;
    TClientDataSet& ds = *RequireDataModule()->cdsPotrSystem;
    try {
        TWaitScope wait;
        // ShowRecord closed the data set, so the row is fetched afresh. After a failure the window
        // stays open with its input, and the next attempt starts again from here.
        ds.Close();
        int model = ActiveObjectId;
        AccidentCalls::UchDam(model, IdPipe, Id, 30);
        ds.Open();
        ds.Edit();
        WriteCommonFields(ds);
        ds.Post();
        if (ds.ApplyUpdates(-1) > 0) {
            ds.Edit();
            ShowMessageBox(QStringLiteral("Проблемы при записи данных по аварии!"), this);
            return;
        }
    } catch (const std::exception&) {
        ShowMessageBox(QStringLiteral("Ошибка сохранения данных!"), this);
        return;
    }
    ds.Close();
    accept();
}

void TUchDamGlobEditForm::ShowSelectedChamber()
{
    // The current row can be set without being selected, and is -1 when there is none, so both are
    // tested. The row also indexes UsedZads(), so the box must keep that list's order.
    const int row = UseZadsLBox->currentRow();
    if (row >= 0 && UseZadsLBox->item(row)->isSelected())
        ShowChamber(UsedZads()[row].IdTK);
}
