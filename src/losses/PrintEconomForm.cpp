/*
 * Lays the comparison out as one flat list of bands, each a row of cells placed in millimetres.
 * Report copies most texts from the window's edits, but reads each condition again through the
 * shared Dm->cdsSpisok, taking its note and figures before the next condition is read. Pictures
 * are copied into their cells, so a chart has to be filled before its band is built. The finished
 * list is then handed to the report through a callback that returns a band by row number.
 */
#include "losses/PrintEconomForm.h"

#include "losses/ConditionChart.h"
#include "losses/EnergySravForm.h"
#include "losses/LossesUi.h"
#include "losses/TempUslForm.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"

#include <QDateTime>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>

namespace {

constexpr double kWidth = 190; // mm between the margins
// Width of one condition's half: condition 1 starts at 0, condition 2 at 95.
constexpr double kHalf = 95;
// One pixel of a 96 dpi screen in the report's units.
constexpr double kChartScale = kReportUnitsPerInch / 96.0;

TReportCell Text(double left, double width, const QString& text, bool bold = false,
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    TReportCell c;
    c.Left = left;
    c.Width = width;
    c.Text = text;
    c.Bold = bold;
    c.Align = align;
    return c;
}

// The cell paints later, when the report is drawn, so it captures its own copy of the chart; the
// caller's may be a local that is gone by then. Switching the gradient off on the copy leaves the
// caller's chart as it was.
TReportCell Picture(double left, double width, const TChart& chart)
{
    TReportCell c;
    c.Left = left;
    c.Width = width;
    TChart copy = chart;
    copy.Gradient = false;
    c.Picture = [copy](QPainter& p, const QRectF& r) { copy.Paint(p, r, kChartScale); };
    return c;
}

TReportBand Band(QList<TReportCell> cells, double minHeight = 5)
{
    TReportBand b;
    b.Cells = std::move(cells);
    b.MinHeight = minHeight;
    return b;
}

// A table row of a caption and three values within [left, left + width].
TReportBand TableRow(
    double left, double width, double captionWidth, const QStringList& texts, bool bold, TReportBand band = {})
{
    // The three values share what the caption leaves: with width 95 and caption 34 each gets about
    // 20.3 mm, with 190 and 70 each gets 40 mm, starting at 70, 110 and 150.
    const double col = (width - captionWidth) / 3;
    band.MinHeight = 5;
    // Cells are appended to the band passed in, so two calls can build the halves of one printed
    // row. QStringList::value gives an empty string for a missing text, which leaves the cell
    // blank.
    band.Cells << Text(left, captionWidth, texts.value(0), bold);
    for (int c = 0; c < 3; ++c)
        band.Cells << Text(
            left + captionWidth + c * col, col, texts.value(c + 1), bold, Qt::AlignRight | Qt::AlignVCenter);
    return band;
}

} // namespace

// Only a reference to the window is kept, so the window must outlive this object.
TPrintEconomForm::TPrintEconomForm(const TEnergySravForm& form) : fForm(form)
{
    for (TChart& c : Charts)
        SetUpConditionChart(c);
}

