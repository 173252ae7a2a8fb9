/*
 * Builds and runs the dialog for a contour's name, layer and access scope. The caller fills the
 * layer list first, then selects the layer and scope, and after acceptance reads the widgets back
 * through Layer, AccessScope and the caption edit; nothing is stored here. Both the "Готово"
 * button and Ctrl+Enter go through OkBtnClick, so its checks cannot be bypassed from the keyboard.
 */
#include "scheme/view/KonEditForm.h"

#include "platform/ui/Dialogs.h"
#include "shell/Layers.h"
#include "shell/RequestForm.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TKonEditForm::TKonEditForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("KonEditForm"));
    setWindowTitle(QStringLiteral("Контур"));
    CaptionEdit = new QLineEdit(this);
    CaptionEdit->setObjectName(QStringLiteral("CaptionEdit"));
    KontLayerCB = new QComboBox(this);
    KontLayerCB->setObjectName(QStringLiteral("KontLayerCB"));
    ForThisRoleCBox = new QGroupBox(QStringLiteral("Доступ"), this);
    ForThisRoleCBox->setObjectName(QStringLiteral("ForThisRoleCBox"));
    ForThisRoleGroup = new QButtonGroup(this);
    auto* roles = new QVBoxLayout(ForThisRoleCBox);
    int index = 0;
    // The order of these texts fixes the button ids 0, 1 and 2, which are the very values
    // AccessScope returns and SetAccessScope takes. Reordering them changes the meaning of a
    // scope.
    for (const QString& text :
        {QStringLiteral("Текущая роль"), QStringLiteral("Роли текущей вложенности"), QStringLiteral("Все роли")}) {
        auto* b = new QRadioButton(text, ForThisRoleCBox);
        ForThisRoleGroup->addButton(b, index++);
        roles->addWidget(b);
    }
    ForThisRoleGroup->button(0)->setChecked(true);
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setToolTip(QStringLiteral("Закрыть форму с сохранением изменений"));
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setToolTip(QStringLiteral("Закрыть не сохраняя изменения"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // one of them.
    OkBtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Наименование"), CaptionEdit);
    fields->addRow(QStringLiteral("Слой"), KontLayerCB);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(ForThisRoleCBox);
    layout->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, &TKonEditForm::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TKonEditForm::FillLayers()
{
    FillLayers(ReadLayerCaptions());
}

// Each item carries its layer id as data, with 0 for "Не задан". Refilling drops the earlier
// choice, so SetLayer has to come after this.
void TKonEditForm::FillLayers(const QList<QPair<int, QString>>& layers)
{
    KontLayerCB->clear();
    KontLayerCB->addItem(QStringLiteral("Не задан"), 0);
    for (const auto& [id, caption] : layers)
        KontLayerCB->addItem(caption, id);
    KontLayerCB->setCurrentIndex(0);
}

void TKonEditForm::SetLayer(int layerId)
{
    // The search goes by the stored id, not the position. An id missing from the list leaves the
    // current selection unchanged.
    const int i = KontLayerCB->findData(layerId);
    if (i >= 0)
        KontLayerCB->setCurrentIndex(i);
}

int TKonEditForm::Layer() const
{
    // With an empty list the data is invalid and converts to 0, the same as "Не задан".
    return KontLayerCB->currentData().toInt();
}

int TKonEditForm::AccessScope() const
{
    // checkedId is -1 when no button is checked; that counts as scope 0, the current role.
    return std::max(0, ForThisRoleGroup->checkedId());
}

void TKonEditForm::SetAccessScope(int scope)
{
    // Ids other than 0 to 2 have no button, and the present choice stays.
    if (QAbstractButton* b = ForThisRoleGroup->button(scope))
        b->setChecked(true);
}

void TKonEditForm::OkBtnClick()
{
    // A name of blanks only counts as missing; the trimming is for this test and does not alter
    // the edit's text.
    if (CaptionEdit->text().trimmed().isEmpty()) {
        ShowMessageBox(QStringLiteral("Не задано наименование контура!"), this);
        return;
    }
    // Scopes 1 and 2 reach other roles and need a confirmation; a refusal leaves the dialog open
    // with its entries intact.
    if (AccessScope() > 0 && !Request(QStringLiteral("Данный контур будет доступен другим ролям!Продолжить?")))
        return;
    accept();
}

void TKonEditForm::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The modifiers must be exactly Ctrl: Ctrl+Shift+Enter does not accept and is swallowed
    // further down.
    if (enter && event->modifiers() == Qt::ControlModifier) {
        OkBtnClick();
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        reject();
        return;
    }
    // A plain Enter does not close the dialog: only "Готово" or Ctrl+Enter does.
    if (enter)
        return;
    QDialog::keyPressEvent(event);
}
