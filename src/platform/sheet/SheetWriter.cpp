/*
 * Checks a stream of rows and cells, hands it to a format backend, and decides which texts are
 * numbers. A call to BeginRow sets the current row and style, and each write checks its column,
 * notes the text length for column fitting and calls the backend's Do method with that row and
 * style. The first failure stays in fError and turns later rows, cells and saves into no-ops, so a
 * caller may write a whole table and look only at the result of Save.
 */
#include "platform/sheet/SheetWriter.h"

#include "platform/sheet/Biff8Writer.h"
#include "platform/sheet/XlsxWriter.h"

#include <QLocale>
#include <QSaveFile>

#include <cmath>

TSheetTarget SheetTargetForName(const QString& chosen)
{
    // The longer ending is tested first because ".xlsx" also contains ".xls". "a.xls.bak" keeps
    // its name, while "A.XLS" becomes "A.XLS.xls".
    if (chosen.contains(QLatin1String(".xlsx")))
        return {TSheetFormat::Excel2007, chosen};
    if (chosen.contains(QLatin1String(".xls")))
        return {TSheetFormat::Excel97, chosen};
    return {TSheetFormat::Excel97, chosen + QStringLiteral(".xls")};
}

std::unique_ptr<TSheetWriter> TSheetWriter::Create(TSheetFormat format)
{
    if (format == TSheetFormat::Excel2007)
        return std::make_unique<TXlsxWriter>();
    return std::make_unique<TBiff8Writer>();
}

TSheetWriter::TSheetWriter(TSheetFormat format) : fFormat(format) {}

TSheetWriter::~TSheetWriter() = default;

int TSheetWriter::MaxRows() const
{
    return fFormat == TSheetFormat::Excel97 ? 65536 : 1048576;
}

int TSheetWriter::MaxColumns() const
{
    return fFormat == TSheetFormat::Excel97 ? 256 : 16384;
}

void TSheetWriter::Fail(const QString& error)
{
    // Only the first error is kept. Failed() tests this text, so an empty message would not mark
    // the writer as failed.
    if (fError.isEmpty())
        fError = error;
}

void TSheetWriter::BeginRow(int row, const TSheetRowStyle& style)
{
    if (Failed())
        return;
    // fRow starts at -1, so row 0 is accepted first. Gaps are allowed, but repeating a row or
    // going back is an error.
    if (row <= fRow) {
        Fail(QStringLiteral("Строки листа пишутся по порядку: строка %1 после строки %2.").arg(row + 1).arg(fRow + 1));
        return;
    }
    if (row >= MaxRows()) {
        Fail(QStringLiteral("В лист формата %1 помещается не более %2 строк.")
                 .arg(fFormat == TSheetFormat::Excel97 ? QStringLiteral("Excel 97") : QStringLiteral("Excel 2007"))
                 .arg(MaxRows()));
        return;
    }
    fRow = row;
    fStyle = style;
    DoBeginRow(row, style);
}

bool TSheetWriter::CheckCell(int col)
{
    if (Failed())
        return false;
    if (fRow < 0) {
        Fail(QStringLiteral("Ячейка записывается до начала строки."));
        return false;
    }
    if (col < 0 || col >= MaxColumns()) {
        Fail(QStringLiteral("В лист помещается не более %1 столбцов.").arg(MaxColumns()));
        return false;
    }
    return true;
}

void TSheetWriter::Measure(int col, const QString& text)
{
    // Only the longest line counts, as a cell breaks its text at line feeds: "ab\nabcd" measures
    // 4. The stored width never shrinks, even when a shorter text later replaces the cell.
    int longest = 0;
    for (const QStringView line : QStringView(text).split(u'\n'))
        longest = std::max<int>(longest, int(line.size()));
    int& w = fWidths[col];
    w = std::max(w, longest);
}

void TSheetWriter::WriteText(int col, const QString& text)
{
    if (!CheckCell(col))
        return;
    Measure(col, text);
    DoText(fRow, col, text, fStyle);
}

void TSheetWriter::WriteNumber(int col, double value)
{
    if (!CheckCell(col))
        return;
    if (!std::isfinite(value)) {
        // Neither format has a cell for infinities or NaN; keep what was shown as text.
        WriteText(col, QString::number(value));
        return;
    }
    // The width is taken from 15 significant digits, so 0.1 + 0.2 counts as "0.3", three
    // characters; the backend still gets the full value.
    Measure(col, QString::number(value, 'g', 15));
    DoNumber(fRow, col, value, fStyle);
}

void TSheetWriter::FitColumn(int col)
{
    // The column is only remembered here and its width is worked out in Save, so this may come
    // before or after the cells. A column out of range is ignored without an error.
    if (col >= 0 && col < MaxColumns() && !fFitted.contains(col))
        fFitted << col;
}

bool TSheetWriter::Save(const QString& fileName)
{
    if (Failed())
        return false;
    for (int col : std::as_const(fFitted)) {
        // A little room beyond the text, as a spreadsheet's own fitting leaves; bold headers
        // are a little wider than their characters.
        const int chars = fWidths.value(col, 0);
        // Ten characters give 13.5, an empty column gives 4.3, and 300 characters would give 347
        // but are held at 255.
        DoColumnWidth(col, std::min(255.0, std::max(chars, 2) * 1.15 + 2.0));
    }
    // QSaveFile collects the data in a temporary file that replaces the target only at commit, so
    // each earlier return leaves an existing file alone.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        Fail(QStringLiteral("Не удалось создать файл \"%1\": %2").arg(fileName, file.errorString()));
        return false;
    }
    QString error;
    if (!DoSave(file, error)) {
        file.cancelWriting();
        // A backend may return false without a text; the general message then keeps Error() from
        // being empty.
        Fail(error.isEmpty() ? QStringLiteral("Ошибка записи файла \"%1\".").arg(fileName) : error);
        return false;
    }
    if (!file.commit()) {
        Fail(QStringLiteral("Ошибка записи файла \"%1\": %2").arg(fileName, file.errorString()));
        return false;
    }
    return true;
}

QString TrimControl(const QString& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    // Everything up to the space character goes, tabs and line breaks included, but a no-break
    // space (0xA0) stays. For a blank text this loop runs to the end and the result is empty.
    while (b < e && text.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && text.at(e - 1).unicode() <= 0x20)
        --e;
    return text.mid(b, e - b);
}

namespace {

QString SwapForeignSeparator(const QString& text, QChar& decimal)
{
    const QString sep = QLocale().decimalPoint();
    decimal = sep.isEmpty() ? QLatin1Char('.') : sep.at(0);
    const QChar other = decimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    QString r = text;
    // Only the first foreign separator is swapped. With a comma locale "1.2.3" becomes "1,2.3",
    // which is no number; with a point locale "1,234" becomes 1.234, not a thousand.
    const qsizetype i = r.indexOf(other);
    if (i >= 0)
        r[i] = decimal;
    return r;
}

} // namespace

std::optional<double> SheetNumber(const QString& text)
{
    QChar decimal;
    const QString normal = TrimControl(SwapForeignSeparator(text, decimal));
    if (normal.isEmpty())
        return std::nullopt;
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = locale.toDouble(normal, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

void XLSWriteCell(TSheetWriter& sheet, int col, const QString& text)
{
    if (const std::optional<double> v = SheetNumber(text)) {
        sheet.WriteNumber(col, *v);
        return;
    }
    // The text keeps the swapped separator too: with a comma locale "5.5 mm" is written as "5,5
    // mm".
    QChar decimal;
    sheet.WriteText(col, TrimControl(SwapForeignSeparator(text, decimal)));
}
