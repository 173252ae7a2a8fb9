#pragma once
// Included by each test program's main, once per program.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The leak checker of the sanitizer build reports what libraries built without
// it never free at the end of a program. The D-Bus library keeps a buffer of the
// session connection that Qt's xcb platform opens (the first showing under
// Xvfb); it is not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
#endif
#endif
