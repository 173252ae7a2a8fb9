#pragma once

#include <QColor>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

// Spreadsheet files the client writes: one worksheet of texts and numbers, a few row styles and
// column widths. ".xlsx" is the Excel 2007 format, everything else the Excel 97 format.

enum class TSheetFormat { Excel97, Excel2007 };

// The light fill of group rows (sources, contours) in every exported table.
inline constexpr QRgb kSheetShadeColor = 0xD3E2DD;

// The format and file name for a name the user chose: a name containing ".xlsx" is written as
// it is in the Excel 2007 format; one containing ".xls" as it is in the Excel 97 format; any
// other gets ".xls" appended and the Excel 97 format. The search is case-sensitive, as the
// export of tree views has always done it.
struct TSheetTarget
{
    TSheetFormat Format = TSheetFormat::Excel97;
    QString FileName;
};
TSheetTarget SheetTargetForName(const QString& chosen);

struct TSheetRowStyle
{
    bool Bold = false;
    bool Wrap = false;
    std::optional<QRgb> Fill; // none: no fill
    int FontSize = 0; // points; 0 the default (10)
    bool Italic = false;
    bool operator==(const TSheetRowStyle&) const = default;
};

// Writes one worksheet, row by row, and then the file. Rows come in ascending order, so that
// large tables stream through constant memory; cells of the current row may come in any order,
// and a cell written twice keeps the second value.
class TSheetWriter
{
public:
    static std::unique_ptr<TSheetWriter> Create(TSheetFormat format);
    virtual ~TSheetWriter();

    // Starts row (0-based) with its style; every cell written into it takes the style.
    void BeginRow(int row, const TSheetRowStyle& style = {});
    void WriteText(int col, const QString& text);
    void WriteNumber(int col, double value);
    // The column's width follows the longest text written into it.
    void FitColumn(int col);

    // Writes the file atomically: on failure (returned false, Error() says why) an existing
    // file of that name stays as it was and no partial file is left.
    bool Save(const QString& fileName);
    QString Error() const { return fError; }

    int MaxRows() const;
    int MaxColumns() const;

protected:
    explicit TSheetWriter(TSheetFormat format);
    // The row is new and below every row before it; style is its style.
    virtual void DoBeginRow(int row, const TSheetRowStyle& style) = 0;
    virtual void DoText(int row, int col, const QString& text, const TSheetRowStyle& style) = 0;
    virtual void DoNumber(int row, int col, double value, const TSheetRowStyle& style) = 0;
    // width in characters of the default font
    virtual void DoColumnWidth(int col, double width) = 0;
    // Writes the workbook to the open file.
    virtual bool DoSave(class QSaveFile& file, QString& error) = 0;
    void Fail(const QString& error);
    bool Failed() const { return !fError.isEmpty(); }

private:
    bool CheckCell(int col);
    void Measure(int col, const QString& text);

    TSheetFormat fFormat;
    int fRow = -1;
    TSheetRowStyle fStyle;
    QHash<int, int> fWidths; // longest text per column, in characters
    QList<int> fFitted;
    QString fError;
};

// Writes text into the cell as a number when it is one, else as text. The first decimal
// separator that is not the locale's is taken as the locale's (so "12,5" and "12.5" both read
// 12.5), then the whole text, blanks around it aside, must read as a number in the locale's
// notation: a thousands separator, a unit or any other character keeps it text. A text cell
// holds the text with that one separator swapped and blanks and control characters trimmed.
void XLSWriteCell(TSheetWriter& sheet, int col, const QString& text);

// The number that XLSWriteCell would write for text, if any.
std::optional<double> SheetNumber(const QString& text);

// Blanks and control characters removed from both ends.
QString TrimControl(const QString& text);
