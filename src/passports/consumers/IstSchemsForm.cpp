/*
 * Shows the server's source schemes as rows of a read-only grid. The constructor only builds the
 * widgets; the first show event calls FillGrid, which asks the server through the shared cdsDop
 * dataset and copies each record into the grid as text. After that, sorting works on the grid's
 * own rows, without another server call.
 */
#include "passports/consumers/IstSchemsForm.h"

#include "passports/engine/PassportCalls.h"
#include "platform/grid/SearchGrid.h"
#include "platform/grid/Sort.h"
#include "platform/grid/XSGridPro.h"
#include "platform/remote/ClientDataSet.h"
#include "shell/ClientDataModul.h"
#include "shell/WaitForm.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

TIstSchemsForm::TIstSchemsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("IstSchemsForm"));
    setWindowTitle(QStringLiteral("Схемы источников теплоснабжения"));
    resize(520, 420);
    auto* root = new QVBoxLayout(this);
    SGrid1 = new TXSGridPro(this);
    SGrid1->setObjectName(QStringLiteral("SGrid1"));
    SGrid1->SetColCount(2);
    SGrid1->SetCaptions({QStringLiteral("Id"), QStringLiteral("Наименование")});
    // The Id stays in each row as hidden text, so it moves with its caption when the rows are
    // sorted.
    SGrid1->ColAttr(0)->SetVisible(false);
    SGrid1->SetColWidths(1, 474);
    // Row 0 holds the captions, so two rows are the smallest grid: the captions and one blank
    // line.
    SGrid1->SetRowCount(2);
    SGrid1->SetGridOptions(SGrid1->GridOptions() | goRowSelect);
    TBGrc shade;
    shade.DoIt = true;
    shade.Color = clInfoBk;
    shade.Row = true;
    shade.Interval = 2;
    SGrid1->SetBGLine(shade);
    root->addWidget(SGrid1, 1);
    auto* funcPanel = new QWidget(this);
    funcPanel->setObjectName(QStringLiteral("FuncPanel"));
    auto* buttons = new QHBoxLayout(funcPanel);
    for (const auto& [name, caption] :
        {std::pair {"AddBtn", "Добавить"}, std::pair {"EditBtn", "Редактировать"}, std::pair {"DelBtn", "Удалить"}}) {
        auto* b = new QPushButton(QString::fromUtf8(caption));
        b->setObjectName(QString::fromLatin1(name));
        b->setEnabled(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    root->addWidget(funcPanel);
    SearchGridFrame = new TSearchGridFrame(this);
    SearchGridFrame->setObjectName(QStringLiteral("SearchGridFrame"));
    SearchGridFrame->hide();
    root->addWidget(SearchGridFrame);
    connect(SGrid1, &TXSGridPro::CaptionClick, this, [this](TXSGridPro*, int col) { SGrid1CaptionClick(col); });
}

// The current and top rows are read first, because cutting the grid to two rows would lose them.
void TIstSchemsForm::FillGrid()
{
    TWaitScope wait;
    const int row = SGrid1->Row();
    const int top = SGrid1->TopRow();
    SGrid1->SetRowCount(2);
    SGrid1->SetRows(1, {QString(), QString()});
    TClientDataSet& dop = *RequireDataModule()->cdsDop;
    dop.Close();
    PassportCalls::SourceSchemes();
    dop.Open();
    // With no record or one, the two rows already fit; three records need four rows, the captions
    // included.
    if (dop.RecordCount() > 1)
        SGrid1->SetRowCount(dop.RecordCount() + 1);
    int r = 1;
    for (dop.First(); !dop.Eof(); dop.Next(), ++r)
        SGrid1->SetRows(r,
            {dop.FieldByName(QStringLiteral("Id"))->AsString(),
                dop.FieldByName(QStringLiteral("Caption"))->AsString()});
    dop.Close();
    // If row 9 was current and four schemes came back, last is 4 and row 4 becomes current. An
    // empty list gives last 1, the blank line.
    const int last = SGrid1->RowCount() - 1;
    SGrid1->SetRow(std::clamp(row, 1, last));
    SGrid1->SetTopRow(std::clamp(top, 1, last));
}

void TIstSchemsForm::SGrid1CaptionClick(int col)
{
    if (SGrid1->EditorMode())
        return;
    for (int c = 0; c < SGrid1->ColCount(); ++c)
        if (QLabel* l = SGrid1->ColCapLabel(c))
            l->setStyleSheet(c == col ? QStringLiteral("color: blue") : QStringLiteral("color: black"));
    TWaitScope wait;
    // Sorting starts at row 1 to keep the captions in place.
    SortGrid(SGrid1, col, 1, SGrid1->RowCount() - 1, QStringLiteral("s"));
}

void TIstSchemsForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Qt sends a show event at every showing; only the first one loads the list.
    if (fShown)
        return;
    fShown = true;
    FillGrid();
    SearchGridFrame->ParGrid = SGrid1;
}

void TIstSchemsForm::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_H && e->modifiers() == Qt::ControlModifier) {
        SearchGridFrame->Show();
        return;
    }
    QDialog::keyPressEvent(e);
}
