// Every test program runs with a real QApplication on the offscreen platform,
// so widgets, timers and sockets behave as in the client.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The leak checker of the sanitizer build reports what libraries built without
// it never free at the end of a program. The D-Bus library keeps a buffer of the
// session connection that Qt's xcb platform opens (the first showing under
// Xvfb); it is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif
#endif
