/*
 * Collects label and edit pairs and turns what is typed into a list of numbers. A derived
 * constructor calls Add for its values in their listing order, then Finish, which puts the buttons
 * below the form. The accepting button runs FixBtnClick, which parses the edits that are not
 * hidden and stores the result for Values. Hiding an edit therefore shortens that list.
 */
#include "losses/PoteriRowForm.h"

#include "losses/LossesUi.h"
#include "platform/ui/Dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TPoteriRowForm::TPoteriRowForm(QWidget* owner, const QString& name, const QString& title) : QDialog(owner)
{
    setObjectName(name);
    setWindowTitle(title);
    auto* root = new QVBoxLayout(this);
    fForm = new QFormLayout;
    root->addLayout(fForm);
}

QLineEdit* TPoteriRowForm::Add(const QString& name, const QString& caption)
{
    auto* e = new QLineEdit(QStringLiteral("0"), this);
    e->setObjectName(name);
    auto* l = new QLabel(caption, this);
    l->setBuddy(e);
    l->setWordWrap(true);
    fForm->addRow(l, e);
    // Edits and labels grow together, so the same index finds both; LabelOf relies on it.
    fEdits << e;
    fLabels << l;
    return e;
}

void TPoteriRowForm::Finish()
{
    // The cast holds because the constructor installs a QVBoxLayout as the dialog's layout.
    AddFixCancelButtons(this, static_cast<QVBoxLayout*>(layout()), [this] { FixBtnClick(); });
}

QList<QLineEdit*> TPoteriRowForm::Edits() const
{
    QList<QLineEdit*> r;
    // isHidden is true only for an edit hidden explicitly, so this also works before the dialog is
    // shown, when isVisible would be false for all.
    for (QLineEdit* e : fEdits)
        if (!e->isHidden())
            r << e;
    return r;
}

QLabel* TPoteriRowForm::LabelOf(QLineEdit* e) const
{
    const qsizetype i = fEdits.indexOf(e);
    return i < 0 ? nullptr : fLabels[i];
}

void TPoteriRowForm::FixBtnClick()
{
    QList<double> values;
    for (QLineEdit* e : Edits()) {
        double v = 0;
        if (!ReadBoxNumber(e->text(), v)) {
            ShowMessageBox(QStringLiteral("Значение \"%1\" должно быть числом!").arg(LabelOf(e)->text()), this);
            e->setFocus();
            return;
        }
        values << v;
    }
    // Stored only once every edit has parsed; a refused value leaves the earlier list untouched.
    fValues = values;
    done(mrYes);
}

TOdnoPoteriForm::TOdnoPoteriForm(QWidget* owner)
    : TPoteriRowForm(owner, QStringLiteral("OdnoPoteriForm"), QStringLiteral("Надзем. прокладка - Теплопотери"))
{
    DiamEdit = Add(QStringLiteral("DiamEdit"), QStringLiteral("Диаметр трубопровода, мм"));
    VnDiamEdit = Add(QStringLiteral("VnDiamEdit"), QStringLiteral("Внутренний диаметр, мм"));
    TemperEdit = Add(QStringLiteral("TemperEdit"), QStringLiteral("Температура теплоносителя"));
    PoteriEdit = Add(QStringLiteral("PoteriEdit"), QStringLiteral("Тепловые потери, ккал/м*ч"));
    Finish();
}

TDvuPoteriForm::TDvuPoteriForm(QWidget* owner)
    : TPoteriRowForm(owner, QStringLiteral("DvuPoteriForm"), QStringLiteral("Канальная прокладка - Теплопотери"))
{
    DiamEdit = Add(QStringLiteral("DiamEdit"), QStringLiteral("Диаметр трубопровода, мм"));
    VnDiamEdit = Add(QStringLiteral("VnDiamEdit"), QStringLiteral("Внутренний диаметр, мм"));
    TemperPEdit = Add(QStringLiteral("TemperPEdit"), QStringLiteral("Температура в под. магистрали, °С"));
    PoteriPEdit =
        Add(QStringLiteral("PoteriPEdit"), QStringLiteral("Тепловые потери от подающей магистрали, ккал/м*ч"));
    TemperOEdit = Add(QStringLiteral("TemperOEdit"), QStringLiteral("Температура в обр. магистрали, °С"));
    PoteriOEdit =
        Add(QStringLiteral("PoteriOEdit"), QStringLiteral("Тепловые потери от обратной магистрали, ккал/м*ч"));
    Finish();
}

void TDvuPoteriForm::SetSummed()
{
    // Edits now yields five values: both diameters, supply temperature, summed loss, return
    // temperature.
    fSummed = true;
    LabelOf(PoteriPEdit)->setText(QStringLiteral("Суммарные тепловые потери, ккал/м*ч"));
    LabelOf(PoteriOEdit)->hide();
    PoteriOEdit->hide();
}
