#include "scheme/objects/SchemAppearance.h"

#include <QtDebug>

namespace {

bool gReported = false;

} // namespace

ISchemAppearance* SchemAppearanceService()
{
    ISchemAppearance* appearance = FindService<ISchemAppearance>();
    if (!appearance && !gReported) {
        gReported = true;
        qWarning("Scheme objects: no label font and colour service registered; captions are not drawn");
    }
    return appearance;
}

TObjFont LabelFont(TObjType type)
{
    if (ISchemAppearance* a = SchemAppearanceService())
        return a->ObjFont(type);
    return {};
}

TColor SchemElementColor(const QString& element, int pos)
{
    if (ISchemAppearance* a = SchemAppearanceService())
        return a->ElementColor(element, pos);
    return 0;
}
