#pragma once
// A data source: names the client data set that grids and data-aware
// controls show. It owns nothing; the data set belongs to its data module.

#include <QObject>

class TClientDataSet;

class TDataSource : public QObject
{
    Q_OBJECT
public:
    explicit TDataSource(TClientDataSet* dataSet = nullptr, QObject* parent = nullptr)
        : QObject(parent), DataSet(dataSet)
    {}

    TClientDataSet* DataSet;
};
