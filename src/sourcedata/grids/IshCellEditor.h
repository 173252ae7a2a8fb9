#pragma once
// The in-place editor of a source-data grid: a control over the cell that suits the column's
// type (a text field for numbers and texts, a check box for flags, a date picker for dates,
// a drop-down list for value lists and lookups). Enter ends the edit, Esc cancels it, Up and
// Down end it and move to the row above or below (they stay with an open list or calendar).
// A date is typed as text (TDateField) or picked from its calendar; an empty date cell opens
// empty, its text is selected on opening, so that Delete empties a date.
// When the edit ends the editor hands the value (a text, or a date: an invalid one for no date)
// and the shown text to the grid, which stores them into the cell and writes the server.

#include <QStyledItemDelegate>

#include <functional>

class TIshTreeModel;

class TIshCellEditor : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // value: a QString the cell's value is read from, or a QDate; shownText: what the cell shows.
    using TStore = std::function<void(const QModelIndex& index, const QVariant& value, const QString& shownText)>;
    TIshCellEditor(TIshTreeModel& model, TStore store, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(
        QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static const QString kNotGiven; // "Не указано"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TIshTreeModel& fModel;
    TStore fStore;
};
