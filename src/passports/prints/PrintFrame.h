#pragma once

// What every printed passport shares: a typed view of the open passport's controls (the texts
// they show, their check states and list positions, unsaved edits included), the rows a print
// reads from the server copied out before the preview shows, and the builder that lays a passport
// out as bands on A4 portrait pages.

#include "platform/report/Report.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class TPassportForm;
class TField;

// Absent values read on paper as the band's design text.
inline const QString kNo = QStringLiteral("Нет");

// The open passport's controls by object name, read as they show.
class TPassportView
{
public:
    explicit TPassportView(const TPassportForm& form) : fForm(form) {}

    const TPassportForm& Form() const { return fForm; }
    // An edit's text, a list's shown text (empty when nothing is chosen), a label's caption, a
    // memo's whole text. A control the passport does not have reads empty and is a design fault.
    QString Text(const QString& name) const;
    bool Checked(const QString& name) const;
    // A list's position; -1 when nothing is chosen or the passport has no such list.
    int Index(const QString& name) const;
    // A memo's lines, in order; none for an empty memo.
    QStringList Lines(const QString& name) const;
    // A grid's cells, row by row.
    QList<QStringList> Rows(const QString& name) const;

private:
    // The control of that name; a design fault when the passport has none.
    QWidget* Find(const QString& name) const;
    const TPassportForm& fForm;
};

// One row of a server data set, copied: each field's value and text (null reads as empty text,
// 0 or false).
class TPrintRow
{
public:
    TPrintRow() = default;
    // The current row of the provider's data set.
    static TPrintRow Of(const class TClientDataSet& ds);

    QString Text(const QString& field) const { return fText.value(field); }
    double Number(const QString& field) const { return fValue.value(field).toDouble(); }
    int Int(const QString& field) const { return fValue.value(field).toInt(); }
    bool Flag(const QString& field) const { return fValue.value(field).toBool(); }
    bool Has(const QString& field) const { return fText.contains(field); }

private:
    QHash<QString, QVariant> fValue;
    QHash<QString, QString> fText;
};

// The rows a provider holds after the call that prepared it, read through a data set of the
// print's own, so that the data module's data sets that the open passport edits stay as they are.
QList<TPrintRow> ReadRows(const QString& provider);

// A field's text as a print shows it: numbers the shortest exact decimal with the system's
// separator, dates in the short date format, other fields as their text.
QString FieldText(const TField& field);
// A number as the shortest exact decimal text with the system's separator.
QString NumberText(double v);
// Valve state codes: 0 "Откр", 1 "Закр", anything else the design text.
QString ValveState(double code, const QString& design = kNo);
// The condition of a system from its two valve codes.
QString Condition(double p, double o, const QString& design = kNo);
// The caption of a load followed by the user's heat unit and ":".
QString LoadCaption(const QString& design);
// A heat load stored in MCal/h in the user's unit.
QString LoadText(double stored);

// A passport laid out on A4 portrait pages: the title band, then free bands in order.
class TPrintBuilder
{
public:
    TPrintBuilder();

    // The title band: its heading, the name line in bold larger type, "Распечатано:" and today.
    void Title(const QString& heading, const QString& nameLine);
    // A bold heading band; newPage starts it on a fresh page.
    void Heading(const QString& text, bool newPage = false);
    // A caption and its value on one line.
    void Item(const QString& caption, const QString& value);
    // A caption and a value per column.
    void Columns(const QString& caption, const QStringList& values);
    // A framed table: its column captions (the first above the row captions) and its rows.
    void Table(const QStringList& header, const QList<QStringList>& rows, const QList<double>& widths = {});
    // A memo: its caption, then one band per line, so that the memo grows with its lines over
    // as many pages as it needs.
    void Memo(const QString& caption, const QStringList& lines);
    // The bands laid so far stacked into one band, a line each (the items of one detail row).
    TReportBand Stacked() const;
    // The free bands that follow go after the summary.
    void AfterSummary() { fTarget = &fReport.AfterSummary; }

    TReport& Report() { return fReport; }
    TReport Take() { return std::move(fReport); }

private:
    void Add(TReportBand band);

    TReport fReport;
    QList<TReportBand>* fTarget;
    bool fNextNewPage = false;
};

// An item of a passport's print: its caption and the control whose text it prints.
struct TPrintItem
{
    const char* Caption;
    const char* Control;
};

// Told of every item a print lays out from a control, its caption and the control's name, and of
// every control a print reads (caption empty).
using TPrintItemHook = std::function<void(const QString& caption, const QString& control)>;
TPrintItemHook SetPrintItemHook(TPrintItemHook hook);
TPrintItemHook& PrintItemHook();

template <size_t N> void PrintItems(TPrintBuilder& b, const TPassportView& v, const TPrintItem (&items)[N])
{
    for (const TPrintItem& i : items) {
        b.Item(QString::fromUtf8(i.Caption), v.Text(QString::fromLatin1(i.Control)));
        if (PrintItemHook())
            PrintItemHook()(QString::fromUtf8(i.Caption), QString::fromLatin1(i.Control));
    }
}

// The width of the page between the margins, mm.
inline constexpr double kPrintWidth = 190.0;
