/*
 * Builds the dialog for a heat-loss table's properties and checks them before it closes with
 * mrYes. The combo boxes steer other controls: the laying type sets the caption of the temperature
 * field, while the table and loss types decide whether the coefficient can be edited. The same
 * handlers run at construction, at each showing by the program and on a change by the user, so the
 * controls agree with values filled in beforehand. FixBtnClick stores nothing itself; the values
 * stay in the controls.
 */
#include "losses/EditPotTable.h"

#include "losses/LossesUi.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The edit belongs to the parent given here; a layout that takes it in later may move it to
// another one, as Range does with its group box.
QLineEdit* Edit(QWidget* parent, const QString& name, const QString& text = {})
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    return e;
}

QComboBox* Combo(QWidget* parent, const QString& name, const QStringList& items)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(items);
    return c;
}

// A group of two edits "с :" and "по :".
QGroupBox* Range(QWidget* parent, const QString& caption, QLineEdit* from, QLineEdit* to)
{
    auto* g = new QGroupBox(caption, parent);
    auto* l = new QFormLayout(g);
    l->addRow(QStringLiteral("с :"), from);
    l->addRow(QStringLiteral("по :"), to);
    return g;
}

} // namespace

const QStringList& TEditPotTable::LayingCaptions()
{
    // Built once and shared. The position is the combo's index, and ProklTipCBChange relies on the
    // first two being the ones laid in the ground.
    static const QStringList captions = {QStringLiteral("Канальная"), QStringLiteral("Бесканальная"),
        QStringLiteral("Воздушная"), QStringLiteral("Помещение"), QStringLiteral("Тоннель")};
    return captions;
}

TEditPotTable::TEditPotTable(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("EditPotTable"));
    setWindowTitle(QStringLiteral("Таблица тепловых потерь"));
    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    NameEdit = Edit(this, QStringLiteral("NameEdit"));
    form->addRow(QStringLiteral("Наименование:"), NameEdit);
    ProklTipCB = Combo(this, QStringLiteral("ProklTipCB"), LayingCaptions());
    // Starts with no laying type chosen, where the combo would otherwise show the first one.
    ProklTipCB->setCurrentIndex(-1);
    form->addRow(QStringLiteral("Тип прокладки:"), ProklTipCB);
    root->addLayout(form);
    FPeriodEdit = Edit(this, QStringLiteral("FPeriodEdit"));
    LPeriodEdit = Edit(this, QStringLiteral("LPeriodEdit"));
    ChasovMinEdit = Edit(this, QStringLiteral("ChasovMinEdit"));
    ChasovMaxEdit = Edit(this, QStringLiteral("ChasovMaxEdit"));
    auto* ranges = new QHBoxLayout;
    ranges->addWidget(Range(this, QStringLiteral("Период закладки"), FPeriodEdit, LPeriodEdit));
    ranges->addWidget(Range(this, QStringLiteral("Период работы системы, час"), ChasovMinEdit, ChasovMaxEdit));
    root->addLayout(ranges);
    auto* rest = new QFormLayout;
    OkrTempEdit = Edit(this, QStringLiteral("OkrTempEdit"), QStringLiteral("0"));
    OkrTempLabel = new QLabel(this);
    OkrTempLabel->setObjectName(QStringLiteral("OkrTempLabel"));
    OkrTempLabel->setBuddy(OkrTempEdit);
    rest->addRow(OkrTempLabel, OkrTempEdit);
    DopInfoEdit = Edit(this, QStringLiteral("DopInfoEdit"));
    rest->addRow(QStringLiteral("Доп. инфо:"), DopInfoEdit);
    TipTemperCB = Combo(this, QStringLiteral("TipTemperCB"),
        {QStringLiteral("Среднегод. темп. теплонос-я"), QStringLiteral("Среднегод. разница теплонос-я и среды")});
    rest->addRow(QStringLiteral("Тип темп-ры:"), TipTemperCB);
    TipTableCB =
        Combo(this, QStringLiteral("TipTableCB"), {QStringLiteral("Однотрубная"), QStringLiteral("Двухтрубная")});
    TipTableCB->setCurrentIndex(1);
    rest->addRow(QStringLiteral("Тип таблицы:"), TipTableCB);
    TipPoteriCB =
        Combo(this, QStringLiteral("TipPoteriCB"), {QStringLiteral("Суммарные"), QStringLiteral("Разделенные")});
    rest->addRow(QStringLiteral("Тип потерь:"), TipPoteriCB);
    KoefEdit = Edit(this, QStringLiteral("KoefEdit"), QStringLiteral("0"));
    rest->addRow(QStringLiteral("Разделительный коэффициент:"), KoefEdit);
    root->addLayout(rest);
    AddFixCancelButtons(this, root, [this] { FixBtnClick(); });
    connect(ProklTipCB, &QComboBox::currentIndexChanged, this, &TEditPotTable::ProklTipCBChange);
    connect(TipPoteriCB, &QComboBox::currentIndexChanged, this, &TEditPotTable::KindsChanged);
    connect(TipTableCB, &QComboBox::currentIndexChanged, this, &TEditPotTable::KindsChanged);
    // The signals are connected after the starting indices are set, so both handlers are called by
    // hand: the first gives OkrTempLabel its text, the second sets which controls are enabled.
    ProklTipCBChange();
    KindsChanged();
}

