/*
 * Turns a source-data grid into a printable report and opens its preview. Layout tables, built
 * once and keyed by table kind, say which grid columns are printed, in what order and under which
 * headings; a pipeline grid whose kind has no table gets a layout made from its visible columns.
 * BuildSourcePrint picks the layout, computes widths, fills the title, heading and footer bands,
 * and leaves the body to callbacks that fetch each cell from the grid model on demand.
 * PrintSourceGrid checks for rows first, builds the report, then hands it to the preview window.
 */
#include "sourcedata/grids/SourcePrints.h"

#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"
#include "shell/PreviewForm.h"
#include "shell/WaitForm.h"
#include "sourcedata/grids/SourceGridForm.h"

#include <QDate>

#include <memory>

#include <vector>

namespace {

// Selects how a cell's text is made: None prints the model's shown text, while Elev and YesNo
// translate the raw stored value into a short word.
enum class TSpecial { None, Elev, YesNo };

// One printed column. The layout tables fill it by position, so the order of the fields must not
// change without rewriting those tables.
struct TPrintCol
{
    // Printed as it stands, except that a Heat column gets the heat unit's caption appended; that
    // is why such headings end in a space.
    QString Heading;
    int GridCol; // -1: a column the grid does not have, printed empty
    bool Heat = false;
    const char* Group = nullptr; // the upper heading of a pair
    TSpecial Special = TSpecial::None;
};

// One printed layout. Kind is matched against the form's TableType(), and Cols runs in print
// order, which may differ from grid order. The first entry of Cols gets the wide, left-aligned
// column, so the name belongs there.
struct TPrintMember
{
    int Kind;
    const char* Title;
    // May be null, in which case the title stays a single line.
    const char* Subtitle;
    bool Landscape;
    std::vector<TPrintCol> Cols;
};

const char* const kPotrTitle = "Исходные данные потребителей";
const char* const kCtpTitle = "Исходные данные ЦТП";

// Layouts of the consumer kinds, also the source from which the CTP layouts are derived. Grid
// column 1 is left out of each. A change to a grid's column order must be repeated in the indices
// here, since nothing links the two.
std::vector<TPrintMember> ConsumerMembers()
{
    using S = TSpecial;
    return {
        {0, kPotrTitle, "Независимая система отопления", true,
            {{"Наименование", 0}, {"Расч. тепл. нагр. ", 2, true}, {"Дог. тепл. нагр. ", 3, true},
                {"Треб. темп. (°С)", 4}, {"Кол-во шайб", 6}, {"Диаметр шайб (мм)", 7}, {"Внутр. сопр. (м)", 5},
                {"Высота (м)", -1}, {"Расчетная темп., под. (°С)", 8}, {"Расчетная темп., обр. (°С)", 9}}},
        {1, kPotrTitle, "Зависимая система отопления", true,
            {{"Наименование", 0}, {"Расч. тепл. нагр. ", 2, true}, {"Дог. тепл. нагр. ", 3, true},
                {"Треб. темп. (°С)", 4}, {"Тип присоед.", 6}, {"Кол-во шайб", 7}, {"Диаметр шайб (мм)", 8},
                {"Внутр. сопр. (м)", 5}, {"Номер элеватора", 9}, {"Диаметр камеры смеш. (мм)", 10},
                {"Диаметр сопла (мм)", 11}}},
        {2, kPotrTitle, "ГВС параллельного включения", false,
            {{"Наименование", 0}, {"Тепловая нагрузка ", 2, true}, {"Температура гор. воды (°С)", 3},
                {"Количество шайб", 5}, {"Диаметр шайб (мм)", 6}, {"Внутреннее сопротивление (м)", 4}}},
        {3, kPotrTitle, "ГВС  2-ступенчатая смешанная", false,
            {{"Наименование", 0}, {"Тепловая нагрузка ", 2, true}, {"Температура гор. воды (°С)", 4},
                {"Совмещ. тепл. нагр. ", 3, true}, {"Кол-во шайб", 6}, {"Диаметр шайб (мм)", 7},
                {"Внутреннее сопротивление (м)", 5}}},
        {4, kPotrTitle, "ГВС Дроссель - открытая", true,
            {{"Наименование", 0}, {"Тепловая нагрузка ", 2, true}, {"Темпер. гор. воды(°С)", 3},
                {"Наличие цирк-ии", 4, false, nullptr, S::YesNo}, {"Коэф. п/сушителя Доля", 5},
                {"Темпер. в помещ. (°С)", 6}, {"Внутр-ее сопр-е (м)", 7}, {"Расход по:", 8}, {"Доля от расхода ГВС", 9},
                {"Величина падения темп-ры (°С)", 10}, {"Кол. цирк. шайб", 11}, {"Диам. цирк. шайб (мм)", 12},
                {"Кол. подп. шайб", 13}, {"Диам. подп. шайб (мм)", 14}}},
        {5, kPotrTitle, "ГВС 2-ступенчатая последователльная+ЗСО", true,
            {{"Наименование", 0}, {"Нагрузка ГВС ", 2, true}, {"Температура горячей воды (°С)", 3},
                {"Потери напора в 1-й ступени", 4}, {"Потери напора во 2-й ступени", 5}, {"Нагр. отоп. ", 6, true},
                {"Темпер. в помещ. (°С)", 7}, {"Тип присоед.", 9, false, nullptr, S::Elev}, {"Кол-во шайб (м)", 10},
                {"Диам. шайб (мм)", 11}, {"Внутр. сопр., м", 8}, {"Номер элев.", 12}, {"Диам. камер. смеш. (мм)", 13},
                {"Диам. сопла (мм)", 14}}},
        {7, kPotrTitle, "Вентиляция НВ", false,
            {{"Наименование", 0}, {"Тепловая нагрузка ", 2, true}, {"Температура (°С)", 3}, {"Кол-во шайб", 5},
                {"Диаметр шайб (мм)", 6}, {"Внутреннее сопротивление (м)", 4}}},
        {8, kPotrTitle, "Вентиляция ВВ", false,
            {{"Наименование", 0}, {"Тепловая нагрузка ", 2, true}, {"Производ. (М³/ч)", 3},
                {"на входе", 4, false, "Температура (°С)"}, {"на выходе", 5, false, "Температура (°С)"},
                {"Кол-во шайб", 7}, {"Диаметр шайб (мм)", 8}, {"Внутреннее сопротивление (м)", 6}}},
        {9, kPotrTitle, "ГВС 1-ступенчатая предвключенная+ЗСО", true,
            {{"Наименование", 0}, {"Расчетная тепловая нагрузка, ", 2, true}, {"Расчетная темп-ра горячей воды,°С", 3},
                {"Расчетные потери напора, м", 4}, {"Кол-во шайб ГВС", 5}, {"Диам. шайб ГВС, мм", 6},
                {"Кол-во шайб Байпасс", 7}, {"Диам. шайб Байпасс, мм", 8}, {"Нагру- зка, ", 9, true},
                {"Треб. темпера- тура, °С", 10}, {"Внутр. сопрот., м", 11},
                {"Тип при- соед.", 12, false, nullptr, S::Elev}, {"Кол-во шайб", 13}, {"Диам. шайб, мм", 14},
                {"Номер элева- тора", 15}, {"Диам. кам. элев., мм", 16}, {"Диам. сопла, мм", 17}}},
        {12, kPotrTitle, "Холодное водоснабжение", true,
            {{"Наименование", 0}, {"Расход, т/ч", 2}, {"Напор на холостом ходу, м", 3},
                {"Сопротивление рабочего колеса, м*ч2/т2", 4}, {"Количество насосов", 5}, {"Схема включения", 6},
                {"Изменение приходящего напора", 7}, {"Изменение приходящего напора, м", 8}}},
        {13, kPotrTitle, nullptr, false, {{"Наименование", 0}, {"Геодезия,м", 2}, {"Этажность", 3}, {"Высота, м", 4}}},
    };
}

// Returns the complete table, built on the first call and constant afterwards, so pointers to its
// elements stay valid for the rest of the run.
const std::vector<TPrintMember>& Members()
{
    static const std::vector<TPrintMember> members = [] {
        std::vector<TPrintMember> r = ConsumerMembers();
        // A separate copy to read from: the loop below appends to r, and a reallocation would
        // invalidate references into it.
        const std::vector<TPrintMember> consumers = r;
        // The CTP forms: the consumer form of the same system, one grid column lower (no
        // subscriber number), the name staying at column 0.
        const std::pair<int, int> ctp[] = {
            {10, 1}, {11, 0}, {20, 2}, {30, 3}, {40, 4}, {50, 5}, {70, 7}, {80, 8}, {90, 9}};
        for (const auto& [kind, consumer] : ctp)
            for (const TPrintMember& m : consumers)
                if (m.Kind == consumer) {
                    TPrintMember c = m;
                    c.Kind = kind;
                    c.Title = kCtpTitle;
                    // The test leaves both 0 and the -1 marker alone. For kind 11, made from kind
                    // 0, the temperature moves from grid column 4 to 3 while the height column is
                    // still printed empty.
                    for (TPrintCol& col : c.Cols)
                        if (col.GridCol > 0)
                            --col.GridCol;
                    r.push_back(std::move(c));
                }
        r.push_back({111, "Исходные данные регуляторов", nullptr, false,
            {{"Наименование", 0}, {"Геодезия, м", 1}, {"Напор в подающей, м", 2}, {"Напор в обратной, м", 3}}});
        const char* pairs[] = {"Диаметр (мм)", "Длина (м)", "Шерох. (мм)", "СКМС", "Состояние"};
        TPrintMember uch {200, "Исходные данные участков", nullptr, true,
            {{"Начальный", 0, false, "Наименование узла"}, {"Конечный", 1, false, "Наименование узла"}}};
        // Supply and return alternate in the grid from column 3 on: i = 0 gives columns 3 and 4, i
        // = 4 gives 11 and 12. Both halves store the same pointer, which matters because the
        // heading code compares groups by address, not by text.
        for (int i = 0; i < 5; ++i) {
            uch.Cols.push_back({"Под.", 3 + 2 * i, false, pairs[i]});
            uch.Cols.push_back({"Обр.", 4 + 2 * i, false, pairs[i]});
        }
        r.push_back(std::move(uch));
        return r;
    }();
    return members;
}

// Linear search by kind; nullptr means there is no fixed layout, which the caller may still make
// up for with a pipeline grid's own columns.
const TPrintMember* FindMember(int kind)
{
    for (const TPrintMember& m : Members())
        if (m.Kind == kind)
            return &m;
    return nullptr;
}

// The single-pipe and wastewater pipelines print every column the grid shows under its own
// caption: the paired supply and return layout has no place for them.
TPrintMember GridColumnsMember(const TSourceGridForm& form)
{
    TPrintMember m {form.TableType(), "Исходные данные участков", nullptr, true, {}};
    const TColsArr& cols = form.ColArray();
    // The original index i is stored with each column, so skipping hidden ones does not shift the
    // cells read for the columns after them.
    for (int i = 0; i < int(cols.size()); ++i)
        if (cols[size_t(i)].isVisible)
            m.Cols.push_back({cols[size_t(i)].ColCap, i});
    return m;
}

// Builds a cell from horizontal position and style; the fields not set here keep their defaults.
// Bold, size and frame convert silently into one another, so check their order at each call.
TReportCell Cell(
    double left, double width, const QString& text, Qt::Alignment align, bool bold, double size, bool frame)
{
    TReportCell c;
    c.Left = left;
    c.Width = width;
    c.Text = text;
    c.Align = align;
    c.Bold = bold;
    c.FontSize = size;
    c.Frame = frame;
    return c;
}

} // namespace

