/*
 * Moves grid cells between data set fields, edited text and the screen. A cell is loaded from a
 * field or set from text, and its stored number stays in the server's unit; the column's Koef is
 * applied only when text is made from the number and undone when typed text is read back.
 * Comparison, totals and writing to the data set work on the stored values, not on the shown text.
 * Dates travel as a count of days in the same double that holds real numbers, with 0 standing for
 * no date.
 */
#include "sourcedata/model/TabValue.h"

#include "platform/core/LocaleDate.h"
#include "platform/core/LocaleNumber.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <cmath>
#include <exception>

namespace {

// The same text shows a true boolean and is read back as one in SetTabValueFromText, so both
// directions must keep using this constant.
const QString kPlus = QStringLiteral("+");
// Day 1 is 31 December 1899 and 1 January 1900 is day 2. Day 0 itself cannot be stored as a date,
// because 0 means an empty one.
const QDate kDayZero(1899, 12, 30);

// A failure inside the cell operations that build a grid is told and the grid goes on.
template <typename F> void Guarded(F&& f)
{
    // Nothing thrown by f leaves this function, so a caller learns of a failure only from the
    // state in which f left its data.
    try {
        f();
    } catch (...) {
        ShowMessageBox(QStringLiteral("Ошибка работы с памятью!"));
    }
}

// Latin letters only: the grids compare names whatever their case, but a Cyrillic letter
// stands as it is.
inline char16_t FoldLatin(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

// Compares the common part first, then the lengths, so a text sorts after its own prefix: "ab"
// against "AB1" matches over two characters and gives 2 - 3 = -1.
int CompareFolded(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int d = int(FoldLatin(a[i].unicode())) - int(FoldLatin(b[i].unicode()));
        if (d != 0)
            return d;
    }
    return int(a.size() - b.size());
}

QString LongTimeFormat()
{
    // The locale's long time without the zone name, which a date of the grid does not carry.
    QString f = QLocale().timeFormat(QLocale::LongFormat);
    // A format such as "HH:mm:ss t" becomes "HH:mm:ss "; the trim below takes the blank left
    // behind.
    f.remove(QLatin1Char('t'));
    return f.trimmed();
}

// On failure out is overwritten with 0, so callers should pass a working copy rather than the live
// value. An empty text and "1.5" both fail.
bool ParseInt(const QString& text, int& out)
{
    bool ok = false;
    out = text.trimmed().toInt(&ok);
    return ok;
}

// A date as typed (ParseTypedDate) in the locale's pattern or in the stored one (dd.MM.yyyy),
// or with a time of day in the locale's or the stored forms; none on or before day 0, the empty
// value.
bool ParseDate(const QString& text, double& out)
{
    // The order matters: a plain date is tried first and gets midnight, then a date with a time,
    // and the fixed patterns come last. The first valid reading wins.
    const QString t = text.trimmed();
    QDateTime dt;
    QDate d;
    if ((ParseTypedDate(t, d) && d.isValid()) || (ParseTypedDate(t, d, QStringLiteral("dd.MM.yyyy")) && d.isValid())) {
        dt = QDateTime(d, QTime(0, 0));
    } else if (!ParseTypedDateTime(t, dt) || !dt.isValid()) {
        // A two-digit year of the locale's short pattern in the century nearest today, as every
        // typed date; else the stored forms.
        for (const QString& f : {QStringLiteral("dd.MM.yyyy HH:mm:ss"), QStringLiteral("yyyy-MM-dd")}) {
            dt = QDateTime::fromString(t, f);
            if (dt.isValid())
                break;
        }
    }
    // Day 0 is refused because it would be stored as 0 and then read as an empty date. out is
    // written only after this check.
    if (!dt.isValid() || dt.date() <= kDayZero)
        return false;
    out = DateTimeToDays(dt);
    return true;
}

} // namespace

double DateTimeToDays(const QDateTime& dt)
{
    // An invalid moment becomes 0, the empty date. Otherwise the date gives the whole part and the
    // time of day the fraction: 1 January 1900 06:00 is 2 + 0.25 = 2.25.
    if (!dt.isValid())
        return 0.0;
    const double days = double(kDayZero.daysTo(dt.date()));
    return days + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime DaysToDateTime(double days)
{
    // Floor rather than truncation keeps the time of day positive before day 0: -1.25 splits into
    // day -2 and 0.75, which is 28 December 1899 18:00, matching DateTimeToDays.
    const double whole = std::floor(days);
    const qint64 ms = std::llround((days - whole) * 86400000.0);
    return QDateTime(kDayZero.addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(ms % 86400000)));
}

QString TabFloatText(double v)
{
    // Fifteen digits hide the binary noise of a double: 0.1 + 0.2 gives "0.3". The number is made
    // with a point, which is then replaced by the locale's separator.
    QString s = QString::number(v, 'g', 15);
    const QChar sep = LocaleDecimalSeparator();
    if (sep != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), sep);
    return s;
}

