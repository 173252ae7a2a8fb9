/*
 * Edits the note and the access of the record current in Dm->cdsSpisok, which must be active
 * before the dialog is constructed, or the note is not bound. The note reaches the "Prim" field
 * through fBinder, while the access goes by hand: the first showing loads it into the combo box
 * and OkBtnClick stores it. Both buttons then only close with a result; posting or cancelling the
 * record is left to the opener.
 */
#include "losses/EditUslForm.h"

#include "losses/Conditions.h"
#include "losses/LossesUi.h"
#include "platform/bind/FieldBinder.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TEditUslForm::TEditUslForm(QWidget* parent) : QDialog(parent), fBinder(std::make_unique<TFieldBinder>())
{
    setObjectName(QStringLiteral("EditUslForm"));
    setWindowTitle(QStringLiteral("Информация по условию"));
    resize(420, 300);
    auto* v = new QVBoxLayout(this);
    auto label = [&](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        v->addWidget(l);
        v->addWidget(buddy);
    };
    CapMemo = new QPlainTextEdit(this);
    CapMemo->setObjectName(QStringLiteral("CapMemo"));
    CapMemo->setMaximumHeight(50);
    SetBoxReadOnly(CapMemo, true);
    label(QStringLiteral("Наименование условия:"), CapMemo);
    AccessCB = new QComboBox(this);
    AccessCB->setObjectName(QStringLiteral("AccessCB"));
    AccessCB->addItems(AccessTexts());
    label(QStringLiteral("Доступ:"), AccessCB);
    PrimMemo = new QPlainTextEdit(this);
    PrimMemo->setObjectName(QStringLiteral("PrimMemo"));
    label(QStringLiteral("Примечание"), PrimMemo);
    AddCancelOkRow(v, this, CancelBtn, OkBtn);
    if (Dm && Dm->cdsSpisok->Active())
        fBinder->Bind({PrimMemo, Dm->cdsSpisok, QStringLiteral("Prim"), TBindKind::Text});
    connect(OkBtn, &QPushButton::clicked, this, &TEditUslForm::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // On a 1920x1080 screen at the origin, centre 959,539 less the dialog's own 209,149 puts its
    // corner at 750,390.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
}

// Defaulted here because deleting fBinder needs the complete TFieldBinder, which the header only
// declares.
TEditUslForm::~TEditUslForm() = default;

void TEditUslForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (fShown)
        return;
    fShown = true;
    if (Dm && Dm->cdsSpisok->Active())
        AccessCB->setCurrentIndex(Dm->cdsSpisok->FieldByName(QStringLiteral("Access"))->AsInteger());
}

void TEditUslForm::OkBtnClick()
{
    // The list index itself is the stored value, so the order of AccessTexts() must match the
    // numbers kept in "Access".
    if (Dm && Dm->cdsSpisok->Active())
        Dm->cdsSpisok->FieldByName(QStringLiteral("Access"))->SetAsInteger(AccessCB->currentIndex());
    done(mrOk);
}

void TEditUslForm::keyPressEvent(QKeyEvent* event)
{
    if (!DialogKey(
            event, [this] { OkBtnClick(); }, [this] { done(mrCancel); }))
        QDialog::keyPressEvent(event);
}
