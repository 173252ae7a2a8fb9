/*
 * Lists the accidents of one pipe in a grid and starts their adding, editing and deleting. Server
 * work goes through AccidentCalls::UchDam, whose last argument selects the operation, and through
 * the shared data set cdsPotrSystem, which is closed before such a call loads it anew. FillList
 * copies the rows into the grid, with the record id and the passport flag in two hidden columns;
 * the button handlers read these back to know which record to work on and which editor to open.
 * Step wraps the server calls and turns a refusal into a message.
 */
#include "accidents/UchDamForm.h"

#include "accidents/AccidentCalls.h"
#include "accidents/UchDamEditForm.h"
#include "accidents/UchDamGlobEditForm.h"
#include "platform/core/LocaleNumber.h"
#include "platform/grid/XSGridPro.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/RequestForm.h"
#include "shell/WaitForm.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct TListColumn
{
    const char* Caption;
    int Width;
    const char* Field;
    bool Wrap;
};
// The position in this table is the grid column, so kLengthCol must follow "Dlina" if rows move:
// Data is 0, Adres 1, Opisanie 2, Prichina 3, Dlina 4. The six entries are followed in the grid by
// the hidden columns 6 and 7.
constexpr TListColumn kColumns[] = {
    {"Дата оформления авар. ордера", 74, "Data", false},
    {"Подробный адрес места раскопок, адрес абонента, привязки", 151, "Adres", true},
    {"Подробное описание ремонтируемых трубопроводов", 152, "Opisanie", true},
    {"Причина и характер аварии, способ устранения", 197, "Prichina", true},
    {"Длина замененного участка, м", 71, "Dlina", false},
    {"Примечание", 114, "Prim", true},
};
constexpr int kLengthCol = 4;
constexpr int kIdCol = 6;
constexpr int kPassportCol = 7;

QPushButton* Button(QWidget* parent, const char* name, const char* caption, const char* hint)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(QString::fromUtf8(hint));
    b->setAutoDefault(false);
    return b;
}

} // namespace

TUchDamForm::TUchDamForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UchDamForm"));
    setWindowTitle(QStringLiteral("Аварии на участке"));
    resize(820, 360);
    auto* v = new QVBoxLayout(this);
    SGrid1 = new TXSGridPro(this);
    SGrid1->setObjectName(QStringLiteral("SGrid1"));
    SGrid1->SetColCount(8);
    QStringList captions;
    for (const TListColumn& c : kColumns)
        captions << QString::fromUtf8(c.Caption);
    captions << QString() << QString();
    SGrid1->SetCaptions(captions);
    SGrid1->SetCaptionHeight(54);
    for (int c = 0; c < 6; ++c)
        SGrid1->SetColWidths(c, kColumns[c].Width);
    SGrid1->ColAttr(kIdCol)->SetVisible(false);
    SGrid1->ColAttr(kPassportCol)->SetVisible(false);
    SGrid1->SetFixedCols(0);
    SGrid1->SetRowCount(2);
    SGrid1->SetRowAutoHeight(true);
    SGrid1->SetGridOptions(kDefaultGridOptions | goRowSelect);
    SGrid1->SetBGLine({true, clInfoBk, true, 2});
    v->addWidget(SGrid1, 1);
    auto* panel = new QHBoxLayout;
    RefreshBtn = Button(this, "RefreshBtn", "Обновить", "Обновить данные в таблице");
    AddBtn = Button(this, "AddBtn", "Добавить", "Добавить новую запись");
    EditBtn = Button(this, "EditBtn", "Редактировать", "Редактировать текщую запись");
    DelBtn = Button(this, "DelBtn", "Удалить", "Удалить текущую запись");
    for (QPushButton* b : {RefreshBtn, AddBtn, EditBtn, DelBtn})
        panel->addWidget(b);
    panel->addStretch(1);
    v->addLayout(panel);
    connect(RefreshBtn, &QPushButton::clicked, this, &TUchDamForm::FillList);
    connect(AddBtn, &QPushButton::clicked, this, &TUchDamForm::AddBtnClick);
    connect(EditBtn, &QPushButton::clicked, this, &TUchDamForm::EditBtnClick);
    connect(DelBtn, &QPushButton::clicked, this, &TUchDamForm::DelBtnClick);
}

void TUchDamForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (fShown)
        return;
    fShown = true;
    // Full access alone may change the records; a missing rule reads as none.
    const bool canWrite = GetAccess(QStringLiteral("Dat_Uch_Avar")) == 2;
    for (QPushButton* b : {AddBtn, EditBtn, DelBtn})
        b->setEnabled(canWrite);
    for (int c = 0; c < 6; ++c)
        if (kColumns[c].Wrap)
            SGrid1->ColAttr(c)->SetWrap(wtWord);
    // The date column is too narrow for a date and its time on one line: they take two, the
    // date above its time, in the grid's font.
    SGrid1->ColAttr(0)->SetWrap(wtWord);
    // Filled at the first showing and not in the constructor, because IdObject and IdUch are set
    // between the two.
    FillList();
}

// The wait scope lives inside the try block, so it has ended before the message box opens. Errors
// other than ERemoteError are not caught here and pass on to the caller.
template <class F> bool TUchDamForm::Step(F step)
{
    try {
        TWaitScope wait;
        step();
        return true;
    } catch (const ERemoteError& e) {
        ShowMessageBox(QString::fromUtf8(e.what()), this);
        return false;
    }
}

