/*
 * Checks how the glibc tunable for large heap pages is added to GLIBC_TUNABLES, and how a
 * restarted program gets its former environment back. The first test only compares strings. The
 * second changes the variables of the test process itself, with the marker variable carrying the
 * former value across the restart, so it puts the user's tunables back at its end.
 */
#include "platform/core/HeapPages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(HeapPagesTest, TheLargePagesAreAddedUnlessTheUserNamedThem)
{
    struct TCase
    {
        const char* current;
        bool isSet;
        const char* expected;
    };
    const TCase cases[] = {
        {"", false, "glibc.malloc.hugetlb=1"},
        {"", true, "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.arena_max=2", true, "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=0", true, ""},
        {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2", true, ""},
        {"glibc.malloc.hugetlb", true, ""},
        // A name that only begins like it is another tunable.
        {"glibc.malloc.hugetlbx=1", true, "glibc.malloc.hugetlbx=1:glibc.malloc.hugetlb=1"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TunablesWithLargeHeapPages(c.current, c.isSet), c.expected) << c.current;
}

TEST(HeapPagesTest, TheRestartedProgramTakesTheEnvironmentBackAsItWas)
{
    // Copied into a string at once, because the pointer from getenv may go stale when setenv
    // changes the variable.
    const char* user = std::getenv("GLIBC_TUNABLES");
    const std::string kept = user ? user : "";
    // The second start finds the marker: it never starts again, and the programs it
    // starts in turn see the tunables the user had, or none.
    ::setenv("GLIBC_TUNABLES", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1", 1);
    ::setenv("VD_TUNABLES_BEFORE_RESTART", "=glibc.malloc.arena_max=2", 1);
    RestartWithLargeHeapPages(nullptr);
    // Stops here on null, from which the next line could not build a string.
    ASSERT_NE(std::getenv("GLIBC_TUNABLES"), nullptr);
    EXPECT_EQ(std::string(std::getenv("GLIBC_TUNABLES")), "glibc.malloc.arena_max=2");
    EXPECT_EQ(std::getenv("VD_TUNABLES_BEFORE_RESTART"), nullptr);

    ::setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1", 1);
    ::setenv("VD_TUNABLES_BEFORE_RESTART", "", 1);
    RestartWithLargeHeapPages(nullptr);
    // The variable must be gone altogether, not left with some value.
    EXPECT_EQ(std::getenv("GLIBC_TUNABLES"), nullptr);
    EXPECT_EQ(std::getenv("VD_TUNABLES_BEFORE_RESTART"), nullptr);
    // Without a former value there is nothing to put back: the call above has already removed the
    // variable.
    if (user)
        ::setenv("GLIBC_TUNABLES", kept.c_str(), 1);
}
