/*
 * Edits one accident row of the shared data set cdsPotrSystem, which the caller opens and puts
 * into edit state before ShowRecord runs. The constructor builds the widgets and collects the text
 * and number ones with their field names in fBound; ShowRecord hands those pairs to the binder and
 * copies dates and kinds by hand. OkBtnClick writes dates and kinds back, posts and applies;
 * CancelBtnClick drops the edit. Ctrl+Enter and Esc go through the same two methods.
 */
#include "accidents/UchDamEditForm.h"

#include "platform/bind/FieldBinder.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/DateField.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ScreenFit.h"
#include "shell/ClientDataModul.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QComboBox* Kinds(QWidget* parent, const char* name, const QStringList& items)
{
    auto* cb = new QComboBox(parent);
    cb->setObjectName(QString::fromLatin1(name));
    cb->addItems(items);
    // addItems makes the first entry current in an empty box, so the choice is cleared again;
    // otherwise a new record would start as "авария" unasked.
    cb->setCurrentIndex(-1);
    return cb;
}

} // namespace

TUchDamEditForm::TUchDamEditForm(QWidget* parent) : QDialog(parent), fBinder(std::make_unique<TFieldBinder>())
{
    setObjectName(QStringLiteral("UchDamEditForm"));
    setWindowTitle(QStringLiteral("Аварии на участке - Редактирование"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
        Qt::WindowCloseButtonHint);
    auto* v = new QVBoxLayout(this);
    // The fields scroll on a screen too low for them; the buttons stay in view.
    auto* fields = new QWidget;
    auto* fv = new QVBoxLayout(fields);
    fv->setContentsMargins(0, 0, 0, 0);
    auto* form = new QFormLayout;
    const auto memo = [&](const char* field, const char* label) {
        auto* m = new QPlainTextEdit(this);
        m->setObjectName(QString::fromLatin1(field));
        m->setMaximumHeight(60);
        form->addRow(QString::fromUtf8(label), m);
        fBound.append({m, QString::fromLatin1(field)});
    };
    const auto number = [&](QFormLayout* to, QWidget* parent, const char* field, const char* label) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(QString::fromLatin1(field));
        to->addRow(QString::fromUtf8(label), e);
        fBound.append({e, QString::fromLatin1(field)});
    };
    memo("Adres", "Подробный адрес места раскопок, адрес абонента");
    memo("Prichina", "Причина и характер аварии, способ устранения");
    memo("Opisanie", "Подробное описание ремонтируемых трубопроводов");
    memo("Prim", "Примечание");
    DateBeginPic =
        MomentField(this, "DateBeginPic", QStringLiteral("Дата оформления авар. ордера"), QDateTime::currentDateTime());
    DateEndPic = MomentField(this, "DateEndPic", QStringLiteral("Дата ликвидации"), QDateTime::currentDateTime());
    form->addRow(DateBeginPic->accessibleName(), DateBeginPic);
    form->addRow(DateEndPic->accessibleName(), DateEndPic);
    number(form, this, "Dlina", "Длина замененного участка, м");
    number(form, this, "HoursR", "Продолжительность работы на повреждении, ч");
    number(form, this, "PoteriR", "Оценка потерь (Р), ГКал");
    number(form, this, "PoteriT", "Оценка потерь (T), ГКал");
    number(form, this, "Temp", "Температура наружного воздуха, °С");
    HarakterCB = Kinds(this, "HarakterCB", {QStringLiteral("авария"), QStringLiteral("технический отказ")});
    VidCB = Kinds(this, "VidCB", {QStringLiteral("отопление"), QStringLiteral("ГВС")});
    SposobCB = Kinds(this, "SposobCB", {QStringLiteral("хоз. способ"), QStringLiteral("подряд")});
    form->addRow(QStringLiteral("Характер нарушения"), HarakterCB);
    form->addRow(QStringLiteral("Вид отключения"), VidCB);
    form->addRow(QStringLiteral("Способ выполнения работ"), SposobCB);
    // Adding the layout to one installed on fields also moves its widgets, created with the dialog
    // as parent, into fields; without that they would not scroll.
    fv->addLayout(form);
    auto* group = new QGroupBox(QStringLiteral("Отключено потребителей"), fields);
    auto* g = new QFormLayout(group);
    number(g, group, "Potr1", "1-й категории");
    number(g, group, "Potr2", "2-й категории");
    number(g, group, "Potr3", "3-й категории");
    number(g, group, "People", "жителей");
    fv->addWidget(group);
    v->addWidget(new TContentScrollArea(fields, this), 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    for (QPushButton* b : {OkBtn, CancelBtn}) {
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a line edit
        // would then press one.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, &TUchDamEditForm::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TUchDamEditForm::CancelBtnClick);
}

// Defined here, where TFieldBinder is a complete type: the unique_ptr could not delete it from the
// header's forward declaration.
TUchDamEditForm::~TUchDamEditForm() = default;

void TUchDamEditForm::ShowRecord()
{
    TClientDataSet* ds = RequireDataModule()->cdsPotrSystem;
    for (const auto& [widget, field] : fBound) {
        // The widget's type picks the binding: the memo "Adres" is bound as Text, the line edit
        // "Dlina" as Number.
        const bool text = qobject_cast<QPlainTextEdit*>(widget) != nullptr;
        fBinder->Bind({widget, ds, field, text ? TBindKind::Text : TBindKind::Number});
    }
    const auto field = [ds](const char* name) { return ds->FieldByName(QString::fromLatin1(name)); };
    // A new record gets one and the same moment in both fields and both boxes; the return leaves
    // the kind boxes at the -1 set by Kinds.
    if (Tag == 10) {
        const QDateTime now = QDateTime::currentDateTime();
        field("Data")->SetAsDateTime(now);
        field("DateEnd")->SetAsDateTime(now);
        DateBeginPic->SetDateTime(now);
        DateEndPic->SetDateTime(now);
        return;
    }
    DateBeginPic->SetDateTime(field("Data")->AsDateTime().toLocalTime());
    DateEndPic->SetDateTime(field("DateEnd")->AsDateTime().toLocalTime());
    // The kinds are stored as list positions, for Harakter 0 is "авария" and 1 "технический
    // отказ", so reordering the items in the constructor would change the meaning of stored
    // records.
    HarakterCB->setCurrentIndex(field("Harakter")->AsInteger());
    VidCB->setCurrentIndex(field("Vid")->AsInteger());
    SposobCB->setCurrentIndex(field("Sposob")->AsInteger());
}

void TUchDamEditForm::OkBtnClick()
{
    if (!AllDatesTyped({DateBeginPic, DateEndPic}, this))
        return;
    TClientDataSet* ds = RequireDataModule()->cdsPotrSystem;
    const auto field = [ds](const char* name) { return ds->FieldByName(QString::fromLatin1(name)); };
    try {
        QDateTime begin;
        QDateTime end;
        DateBeginPic->TypedDateTime(begin);
        DateEndPic->TypedDateTime(end);
        field("Data")->SetAsDateTime(begin);
        field("DateEnd")->SetAsDateTime(end);
        // A box left without a choice puts -1 into its field, which ShowRecord shows as no choice
        // again.
        field("Harakter")->SetAsInteger(HarakterCB->currentIndex());
        field("Vid")->SetAsInteger(VidCB->currentIndex());
        field("Sposob")->SetAsInteger(SposobCB->currentIndex());
        ds->Post();
        if (ds->ApplyUpdates(-1) == 0) {
            accept();
            return;
        }
    } catch (const std::exception&) {
        // reported as a failed write below
    }
    ShowMessageBox(QStringLiteral("Проблемы при записи данных по аварии!"), this);
    // The failed attempt may have got past Post, so the row is put back into edit state for the
    // next try or for cancelling.
    if (ds->Active())
        ds->Edit();
}

void TUchDamEditForm::CancelBtnClick()
{
    TClientDataSet* ds = RequireDataModule()->cdsPotrSystem;
    if (ds->Active()) {
        // Cancel ends the edit of the row; CancelUpdates also drops a change that was posted but
        // not applied, as after a failed OkBtnClick.
        ds->Cancel();
        ds->CancelUpdates();
    }
    reject();
}

void TUchDamEditForm::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the number pad carries KeypadModifier, so Ctrl with that key arrives as Ctrl+Keypad
    // and would fail the exact comparison below without this mask.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && mods == Qt::ControlModifier) {
        OkBtnClick();
        return;
    }
    // Esc is caught before QDialog sees it: the base class would call reject directly and leave
    // the row's edit standing.
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        CancelBtnClick();
        return;
    }
    if (enter)
        return; // no plain Enter closes the record unsaved or saved
    QDialog::keyPressEvent(event);
}
