/*
 * Builds a small modal editor for a name, a colour and a remark, and turns its buttons and keys
 * into a dialog result. The edits are public for the caller to fill and read, while the colour
 * passes through SetColor, which keeps the stored value and the painted swatch in step. Accepting
 * ends with 1 and rejecting with 2, so a caller shouldn't test for QDialog::Rejected, which is 0.
 */
#include "passports/elements/EditNaznForm.h"

#include "platform/ui/Dialogs.h"

#include <QColorDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TEditNaznForm::TEditNaznForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TEditNaznForm"));
    setWindowTitle(QStringLiteral("Список назначений - Редактирование"));
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    CapEdit = new QLineEdit;
    CapEdit->setObjectName(QStringLiteral("CapEdit"));
    CapEdit->setMinimumWidth(280);
    fSwatch = new QToolButton;
    fSwatch->setObjectName(QStringLiteral("ColShape"));
    fSwatch->setFixedSize(40, 20);
    connect(fSwatch, &QToolButton::clicked, this, &TEditNaznForm::PickColor);
    PrimEdit = new QLineEdit;
    PrimEdit->setObjectName(QStringLiteral("PrimEdit"));
    form->addRow(QStringLiteral("Наименование"), CapEdit);
    form->addRow(QStringLiteral("Цвет"), fSwatch);
    form->addRow(QStringLiteral("Примечание"), PrimEdit);
    v->addLayout(form);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("Готово"));
    ok->setObjectName(QStringLiteral("OkBtn"));
    // An auto-default button would be pressed by a plain Enter in an edit.
    ok->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"));
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TEditNaznForm::accept);
    connect(cancel, &QPushButton::clicked, this, &TEditNaznForm::reject);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    // Paints the initial white; the swatch must exist by now, as SetColor writes to it.
    SetColor(fColor);
}

void TEditNaznForm::SetColor(const QColor& c)
{
    fColor = c;
    // name() gives the colour as #rrggbb, so white becomes #ffffff and any transparency is left
    // out of the swatch.
    fSwatch->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;").arg(c.name()));
}

void TEditNaznForm::PickColor()
{
    QColorDialog dlg(fColor, this);
    dlg.setObjectName(QStringLiteral("ColorDlg"));
    // Cancelling the colour dialog leaves the old colour and swatch as they were.
    if (ExecModal(dlg, dlg.windowTitle()) == QDialog::Accepted)
        SetColor(dlg.selectedColor());
}

void TEditNaznForm::keyPressEvent(QKeyEvent* e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Enter on the numeric keypad carries KeypadModifier; with it masked out, Ctrl plus either
    // Enter key equals ControlModifier exactly. Ctrl+Shift+Enter doesn't match and is swallowed
    // further down.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (enter && mods == Qt::ControlModifier) {
        accept();
        return;
    }
    if (e->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        reject();
        return;
    }
    // Enter alone does not close the editor.
    if (enter)
        return;
    QDialog::keyPressEvent(e);
}
