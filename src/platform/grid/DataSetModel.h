#pragma once
// An item model over a client data set: one row per visible record, one column per field,
// headed by the field names. Values are read on demand without moving the data set's cursor,
// so a view shows any number of records at the cost of the rows it paints. Writing a cell
// edits and posts that record (the change goes to the server with the data set's
// ApplyUpdates, as every other edit does).

#include <QAbstractTableModel>
#include <QPointer>

#include "platform/remote/ClientDataSet.h"

class TDataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TDataSetModel(TClientDataSet* dataSet, QObject* parent = nullptr);

    TClientDataSet* DataSet() const { return fDataSet; }
    void SetDataSet(TClientDataSet* dataSet);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // DisplayRole: the value as text (floats in the shortest form, nulls empty); EditRole: the
    // value itself.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The column of a field, -1 when the data set has none of that name.
    int FieldColumn(const QString& fieldName) const;

private:
    void Reset();
    void RecordChanged(int recNo);

    QPointer<TClientDataSet> fDataSet;
};
