// Stored pictures and drawings come from the server: for every type, any bytes decode to a
// picture that paints, or to nothing.
#include "platform/drawing/DrawingDecoder.h"
#include "platform/core/CLibraryNumbers.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Fontconfig keeps what it reads about the fonts (the drawings' texts) for the program's life.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_drawing";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* made = new QGuiApplication(argc, argv);
        KeepCLibraryNumbersPlain();
        return made;
    }();
    (void)app;
    if (size < 1)
        return 0;
    // The first byte chooses the type among the positions of the list and one past it.
    const int position = data[0] % 23;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const auto picture = TDecodedPicture::Decode(bytes, position);
    if (!picture)
        return 0;
    const QSize own = picture->Size();
    if (own.isEmpty() || own.width() > kMaxPictureSide || own.height() > kMaxPictureSide) {
        std::fprintf(stderr, "picture of size %d x %d\n", own.width(), own.height());
        std::abort();
    }
    const QImage preview = picture->Stretched(QSize(70, 70));
    if (preview.size() != QSize(70, 70))
        std::abort();
    picture->Fitted(QSize(33, 17));
    return 0;
}
