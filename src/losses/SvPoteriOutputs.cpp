/*
 * Turns the heat-loss window, as it was last filled, into two spreadsheets and a printed report.
 * The three builders take the form as const and draw on the tree model, the per-source network
 * sums, the unit captions and the texts of the total row, so the outputs follow the window's sort
 * order and units. The button handlers at the end tie them to the window: the two sheet writers go
 * through SaveSheet, the print goes to a preview. The tree has to be filled beforehand, since
 * nothing here loads data.
 */
#include "losses/SvPoteriOutputs.h"

#include "losses/LossesUi.h"
#include "losses/SvPoteriForm.h"
#include "platform/core/LocaleNumber.h"
#include "platform/report/Report.h"
#include "platform/sheet/SheetWriter.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"
#include "shell/PreviewForm.h"
#include "shell/WaitForm.h"

#include <QButtonGroup>
#include <QDate>
#include <QLabel>
#include <QTableWidget>

#include <algorithm>
#include <iterator>

namespace {

// Takes a total as the text already formatted in row 0 of SumGrid, so the exported and printed
// totals agree with the window to the last digit. A cell without an item gives an empty string.
QString SumText(const TSvPoteriForm& form, int col)
{
    const QTableWidgetItem* item = form.SumGrid->item(0, col);
    return item ? item->text() : QString();
}

// Asks for the file, writes it with write and restores the window; a failed write is said.
void SaveSheet(TSvPoteriForm& form, void (*write)(const TSvPoteriForm&, TSheetWriter&))
{
    // A form embedded in another window cannot serve as the window to restore, so its parent
    // widget is passed instead. The lambda binds the form, which leaves the sheet as the one
    // argument of the callback.
    SaveSheetAs(&form, form.isWindow() ? &form : form.parentWidget(), [&](TSheetWriter& sheet) { write(form, sheet); });
}

} // namespace

