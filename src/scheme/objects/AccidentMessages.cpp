/*
 * Turns the negative result codes of an accident's collection into texts for the user.
 */
#include "scheme/objects/AccidentMessages.h"

namespace SchemCalls {

QString AccidentAreaMessage(int result)
{
    static const char* const kMessages[] = {
        "Не удалось определить сеть источника!",
        "Не удалось подобрать подходящую арматуру!",
        "Присутствуют пути без арматуры!",
        "Не удалось получить отсекаемую область!",
        "Не удалось посчитать температурный режим!",
        "Не удалось собрать данные по строениям!",
    };
    // The range is tested before indexing: -1 gives index 0, -6 gives index 5.
    return result <= -1 && result >= -6 ? QString::fromUtf8(kMessages[-result - 1]) : QString();
}

} // namespace SchemCalls
