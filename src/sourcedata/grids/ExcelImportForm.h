#pragma once
// The import of object parameters ("Импорт данных"): a workbook whose caption row gives its
// columns, a kind of object, the column of the key, the columns mapped to the kind's parameters;
// every data row becomes one statement per target table, each reported in the result list.

#include "platform/sheet/SheetReader.h"
#include "sourcedata/model/ExcelImport.h"

#include <QDialog>
#include <QStyledItemDelegate>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TExcelImportForm;

// The cell editor of the mapping grid (the selection window has an editor class of the grid
// family's usual name, hence this one's own): a drop-down list of "Не импортировать" and the chosen
// kind's parameters over the cell of column 1. Enter takes the choice, Esc drops it; Up and Down
// with the list closed move to the row above or below.
class TExcelImpEditor : public QStyledItemDelegate
{
public:
    explicit TExcelImpEditor(TExcelImportForm& form);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(
        QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TExcelImportForm& fForm;
};

class TExcelImportForm : public QDialog
{
    Q_OBJECT
public:
    explicit TExcelImportForm(QWidget* owner);

    void OpenBtnClick();
    void PuskBtnClick();
    void ObjectTVChange();

    int ActiveObj() const { return fActiveObj; }
    const QList<TImpElement>& ImpElements() const { return fElements; }
    const QList<TColumnCap>& ColCaps() const { return fCols; }
    // The mapping of the grid's row (a workbook column): 0 none, k the k-th parameter.
    void SetMapping(int row, int field);

    QLineEdit* FileEdit;
    QPushButton* OpenBtn;
    QPushButton* PuskBtn;
    QLabel* StatusLabel;
    QLabel* IdentLabel;
    QComboBox* SetCapCB;
    QLineEdit* CapRowEdit;
    QLineEdit* DataRowEdit;
    QLineEdit* SymbolEdit;
    QTreeWidget* ObjectTV;
    QTreeWidget* ParamsVST;
    QPlainTextEdit* ResultMemo;

private:
    void FillGrid();
    QString FieldCaption(int field) const;
    // The chosen workbook, read without freezing the window; nothing when it is refused, the
    // status and the result list then saying so and why.
    std::optional<TSheetReader> ReadBook();

    int fActiveObj = -1;
    QString fileName;
    QList<TColumnCap> fCols;
    QList<TImpElement> fElements;
};