void WriteSvPoteriTree(const TSvPoteriForm& form, TSheetWriter& sheet)
{
    const TPoteriTreeModel& m = *form.Model;
    QString title;
    // Button 0 and the state with no button checked (checkedId is -1) both fall to the default and
    // name the active source.
    switch (form.IstoksGroup->checkedId()) {
    case 1:
        title = QStringLiteral("Связанные источники от: ") + ActiveIstok.Caption;
        break;
    case 2:
        title = QStringLiteral("Выделенные источники");
        break;
    default:
        title = ActiveIstok.Caption;
        break;
    }
    sheet.BeginRow(0);
    sheet.WriteText(0, title);
    sheet.BeginRow(1, {true, false, {}});
    sheet.WriteText(0, QStringLiteral("Количество часов: ") + QString::number(form.KoefHour));
    const QString u = form.Izmerenie, v = form.UtechIzm, diam = form.Label25->text();
    // The 21 headings stand in the order of the model's columns, since the row loop below writes
    // model column c to sheet column c. A new model column needs its heading at the same place.
    const QStringList headers = {QStringLiteral("Начальный узел"), QStringLiteral("Конечный узел"),
        QStringLiteral("Принадлежность"), QStringLiteral("Способ прокладки"), QStringLiteral("Длина (м)"),
        diam + QStringLiteral(" (под.)"), diam + QStringLiteral(" (обр.)"),
        QStringLiteral("Нормативные т/потери (") + u + QStringLiteral(") в под."),
        QStringLiteral("Нормативные т/потери (") + u + QStringLiteral(") в обр."),
        QStringLiteral("Коэф. норм. т/потерь в под."), QStringLiteral("Коэф. норм. т/потерь в обр."),
        QStringLiteral("Норм. т/потери с учетом коэф. (") + u + QStringLiteral(") в под."),
        QStringLiteral("Норм. т/потери с учетом коэф. (") + u + QStringLiteral(") в обр."),
        QStringLiteral("Суммарные норм. т/потери с учетом коэф. (") + u + QStringLiteral(")"),
        QStringLiteral("Расчетные т/потери (") + u + QStringLiteral(") в под."),
        QStringLiteral("Расчетные т/потери (") + u + QStringLiteral(") в обр."),
        QStringLiteral("Суммар. расч. т/потери (") + u + QStringLiteral(")"),
        QStringLiteral("Нормативные утечки, (") + v + QStringLiteral(") в под."),
        QStringLiteral("Нормативные утечки, (") + v + QStringLiteral(") в обр."),
        QStringLiteral("Потери тепла с норм. утечкой (") + u + QStringLiteral(") в под."),
        QStringLiteral("Потери тепла с норм. утечкой (") + u + QStringLiteral(") в обр.")};
    sheet.BeginRow(2, {false, true, {}});
    for (int c = 0; c < headers.size(); ++c)
        sheet.WriteText(c, headers[c]);
    // Rows 0 to 2 hold the title, the hours and the headings, so the tree begins at row 3.
    int row = 3;
    // TreeOrder puts a parent before its children, so a source's row is followed by its networks,
    // each with its sections. Collapsed branches are written too, because the view is not asked.
    for (int n : m.TreeOrder()) {
        const int level = m.Node(n).aLevel;
        TSheetRowStyle style;
        if (level == 0) {
            style.Bold = true;
            style.Fill = kSheetShadeColor;
        }
        style.Italic = level == 1; // a network's row
        sheet.BeginRow(row++, style);
        // Columns 0 to 3 are captions and go out as plain text; the numeric columns from 4 on go
        // through XLSWriteCell.
        for (int c = 0; c < 4; ++c)
            sheet.WriteText(c, m.Text(n, c));
        for (int c = 4; c < TPoteriTreeModel::kColumns; ++c)
            XLSWriteCell(sheet, c, m.Text(n, c));
    }
    sheet.BeginRow(row);
    sheet.WriteText(0, QStringLiteral("Итоговые значения: "));
    sheet.WriteText(4, SumText(form, 1));
    // The shift by 5 skips the two diameter columns, 5 and 6, which have no total: sum column 2
    // lands in sheet column 7 and sum column 15 in column 20. The length, sum column 1, is placed
    // by hand in column 4 above.
    for (int c = 2; c < 16; ++c)
        XLSWriteCell(sheet, c + 5, SumText(form, c));
    for (int c : {0, 1, 2, 3})
        sheet.FitColumn(c);
}

