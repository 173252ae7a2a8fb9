#pragma once
// The dispatch readings of the network objects of the active contour: one grid row per object
// with its name, contour, the aggregation and the heads, temperatures and flows averaged over
// the chosen hour, day, month or year. Rows of objects selected on the scheme are marked; the
// marked objects can be selected on the scheme, the current one shown, and the table written
// to a spreadsheet. One window serves the CTPs and the consumers; they differ by a declaration
// (TDispDecl): the CTP window assigns the feeding contour by a double click, the consumer window
// takes nested contours, sorts and searches.

#include "schemdefs/SchemObjTypes.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <vector>

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;
class TSearchGridFrame;
class TXSGridPro;

struct TDispColumn
{
    const char* ColCap; // the spreadsheet's caption
    const char* FieldCap; // the data set's field; nullptr for the aggregation column
    const char* Rule; // the access rule of the column, or nullptr: Tip as given
    int Tip; // the user's access to the column when it has no rule: 0 none, 1 read, 2 full
    const char* Header; // the caption above the grid
    int Width;
};

struct TDispDecl
{
    const char* ObjectName;
    const char* Caption;
    int Kind; // the object kind the server reads: 7 CTPs, 1 consumers
    int SelCode; // the server type code of the objects
    TObjType ObjType;
    const char* ShowHint;
    std::vector<TDispColumn> Columns;
    bool Ctp; // the feeding contour by double click; nested contours, sorting and search otherwise
    int Width;
};

class TDispReadingsForm : public QWidget
{
    Q_OBJECT

public:
    TDispReadingsForm(const TDispDecl& decl, QWidget* parent);

    const TDispDecl& Decl() const { return fDecl; }
    int DataCols() const { return int(fDecl.Columns.size()); }
    int IdCol() const { return DataCols(); }
    int KonturCol() const { return DataCols() + 1; }
    int MarkCol() const { return DataCols() + 2; }
    int IstokCol() const { return DataCols() + 3; } // the CTP window's only

    // "Обновить данные в таблице" and each click of the "only selected" toggle.
    void Fill();
    void ShowBtnClick();
    void SelectOnScheme();
    void UnselectOnScheme();
    void ClearMarks();
    // Marks every row whose text in the current column equals the current cell's.
    void MarkEqual();
    void PrintBtnClick();
    void ExportBtnClick();
    // Writes the grid in the spreadsheet layout; false when the file could not be written.
    bool ExportTo(const QString& chosen);
    // Sorts by a column of the sort buttons (tag 0 to 12) and remembers it for later fills.
    void SortBtnClick(int tag);
    // The CTP window: assigns the contour whose source feeds the CTP of the current row.
    void GridDblClick();
    // Whether the grid holds a row of data (an object or a contour heading).
    bool HasRows() const;

    TXSGridPro* Grid;
    QDateTimeEdit* CTPDatePic;
    QPushButton* ShowBtn;
    QPushButton* RefreshBtn;
    QPushButton* ExcelBtn;
    QPushButton* UnselectBtn;
    QPushButton* SelectBtn;
    QPushButton* SelectedOnlyBtn;
    QPushButton* EqualBtn;
    QPushButton* ClearMarksBtn;
    QPushButton* PrintBtn;
    QCheckBox* NestedCB;
    QCheckBox* EmptyCB;
    QCheckBox* ZerosCB;
    QList<QPushButton*> SortBtns;
    TSearchGridFrame* SearchFrame;
    QLabel* StatusPanels[3];

    int Agregat = 0;
    QString sAgregat;
    QString sDate;
    // The contours of the last fill: id and caption.
    QList<QPair<int, QString>> Konturs;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Set by the first showing: a restore from minimised shows the window again and must
    // keep what the user did in it.
    bool fShown = false;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void AddNested(int kontur);
    void RowChanged();
    void UpdateButtons();
    int MarkedCount() const;

    TDispDecl fDecl;
    QString fFormat;
    int fSortCol = -1;
    QString fSortKind;
};

class TSourceCTPDispForm : public TDispReadingsForm
{
    Q_OBJECT
public:
    explicit TSourceCTPDispForm(QWidget* parent = nullptr);
};

class TSourcePotrDispForm : public TDispReadingsForm
{
    Q_OBJECT
public:
    explicit TSourcePotrDispForm(QWidget* parent = nullptr);
};
