#include "platform/sheet/SheetReader.h"

#include <QEventLoop>
#include <QFile>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QStringList>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>

#include <expat.h>
#include <freexl.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VD_SHEET_SANITIZED 1
#include <sanitizer/common_interface_defs.h>
#endif
#endif
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

QString LongCellText()
{
    return QStringLiteral("текст ячейки длиннее %1 знаков").arg(TSheetReader::kMaxCellChars);
}

std::mutex gLimitsLock;
TSheetReader::TLimits gLimits;
std::atomic<long> gLastChildPeakKb {0};
std::atomic<int> gReadsGoingOn {0};

// What one read has spent of its bounds: the deadline of the whole read, and what every part
// of the workbook has cost together (the memory its cells and strings hold, the bytes inflated,
// the XML tokens read).
struct TReadBudget
{
    TReadBudget() : Limits(TSheetReader::Limits()), Deadline(TClock::now() + std::chrono::milliseconds(Limits.TimeMs))
    {}
    bool Late() const { return TClock::now() >= Deadline; }
    QString LateText() const
    {
        return QStringLiteral("чтение книги не закончилось за %1 с").arg(Limits.TimeMs / 1000.0);
    }
    QString TooMuchText() const
    {
        return QStringLiteral("данные книги больше %1 МБ, которые может удержать импорт")
            .arg(double(Limits.HeldBytes) / (1 << 20));
    }
    TSheetReader::TLimits Limits;
    TClock::time_point Deadline;
    qint64 Held = 0;
    qint64 Inflated = 0;
    qint64 Tokens = 0;
    qint64 Cells = 0;
    // The tokens the read may take so far: more for every cell kept.
    qint64 TokensAllowed() const { return Limits.Tokens + Limits.TokensPerCell * Cells; }
};

// Reserves a container's (std::vector's or QString's) room for the whole of the read's memory
// at once, as address space only: its pages are taken as the container fills them, and it never
// moves while it grows (no second copy of what it holds), so that what the read holds is what
// it has filled.
template <class TContainer> void ReserveAll(TContainer& c, qint64 bytes, qint64 each)
{
    c.reserve(decltype(c.size())(bytes / each + 1));
}

} // namespace

// Collects the cells of one sheet within the reader's limits.
class TSheetBuilder
{
public:
    // Excel 2007's own limits of a sheet.
    static constexpr int kMaxRow = 1'048'576;
    static constexpr int kMaxCol = 16'384;

    explicit TSheetBuilder(TReadBudget& budget) : fBudget(budget) {}

    // False when the cell lies outside a sheet or the limits are reached.
    bool Put(int row, int col, QStringView text)
    {
        if (row < 1 || row > kMaxRow || col < 1 || col > kMaxCol)
            return Fail(QStringLiteral("ячейка вне листа"));
        if (text.isEmpty())
            return true;
        if (text.size() > TSheetReader::kMaxCellChars)
            return Fail(LongCellText());
        std::vector<TSheetReader::TCell>& cells = fSheet.fCells;
        const qint64 cost = qint64(sizeof(TSheetReader::TCell)) + 2 * qint64(text.size());
        if (fBudget.Held + cost > fBudget.Limits.HeldBytes)
            return Fail(fBudget.TooMuchText());
        fBudget.Held += cost;
        if (cells.capacity() == 0) {
            ReserveAll(cells, fBudget.Limits.HeldBytes, qint64(sizeof(TSheetReader::TCell)));
            ReserveAll(fSheet.fText, fBudget.Limits.HeldBytes, 2);
        }
        const quint64 key = TSheetReader::Key(row, col);
        if (!cells.empty() && key <= cells.back().Key)
            fInOrder = false;
        cells.push_back({key, quint32(fSheet.fText.size()), quint32(text.size())});
        ++fBudget.Cells;
        fSheet.fText.append(text);
        fSheet.fRows = std::max(fSheet.fRows, row);
        fSheet.fCols = std::max(fSheet.fCols, col);
        return true;
    }
    bool Fail(const QString& error)
    {
        if (fError.isEmpty())
            fError = error;
        return false;
    }
    const QString& Error() const { return fError; }
    TSheetReader Take()
    {
        std::vector<TSheetReader::TCell>& cells = fSheet.fCells;
        if (!fInOrder) {
            // Cells as a file may list them: in any order, a place written again holding the
            // later text (whose text lies further on). Sorted in place: no second copy.
            std::sort(cells.begin(), cells.end(),
                [](const auto& a, const auto& b) { return a.Key < b.Key || (a.Key == b.Key && a.At < b.At); });
            auto last = cells.begin();
            for (auto i = cells.begin(); i != cells.end(); ++i) {
                if (i->Key == last->Key)
                    *last = *i;
                else
                    *++last = *i;
            }
            cells.erase(cells.empty() ? cells.end() : last + 1, cells.end());
        }
        return std::move(fSheet);
    }

private:
    TReadBudget& fBudget;
    TSheetReader fSheet;
    bool fInOrder = true;
    QString fError;
};

