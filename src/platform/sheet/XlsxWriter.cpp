/*
 * Implements the sheet backend on libxlsxwriter. The constructor opens a workbook in a temporary
 * folder, the Do methods add rows and cells to it, and DoSave closes it and copies the finished
 * package into the caller's QSaveFile. Library errors go through Check to Fail, after which the
 * base class passes on no more rows or cells.
 */
#include "platform/sheet/XlsxWriter.h"

#include <QFile>
#include <QSaveFile>

#include <xlsxwriter.h>

namespace {

// Excel's limit of characters in a cell.
constexpr qsizetype kMaxCellChars = 32767;

// XML 1.0 has no place for most control characters, and libxlsxwriter passes them through:
// a stray one would leave a workbook that no reader opens.
QByteArray CellUtf8(const QString& text)
{
    QString clean;
    clean.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r')
            clean.append(c);
    }
    // The cut comes after the filtering, so dropped control characters do not use up the limit.
    if (clean.size() > kMaxCellChars)
        clean.truncate(kMaxCellChars);
    return clean.toUtf8();
}

} // namespace

TXlsxWriter::TXlsxWriter() : TSheetWriter(TSheetFormat::Excel2007)
{
    if (!fDir.isValid()) {
        Fail(QStringLiteral("Не удалось создать временную папку: %1").arg(fDir.errorString()));
        return;
    }
    fPath = QFile::encodeName(fDir.filePath(QStringLiteral("book.xlsx")));
    // Kept in a member because the options hold a plain pointer to these bytes, which must outlive
    // the constructor's locals.
    fTmpDir = QFile::encodeName(fDir.path());
    lxw_workbook_options options {};
    // In this mode the library flushes a row to a temporary file once a later one starts, so it
    // cannot go back; the ascending order enforced by BeginRow is what makes it usable.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = fTmpDir.data();
    options.use_zip64 = LXW_TRUE;
    fBook = workbook_new_opt(fPath.constData(), &options);
    if (fBook)
        fSheet = workbook_add_worksheet(fBook, nullptr);
    // With the error set, the base class never reaches the Do methods, so they may use fSheet
    // without testing it.
    if (!fSheet)
        Fail(QStringLiteral("Не удалось создать книгу Excel."));
}

TXlsxWriter::~TXlsxWriter()
{
    // A workbook that was never saved is freed without writing anything; the temporary folder
    // goes with whatever libxlsxwriter left in it.
    if (fBook)
        lxw_workbook_free(fBook);
}

void TXlsxWriter::Check(int result)
{
    if (result != LXW_NO_ERROR)
        Fail(QStringLiteral("Ошибка записи книги Excel: %1").arg(QString::fromUtf8(lxw_strerror(lxw_error(result)))));
}

lxw_format* TXlsxWriter::Format(const TSheetRowStyle& style)
{
    // The plain style needs no format object; a null format means the workbook's default.
    if (!style.Bold && !style.Wrap && !style.Fill && style.FontSize <= 0 && !style.Italic)
        return nullptr;
    // The upper byte of the colour is masked off, so 0xFFD3E2DD and 0xD3E2DD share one format. No
    // fill is -1, which no 24-bit colour can equal, so a black fill (0) stays distinct. Formats
    // are cached because this runs for every cell, and they belong to the workbook, so the
    // pointers are valid only as long as it is.
    const auto key = std::make_tuple(
        style.Bold, style.Wrap, style.Fill ? int(*style.Fill & 0xFFFFFF) : -1, style.FontSize, style.Italic);
    auto it = fFormats.find(key);
    if (it != fFormats.end())
        return it->second;
    lxw_format* f = workbook_add_format(fBook);
    if (style.Bold)
        format_set_bold(f);
    if (style.Wrap)
        format_set_text_wrap(f);
    if (style.FontSize > 0)
        format_set_font_size(f, style.FontSize);
    if (style.Italic)
        format_set_italic(f);
    if (style.Fill) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, lxw_color_t(*style.Fill & 0xFFFFFF));
    }
    fFormats.emplace(key, f);
    return f;
}

void TXlsxWriter::DoBeginRow(int row, const TSheetRowStyle& style)
{
    // The format set on the row also covers cells that are never written, so a fill runs on past
    // the last column of the table.
    if (lxw_format* f = Format(style))
        Check(worksheet_set_row(fSheet, lxw_row_t(row), LXW_DEF_ROW_HEIGHT, f));
}

void TXlsxWriter::DoText(int row, int col, const QString& text, const TSheetRowStyle& style)
{
    Check(worksheet_write_string(fSheet, lxw_row_t(row), lxw_col_t(col), CellUtf8(text).constData(), Format(style)));
}

void TXlsxWriter::DoNumber(int row, int col, double value, const TSheetRowStyle& style)
{
    Check(worksheet_write_number(fSheet, lxw_row_t(row), lxw_col_t(col), value, Format(style)));
}

void TXlsxWriter::DoColumnWidth(int col, double width)
{
    Check(worksheet_set_column(fSheet, lxw_col_t(col), lxw_col_t(col), width, nullptr));
}

bool TXlsxWriter::DoSave(QSaveFile& file, QString& error)
{
    const lxw_error result = workbook_close(fBook);
    // Closing frees the workbook even when it fails, so the pointer is cleared before the result
    // is examined; otherwise the destructor would free it again.
    fBook = nullptr;
    if (result != LXW_NO_ERROR) {
        error = QStringLiteral("Ошибка записи книги Excel: %1").arg(QString::fromUtf8(lxw_strerror(result)));
        return false;
    }
    QFile made(QFile::decodeName(fPath));
    if (!made.open(QIODevice::ReadOnly)) {
        error = made.errorString();
        return false;
    }
    // Copied in pieces, so that the copy costs no more memory than the writing did.
    QByteArray chunk;
    while (!(chunk = made.read(1 << 20)).isEmpty()) {
        if (file.write(chunk) != chunk.size()) {
            error = QStringLiteral("Ошибка записи файла \"%1\": %2").arg(file.fileName(), file.errorString());
            return false;
        }
    }
    // An empty chunk ends the loop both at the end of the file and on a read error; this tells
    // them apart. The error text stays empty here, and Save fills in its general message.
    return made.error() == QFileDevice::NoError;
}
