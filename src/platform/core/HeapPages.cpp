#include "HeapPages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__linux__) && defined(__GLIBC__)
#include <unistd.h>
#define VD_HEAP_PAGES_RESTART 1
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VD_HEAP_NOT_GLIBCS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VD_HEAP_NOT_GLIBCS 1
#endif
#endif

namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr const char* kLargePages = "glibc.malloc.hugetlb";
// Set only between the two starts: "=" and the tunables' value before, "" when they were unset.
constexpr const char* kBefore = "VD_TUNABLES_BEFORE_RESTART";

} // namespace

std::string TunablesWithLargeHeapPages(const std::string& current, bool isSet)
{
    // The tunables are colon-separated name=value pairs; a name given by the user wins.
    std::string::size_type from = 0;
    while (from <= current.size()) {
        const auto to = std::min(current.find(':', from), current.size());
        const std::string item = current.substr(from, to - from);
        if (item.compare(0, std::strlen(kLargePages), kLargePages) == 0 &&
            (item.size() == std::strlen(kLargePages) || item[std::strlen(kLargePages)] == '='))
            return {};
        from = to + 1;
    }
    const std::string pair = std::string(kLargePages) + "=1";
    return isSet && !current.empty() ? current + ":" + pair : pair;
}

void RestartWithLargeHeapPages(char** argv)
{
#if defined(VD_HEAP_PAGES_RESTART)
    if (const char* before = std::getenv(kBefore)) {
        // The second start: the heap has its pages; the environment goes back as it was.
        if (before[0] == '=')
            ::setenv(kTunables, before + 1, 1);
        else
            ::unsetenv(kTunables);
        ::unsetenv(kBefore);
        return;
    }
#if !defined(VD_HEAP_NOT_GLIBCS)
    const char* value = std::getenv(kTunables);
    const bool isSet = value != nullptr;
    const std::string current = isSet ? value : "";
    const std::string tunables = TunablesWithLargeHeapPages(current, isSet);
    if (tunables.empty() || argv == nullptr || argv[0] == nullptr)
        return;
    // The program's own file, not argv[0], which may name it by a search path or not at all.
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return;
    self[n] = '\0';
    ::setenv(kBefore, isSet ? ("=" + current).c_str() : "", 1);
    ::setenv(kTunables, tunables.c_str(), 1);
    ::execv(self, argv);
    // Not restarted: go on with the small pages and the environment as it was.
    if (isSet)
        ::setenv(kTunables, current.c_str(), 1);
    else
        ::unsetenv(kTunables);
    ::unsetenv(kBefore);
#else
    (void)argv;
#endif
#else
    (void)argv;
#endif
}
