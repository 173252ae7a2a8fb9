#pragma once
// The locale a test program runs under. CTest registers the cases of the windows that read or
// show numbers and dates once more with VD_TEST_LOCALE set ("en_US": a point for decimals and a
// two-digit year; "ru_RU": a comma): the program's main reads it before any window is made and
// runs as the client does on a desktop of that language (LANG and LC_ALL, the system locale and
// the default one). Without the entry nothing is changed.

#include <QLocale>

namespace test_locale {

// Before the application object is made: the entry, when given, becomes the language of the
// process. Its name, or empty without the entry. A language named by LC_ALL, by another LC_*
// category or by LANG (by the entry, or set by the run itself) that the C library cannot take
// ends the program at once with a message and exit status 2.
QString ApplyFromEnvironment();
// After the application object is made: the default locale follows the entry.
void SetDefaultFromEnvironment();
// A case that pins a locale of its own (ru_RU, to read its commas) runs under the entry instead
// when one is given.
QLocale Pinned(const QLocale& otherwise);

} // namespace test_locale
