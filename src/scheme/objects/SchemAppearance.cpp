/*
 * Asks the service registry anew on each call and keeps nothing, so callers get defaults until a
 * service is registered.
 */
#include "scheme/objects/SchemAppearance.h"

TObjFont LabelFont(TObjType type)
{
    if (ISchemAppearance* a = FindService<ISchemAppearance>())
        return a->ObjFont(type);
    return {};
}

TColor SchemElementColor(const QString& element, int pos)
{
    if (ISchemAppearance* a = FindService<ISchemAppearance>())
        return a->ElementColor(element, pos);
    return 0;
}
