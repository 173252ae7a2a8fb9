#pragma once
// The heat-use systems of a consumer or CTP as the information windows show them, declared
// once: per system code its panel, title, strip picture, columns and cells (each with the field
// formula and the number format), the coefficient its strip follows and what it adds to the
// totals. The consumer and CTP windows build their panels and their prints from this table.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <optional>

class TClientDataSet;

namespace HeatSystems {

// The first row of a system's data set, by field name (case-insensitive).
class TRowValues
{
public:
    TRowValues() = default;
    explicit TRowValues(const TClientDataSet& ds);
    // The field as a number; a field the row lacks throws EDataSetError.
    double operator()(const char* field) const;
    QString Text(const char* field) const; // empty when absent
    void Set(const QString& field, const QVariant& v) { fValues.insert(field.toLower(), v); }

private:
    QHash<QString, QVariant> fValues;
};

// "%n", "%4.1f", "%3.1f".
enum class TFmt { N, T1, T2 };
QString Format(double v, TFmt f);

// A cell's value: nothing leaves the cell as it is.
using TValue = std::function<std::optional<double>(const TRowValues&)>;

struct TColumn
{
    QString Title;
    QStringList Subs; // "Расчет", "План", "Факт" …; empty: one cell
    int Stretch = 0; // the column's share of the panel's width; 0: by its cells
};

struct TCell
{
    QString Key; // the label's name within its panel
    int Row = 0;
    int Col = 0;
    int Sub = 0;
    TFmt Fmt = TFmt::N;
    TValue Value;
    bool BlankUnlessPositive = false; // an empty cell instead of a value not above 0
};

struct TSystem
{
    int Code = 0;
    QString Panel;
    QString Title;
    QString PrintTitle; // empty: Title
    QString Strip; // the strip picture's name
    int Width = 0;
    int Height = 0;
    QStringList RowTitles; // empty: one row without a title
    QList<TColumn> Columns;
    QList<TCell> Cells;
    TValue Koef; // what the strip follows
    std::array<TValue, 3> Flows; // calculated, plan, actual, added to the totals
    std::array<TValue, 3> Loads;
    QString Note; // a label under the load column's title, shown while NoteShown
    TValue NoteShown;
};

// Codes of the systems.
enum TCode : int {
    DependentHeating = 10011,
    IndependentHeating = 10012,
    ParallelHotWater = 10021,
    MixedHotWater = 10031,
    SerialHotWater = 10081,
    OpenHotWater = 10051,
    VentilationInner = 10061, // ВВ
    VentilationOuter = 10071, // НВ
    PreHotWater = 10091,
    ColdWater = 10115,
};

// The heating-network systems in the order of the fill.
const QList<int>& HeatingCodes();
// The declaration of a code; mixing picks the open hot-water panel of the mixing kind
// ("SmesType" 3) where the window offers it.
const TSystem& System(int code, bool mixing = false);
// Every declared panel (both open hot-water panels).
QList<const TSystem*> AllSystems();

// The blocks a print chains, of the visible panels: one heating, the first hot water, the
// ventilation of outdoor then of inner air, cold water.
QStringList PrintChain(const QStringList& visiblePanels);

// A column title as a print heads it: the unit in parentheses.
QString PrintColumnTitle(const QString& title);

} // namespace HeatSystems
