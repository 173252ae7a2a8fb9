/*
 * Turns the controls of an open passport and the rows of server data sets into text, and lays that
 * text out as report bands. Control reads pass through Find, which reports unknown names and tells
 * the item hook about the found ones. Server rows are copied out, so they outlive the data set
 * they came from. The builder's body methods append through Add to the list fTarget points at, so
 * bands print in call order, while Title fills its own band. The hook is one per process, and heat
 * loads depend on the unit currently set in ParamSet.
 */
#include "passports/prints/PrintFrame.h"

#include "passports/engine/PassportForm.h"
#include "platform/bind/FieldBinder.h"
#include "platform/core/DesignFault.h"
#include "platform/remote/ClientDataSet.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTableWidget>

#include <cmath>

// ------------------------------------------------------------------ the view

QWidget* TPassportView::Find(const QString& name) const
{
    // The form's own lookup comes first; findChild then covers child widgets it does not return. A
    // null result is fine for the readers, since qobject_cast passes null on and they fall back to
    // empty text, false or -1.
    QWidget* w = fForm.Control(name);
    if (!w)
        w = fForm.findChild<QWidget*>(name);
    if (!w)
        ReportDesignFault(QStringLiteral("The print of %1 reads a control it does not have: %2")
                              .arg(QString::fromLatin1(fForm.metaObject()->className()), name));
    else if (PrintItemHook())
        PrintItemHook()(QString(), name);
    return w;
}

QString TPassportView::Text(const QString& name) const
{
    QWidget* w = Find(name);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentIndex() < 0 ? QString() : c->currentText();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        return m->toPlainText();
    // Gives the button's caption, not its state; Checked reads the state.
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    return {};
}

bool TPassportView::Checked(const QString& name) const
{
    const auto* b = qobject_cast<QAbstractButton*>(Find(name));
    return b && b->isChecked();
}

int TPassportView::Index(const QString& name) const
{
    const auto* c = qobject_cast<QComboBox*>(Find(name));
    return c ? c->currentIndex() : -1;
}

QStringList TPassportView::Lines(const QString& name) const
{
    const auto* m = qobject_cast<QPlainTextEdit*>(Find(name));
    // Splitting an empty text would give one empty string and so a blank band on paper; the early
    // return avoids it. Blank lines inside a memo are kept.
    if (!m || m->document()->isEmpty())
        return {};
    return m->toPlainText().split(QLatin1Char('\n'));
}

QList<QStringList> TPassportView::Rows(const QString& name) const
{
    QList<QStringList> rows;
    const auto* g = qobject_cast<QTableWidget*>(Find(name));
    if (!g)
        return rows;
    for (int r = 0; r < g->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < g->columnCount(); ++c) {
            const QTableWidgetItem* it = g->item(r, c);
            // A cell that was never filled has no item; an empty string stands in, so the cells
            // after it keep their columns.
            cells << (it ? it->text() : QString());
        }
        rows << cells;
    }
    return rows;
}

TPrintItemHook SetPrintItemHook(TPrintItemHook hook)
{
    // The previous hook is handed back so that the caller can reinstall it when done.
    TPrintItemHook old = std::move(PrintItemHook());
    PrintItemHook() = std::move(hook);
    return old;
}

TPrintItemHook& PrintItemHook()
{
    // A function-local static is created on first use, so the hook can be set during static
    // initialisation too.
    static TPrintItemHook hook;
    return hook;
}

// ------------------------------------------------------------------ rows and texts

TPrintRow TPrintRow::Of(const TClientDataSet& ds)
{
    TPrintRow row;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const TField& f = *ds.Fields(i);
        // A null is kept as an invalid QVariant, which converts to 0 or false. Its name still goes
        // into both maps, so Has tells an absent field from a null one.
        row.fValue.insert(f.FieldName(), f.IsNull() ? QVariant() : f.Value());
        row.fText.insert(f.FieldName(), FieldText(f));
    }
    return row;
}

QList<TPrintRow> ReadRows(const QString& provider)
{
    TClientDataSet ds(provider, RequireDataModule()->SConnection1);
    ds.Open();
    QList<TPrintRow> rows;
    for (ds.First(); !ds.Eof(); ds.Next())
        rows << TPrintRow::Of(ds);
    ds.Close();
    return rows;
}

QString NumberText(double v)
{
    return TFieldBinder::NumberText(v);
}

QString FieldText(const TField& field)
{
    // Tested before the type, so a null number prints as nothing and not as 0.
    if (field.IsNull())
        return {};
    switch (field.DataType()) {
    case TValueType::Double:
    case TValueType::Single:
        return NumberText(field.AsFloat());
    case TValueType::DateTime:
        // The time of day is dropped and the pattern is fixed, whatever the system's locale: 5
        // March 2024 14:30 prints 05.03.2024.
        return field.AsDateTime().date().toString(QStringLiteral("dd.MM.yyyy"));
    default:
        return field.AsString();
    }
}

namespace {

// A valve code rounded half to even and cut to its low byte, as the state codes are kept.
int StateCode(double code)
{
    // In the default rounding mode 0.5 gives 0 and 1.5 gives 2; the mask turns 256 into 0 and -1
    // into 255.
    return int(std::nearbyint(code)) & 0xFF;
}

} // namespace