void WriteSvPoteriReport(const TSvPoteriForm& form, TSheetWriter& sheet)
{
    // Running sums of one report column pair. Both stay in stored units until pair() writes them,
    // so the unit factor is applied once and no rounded figure is added up.
    struct TPoteriRec
    {
        double Seti = 0;
        double PSV = 0;
    };
    const QList<TSvPoteriForm::TNetworkRec>& nets = form.PoteriNetworks;
    const int n = int(nets.size());
    const double f = HeatUnitFactor();
    // Writes a pair into two neighbouring cells. The heat unit factor applies to the first value
    // alone, as the second is a leakage and not a heat.
    const auto pair = [&](int col, double seti, double psv) {
        XLSWriteCell(sheet, col, FixedN(seti * f, ParamSet.Tables.ZTeplPoteri));
        XLSWriteCell(sheet, col + 1, FixedN(psv, ParamSet.Tables.ZTeplPoteri));
    };
    // The heading names the first source of the list. The isEmpty test is needed because first()
    // must not be called on an empty list.
    const QStringList heading = {QStringLiteral("ОАО \"ЗЕЛК\""), QStringLiteral("Филиал №"),
        QStringLiteral("источник теплоснабжения ") +
            (form.PoteriIstoks.isEmpty() ? QString() : form.PoteriIstoks.first().Cap),
        QStringLiteral("нормативные потери в ")};
    for (int r = 0; r < heading.size(); ++r) {
        sheet.BeginRow(r);
        sheet.WriteText(0, heading[r]);
    }
    const QString seti = QStringLiteral("потери в сетях c утечками, ") + form.Izmerenie;
    const QString psv = QStringLiteral("ПСВ с норм. утечкой, ") + form.UtechIzm;
    sheet.BeginRow(4, {true, false, {}});
    sheet.WriteText(0, QStringLiteral("Потери в сетях"));
    // Column 0 holds the row names, network s takes columns 2s+1 and 2s+2, and the overall pair
    // follows the last network. With three networks they fill columns 1 to 6 and the overall pair
    // 7 and 8.
    for (int s = 0; s < n; ++s)
        sheet.WriteText(2 * s + 1, nets[s].Cap);
    sheet.WriteText(2 * n + 1, QStringLiteral("ВСЕГО"));
    sheet.BeginRow(5, {true, false, {}});
    sheet.WriteText(0, QStringLiteral(" №№ ЦТП"));
    for (int s = 0; s <= n; ++s) {
        sheet.WriteText(2 * s + 1, seti);
        sheet.WriteText(2 * s + 2, psv);
    }
    // Entries 0 to n-1 belong to the networks and entry n to the overall pair, so one index serves
    // both the sums and the columns. The group list below has the same shape and starts from zero
    // for each kind.
    QList<TPoteriRec> grand(n + 1);
    int row = 6;
    for (int base : {0, 1}) {
        QList<TPoteriRec> group(n + 1);
        sheet.BeginRow(row++, {true, false, {}});
        sheet.WriteText(0, UchKindCaps[size_t(base)]);
        for (const TSvPoteriForm::TIst& src : form.PoteriIstoks) {
            // A source with no network of this kind gets no row in the group. One that has
            // networks of both kinds appears in both groups, each time with the matching networks
            // alone.
            if (std::none_of(src.Networks.cbegin(), src.Networks.cend(),
                    [&](const TSvPoteriForm::TNetworkRec& e) { return e.BaseNazn == base; }))
                continue;
            sheet.BeginRow(row++);
            sheet.WriteText(0, src.Cap);
            TPoteriRec sum;
            for (int s = 0; s < n; ++s) {
                // The match goes by Id, because a source's own list may lack some of the report's
                // networks and its positions need not agree with the columns.
                const auto e = std::find_if(src.Networks.cbegin(), src.Networks.cend(),
                    [&](const TSvPoteriForm::TNetworkRec& x) { return x.Id == nets[s].Id; });
                // The end test must come first, as e may not be dereferenced otherwise. A network
                // the source lacks, or one of the other kind, leaves blank cells rather than zeros
                // and adds nothing to the sums.
                if (e == src.Networks.cend() || e->BaseNazn != base) {
                    sheet.WriteText(2 * s + 1, QString());
                    sheet.WriteText(2 * s + 2, QString());
                    continue;
                }
                // Weighted normative losses plus the heat lost with the leakage of both pipes: 10
                // + 1.5 + 0.5 gives 12. The second figure adds the two leakages themselves, for
                // example 0.3 + 0.2 = 0.5.
                const double es = e->Sums.KSumWKOef + e->Sums.PotUtechP + e->Sums.PotUtechO;
                const double ep = e->Sums.UtechP + e->Sums.UtechO;
                pair(2 * s + 1, es, ep);
                sum.Seti += es;
                sum.PSV += ep;
                group[s].Seti += es;
                group[s].PSV += ep;
            }
            pair(2 * n + 1, sum.Seti, sum.PSV);
            // The overall column grows by the row's own sum, so it equals the sum of the network
            // columns of the group.
            group[n].Seti += sum.Seti;
            group[n].PSV += sum.PSV;
        }
        sheet.BeginRow(row++);
        sheet.WriteText(0, QStringLiteral("Всего:"));
        for (int i = 0; i <= n; ++i) {
            pair(2 * i + 1, group[i].Seti, group[i].PSV);
            grand[i].Seti += group[i].Seti;
            grand[i].PSV += group[i].PSV;
        }
    }
    sheet.BeginRow(row);
    sheet.WriteText(0, QStringLiteral("Суммарные потери:"));
    for (int i = 0; i <= n; ++i)
        pair(2 * i + 1, grand[i].Seti, grand[i].PSV);
}