namespace {

// A number as the user sees it in a cell of the general format.
QString NumberText(double v)
{
    if (!std::isfinite(v))
        return QString();
    if (v == 0)
        return QStringLiteral("0"); // also for -0
    return QString::number(v, 'g', 15);
}

// Whether a number's stored text is already the one NumberText makes of it, so that it need not
// be converted there and back: plain decimal digits, no leading zero, no trailing zero after the
// point, at most 15 significant digits (which a double always gives back as they were), and a
// size the general format writes without an exponent (from 0.0001 up to 15 digits before the
// point).
bool IsShortestNumber(QStringView t)
{
    qsizetype i = t.startsWith(u'-') ? 1 : 0;
    const qsizetype intStart = i;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9')
        ++i;
    const qsizetype intDigits = i - intStart;
    if (intDigits == 0 || (intDigits > 1 && t[intStart] == u'0'))
        return false;
    const bool zeroInt = t[intStart] == u'0';
    if (i == t.size())
        return !zeroInt && intDigits <= 15; // "0" and "-0" read as "0" by NumberText
    if (t[i] != u'.')
        return false;
    const qsizetype fracStart = ++i;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9')
        ++i;
    const qsizetype fracDigits = i - fracStart;
    if (i != t.size() || fracDigits == 0 || t.back() == u'0')
        return false;
    if (!zeroInt)
        return intDigits + fracDigits <= 15;
    qsizetype zeros = 0;
    while (t[fracStart + zeros] == u'0')
        ++zeros;
    return zeros <= 3 && fracDigits - zeros <= 15;
}

std::optional<TSheetReader> Failed(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

// -- Excel 97 ------------------------------------------------------------------------------

// FreeXL does not stand every broken file: a crafted one can make it write past a buffer of its
// own. It therefore reads in a child process, which such a file can bring down without harm to
// the program; the cells come back through a pipe as records (row, column: 32 bits each, then
// the text's length and its UTF-8 bytes). The child uses no Qt, only FreeXL and plain calls.
enum TXlsExit { xlsOk = 0, xlsNotXls = 10, xlsPassword, xlsNoSheet, xlsSize, xlsCell, xlsPipe, xlsDeclared, xlsMemory };

// The memory the child may take beyond what it starts with (a copy of the program's own): what
// FreeXL needs for the cells the sheets may declare and the workbook's strings. Under the
// address sanitizer every allocation costs more and its allocator keeps what is freed for a
// while, so the bound is wider there; the declared cells are refused before FreeXL runs either way.
#if VD_SHEET_SANITIZED
constexpr rlim_t kChildMemory = rlim_t(512) << 20;
#else
constexpr rlim_t kChildMemory = rlim_t(128) << 20;
#endif

// A figure of /proc/self/status in kB ("VmData:"), read with plain calls; 0 when it is not there.
unsigned long StatusKb(const char* field)
{
    char buf[4096];
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    buf[n] = 0;
    const char* at = std::strstr(buf, field);
    return at ? std::strtoul(at + std::strlen(field), nullptr, 10) : 0;
}

// Bounds the child's memory to what it holds now and kChildMemory more: the data it may map
// (counted against what is mapped already, so that the sanitizer's shadow, reserved before, keeps
// working) and, where no sanitizer reserves terabytes of address space, the address space too.
void BoundChildMemory()
{
    const rlim_t data = rlim_t(StatusKb("VmData:")) << 10;
    if (data > 0) {
        const rlimit l {data + kChildMemory, data + kChildMemory};
        ::setrlimit(RLIMIT_DATA, &l);
    }
#if !VD_SHEET_SANITIZED
    const rlim_t space = rlim_t(StatusKb("VmSize:")) << 10;
    if (space > 0) {
        const rlimit l {space + kChildMemory, space + kChildMemory};
        ::setrlimit(RLIMIT_AS, &l);
    }
#endif
}

// The workbook stream of a compound document as FreeXL finds it, read sector by sector through
// the file's allocation table: the few records it allocates by are told from it before FreeXL
// runs. Every index and size is checked against the file; a broken one ends the reading.
class TCompoundStream
{
public:
    explicit TCompoundStream(int fd) : fFd(fd) {}

    // Reads the header and the allocation table; false when the file is no compound document.
    bool Open()
    {
        unsigned char h[512];
        struct stat st = {};
        if (::fstat(fFd, &st) != 0 || !Pread(h, sizeof h, 0))
            return false;
        fFileSize = quint64(st.st_size);
        const unsigned shift = U16(h + 0x1E);
        if (shift != 9 && shift != 12)
            return false;
        fSectorSize = 1u << shift;
        fSector.resize(fSectorSize);
        fSectors = quint32(std::min<quint64>(fFileSize / fSectorSize, 0x7FFFFFFF));
        // The allocation table's sectors: 109 in the header, the rest in a chain of its own.
        std::vector<quint32> fatSectors;
        for (int i = 0; i < 109; ++i) {
            const quint32 s = U32(h + 0x4C + 4 * i);
            if (s != kFree && !Add(fatSectors, s))
                return false;
        }
        quint32 difat = U32(h + 0x44);
        const quint32 per = fSectorSize / 4;
        for (quint32 n = U32(h + 0x48), steps = 0; n > 0 && difat < kMaxSector; --n, ++steps) {
            if (steps > fSectors || !Load(difat))
                return false;
            for (quint32 i = 0; i + 1 < per; ++i) {
                const quint32 s = U32(fSector.data() + 4 * i);
                if (s != kFree && s != kEnd && !Add(fatSectors, s))
                    return false;
            }
            difat = U32(fSector.data() + 4 * (per - 1));
        }
        // Entries past the file's own sectors lead nowhere: the table is read that far only.
        for (quint32 s : fatSectors) {
            if (fFat.size() >= fSectors)
                break;
            if (!Load(s))
                return false;
            for (quint32 i = 0; i < per; ++i)
                fFat.push_back(U32(fSector.data() + 4 * i));
        }
        fDirStart = U32(h + 0x30);
        return true;
    }

    // Finds the workbook stream ("Workbook" or "Book") and the root entry among the entries of
    // the directory's first sector, the only one FreeXL reads.
    bool FindWorkbook()
    {
        if (!Load(fDirStart))
            return false;
        bool found = false;
        for (quint32 at = 0; at + 128 <= fSectorSize; at += 128) {
            const unsigned char* e = fSector.data() + at;
            const QByteArray name = EntryName(e);
            if (name == "Root Entry" && !fHaveRoot) {
                fHaveRoot = true;
                fRootStart = U32(e + 0x74);
                fRootSize = U32(e + 0x78);
            }
            if (!found && (name == "Workbook" || name == "Book")) {
                found = true;
                fStart = U32(e + 0x74);
                fSize = U32(e + 0x78);
            }
        }
        return found;
    }
    quint32 Size() const { return fSize; }
    bool Small() const { return fSize <= 4096; }

    // Sets the stream read: the workbook's own chain, or (for a small workbook) the start of the
    // mini stream held in the root entry's chain, which FreeXL reads in its place.
    bool Select(bool mini)
    {
        fChain.clear();
        fPos = 0;
        fLoaded = kEnd;
        quint32 s = mini ? fRootStart : fStart;
        const quint64 bytes = mini ? std::min(fSize, fRootSize) : fSize;
        fLength = std::min<quint64>(bytes, fFileSize);
        while (quint64(fChain.size()) * fSectorSize < fLength) {
            if (s >= fFat.size() || s >= fSectors || fChain.size() > fSectors)
                return false; // past the table or the file, or a loop
            fChain.push_back(s);
            s = fFat[s];
        }
        return true;
    }
    quint64 Left() const { return fLength - fPos; }
    // The next bytes of the stream; false at its end.
    bool Read(unsigned char* to, quint32 n)
    {
        if (n > Left())
            return false;
        while (n > 0) {
            const quint64 index = fPos / fSectorSize;
            const quint32 off = quint32(fPos % fSectorSize);
            if (fLoaded != index && !Load(fChain[size_t(index)]))
                return false;
            fLoaded = index;
            const quint32 k = std::min(n, fSectorSize - off);
            std::memcpy(to, fSector.data() + off, k);
            to += k;
            n -= k;
            fPos += k;
        }
        return true;
    }

    static quint16 U16(const unsigned char* p) { return quint16(p[0] | p[1] << 8); }
    static quint32 U32(const unsigned char* p) { return quint32(U16(p)) | quint32(U16(p + 2)) << 16; }

private:
    static constexpr quint32 kFree = 0xFFFFFFFF;
    static constexpr quint32 kEnd = 0xFFFFFFFE;
    static constexpr quint32 kMaxSector = 0xFFFFFFFA;

    bool Pread(unsigned char* to, size_t n, quint64 at) const
    {
        size_t done = 0;
        while (done < n) {
            const ssize_t k = ::pread(fFd, to + done, n - done, off_t(at + done));
            if (k < 0 && errno == EINTR)
                continue;
            if (k <= 0)
                return false;
            done += size_t(k);
        }
        return true;
    }
    bool Load(quint32 sector)
    {
        fLoaded = kEnd;
        return sector < fSectors && Pread(fSector.data(), fSectorSize, (quint64(sector) + 1) * fSectorSize);
    }
    bool Add(std::vector<quint32>& to, quint32 sector) const
    {
        if (sector >= fSectors || to.size() >= fSectors)
            return false;
        to.push_back(sector);
        return true;
    }
    // An entry's name as FreeXL compares it: up to its first nul, Latin-1 letters only.
    static QByteArray EntryName(const unsigned char* e)
    {
        QByteArray name;
        const unsigned size = std::min<unsigned>(U16(e + 0x40), 64) / 2;
        for (unsigned i = 0; i < size; ++i) {
            const quint16 c = U16(e + 2 * i);
            if (c == 0)
                break;
            name.append(c < 0x80 ? char(c) : '?');
        }
        return name;
    }

    int fFd;
    quint64 fFileSize = 0;
    quint32 fSectorSize = 512;
    quint32 fSectors = 0;
    std::vector<unsigned char> fSector;
    quint64 fLoaded = kEnd;
    std::vector<quint32> fFat;
    quint32 fDirStart = kEnd;
    bool fHaveRoot = false;
    quint32 fRootStart = kEnd;
    quint64 fRootSize = 0;
    quint32 fStart = kEnd;
    quint64 fSize = 0;
    std::vector<quint32> fChain;
    quint64 fLength = 0;
    quint64 fPos = 0;
};

// The cells FreeXL would allocate for a workbook stream: every DIMENSIONS record's rows times
// columns (it allocates anew at each one), and for a sheet without one the extent of its cell
// records; a record FreeXL would read past the end of, or a shared-string table declaring more
// strings than its stream could hold, counts as past every bound. -1 when the stream cannot
// be read.
qint64 DeclaredCells(TCompoundStream& s, qint64 bound)
{
    enum : quint16 {
        kBof = 0x0809,
        kEof = 0x000A,
        kDimensions = 0x0200,
        kSst = 0x00FC,
        kMulRk = 0x00BD,
        kMulBlank = 0x00BE,
    };
    const qint64 past = bound + 1;
    // Records that hold a cell: their row and column come first.
    static constexpr quint16 kCellRecords[] = {0x0006, 0x00FD, 0x0201, 0x0203, 0x0204, 0x0205, 0x027E, 0x00D6, 0x0406,
        0x0001, 0x0002, 0x0003, 0x0004, 0x0005, kMulRk, kMulBlank};
    const auto u16 = [](const unsigned char* p) { return qint64(TCompoundStream::U16(p)); };
    const auto u32 = [](const unsigned char* p) { return qint64(TCompoundStream::U32(p)); };
    qint64 total = 0;
    qint64 dims = 0;
    qint64 maxRow = -1;
    qint64 maxCol = -1;
    bool biff8 = true;
    const auto closeSheet = [&] {
        total += std::max(dims, maxRow < 0 ? 0 : (maxRow + 1) * (maxCol + 1));
        dims = 0;
        maxRow = maxCol = -1;
    };
    std::vector<unsigned char> record(65536);
    unsigned char* r = record.data();
    while (s.Left() >= 4 && total + dims <= bound) {
        if (!s.Read(r, 4))
            return -1;
        const quint16 type = quint16(u16(r));
        const qint64 size = u16(r + 2);
        if (quint64(size) > s.Left() || !s.Read(r, quint32(size)))
            break; // FreeXL ends here too
        if (type == kBof || type == kEof) {
            closeSheet();
            if (type == kBof && size >= 2)
                biff8 = u16(r) == 0x0600;
        } else if (type == kDimensions) {
            // BIFF8: rows of 32 bits from byte 4, the columns' end at byte 10; earlier versions:
            // rows of 16 bits from byte 2, the columns' end at byte 6.
            if (size < (biff8 ? 14 : 10))
                return past;
            dims += biff8 ? u32(r + 4) * u16(r + 10) : u16(r + 2) * u16(r + 6);
        } else if (type == kSst) {
            if (size < 8 || u32(r + 4) > qint64(s.Size() / 3))
                return past;
        } else if (std::find(std::begin(kCellRecords), std::end(kCellRecords), type) != std::end(kCellRecords)) {
            if (size < 4)
                return past;
            maxRow = std::max(maxRow, u16(r));
            maxCol = std::max(maxCol, u16(r + 2));
            // A run of cells ends with its last column.
            if ((type == kMulRk || type == kMulBlank) && size >= 6)
                maxCol = std::max(maxCol, u16(r + size - 2));
        }
    }
    closeSheet();
    return total;
}

// Whether the cells the workbook declares fit the import: as many as FreeXL will allocate,
// read from every way FreeXL may find the stream.
TXlsExit CheckDeclaredCells(const char* path, qint64 bound)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return xlsNotXls;
    TCompoundStream s(fd);
    TXlsExit result = xlsOk;
    if (!s.Open() || !s.FindWorkbook()) {
        result = xlsNotXls;
    } else {
        qint64 most = -1;
        for (bool mini : {false, true}) {
            if (mini && !s.Small())
                continue;
            if (s.Select(mini))
                most = std::max(most, DeclaredCells(s, bound));
        }
        if (most < 0)
            result = xlsNotXls;
        else if (most > bound)
            result = xlsDeclared;
    }
    ::close(fd);
    return result;
}

class TPipeWriter
{
public:
    explicit TPipeWriter(int fd) : fFd(fd) {}
    bool Cell(quint32 row, quint32 col, const char* text, size_t size)
    {
        const quint32 head[3] = {row, col, quint32(size)};
        return Put(reinterpret_cast<const char*>(head), sizeof head) && Put(text, size);
    }
    bool Flush()
    {
        size_t done = 0;
        while (done < fUsed) {
            const ssize_t n = ::write(fFd, fBuf + done, fUsed - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        fUsed = 0;
        return true;
    }

private:
    bool Put(const char* data, size_t size)
    {
        while (size > 0) {
            if (fUsed == sizeof fBuf && !Flush())
                return false;
            const size_t n = std::min(size, sizeof fBuf - fUsed);
            std::memcpy(fBuf + fUsed, data, n);
            fUsed += n;
            data += n;
            size -= n;
        }
        return true;
    }
    int fFd;
    char fBuf[65536];
    size_t fUsed = 0;
};

int ReadXlsInChild(const char* path, int fd, qint64 declaredBound)
{
    BoundChildMemory();
    // FreeXL allocates every cell the sheets declare as soon as it opens the book: what they
    // declare is told first.
    if (const TXlsExit declared = CheckDeclaredCells(path, declaredBound); declared != xlsOk)
        return declared;
    const void* handle = nullptr;
    if (const int opened = freexl_open(path, &handle); opened != FREEXL_OK)
        return opened == FREEXL_INSUFFICIENT_MEMORY ? xlsMemory : xlsNotXls;
    unsigned int password = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED)
        return xlsPassword;
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0 ||
        freexl_select_active_worksheet(handle, 0) != FREEXL_OK)
        return xlsNoSheet;
    unsigned int rows = 0;
    unsigned short cols = 0;
    // An Excel 97 sheet has at most 65536 rows and 256 columns.
    if (freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK || rows > 65536 || cols > 256)
        return xlsSize;
    TPipeWriter out(fd);
    char number[64];
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v {};
            if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK)
                return xlsCell;
            const char* text = nullptr;
            switch (v.type) {
            case FREEXL_CELL_INT:
                *std::to_chars(number, number + sizeof number - 1, v.value.int_value).ptr = '\0';
                text = number;
                break;
            case FREEXL_CELL_DOUBLE:
                // As the user sees a number in a cell of the general format (15 significant
                // digits); "0" for -0 too. With a point in any locale: the importers read it.
                if (!std::isfinite(v.value.double_value))
                    break;
                *std::to_chars(number, number + sizeof number - 1,
                    v.value.double_value == 0 ? 0.0 : v.value.double_value, std::chars_format::general, 15)
                     .ptr = '\0';
                text = number;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                text = v.value.text_value;
                break;
            default:
                break;
            }
            if (text && *text && !out.Cell(r + 1, c + 1u, text, std::strlen(text)))
                return xlsPipe;
        }
    }
    freexl_close(handle);
    return out.Flush() ? xlsOk : xlsPipe;
}

