#pragma once

#include "platform/sheet/SheetWriter.h"

#include <QTemporaryDir>

#include <map>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// The Excel 2007 format through libxlsxwriter in its constant-memory mode: each row goes to a
// temporary file as soon as the next one starts, so a table of any length costs the memory of
// one row. libxlsxwriter writes to a named file only; the workbook is made in a temporary
// folder and then copied into the target through QSaveFile.
class TXlsxWriter final : public TSheetWriter
{
public:
    TXlsxWriter();
    ~TXlsxWriter() override;

protected:
    void DoBeginRow(int row, const TSheetRowStyle& style) override;
    void DoText(int row, int col, const QString& text, const TSheetRowStyle& style) override;
    void DoNumber(int row, int col, double value, const TSheetRowStyle& style) override;
    void DoColumnWidth(int col, double width) override;
    bool DoSave(QSaveFile& file, QString& error) override;

private:
    lxw_format* Format(const TSheetRowStyle& style);
    void Check(int result);

    QTemporaryDir fDir;
    QByteArray fPath;
    QByteArray fTmpDir;
    lxw_workbook* fBook = nullptr;
    lxw_worksheet* fSheet = nullptr;
    std::map<std::tuple<bool, bool, int, int, bool>, lxw_format*> fFormats;
};
