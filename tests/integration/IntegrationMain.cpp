// The integration tests start whole clients, so they run under the program's own application:
// an error that leaves an event handler meets the same boundary as in the program. Being
// defined here, this main takes the place of the test support library's.
#include "LeakSuppressions.h"
#include "TestLocale.h"
#include "app/wiring/ErrorBoundary.h"
#include "platform/core/CLibraryNumbers.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    test_locale::ApplyFromEnvironment();
    TGuardedApplication app(argc, argv);
    KeepCLibraryNumbersPlain();
    test_locale::SetDefaultFromEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
