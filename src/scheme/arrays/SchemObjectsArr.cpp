/*
 * Grows an id list in place, one id per call.
 */
#include "scheme/arrays/SchemObjectsArr.h"

void AppendIdToList(QString& list, int id)
{
    // An empty list gets the comma too: 12 gives ",12".
    list += QLatin1Char(',');
    list += QString::number(id);
}