void TEditPotTable::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A restore by the window system leaves the fields alone.
    if (e->spontaneous())
        return;
    // An empty coefficient becomes "0", so that a field left blank does not stop FixBtnClick with
    // the number message.
    if (KoefEdit->text().isEmpty())
        KoefEdit->setText(QStringLiteral("0"));
    KindsChanged();
    ProklTipCBChange();
}

void TEditPotTable::ProklTipCBChange()
{
    // Indices 0 and 1 ask for the ground temperature, 2 to 4 for the air temperature. With nothing
    // chosen the index is -1, which shows the ground caption as well.
    OkrTempLabel->setText(ProklTipCB->currentIndex() < 2 ? QStringLiteral("Температура грунта, °С:")
                                                         : QStringLiteral("Температура воздуха, °С:"));
}

void TEditPotTable::KindsChanged()
{
    // A one-pipe table has separate losses only: its one pipe's loss is never a sum.
    const bool onePipe = TipTableCB->currentIndex() == 0;
    // Setting the index calls this method again through the signal; the inner call finds index 1
    // already there and stops, so it nests once.
    if (onePipe && TipPoteriCB->currentIndex() != 1)
        TipPoteriCB->setCurrentIndex(1);
    TipPoteriCB->setEnabled(!onePipe);
    // The coefficient is open for summed losses (index 0) alone. A one-pipe table was moved to
    // index 1 above, so it ends with both the loss type and the coefficient disabled. Going back
    // to two pipes frees the loss type but leaves it at 1 until the user changes it.
    KoefEdit->setEnabled(TipPoteriCB->currentIndex() == 0);
}

void TEditPotTable::FixBtnClick()
{
    bool lastOk = false;
    bool firstOk = false;
    // Outer spaces are allowed; an empty text or one such as "1990 г" fails the conversion.
    const int last = LPeriodEdit->text().trimmed().toInt(&lastOk);
    const int first = FPeriodEdit->text().trimmed().toInt(&firstOk);
    if (!lastOk || !firstOk) {
        ShowMessageBox(QStringLiteral("Не коректные значения годов!"), this);
        return;
    }
    // Equal years are refused too: 1990 to 1990 fails, 1989 to 1990 passes.
    if (first >= last) {
        ShowMessageBox(QStringLiteral("Год конца периода должен быть больше года начала!"), this);
        return;
    }
    double koef = 0;
    // Read only to check the text; the number itself is dropped. The check also runs when the
    // field is disabled.
    if (!ReadBoxNumber(KoefEdit->text(), koef)) {
        ShowMessageBox(QStringLiteral("Разделительный коэффициент должен быть числом!"), this);
        return;
    }
    done(mrYes);
}
