#pragma once
// The rows of a query of numbers read column by column from the SQLite statement on a storage's
// connection: no variant per value, for the queries that return many thousands of rows of
// numbers (a calculation's network and results). The statement is parameterised like Exec's.
#include "storage/Storage.h"

#include <functional>
#include <vector>

// row gets each row's columns as numbers (NULL and an empty text as 0, a text that is no
// number as NaN) and how many there are.
void ForNumberRows(TStorage& db, const QString& sql, const QVariantList& params,
    const std::function<void(const double* values, int count)>& row);

struct sqlite3;
struct sqlite3_stmt;

// A statement of numbers prepared once and run once per row of values, bound in order; a
// column marked whole is bound as an integer.
class TNumberStatement
{
public:
    TNumberStatement(TStorage& db, const QString& sql);
    ~TNumberStatement();
    TNumberStatement(const TNumberStatement&) = delete;
    TNumberStatement& operator=(const TNumberStatement&) = delete;
    void Run(const std::vector<double>& values, const std::vector<bool>& whole);

private:
    sqlite3* fHandle = nullptr;
    sqlite3_stmt* fStatement = nullptr;
};
