/*
 * Shows the raster underlay's cells as clickable squares and passes the user's changes on to
 * BgndGrid. showEvent chooses the square size, then BuildGrid copies the records of BgndGrid.Files
 * into GridFiles, which the board paints and searches for the cell under the mouse. A press goes
 * to CellMouseDown, which moves a corner of the range, opens the menu of a filled cell or asks for
 * a new file. GridFiles is a copy, so a change has to reach both it and BgndGrid; adding and
 * editing touch the cell only after BgndGrid has accepted the values.
 */
#include "scheme/view/RastrFilesGrid.h"

#include "platform/core/Color.h"
#include "platform/core/Rounding.h"
#include "platform/ui/Dialogs.h"
#include "scheme/view/BgndGrid.h"
#include "scheme/view/EditFileForm.h"
#include "shell/RequestForm.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

const QColor kCream = ColorToQColor(0xF0FBFF); // clCream
const QColor kShown = ColorToQColor(15388876);
const QColor kHidden = ColorToQColor(15387876);
const QColor kBorder = ColorToQColor(6838104);

// The parts are joined by carriage returns, which the board turns into line feeds for the tooltip.
// Column and row are counted from 1 here, from 0 in the cell.
QString CellHint(const TGridFile& c)
{
    return QStringLiteral("Файл: ") + c.Cap + QLatin1Char('\r') + QStringLiteral("Столбец: ") +
        QString::number(c.Col + 1) + QStringLiteral(", Строка: ") + QString::number(c.Row + 1) + QLatin1Char('\r') +
        QStringLiteral("Смещение: по X: ") + QString::number(c.Xo) + QStringLiteral(", по Y:") + QString::number(c.Yo) +
        QLatin1Char('\r') + QStringLiteral("Масштаб: ") + QLocale().toString(c.Scale, 'g', 15) + QLatin1Char('\r') +
        (c.Vis ? QStringLiteral("Отображается: Да") : QStringLiteral("Отображается: Нет"));
}

} // namespace

// The board: the labels of rows and columns and the cells' squares.
class TRastrBoard : public QWidget
{
public:
    // The board keeps no cells of its own: it reads GridFiles at each paint and hit test, so a
    // changed cell needs no more than update().
    explicit TRastrBoard(TRastrFilesGrid* grid) : QWidget(grid), fGrid(grid) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        p.setPen(kBorder);
        const int w = fGrid->DefColW;
        const QFontMetrics fm(bold);
        for (int i = 0; i < fGrid->GridFiles.size(); ++i) {
            const QString n = QString::number(i + 1);
            // i + w * (i + 0.5) + 20 is the middle of row i: with w = 150, row 1 spans 171 to 321
            // and its middle is 246. Half the font height leads up to the text's top, and the
            // ascent down to the baseline that drawText expects.
            p.drawText(QPoint(4, RoundHalfEven(i + w * (i + 0.5) + 20 - fm.height() / 2.0) + fm.ascent()), n);
        }
        // The first row stands for all of them, since BuildGrid gives the rows equal lengths; with
        // no rows there is no first one to read.
        if (!fGrid->GridFiles.isEmpty())
            for (int l = 0; l < fGrid->GridFiles[0].size(); ++l) {
                const QString n = QString::number(l + 1);
                p.drawText(
                    QPoint(RoundHalfEven(l + w * (l + 0.5) + 20 - fm.horizontalAdvance(n) / 2.0), 4 + fm.ascent()), n);
            }
        for (const auto& row : fGrid->GridFiles)
            for (const TGridFile& c : row) {
                p.fillRect(c.CShape.Rect, c.CShape.Fill);
                // A one-pixel outline reaches a pixel past its rectangle on the right and at the
                // bottom, so it is drawn one smaller to stay inside the square.
                p.drawRect(c.CShape.Rect.adjusted(0, 0, -1, -1));
            }
    }
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::ToolTip) {
            auto* he = static_cast<QHelpEvent*>(e);
            const TGridFile* c = At(he->pos());
            // An empty cell has no hint, so moving onto one takes down the tooltip of the cell
            // before.
            if (c && !c->CShape.Hint.isEmpty())
                QToolTip::showText(he->globalPos(), QString(c->CShape.Hint).replace(QLatin1Char('\r'), '\n'), this);
            else
                QToolTip::hideText();
            return true;
        }
        return QWidget::event(e);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (const TGridFile* c = At(e->position().toPoint()))
            fGrid->CellMouseDown(c->Col, c->Row, e->button(), e->modifiers());
    }

