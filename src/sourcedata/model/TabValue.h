#pragma once
// The column model of the source-data grids: the value type of a column, one typed cell that
// keeps its stored value and the text it shows, a column description, a tree row and the
// entries of a contour or source list.
//
// A cell is one small value: the number sits in the cell itself and the text of a number is
// made when it is asked for, so that a grid of a hundred thousand rows and twenty columns
// allocates nothing per numeric cell. Texts (names, link captions) are implicitly shared.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class TClientDataSet;
class TField;
struct TColFields;

enum class TFType : std::uint8_t { tpInt, tpFloat, tpBool, tpDate, tpString, tpArrStr, tpLink };

struct TColCapField
{
    QString ColCap;
    QString Field; // empty for the name columns, whose text the row builder supplies
    QString FieldCap; // link columns: the field holding the caption of the referenced record
    std::uint8_t Access = 1; // 0 none, 1 read only, 2 full
    bool GlobalReplace = true;
    bool IsSumm = false;
    TFType fType = TFType::tpFloat;
    QStringList strValues;
    QString LinkQuery;
    double Koef = 1.0;
    QString Table;
    QString IdField;
    bool isVisible = true;
    bool inParent = false;
    int ColWidth = 70;
};
using TColsArr = std::vector<TColCapField>;

class TTabValue
{
public:
    TTabValue() = default;

    TFType vType() const { return fType; }
    // The value's whole text (what the export and the hint take).
    QString CapValue() const;
    // The text the grid's cell shows: a real rounded to `decimals` where its quantity has a
    // precision of its own (-1: to six significant digits), whole in CapValue.
    QString ShownValue(int decimals) const;

    int AsInt() const { return fInt; }
    double AsFloat() const { return fDouble; }
    bool AsBool() const { return fInt != 0; }
    const QString& AsString() const { return fText; }

private:
    friend void InitTabValue(TTabValue& v, const TColCapField& col);
    friend void ClearTotalValue(TTabValue& v);
    friend void LoadTabValue(TTabValue& v, TClientDataSet& ds, const TColCapField& col);
    friend void LoadTabValue(TTabValue& v, TClientDataSet& ds, const TColCapField& col, const TColFields& fields);
    // The fields a column reads (a link's caption too), found once for all rows of a data set;
    // nullptr where the data set lacks one.
    struct TColFields
    {
        TField* Value = nullptr;
        TField* Cap = nullptr;
    };
    TColFields FindColFields(TClientDataSet& ds, const TColCapField& col);
    // The same load through fields found beforehand.
    void LoadTabValue(TTabValue& v, TClientDataSet& ds, const TColCapField& col, const TColFields& fields);
    friend void SetTabValueStr(TTabValue& v, const QString& text);
    friend void SetTabValueFromText(TTabValue& v, const QString& text, const TColCapField& col, const QString& shown);
    friend void SetTabValueDate(TTabValue& v, const QDate& date, const QString& shown);
    friend void AddToTotal(TTabValue& total, const TTabValue& cell, const TColCapField& col);
    friend void AssignTabValue(TTabValue& dst, const TTabValue& src);
    friend void FreeValue(TTabValue& v);

    TFType fType = TFType::tpString;
    // The text is the shown text as it stands (names, link captions, list entries, typed
    // texts); otherwise the text of a number is made from the value and fKoef.
    bool fOwnText = false;
    // Nothing loaded yet: the cell shows empty.
    bool fEmpty = true;
    int fInt = 0;
    double fDouble = 0.0;
    double fKoef = 1.0;
    QString fText;
};
using TValuesArr = std::vector<TTabValue>;

// One row of a source-data tree: a data row, a group row (contour or source) or the totals row.
struct TIshNode
{
    int ParId = 0;
    int ElemId = -1;
    bool isSel = false;
    bool isKont = false;
    TValuesArr Values;
};

struct TTabKon
{
    int Id = 0;
    QString Cap;
};
using TTabKontsArr = std::vector<TTabKon>;

// ---- Columns

// Resets a column description to the defaults, with the kind's table and key.
void InitColCapField(TColCapField& col, const QString& table, const QString& idField);
// "Table=" + Table + ", IdField=" + IdField + ", Field=" + Field: what a write of the column
// tells the server.
QString ColFieldDescr(const TColCapField& col);

// ---- Cells

// A zero value of the column's type with an empty text.
void InitTabValue(TTabValue& v, const TColCapField& col);
// The same zeroing by the cell's own type.
void ClearTotalValue(TTabValue& v);
// The current row's field of the column. A missing field or a value that does not convert
// tells the user "Ошибка работы с памятью!" and leaves the cell as far as it got.
void LoadTabValue(TTabValue& v, TClientDataSet& ds, const TColCapField& col);
// The fields a column reads (a link's caption too), found once for all rows of a data set;
// nullptr where the data set lacks one.
struct TColFields
{
    TField* Value = nullptr;
    TField* Cap = nullptr;
};
TColFields FindColFields(TClientDataSet& ds, const TColCapField& col);
// The same load through fields found beforehand.
void LoadTabValue(TTabValue& v, TClientDataSet& ds, const TColCapField& col, const TColFields& fields);
// A text cell (names, group and totals captions).
void SetTabValueStr(TTabValue& v, const QString& text);
// Stores an edited value: the cell shows `shown`; the value is read from `text` by the cell's
// type (a real number divided by the column's Koef). Throws ETabValueConvert for a text that
// does not convert, the cell left as it was.
void SetTabValueFromText(TTabValue& v, const QString& text, const TColCapField& col, const QString& shown);
// Stores a picked date into a date cell (an invalid date empties it); the cell shows `shown`.
void SetTabValueDate(TTabValue& v, const QDate& date, const QString& shown);
QString TabValueText(const TTabValue& v);
void AssignTabValue(TTabValue& dst, const TTabValue& src);
// Writes the cell into the current record's field of the column (a real number as stored,
// not multiplied by Koef). The data set is in edit state.
void WriteTabValueToField(TClientDataSet& ds, const TTabValue& v, const TColCapField& col);
// Sort order of two stored values of one column: negative, 0 or positive. Lists sort by
// index, links by id, texts code unit by code unit with only a-z folded to upper case.
int CompareTabValues(const TTabValue& a, const TTabValue& b, TFType type);
bool TabValuesEqual(const TTabValue& a, const TTabValue& b, TFType type);
// Adds a cell to a total of an integer or real column.
void AddToTotal(TTabValue& total, const TTabValue& cell, const TColCapField& col);
void FreeValue(TTabValue& v);
void FreeValuesArr(TValuesArr& values);

// ---- Texts

// The shortest general text of a real number (up to 15 significant digits) with the locale's
// decimal separator.
QString TabFloatText(double v);
// The text of a date value (days since 30 December 1899): empty for 0, the short date and the
// time, the time left out at midnight.
QString TabDateText(double days);
double DateTimeToDays(const QDateTime& dt);
QDateTime DaysToDateTime(double days);

struct ETabValueConvert
{
    QString Text;
};
