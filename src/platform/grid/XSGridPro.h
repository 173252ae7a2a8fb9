#pragma once
// The table widget of the directory, passport, summary and selection windows: a strip of
// multi-line column captions above a string grid. Each column has its own attributes (type,
// alignment, font, wrapping, visibility, colouring by value), rows can be banded and marked,
// logical columns show pictures, and the column layout can be kept in a settings file that
// the owner names. The widget paints every cell itself; the grid underneath (TXSInnerGrid)
// supplies cells, scrolling, selection, sizing and editing. Owners fill it cell by cell with
// texts: numbers, flags and colours are all held as text.

#include "platform/core/ColorMath.h"
#include "platform/grid/XSInnerGrid.h"

#include <QFont>
#include <QFrame>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

class QFontMetrics;
class QLabel;

class TGridCellsModel;
class TXSGridPro;

enum TColAlignment { calLeft, calCenter, calRight };
enum TColType { ctNumeric, ctString, ctLogical, ctColor, ctMark };
enum TWrapType { wtNone, wtWord, wtSymbol };
enum TSelType { stColor, stLine };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// The attributes of one column. Every setter stores the value and tells the widget, which
// repaints; Visible tells it only when the value changes.
class TColAttr
{
public:
    TColAttr(TXSGridPro* owner, int colIndex);

    int ColIndex() const { return fColIndex; }
    const QFont& Font() const { return fFont; }
    void SetFont(const QFont& f);
    TColor FontColor() const { return fFontColor; }
    void SetFontColor(TColor c);
    TColAlignment Alignment() const { return fAlign; }
    void SetAlignment(TColAlignment a);
    TColType ColType() const { return fColType; }
    void SetColType(TColType t);
    bool Conditions() const { return fConditions; }
    void SetConditions(bool on);
    double MoreValue() const { return fMoreValue; }
    void SetMoreValue(double v);
    double LessValue() const { return fLessValue; }
    void SetLessValue(double v);
    TColor MoreColor() const { return fMoreColor; }
    void SetMoreColor(TColor c);
    TColor MidColor() const { return fMidColor; }
    void SetMidColor(TColor c);
    TColor LessColor() const { return fLessColor; }
    void SetLessColor(TColor c);
    bool WholeRow() const { return fWholeRow; } // kept with the column; painting does not read it
    void SetWholeRow(bool on);
    TWrapType Wrap() const { return fWrap; }
    void SetWrap(TWrapType w);
    bool AutoHeight() const { return fAutoHeight; } // kept; rows grow by the widget's RowAutoHeight
    void SetAutoHeight(bool on);
    bool Visible() const { return fVisible; }
    void SetVisible(bool on);
    // The width a hidden column gets back when it is shown again.
    int ColWidth() const { return fColWidth; }

private:
    friend class TXSGridPro;
    void Changed();

    TXSGridPro* fOwner;
    int fColIndex;
    QFont fFont;
    TColor fFontColor = clWindowText;
    TColAlignment fAlign = calLeft;
    TColType fColType = ctString;
    bool fConditions = false;
    double fMoreValue = 0;
    double fLessValue = 0;
    TColor fMoreColor = 10921727;
    TColor fMidColor = 12251771;
    TColor fLessColor = 16765606;
    bool fWholeRow = false;
    TWrapType fWrap = wtNone;
    bool fAutoHeight = false;
    bool fVisible = true;
    int fColWidth = 0;
};

// What a logical cell shows for "1", "0" and "-1".
struct TPics
{
    QPixmap picTrue, picFalse, picUndef;
    bool ShowByWords = false;
};

// Banding of rows (or columns) every Interval.
struct TBGrc
{
    bool DoIt = false;
    TColor Color = clInfoBk;
    bool Row = true;
    int Interval = 2;
};

// Where Save and Load keep the layout, and what they keep besides the column widths.
struct TIni
{
    QString IniFileName;
    QString Section;
    bool TopRow = false;
    bool Row = false;
    bool LeftCol = false;
    bool Col = false;
    bool ColsVisible = false;
};

