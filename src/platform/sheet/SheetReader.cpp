#include "platform/sheet/SheetReader.h"

#include <QFile>
#include <QTemporaryFile>
#include <QXmlStreamReader>

#include <freexl.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <poll.h>
#include <sys/wait.h>
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VD_SHEET_SANITIZED 1
#include <sanitizer/common_interface_defs.h>
#endif
#endif
#include <unistd.h>

namespace {

QString LongCellText()
{
    return QStringLiteral("текст ячейки длиннее %1 знаков").arg(TSheetReader::kMaxCellChars);
}

std::atomic<int> gXlsTimeLimitMs {TSheetReader::kXlsTimeLimitMs};

} // namespace

// Collects the cells of one sheet within the reader's limits.
class TSheetBuilder
{
public:
    // Excel 2007's own limits of a sheet.
    static constexpr int kMaxRow = 1'048'576;
    static constexpr int kMaxCol = 16'384;

    // False when the cell lies outside a sheet or the limits are reached.
    bool Put(int row, int col, QStringView text)
    {
        if (row < 1 || row > kMaxRow || col < 1 || col > kMaxCol)
            return Fail(QStringLiteral("ячейка вне листа"));
        if (text.isEmpty())
            return true;
        if (text.size() > TSheetReader::kMaxCellChars)
            return Fail(LongCellText());
        fChars += text.size();
        if (qint64(fSheet.fCells.size()) >= TSheetReader::kMaxCells || fChars > TSheetReader::kMaxChars)
            return Fail(QStringLiteral("слишком много данных"));
        const quint64 key = TSheetReader::Key(row, col);
        if (!fSheet.fCells.empty() && key <= fSheet.fCells.back().Key)
            fInOrder = false;
        fSheet.fCells.push_back({key, quint32(fSheet.fText.size()), quint32(text.size())});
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
            // later text.
            std::stable_sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a.Key < b.Key; });
            auto last = cells.begin();
            for (auto i = cells.begin(); i != cells.end(); ++i) {
                if (i->Key == last->Key)
                    *last = *i;
                else
                    *++last = *i;
            }
            cells.erase(cells.empty() ? cells.end() : last + 1, cells.end());
        }
        cells.shrink_to_fit();
        return std::move(fSheet);
    }

private:
    TSheetReader fSheet;
    qint64 fChars = 0;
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
// the text's length and its UTF-8 bytes). The child uses no Qt, only FreeXL and plain writes.
enum TXlsExit { xlsOk = 0, xlsNotXls = 10, xlsPassword, xlsNoSheet, xlsSize, xlsCell, xlsPipe };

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

int ReadXlsInChild(const char* path, int fd)
{
    const void* handle = nullptr;
    if (freexl_open(path, &handle) != FREEXL_OK)
        return xlsNotXls;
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

std::optional<TSheetReader> ReadXls(const QString& fileName, QString* error)
{
    const QByteArray path = QFile::encodeName(fileName);
    int fds[2];
    if (::pipe(fds) != 0)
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
        ::_exit(ReadXlsInChild(path.constData(), fds[1]));
    }
    ::close(fds[1]);
    // A read that hangs (a file that never ends, a loop in the library) is ended after the
    // time limit, as one that sends more than the sheet may hold is at once.
    QByteArray data;
    char buf[65536];
    bool tooMuch = false;
    bool tooLong = false;
    const int limitMs = gXlsTimeLimitMs.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p {fds[0], POLLIN, 0};
        const int ready = left > 0 ? ::poll(&p, 1, int(left)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            tooLong = true;
            break;
        }
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data.append(buf, n);
        if (data.size() > TSheetReader::kMaxChars * 2) {
            tooMuch = true;
            break;
        }
    }
    if (tooMuch || tooLong)
        ::kill(child, SIGKILL);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (tooMuch)
        return Failed(error, QStringLiteral("слишком много данных"));
    if (tooLong)
        return Failed(error, QStringLiteral("чтение книги не закончилось за %1 с").arg(limitMs / 1000.0));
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
    default:
        return Failed(error, QStringLiteral("файл не читается как книга Excel 97"));
    }
    TSheetBuilder b;
    qsizetype at = 0;
    while (at < data.size()) {
        quint32 head[3];
        if (data.size() - at < qsizetype(sizeof head))
            return Failed(error, QStringLiteral("данные листа неполны"));
        std::memcpy(head, data.constData() + at, sizeof head);
        at += sizeof head;
        if (head[2] > quint32(data.size() - at) || head[0] > 65536 || head[1] > 256)
            return Failed(error, QStringLiteral("данные листа неполны"));
        if (!b.Put(int(head[0]), int(head[1]), QString::fromUtf8(data.constData() + at, qsizetype(head[2]))))
            return Failed(error, b.Error());
        at += head[2];
    }
    return b.Take();
}