QString TabDateText(double days)
{
    if (days == 0.0)
        return {};
    const QDateTime dt = DaysToDateTime(days);
    const QLocale loc;
    QString s = loc.toString(dt.date(), QLocale::ShortFormat);
    if (dt.time() != QTime(0, 0))
        s += QLatin1Char(' ') + loc.toString(dt.time(), LongTimeFormat());
    return s;
}

QString TTabValue::CapValue() const
{
    // fEmpty is tested first in effect: an empty cell shows nothing even if it is marked as having
    // its own text.
    if (fOwnText || fEmpty)
        return fEmpty ? QString() : fText;
    switch (fType) {
    case TFType::tpInt:
        return QString::number(fInt);
    case TFType::tpFloat:
        return TabFloatText(fDouble * fKoef);
    case TFType::tpBool:
        return fInt ? kPlus : QString();
    case TFType::tpDate:
        return TabDateText(fDouble);
    case TFType::tpString:
    case TFType::tpArrStr:
    case TFType::tpLink:
        return fText;
    }
    return {};
}

QString TTabValue::ShownValue(int decimals) const
{
    // Only a real number whose text is made from its value is rounded. A typed real has its own
    // text and is shown exactly as it was set.
    if (fType != TFType::tpFloat || fOwnText || fEmpty)
        return CapValue();
    return LocaleRounded(fDouble * fKoef, 6, decimals);
}

void InitColCapField(TColCapField& col, const QString& table, const QString& idField)
{
    // The list of values is the one thing that survives the reset, so it has to be taken out
    // before the assignment below wipes the column.
    QStringList keep = std::move(col.strValues);
    col = TColCapField();
    col.strValues = std::move(keep);
    col.Table = table;
    col.IdField = idField;
}

QString ColFieldDescr(const TColCapField& col)
{
    return QStringLiteral("Table=") + col.Table + QStringLiteral(", IdField=") + col.IdField +
        QStringLiteral(", Field=") + col.Field;
}

void FreeValue(TTabValue& v)
{
    // The type and fKoef are left alone, so a cleared cell can be totalled or edited again as the
    // same kind of value.
    v.fText.clear();
    v.fInt = 0;
    v.fDouble = 0.0;
    v.fOwnText = false;
    v.fEmpty = true;
}

void InitTabValue(TTabValue& v, const TColCapField& col)
{
    FreeValue(v);
    v.fType = col.fType;
    v.fKoef = col.Koef;
    // An empty text until a value is loaded or totalled.
}

void ClearTotalValue(TTabValue& v)
{
    FreeValue(v);
}

TColFields FindColFields(TClientDataSet& ds, const TColCapField& col)
{
    TColFields r;
    r.Value = ds.FindField(col.Field);
    // Cap stays null for columns that are not links; LoadTabValue reads it for links only.
    if (col.fType == TFType::tpLink)
        r.Cap = ds.FindField(col.FieldCap);
    return r;
}

void LoadTabValue(TTabValue& v, TClientDataSet& ds, const TColCapField& col)
{
    // This form looks the fields up on each call. For a loop over many rows, call FindColFields
    // once and use the overload that takes its result.
    LoadTabValue(v, ds, col, FindColFields(ds, col));
}

void LoadTabValue(TTabValue& v, TClientDataSet& ds, const TColCapField& col, const TColFields& fields)
{
    Guarded([&] {
        // The cell is emptied first and fEmpty is cleared only after the switch, so a read that
        // throws halfway leaves a cell that shows nothing.
        FreeValue(v);
        v.fType = col.fType;
        v.fKoef = col.Koef;
        // A missing field fails as a read by name does, with the data set's own error.
        const TField* f = fields.Value ? fields.Value : ds.FieldByName(col.Field);
        switch (col.fType) {
        case TFType::tpInt:
            v.fInt = f->AsInteger();
            break;
        case TFType::tpFloat:
            v.fDouble = f->AsFloat();
            break;
        case TFType::tpBool:
            v.fInt = f->AsBoolean() ? 1 : 0;
            break;
        case TFType::tpDate:
            // A null date is stored as 0, which TabDateText shows as empty and
            // WriteTabValueToField turns back into a cleared field.
            v.fDouble = f->IsNull() ? 0.0 : DateTimeToDays(f->AsDateTime());
            break;
        case TFType::tpString:
            v.fText = f->AsString();
            v.fOwnText = true;
            break;
        case TFType::tpArrStr:
            v.fInt = f->AsInteger();
            // A value the list does not have shows empty rather than reading past the list.
            v.fText = (v.fInt >= 0 && v.fInt < col.strValues.size()) ? col.strValues[v.fInt] : QString();
            v.fOwnText = true;
            break;
        case TFType::tpLink:
            v.fInt = f->AsInteger();
            v.fText = (fields.Cap ? fields.Cap : ds.FieldByName(col.FieldCap))->AsString();
            v.fOwnText = true;
            break;
        }
        v.fEmpty = false;
    });
}

void SetTabValueStr(TTabValue& v, const QString& text)
{
    FreeValue(v);
    // The cell becomes a text cell whatever its column holds, which lets a caption stand in a
    // numeric column.
    v.fType = TFType::tpString;
    v.fKoef = 1.0;
    v.fText = text;
    v.fOwnText = true;
    v.fEmpty = false;
}