// Breaks a cell's text into the lines that fit `width` pixels: wtSymbol breaks anywhere,
// wtWord only just after a space, comma or full stop (a text without one stays one line).
QStringList SplitCellLines(const QString& text, const QFontMetrics& fm, int width, TWrapType wrap);

class TXSGridPro : public QFrame
{
    Q_OBJECT
public:
    explicit TXSGridPro(QWidget* owner = nullptr);
    ~TXSGridPro() override;

    // The parts, as the windows reach them.
    QFrame* TopPanel;
    QFrame* BottomPanel;
    TXSInnerGrid* Grid;

    // Cells and rows.
    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& text);
    // A number as the tables show it: `decimals` digits after the user's decimal point, without
    // group separators (as QLocale writes it, the locale as of the last SetRowCount), or an
    // integer as its plain digits. A window filling many rows writes its numbers so, without a
    // string made for each.
    void SetNumber(int col, int row, double value, int decimals);
    void SetNumber(int col, int row, qint64 value);
    QStringList Rows(int row) const;
    void SetRows(int row, const QStringList& texts);
    // The store of the cells (sorting exchanges its rows).
    TGridCellsModel* CellsModel() const { return fCells; }

    TColAttr* ColAttr(int col) const; // nullptr outside 0..ColCount-1
    QLabel* ColCapLabel(int col) const; // the caption label; nullptr outside 0..ColCount-1
    QFont ColCapFont(int col) const;
    void SetColCapFont(int col, const QFont& f);
    int ColWidths(int col) const;
    void SetColWidths(int col, int w);
    int RowHeights(int row) const;
    void SetRowHeights(int row, int h);

    int RowCount() const;
    void SetRowCount(int n);
    int ColCount() const;
    void SetColCount(int n);
    int FixedRows() const { return Grid->FixedRows(); }
    void SetFixedRows(int n);
    int FixedCols() const { return Grid->FixedCols(); }
    void SetFixedCols(int n) { Grid->SetFixedCols(n); }
    int DefaultColWidth() const { return Grid->DefaultColWidth(); }
    void SetDefaultColWidth(int w);
    int DefaultRowHeight() const { return Grid->DefaultRowHeight(); }
    void SetDefaultRowHeight(int h);
    int FirstRowHeight() const { return fFRowHeight; }
    void SetFirstRowHeight(int h);
    int CaptionHeight() const { return fCapHeight; }
    void SetCaptionHeight(int h);
    QStringList Captions() const { return fCaptions; }
    void SetCaptions(const QStringList& captions);
    QFont CaptionFont() const { return fCaptionFont; }
    void SetCaptionFont(const QFont& f);
    TGridOptions GridOptions() const { return Grid->Options(); }
    void SetGridOptions(TGridOptions o) { Grid->SetOptions(o); }
    int GridLineWidths() const { return Grid->GridLineWidth(); }
    void SetGridLineWidths(int w);
    TScrollStyle ScrollBars() const { return fScrollBars; }
    void SetScrollBars(TScrollStyle s);

    TColor GridColor() const { return fGridColor; }
    void SetGridColor(TColor c);
    TColor CaptionColor() const { return fCaptionColor; }
    void SetCaptionColor(TColor c);
    TColor FixedColor() const { return fFixedColor; }
    void SetFixedColor(TColor c);
    TColor SelectedColor() const { return fSelectedColor; }
    void SetSelectedColor(TColor c);
    TColor MarkColor() const { return fMarkColor; }
    void SetMarkColor(TColor c);
    TSelType SelectType() const { return fSelType; }
    void SetSelectType(TSelType t);
    bool DefaultDrawing() const { return fDefaultDrawing; }
    void SetDefaultDrawing(bool on);
    bool Ctl3D() const { return fCtl3D; }
    void SetCtl3D(bool on);
    bool RowAutoHeight() const { return fRowAutoHeight; }
    void SetRowAutoHeight(bool on);
    bool ColsMenuOnMouse() const { return fColsMenuOnMouse; }
    void SetColsMenuOnMouse(bool on) { fColsMenuOnMouse = on; }
    bool Enabled() const { return fEnabled; }
    void SetEnabled(bool on);
    const TPics& LogicalPics() const { return fPics; }
    void SetLogicalPics(const TPics& p);
    const TBGrc& BGLine() const { return fBGLine; }
    void SetBGLine(const TBGrc& b);
    const TIni& IniFile() const { return fINI; }
    void SetIniFile(const TIni& i) { fINI = i; }

    // The grid's current cell, scrolling and selection.
    int Row() const { return Grid->Row(); }
    void SetRow(int r) { Grid->SetRow(r); }
    int Col() const { return Grid->Col(); }
    void SetCol(int c) { Grid->SetCol(c); }
    int TopRow() const { return Grid->TopRow(); }
    void SetTopRow(int r) { Grid->SetTopRow(r); }
    int LeftCol() const { return Grid->LeftCol(); }
    void SetLeftCol(int c) { Grid->SetLeftCol(c); }
    TGridRect Selection() const { return Grid->Selection(); }
    void SetSelection(const TGridRect& r) { Grid->SetSelection(r); }
    bool EditorMode() const { return Grid->EditorMode(); }
    void SetEditorMode(bool on) { Grid->SetEditorMode(on); }
    int VisibleRowCount() const { return Grid->VisibleRowCount(); }
    int VisibleColCount() const { return Grid->VisibleColCount(); }
    bool MouseToCell(int x, int y, int& col, int& row) const { return Grid->MouseToCell(x, y, col, row); }
    QRect CellRect(int col, int row) const { return Grid->CellRect(col, row); }

    // The column menu at a point of the widget: one checkable item per column.
    void ShowPopupMenu(int x, int y);
    QMenu* ColumnMenu() const { return fColsMenu; }

    // Keep the layout in the settings file named by IniFile (nothing while it has no name).
    // False when the file could not be written.
    bool Save();
    void Load();

    // Lays the caption strip out over the columns as they now stand.
    void AlignCaptions();

