/*
 * Runs a modal table calculator: the directory's rows come from the server through the cdsDop data
 * set, the user types a count per row, and the sum of count times coefficient is shown in the
 * total field. Changes to a name or coefficient go to the server at once, while counts live only
 * in the table. Writing a cell from code raises the same itemChanged signal as typing, so the
 * methods that fill or mark cells hold fLoading meanwhile and RowEdited ignores what arrives under
 * it. The list must be loaded before the form is shown, as RunSKMSCalc does.
 */
#include "passports/elements/SKMSCalcForm.h"

#include "passports/engine/PassportCalls.h"
#include "passports/engine/PassportForm.h"
#include "platform/bind/FieldBinder.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/RequestForm.h"

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>
#include <utility>

namespace {

// The order must match the header labels in the constructor, where the column count is given
// separately as 4.
enum TCol { ColDelete, ColCaption, ColKoef, ColCount };
const QColor kBad(255, 200, 200);

// A coefficient as typed, ',' or '.' alike.
bool ParseKoef(const QString& text, double& out)
{
    QVariant v;
    if (!TFieldBinder::ParseNumber(text.trimmed(), v) || v.isNull())
        return false;
    out = v.toDouble();
    return true;
}

QString GeneralText(double v)
{
    // Fifteen significant digits hide binary rounding: 3 * 0.1 is held as 0.30000000000000004 but
    // shown as 0.3, with the default locale's decimal separator.
    return QLocale().toString(v, 'g', 15);
}

} // namespace

TSKMSCalcForm::TSKMSCalcForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TSKMSCalcForm"));
    setWindowTitle(QStringLiteral("Калькулятор СКМС"));
    // Read once, before the table is built: the delete column, the new-record panel and the flags
    // of each row added later depend on it.
    fCanEdit = TPassportForm::Level(QStringLiteral("Dat_Uch_SKMS")) == 2;
    auto* v = new QVBoxLayout(this);
    fRows = new QTableWidget(0, 4);
    fRows->setObjectName(QStringLiteral("RecordsSB"));
    fRows->setHorizontalHeaderLabels(
        {QString(), QStringLiteral("Наименование"), QStringLiteral("Значение"), QStringLiteral("Количество")});
    fRows->verticalHeader()->hide();
    fRows->horizontalHeader()->setSectionResizeMode(ColCaption, QHeaderView::Stretch);
    // Hidden rather than left out, so the TCol indexes hold for both kinds of user.
    fRows->setColumnHidden(ColDelete, !fCanEdit);
    fRows->setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    fRows->setMinimumSize(460, 260);
    connect(fRows, &QTableWidget::itemChanged, this, &TSKMSCalcForm::RowEdited);
    connect(fRows, &QTableWidget::itemDoubleClicked, this, [this](QTableWidgetItem* it) { fOldText = it->text(); });
    // Remembers the cell's text before typing starts, for RowEdited to compare with and restore.
    // The double-click handler does the same for a cell that is already current. A null item, as
    // when the table is emptied, leaves the old text alone.
    connect(fRows, &QTableWidget::currentItemChanged, this, [this](QTableWidgetItem* it) {
        if (it)
            fOldText = it->text();
    });
    v->addWidget(fRows);

    fNewPanel = new QWidget;
    fNewPanel->setObjectName(QStringLiteral("NewRecordPanel"));
    auto* n = new QHBoxLayout(fNewPanel);
    n->setContentsMargins(0, 0, 0, 0);
    auto* add = new QToolButton;
    add->setObjectName(QStringLiteral("AddRecBtn"));
    add->setText(QStringLiteral("+"));
    add->setToolTip(QStringLiteral("Добавить новую запись"));
    connect(add, &QToolButton::clicked, this, &TSKMSCalcForm::AddRecBtnClick);
    fNewCap = new QLineEdit(QStringLiteral("Новая запись"));
    fNewCap->setObjectName(QStringLiteral("NewCapRecEdit"));
    fNewKoef = new QLineEdit(QStringLiteral("0"));
    fNewKoef->setObjectName(QStringLiteral("NewKoefRecEdit"));
    // The pattern also accepts unfinished input such as "-" or an empty field, so AddRecBtnClick
    // still has to parse the text.
    fNewKoef->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*[.,]?[0-9]*")), fNewKoef));
    n->addWidget(add);
    n->addWidget(fNewCap, 1);
    n->addWidget(fNewKoef);
    fNewPanel->setVisible(fCanEdit);
    v->addWidget(fNewPanel);

    auto* bottom = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Отмена"));
    cancel->setObjectName(QStringLiteral("SpeedButton1"));
    cancel->setToolTip(QStringLiteral("Отменить вычисления и закрыть форму"));
    // Push buttons in a QDialog are auto-default; without this, Enter in a line edit could press
    // one of them and close the form.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrNo); });
    auto* ok = new QPushButton(QStringLiteral("Готово"));
    ok->setObjectName(QStringLiteral("OkBtn"));
    ok->setToolTip(QStringLiteral("Записать полученный результат  в СКМС участка"));
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TSKMSCalcForm::OkBtnClick);
    fItog = new QLineEdit(QStringLiteral("0"));
    fItog->setObjectName(QStringLiteral("ItogEdit"));
    fItog->setReadOnly(true);
    bottom->addWidget(cancel);
    bottom->addStretch();
    bottom->addWidget(new QLabel(QStringLiteral("Итого:")));
    bottom->addWidget(fItog);
    bottom->addWidget(ok);
    v->addLayout(bottom);
}