// Takes the child's records as they come, each cell into the sheet at once: what is waiting
// in the pipe is at most one record longer than a cell may be.
class TXlsRecords
{
public:
    explicit TXlsRecords(TSheetBuilder& b) : fBuilder(b) {}
    // False when a record is refused (the builder says why).
    bool Take(const char* data, qsizetype size)
    {
        fPending.append(data, size);
        qsizetype at = 0;
        while (fPending.size() - at >= qsizetype(sizeof(quint32) * 3)) {
            quint32 head[3];
            std::memcpy(head, fPending.constData() + at, sizeof head);
            // A cell of the longest text in UTF-8 and no more.
            if (head[2] > quint32(TSheetReader::kMaxCellChars) * 3)
                return fBuilder.Fail(LongCellText());
            if (fPending.size() - at - qsizetype(sizeof head) < qsizetype(head[2]))
                break;
            const char* text = fPending.constData() + at + sizeof head;
            if (head[0] < 1 || head[0] > 65536 || head[1] < 1 || head[1] > 256)
                return fBuilder.Fail(QStringLiteral("данные листа неверны"));
            if (!fBuilder.Put(int(head[0]), int(head[1]), QString::fromUtf8(text, qsizetype(head[2]))))
                return false;
            at += qsizetype(sizeof head) + qsizetype(head[2]);
        }
        fPending.remove(0, at);
        return true;
    }
    bool Complete() const { return fPending.isEmpty(); }

private:
    TSheetBuilder& fBuilder;
    QByteArray fPending;
};

