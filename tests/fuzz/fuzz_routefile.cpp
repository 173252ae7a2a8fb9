// Feeds arbitrary bytes to the route file reader; a route it accepts is written again and must
// read back the same.
#include "pezo/graph/RouteFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<TRouteFile> route = ReadRouteFile(bytes);
    if (!route)
        return 0;
    const std::optional<TRouteFile> again = ReadRouteFile(WriteRouteFile(*route));
    if (!again || again->Points.size() != route->Points.size() || again->ModelCaption != route->ModelCaption)
        __builtin_trap();
    return 0;
}