// Builds the page layout at once but leaves the rows to callbacks. These hold the model by
// reference and the node order by value, so the model must live and keep its nodes for as long as
// the report's rows are read.
TReport SvPoteriPrint(const TSvPoteriForm& form)
{
    const TPoteriTreeModel& m = *form.Model;
    TReport r;
    r.Title = QStringLiteral("Сводная таблица по тепловым потерям на участках");
    r.Page = QPageLayout(
        QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    // The 297 mm of a landscape A4 sheet less two margins of 10 mm. The column widths below add up
    // to the same 277, so widening one column means narrowing another.
    const double width = 277;
    r.TitleBand.MinHeight = 16;
    r.TitleBand.Cells = {{0, 80, QStringLiteral("Распечатано: ") + PrintedDate()},
        {0, width, QStringLiteral("Сводная таблица по тепловым потерям на участках"), Qt::AlignCenter, true, 12},
        {width - 80, 80, QStringLiteral("С учетом количества часов: ") + QString::number(form.KoefHour),
            Qt::AlignRight | Qt::AlignBottom}};
    // Start, end, laying, length, then the pairs and sums of the heat values, at the rows' size:
    // 26 mm hold a length of fifteen digits, 20 mm a heat value of five whole digits and six
    // decimals.
    const double widths[] = {24, 25, 20, 26, 20, 20, 11, 11, 20, 20, 20, 20, 20, 20};
    const QString u = form.Izmerenie;
    const QStringList heads = {QStringLiteral("Начальный"), QStringLiteral("Конечный"),
        QStringLiteral("Способ прокладки"), QStringLiteral("Длина м"), QStringLiteral("Под., ") + u,
        QStringLiteral("Обр., ") + u, QStringLiteral("Под."), QStringLiteral("Обр."), QStringLiteral("Под., ") + u,
        QStringLiteral("Обр., ") + u, QStringLiteral("Сумм. норм. т/потери с учетом коэф., ") + u,
        QStringLiteral("Под., ") + u, QStringLiteral("Обр., ") + u, QStringLiteral("Суммар. расч. т/потери, ") + u};
    double left = 0;
    QList<double> lefts;
    for (double w : widths) {
        lefts.append(left);
        // The edge is appended before the test, so the size is 1 for the first column. The three
        // text columns are thus aligned left and the figures from the fourth on right.
        r.Columns.append(
            {left, w, lefts.size() > 3 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter});
        left += w;
    }
    // A pair's title spans its two columns, their own titles framed under it; a column of no
    // pair has its title the whole height.
    const QList<std::pair<int, QString>> pairs = {{0, QStringLiteral("Наименование узла")},
        {4, QStringLiteral("Норм. т/потери")}, {6, QStringLiteral("Коэф. норм. потерь")},
        {8, QStringLiteral("Норм. т/потери с учетом коэф.")}, {11, QStringLiteral("Расчет. т/потери")}};
    constexpr double kCellPad = 1.6; // the report's room around a cell's text, both sides
    double titleHeight = 0;
    // The tallest wrapped pair title sets one height for them all. A pair of 11 mm columns leaves
    // 22 - 1.6 = 20.4 mm for its text; the measured height is turned from report units into
    // millimetres before the padding is added.
    for (const auto& [first, text] : pairs)
        titleHeight = std::max(titleHeight,
            ReportTextHeight(text, MmToUnits(widths[first] + widths[first + 1] - kCellPad), 7, true) /
                    kReportUnitsPerInch * 25.4 +
                kCellPad);
    for (int c = 0; c < int(std::size(widths)); ++c) {
        TReportCell cell {lefts[c], widths[c], heads[c], Qt::AlignCenter, false, 7, true};
        // Titles inside a pair start below the pair's title. Columns 2, 3, 10 and 13 belong to no
        // pair and keep the full height.
        if (std::any_of(pairs.begin(), pairs.end(), [c](const auto& g) { return c == g.first || c == g.first + 1; }))
            cell.Top = titleHeight;
        r.ColumnHeader.Cells.append(cell);
    }
    for (const auto& [first, text] : pairs) {
        TReportCell title {lefts[first], widths[first] + widths[first + 1], text, Qt::AlignCenter, true, 7, true};
        title.Height = titleHeight;
        r.ColumnHeader.Cells.append(title);
    }
    r.ColumnHeader.MinHeight = 16;
    r.DetailFontSize = 7;
    const QList<int> order = m.TreeOrder();
    r.RowCount = int(order.size());
    // Tree columns by report column: start, end, laying, length, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16.
    static const int kTreeCol[] = {0, 1, 3, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Columns 0, 1 and 3 are served here, the length with its own formatting; the others take the
    // model's text through kTreeCol. Ownership, diameters and leakage are in the tree but not in
    // the print.
    r.Text = [&m, order](int row, int col) {
        const int n = order.value(row);
        const TPoteriNode& d = m.Node(n);
        switch (col) {
        case 0:
            return d.CapN;
        case 1:
            return d.CapK;
        case 3:
            return LocaleLength(d.kDlina);
        default:
            return m.Text(n, kTreeCol[col]);
        }
    };
    // Sources and networks on grey, sections on white; the node names of a source bold, of a
    // network underlined, the figures plain.
    r.RowStyle = [&m, order](int row) {
        TReportRowStyle s;
        if (m.Node(order.value(row)).aLevel < 2)
            s.Fill = qRgb(225, 225, 225);
        return s;
    };
    r.CellStyle = [&m, order](int row, int col) {
        TReportRowStyle s;
        const int level = m.Node(order.value(row)).aLevel;
        s.Bold = col < 2 && level == 0;
        s.Underline = col < 2 && level == 1;
        return s;
    };
    r.Summary.MinHeight = 8;
    // The totals in the rows' size, under their columns.
    const auto total = [&](int c, int sumCol) {
        return TReportCell {lefts[c], widths[c], SumText(form, sumCol), Qt::AlignRight | Qt::AlignVCenter, false, 7};
    };
    // The caption spans the three text columns, 24 + 25 + 20 = 69 mm, up to the length column
    // where the totals begin.
    r.Summary.Cells = {{0, lefts[3], QStringLiteral("Итоговые результаты"), Qt::AlignLeft | Qt::AlignVCenter, true},
        total(3, 1), total(4, 2), total(5, 3)};
    // Report columns 8 to 13 show sum columns 6 to 11. The coefficient columns 6 and 7 are left
    // without a total.
    for (int c = 8; c <= 13; ++c)
        r.Summary.Cells.append(total(c, c - 2));
    r.PageFooter.MinHeight = 6;
    r.PageFooter.Cells = {{0, 100, QStringLiteral("ВЕЛТ \"Ведомир\""), Qt::AlignLeft | Qt::AlignVCenter},
        {100, width - 100, QStringLiteral("Страница: %1"), Qt::AlignRight | Qt::AlignVCenter, false, 9, false, true}};
    return r;
}

void TSvPoteriForm::ExcelBtnClick()
{
    SaveSheet(*this, &WriteSvPoteriTree);
}

void TSvPoteriForm::DoOtchetBtnClick()
{
    SaveSheet(*this, &WriteSvPoteriReport);
}

void TSvPoteriForm::PrintBtnClick()
{
    // An empty tree is refused before a preview window is opened.
    if (Model->Roots().isEmpty()) {
        ShowMessageBox(QStringLiteral("Отсутствуют данные для печати"), this);
        return;
    }
    TPreviewForm* preview = OpenPreviewWindow(QStringLiteral("Сводная таблица по тепловым потерям на участках"), this);
    preview->Preview(SvPoteriPrint(*this));
}