QString ValveState(double code, const QString& design)
{
    switch (StateCode(code)) {
    case 0:
        return QStringLiteral("Откр");
    case 1:
        return QStringLiteral("Закр");
    default:
        return design;
    }
}

QString Condition(double p, double o, const QString& design)
{
    // The OR gives 0 only when both codes are 0, and 1 when at least one is 1 and neither is
    // higher. Codes 2 and 1 make 3, the design text.
    switch (StateCode(p) | StateCode(o)) {
    case 0:
        return QStringLiteral("работоспособное");
    case 1:
        return QStringLiteral("неработоспособное");
    default:
        return design;
    }
}

QString LoadCaption(const QString& design)
{
    return design + EdIzmCaps[ParamSet.Tables.EdIzm] + QLatin1Char(':');
}

QString LoadText(double stored)
{
    // Uses the same EdIzm index as LoadCaption, so number and unit agree as long as both are
    // called under one setting.
    return NumberText(stored * EdIzmKoefs[ParamSet.Tables.EdIzm]);
}

// ------------------------------------------------------------------ the builder

namespace {

constexpr double kCaptionWidth = 95.0;
constexpr double kFontSize = 9.0;

TReportCell Cell(double left, double width, const QString& text, bool bold = false, double size = kFontSize)
{
    return TReportCell {left, width, text, Qt::AlignLeft | Qt::AlignVCenter, bold, size};
}

} // namespace

TPrintBuilder::TPrintBuilder() : fTarget(&fReport.Bands) {}

void TPrintBuilder::Add(TReportBand band)
{
    band.NewPage = band.NewPage || fNextNewPage;
    fNextNewPage = false;
    fTarget->append(std::move(band));
}

void TPrintBuilder::Title(const QString& heading, const QString& nameLine)
{
    TReportBand& t = fReport.TitleBand;
    // Clearing first lets a second call replace the title. The three cells overlap over the full
    // width; leading line breaks push the name and the date below the heading.
    t.Cells.clear();
    TReportBand band;
    TReportCell head = Cell(0, kPrintWidth, heading, true, 12);
    head.Align = Qt::AlignHCenter | Qt::AlignTop;
    TReportCell name = Cell(0, kPrintWidth, QStringLiteral("\n") + nameLine, true, 14);
    name.Align = Qt::AlignHCenter | Qt::AlignTop;
    TReportCell date = Cell(0, kPrintWidth, QStringLiteral("\n\n\n\nРаспечатано: ") + PrintedDate());
    date.Align = Qt::AlignRight | Qt::AlignTop;
    t.Cells << head << name << date;
    t.MinHeight = 24;
}

void TPrintBuilder::Heading(const QString& text, bool newPage)
{
    TReportBand b;
    b.Cells << Cell(0, kPrintWidth, text, true, 10.5);
    b.MinHeight = 8;
    b.NewPage = newPage;
    Add(std::move(b));
}

void TPrintBuilder::Item(const QString& caption, const QString& value)
{
    TReportBand b;
    b.Cells << Cell(0, kCaptionWidth, caption) << Cell(kCaptionWidth, kPrintWidth - kCaptionWidth, value, true);
    Add(std::move(b));
}

void TPrintBuilder::Columns(const QString& caption, const QStringList& values)
{
    TReportBand b;
    b.Cells << Cell(0, kCaptionWidth, caption);
    // Two values get 47.5 mm each; the check avoids dividing by zero when there are none.
    const double w = values.isEmpty() ? 0 : (kPrintWidth - kCaptionWidth) / values.size();
    for (int i = 0; i < values.size(); ++i)
        b.Cells << Cell(kCaptionWidth + i * w, w, values[i], true);
    Add(std::move(b));
}

void TPrintBuilder::Table(const QStringList& header, const QList<QStringList>& rows, const QList<double>& widths)
{
    auto line = [&](const QStringList& cells, bool bold) {
        TReportBand b;
        double left = 0;
        for (int i = 0; i < cells.size(); ++i) {
            // A column without a given width gets an equal share of the page by header count, 47.5
            // mm for four columns; max keeps an empty header from dividing by zero.
            const double w = i < widths.size() ? widths[i] : kPrintWidth / std::max<qsizetype>(1, header.size());
            TReportCell c = Cell(left, w, cells[i], bold, 8.5);
            c.Frame = true;
            c.Align = (i == 0 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter;
            b.Cells << c;
            left += w;
        }
        Add(std::move(b));
    };
    line(header, true);
    for (const QStringList& r : rows)
        line(r, false);
}

void TPrintBuilder::Memo(const QString& caption, const QStringList& lines)
{
    // The caption prints even when the memo has no lines.
    Heading(caption);
    for (const QString& l : lines) {
        TReportBand b;
        b.Cells << Cell(0, kPrintWidth, l);
        Add(std::move(b));
    }
}

TReportBand TPrintBuilder::Stacked() const
{
    TReportBand band;
    double top = 0;
    for (const TReportBand& line : fReport.Bands) {
        for (TReportCell c : line.Cells) {
            // Line breaks stand in for the vertical position: the third band's text starts with
            // two. This works only with top alignment, hence the override below. Bands sent after
            // the summary are not included.
            c.Text = QString(int(top), QLatin1Char('\n')) + c.Text;
            c.Align = Qt::AlignLeft | Qt::AlignTop;
            band.Cells << c;
        }
        ++top;
    }
    band.MinHeight = 2;
    return band;
}