TReport TPrintEconomForm::Report()
{
    const TEnergySravForm& f = fForm;
    TReport r;
    r.Title = QStringLiteral("Оценка энергоэффективности");
    r.TitleBand = Band({Text(0, 120, QStringLiteral("Оценка энергоэффективности"), true),
                           Text(120, kWidth - 120, QStringLiteral("Распечатано: ") + PrintedDate(true), false,
                               Qt::AlignRight | Qt::AlignVCenter)},
        10);
    // Text takes no font size, so it is set afterwards on the first cell, the title.
    r.TitleBand.Cells[0].FontSize = 14;
    QList<TReportBand> bands;
    const char* econ[] = {"Тепловой КПД источника:", "КПД насосной установки:", "Количество часов работы системы:",
        "Стоимость ГКал теплоты, руб:", "Стоимость кВт*ч электроэнергии, руб.:"};
    // The captions pair with EconEdits by index, so econ needs an entry for each index below
    // eEconCount.
    for (int i = 0; i < TEnergySravForm::eEconCount; ++i)
        bands << Band({Text(0, 80, QString::fromUtf8(econ[i])), Text(80, 40, f.EconEdits[i]->text())});

    // Each condition read again by its row, its schedule drawn and its values taken.
    const std::array<const TUslNode*, 2> nodes = {f.firstNode, f.secondNode};
    // Both stay empty for a condition without a node; its half is still laid out, with blank
    // figures and the chart as the constructor set it up.
    std::array<QStringList, 2> values;
    std::array<QString, 2> notes;
    for (int k = 0; k < 2; ++k) {
        if (!nodes[k])
            continue;
        ReadConditionRow(*nodes[k]);
        // A message is shown but does not stop the print; the note and figures are still taken.
        const QString message = DrawConditionSchedule(Charts[k], fStates[k], fUseFact);
        if (!message.isEmpty())
            ShowMessageBox(message);
        TClientDataSet* ds = Dm->cdsSpisok;
        // Must be read in this pass, since the next one reads the other condition into the same
        // dataset. The field order below has to match the captions in params.
        notes[k] = ds->FieldByName(QStringLiteral("Prim"))->AsString();
        for (const char* field : {"Tvod_p", "Tvod_o", "Tfact", "Perepad", "Rashod"})
            values[k] << Plain(ds->FieldByName(QLatin1String(field))->AsFloat());
    }
    bands << Band({Text(0, kHalf, QStringLiteral("Условия 1"), true, Qt::AlignCenter),
        Text(kHalf, kHalf, QStringLiteral("Условия 2"), true, Qt::AlignCenter)});
    // Picture copies the charts here, so this band has to come after the loop that draws them. The
    // pictures span 0 to 93 and 97 to 190 mm, leaving a 4 mm gap.
    bands << Band({Picture(0, kHalf - 2, Charts[0]), Picture(kHalf + 2, kHalf - 2, Charts[1])}, 70);
    bands << Band({Text(0, 25, QStringLiteral("Примечание:"), true), Text(25, kHalf - 25, notes[0]),
        Text(kHalf, 25, QStringLiteral("Примечание:"), true), Text(kHalf + 25, kHalf - 25, notes[1])});
    const char* params[] = {"расч. темп. сетевой воды в под. магистрали,   С",
        "расч. темп. сетевой воды в обр. магистрали,   С", "факт. темп. сетевой воды в под. магистрали,   С",
        "Рабочий перепад, м:", "Установившийся расход, т/ч:"};
    for (int i = 0; i < 5; ++i) {
        TReportBand b;
        b.MinHeight = 5;
        // Caption 75 and value 20 fill one half of 95 mm; for condition 2 they start at 95 and
        // 170. value(i) gives an empty text when the condition was skipped.
        for (int k = 0; k < 2; ++k)
            b.Cells << Text(k * kHalf, 75, QString::fromUtf8(params[i]))
                    << Text(k * kHalf + 75, 20, values[k].value(i));
        bands << b;
    }
    bands << Band({Text(0, kWidth, QStringLiteral("Разнородная нагрузка, МКал/ч"), true, Qt::AlignCenter)});
    const QStringList loadHeads = {
        QString(), QStringLiteral("факт"), QStringLiteral("план"), QStringLiteral("отношение")};
    // The inner call builds the left half, and the outer one adds the right half to the same band.
    bands << TableRow(kHalf, kHalf, 34, loadHeads, true, TableRow(0, kHalf, 34, loadHeads, true));
    // Runs one past the systems: the extra last row is the total, printed bold. The test on row
    // also keeps kCondPrintOrder from being indexed for that row.
    for (int row = 0; row <= kCondSystemCount; ++row) {
        std::array<QStringList, 2> texts;
        for (int k = 0; k < 2; ++k) {
            texts[k] << (row < kCondSystemCount ? QString::fromUtf8(kCondSystems[kCondPrintOrder[row]].Row)
                                                : QStringLiteral("- СУММАРНАЯ"));
            for (int c = 0; c < 3; ++c)
                texts[k] << f.CondEdits[k][row][c]->text();
        }
        const bool total = row == kCondSystemCount;
        bands << TableRow(kHalf, kHalf, 34, texts[1], total, TableRow(0, kHalf, 34, texts[0], total));
    }
    bands << Band({Text(0, kWidth, QStringLiteral("СРАВНЕНИЕ"), true, Qt::AlignCenter)});
    bands << TableRow(0, kWidth, 70,
        {QString(), QStringLiteral("условия 1"), QStringLiteral("условия 2"), QStringLiteral("разница")}, true);
    // Same rows as the load tables, total last, but over the full width with one set of values.
    for (int row = 0; row <= kCondSystemCount; ++row) {
        QStringList texts = {row < kCondSystemCount ? QString::fromUtf8(kCondSystems[kCondPrintOrder[row]].Row)
                                                    : QStringLiteral("- СУММАРНАЯ")};
        for (int c = 0; c < 3; ++c)
            texts << f.DiffEdits[row][c]->text();
        bands << TableRow(0, kWidth, 70, texts, row == kCondSystemCount);
    }

    // The bars again from the window's fields.
    TChart per;
    TChart ras;
    TChart koef;
    SetUpSravBars(per, ras, koef);
    // These charts are local to this call; the cells below hold copies, so they can still be
    // painted after it returns.
    FillSravBars(per, ras, koef, f.Cond1, f.Cond2);
    const double third = kWidth / 3;
    // A third is about 63.3 mm and each picture about 61.3 mm, starting at 0, 64.3 and 128.7. The
    // last ends exactly at 190, with 3 mm between neighbours.
    bands << Band(
        {Picture(0, third - 2, per), Picture(third + 1, third - 2, ras), Picture(2 * third + 2, third - 2, koef)}, 55);

    const char* savings[] = {"Кол-во сэкономленной тепловой энергии, ГКал:",
        "Кол-во сэкономленного условного топлива, т:", "Кол-во сэкономленной электроэнергии, кВт"};
    // SavingEdits holds the three quantities at 0 to 2 and the three sums of money at 3 to 5,
    // hence the offset in the second loop. Its last line, the overall effect, is bold.
    for (int i = 0; i < 3; ++i)
        bands << Band({Text(0, 100, QString::fromUtf8(savings[i])),
            Text(100, 40, f.SavingEdits[i]->text(), false, Qt::AlignRight | Qt::AlignVCenter)});
    bands << Band({Text(0, 100, QStringLiteral("В денежном выражении"), true)});
    const char* money[] = {"Условное топливо, руб.", "Электроэнергия, руб", "Суммарный экономический эффект, руб.:"};
    for (int i = 0; i < 3; ++i)
        bands << Band({Text(0, 100, QString::fromUtf8(money[i]), i == 2),
            Text(100, 40, f.SavingEdits[3 + i]->text(), i == 2, Qt::AlignRight | Qt::AlignVCenter)});

    // Count and callback are taken once the list is complete; a band appended later would be
    // missing from both. The lambda holds its own copy because the report outlives this call, and
    // value(row) returns an empty band for a row out of range.
    r.RowCount = int(bands.size());
    r.RowBand = [bands](int row) { return bands.value(row); };
    r.PageFooter.Cells = {Text(0, 100, QStringLiteral("ВЕЛТ \"Ведомир\"")),
        Text(100, kWidth - 100, QStringLiteral("Страница: %1 из %2"), false, Qt::AlignRight | Qt::AlignVCenter)};
    r.PageFooter.Cells[1].PageNumber = true;
    r.PageFooter.MinHeight = 6;
    return r;
}
