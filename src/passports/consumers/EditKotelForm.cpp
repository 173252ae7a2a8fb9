/*
 * Builds the boiler dialog over the single record held in cdsSpisok and sends that record to the
 * server on OK. The constructor binds the editors to the fields of the set, so the caller has to
 * open the set before it creates the dialog. The kind list is the exception: the caller sets its
 * index, and OkBtnClick copies it into the record. CancelOkRow is a free function, and the pump
 * group window builds its bottom row with it as well.
 */
#include "passports/consumers/EditKotelForm.h"

#include "passports/engine/PassportForm.h"
#include "platform/bind/FieldBinder.h"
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

namespace {

TClientDataSet& Record()
{
    return *RequireDataModule()->cdsSpisok;
}

} // namespace

TEditKotelForm::TEditKotelForm(QWidget* parent) : QDialog(parent), fBinder(std::make_unique<TFieldBinder>())
{
    setObjectName(QStringLiteral("EditKotelForm"));
    setWindowTitle(QStringLiteral("Котел - Редактирование"));
    // CustomizeWindowHint with only the title hint gives a title bar without a close button, so
    // the window is left through its buttons or keys.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    root->addLayout(form);
    TClientDataSet& ds = Record();
    // Ties a widget to a field only when the set is open and has that field; otherwise the editor
    // is still shown but stays unbound.
    auto bind = [&](QWidget* w, const char* field, TBindKind kind) {
        if (!ds.Active() || !ds.FindField(QString::fromLatin1(field)))
            return;
        TBinding b;
        b.Widget = w;
        b.DataSet = &ds;
        b.Field = QString::fromLatin1(field);
        b.Kind = kind;
        fBinder->Bind(b);
    };
    auto edit = [&](const char* name, const QString& caption, const char* field, bool number = false) {
        auto* e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        e->setMinimumWidth(220);
        form->addRow(caption, e);
        bind(e, field, number ? TBindKind::Number : TBindKind::Text);
    };
    edit("DBEdit45", QStringLiteral("Станционный №"), "StanNum");
    edit("DBEdit46", QStringLiteral("Марка"), "Marka");
    // The kind has no binding. Its item order is the stored number: "паровой" is the third item,
    // so choosing it writes 2 to Tip.
    TipCBox = new QComboBox;
    TipCBox->setObjectName(QStringLiteral("TipCBox"));
    TipCBox->addItems({QStringLiteral("???"), QStringLiteral("водогрейный"), QStringLiteral("паровой")});
    form->addRow(QStringLiteral("Тип"), TipCBox);
    edit("DBEdit47", QStringLiteral("Регистрационный №"), "RegNum");
    edit("DBEdit48", QStringLiteral("Заводской №"), "ZavNum");
    edit("DBEdit1", QStringLiteral("Дата изг."), "DataIzg");
    edit("DBEdit50", QStringLiteral("Дата Н.В.О."), "DataNVO");
    edit("DBEdit51", QStringLiteral("Дата Г.И."), "DataGI");
    edit("DBEdit52", QStringLiteral("Дата послед. кап. ремонта"), "DataRem");
    auto* memo = new QPlainTextEdit;
    memo->setObjectName(QStringLiteral("DBMemo4"));
    memo->setFixedHeight(70);
    form->addRow(QStringLiteral("Краткая характеристика ремонта"), memo);
    bind(memo, "RemInfo", TBindKind::Text);
    edit("DBEdit53", QStringLiteral("Произв. по паспорту, Гкал/ч"), "Proizv", true);

    root->addLayout(CancelOkRow(
        this, [this] { OkBtnClick(); }, [this] { CancelBtnClick(); }));
}

// Defined here, where TFieldBinder is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
TEditKotelForm::~TEditKotelForm() = default;

// The row comes back without a parent, and the caller must add it to a layout. The owner is the
// context of both connections, so they end when it is destroyed.
QHBoxLayout* CancelOkRow(QWidget* owner, const std::function<void()>& ok, const std::function<void()>& cancel)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QToolButton* cancelBtn = BottomButton(QStringLiteral("CancelBtn"), QStringLiteral("Отмена"),
        QStringLiteral("Отменить изменения и закрыть форму"), QStyle::SP_DialogCancelButton);
    QToolButton* okBtn = BottomButton(QStringLiteral("OkBtn"), QStringLiteral("Готово"),
        QStringLiteral("Запомнить изменения и закрыть форму"), QStyle::SP_DialogOkButton);
    buttons->addWidget(cancelBtn);
    buttons->addWidget(okBtn);
    QObject::connect(okBtn, &QToolButton::clicked, owner, ok);
    QObject::connect(cancelBtn, &QToolButton::clicked, owner, cancel);
    return buttons;
}

void TEditKotelForm::OkBtnClick()
{
    TClientDataSet& ds = Record();
    QString message;
    if (QWidget* bad = fBinder->Check(message)) {
        ShowMessageBox(message, this);
        bad->setFocus();
        return;
    }
    // After a refused write the record is already being edited, so Edit is called only from the
    // browse state.
    if (ds.State() == TDataSetState::dsBrowse)
        ds.Edit();
    ds.FieldByName(QStringLiteral("Tip"))->SetAsInteger(TipCBox->currentIndex());
    ds.Post();
    // The result is the number of refused records; zero closes the dialog with mrOk, which the
    // opener takes as the sign to refill its grid.
    if (ds.ApplyUpdates(-1) < 1) {
        done(mrOk);
        return;
    }
    ShowMessageBox(QStringLiteral("Проблемы с записью данных по котлу!"), this);
    // Post ended the edit, so the record is reopened for the user to correct it and press OK
    // again.
    ds.Edit();
}

void TEditKotelForm::CancelBtnClick()
{
    done(mrCancel);
}

void TEditKotelForm::keyPressEvent(QKeyEvent* e)
{
    if (!PassportDialogKey(
            e, [this] { OkBtnClick(); }, [this] { CancelBtnClick(); }))
        QDialog::keyPressEvent(e);
}
