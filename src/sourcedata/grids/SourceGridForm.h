#pragma once
// The source-data grid windows: one window per kind of object (consumers and CTPs by heat-use
// system, pipelines, laying data, heat chambers, regulators, valves), each showing one table
// kind at a time over a contour (with its nested contours) or a source (with the sources it
// feeds) and writing an edited cell back to the server at once. The seven windows differ only
// by their declaration (TSourceGridDecl).

#include "shell/ClientDataModul.h"
#include "shell/MainWindows.h"
#include "schemdefs/SchemObjTypes.h"
#include "sourcedata/grids/IshTreeModel.h"

#include <QWidget>

#include <array>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QRadioButton;
class QToolButton;
class QTreeView;
class TClientDataSet;
class TIshCellEditor;
class TSearchVSTFrame;

// How a window names its rows and its caption, and what it prints.
struct TSourceGridDecl
{
    const char* ClassName;
    const char* DesignCaption;
    enum TName { Address, PotrCod, Nodes, ColumnField } Name;
    const char* ElemField; // the element's id (ParId)
    const char* RecordField; // the record an edit addresses (ElemId)
    int FirstLoaded; // the first column loaded from the row
    TObjType Type; // for show and select
    bool AreaChoice; // contour or source; else always the contour list
    bool SortAfterFill;
    enum TCaption { KindCaption, PipelineCaption, FixedCaption, DesignOnly } Caption;
    const char* CaptionText; // FixedCaption
    bool Pipes; // SourceUchDat instead of SourceDat
    const char* PrintCaption; // the preview's caption; nullptr: no printed form
};

class TSourceGridForm : public QWidget, public ISourceGridWindow
{
    Q_OBJECT
public:
    TSourceGridForm(const TSourceGridDecl& decl, QWidget* owner);
    ~TSourceGridForm() override;

    int TableType() const override { return fTableType; }
    void SetTableType(int type) override;
    void FillGrid() override;

    const TSourceGridDecl& Decl() const { return fDecl; }
    TIshTreeModel& Model() { return fModel; }
    QTreeView* Tree() const { return IshVST; }
    const TColsArr& ColArray() const { return fModel.Columns(); }
    // The collection area of the pipeline window's caption.
    const QString& KonturName() const { return fKonturName; }
    int MarkedCount() const { return fMarked; }

    QTreeView* IshVST;
    QToolButton* RefreshBtn;
    QToolButton* ShowSelBtn;
    QToolButton* ShowBtn;
    QToolButton* GoKonturSB;
    QToolButton* SetSelectValuesBtn;
    QToolButton* AllSelectedBtn;
    QToolButton* UnSelInTablSB;
    QToolButton* SelAllObjects;
    QToolButton* UnselSB;
    QRadioButton* KonturRB;
    QRadioButton* IstokRB;
    QCheckBox* SubKontursCBox;
    QCheckBox* EmptyKontursCBox;
    QToolButton* ExcelBtn;
    QToolButton* PrintBtn;
    QLabel* StatusPanels[3];
    TSearchVSTFrame* SearchVSTFrame;

    // The buttons' work, as the user's clicks reach it.
    void ShowBtnClick();
    void GoKonturClick();
    void AllSelectedClick();
    void UnSelInTablClick();
    void SelAllObjectsClick();
    void UnselClick();
    void ExcelBtnClick();
    void PrintBtnClick();

    // Stores an edited value into the cell and writes it (the editor's end).
    void StoreEdit(const QModelIndex& index, const QVariant& value, const QString& shownText);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildUi();
    void SetCaptionForKind();
    void FillRows(TClientDataSet& ds, TIshRow* group, int& dataRows);
    void SetStatus(int dataRows);
    void CellEdited(TIshRow* row, int column);
    // One row's write; false when the server refused it.
    // Prepares the one record a write of the column edits and opens cdsDop on it.
    void OpenRecord(const TIshRow& row, int column);
    bool WriteRow(TIshRow& row, int column, const TTabValue& value);
    void RestoreFromServer(TIshRow& row, int column);
    void FocusChanged(const QModelIndex& current);
    void PopupCollapseMenu(const QPoint& pos);
    QString NameText(TClientDataSet& ds, int column) const;

    const TSourceGridDecl& fDecl;
    TIshTreeModel fModel;
    TIshCellEditor* fEditor = nullptr;
    int fTableType = -1;
    int fMarked = 0;
    QString fKonturName;
    TTabValue fOldCellValue;
    // The fields of the pipe ends' captions in the answer being read.
    std::array<TNodeCaptionFields, 2> fNodeFields;
};

// The seven declarations, by class name; nullptr for another name.
const TSourceGridDecl* FindSourceGridDecl(const QString& className);
const std::vector<TSourceGridDecl>& SourceGridDecls();

// The caption of a consumer or CTP kind ("Исходные данные - Потребители - Зависимая система
// отопления"), the caption of the buildings kind, or empty.
QString SourceKindCaption(int kind);
