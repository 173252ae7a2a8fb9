/*
 * Asks for one device record: device, count, place and note. The caller creates the dialog, calls
 * FillSARZ, for an existing record then sets the fields, and runs it modally. OK checks the
 * entries and ends with mrYes, after which the caller reads the values and makes the server call
 * itself; nothing is saved here.
 */
#include "passports/consumers/EditCTPSARZForm.h"

#include "passports/engine/PassportCalls.h"
#include "passports/engine/PassportForm.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

TEditCTPSARZForm::TEditCTPSARZForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditCTPSARZForm"));
    setWindowTitle(QStringLiteral("Редактирование записи"));
    // The title bar is asked for without a close button, leaving the two buttons and the keys as
    // the ways out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    SARZCB = new QComboBox;
    SARZCB->setObjectName(QStringLiteral("SARZCB"));
    SARZCB->setMinimumWidth(220);
    KolEdit = new QLineEdit(QStringLiteral("0"));
    KolEdit->setObjectName(QStringLiteral("KolEdit"));
    PlaceCB = new QComboBox;
    PlaceCB->setObjectName(QStringLiteral("PlaceCB"));
    PlaceCB->addItems({QStringLiteral("Вход"), QStringLiteral("Выход")});
    // Starts with no place chosen, so OK can insist on a deliberate choice.
    PlaceCB->setCurrentIndex(-1);
    PrimMemo = new QPlainTextEdit;
    PrimMemo->setObjectName(QStringLiteral("PrimMemo"));
    PrimMemo->setMaximumHeight(70);
    form->addRow(QStringLiteral("Наименование"), SARZCB);
    form->addRow(QStringLiteral("Количество"), KolEdit);
    form->addRow(QStringLiteral("Место установки"), PlaceCB);
    form->addRow(QStringLiteral("Примечание"), PrimMemo);
    v->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QToolButton* ok = BottomButton(QStringLiteral("OkBtn"), QStringLiteral("Готово"), {}, QStyle::SP_DialogOkButton);
    QToolButton* cancel =
        BottomButton(QStringLiteral("CancelBtn"), QStringLiteral("Отмена"), {}, QStyle::SP_DialogCancelButton);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    connect(ok, &QToolButton::clicked, this, &TEditCTPSARZForm::OkBtnClick);
    connect(cancel, &QToolButton::clicked, this, &TEditCTPSARZForm::CancelBtnClick);
}

void TEditCTPSARZForm::FillSARZ()
{
    SARZCB->clear();
    TClientDataSet& list = *RequireDataModule()->cdsSpisok;
    list.Close();
    PassportCalls::SarzDevices();
    list.Open();
    // The device id travels as item data beside its caption; SetSARZ and DeviceId rely on it.
    for (list.First(); !list.Eof(); list.Next())
        SARZCB->addItem(list.FieldByName(QStringLiteral("Caption"))->AsString(),
            list.FieldByName(QStringLiteral("Id"))->AsInteger());
    // Qt makes the first item added to an empty list current, so the choice is cleared again.
    SARZCB->setCurrentIndex(-1);
}

// An id that is not in the list changes nothing, and OK then asks for a device.
void TEditCTPSARZForm::SetSARZ(int id)
{
    const int at = SARZCB->findData(id);
    if (at >= 0)
        SARZCB->setCurrentIndex(at);
}

int TEditCTPSARZForm::DeviceId() const
{
    return SARZCB->currentIndex() < 0 ? -1 : SARZCB->currentData().toInt();
}

int TEditCTPSARZForm::Count() const
{
    // Text that is no number would give 0 here, but OkBtnClick refuses it first.
    return KolEdit->text().trimmed().toInt();
}

void TEditCTPSARZForm::OkBtnClick()
{
    if (SARZCB->currentIndex() < 0)
        return ShowMessageBox(QStringLiteral("Не указано САРЗ!"), this);
    if (PlaceCB->currentIndex() < 0)
        return ShowMessageBox(QStringLiteral("Не выбрано место установки!"), this);
    bool ok = false;
    // Trimmed as in Count, so " 5 " passes, while "1.5" and an empty text are refused.
    KolEdit->text().trimmed().toInt(&ok);
    if (!ok)
        return ShowMessageBox(QStringLiteral("Некорректные данные!"), this);
    done(mrYes);
}

void TEditCTPSARZForm::CancelBtnClick()
{
    done(mrCancel);
}

void TEditCTPSARZForm::keyPressEvent(QKeyEvent* e)
{
    // Keys that PassportDialogKey does not handle go on to QDialog.
    if (!PassportDialogKey(
            e, [this] { OkBtnClick(); }, [this] { CancelBtnClick(); }))
        QDialog::keyPressEvent(e);
}
