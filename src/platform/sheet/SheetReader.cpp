#include "platform/sheet/SheetReader.h"

#include <QFile>
#include <QTemporaryFile>
#include <QXmlStreamReader>

#include <freexl.h>
#include <minizip/unzip.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <sys/wait.h>
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VD_SHEET_SANITIZED 1
#include <sanitizer/common_interface_defs.h>
#endif
#endif
#include <unistd.h>

// Collects the cells of one sheet within the reader's limits.
class TSheetBuilder
{
public:
    // Excel 2007's own limits of a sheet.
    static constexpr int kMaxRow = 1'048'576;
    static constexpr int kMaxCol = 16'384;

    // False when the cell lies outside a sheet or the limits are reached.
    bool Put(int row, int col, const QString& text)
    {
        if (row < 1 || row > kMaxRow || col < 1 || col > kMaxCol)
            return Fail(QStringLiteral("ячейка вне листа"));
        if (text.isEmpty())
            return true;
        fChars += text.size();
        if (fSheet.fCells.size() >= TSheetReader::kMaxCells || fChars > TSheetReader::kMaxChars)
            return Fail(QStringLiteral("слишком много данных"));
        fSheet.fCells.insert(TSheetReader::Key(row, col), text);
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
    TSheetReader Take() { return std::move(fSheet); }

private:
    TSheetReader fSheet;
    qint64 fChars = 0;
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
                std::snprintf(number, sizeof number, "%d", v.value.int_value);
                text = number;
                break;
            case FREEXL_CELL_DOUBLE:
                // As the user sees a number in a cell of the general format; "0" for -0 too.
                if (!std::isfinite(v.value.double_value))
                    break;
                std::snprintf(number, sizeof number, "%.15g", v.value.double_value == 0 ? 0.0 : v.value.double_value);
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
    QByteArray data;
    char buf[65536];
    bool tooMuch = false;
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data.append(buf, n);
        if (data.size() > TSheetReader::kMaxChars * 2) {
            tooMuch = true;
            ::kill(child, SIGKILL);
            break;
        }
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (tooMuch)
        return Failed(error, QStringLiteral("слишком много данных"));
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
// the process would clash with it.)
class TEntryDevice : public QIODevice
{
public:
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

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const int n = unzReadCurrentFile(fZip, data, unsigned(std::min<qint64>(maxSize, 1 << 20)));
        return n < 0 ? -1 : n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    unzFile fZip;
    bool fOpen = false;
};

// An archive entry's XML; an entry that is missing is not open.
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

private:
    TEntryDevice fDevice;
    QXmlStreamReader fXml;
};

// The text of the element the reader stands at, with all its <t> pieces joined (a rich text
// is made of runs); phonetic runs (<rPh>) are not part of the text.
QString InlineText(QXmlStreamReader& x)
{
    QString text;
    int depth = 1;
    bool inPhonetic = false;
    while (depth > 0 && !x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            ++depth;
            if (x.name() == u"rPh")
                inPhonetic = true;
            else if (x.name() == u"t" && !inPhonetic) {
                text += x.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth;
            }
        } else if (x.isEndElement()) {
            --depth;
            if (x.name() == u"rPh")
                inPhonetic = false;
        }
    }
    return text;
}

bool ReadSharedStrings(unzFile zip, QStringList& strings, QString& error)
{
    TEntry e(zip, QStringLiteral("xl/sharedStrings.xml"));
    if (!e.IsOpen())
        return true; // a book with no texts has none
    QXmlStreamReader& x = e.Xml();
    qint64 chars = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"si") {
            strings.append(InlineText(x));
            chars += strings.last().size();
            if (strings.size() > TSheetReader::kMaxCells || chars > TSheetReader::kMaxChars) {
                error = QStringLiteral("слишком много строк");
                return false;
            }
        }
    }
    if (x.hasError()) {
        error = QStringLiteral("список строк повреждён: %1").arg(x.errorString());
        return false;
    }
    return true;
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
        while (!x.atEnd() && relId.isEmpty()) {
            x.readNext();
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
    while (!x.atEnd()) {
        x.readNext();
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

bool ReadSheet(unzFile zip, const QString& part, const QStringList& strings, TSheetBuilder& b)
{
    TEntry e(zip, part);
    if (!e.IsOpen())
        return b.Fail(QStringLiteral("в книге нет листа"));
    QXmlStreamReader& x = e.Xml();
    int row = 0;
    int col = 0;
    while (!x.atEnd()) {
        x.readNext();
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
        const QXmlStreamAttributes a = x.attributes();
        const QStringView ref = a.value(QLatin1String("r"));
        int r = row;
        int c = col + 1;
        if (!ref.isEmpty() && !ParseRef(ref, r, c))
            return b.Fail(QStringLiteral("ссылка на ячейку неверна"));
        if (ref.isEmpty() && r < 1)
            return b.Fail(QStringLiteral("ячейка вне строки"));
        col = c;
        const QString type = a.value(QLatin1String("t")).toString();
        QString value;
        bool haveValue = false;
        // The cell's children: the value <v>, an inline string <is>, a formula <f>.
        while (!x.atEnd()) {
            x.readNext();
            if (x.isEndElement() && x.name() == u"c")
                break;
            if (!x.isStartElement())
                continue;
            if (x.name() == u"v") {
                value = x.readElementText(QXmlStreamReader::IncludeChildElements);
                haveValue = true;
            } else if (x.name() == u"is") {
                value = InlineText(x);
                haveValue = true;
            } else {
                x.skipCurrentElement();
            }
        }
        if (!haveValue)
            continue;
        QString text;
        if (type == u"s") {
            bool ok = false;
            const qint64 index = value.trimmed().toLongLong(&ok);
            if (!ok || index < 0 || index >= strings.size())
                return b.Fail(QStringLiteral("ссылка на строку неверна"));
            text = strings[index];
        } else if (type == u"inlineStr" || type == u"str" || type == u"e" || type == u"d") {
            text = value;
        } else if (type == u"b") {
            text = value.trimmed() == u"1" ? QStringLiteral("1") : QStringLiteral("0");
        } else {
            bool ok = false;
            const double v = value.trimmed().toDouble(&ok);
            text = ok ? NumberText(v) : value;
        }
        if (!b.Put(r, c, text))
            return false;
    }
    if (x.hasError())
        return b.Fail(QStringLiteral("лист повреждён: %1").arg(x.errorString()));
    return true;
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
    QStringList strings;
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
    return fCells.value(Key(row, col));
}