signals:
    void CaptionClick(TXSGridPro* sender, int colIndex);
    void TopLeftChanged();
    void RowCountChanged(TXSGridPro* sender);
    void Click();
    void DblClick();
    // The user moved the current row with the keys; a click fires Click instead, and a move by
    // the program fires nothing. A window whose other controls follow the current row listens
    // to both.
    void RowKeyed();
    // Fired last for every painted cell.
    void DrawCell(TXSGridPro* sender, int col, int row, const QRect& rect, TGridDrawState state, QPainter* painter);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TColAttr;
    void AttrChanged() const;
    void ColVisibleChanged(TColAttr* attr, bool visible);
    void PaintCell(QPainter& p, int col, int row, const QRect& rect, TGridDrawState state);
    void CellWritten(int col, int row, bool changed);
    bool RowMarked(int row) const;
    QString ResolveIniPath() const;

    TGridCellsModel* fCells;
    std::vector<QFrame*> MasBev;
    std::vector<QLabel*> MasLab;
    std::vector<std::unique_ptr<TColAttr>> MasColA;
    TColor fMarkColor = clSilver;
    TPics fPics;
    TSelType fSelType = stColor;
    int fCapHeight = 40;
    QStringList fCaptions;
    int fFRowHeight = -1;
    bool fRowAutoHeight = false;
    bool fEnabled = true;
    TColor fFixedColor = clBtnFace;
    TColor fCaptionColor = clBtnFace;
    TColor fGridColor = clWindow;
    QFont fCaptionFont;
    TScrollStyle fScrollBars = ssBoth;
    bool fDefaultDrawing = true;
    bool fCtl3D = true;
    TIni fINI;
    TColor fSelectedColor = clNavy;
    TBGrc fBGLine;
    bool fColsMenuOnMouse = false;
    int fOldWidth = 0;
    QPointer<QMenu> fColsMenu;
};