std::optional<TSheetReader> ReadXls(const QString& fileName, TReadBudget& budget, QString* error)
{
    const QByteArray path = QFile::encodeName(fileName);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return Failed(error, QStringLiteral("канал чтения не создан"));
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return Failed(error, QStringLiteral("процесс чтения не запущен"));
    }
    if (child == 0) {
#if VD_SHEET_SANITIZED
        // A sanitizer's report of a broken file is this child's end, handled by the parent: the
        // parent's own report on death (a fuzzer's crash record) is not the child's to make.
        __sanitizer_set_death_callback(nullptr);
#endif
        ::close(fds[0]);
        ::_exit(ReadXlsInChild(path.constData(), fds[1], budget.Limits.DeclaredCells));
    }
    ::close(fds[1]);
    // A read that hangs (a loop in the library) is ended at the read's deadline, as one that
    // sends more than the read may hold is at once.
    TSheetBuilder b(budget);
    TXlsRecords records(b);
    char buf[65536];
    bool refused = false;
    bool late = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(budget.Deadline - TClock::now()).count();
        pollfd p {fds[0], POLLIN, 0};
        const int ready = left > 0 ? ::poll(&p, 1, int(left)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            late = true;
            break;
        }
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (!records.Take(buf, n)) {
            refused = true;
            break;
        }
    }
    if (refused || late)
        ::kill(child, SIGKILL);
    ::close(fds[0]);
    int status = 0;
    rusage usage {};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {}
    gLastChildPeakKb = usage.ru_maxrss;
    if (refused)
        return Failed(error, b.Error());
    if (late)
        return Failed(error, budget.LateText());
    if (!WIFEXITED(status))
        return Failed(error, QStringLiteral("файл повреждён"));
    switch (WEXITSTATUS(status)) {
    case xlsOk:
        break;
    case xlsPassword:
        return Failed(error, QStringLiteral("книга защищена паролем"));
    case xlsNoSheet:
        return Failed(error, QStringLiteral("в книге нет листа"));
    case xlsSize:
        return Failed(error, QStringLiteral("размеры листа неверны"));
    case xlsCell:
        return Failed(error, QStringLiteral("ячейка не читается"));
    case xlsDeclared:
        return Failed(error,
            QStringLiteral("листы книги объявлены больше чем на %1 ячеек, которые может прочесть импорт")
                .arg(budget.Limits.DeclaredCells));
    case xlsMemory:
        return Failed(
            error, QStringLiteral("чтению книги не хватило отведённых ему %1 МБ памяти").arg(kChildMemory >> 20));
    default:
        return Failed(error, QStringLiteral("файл не читается как книга Excel 97"));
    }
    if (!records.Complete())
        return Failed(error, QStringLiteral("данные листа неполны"));
    return b.Take();
}

// -- Excel 2007 ----------------------------------------------------------------------------

// A name without its prefix; qualified tells whether it had one. The reader takes elements by
// their local names whatever namespace they are in (a writer may bind the usual one to any
// prefix, or to none), and expat's own namespace processing, which builds every name anew, costs
// more than the rest of a cell's reading.
std::string_view LocalName(const XML_Char* name, bool* qualified = nullptr)
{
    const XML_Char* local = name;
    const XML_Char* end = name;
    for (; *end; ++end) {
        if (*end == ':')
            local = end + 1;
    }
    if (qualified)
        *qualified = local != name;
    return std::string_view(local, size_t(end - local));
}

// The value of an attribute without a prefix; nullptr when the element has none of that name.
const XML_Char* Attribute(const XML_Char** atts, std::string_view name)
{
    for (; *atts; atts += 2) {
        if (name == atts[0])
            return atts[1];
    }
    return nullptr;
}

// Appends UTF-8 text (whole characters, as expat hands them over) to a QString: plain ASCII,
// which numbers and most texts of a sheet are, copied as it is, the rest through Qt's decoder.
void AppendUtf8(QString& out, std::string_view s)
{
    if (std::all_of(s.begin(), s.end(), [](char c) { return uchar(c) < 0x80; })) {
        out.append(QLatin1StringView(s.data(), qsizetype(s.size())));
        return;
    }
    const qsizetype from = out.size();
    out.resize(from + qsizetype(s.size())); // never more UTF-16 units than UTF-8 bytes
    QChar* const to = QStringDecoder(QStringDecoder::Utf8)
                          .appendToBuffer(out.data() + from, QByteArrayView(s.data(), qsizetype(s.size())));
    out.resize(to - out.constData());
}

// What a part's reader is told of its XML: elements by their names without a prefix, texts
// in UTF-8 and in pieces (one text may come in several). Each returns false to stop the part
// there, having recorded why or found what it looked for.
class TXmlHandler
{
public:
    virtual ~TXmlHandler() = default;
    virtual bool Start(std::string_view name, const XML_Char** atts) = 0;
    virtual bool End(std::string_view name) = 0;
    virtual bool Text(std::string_view text) = 0;
};

// The parts of a package by their names, from the archive's directory walked once, within the
// read's deadline: looking a part up by its name walks the whole directory again each time, and a
// crafted one of many entries or long fields would then cost seconds a part. A package of far
// more entries than any workbook holds, or whose directory is far larger than any workbook's, is
// refused before the walk goes on. Names compare without regard to case, as the package format
// says (ASCII letters, as minizip compares them).
class TPackage
{
public:
    // A workbook of a thousand sheets holds a few thousand parts.
    static constexpr quint64 kMaxParts = 10'000;
    // A directory entry costs its fixed 46 bytes, its name and its fields: a workbook's are
    // about a hundred bytes each.
    static constexpr qint64 kMaxDirectoryBytes = qint64(4) << 20;

    explicit TPackage(unzFile zip) : fZip(zip) {}
    unzFile Zip() const { return fZip; }

    // Walks the directory: false, with why, when it is refused or broken.
    bool Index(const TReadBudget& budget, QString& why)
    {
        unz_global_info64 global {};
        if (unzGetGlobalInfo64(fZip, &global) != UNZ_OK)
            return Refuse(why, QStringLiteral("оглавление архива не читается"));
        if (global.number_entry > kMaxParts)
            return Refuse(why, TooManyText());
        // Longer names are no part a workbook's reader looks up.
        char name[1024];
        qint64 bytes = 0;
        quint64 walked = 0;
        int next = unzGoToFirstFile(fZip);
        for (; next == UNZ_OK; next = unzGoToNextFile(fZip)) {
            if (budget.Late())
                return Refuse(why, budget.LateText());
            if (++walked > kMaxParts)
                return Refuse(why, TooManyText());
            unz_file_info64 info {};
            unz64_file_pos at {};
            if (unzGetCurrentFileInfo64(fZip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
                unzGetFilePos64(fZip, &at) != UNZ_OK)
                return Refuse(why, QStringLiteral("оглавление архива повреждено"));
            bytes += 46 + qint64(info.size_filename) + qint64(info.size_file_extra) + qint64(info.size_file_comment);
            if (bytes > kMaxDirectoryBytes)
                return Refuse(why, QStringLiteral("оглавление архива намного больше, чем бывает у книги"));
            if (info.size_filename < sizeof name)
                fParts.try_emplace(QByteArray(name, qsizetype(info.size_filename)).toLower(), at);
        }
        if (next != UNZ_END_OF_LIST_OF_FILE)
            return Refuse(why, QStringLiteral("оглавление архива повреждено"));
        return true;
    }
    // The place of the part of that name; nullptr when the package holds none.
    const unz64_file_pos* Find(const QString& name) const
    {
        const auto i = fParts.find(name.toUtf8().toLower());
        return i == fParts.end() ? nullptr : &i->second;
    }

private:
    static QString TooManyText() { return QStringLiteral("в архиве намного больше частей, чем бывает в книге"); }
    static bool Refuse(QString& why, const QString& text)
    {
        why = text;
        return false;
    }
    unzFile fZip;
    std::map<QByteArray, unz64_file_pos> fParts; // by the name in lower case; the first of a name
};

// The memory expat holds, counted on the reading's thread (its allocation functions take no
// context of their own, and a thread parses one part at a time): an allocation that would take
// it past the thread's bound fails, and expat stops with "no memory". Each block carries its size
// before it, so that a block is given back whichever parser frees it.
struct TParserMemory
{
    static constexpr size_t kHead = alignof(std::max_align_t);
    static thread_local qint64 Held;
    static thread_local qint64 Bound;
    static thread_local bool Refused;