// -- Excel 2007 ----------------------------------------------------------------------------

// One entry of the archive read as a stream: minizip inflates it as the XML reader asks.
// (The system's minizip is the one the spreadsheet writer already uses: a second copy of it in
// the process would clash with it.) The XML reader keeps a whole token (a text, a tag, a
// comment) in memory before it hands it over, so the entry is cut off, and its reading fails,
// once a token grows past any a workbook needs or the entry inflates past the part limit: a
// crafted package then costs a megabyte and a moment, not its inflated size.
class TEntryDevice : public QIODevice
{
public:
    // Far more than the longest cell text written with character references.
    static constexpr qint64 kMaxTokenBytes = qint64(1) << 20;

    TEntryDevice(unzFile zip, const QString& name) : fZip(zip)
    {
        // Part names compare without regard to case (2), as the package format says.
        if (unzLocateFile(zip, name.toUtf8().constData(), 2) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
            fOpen = true;
            open(QIODevice::ReadOnly);
        }
    }
    ~TEntryDevice() override
    {
        if (fOpen)
            unzCloseCurrentFile(fZip);
    }
    bool isSequential() const override { return true; }
    // The XML reader has handed a token over: what it reads next belongs to the next one.
    void TokenDone() { fTokenStart = fInflated; }
    // Why the entry was cut off; empty when it was not.
    const QString& Stop() const { return fStop; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (!fStop.isEmpty())
            return -1;
        if (fInflated - fTokenStart > kMaxTokenBytes) {
            fStop = QStringLiteral("элемент или текст книги длиннее %1 байт").arg(kMaxTokenBytes);
            return -1;
        }
        const qint64 want = std::min<qint64>({maxSize, 1 << 20, TSheetReader::kMaxPartBytes + 1 - fInflated});
        const int n = unzReadCurrentFile(fZip, data, unsigned(want));
        if (n < 0)
            return -1;
        fInflated += n;
        if (fInflated > TSheetReader::kMaxPartBytes) {
            fStop = QStringLiteral("часть книги больше %1 МБ").arg(TSheetReader::kMaxPartBytes >> 20);
            return -1;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    unzFile fZip;
    bool fOpen = false;
    qint64 fInflated = 0;
    qint64 fTokenStart = 0;
    QString fStop;
};

// An archive entry's XML; an entry that is missing is not open. Every token is taken through
// Next, so that the entry's limits hold for each.
class TEntry
{
public:
    TEntry(unzFile zip, const QString& name) : fDevice(zip, name)
    {
        if (fDevice.isOpen())
            fXml.setDevice(&fDevice);
    }
    bool IsOpen() const { return fDevice.isOpen(); }
    QXmlStreamReader& Xml() { return fXml; }
    bool AtEnd() const { return fXml.atEnd(); }
    void Next()
    {
        fXml.readNext();
        fDevice.TokenDone();
    }
    // Leaves the reader at the end of the element it stands at.
    void Skip()
    {
        for (int depth = 1; depth > 0 && !fXml.atEnd();) {
            Next();
            if (fXml.isStartElement())
                ++depth;
            else if (fXml.isEndElement())
                --depth;
        }
    }
    // The reading's error with the part's name, empty when there is none: a limit reached, or
    // the XML's own.
    QString Error(const QString& what) const
    {
        if (!fDevice.Stop().isEmpty())
            return what + QStringLiteral(": ") + fDevice.Stop();
        if (fXml.hasError())
            return what + QStringLiteral(" повреждён: ") + fXml.errorString();
        return QString();
    }

private:
    TEntryDevice fDevice;
    QXmlStreamReader fXml;
};

// Appends the text of the element the reader stands at (its characters and those of the
// elements within it) and leaves the reader at its end. False, at once, when the text grows
// past a cell's limit.
bool AppendElementText(TEntry& e, QString& out, qsizetype from)
{
    QXmlStreamReader& x = e.Xml();
    int depth = 1;
    while (depth > 0 && !x.atEnd()) {
        e.Next();
        if (x.isCharacters() || x.isEntityReference()) {
            out.append(x.text());
            if (out.size() - from > TSheetReader::kMaxCellChars)
                return false;
        } else if (x.isStartElement()) {
            ++depth;
        } else if (x.isEndElement()) {
            --depth;
        }
    }
    return true;
}

// Appends the text of the element the reader stands at, with all its <t> pieces joined (a rich
// text is made of runs); phonetic runs (<rPh>) are not part of the text. False, at once, when
// the text grows past a cell's limit.
bool AppendInlineText(TEntry& e, QString& out)
{
    QXmlStreamReader& x = e.Xml();
    const qsizetype from = out.size();
    int depth = 1;
    bool inPhonetic = false;
    while (depth > 0 && !x.atEnd()) {
        e.Next();
        if (x.isStartElement()) {
            if (x.name() == u"t" && !inPhonetic) {
                if (!AppendElementText(e, out, from))
                    return false;
                continue;
            }
            ++depth;
            if (x.name() == u"rPh")
                inPhonetic = true;
        } else if (x.isEndElement()) {
            --depth;
            if (x.name() == u"rPh")
                inPhonetic = false;
        }
    }
    return true;
}

// The workbook's shared strings, their characters one after another.
class TSharedStrings
{
public:
    qsizetype Size() const { return qsizetype(fAt.size()); }
    QStringView At(qsizetype i) const { return QStringView(fText).mid(fAt[size_t(i)].first, fAt[size_t(i)].second); }
    QString& Text() { return fText; }
    void Close(qsizetype from) { fAt.emplace_back(quint32(from), quint32(fText.size() - from)); }

private:
    QString fText;
    std::vector<std::pair<quint32, quint32>> fAt; // where each string lies in fText
};

bool ReadSharedStrings(unzFile zip, TSharedStrings& strings, QString& error)
{
    TEntry e(zip, QStringLiteral("xl/sharedStrings.xml"));
    if (!e.IsOpen())
        return true; // a book with no texts has none
    QXmlStreamReader& x = e.Xml();
    while (!e.AtEnd()) {
        e.Next();
        if (x.isStartElement() && x.name() == u"si") {
            const qsizetype from = strings.Text().size();
            if (!AppendInlineText(e, strings.Text())) {
                error = LongCellText();
                return false;
            }
            strings.Close(from);
            if (strings.Size() > TSheetReader::kMaxCells || strings.Text().size() > TSheetReader::kMaxChars) {
                error = QStringLiteral("слишком много строк");
                return false;
            }
        }
    }
    error = e.Error(QStringLiteral("список строк"));
    return error.isEmpty();
}

// The part of the first sheet: the workbook's first <sheet> through the workbook's relations.
QString FirstSheetPart(unzFile zip)
{
    QString relId;
    {
        TEntry e(zip, QStringLiteral("xl/workbook.xml"));
        if (!e.IsOpen())
            return {};
        QXmlStreamReader& x = e.Xml();
        while (!e.AtEnd() && relId.isEmpty()) {
            e.Next();
            if (x.isStartElement() && x.name() == u"sheet") {
                for (const QXmlStreamAttribute& a : x.attributes()) {
                    if (a.name() == u"id" && !a.namespaceUri().isEmpty())
                        relId = a.value().toString();
                }
                if (relId.isEmpty())
                    return {};
            }
        }
    }
    TEntry rels(zip, QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (!rels.IsOpen())
        return {};
    QXmlStreamReader& x = rels.Xml();
    while (!rels.AtEnd()) {
        rels.Next();
        if (x.isStartElement() && x.name() == u"Relationship" && x.attributes().value(QLatin1String("Id")) == relId) {
            QString target = x.attributes().value(QLatin1String("Target")).toString();
            // Targets are relative to "xl/" unless absolute within the package.
            if (target.startsWith(QLatin1Char('/')))
                return target.mid(1);
            return QStringLiteral("xl/") + target;
        }
    }
    return {};
}

// A cell reference such as "AB12" as row and column from 1; false when it is not one.
bool ParseRef(QStringView ref, int& row, int& col)
{
    qsizetype i = 0;
    col = 0;
    for (; i < ref.size() && ref[i] >= u'A' && ref[i] <= u'Z'; ++i) {
        col = col * 26 + (ref[i].unicode() - 'A' + 1);
        if (col > TSheetBuilder::kMaxCol)
            return false;
    }
    if (i == 0 || i == ref.size())
        return false;
    row = 0;
    for (; i < ref.size(); ++i) {
        if (ref[i] < u'0' || ref[i] > u'9')
            return false;
        row = row * 10 + (ref[i].unicode() - '0');
        if (row > TSheetBuilder::kMaxRow)
            return false;
    }
    return row > 0;
}

// How a cell's value reads, by its type attribute.
enum class TCellKind { Number, Shared, Text, Boolean };

TCellKind CellKind(QStringView type)
{
    if (type == u"s")
        return TCellKind::Shared;
    if (type == u"inlineStr" || type == u"str" || type == u"e" || type == u"d")
        return TCellKind::Text;
    if (type == u"b")
        return TCellKind::Boolean;
    return TCellKind::Number;
}

bool ReadSheet(unzFile zip, const QString& part, const TSharedStrings& strings, TSheetBuilder& b)
{
    TEntry e(zip, part);
    if (!e.IsOpen())
        return b.Fail(QStringLiteral("в книге нет листа"));
    QXmlStreamReader& x = e.Xml();
    int row = 0;
    int col = 0;
    QString value; // a cell's value; its buffer serves every cell
    while (!e.AtEnd()) {
        e.Next();
        if (!x.isStartElement())
            continue;
        if (x.name() == u"row") {
            // Rows without a number follow the one before.
            bool ok = false;
            const int r = x.attributes().value(QLatin1String("r")).toInt(&ok);
            row = ok ? r : row + 1;
            col = 0;
            if (row < 1 || row > TSheetBuilder::kMaxRow)
                return b.Fail(QStringLiteral("номер строки неверен"));
            continue;
        }
        if (x.name() != u"c")
            continue;
        int r = row;
        int c = col + 1;
        TCellKind kind = TCellKind::Number;
        {
            const QXmlStreamAttributes a = x.attributes();
            const QStringView ref = a.value(QLatin1String("r"));
            if (!ref.isEmpty() && !ParseRef(ref, r, c))
                return b.Fail(QStringLiteral("ссылка на ячейку неверна"));
            if (ref.isEmpty() && r < 1)
                return b.Fail(QStringLiteral("ячейка вне строки"));
            kind = CellKind(a.value(QLatin1String("t")));
        }
        col = c;
        value.resize(0);
        bool haveValue = false;
        // The cell's children: the value <v>, an inline string <is>, a formula <f>.
        while (!e.AtEnd()) {
            e.Next();
            if (x.isEndElement() && x.name() == u"c")
                break;
            if (!x.isStartElement())
                continue;
            if (x.name() == u"v") {
                value.resize(0);
                if (!AppendElementText(e, value, 0))
                    return b.Fail(LongCellText());
                haveValue = true;
            } else if (x.name() == u"is") {
                value.resize(0);
                if (!AppendInlineText(e, value))
                    return b.Fail(LongCellText());
                haveValue = true;
            } else {
                e.Skip();
            }
        }
        if (!haveValue)
            continue;
        const QStringView trimmed = QStringView(value).trimmed();
        bool put = true;
        switch (kind) {
        case TCellKind::Shared: {
            bool ok = false;
            const qint64 index = trimmed.toLongLong(&ok);
            if (!ok || index < 0 || index >= strings.Size())
                return b.Fail(QStringLiteral("ссылка на строку неверна"));
            put = b.Put(r, c, strings.At(index));
            break;
        }
        case TCellKind::Text:
            put = b.Put(r, c, value);
            break;
        case TCellKind::Boolean:
            put = b.Put(r, c, trimmed == u"1" ? u"1" : u"0");
            break;
        case TCellKind::Number:
            if (IsShortestNumber(trimmed)) {
                put = b.Put(r, c, trimmed);
            } else {
                bool ok = false;
                const double v = trimmed.toDouble(&ok);
                put = ok ? b.Put(r, c, NumberText(v)) : b.Put(r, c, value);
            }
            break;
        }
        if (!put)
            return false;
    }
    const QString error = e.Error(QStringLiteral("лист"));
    return error.isEmpty() || b.Fail(error);
}

std::optional<TSheetReader> ReadXlsx(const QString& fileName, QString* error)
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
    TSharedStrings strings;
    QString why;
    if (!ReadSharedStrings(zip, strings, why))
        return Failed(error, why);
    QString part = FirstSheetPart(zip);
    if (part.isEmpty())
        part = QStringLiteral("xl/worksheets/sheet1.xml");
    TSheetBuilder b;
    if (!ReadSheet(zip, part, strings, b))
        return Failed(error, b.Error());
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

} // namespace

std::optional<TSheetReader> TSheetReader::Open(const QString& fileName, QString* error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return Failed(error, QStringLiteral("файл не открывается: %1").arg(file.errorString()));
    const QByteArray head = file.peek(8);
    file.close();
    if (IsXls(head))
        return ReadXls(fileName, error);
    if (IsZip(head))
        return ReadXlsx(fileName, error);
    return Failed(error, QStringLiteral("файл не является книгой Excel"));
}

std::optional<TSheetReader> TSheetReader::FromBytes(const QByteArray& data, QString* error)
{
    if (!IsXls(data) && !IsZip(data))
        return Failed(error, QStringLiteral("файл не является книгой Excel"));
    // Both libraries read named files only.
    QTemporaryFile file;
    if (!file.open() || file.write(data) != data.size() || !file.flush())
        return Failed(error, QStringLiteral("временный файл не записан"));
    return IsXls(data) ? ReadXls(file.fileName(), error) : ReadXlsx(file.fileName(), error);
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

int TSheetReader::SetXlsTimeLimit(int ms)
{
    return gXlsTimeLimitMs.exchange(ms);
}
