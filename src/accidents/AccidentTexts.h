#pragma once
// The JSON texts of an accident: the server's collection (the damaged pipe, the buildings cut
// off, the valves to close and the candidates), the valve ids of a new collection, and the
// valves and buildings kept in the accident record. The rows the accident windows build from
// them, the loss estimate and the order of the building table.
//
// Loads travel in the heat unit of setting 0; the windows show them multiplied by the factor
// of the user's unit, and the readers and writers here take that factor.

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace Accidents {

// A text that is not a JSON object, or a member of the wrong type.
class EAccidentText : public std::runtime_error
{
public:
    explicit EAccidentText(const QString& what) : std::runtime_error(what.toStdString()) {}
    QString Text() const { return QString::fromUtf8(what()); }
};

// One row of a building table; Id -1 marks the total row. Loads in the display unit.
struct TPotrRec
{
    int Id = 0;
    int Tip = 0;
    QString Caption;
    int People = 0;
    int Category = 0;
    double OtopR = 0, OtopT = 0, GVSR = 0, GVST = 0, VentR = 0, VentT = 0;
};

// One row of the candidate-valve tree; Id 0 marks a chamber row.
struct TZadRec
{
    int IdTK = 0;
    int Id = 0;
    QString TKCap;
    bool IsPod = false;
    QString Caption;
    QString Cod;
};

// One entry of the used-valve list; Path holds the valve's code.
class TZadInfo
{
public:
    int Id = 0;
    int IdTK = 0;
    QString TKCap;
    bool isPod = false;
    QString Caption;
    QString Path;
    // The public fields by their names.
    QString ToJson() const;
};

// A candidate moved into use and back keeps every field.
TZadInfo ZadInfoOf(const TZadRec& z);
TZadRec ZadRecOf(const TZadInfo& z);

// A building table read from a text: the buildings in text order, then the total row.
struct TPotrTable
{
    QList<TPotrRec> Rows;
    int Categories[3] = {0, 0, 0};
    int People = 0;
    double SumNagrR = 0; // OtopR + GVSR + VentR of every building
    double SumNagrT = 0; // OtopT + GVST + VentT
};

inline constexpr char kTotalCaption[] = "ИТОГО";

// The "Potr" array of a collection or buildings text, each load multiplied by factor.
TPotrTable ReadPotrs(const QString& text, double factor);
// "ZadsP", then "ZadsO".
QList<TZadInfo> ReadZads(const QString& text);
// "ArmForUse".
QList<TZadRec> ReadCandidates(const QString& text);
// "DlinaP" of "Pipe"; nothing without "Pipe".
std::optional<double> ReadPipeLength(const QString& text);

// The valve ids of a new collection: {"ZadsP":[{"Id":..}],"ZadsO":[...]}, an array only when
// it gets an element.
QString ZadIdsToJson(const QList<TZadInfo>& zads);
// The valves kept in the record: the full valve objects, no "IsPod".
QString ZadsToJson(const QList<TZadInfo>& zads);
// The buildings kept in the record, the total row left out, each load divided by factor.
QString PotrsToJson(const QList<TPotrRec>& rows, double factor);

// The text of a used-valve entry as a text fills the list ("[П] " or "[O] ") and as a move
// from the candidates adds it ("[П]" or "[О]").
QString ZadEntryFromText(const TZadInfo& z);
QString ZadEntryMoved(const TZadInfo& z);

// Whole minutes between the two moments, either order: the start without seconds, the end
// without seconds plus one millisecond.
qint64 DamMinutes(const QDateTime& begin, const QDateTime& end);
// "%5.3f".
QString EstimateText(double value);
// A number as default floating-point text (15 significant digits).
QString FloatText(double value);

// Ascending order of the building table by column (0 caption ... 8 VentT); a pair with the
// total row (Id below 1) compares equal.
bool PotrLess(const TPotrRec& a, const TPotrRec& b, int column);
// A cell text of the building table; the category is empty on the total row.
QString PotrCell(const TPotrRec& r, int column);

// The key filter of the numeric fields: ',' and '.' become decimalSep; backspace, '-' and
// the digits pass; nothing else does (a null character).
QChar FilterNumericKey(QChar key, QChar decimalSep);

} // namespace Accidents
