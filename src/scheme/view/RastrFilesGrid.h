#pragma once
// TRastrFilesGrid: the window "Назначение файлов растровой подложки". It draws the raster
// underlay's whole grid as a board of squares, one per cell, filled by whether the cell holds a
// file and whether it is shown, and lets the user add, edit, clear and show or hide files cell
// by cell or over a rectangular range. Every change goes to the server at once through
// BgndGrid, so closing the window needs no saving.
//
// The board is one widget that paints its cells (a grid may have many), each cell a TMyShape
// that knows its column and row.

#include <QDialog>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QWidget;
class TRastrBoard;
class TEditFileForm;

// A cell's square on the board.
struct TMyShape
{
    int Col = 0;
    int Row = 0;
    QRect Rect;
    QColor Fill;
    QString Hint;
};

struct TGridFile
{
    QString Cap; // the file's path; empty for an empty cell
    int Col = 0;
    int Row = 0;
    int Xo = 0;
    int Yo = 0;
    double Scale = 1.0;
    bool Vis = false;
    int Id = 0;
    TMyShape CShape;
};

class TRastrFilesGrid : public QDialog
{
    Q_OBJECT
public:
    explicit TRastrFilesGrid(QWidget* parent = nullptr);

    // The most cells the board holds: a grid of more (a mistyped count of columns or rows)
    // would take the memory of a cell record and a square for each of them.
    static constexpr qint64 MaxCells = 40000;
    static bool Fits(int cols, int rows);

    QWidget* RangePanel;
    QLabel* RangeLabel;
    QPushButton* SpeedButton1; // tag 1: show the range's files
    QPushButton* SpeedButton2; // tag 0: hide them
    QMenu* EditDelPM;
    QAction* EditBtn;
    QAction* DelBtn;

    // The grid's cells, [row][column]; rebuilt at every showing.
    QList<QList<TGridFile>> GridFiles;
    int CurCol = 0;
    int CurRow = 0;
    QPoint StartD;
    QPoint EndD;
    int DefColW = 150;

    void BuildGrid();
    void UpdateRangeLabel();
    // A press on the cell with the buttons and keys given.
    void CellMouseDown(int col, int row, Qt::MouseButton button, Qt::KeyboardModifiers keys);
    void EditBtnClick();
    void DelBtnClick();
    // Shows (true) or hides the files of the range.
    void RangeVisible(bool visible);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FillCell(TGridFile& cell);
    // The cell takes the dialog's path, offsets, scale and visibility.
    void TakeDialog(TGridFile& cell, const TEditFileForm& dlg);
    TRastrBoard* fBoard;
};

// The window, shown modally over its owner (the settings dialog's "Назначение файлов вручную");
// for a grid of more than MaxCells cells a box says so instead.
void ExecRastrFilesGrid(QWidget* owner);
