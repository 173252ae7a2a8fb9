#include "platform/core/CLibraryNumbers.h"

#include <clocale>

void KeepCLibraryNumbersPlain()
{
    // Only the numbers: the character set and the rest stay the user's.
    std::setlocale(LC_NUMERIC, "C");
}