    static void* Malloc(size_t size)
    {
        if (qint64(size) > Bound - Held) {
            Refused = true;
            return nullptr;
        }
        auto* block = static_cast<char*>(std::malloc(size + kHead));
        if (!block)
            return nullptr;
        *reinterpret_cast<size_t*>(block) = size;
        Held += qint64(size);
        return block + kHead;
    }
    static void Free(void* p)
    {
        if (!p)
            return;
        char* block = static_cast<char*>(p) - kHead;
        Held -= qint64(*reinterpret_cast<size_t*>(block));
        std::free(block);
    }
    static void* Realloc(void* p, size_t size)
    {
        if (!p)
            return Malloc(size);
        char* block = static_cast<char*>(p) - kHead;
        const size_t was = *reinterpret_cast<size_t*>(block);
        if (size > was && qint64(size - was) > Bound - Held) {
            Refused = true;
            return nullptr;
        }
        auto* grown = static_cast<char*>(std::realloc(block, size + kHead));
        if (!grown)
            return nullptr;
        *reinterpret_cast<size_t*>(grown) = size;
        Held += qint64(size) - qint64(was);
        return grown + kHead;
    }
};
thread_local qint64 TParserMemory::Held = 0;
thread_local qint64 TParserMemory::Bound = 0;
thread_local bool TParserMemory::Refused = false;
const XML_Memory_Handling_Suite kParserMemory {&TParserMemory::Malloc, &TParserMemory::Realloc, &TParserMemory::Free};

// What went wrong in a part's XML, in words: expat's own texts are English and name its terms.
QString XmlErrorText(XML_Error code)
{
    switch (code) {
    case XML_ERROR_NO_MEMORY:
        return QStringLiteral("не хватило памяти для чтения разметки");
    case XML_ERROR_NO_ELEMENTS:
        return QStringLiteral("в нём нет разметки или она обрывается");
    case XML_ERROR_UNCLOSED_TOKEN:
    case XML_ERROR_PARTIAL_CHAR:
    case XML_ERROR_UNCLOSED_CDATA_SECTION:
        return QStringLiteral("разметка обрывается на полуслове");
    case XML_ERROR_INVALID_TOKEN:
    case XML_ERROR_SYNTAX:
    case XML_ERROR_BAD_CHAR_REF:
    case XML_ERROR_MISPLACED_XML_PI:
    case XML_ERROR_XML_DECL:
    case XML_ERROR_TEXT_DECL:
        return QStringLiteral("в разметке недопустимый знак");
    case XML_ERROR_TAG_MISMATCH:
        return QStringLiteral("элемент закрыт не тем именем, каким открыт");
    case XML_ERROR_DUPLICATE_ATTRIBUTE:
        return QStringLiteral("у элемента два атрибута одного имени");
    case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
        return QStringLiteral("после конца разметки идёт что-то ещё");
    case XML_ERROR_UNKNOWN_ENCODING:
    case XML_ERROR_INCORRECT_ENCODING:
        return QStringLiteral("кодировка текста неизвестна или не совпадает с объявленной");
    case XML_ERROR_UNDEFINED_ENTITY:
    case XML_ERROR_RECURSIVE_ENTITY_REF:
    case XML_ERROR_ASYNC_ENTITY:
    case XML_ERROR_BINARY_ENTITY_REF:
    case XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF:
        return QStringLiteral("в разметке ссылка на неизвестную подстановку");
    default:
        return QStringLiteral("разметка нарушена");
    }
}

// One entry of the archive, parsed by expat as minizip inflates it, within the read's one
// budget. (The system's minizip is the one the spreadsheet writer already uses: a second copy
// of it in the process would clash with it.) Every element, text, comment and instruction is a
// token of the budget; the entry is cut off once a token grows past any a workbook needs (the
// parser holds an unfinished one whole), its elements open within one another deeper than any
// workbook's (the parser holds every open one), the workbook's parts together inflate past their
// bound, or the read's time is up: a crafted package then costs a megabyte and a moment, not
// its inflated size. A document type declaration, which no part of a workbook may hold, refuses
// the part: no entity of the file's own is ever expanded. The parser is freed as soon as the
// part is read or refused.
class TXmlEntry
{
public:
    // Far more than the longest cell text written with character references.
    static constexpr qint64 kMaxTokenBytes = qint64(1) << 20;
    // A worksheet's cell text lies seven elements deep; its extensions a few more.
    static constexpr int kMaxDepth = 64;

    // A part of the package, opened when the package holds it: one it holds but that cannot be
    // opened (headers that disagree, a method or an encryption minizip does not read) is
    // broken, not missing.
    TXmlEntry(const TPackage& package, const QString& name, TReadBudget& budget) : fZip(package.Zip()), fBudget(budget)
    {
        const unz64_file_pos* at = package.Find(name);
        fFound = at != nullptr;
        if (!fFound)
            return;
        unz_file_info64 info {};
        if (unzGoToFilePos64(fZip, at) != UNZ_OK ||
            unzGetCurrentFileInfo64(fZip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            fBroken = QStringLiteral("оглавление архива повреждено");
        else if (info.flag & 1)
            fUnreadable = QStringLiteral("зашифрован паролем");
        else if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
            fUnreadable = QStringLiteral("сжат способом, которого импорт не знает");
        else if (unzOpenCurrentFile(fZip) != UNZ_OK)
            fBroken = QStringLiteral("его заголовки в архиве не сходятся (размер или контрольная сумма)");
        else
            fOpen = true;
    }
    ~TXmlEntry()
    {
        if (fOpen)
            unzCloseCurrentFile(fZip);
        FreeParser();
    }
    TXmlEntry(const TXmlEntry&) = delete;
    TXmlEntry& operator=(const TXmlEntry&) = delete;
    // Whether the package holds the part at all (one it holds may still be unreadable).
    bool IsFound() const { return fFound; }

    // Parses the entry to its end, or until the handler or a bound stops it. The parser and
    // what it holds are given back at once, whatever the end.
    void Parse(TXmlHandler& handler)
    {
        ParseWhole(handler);
        FreeParser();
    }
    // The error of the reading with the part's name (a plural one for a part named in the plural),
    // empty when there is none: a bound reached, the part's own fault, or a part that cannot be
    // read at all. A stop the handler asked for is none.
    QString Error(const QString& what, bool plural = false) const
    {
        if (!fStop.isEmpty())
            return what + QStringLiteral(": ") + fStop;
        if (!fBroken.isEmpty())
            return what + (plural ? QStringLiteral(" повреждены: ") : QStringLiteral(" повреждён: ")) + fBroken;
        if (!fUnreadable.isEmpty())
            return what + (plural ? QStringLiteral(" не читаются: ") : QStringLiteral(" не читается: ")) + fUnreadable;
        return QString();
    }

private:
    void ParseWhole(TXmlHandler& handler)
    {
        if (!fOpen)
            return;
        fHandler = &handler;
        TParserMemory::Bound = fBudget.Limits.ParserBytes;
        TParserMemory::Refused = false;
        fParser = XML_ParserCreate_MM(nullptr, &kParserMemory, nullptr);
        if (!fParser)
            return Stop(ParserMemoryText());
        XML_SetUserData(fParser, this);
        XML_SetElementHandler(fParser, &OnStart, &OnEnd);
        XML_SetCharacterDataHandler(fParser, &OnText);
        XML_SetCommentHandler(fParser, &OnComment);
        XML_SetProcessingInstructionHandler(fParser, &OnInstruction);
        XML_SetStartDoctypeDeclHandler(fParser, &OnDoctype);
        for (;;) {
            if (fBudget.Late())
                return Stop(fBudget.LateText());
            // Pieces of 256 kB at most: the time and the bounds are looked at between them.
            const int want = int(std::clamp<qint64>(fBudget.Limits.InflatedBytes + 1 - fBudget.Inflated, 1, 1 << 18));
            void* buffer = XML_GetBuffer(fParser, want);
            if (!buffer)
                return Stop(ParserMemoryText());
            const int n = unzReadCurrentFile(fZip, buffer, unsigned(want));
            if (n < 0) {
                fBroken = n == UNZ_ERRNO ? QStringLiteral("файл не читается с диска")
                                         : QStringLiteral("его сжатые данные не распаковываются");
                return;
            }
            fInflated += n;
            fBudget.Inflated += n;
            if (fBudget.Inflated > fBudget.Limits.InflatedBytes)
                return Stop(QStringLiteral("части книги вместе больше %1 МБ")
                                .arg(double(fBudget.Limits.InflatedBytes) / (1 << 20)));
            if (XML_ParseBuffer(fParser, n, n == 0) != XML_STATUS_OK) {
                if (TParserMemory::Refused)
                    return Stop(ParserMemoryText());
                if (!fStopped)
                    fBroken = QStringLiteral("%1 (строка %2)")
                                  .arg(XmlErrorText(XML_GetErrorCode(fParser)))
                                  .arg(XML_GetCurrentLineNumber(fParser));
                return;
            }
            if (fStopped)
                return;
            // No token has begun in what was inflated since: one token, or a text, is that long.
            if (fInflated - fTokenStart > kMaxTokenBytes)
                return Stop(QStringLiteral("элемент или текст книги длиннее %1 байт").arg(kMaxTokenBytes));
            if (n == 0) {
                // The whole part inflated: its checksum says whether it is what was packed.
                fOpen = false;
                if (unzCloseCurrentFile(fZip) == UNZ_CRCERROR)
                    fBroken = QStringLiteral("его контрольная сумма не сходится: данные испорчены");
                return;
            }
        }
    }
    static QString ParserMemoryText()
    {
        return QStringLiteral("в разметке намного больше разных имён, чем бывает в книге");
    }
    void FreeParser()
    {
        if (fParser)
            XML_ParserFree(fParser);
        fParser = nullptr;
    }
    static TXmlEntry& Of(void* data) { return *static_cast<TXmlEntry*>(data); }
    // A token begins: false, and the part stopped, when the workbook holds more tokens than any
    // the import reads. A text goes on over several pieces and is one token from its first.
    bool Token(bool text = false)
    {
        if (fStopped)
            return false;
        if (text && fInText)
            return true;
        fInText = text;
        fTokenStart = fInflated;
        if (++fBudget.Tokens <= fBudget.TokensAllowed())
            return true;
        Stop(QStringLiteral("в книге намного больше элементов разметки, чем нужно её ячейкам"));
        return false;
    }
    void Stop(const QString& why = QString())
    {
        if (fStop.isEmpty())
            fStop = why;
        if (!fStopped && fParser)
            XML_StopParser(fParser, XML_FALSE);
        fStopped = true;
    }
    void Handled(bool go)
    {
        if (!go)
            Stop();
    }
    static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** atts)
    {
        TXmlEntry& e = Of(data);
        if (++e.fDepth > kMaxDepth)
            return e.Stop(QStringLiteral("элементы разметки вложены друг в друга глубже, чем бывает в книге"));
        if (e.Token())
            e.Handled(e.fHandler->Start(LocalName(name), atts));
    }
    static void XMLCALL OnEnd(void* data, const XML_Char* name)
    {
        TXmlEntry& e = Of(data);
        --e.fDepth;
        if (e.Token())
            e.Handled(e.fHandler->End(LocalName(name)));
    }
    static void XMLCALL OnText(void* data, const XML_Char* s, int len)
    {
        TXmlEntry& e = Of(data);
        if (e.Token(true))
            e.Handled(e.fHandler->Text(std::string_view(s, size_t(len))));
    }
    static void XMLCALL OnComment(void* data, const XML_Char*) { Of(data).Token(); }
    static void XMLCALL OnInstruction(void* data, const XML_Char*, const XML_Char*) { Of(data).Token(); }
    static void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        TXmlEntry& e = Of(data);
        e.fBroken = QStringLiteral("объявление типа документа, которого в книге не бывает");
        e.Stop();
    }