// Fills the report by appending to its bands and columns, so it expects a fresh one. When it
// returns false the report has not been touched.
bool BuildSourcePrint(TSourceGridForm& form, TReport& report)
{
    const TPrintMember* member = FindMember(form.TableType());
    // Declared at function level because member may point to it until the end of the function.
    TPrintMember own;
    if (!member && form.Decl().Pipes) {
        own = GridColumnsMember(form);
        member = &own;
    }
    if (!member || !form.Decl().PrintCaption)
        return false;
    // A unit index outside the caption list falls back to the first caption instead of reading
    // past its end.
    const int unit = ParamSet.Tables.EdIzm < EdIzmCaps.size() ? ParamSet.Tables.EdIzm : 0;
    report.Title = QString::fromUtf8(form.Decl().PrintCaption);
    report.Page.setOrientation(member->Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    const double pageWidth = member->Landscape ? 277.0 : 190.0;
    const double nameWidth = 45.0;
    const int n = int(member->Cols.size());
    // The first column takes 45 and the others share the rest equally: six columns in portrait
    // give (190 - 45) / 5 = 29 each. The n > 1 test avoids dividing by zero for a single column.
    const double other = n > 1 ? (pageWidth - nameWidth) / (n - 1) : pageWidth;

    // Title: the title, the system kind, the collection area of a pipeline grid, the date.
    // One cell per line: the cells of a band stand side by side.
    QString title = QString::fromUtf8(member->Title);
    if (member->Subtitle)
        title += QLatin1Char('\n') + QString::fromUtf8(member->Subtitle);
    // The title leaves 60 free on each side, for the collection area on the left and the print
    // date on the right.
    report.TitleBand.Cells.append(Cell(60, pageWidth - 120, title, Qt::AlignCenter, true, 12, false));
    const QString printed = QStringLiteral("Распечатано: ") + PrintedDate();
    report.TitleBand.Cells.append(Cell(pageWidth - 60, 60, printed, Qt::AlignRight | Qt::AlignTop, false, 9, false));
    if (form.Decl().Pipes)
        report.TitleBand.Cells.append(Cell(0, 60, QStringLiteral("Область сбора:") + form.KonturName(),
            Qt::AlignLeft | Qt::AlignTop, false, 9, false));
    report.TitleBand.MinHeight = 16;

    // Headings: one level, or a pair under its upper heading.
    double left = 0;
    // One grouped column is enough to make the whole heading two lines high, so this must be known
    // before the first heading is laid out.
    bool twoLevel = false;
    for (const TPrintCol& c : member->Cols)
        twoLevel = twoLevel || c.Group;
    for (int i = 0; i < n; ++i) {
        const TPrintCol& c = member->Cols[size_t(i)];
        const double w = i == 0 ? nameWidth : other;
        QString heading = c.Heading;
        if (c.Heat)
            heading += EdIzmCaps[unit];
        if (c.Group) {
            // The upper cell is added once, at the first column of a run sharing a group, and
            // spans the whole run. In kind 8 the temperature pair starts at index 3, and its upper
            // cell is 2 × 145 / 7, about 41.4 wide.
            const bool first = i == 0 || member->Cols[size_t(i - 1)].Group != c.Group;
            if (first) {
                double span = 0;
                for (int j = i; j < n && member->Cols[size_t(j)].Group == c.Group; ++j)
                    span += j == 0 ? nameWidth : other;
                report.ColumnHeader.Cells.append(
                    Cell(left, span, QString::fromUtf8(c.Group), Qt::AlignCenter, true, 8, true));
            }
            // The leading line break keeps the top line free for the group's cell, which starts at
            // the same left edge. Ungrouped headings get a trailing break instead, so both sorts
            // take two lines.
            heading = QStringLiteral("\n") + heading;
        } else if (twoLevel) {
            heading = heading + QStringLiteral("\n");
        }
        report.ColumnHeader.Cells.append(Cell(left, w, heading, Qt::AlignCenter, true, 8, true));
        report.Columns.append({left, w, i == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter});
        left += w;
    }
    report.ColumnHeader.MinHeight = 12;

    report.PageFooter.Cells.append(
        Cell(0, 100, QStringLiteral("ВЕЛТ \"Ведомир\""), Qt::AlignLeft | Qt::AlignVCenter, false, 8, false));
    TReportCell page =
        Cell(pageWidth - 60, 60, QStringLiteral("Страница: %1"), Qt::AlignRight | Qt::AlignVCenter, false, 8, false);
    page.PageNumber = true;
    report.PageFooter.Cells.append(page);
    report.PageFooter.MinHeight = 6;

    // The rows in tree order, those under collapsed groups too.
    auto rows = std::make_shared<std::vector<const TIshRow*>>();
    // The position in this list is the report's row number, used by both callbacks below. The list
    // is shared between them, but its entries are bare pointers into the grid's model, so those
    // rows must stay in place as long as the callbacks are used.
    form.Model().ForEachRow([&](TIshRow& r) { rows->push_back(&r); });
    report.RowCount = int(rows->size());
    TIshTreeModel* model = &form.Model();
    // Copied into the callback because member may point to the local layout, which is gone once
    // this function returns.
    const std::vector<TPrintCol> cols = member->Cols;
    // Translates print positions to grid positions: in kind 0, print column 4 reads grid column 6.
    report.Text = [rows, model, cols](int row, int col) -> QString {
        const TIshRow& r = *(*rows)[size_t(row)];
        const TPrintCol& c = cols[size_t(col)];
        if (c.GridCol < 0)
            return {};
        const QString text = model->ShownText(r, c.GridCol);
        // A field the user's rules hide prints nothing, a flag's "Да"/"Нет" neither.
        const bool hidden =
            size_t(c.GridCol) < model->Columns().size() && !model->Columns()[size_t(c.GridCol)].isVisible;
        // Plain columns return the model's text unchanged here; the translated ones go blank, as
        // their words would otherwise come from the raw value. An empty Elev text also stops here,
        // whereas an empty YesNo text goes on and prints by its value.
        if (hidden || r.Node.isKont || (text.isEmpty() && c.Special == TSpecial::Elev))
            return c.Special == TSpecial::None ? text : QString();
        // Reached only with a non-negative grid column; the row must hold a value at that index.
        const TTabValue& v = r.Node.Values[size_t(c.GridCol)];
        switch (c.Special) {
        case TSpecial::Elev:
            // Any code other than 0 or 1 prints an empty cell.
            return v.AsInt() == 0 ? QStringLiteral("Элев.") : v.AsInt() == 1 ? QStringLiteral("Прям.") : QString();
        case TSpecial::YesNo:
            return v.AsBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
        case TSpecial::None:
            break;
        }
        return text;
    };
    // A group's row has its name in bold, its figures plain.
    report.CellStyle = [rows](int row, int col) {
        TReportRowStyle s;
        s.Bold = col == 0 && (*rows)[size_t(row)]->Node.isKont;
        return s;
    };
    return true;
}

void PrintSourceGrid(TSourceGridForm& form)
{
    // Tested before the layout is looked up, so an empty grid gives this message even for a kind
    // that has no printed form.
    if (form.Model().Top().empty()) {
        ShowMessageBox(QStringLiteral("Отсутствуют данные для печати!"));
        return;
    }
    TReport report;
    // Kept outside the block so that the wait scope ends before a message box or the preview
    // opens.
    bool built = false;
    {
        TWaitScope wait;
        built = BuildSourcePrint(form, report);
    }
    if (!built) {
        ShowMessageBox(QStringLiteral("Печать недоступна для этого вида данных."));
        return;
    }
    TPreviewForm* preview = OpenPreviewWindow(report.Title, &form);
    // Without a preview window the report is dropped and no message appears.
    if (preview)
        preview->Preview(report);
}
