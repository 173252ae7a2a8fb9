#pragma once
// The import of object parameters from a workbook: the importable kinds with their target
// tables and parameters, and the statements that one workbook row becomes.

#include <QList>
#include <QString>
#include <QStringList>

class TSheetReader;

// One importable parameter of a kind.
struct TVDField
{
    // The value's type (the selection window has a type of this name of its own).
    enum class TType { tpNumber, tpBool, tpDate, tpString, tpSubTable };

    QString Cap;
    QString Field;
    quint8 IdTable = 0;
    QString SQLValue; // look-ups: the expression written instead of the value, "#VALUE#" the cell
    TType aType = TType::tpNumber;
};

// A target table: its name and the condition of its statements ("#COD#" the row's key).
struct TIspTable
{
    QString Cap;
    QString Where;
};

struct TCodField
{
    QString Cap;
    QString Field;
    QString Table;
    int N = 0;
};

enum class TElemType {
    etPotr,
    etZSO,
    etNSO,
    etGvsPar,
    etGvsSmesh,
    etGvsElev,
    etGvsPosl,
    etGvsOpen,
    etVentNV,
    etVentVV,
    etUch,
    etKot,
    etCTP,
    etPNS,
    etTkUz,
    etReg,
    etZad,
    etPerem,
    etShaib
};

struct TImpElement
{
    TElemType aType = TElemType::etPotr;
    QString Cap;
    QList<TIspTable> IspTables;
    QList<TVDField> ImpParams;
    TCodField CodField;
};

// A workbook column: its number from 1, its caption, the mapped parameter (0 none, k the k-th).
struct TColumnCap
{
    int N = 0;
    QString Cap;
    int NVDField = 0;
};

// The kinds, in the order of the window's list, their conditions written for the model and the
// network.
QList<TImpElement> BuildImpElements(int model, int network);

// One statement of a row and the table it goes to.
struct TImpStatement
{
    int Table = 0;
    QString Sql;
};

// The statements of workbook row r for kind e with the columns' mappings, the key in column
// keyCol. An empty list with key empty: the row is skipped. An empty list with refused set: a
// cell cannot be written (a number that is not one, a text that cannot be quoted), and nothing
// of the row is sent.
QList<TImpStatement> RowStatements(const TImpElement& e, const QList<TColumnCap>& cols, const TSheetReader& book, int r,
    int keyCol, QString& key, bool& refused);

// Every occurrence of what in text, letter case ignored, replaced by by.
QString ReplaceNoCase(QString text, const QString& what, const QString& by);