    unzFile fZip;
    TReadBudget& fBudget;
    bool fFound = false;
    bool fOpen = false;
    XML_Parser fParser = nullptr;
    int fDepth = 0; // elements open
    TXmlHandler* fHandler = nullptr;
    qint64 fInflated = 0;
    qint64 fTokenStart = 0;
    bool fInText = false;
    bool fStopped = false;
    QString fStop;
    QString fBroken;
    QString fUnreadable;
};

// The text of a cell or shared string as the parts of a rich text give it: every <t> joined
// (a rich text is made of runs), phonetic runs (<rPh>) left out.
class TRichText
{
public:
    void Start(std::string_view name)
    {
        if (name == "t" && (fPhonetic == 0 || fText > 0))
            ++fText;
        else if (name == "rPh" && fText == 0)
            ++fPhonetic;
    }
    void End(std::string_view name)
    {
        if (name == "t" && fText > 0)
            --fText;
        else if (name == "rPh" && fText == 0 && fPhonetic > 0)
            --fPhonetic;
    }
    bool InText() const { return fText > 0; }

private:
    int fText = 0;
    int fPhonetic = 0;
};

// Appends a piece of a cell's text: false when the text from from on grows past a cell's limit.
bool AppendCellText(QString& out, qsizetype from, std::string_view piece)
{
    AppendUtf8(out, piece);
    return out.size() - from <= TSheetReader::kMaxCellChars;
}

// The workbook's shared strings, their characters one after another, within the read's memory
// together with the cells.
class TSharedStrings
{
public:
    explicit TSharedStrings(TReadBudget& budget) : fBudget(budget) {}
    qsizetype Size() const { return qsizetype(fAt.size()); }
    QStringView At(qsizetype i) const { return QStringView(fText).mid(fAt[size_t(i)].first, fAt[size_t(i)].second); }
    // Before a string: false when the memory is spent.
    bool Open()
    {
        if (fAt.capacity() == 0) {
            ReserveAll(fAt, fBudget.Limits.HeldBytes, qint64(sizeof fAt[0]));
            // A last string may go a cell's length and one piece of text past the bound.
            ReserveAll(fText, fBudget.Limits.HeldBytes + TSheetReader::kMaxCellChars * 2 + (2 << 20), 2);
        }
        return fBudget.Held < fBudget.Limits.HeldBytes;
    }
    QString& Text() { return fText; }
    // The string from from on is complete; false when the memory is spent.
    bool Close(qsizetype from)
    {
        fAt.emplace_back(quint32(from), quint32(fText.size() - from));
        fBudget.Held += qint64(sizeof fAt[0]) + 2 * (fText.size() - from);
        return fBudget.Held <= fBudget.Limits.HeldBytes;
    }

private:
    TReadBudget& fBudget;
    QString fText;
    std::vector<std::pair<quint32, quint32>> fAt; // where each string lies in fText
};

// xl/sharedStrings.xml: each <si> a string.
class TSharedStringsXml final : public TXmlHandler
{
public:
    TSharedStringsXml(TSharedStrings& strings, TReadBudget& budget) : fStrings(strings), fBudget(budget) {}
    bool Start(std::string_view name, const XML_Char**) override
    {
        if (fDepth > 0) {
            ++fDepth;
            fRich.Start(name);
        } else if (name == "si") {
            if (!fStrings.Open())
                return Fail(fBudget.TooMuchText());
            fFrom = fStrings.Text().size();
            fRich = {};
            fDepth = 1;
        }
        return true;
    }
    bool End(std::string_view name) override
    {
        if (fDepth == 0)
            return true;
        if (--fDepth > 0) {
            fRich.End(name);
            return true;
        }
        return fStrings.Close(fFrom) || Fail(fBudget.TooMuchText());
    }
    bool Text(std::string_view text) override
    {
        if (fDepth == 0 || !fRich.InText())
            return true;
        return AppendCellText(fStrings.Text(), fFrom, text) || Fail(LongCellText());
    }
    bool Fail(const QString& error)
    {
        fError = error;
        return false;
    }
    const QString& Error() const { return fError; }

private:
    TSharedStrings& fStrings;
    TReadBudget& fBudget;
    int fDepth = 0; // within an <si>: the elements open in it and the <si> itself
    qsizetype fFrom = 0;
    TRichText fRich;
    QString fError;
};

bool ReadSharedStrings(const TPackage& package, TSharedStrings& strings, TReadBudget& budget, QString& error)
{
    TXmlEntry e(package, QStringLiteral("xl/sharedStrings.xml"), budget);
    if (!e.IsFound())
        return true; // a book with no texts has none
    TSharedStringsXml xml(strings, budget);
    e.Parse(xml);
    error = xml.Error().isEmpty() ? e.Error(QStringLiteral("список строк")) : xml.Error();
    return error.isEmpty();
}

// The relation of the workbook's first <sheet> (empty when it names none), or the target of one
// relation: either stops its part where it is found.
class TFirstSheetXml final : public TXmlHandler
{
public:
    bool Start(std::string_view name, const XML_Char** atts) override
    {
        if (fLookFor.empty()) {
            if (name != "sheet")
                return true;
            // The relation is the attribute "id" in a namespace, that is with a prefix (a
            // namespace's declaration is none).
            for (; *atts; atts += 2) {
                bool qualified = false;
                if (LocalName(atts[0], &qualified) == "id" && qualified && std::strncmp(atts[0], "xmlns:", 6) != 0)
                    fRelId = atts[1];
            }
            return false;
        }
        if (name == "Relationship") {
            const XML_Char* id = Attribute(atts, "Id");
            if (id && fLookFor == id) {
                const XML_Char* target = Attribute(atts, "Target");
                fTarget = target ? target : "";
                return fTarget.empty();
            }
        }
        return true;
    }
    bool End(std::string_view) override { return true; }
    bool Text(std::string_view) override { return true; }
    std::string fRelId;
    std::string fLookFor;
    std::string fTarget;
};

// The part a relation of the workbook part names: its target is a URI relative to the folder
// "xl/" unless it is absolute within the package, and may step through "." and "..". Empty when
// it leads out of the package.
QString ResolveTarget(const std::string& target)
{
    const QString path = QUrl::fromPercentEncoding(QByteArray::fromStdString(target));
    QStringList parts;
    if (!path.startsWith(QLatin1Char('/')))
        parts << QStringLiteral("xl");
    for (const QString& step : path.split(QLatin1Char('/'))) {
        if (step.isEmpty() || step == u".")
            continue;
        if (step != u"..")
            parts << step;
        else if (parts.isEmpty())
            return {};
        else
            parts.removeLast();
    }
    return parts.join(QLatin1Char('/'));
}

// The part of the first sheet: the workbook's first <sheet> through the workbook's relations;
// empty when the workbook does not name one (the usual part is then read). A workbook part or
// relations that cannot be read (broken, or past a bound), or a relation leading out of the
// package, refuse the book: error says why.
QString FirstSheetPart(const TPackage& package, TReadBudget& budget, QString& error)
{
    TFirstSheetXml xml;
    {
        TXmlEntry e(package, QStringLiteral("xl/workbook.xml"), budget);
        if (!e.IsFound())
            return {};
        e.Parse(xml);
        error = e.Error(QStringLiteral("список листов"));
        if (!error.isEmpty() || xml.fRelId.empty())
            return {};
    }
    TXmlEntry rels(package, QStringLiteral("xl/_rels/workbook.xml.rels"), budget);
    if (!rels.IsFound())
        return {};
    xml.fLookFor = xml.fRelId;
    rels.Parse(xml);
    if (!xml.fTarget.empty()) {
        const QString part = ResolveTarget(xml.fTarget);
        if (part.isEmpty())
            error = QStringLiteral("связь книги ведёт к листу вне архива");
        return part;
    }
    error = rels.Error(QStringLiteral("связи книги"), true);
    return {};
}

// A whole number as an attribute writes it, spaces around it allowed; false when it is none.
bool ParseInt(std::string_view s, int& value)
{
    while (!s.empty() && std::isspace(uchar(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(uchar(s.back())))
        s.remove_suffix(1);
    if (s.size() > 1 && s.front() == '+' && s[1] != '-')
        s.remove_prefix(1);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// A cell reference such as "AB12" as row and column from 1; false when it is not one.
bool ParseRef(std::string_view ref, int& row, int& col)
{
    size_t i = 0;
    col = 0;
    for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i) {
        col = col * 26 + (ref[i] - 'A' + 1);
        if (col > TSheetBuilder::kMaxCol)
            return false;
    }
    if (i == 0 || i == ref.size())
        return false;
    row = 0;
    for (; i < ref.size(); ++i) {
        if (ref[i] < '0' || ref[i] > '9')
            return false;
        row = row * 10 + (ref[i] - '0');
        if (row > TSheetBuilder::kMaxRow)
            return false;
    }
    return row > 0;
}

// How a cell's value reads, by its type attribute.
enum class TCellKind { Number, Shared, Text, Boolean };

TCellKind CellKind(std::string_view type)
{
    if (type == "s")
        return TCellKind::Shared;
    if (type == "inlineStr" || type == "str" || type == "e" || type == "d")
        return TCellKind::Text;
    if (type == "b")
        return TCellKind::Boolean;
    return TCellKind::Number;
}

// A worksheet part: its rows and cells, each cell's value (<v>) or inline string (<is>) put
// into the sheet as the cell ends; its other children (a formula <f>) are passed over.
class TSheetXml final : public TXmlHandler
{
public:
    TSheetXml(const TSharedStrings& strings, TSheetBuilder& b) : fStrings(strings), fB(b) {}
    bool Start(std::string_view name, const XML_Char** atts) override
    {
        if (fInCell) {
            if (fCellDepth == 0 && fCapture == TCapture::None) {
                if (name == "v" || name == "is") {
                    fCapture = name == "v" ? TCapture::Value : TCapture::Inline;
                    fValue.resize(0);
                    fHaveValue = true;
                    fRich = {};
                }
            } else if (fCapture == TCapture::Inline) {
                fRich.Start(name);
            }
            ++fCellDepth;
            return true;
        }
        if (name == "row") {
            // Rows without a number follow the one before.
            const XML_Char* r = Attribute(atts, "r");
            const bool numbered =
                r && !std::all_of(r, r + std::strlen(r), [](char c) { return std::isspace(uchar(c)); });
            if (numbered && !ParseInt(r, fRow))
                return fB.Fail(QStringLiteral("номер строки неверен"));
            if (!numbered)
                ++fRow;
            fCol = 0;
            if (fRow < 1 || fRow > TSheetBuilder::kMaxRow)
                return fB.Fail(QStringLiteral("номер строки неверен"));
            return true;
        }
        if (name != "c")
            return true;
        fCellRow = fRow;
        fCellCol = fCol + 1;
        const XML_Char* ref = Attribute(atts, "r");
        const bool noRef = !ref || !*ref;
        if (!noRef && !ParseRef(ref, fCellRow, fCellCol))
            return fB.Fail(QStringLiteral("ссылка на ячейку неверна"));
        if (noRef && fCellRow < 1)
            return fB.Fail(QStringLiteral("ячейка вне строки"));
        const XML_Char* type = Attribute(atts, "t");
        fKind = CellKind(type ? type : "");
        fCol = fCellCol;
        fInCell = true;
        fCellDepth = 0;
        fCapture = TCapture::None;
        fHaveValue = false;
        return true;
    }
    bool End(std::string_view name) override
    {
        if (!fInCell)
            return true;
        if (fCellDepth == 0) {
            fInCell = false;
            return !fHaveValue || PutCell();
        }
        if (fCapture == TCapture::Inline)
            fRich.End(name);
        if (--fCellDepth == 0)
            fCapture = TCapture::None;
        return true;
    }
    bool Text(std::string_view text) override
    {
        if (fCapture == TCapture::None || (fCapture == TCapture::Inline && !fRich.InText()))
            return true;
        return AppendCellText(fValue, 0, text) || fB.Fail(LongCellText());
    }

private:
    bool PutCell()
    {
        const QStringView trimmed = QStringView(fValue).trimmed();
        switch (fKind) {
        case TCellKind::Shared: {
            bool ok = false;
            const qint64 index = trimmed.toLongLong(&ok);
            if (!ok || index < 0 || index >= fStrings.Size())
                return fB.Fail(QStringLiteral("ссылка на строку неверна"));
            return fB.Put(fCellRow, fCellCol, fStrings.At(index));
        }
        case TCellKind::Text:
            return fB.Put(fCellRow, fCellCol, fValue);
        case TCellKind::Boolean:
            return fB.Put(fCellRow, fCellCol, trimmed == u"1" ? u"1" : u"0");
        case TCellKind::Number:
            if (IsShortestNumber(trimmed))
                return fB.Put(fCellRow, fCellCol, trimmed);
            bool ok = false;
            const double v = trimmed.toDouble(&ok);
            return ok ? fB.Put(fCellRow, fCellCol, NumberText(v)) : fB.Put(fCellRow, fCellCol, fValue);
        }
        return true;
    }

    enum class TCapture { None, Value, Inline };
    const TSharedStrings& fStrings;
    TSheetBuilder& fB;
    int fRow = 0;
    int fCol = 0;
    bool fInCell = false;
    int fCellRow = 0;
    int fCellCol = 0;
    TCellKind fKind = TCellKind::Number;
    int fCellDepth = 0; // elements open within the cell
    TCapture fCapture = TCapture::None; // what the cell's child being read holds
    bool fHaveValue = false;
    TRichText fRich;
    QString fValue; // a cell's value; its buffer serves every cell
};

bool ReadSheet(
    const TPackage& package, const QString& part, const TSharedStrings& strings, TReadBudget& budget, TSheetBuilder& b)
{
    TXmlEntry e(package, part, budget);
    if (!e.IsFound())
        return b.Fail(QStringLiteral("в книге нет листа"));
    TSheetXml xml(strings, b);
    e.Parse(xml);
    if (!b.Error().isEmpty())
        return false;
    const QString error = e.Error(QStringLiteral("лист"));
    return error.isEmpty() || b.Fail(error);
}

std::optional<TSheetReader> ReadXlsx(const QString& fileName, TReadBudget& budget, QString* error)
{
    const QByteArray path = QFile::encodeName(fileName);
    unzFile zip = unzOpen64(path.constData());
    if (!zip)
        return Failed(error, QStringLiteral("файл не читается как книга Excel 2007"));
    struct TClose
    {
        unzFile Z;
        ~TClose() { unzClose(Z); }
    } close {zip};
    // A read stopped by its time says so, whichever part it was in.
    const auto failed = [&](const QString& why) { return Failed(error, budget.Late() ? budget.LateText() : why); };
    TPackage package(zip);
    QString why;
    if (!package.Index(budget, why))
        return failed(why);
    TSharedStrings strings(budget);
    if (!ReadSharedStrings(package, strings, budget, why))
        return failed(why);
    QString part = FirstSheetPart(package, budget, why);
    if (!why.isEmpty())
        return failed(why);
    if (part.isEmpty())
        part = QStringLiteral("xl/worksheets/sheet1.xml");
    TSheetBuilder b(budget);
    if (!ReadSheet(package, part, strings, budget, b))
        return failed(b.Error());
    return b.Take();
}

bool IsXls(const QByteArray& head)
{
    return head.startsWith(QByteArrayView("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
}
bool IsZip(const QByteArray& head)
{
    return head.startsWith("PK");
}

// Reads the workbook in a regular file by its first bytes, all under the one budget.
std::optional<TSheetReader> ReadFile(const QString& fileName, TReadBudget& budget, QString* error)
{
    // Opened without waiting (a pipe would wait for a writer), and read only when it is a
    // regular file: a pipe or a device could keep the first read waiting for ever.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Failed(
            error, QStringLiteral("файл не открывается: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st = {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char head[8] = {};
    const ssize_t n = regular ? ::pread(fd, head, sizeof head, 0) : 0;
    ::close(fd);
    if (!regular)
        return Failed(error, QStringLiteral("это не файл книги, а папка, канал или устройство"));
    const QByteArray bytes(head, qsizetype(std::max<ssize_t>(n, 0)));
    if (IsXls(bytes))
        return ReadXls(fileName, budget, error);
    if (IsZip(bytes))
        return ReadXlsx(fileName, budget, error);
    return Failed(error, QStringLiteral("файл не является книгой Excel"));
}

} // namespace

std::optional<TSheetReader> TSheetReader::Open(const QString& fileName, QString* error)
{
    ++gReadsGoingOn;
    const auto done = qScopeGuard([] { --gReadsGoingOn; });
    TReadBudget budget;
    std::optional<TSheetReader> sheet = ReadFile(fileName, budget, error);
#if defined(__GLIBC__)
    // What a refused read took goes back to the system at once: the parser's many small
    // blocks would otherwise stay with the allocator as free memory of this process.
    if (!sheet)
        malloc_trim(0);
#endif
    return sheet;
}

std::optional<TSheetReader> TSheetReader::OpenWaiting(const QString& fileName, QString* error)
{
    // What the reading thread and the waiting one share; the thread keeps it alive when the
    // wait has ended before it.
    struct TShared
    {
        std::mutex Lock;
        bool Done = false;
        std::optional<TSheetReader> Result;
        QString Error;
        QEventLoop* Waiter = nullptr;
    };
    const auto shared = std::make_shared<TShared>();
    QEventLoop loop;
    shared->Waiter = &loop;
    const int limitMs = Limits().TimeMs;
    std::thread reader([shared, fileName] {
        QString why;
        std::optional<TSheetReader> result = Open(fileName, &why);
        const std::lock_guard<std::mutex> hold(shared->Lock);
        shared->Result = std::move(result);
        shared->Error = why;
        shared->Done = true;
        if (shared->Waiter)
            QMetaObject::invokeMethod(shared->Waiter, &QEventLoop::quit, Qt::QueuedConnection);
    });
    {
        std::unique_lock<std::mutex> hold(shared->Lock);
        if (!shared->Done) {
            hold.unlock();
            // A moment past the read's own limit, which the read keeps by itself: this wait
            // ends even if a file system leaves the thread waiting.
            QTimer::singleShot(limitMs + 1000, &loop, &QEventLoop::quit);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
            hold.lock();
        }
        shared->Waiter = nullptr;
        if (!shared->Done) {
            reader.detach();
            return Failed(error, QStringLiteral("чтение книги не закончилось за %1 с").arg(limitMs / 1000.0));
        }
    }
    // The thread has said all it has to say; what is left of it is its end.
    reader.join();
#if defined(__GLIBC__)
    // The reading thread's heap is its own: what a refused read left free there goes back to
    // the system once the thread has ended, as the reading itself gives back its own.
    if (!shared->Result)
        malloc_trim(0);
#endif
    if (error)
        *error = shared->Error;
    return std::move(shared->Result);
}

std::optional<TSheetReader> TSheetReader::FromBytes(const QByteArray& data, QString* error)
{
    if (!IsXls(data) && !IsZip(data))
        return Failed(error, QStringLiteral("файл не является книгой Excel"));
    TReadBudget budget;
    // Both libraries read named files only.
    QTemporaryFile file;
    if (!file.open() || file.write(data) != data.size() || !file.flush())
        return Failed(error, QStringLiteral("временный файл не записан"));
    return IsXls(data) ? ReadXls(file.fileName(), budget, error) : ReadXlsx(file.fileName(), budget, error);
}

QString TSheetReader::Cell(int row, int col) const
{
    if (row < 1 || col < 1 || row > fRows || col > fCols)
        return QString();
    const quint64 key = Key(row, col);
    const auto i =
        std::lower_bound(fCells.begin(), fCells.end(), key, [](const TCell& c, quint64 k) { return c.Key < k; });
    if (i == fCells.end() || i->Key != key)
        return QString();
    return fText.mid(i->At, i->Size);
}

TSheetReader::TLimits TSheetReader::Limits()
{
    const std::lock_guard<std::mutex> hold(gLimitsLock);
    return gLimits;
}

TSheetReader::TLimits TSheetReader::SetLimits(const TLimits& limits)
{
    const std::lock_guard<std::mutex> hold(gLimitsLock);
    return std::exchange(gLimits, limits);
}

int TSheetReader::ReadsGoingOn()
{
    return gReadsGoingOn.load();
}

long TSheetReader::LastChildPeakKb()
{
    return gLastChildPeakKb.load();
}
