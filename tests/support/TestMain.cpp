// Every test program runs with a real QApplication on the offscreen platform,
// so widgets, timers and sockets behave as in the client; a design fault fails the test.
#include "LeakSuppressions.h"
#include "TestLocale.h"

#include "platform/core/DesignFault.h"
#include "platform/core/CLibraryNumbers.h"
#include "platform/ui/FocusedWheel.h"
#include "platform/ui/OpeningClick.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    test_locale::ApplyFromEnvironment();
    QApplication app(argc, argv);
    KeepCLibraryNumbersPlain();
    // The mouse as the program takes it: a list or number box takes the wheel only with the
    // focus the user gave it, and a window takes no part of the click that opened it.
    KeepWheelForFocusedValues(app);
    KeepOpeningClickOutOfNewWindows(app);
    test_locale::SetDefaultFromEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    // A declaration that names what is not there fails the test that meets it.
    SetDesignFaultHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
    return RUN_ALL_TESTS();
}
