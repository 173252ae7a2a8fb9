/*
 * Lists the elements whose Muid is not empty in a three-column grid and lets the user sort, search
 * and export them. The constructor builds and connects the controls, then fills the grid through
 * FillMatches. From then on the form works from the grid's cells and not from the vector, so
 * ExportTo writes the rows in the order SortBy last left them. Row 0 of the grid holds no element,
 * which is why filling, sorting and exporting start at row 1.
 */
#include "output/MuidsOtchetForm.h"

#include "platform/grid/SearchGrid.h"
#include "platform/grid/Sort.h"
#include "platform/grid/XSGridPro.h"
#include "platform/sheet/SheetWriter.h"
#include "platform/ui/Dialogs.h"
#include "shell/WaitForm.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TMuidsOtchetForm::TMuidsOtchetForm(const std::vector<TTKEl>& els, QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("MuidsOtchetForm"));
    setWindowTitle(QStringLiteral("Сопоставленные элементы"));
    resize(520, 420);
    auto* root = new QVBoxLayout(this);
    auto* excel = new QPushButton(QStringLiteral("Excel"), this);
    excel->setObjectName(QStringLiteral("ToExcelBtn"));
    excel->setToolTip(QStringLiteral("Записать данные в файл формата MS Excel"));
    root->addWidget(excel, 0, Qt::AlignLeft);
    fGrid = new TXSGridPro(this);
    fGrid->setObjectName(QStringLiteral("SGrid1"));
    fGrid->SetColCount(3);
    fGrid->SetCaptions({QStringLiteral("Наименование"), QStringLiteral("Id"), QStringLiteral("Muid")});
    fGrid->SetColWidths(0, 170);
    fGrid->SetColWidths(1, 155);
    fGrid->SetColWidths(2, 150);
    fGrid->SetRowHeights(0, 3);
    root->addWidget(fGrid, 1);
    fSearch = new TSearchGridFrame(this);
    fSearch->setObjectName(QStringLiteral("SearchGridFrame"));
    fSearch->hide();
    root->addWidget(fSearch);
    connect(fGrid, &TXSGridPro::CaptionClick, this, [this](TXSGridPro*, int col) { SortBy(col); });
    connect(excel, &QPushButton::clicked, this, [this] {
        const QString name = GetSaveFileName(this, QString(), QString(), QStringLiteral("MS Excel|*.xls"));
        // An empty name, as after a cancelled dialog, ends the handler silently; the message is
        // for a chosen file that could not be written.
        if (!name.isEmpty() && !ExportTo(name))
            ShowMessageBox(QStringLiteral("Не удалось записать файл."), this);
    });
    FillMatches(els);
}

void TMuidsOtchetForm::FillMatches(const std::vector<TTKEl>& els)
{
    TWaitScope wait;
    fGrid->SetRowCount(1);
    fGrid->SetRows(0, {QString(), QString(), QString()});
    for (const TTKEl& e : els) {
        if (e.Muid.isEmpty())
            continue;
        // The count before growing is the index of the new row: with row 0 alone it is 1, so the
        // first match goes into row 1 and the count becomes 2.
        const int row = fGrid->RowCount();
        fGrid->SetRowCount(row + 1);
        fGrid->SetRows(row, {e.Cod, QString::number(e.Id), e.Muid});
    }
    fSearch->ParGrid = fGrid;
}

void TMuidsOtchetForm::SortBy(int col)
{
    // Sorting while a cell editor is open would move the rows under the text being edited.
    if (fGrid->EditorMode())
        return;
    for (int c = 0; c < fGrid->ColCount(); ++c) {
        if (QLabel* l = fGrid->ColCapLabel(c))
            l->setStyleSheet(c == col ? QStringLiteral("color: blue") : QStringLiteral("color: black"));
    }
    TWaitScope wait;
    // With no matches the range runs from 1 to 0 and so holds no row.
    SortGrid(fGrid, col, 1, fGrid->RowCount() - 1, QStringLiteral("s"));
}

void TMuidsOtchetForm::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_H && e->modifiers() == Qt::ControlModifier) {
        fSearch->Show();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TMuidsOtchetForm::ExportTo(const QString& chosen)
{
    TWaitScope wait;
    // The target carries both the format and the file name to save under, so Save takes its name
    // and not the chosen one.
    const TSheetTarget target = SheetTargetForName(chosen);
    std::unique_ptr<TSheetWriter> w = TSheetWriter::Create(target.Format);
    w->BeginRow(0);
    w->WriteText(0, QStringLiteral("Наименование"));
    w->WriteText(1, QStringLiteral("Id"));
    w->WriteText(2, QStringLiteral("Muid"));
    // Every value as text, as it stands in the list.
    for (int r = 1; r < fGrid->RowCount(); ++r) {
        // Grid and sheet rows share their numbers, because the titles already occupy sheet row 0.
        w->BeginRow(r);
        for (int c = 0; c < 3; ++c)
            w->WriteText(c, fGrid->Cells(c, r));
    }
    for (int c = 0; c < 3; ++c)
        w->FitColumn(c);
    return w->Save(target.FileName);
}
