/*
 * Translates between the JSON texts of the accident data and the valve and building records, and
 * holds the rules for showing, sorting and typing their values. Reading goes from Parse through
 * Array to the typed member readers, which turn a missing member into an empty value and a wrong
 * type into EAccidentText with a message for the user. Loads are multiplied by the caller's factor
 * on reading and divided by it on writing, so both directions need the same factor. The functions
 * keep no state between calls.
 */
#include "accidents/AccidentTexts.h"

#include "platform/core/LocaleNumber.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

namespace Accidents {

namespace {

using TJson = nlohmann::ordered_json;

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

[[noreturn]] void WrongType(const char* member, const char* expected)
{
    throw EAccidentText(QStringLiteral("Неверный формат данных по аварии: \"%1\" должен быть %2")
                            .arg(QString::fromUtf8(member), QString::fromUtf8(expected)));
}

// An empty text reads as an object without members; anything but an object fails.
TJson Parse(const QString& text)
{
    if (text.trimmed().isEmpty())
        return TJson::object();
    // With exceptions switched off, a syntax error comes back as a discarded value, so the caller
    // sees EAccidentText and not an exception of the JSON library.
    TJson j = TJson::parse(text.toStdString(), nullptr, false);
    if (j.is_discarded() || !j.is_object())
        throw EAccidentText(QStringLiteral("Данные по аварии не являются объектом JSON"));
    return j;
}

// The array of that name; empty when missing.
TJson Array(const TJson& j, const char* name)
{
    const auto it = j.find(name);
    if (it == j.end())
        return TJson::array();
    if (!it->is_array())
        WrongType(name, "массивом");
    // Checked for the whole array up front, because the member readers call find on each element
    // and expect an object.
    for (const TJson& e : *it)
        if (!e.is_object())
            WrongType(name, "массивом объектов");
    return *it;
}

// A member of the element, its type checked; the type's empty value when it is missing.
template <class T> T Member(const TJson& o, const char* name, bool (TJson::*is)() const noexcept, const char* expected)
{
    const auto it = o.find(name);
    if (it == o.end())
        return T {};
    // Only an absent member counts as missing; one that is present but null fails this check. The
    // check also comes before get, which would otherwise convert silently, for example 2.7 to the
    // integer 2.
    if (!((*it).*is)())
        WrongType(name, expected);
    return it->get<T>();
}

int Int(const TJson& o, const char* name)
{
    return Member<int>(o, name, &TJson::is_number_integer, "целым числом");
}

double Number(const TJson& o, const char* name)
{
    return Member<double>(o, name, &TJson::is_number, "числом");
}

QString Str(const TJson& o, const char* name)
{
    return Q(Member<std::string>(o, name, &TJson::is_string, "строкой"));
}

bool Bool(const TJson& o, const char* name)
{
    return Member<bool>(o, name, &TJson::is_boolean, "логическим значением");
}

std::string S(const QString& s)
{
    return s.toStdString();
}

QString Dump(const TJson& j)
{
    return Q(j.dump());
}

// The side comes from the array the valve was found in, not from the element itself, and Path is
// filled from the member "Cod".
TZadInfo ZadOf(const TJson& e, bool supply)
{
    TZadInfo z;
    z.Id = Int(e, "Id");
    z.IdTK = Int(e, "IdTK");
    z.TKCap = Str(e, "TKCap");
    z.Caption = Str(e, "Caption");
    z.Path = Str(e, "Cod");
    z.isPod = supply;
    return z;
}

QString ZadTail(const TZadInfo& z)
{
    return z.Caption + QStringLiteral(" (") + z.Path + QLatin1Char(')');
}

// Writes the valves, supply into "ZadsP" and return into "ZadsO", each through item.
template <class F> QString WriteZads(const QList<TZadInfo>& zads, F item)
{
    TJson j = TJson::object();
    // The first push_back turns the new null member into an array, so a side without valves is
    // left out and an empty list gives {}. Array reads the missing member as empty again.
    for (const TZadInfo& z : zads)
        j[z.isPod ? "ZadsP" : "ZadsO"].push_back(item(z));
    return Dump(j);
}

} // namespace

// Describes a single valve, with the side as a member and the path under "Path". ReadZads expects
// "Cod" inside a "ZadsP" or "ZadsO" array, so it does not read this form.
QString TZadInfo::ToJson() const
{
    TJson j;
    j["Id"] = Id;
    j["IdTK"] = IdTK;
    j["TKCap"] = S(TKCap);
    j["isPod"] = isPod;
    j["Caption"] = S(Caption);
    j["Path"] = S(Path);
    return Dump(j);
}

TZadInfo ZadInfoOf(const TZadRec& z)
{
    TZadInfo i;
    i.Id = z.Id;
    i.IdTK = z.IdTK;
    i.TKCap = z.TKCap;
    i.isPod = z.IsPod;
    i.Caption = z.Caption;
    i.Path = z.Cod;
    return i;
}

TZadRec ZadRecOf(const TZadInfo& z)
{
    // Filled by position, with IdTK before Id. Both are numbers, so a swap would compile without
    // complaint.
    return {z.IdTK, z.Id, z.TKCap, z.isPod, z.Caption, z.Path};
}

// Appends a total row with Id -1 after the buildings, even when there are none, so Rows is never
// empty. The totals add values already multiplied by factor and must not be scaled again.
TPotrTable ReadPotrs(const QString& text, double factor)
{
    const TJson j = Parse(text);
    TPotrTable t;
    TPotrRec total;
    total.Id = -1;
    total.Caption = QString::fromUtf8(kTotalCaption);
    for (const TJson& e : Array(j, "Potr")) {
        TPotrRec r;
        r.Id = Int(e, "Id");
        r.Tip = Int(e, "Tip");
        r.Caption = Str(e, "Caption");
        r.Category = Int(e, "Category");
        r.People = Int(e, "People");
        r.OtopR = Number(e, "OtopR") * factor;
        r.GVSR = Number(e, "GVSR") * factor;
        r.VentR = Number(e, "VentR") * factor;
        r.OtopT = Number(e, "OtopT") * factor;
        r.GVST = Number(e, "GVST") * factor;
        r.VentT = Number(e, "VentT") * factor;
        total.OtopR += r.OtopR;
        total.GVSR += r.GVSR;
        total.VentR += r.VentR;
        total.OtopT += r.OtopT;
        total.GVST += r.GVST;
        total.VentT += r.VentT;
        total.People += r.People;
        // A building of another category, or without one, is in no category count but still adds
        // to the loads and the residents.
        if (r.Category >= 1 && r.Category <= 3)
            ++t.Categories[r.Category - 1];
        t.Rows.append(r);
    }
    t.Rows.append(total);
    t.People = total.People;
    // For one building with OtopR 0.1, GVSR 0.05 and VentR 0.05 and a factor of 1, SumNagrR is
    // 0.2.
    t.SumNagrR = total.OtopR + total.GVSR + total.VentR;
    t.SumNagrT = total.OtopT + total.GVST + total.VentT;
    return t;
}

QList<TZadInfo> ReadZads(const QString& text)
{
    const TJson j = Parse(text);
    QList<TZadInfo> r;
    for (const TJson& e : Array(j, "ZadsP"))
        r.append(ZadOf(e, true));
    for (const TJson& e : Array(j, "ZadsO"))
        r.append(ZadOf(e, false));
    return r;
}

QList<TZadRec> ReadCandidates(const QString& text)
{
    const TJson j = Parse(text);
    QList<TZadRec> r;
    for (const TJson& e : Array(j, "ArmForUse")) {
        TZadRec z;
        z.Id = Int(e, "Id");
        z.IdTK = Int(e, "IdTK");
        z.TKCap = Str(e, "TKCap");
        z.Caption = Str(e, "Caption");
        z.Cod = Str(e, "Cod");
        z.IsPod = Bool(e, "IsPod");
        r.append(z);
    }
    return r;
}

// No "Pipe" gives no value, while a "Pipe" without "DlinaP" gives 0, so the caller can tell the
// two apart.
std::optional<double> ReadPipeLength(const QString& text)
{
    const TJson j = Parse(text);
    const auto it = j.find("Pipe");
    if (it == j.end())
        return std::nullopt;
    if (!it->is_object())
        WrongType("Pipe", "объектом");
    return Number(*it, "DlinaP");
}

// Sends the numbers alone: one supply valve with Id 5 gives {"ZadsP":[{"Id":5}]}. ZadsToJson
// writes the full form that ReadZads can read back.
QString ZadIdsToJson(const QList<TZadInfo>& zads)
{
    return WriteZads(zads, [](const TZadInfo& z) {
        TJson e;
        e["Id"] = z.Id;
        return e;
    });
}

QString ZadsToJson(const QList<TZadInfo>& zads)
{
    return WriteZads(zads, [](const TZadInfo& z) {
        TJson e;
        e["Id"] = z.Id;
        e["IdTK"] = z.IdTK;
        e["TKCap"] = S(z.TKCap);
        e["Caption"] = S(z.Caption);
        e["Cod"] = S(z.Path);
        return e;
    });
}

QString PotrsToJson(const QList<TPotrRec>& rows, double factor)
{
    TJson j = TJson::object();
    for (const TPotrRec& r : rows) {
        // The total is computed, not a building, and ReadPotrs adds it anew; written out, it would
        // be counted as one more building.
        if (r.Id == -1)
            continue;
        TJson e;
        e["Id"] = r.Id;
        e["Caption"] = S(r.Caption);
        e["Tip"] = r.Tip;
        e["People"] = r.People;
        e["Category"] = r.Category;
        // Undoes the multiplication in ReadPotrs, so factor must not be zero.
        e["OtopR"] = r.OtopR / factor;
        e["GVSR"] = r.GVSR / factor;
        e["VentR"] = r.VentR / factor;
        e["OtopT"] = r.OtopT / factor;
        e["GVST"] = r.GVST / factor;
        e["VentT"] = r.VentT / factor;
        j["Potr"].push_back(e);
    }
    return Dump(j);
}

QString ZadEntryFromText(const TZadInfo& z)
{
    return (z.isPod ? QStringLiteral("[П] ") : QStringLiteral("[O] ")) + ZadTail(z);
}

// The text differs from that of ZadEntryFromText for the same valve, so valves have to be matched
// by their records and not by list entries.
QString ZadEntryMoved(const TZadInfo& z)
{
    return (z.isPod ? QStringLiteral("[П]") : QStringLiteral("[О]")) + ZadTail(z);
}

qint64 DamMinutes(const QDateTime& begin, const QDateTime& end)
{
    QDateTime b = begin;
    b.setTime(QTime(b.time().hour(), b.time().minute(), 0, 0));
    QDateTime e = end;
    e.setTime(QTime(e.time().hour(), e.time().minute(), 0, 1));
    return std::llabs(b.msecsTo(e)) / 60000;
}

QString EstimateText(double value)
{
    return LocalePrintf("%5.3f", value);
}

QString FloatText(double value)
{
    return LocaleGeneral(value);
}

namespace {

// Meant for columns 3 and up, where calculated and current loads alternate; the default branch
// serves column 8.
double Load(const TPotrRec& r, int column)
{
    switch (column) {
    case 3:
        return r.OtopR;
    case 4:
        return r.OtopT;
    case 5:
        return r.GVSR;
    case 6:
        return r.GVST;
    case 7:
        return r.VentR;
    default:
        return r.VentT;
    }
}

} // namespace

bool PotrLess(const TPotrRec& a, const TPotrRec& b, int column)
{
    // The total row has Id -1, so it is neither less nor greater than any building, whichever way
    // SortPotrs passes the arguments.
    if (a.Id < 1 || b.Id < 1)
        return false;
    switch (column) {
    case 0:
        return QString::compare(a.Caption, b.Caption, Qt::CaseSensitive) < 0;
    case 1:
        return a.People < b.People;
    case 2:
        return a.Category < b.Category;
    default:
        return Load(a, column) < Load(b, column);
    }
}

QString PotrCell(const TPotrRec& r, int column)
{
    switch (column) {
    case 0:
        return r.Caption;
    case 1:
        return QString::number(r.People);
    case 2:
        // Categories do not add up, so the total's cell stays blank while its other cells show
        // sums.
        return r.Id == -1 ? QString() : QString::number(r.Category);
    default:
        return FloatText(Load(r, column));
    }
}

// A null character means the key is refused. Keys are judged one at a time, without regard to
// their place, so 1-2 can be typed and is refused only when FieldNumber reads it.
QChar FilterNumericKey(QChar key, QChar decimalSep)
{
    if (key == QLatin1Char(',') || key == QLatin1Char('.'))
        return decimalSep;
    if (key == QChar(8) || key == QLatin1Char('-') || (key >= QLatin1Char('0') && key <= QLatin1Char('9')))
        return key;
    return QChar();
}

} // namespace Accidents
