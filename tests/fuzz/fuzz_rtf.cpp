// Forum messages are RTF written by other users' clients: the reader must take any bytes within
// its bounds, and what it reads must write and read back to the same text.
#include "platform/report/RichText.h"

#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QTextDocument doc;
    RtfToDocument(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), doc);
    const QByteArray rtf = DocumentToRtf(doc);
    QTextDocument back;
    RtfToDocument(rtf, back);
    if (back.toPlainText() != doc.toPlainText())
        std::abort();
    return 0;
}