private:
    // Null for the label margins and the one-pixel gaps between squares. The pointer leads into
    // GridFiles and is good until the grid is rebuilt.
    const TGridFile* At(QPoint pt) const
    {
        for (const auto& row : fGrid->GridFiles)
            for (const TGridFile& c : row)
                if (c.CShape.Rect.contains(pt))
                    return &c;
        return nullptr;
    }
    TRastrFilesGrid* fGrid;
};

TRastrFilesGrid::TRastrFilesGrid(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RastrFilesGrid"));
    setWindowTitle(QStringLiteral("Назначение файлов растровой подложки"));
    fBoard = new TRastrBoard(this);
    RangePanel = new QWidget(this);
    RangeLabel = new QLabel(QStringLiteral("Диапазон:"), RangePanel);
    SpeedButton1 = new QPushButton(QStringLiteral("Показать"), RangePanel);
    SpeedButton1->setToolTip(QStringLiteral("Включить отображение файлов выбранного диапазона"));
    SpeedButton2 = new QPushButton(QStringLiteral("Скрыть"), RangePanel);
    SpeedButton2->setToolTip(QStringLiteral("Отключить отображение файлов выбранного диапазона"));
    auto* panel = new QHBoxLayout(RangePanel);
    panel->addWidget(RangeLabel, 1);
    panel->addWidget(SpeedButton1);
    panel->addWidget(SpeedButton2);
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 0);
    all->addWidget(fBoard, 1);
    all->addWidget(RangePanel);
    EditDelPM = new QMenu(this);
    EditBtn = EditDelPM->addAction(QStringLiteral("Редактировать"), this, &TRastrFilesGrid::EditBtnClick);
    DelBtn = EditDelPM->addAction(QStringLiteral("Очистить"), this, &TRastrFilesGrid::DelBtnClick);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { RangeVisible(true); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { RangeVisible(false); });
}

bool TRastrFilesGrid::Fits(int cols, int rows)
{
    // The product is taken in 64 bits, so huge counts cannot overflow, and a negative count is
    // taken as 0. 200 x 200 makes 40000 and fits; 201 x 200 makes 40200 and does not.
    return qint64(std::max(cols, 0)) * std::max(rows, 0) <= MaxCells;
}

void TRastrFilesGrid::showEvent(QShowEvent* e)
{
    const int cols = BgndGrid.GridCols, rows = BgndGrid.GridRows;
    if (!Fits(cols, rows))
        return QDialog::showEvent(e);
    // The more cells on the shorter side, the smaller the squares; min / 5 is a whole division. 12
    // columns by 30 rows give 12 / 5 + 1 = 3, so 50 pixels. This must be set before BuildGrid,
    // which lays out the squares by it.
    DefColW = RoundHalfEven(150.0 / (std::min(cols, rows) / 5 + 1));
    // A cell takes DefColW pixels and one of gap, and the labels take 20: three columns of 150
    // need 473 pixels.
    resize(cols + cols * DefColW + 20, rows + rows * DefColW + RangePanel->sizeHint().height() + 20);
    BuildGrid();
    QDialog::showEvent(e);
}

