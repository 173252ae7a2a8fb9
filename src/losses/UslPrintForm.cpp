/*
 * Turns the boxes of the condition window into a printable report. Report collects captions and
 * box texts as rows in a TValueRows, and SetValueRows then installs columns, texts and bold style
 * in the TReport. The numbers are taken as the window shows them, so nothing is parsed or
 * recalculated here.
 */
#include "losses/UslPrintForm.h"

#include "losses/SvUslovyaForm.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

// Replaces the columns and row callbacks of the report but leaves its title band and footer alone,
// so it may run before or after those are set.
void SetValueRows(TReport& r, const TValueRows& rows, double captionWidth, double valueWidth)
{
    r.Columns = {{0, captionWidth, Qt::AlignLeft | Qt::AlignVCenter}};
    // With a caption of 85 and values of 35 the three value columns start at 85, 120 and 155 and
    // end at 190, the full width that Report uses.
    for (int c = 0; c < 3; ++c)
        r.Columns.append({captionWidth + c * valueWidth, valueWidth, Qt::AlignRight | Qt::AlignVCenter});
    r.DetailFrame = false;
    r.DetailMinHeight = 5;
    r.RowCount = int(rows.Rows.size());
    // The callbacks outlive this call, while the caller's rows may be a local, so they capture
    // their own copies of the lists.
    const QList<QStringList> texts = rows.Rows;
    // A row may hold fewer than four texts; value() gives an empty text for the missing cells.
    r.Text = [texts](int row, int col) { return texts.value(row).value(col); };
    const QList<int> bold = rows.Bold;
    r.RowStyle = [bold](int row) {
        TReportRowStyle s;
        s.Bold = bold.contains(row);
        return s;
    };
}

TReport TUslPrintForm::Report(const TSvUslovyaForm& f) const
{
    TReport r;
    r.Title = QStringLiteral("Параметры условия");
    const double width = 190;
    // Without a condition the caption and note print empty; the box values are printed all the
    // same.
    const QString cap = actUsl ? actUsl->Cap : QString();
    const QString prim = actUsl ? actUsl->Prim : QString();
    r.TitleBand.Cells = {{0, 25, QStringLiteral("Объект:"), Qt::AlignLeft | Qt::AlignTop, true, 10},
        {25, width - 25, cap, Qt::AlignLeft | Qt::AlignTop, false, 10}};
    r.TitleBand.MinHeight = 8;
    TValueRows rows;
    rows.Add({QStringLiteral("Примечание: ") + prim});
    rows.Add({QStringLiteral("Распечатано: ") + PrintedDate()});
    rows.Heading({QStringLiteral("Параметры условия")});
    const char* econ[] = {"Тепловой КПД источника", "КПД насосной установки", "Количество часов работы системы",
        "Стоимость ГКал теплоты, руб", "Стоимость кВт*ч электроэнергии, руб."};
    for (int i = 0; i < 5; ++i)
        rows.Add({QString::fromUtf8(econ[i]), f.EconEdits[i]->text()});
    rows.Heading({QStringLiteral("Температурный режим:")});
    rows.Add({QStringLiteral("- расчетная температура сетевой воды в подающей магистрали, °С"), f.TvodPEdit->text()});
    rows.Add({QStringLiteral("- расчетная температура сетевой воды в обратной магистрали, °С"), f.TvodOEdit->text()});
    // A disabled box means that no actual temperature applies, whatever text it still holds.
    rows.Add({QStringLiteral("- фактическая температура сетевой воды в подающей магистрали, °С"),
        f.TfactEdit->isEnabled() ? f.TfactEdit->text() : QStringLiteral("Нет")});
    rows.Add({QStringLiteral("Рабочий перепад, м"), f.PerepadEdit->text()});
    rows.Add({QStringLiteral("Установившийся расход, т/ч"), f.RashodEdit->text()});
    rows.Heading({QStringLiteral("Суммарная нагрузка, МКал/ч "), QStringLiteral("План."), QStringLiteral("Факт."),
        QStringLiteral("Коэффициент разрегулирования")});
    for (int i : kCondPrintOrder)
        rows.Add({QString::fromUtf8(kCondSystems[i].Label), f.PlanEdits[i]->text(), f.FactEdits[i]->text(),
            f.KoefEdits[i]->text()});
    // The totals sit in the same box arrays as the systems, at their own index, so they are
    // printed separately after the loop.
    const int total = TSvUslovyaForm::kTotalRow;
    rows.Heading({QStringLiteral("СУММАРНАЯ"), f.PlanEdits[total]->text(), f.FactEdits[total]->text(),
        f.KoefEdits[total]->text()});
    SetValueRows(r, rows, 85, 35);
    r.PageFooter.Cells = {{0, 100, QStringLiteral("ВЕЛТ \"Ведомир\""), Qt::AlignLeft | Qt::AlignVCenter},
        {100, width - 100, QStringLiteral("Страница: %1 из %2"), Qt::AlignRight | Qt::AlignVCenter, false, 9, false,
            true}};
    r.PageFooter.MinHeight = 6;
    return r;
}
