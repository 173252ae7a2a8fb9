/*
 * Builds printable reports from open result windows and shows them in the shared preview. A report
 * function starts with Titled, which sets the title band and the date row, then appends bands of
 * cells whose texts are read from the window's labels and edits, and ends with Finish, which hands
 * the rows to the report. Preview wraps that building in the wait window. Positions and widths are
 * millimetres from the left margin, so the cells of one band have to share kWidth between them.
 */
#include "calc/info/InfoPrints.h"

#include "calc/info/IstokHintForm.h"
#include "calc/info/SystemsHintForm.h"
#include "calc/info/UchHintForm.h"
#include "shell/PreviewForm.h"
#include "shell/WaitForm.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <functional>
#include <vector>

namespace InfoPrints {

namespace {

constexpr double kWidth = 190; // mm between the margins of A4 portrait
constexpr double kRowTitle = 16; // mm of the row titles' column
constexpr double kSmall = 6.5; // points of the blocks' cells

TReportCell Cell(double left, double width, const QString& text, bool bold = false, double size = kSmall,
    bool frame = true, Qt::Alignment align = Qt::AlignCenter)
{
    TReportCell c;
    c.Left = left;
    c.Width = width;
    c.Text = text;
    c.Bold = bold;
    c.FontSize = size;
    c.Frame = frame;
    c.Align = align;
    return c;
}

TReportBand Band(QList<TReportCell> cells, double minHeight = 4.5)
{
    TReportBand b;
    b.Cells = std::move(cells);
    b.MinHeight = minHeight;
    return b;
}

// The report's title band (heading and the object) and the date row; the rows follow.
TReport Titled(const QString& caption, const QString& heading, const QString& object, std::vector<TReportBand>& rows)
{
    TReport r;
    r.Title = caption;
    constexpr double kHeading = 90; // mm: the longest heading on one line
    r.TitleBand =
        Band({Cell(0, kHeading, heading, true, 11, false, Qt::AlignLeft | Qt::AlignVCenter),
                 Cell(kHeading, kWidth - kHeading, object, true, 11, false, Qt::AlignLeft | Qt::AlignVCenter)},
            8);
    // The date becomes the first row, so a report calls this before it adds rows of its own.
    rows.push_back(Band({Cell(0, 25, QStringLiteral("Распечатано:"), false, 9, false, Qt::AlignLeft | Qt::AlignVCenter),
                            Cell(25, 40, PrintedDate(), false, 9, false, Qt::AlignLeft | Qt::AlignVCenter)},
        7));
    return r;
}

void Finish(TReport& r, std::vector<TReportBand> rows)
{
    // The count is taken before the move empties the vector. The closure then owns the bands, so
    // the report stays usable after the building function has returned and no longer depends on
    // the window.
    r.RowCount = int(rows.size());
    r.RowBand = [rows = std::move(rows)](int row) { return rows.at(size_t(row)); };
}

// One system's block: its title, its column titles, its sub-column titles and its rows of
// values as the panel shows them.
void SystemBlock(const TSystemPanel& p, std::vector<TReportBand>& rows)
{
    using namespace HeatSystems;
    const TSystem& s = p.Decl;
    // Without row titles the title column disappears and the values take the full width.
    const double left0 = s.RowTitles.isEmpty() ? 0 : kRowTitle;
    // The width is shared by sub-columns, and a column without any counts as one. A column of
    // three subs and two plain ones make 5 units; beside row titles each gets (190 - 16) / 5 =
    // 34.8 mm.
    int units = 0;
    for (const HeatSystems::TColumn& c : s.Columns)
        units += std::max(1, int(c.Subs.size()));
    const double unit = (kWidth - left0) / units;
    rows.push_back(Band({Cell(0, kWidth, s.PrintTitle.isEmpty() ? s.Title : s.PrintTitle, true, 9, false,
                            Qt::AlignLeft | Qt::AlignVCenter)},
        7));
    QList<TReportCell> heads, subs;
    if (left0 > 0) {
        heads << Cell(0, left0, QString());
        subs << Cell(0, left0, QString());
    }
    // Left edge of each column, looked up by a cell's Col below. In the example above the first
    // column starts at 16 and the second at 16 + 3 * 34.8 = 120.4.
    QList<double> at;
    double x = left0;
    for (const HeatSystems::TColumn& c : s.Columns) {
        at.append(x);
        const int n = std::max(1, int(c.Subs.size()));
        heads << Cell(x, unit * n, PrintColumnTitle(c.Title));
        if (c.Subs.isEmpty())
            subs << Cell(x, unit, QString());
        for (int i = 0; i < c.Subs.size(); ++i)
            subs << Cell(x + unit * i, unit, c.Subs[i]);
        x += unit * n;
    }
    rows.push_back(Band(heads, 9));
    rows.push_back(Band(subs));
    // A system without row titles still prints one line of values, that of row 0.
    const int lines = std::max(1, int(s.RowTitles.size()));
    for (int r = 0; r < lines; ++r) {
        QList<TReportCell> cells;
        if (left0 > 0)
            cells << Cell(0, left0, s.RowTitles.value(r), false, kSmall, true, Qt::AlignLeft | Qt::AlignVCenter);
        // A declared cell with no label in the panel is left out, so its place in the row stays
        // blank and unframed.
        for (const TCell& c : s.Cells)
            if (c.Row == r)
                if (const QLabel* l = p.Cells.value(c.Key))
                    cells << Cell(at[c.Col] + unit * c.Sub, unit, l->text(), false, kSmall, true,
                        Qt::AlignRight | Qt::AlignVCenter);
        rows.push_back(Band(cells));
    }
}

// The shared preview window with the window's caption, the report made under the wait window.
void Preview(QWidget& f, const std::function<TReport()>& make)
{
    TPreviewForm* preview = OpenPreviewWindow(f.windowTitle(), &f);
    TReport r;
    {
        // The inner block ends the wait before the preview is filled, also when making the report
        // throws.
        TWaitScope wait;
        r = make();
    }
    // The preview window may be null; the report is then dropped.
    if (preview)
        preview->Preview(r);
}

} // namespace

TReport SystemsReport(const TSystemsHintForm& f, const QString& title, const QString& totalsTitle)
{
    std::vector<TReportBand> rows;
    TReport r = Titled(f.windowTitle(), title, f.Capt, rows);
    // PrintChain decides which of the visible panels are printed and in what order; a name without
    // a panel is skipped.
    for (const QString& name : HeatSystems::PrintChain(f.VisiblePanels()))
        if (const TSystemPanel* p = f.Panel(name))
            SystemBlock(*p, rows);
    QList<TReportCell> totals = {Cell(0, 22, totalsTitle, true, 9, false, Qt::AlignLeft | Qt::AlignVCenter),
        Cell(22, 26, QStringLiteral("Расход (т/ч):"), false, kSmall, false)};
    // Labels 0 to 2 are the flows and 3 to 5 the loads. The flows fill 48 to 96 mm and the loads
    // 128 to 188 mm, which keeps the band inside the 190 mm. A label that was not created prints
    // as an empty frame.
    for (int i = 0; i < 3; ++i)
        totals << Cell(48 + 16 * i, 16, f.TotalLabels[size_t(i)] ? f.TotalLabels[size_t(i)]->text() : QString(), false,
            kSmall, true, Qt::AlignRight | Qt::AlignVCenter);
    totals << Cell(98, 30, QStringLiteral("Нагрузка (МКал/ч):"), false, kSmall, false);
    for (int i = 0; i < 3; ++i)
        totals << Cell(128 + 20 * i, 20,
            f.TotalLabels[size_t(3 + i)] ? f.TotalLabels[size_t(3 + i)]->text() : QString(), false, kSmall, true,
            Qt::AlignRight | Qt::AlignVCenter);
    // An empty band serves as the gap above the totals.
    rows.push_back(Band({}, 3));
    rows.push_back(Band(totals, 6));
    Finish(r, std::move(rows));
    return r;
}

TReport SectionReport(const TUchHintForm& f)
{
    std::vector<TReportBand> rows;
    TReport r = Titled(f.windowTitle(), QStringLiteral("Результаты расчета по участку:"), f.windowTitle(), rows);
    const QStringList keys = f.ColumnKeys();
    QStringList titles = f.ColumnTitles();
    if (f.Gauge()) {
        // The title is replaced at the position of its key, so ColumnKeys and ColumnTitles must
        // run in parallel, and NaporK must be among the keys whenever Gauge() is true.
        const qsizetype i = keys.indexOf(QStringLiteral("NaporK"));
        titles[i] = QStringLiteral("Напор в конечном узле (избыт.), м");
    }
    // The columns share the 174 mm right of the row titles equally: 10 keys give 17.4 mm each. The
    // key list must not be empty.
    const double unit = (kWidth - kRowTitle) / keys.size();
    QList<TReportCell> heads = {Cell(0, kRowTitle, QString())};
    for (int i = 0; i < keys.size(); ++i)
        heads << Cell(kRowTitle + unit * i, unit, titles[i]);
    rows.push_back(Band(heads, 10));
    const int lines = f.TwoPipe() ? 2 : 1;
    for (int line = 0; line < lines; ++line) {
        QList<TReportCell> cells = {
            Cell(0, kRowTitle, f.TwoPipe() ? (line == 0 ? QStringLiteral("Под.") : QStringLiteral("Обр.")) : QString(),
                false, kSmall, true, Qt::AlignLeft | Qt::AlignVCenter)};
        for (int i = 0; i < keys.size(); ++i) {
            const QLabel* l = f.Value(keys[i], line);
            cells << Cell(kRowTitle + unit * i, unit, l ? l->text() : QString(), false, kSmall, true,
                Qt::AlignRight | Qt::AlignVCenter);
        }
        rows.push_back(Band(cells));
    }
    Finish(r, std::move(rows));
    return r;
}

TReport IstokReport(const TIstokHintForm& f)
{
    std::vector<TReportBand> rows;
    TReport r = Titled(f.windowTitle(), QStringLiteral("Сведения по источнику:"), f.Name, rows);
    QString group;
    for (const TIstokHintForm::TItem& it : TIstokHintForm::Items()) {
        // A heading is printed whenever the group changes, starting from the empty string, so the
        // items of one group must stand together in Items() or their heading would appear twice.
        // The spaces around the group names suit the box titles and are trimmed here.
        if (it.Group != group) {
            group = it.Group;
            rows.push_back(
                Band({Cell(0, kWidth, group.trimmed(), true, 9, false, Qt::AlignLeft | Qt::AlignVCenter)}, 7));
        }
        const QLineEdit* e = f.Edit(it.Edit);
        rows.push_back(Band({Cell(0, 60, it.Caption, false, 8, true, Qt::AlignLeft | Qt::AlignVCenter),
            Cell(60, 30, e ? e->text() : QString(), false, 8, true, Qt::AlignRight | Qt::AlignVCenter)}));
    }
    Finish(r, std::move(rows));
    return r;
}

void PrintSystems(TSystemsHintForm& f, const QString& title, const QString& totalsTitle)
{
    // Capturing by reference is enough, because Preview runs the function before it returns.
    Preview(f, [&] { return SystemsReport(f, title, totalsTitle); });
}

void PrintSection(TUchHintForm& f)
{
    Preview(f, [&] { return SectionReport(f); });
}

void PrintIstok(TIstokHintForm& f)
{
    Preview(f, [&] { return IstokReport(f); });
}

} // namespace InfoPrints