// Works from Cap, Id, Vis and the placement, so it is called after they are set. The cream of an
// empty cell needs both no path and an Id of 0.
void TRastrFilesGrid::FillCell(TGridFile& c)
{
    c.CShape.Fill = c.Cap.isEmpty() && c.Id == 0 ? kCream : c.Vis ? kShown : kHidden;
    c.CShape.Hint = c.Id == 0 ? QString() : CellHint(c);
}

// Id is not among the values taken: for a new file the caller sets it first, or FillCell would
// leave the hint empty.
void TRastrFilesGrid::TakeDialog(TGridFile& c, const TEditFileForm& dlg)
{
    c.Cap = dlg.PathFileEd->text();
    c.Xo = dlg.Xo;
    c.Yo = dlg.Yo;
    c.Scale = dlg.Scale;
    c.Vis = dlg.FileVisCB->isChecked();
    FillCell(c);
}

void TRastrFilesGrid::BuildGrid()
{
    const int cols = std::max(0, BgndGrid.GridCols), rows = std::max(0, BgndGrid.GridRows);
    if (!Fits(cols, rows))
        return;
    StartD = QPoint(0, 0);
    // The range starts as the whole grid, x for the column and y for the row. Without cells the
    // end is -1, and RangeVisible has nothing to walk.
    EndD = QPoint(cols - 1, rows - 1);
    GridFiles.clear();
    for (int i = 0; i < rows; ++i) {
        QList<TGridFile> row;
        for (int l = 0; l < cols; ++l) {
            TGridFile c;
            c.Col = l;
            c.Row = i;
            // With DefColW = 150 the square of column 2, row 1 starts at x = 2 + 300 + 20 = 322, y
            // = 1 + 150 + 20 = 171.
            c.CShape = {l, i, QRect(l + l * DefColW + 20, i + i * DefColW + 20, DefColW, DefColW), kCream, {}};
            row.append(c);
        }
        GridFiles.append(row);
    }
    for (const TBgndFile& f : BgndGrid.Files) {
        // A record placed outside the present grid has no cell to go to; it is passed over here
        // and stays in BgndGrid.Files.
        if (f.FileCol < 0 || f.FileRow < 0 || f.FileCol >= cols || f.FileRow >= rows)
            continue;
        TGridFile& c = GridFiles[f.FileRow][f.FileCol];
        c.Cap = f.FilePath;
        c.Id = f.Id;
        c.Xo = RoundHalfEvenClamped(f.Xo);
        c.Yo = RoundHalfEvenClamped(f.Yo);
        c.Scale = f.Scale;
        c.Vis = f.IsVisible;
        FillCell(c);
    }
    UpdateRangeLabel();
    fBoard->update();
}

void TRastrFilesGrid::UpdateRangeLabel()
{
    // Row before column, both from 1: the whole of a grid of 3 columns and 2 rows reads [1,1] -
    // [2,3].
    RangeLabel->setText(QStringLiteral("Диапазон: [%1,%2] - [%3,%4]")
                            .arg(StartD.y() + 1)
                            .arg(StartD.x() + 1)
                            .arg(EndD.y() + 1)
                            .arg(EndD.x() + 1));
}

void TRastrFilesGrid::CellMouseDown(int col, int row, Qt::MouseButton button, Qt::KeyboardModifiers keys)
{
    if (row < 0 || row >= GridFiles.size() || col < 0 || col >= GridFiles[row].size())
        return;
    // With Ctrl the left button sets the range's start and any other button its end. Without Ctrl
    // the button makes no difference.
    if (keys & Qt::ControlModifier) {
        (button == Qt::LeftButton ? StartD : EndD) = QPoint(col, row);
    } else if (GridFiles[row][col].Id != 0) {
        // popup returns at once, so the cell is remembered for the menu's handlers, which run
        // later.
        CurCol = col;
        CurRow = row;
        EditDelPM->popup(QCursor::pos());
    } else {
        TEditFileForm dlg(this);
        dlg.ShowNewFile(0, col, row, true);
        // AddFile runs only after the dialog is accepted; if either fails, the cell stays empty.
        if (ExecModal(dlg) == QDialog::Accepted &&
            BgndGrid.AddFile(dlg.PathFileEd->text(), col, row, dlg.Xo, dlg.Yo, dlg.Scale, dlg.FileVisCB->isChecked())) {
            // The new record is expected at the end of Files. A nonzero Id must be in place before
            // TakeDialog, whose FillCell builds the hint from it.
            GridFiles[row][col].Id = BgndGrid.Files.last().Id;
            TakeDialog(GridFiles[row][col], dlg);
        }
    }
    UpdateRangeLabel();
    fBoard->update();
}