void SetTabValueFromText(TTabValue& v, const QString& text, const TColCapField& col, const QString& shown)
{
    // All work is done on a copy that replaces the cell at the end, so a throw from a failed
    // conversion leaves v untouched, including its old text.
    TTabValue r = v;
    r.fText.clear();
    switch (v.fType) {
    case TFType::tpInt:
    case TFType::tpArrStr:
    case TFType::tpLink:
        // For list and link cells text must hold the index or the id; the caption to display comes
        // separately in shown.
        if (!ParseInt(text, r.fInt))
            throw ETabValueConvert {text};
        break;
    case TFType::tpFloat: {
        double d = 0;
        if (!ParseTypedNumber(text, d))
            throw ETabValueConvert {text};
        // Multiplying by the inverse keeps a typed 3 at 0.001 an exact 3000.
        r.fDouble = col.Koef == 1.0 || col.Koef == 0.0 ? d : d * (1.0 / col.Koef);
        break;
    }
    case TFType::tpBool:
        // Only an exact "+" counts as true; any other text, an empty one included, stores false
        // without an error.
        r.fInt = text == kPlus ? 1 : 0;
        break;
    case TFType::tpDate:
        if (text.trimmed().isEmpty())
            r.fDouble = 0.0;
        else if (!ParseDate(text, r.fDouble))
            throw ETabValueConvert {text};
        break;
    case TFType::tpString:
        break;
    }
    r.fText = v.fType == TFType::tpString ? text : shown;
    r.fOwnText = true;
    r.fEmpty = false;
    r.fKoef = col.Koef;
    v = std::move(r);
}

void SetTabValueDate(TTabValue& v, const QDate& date, const QString& shown)
{
    // The type is not set here, so the cell must already be a date cell for the value to be read
    // as days.
    v.fDouble = date.isValid() ? DateTimeToDays(QDateTime(date, QTime(0, 0))) : 0.0;
    v.fText = shown;
    v.fOwnText = true;
    v.fEmpty = false;
}

QString TabValueText(const TTabValue& v)
{
    return v.CapValue();
}

void AssignTabValue(TTabValue& dst, const TTabValue& src)
{
    dst = src;
}

void WriteTabValueToField(TClientDataSet& ds, const TTabValue& v, const TColCapField& col)
{
    TField* f = ds.FieldByName(col.Field);
    switch (v.vType()) {
    case TFType::tpInt:
    case TFType::tpArrStr:
    case TFType::tpLink:
        f->SetAsInteger(v.AsInt());
        break;
    case TFType::tpFloat:
        f->SetAsFloat(v.AsFloat());
        break;
    case TFType::tpBool:
        f->SetAsBoolean(v.AsBool());
        break;
    case TFType::tpDate:
        // Writing 0 as a date would store 30 December 1899, so the field is cleared instead.
        if (v.AsFloat() == 0.0)
            f->Clear();
        else
            f->SetAsDateTime(DaysToDateTime(v.AsFloat()));
        break;
    case TFType::tpString:
        f->SetAsString(v.AsString());
        break;
    }
}

int CompareTabValues(const TTabValue& a, const TTabValue& b, TFType type)
{
    // The caller's type decides which stored member is compared, and fEmpty is not looked at: a
    // cleared integer cell sorts as 0.
    switch (type) {
    case TFType::tpInt:
    case TFType::tpArrStr:
    case TFType::tpLink:
        return a.AsInt() < b.AsInt() ? -1 : a.AsInt() > b.AsInt() ? 1 : 0;
    case TFType::tpFloat:
    case TFType::tpDate:
        return a.AsFloat() < b.AsFloat() ? -1 : a.AsFloat() > b.AsFloat() ? 1 : 0;
    case TFType::tpBool:
        return int(a.AsBool()) - int(b.AsBool());
    case TFType::tpString:
        return CompareFolded(a.AsString(), b.AsString());
    }
    return 0;
}

bool TabValuesEqual(const TTabValue& a, const TTabValue& b, TFType type)
{
    // Equality follows the sort order, so the texts "abc" and "ABC" count as equal.
    return CompareTabValues(a, b, type) == 0;
}

void AddToTotal(TTabValue& total, const TTabValue& cell, const TColCapField& col)
{
    // The total's own type decides, so it must be set up with InitTabValue beforehand. Stored
    // values are summed and Koef is applied once on display: 1500 and 500 at 0.001 add up to 2000
    // and show 2.
    if (total.fType == TFType::tpInt) {
        total.fInt += cell.fInt;
    } else if (total.fType == TFType::tpFloat) {
        total.fDouble += cell.fDouble;
        total.fKoef = col.Koef;
    } else {
        // Other types have no sum, and their total cell stays as it was.
        return;
    }
    total.fOwnText = false;
    total.fEmpty = false;
}

void FreeValuesArr(TValuesArr& values)
{
    // The cells stay in the array with their types; only their contents are dropped.
    for (TTabValue& v : values)
        FreeValue(v);
}
