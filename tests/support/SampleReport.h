/*
 * Fills a TReport value whose bands hold fixed cells, while the body is described by column
 * geometry, a row count and two functions. Those functions work out a cell's text and a row's
 * style from zero-based indexes, so no row is stored here. They capture nothing, so the report can
 * be returned and copied freely.
 */
#pragma once
// A report of three A4 pages as the client's printed tables are declared: a title, a column
// header, 60 consumer rows of 10 mm (one that wraps its long address), a summary and a footer
// with page numbers.

#include "platform/report/Report.h"

inline TReport SampleReport(int rows = 60)
{
    TReport r;
    r.Title = QStringLiteral("Ведомость потребителей");
    r.TitleBand.MinHeight = 15;
    r.TitleBand.Cells = {{0, 190, QStringLiteral("Ведомость потребителей котельной №1"), Qt::AlignCenter, true, 14}};
    r.ColumnHeader.MinHeight = 10;
    r.ColumnHeader.Fill = 0xD3E2DD;
    // The cells start with left edge and width: 0+70, 70+90 and 160+30 fill the title's 190.
    // Columns below repeats these edges, so both lists change together.
    r.ColumnHeader.Cells = {{0, 70, QStringLiteral("Наименование"), Qt::AlignCenter, true, 9, true},
        {70, 90, QStringLiteral("Адрес потребителя"), Qt::AlignCenter, true, 9, true},
        {160, 30, QStringLiteral("Расход, т/ч"), Qt::AlignCenter, true, 9, true}};
    r.Columns = {{0, 70, Qt::AlignLeft | Qt::AlignVCenter}, {70, 90, Qt::AlignLeft | Qt::AlignVCenter},
        {160, 30, Qt::AlignRight | Qt::AlignVCenter}};
    r.DetailMinHeight = 10;
    r.RowCount = rows;
    r.Text = [](int row, int col) {
        switch (col) {
        case 0:
            return QStringLiteral("Жилой дом %1").arg(row + 1);
        case 1:
            return row == 5 ? QStringLiteral("улица Длинная, дом 5, корпус 2, строение 1, вход со двора через арку, "
                                             "второй подъезд, тепловой ввод в подвале под лестницей, ключ у дворника")
                            : QStringLiteral("улица Садовая, %1").arg(row + 1);
        default:
            // Row 0 gives "1.25" and row 59 "75.00"; QString::number writes a point in every
            // locale.
            return QString::number(1.25 * (row + 1), 'f', 2);
        }
    };
    r.RowStyle = [](int row) {
        TReportRowStyle s;
        if (row == 0)
            s.Fill = 0xD3E2DD;
        return s;
    };
    r.Summary.MinHeight = 10;
    // The total is fixed text for the default 60 rows: 1.25 × (1 + … + 60) = 1.25 × 1830 =
    // 2287.50.
    r.Summary.Cells = {{0, 160, QStringLiteral("Итого"), Qt::AlignLeft | Qt::AlignVCenter, true},
        {160, 30, QStringLiteral("2287.50"), Qt::AlignRight | Qt::AlignVCenter, true}};
    r.PageFooter.MinHeight = 8;
    r.PageFooter.Cells = {
        {0, 190, QStringLiteral("Страница %1 из %2"), Qt::AlignRight | Qt::AlignVCenter, false, 8, false, true}};
    return r;
}