int TSKMSCalcForm::RowOf(int id) const
{
    // Searches by the id kept in the caption cell, because row indexes shift when an earlier row
    // is removed. Every row must therefore have a caption item.
    for (int r = 0; r < fRows->rowCount(); ++r)
        if (fRows->item(r, ColCaption)->data(Qt::UserRole).toInt() == id)
            return r;
    return -1;
}

void TSKMSCalcForm::AddSKMSRow(int id, const QString& name, const QString& count, const QString& koef)
{
    // The former flag is put back at the end, not plain false, so a call from inside LoadSKMSList
    // leaves the guard up for the rest of the loading.
    const bool was = std::exchange(fLoading, true);
    const int r = fRows->rowCount();
    fRows->insertRow(r);
    auto* cap = new QTableWidgetItem(name);
    cap->setData(Qt::UserRole, id);
    cap->setToolTip(name);
    auto* k = new QTableWidgetItem(koef);
    k->setToolTip(koef);
    // Only the name and coefficient are locked; the count stays editable, so a user without full
    // access can still calculate.
    if (!fCanEdit) {
        cap->setFlags(cap->flags() & ~Qt::ItemIsEditable);
        k->setFlags(k->flags() & ~Qt::ItemIsEditable);
    }
    fRows->setItem(r, ColCaption, cap);
    fRows->setItem(r, ColKoef, k);
    fRows->setItem(r, ColCount, new QTableWidgetItem(count));
    auto* del = new QToolButton;
    del->setObjectName(QStringLiteral("DelRecBtn"));
    del->setText(QStringLiteral("×"));
    del->setToolTip(QStringLiteral("Удалить текущую запись"));
    del->setEnabled(fCanEdit);
    // The button captures the id, not r, which goes stale as soon as a row above is deleted.
    connect(del, &QToolButton::clicked, this, [this, id] { DeleteRow(id); });
    fRows->setCellWidget(r, ColDelete, del);
    fLoading = was;
}

void TSKMSCalcForm::LoadSKMSList()
{
    const bool was = std::exchange(fLoading, true);
    fRows->setRowCount(0);
    TClientDataSet& dop = *RequireDataModule()->cdsDop;
    // The set belongs to the data module and may hold earlier rows, so it is closed before the
    // call, opened after it, and left closed at the end.
    dop.Close();
    PassportCalls::SkmsList();
    dop.Open();
    for (dop.First(); !dop.Eof(); dop.Next())
        AddSKMSRow(dop.FieldByName(QStringLiteral("Id"))->AsInteger(),
            dop.FieldByName(QStringLiteral("Cap"))->AsString(), QStringLiteral("0"),
            TFieldBinder::NumberText(dop.FieldByName(QStringLiteral("KMS"))->AsFloat()));
    dop.Close();
    fItog->setText(QStringLiteral("0"));
    fLoading = was;
}