// The grid is touched after the call and Open have succeeded, so a refusal there leaves the old
// rows on view.
void TUchDamForm::FillList()
{
    TClientDataSet& ds = *RequireDataModule()->cdsPotrSystem;
    Step([&] {
        ds.Close();
        int record = 0;
        AccidentCalls::UchDam(IdObject, IdUch, record, 2);
        ds.Open();
        SGrid1->SetRowCount(2);
        SGrid1->SetFirstRowHeight(3);
        // Row 1 stays even for an empty result; blanking it removes the old id, so CurrentId gives
        // 0 and editing or deleting does nothing.
        for (int c = 0; c < 8; ++c)
            SGrid1->SetCells(c, 1, QString());
        int row = 1;
        for (ds.First(); !ds.Eof(); ds.Next(), ++row) {
            // The grid grows as records come: record 1 fits the two rows, record 2 makes them
            // three, record 3 four, the caption row being row 0.
            if (row >= SGrid1->RowCount())
                SGrid1->SetRowCount(row + 1);
            for (int c = 1; c < 6; ++c) {
                TField* field = ds.FieldByName(QString::fromLatin1(kColumns[c].Field));
                // The length is a number, with the user's decimal separator.
                SGrid1->SetCells(
                    c, row, c == kLengthCol && !field->IsNull() ? LocaleGeneral(field->AsFloat()) : field->AsString());
            }
            SGrid1->SetCells(0, row,
                ds.FieldByName(QStringLiteral("Data"))
                    ->AsDateTime()
                    .toLocalTime()
                    .toString(QStringLiteral("dd.MM.yyyy hh:mm")));
            SGrid1->SetCells(kIdCol, row, ds.FieldByName(QStringLiteral("Id"))->AsString());
            SGrid1->SetCells(kPassportCol, row,
                ds.FieldByName(QStringLiteral("FromPassport"))->AsBoolean() ? QStringLiteral("1") : QString());
        }
        // The grid now holds what is needed, and the editors load their single record into this
        // same data set.
        ds.Close();
    });
}

int TUchDamForm::CurrentId() const
{
    bool ok = false;
    const int id = SGrid1->Cells(kIdCol, SGrid1->Row()).toInt(&ok);
    return ok && SGrid1->Row() >= 1 ? id : 0;
}

void TUchDamForm::AddBtnClick()
{
    TClientDataSet& ds = *RequireDataModule()->cdsPotrSystem;
    int record = 0;
    if (!Step([&] {
            ds.Close();
            AccidentCalls::UchDam(IdObject, IdUch, record, 1);
            ds.Open();
            ds.Edit();
            // The flag makes FillList mark the record with "1", so EditBtnClick later opens it in
            // the same editor as now.
            ds.FieldByName(QStringLiteral("FromPassport"))->SetAsBoolean(true);
        }))
        return;
    TUchDamEditForm editor(this);
    editor.setWindowTitle(QStringLiteral("Новая запись"));
    // Must be set before ShowRecord, which tests it.
    editor.Tag = 10;
    editor.ShowRecord();
    if (ExecModal(editor) == mrOk) {
        FillList();
        return;
    }
    // The new record was requested before the editor opened, so giving up must take it back: code
    // 4 is the one DelBtnClick deletes with, given the same record variable.
    Step([&] {
        ds.Close();
        AccidentCalls::UchDam(IdObject, IdUch, record, 4);
    });
}

void TUchDamForm::EditBtnClick()
{
    int id = CurrentId();
    if (id == 0)
        return;
    TClientDataSet& ds = *RequireDataModule()->cdsPotrSystem;
    const bool passport = SGrid1->Cells(kPassportCol, SGrid1->Row()) == QStringLiteral("1");
    if (!Step([&] {
            ds.Close();
            // A passport record is loaded with 30 and put into edit state, since its editor is
            // bound to the open row. Another one is loaded with 3 just for reading: its editor
            // copies the values, closes the data set and loads the row again when saving.
            AccidentCalls::UchDam(IdObject, IdUch, id, passport ? 30 : 3);
            ds.Open();
            if (passport)
                ds.Edit();
        }))
        return;
    int result = mrCancel;
    if (passport) {
        TUchDamEditForm editor(this);
        editor.setWindowTitle(QStringLiteral("Редактирование записи"));
        editor.ShowRecord();
        result = ExecModal(editor);
    } else {
        TUchDamGlobEditForm editor(this);
        editor.setWindowTitle(QStringLiteral("Редактирование записи"));
        // Save uses Id and IdPipe to load the row again.
        editor.Id = id;
        editor.IdPipe = IdUch;
        editor.ShowRecord();
        result = ExecModal(editor);
    }
    if (result == mrOk)
        FillList();
}

void TUchDamForm::DelBtnClick()
{
    int id = CurrentId();
    // The id is tested first, so no question is asked on a row without a record.
    if (id == 0 || !Request(QStringLiteral("Удаление текущей записи по аварии. Продолжить?")))
        return;
    if (Step([&] { AccidentCalls::UchDam(IdObject, IdUch, id, 4); }))
        FillList();
}

void ShowUchDamWindow(int idObject, int idUch, QWidget* owner)
{
    TUchDamForm f(owner);
    f.IdObject = idObject;
    f.IdUch = idUch;
    ExecModal(f);
}
