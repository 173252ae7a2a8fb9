// Workbooks come from users' machines in any state: the reader of both formats must take any
// bytes and either read a sheet within its limits or say why not.
#include "platform/sheet/SheetReader.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

// Every read ends within its time limit whatever the input, sanitizers and all: a limit well
// inside the harness's own timeout holds it (a stopped read is an input refused, not a hang),
// even when libFuzzer runs an input a second time to look for a leak.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TSheetReader::TLimits limits = TSheetReader::Limits();
    limits.TimeMs = 10'000;
    TSheetReader::SetLimits(limits);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QString error;
    const std::optional<TSheetReader> sheet =
        TSheetReader::FromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), &error);
    if (!sheet) {
        check(!error.isEmpty());
        return 0;
    }
    check(sheet->HeldBytes() <= TSheetReader::Limits().HeldBytes);
    check(sheet->RowCount() >= 0 && sheet->ColumnCount() >= 0);
    // Every cell kept lies within the sheet's size, and reading anywhere is safe.
    qint64 found = 0;
    const int rows = std::min(sheet->RowCount(), 200);
    const int cols = std::min(sheet->ColumnCount(), 50);
    for (int r = 0; r <= rows + 1; ++r) {
        for (int c = 0; c <= cols + 1; ++c) {
            const QString text = sheet->Cell(r, c);
            if (r == 0 || c == 0 || r > sheet->RowCount() || c > sheet->ColumnCount())
                check(text.isEmpty());
            else if (!text.isEmpty())
                ++found;
        }
    }
    check(found <= sheet->CellCount());
    check(sheet->Cell(-1, -1).isEmpty());
    return 0;
}
