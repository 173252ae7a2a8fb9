// Parameter-set files come from other users and other machines: any bytes are read without a
// crash, a file that is refused changes nothing, and a file that is taken writes back as a file
// that reads back to the same state.
#include "output/ParamSetFile.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

TElemsArr Elements()
{
    return CreateElements(TLoadUnit {QStringLiteral("МКал/ч"), 1.0});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TElemsArr elems = Elements();
    const QByteArray before = ParamSetBytes(elems);
    if (!ReadParamSet(bytes, elems)) {
        check(ParamSetBytes(elems) == before);
        return 0;
    }
    const QByteArray written = ParamSetBytes(elems);
    TElemsArr again = Elements();
    check(ReadParamSet(written, again));
    check(ParamSetBytes(again) == written);
    return 0;
}
