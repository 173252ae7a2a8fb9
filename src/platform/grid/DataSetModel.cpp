/*
 * Presents a client data set to Qt views without keeping a copy of its values. Model rows count
 * from 0 and record numbers from 1, so each crossing between them adds or subtracts one. The data
 * set's signals drive the views: a change of the record set resets the model, and a change of one
 * record repaints its row.
 */
#include "platform/grid/DataSetModel.h"

#include "platform/remote/ClientDataSet.h"

#include <QDateTime>

TDataSetModel::TDataSetModel(TClientDataSet* dataSet, QObject* parent) : QAbstractTableModel(parent)
{
    SetDataSet(dataSet);
}

void TDataSetModel::SetDataSet(TClientDataSet* dataSet)
{
    if (fDataSet == dataSet)
        return;
    // The pointer is swapped between the two reset calls so that views drop the indexes they hold
    // into the old data set.
    beginResetModel();
    if (fDataSet)
        disconnect(fDataSet, nullptr, this, nullptr);
    fDataSet = dataSet;
    if (fDataSet) {
        connect(fDataSet, &TClientDataSet::RecordsChanged, this, &TDataSetModel::Reset);
        connect(fDataSet, &TClientDataSet::RecordChanged, this, &TDataSetModel::RecordChanged);
        // QPointer is already null when destroyed arrives, so the reset makes views ask again and
        // find no rows.
        connect(fDataSet, &QObject::destroyed, this, &TDataSetModel::Reset);
    }
    endResetModel();
}

void TDataSetModel::Reset()
{
    beginResetModel();
    endResetModel();
}

void TDataSetModel::RecordChanged(int recNo)
{
    // Without columns there is no valid index to report. Record 3 is reported as row 2, across all
    // columns.
    if (recNo < 1 || recNo > rowCount() || columnCount() == 0)
        return;
    emit dataChanged(index(recNo - 1, 0), index(recNo - 1, columnCount() - 1));
}

int TDataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !fDataSet ? 0 : fDataSet->RecordCount();
}

int TDataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !fDataSet || !fDataSet->Active() ? 0 : fDataSet->FieldCount();
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const
{
    if (!fDataSet || !index.isValid())
        return {};
    const QVariant v = fDataSet->RecordValue(index.row() + 1, index.column());
    if (role == Qt::EditRole)
        return v;
    if (role != Qt::DisplayRole)
        return {};
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Double:
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 shows as 0.3. A float holds
        // fewer, hence 7 below.
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::Float:
        return QString::number(v.toFloat(), 'g', 7);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return QString::number(v.toInt()); // byte fields are numbers, not characters
    case QMetaType::QByteArray:
        return QString(); // blobs have no text
    default:
        return v.toString();
    }
}

// Unlike data, this moves the data set's cursor to the edited record and leaves it there. It emits
// nothing itself: views learn of the change through the data set's signals.
bool TDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !fDataSet || !index.isValid() || index.row() >= rowCount())
        return false;
    try {
        fDataSet->SetRecNo(index.row() + 1);
        fDataSet->Edit();
        fDataSet->Fields(index.column())->SetValue(value);
        fDataSet->Post();
    } catch (const EDataSetError&) {
        // A value the field cannot take leaves the record as it was.
        fDataSet->Cancel();
        return false;
    }
    return true;
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !fDataSet)
        return {};
    // Row headers show the record number, counted from 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= columnCount())
        return {};
    return fDataSet->Fields(section)->FieldName();
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

// A closed data set also gives -1, in step with columnCount, which is then 0.
int TDataSetModel::FieldColumn(const QString& fieldName) const
{
    if (!fDataSet || !fDataSet->Active())
        return -1;
    const TField* f = fDataSet->FindField(fieldName);
    return f ? f->Index() : -1;
}
