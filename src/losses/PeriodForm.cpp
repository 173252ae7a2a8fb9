/*
 * Lists the model's coefficient sets in a grid and runs the new, edit and delete actions on them.
 * Rows pass through the shared data set Dm->cdsSpisok: it is closed, a LossesCalls function has
 * the server prepare the rows, and it is opened again. FillKoefGrid copies the rows into the grid
 * and closes the data set, so the edit and delete buttons work from the Id in hidden column 0.
 * EditSet expects the data set to be open on the chosen set already.
 */
#include "losses/PeriodForm.h"

#include "losses/LossesCalls.h"
#include "losses/LossesUi.h"
#include "losses/PeriodEditForm.h"
#include "platform/grid/XSGridPro.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/RequestForm.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The order must follow the captions set in the constructor: entry k fills grid column k + 2, so
// NSO, entry 1, lands in column 3 under "Коэф. Незав. СО". The edit dialog orders its boxes
// differently.
const char* const kKoefFields[] = {
    "ZSO", "NSO", "GVSpar", "GVSsm", "GVSpred", "GVSposl", "GVSoDros", "VentNV", "VentVV"};

} // namespace

TPeriodForm::TPeriodForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PeriodForm"));
    setWindowTitle(QStringLiteral("Коэффициенты теплопотребления"));
    resize(743, 240);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    SGrid = new TXSGridPro(this);
    SGrid->setObjectName(QStringLiteral("SGrid"));
    SGrid->SetColCount(11);
    SGrid->SetCaptions({QStringLiteral("Id"), QStringLiteral("Наименование режима"), QStringLiteral("Коэф. ЗСО"),
        QStringLiteral("Коэф. Незав. СО"), QStringLiteral("Коэф. ГВС пар."), QStringLiteral("Коэф. ГВС 2-ступ. смеш."),
        QStringLiteral("Коэф. ГВС 1-ступ. пред. + ЗСО"), QStringLiteral("Коэф. ГВС посл. + ЗСО"),
        QStringLiteral("Коэф. ГВС открытая"), QStringLiteral("Коэф. Вентил. НВ"), QStringLiteral("Коэф. Вентил. ВВ")});
    SGrid->SetCaptionHeight(40);
    SGrid->ColAttr(0)->SetVisible(false);
    SGrid->SetColWidths(1, 130);
    for (int c = 2; c < 11; ++c) {
        SGrid->SetColWidths(c, 64);
        SGrid->ColAttr(c)->SetWrap(wtWord);
        SGrid->ColAttr(c)->SetAlignment(calRight);
    }
    SGrid->SetFixedCols(0);
    SGrid->SetRowCount(2);
    SGrid->SetGridOptions(kDefaultGridOptions | goRowSelect);
    SGrid->SetBGLine({true, clInfoBk, true, 2});
    v->addWidget(SGrid, 1);
    auto* panel = new QHBoxLayout;
    panel->setContentsMargins(6, 4, 6, 6);
    NewBtn = new QPushButton(QStringLiteral("Новый"), this);
    NewBtn->setObjectName(QStringLiteral("NewBtn"));
    EditBtn = new QPushButton(QStringLiteral("Редактировать"), this);
    EditBtn->setObjectName(QStringLiteral("EditBtn"));
    DelBtn = new QPushButton(QStringLiteral("Удалить"), this);
    DelBtn->setObjectName(QStringLiteral("DelBtn"));
    for (QPushButton* b : {NewBtn, EditBtn, DelBtn})
        b->setAutoDefault(false);
    panel->addWidget(NewBtn);
    panel->addWidget(EditBtn);
    panel->addStretch();
    panel->addWidget(DelBtn);
    v->addLayout(panel);
    connect(NewBtn, &QPushButton::clicked, this, &TPeriodForm::NewBtnClick);
    connect(EditBtn, &QPushButton::clicked, this, &TPeriodForm::EditBtnClick);
    connect(DelBtn, &QPushButton::clicked, this, &TPeriodForm::DelBtnClick);
}

void TPeriodForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (fShown)
        return;
    // Set before the fill, so a fill that throws is not repeated by a later showing.
    fShown = true;
    FillKoefGrid();
}

void TPeriodForm::FillKoefGrid()
{
    TClientDataSet* ds = Dm->cdsSpisok;
    ds->Close();
    LossesCalls::TeploKoefOpen(*Dm->SConnection1, ActiveObjectId, 0);
    ds->Open();
    // Row 0 holds the captions, so three sets give 4 rows. With no sets, max keeps 2 and the
    // clearing below leaves row 1 without an Id, which the edit and delete handlers take as
    // nothing to work on.
    SGrid->SetRowCount(std::max(2, ds->RecordCount() + 1));
    for (int c = 0; c < 11; ++c)
        SGrid->SetCells(c, 1, QString());
    int row = 1;
    for (ds->First(); !ds->Eof(); ds->Next(), ++row) {
        SGrid->SetCells(0, row, ds->FieldByName(QStringLiteral("Id"))->AsString());
        SGrid->SetCells(1, row, ds->FieldByName(QStringLiteral("Caption"))->AsString());
        for (int k = 0; k < 9; ++k)
            SGrid->SetNumber(k + 2, row, ds->FieldByName(QLatin1String(kKoefFields[k]))->AsFloat(), 2);
    }
    ds->Close();
}

bool TPeriodForm::EditSet(const QString& title)
{
    TClientDataSet* ds = Dm->cdsSpisok;
    TPeriodEditForm dialog(this);
    dialog.setWindowTitle(title);
    if (ExecModal(dialog) != mrOk) {
        // Cancel drops the edit in progress, CancelUpdates the changes posted but not yet applied.
        ds->Cancel();
        ds->CancelUpdates();
        return false;
    }
    const bool failed = ApplyRowFailed(*ds);
    if (failed)
        ShowMessageBox(QStringLiteral("Ошибка записи!"), this);
    // A failed write returns true as well, so EditBtnClick reloads the list and shows what the
    // server holds. The dialog and its bindings are gone once this returns, before the callers use
    // the data set again.
    return true;
}

void TPeriodForm::NewBtnClick()
{
    TClientDataSet* ds = Dm->cdsSpisok;
    ds->Close();
    int set = 0;
    LossesCalls::TeploKoefNew(*Dm->SConnection1, ActiveObjectId, set);
    // The call above has put the new id into set; this one prepares that set for editing. With 0
    // it would prepare the whole list.
    LossesCalls::TeploKoefOpen(*Dm->SConnection1, ActiveObjectId, set);
    ds->Open();
    // The set the server made stays, whatever the dialog's answer.
    EditSet(QStringLiteral("Режим -> Новый"));
    FillKoefGrid();
}

void TPeriodForm::EditBtnClick()
{
    bool ok = false;
    // An empty Id cell fails the conversion and leaves ok false, so the handler stops before
    // touching the data set.
    const int set = SGrid->Cells(0, SGrid->Row()).toInt(&ok);
    if (!ok || SGrid->Row() < 1)
        return;
    TClientDataSet* ds = Dm->cdsSpisok;
    ds->Close();
    LossesCalls::TeploKoefOpen(*Dm->SConnection1, ActiveObjectId, set);
    ds->Open();
    // After a cancel the grid still matches the server, so it is not refilled and the selected row
    // stays.
    if (EditSet(QStringLiteral("Режим -> Редактирование")))
        FillKoefGrid();
    else
        ds->Close();
}

void TPeriodForm::DelBtnClick()
{
    if (!Request(QStringLiteral("Удаление текущего набора коэффициентов теплопотребления! Продолжить?"), true, true))
        return;
    bool ok = false;
    const int set = SGrid->Cells(0, SGrid->Row()).toInt(&ok);
    if (!ok || SGrid->Row() < 1)
        return;
    // The delete needs no data set; FillKoefGrid closes cdsSpisok itself before it asks for the
    // list again.
    LossesCalls::TeploKoefDelete(*Dm->SConnection1, ActiveObjectId, set);
    FillKoefGrid();
}