void TRastrFilesGrid::EditBtnClick()
{
    if (CurRow >= GridFiles.size() || CurCol >= GridFiles[CurRow].size())
        return;
    TGridFile& c = GridFiles[CurRow][CurCol];
    if (c.Id == 0)
        return;
    TEditFileForm dlg(this);
    dlg.ShowFile(c.Id, c.Cap, c.Col, c.Row, c.Xo, c.Yo, c.Scale, c.Vis);
    if (ExecModal(dlg) != QDialog::Accepted)
        return;
    // Column and row go back unchanged, so an edit never moves a file to another cell.
    if (BgndGrid.EditFile(
            c.Id, dlg.PathFileEd->text(), c.Col, c.Row, dlg.Xo, dlg.Yo, dlg.Scale, dlg.FileVisCB->isChecked())) {
        TakeDialog(c, dlg);
        fBoard->update();
    }
}

void TRastrFilesGrid::DelBtnClick()
{
    if (CurRow >= GridFiles.size() || CurCol >= GridFiles[CurRow].size())
        return;
    const int id = GridFiles[CurRow][CurCol].Id;
    // An empty cell ends here before the question is asked.
    if (id == 0 || !Request(QStringLiteral("Удалить данный файл?")))
        return;
    BgndGrid.DeleteFile(id);
    TGridFile& c = GridFiles[CurRow][CurCol];
    c.Id = 0;
    // The path is cleared along with the Id, as FillCell would otherwise not return the cell to
    // cream.
    c.Cap.clear();
    c.Xo = c.Yo = 0;
    c.Scale = 1.0;
    c.Vis = false;
    FillCell(c);
    fBoard->update();
}

void TRastrFilesGrid::RangeVisible(bool visible)
{
    for (int col = StartD.x(); col <= EndD.x(); ++col)
        for (int row = StartD.y(); row <= EndD.y(); ++row) {
            if (row < 0 || row >= GridFiles.size() || col < 0 || col >= GridFiles[row].size())
                continue;
            TGridFile& c = GridFiles[row][col];
            if (c.Id == 0)
                continue;
            // One call per file, repeating its other values as the cell holds them. A file that is
            // refused keeps its colour and hint, and the walk goes on.
            if (BgndGrid.EditFile(c.Id, c.Cap, c.Col, c.Row, c.Xo, c.Yo, c.Scale, visible)) {
                c.Vis = visible;
                FillCell(c);
            }
        }
    fBoard->update();
}

void ExecRastrFilesGrid(QWidget* owner)
{
    if (!TRastrFilesGrid::Fits(BgndGrid.GridCols, BgndGrid.GridRows))
        return ShowMessageBox(QStringLiteral("Сетка подложки из %1 столбцов и %2 рядов слишком велика для назначения "
                                             "файлов вручную: в ней может быть не более %3 ячеек.\n"
                                             "Уменьшите количество столбцов или рядов.")
                                  .arg(BgndGrid.GridCols)
                                  .arg(BgndGrid.GridRows)
                                  .arg(TRastrFilesGrid::MaxCells),
            owner);
    // The window lives for this one showing; the next call builds its cells and range afresh from
    // BgndGrid.
    TRastrFilesGrid w(owner);
    ExecModal(w);
}