bool TSKMSCalcForm::CalcSKMSTotal()
{
    const bool was = std::exchange(fLoading, true);
    double total = 0;
    bool good = true;
    for (int r = 0; r < fRows->rowCount(); ++r) {
        const QString koef = fRows->item(r, ColKoef)->text().trimmed();
        const QString count = fRows->item(r, ColCount)->text().trimmed();
        bool rowGood = true;
        // A row with either cell blank is skipped and not marked. Otherwise the count must be a
        // whole number: "3" with "0,5" adds 1.5, while "2.5" as a count makes the row bad.
        if (!koef.isEmpty() && !count.isEmpty()) {
            double k = 0;
            bool isInt = false;
            const int n = count.toInt(&isInt);
            rowGood = ParseKoef(koef, k) && isInt;
            if (rowGood)
                total += n * k;
        }
        // Both cells are coloured, since rowGood does not tell which one failed, and a good row
        // loses its earlier mark. The loop goes on after a bad row so that one pass marks them
        // all.
        for (int c : {ColKoef, ColCount})
            fRows->item(r, c)->setBackground(rowGood ? QBrush() : QBrush(kBad));
        good = good && rowGood;
    }
    // One bad row blanks the total, so a partial sum is not taken for the result.
    fItog->setText(good ? GeneralText(total) : QString());
    fLoading = was;
    return good;
}

void TSKMSCalcForm::RowEdited(QTableWidgetItem* item)
{
    if (fLoading || !item)
        return;
    // A count concerns the total alone and is not sent to the server.
    if (item->column() == ColCount) {
        CalcSKMSTotal();
        return;
    }
    const int r = item->row();
    if (item->text() == fOldText)
        return;
    const bool was = std::exchange(fLoading, true);
    const int id = fRows->item(r, ColCaption)->data(Qt::UserRole).toInt();
    double k = 0;
    try {
        // The call sends name and coefficient together, so the coefficient must parse even when
        // only the name was changed. Throwing here lets bad input share the restoring path with a
        // failed call.
        if (!ParseKoef(fRows->item(r, ColKoef)->text(), k))
            throw std::invalid_argument("koef");
        PassportCalls::SkmsEdit(id, fRows->item(r, ColCaption)->text(), fRows->item(r, ColKoef)->text().trimmed());
        item->setToolTip(item->text());
        // The accepted text becomes the new baseline, so a second edit of the same cell is
        // compared with and restored to it.
        fOldText = item->text();
    } catch (const std::exception& e) {
        // The server keeps what it had; so does the row.
        if (dynamic_cast<const std::invalid_argument*>(&e))
            ShowMessageBox(TFieldBinder::NotANumber(item->text()), this);
        else
            ShowMessageBox(QString::fromUtf8(e.what()), this);
        // Still under fLoading, or the restored text would come back here as another edit.
        item->setText(fOldText);
    }
    fLoading = was;
    CalcSKMSTotal();
}

void TSKMSCalcForm::AddRecBtnClick()
{
    if (!Request(QStringLiteral("Добавить новую запись?"), true, true))
        return;
    double k = 0;
    if (!ParseKoef(fNewKoef->text(), k)) {
        ShowMessageBox(TFieldBinder::NotANumber(fNewKoef->text()), this);
        return;
    }
    // The server gives the new id, which the row needs for later edits and deletion. The total is
    // not recalculated, as a count of 0 adds nothing.
    const int id = PassportCalls::SkmsAdd(fNewCap->text(), k);
    AddSKMSRow(id, fNewCap->text(), QStringLiteral("0"), fNewKoef->text().trimmed());
    fNewCap->setText(QStringLiteral("Новая запись"));
    fNewKoef->setText(QStringLiteral("0"));
}

void TSKMSCalcForm::DeleteRow(int id)
{
    if (!fCanEdit || !Request(QStringLiteral("Удалить текущую запись?"), true, true))
        return;
    // The server goes first: if the call throws, the row stays in the table.
    PassportCalls::SkmsDelete(id);
    const int r = RowOf(id);
    if (r >= 0)
        fRows->removeRow(r);
    CalcSKMSTotal();
}

void TSKMSCalcForm::OkBtnClick()
{
    // Recalculated before closing, so the text RunSKMSCalc reads matches the cells. A bad row
    // keeps the form open.
    if (!CalcSKMSTotal()) {
        ShowMessageBox(QStringLiteral("Количество и значение должны быть числами: исправьте отмеченные строки."), this);
        return;
    }
    done(mrYes);
}

std::optional<QString> RunSKMSCalc(QWidget* owner)
{
    TSKMSCalcForm form(owner);
    form.LoadSKMSList();
    if (ExecModal(form, form.windowTitle()) != mrYes)
        return std::nullopt;
    // With no counts typed this is "0", so the caller can tell a zero total from a cancelled
    // calculation.
    return form.ItogEdit()->text();
}
