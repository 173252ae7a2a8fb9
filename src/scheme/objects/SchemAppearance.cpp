#include "scheme/objects/SchemAppearance.h"

#include <QtDebug>

namespace {

ISchemAppearance* gAppearance = nullptr;
bool gReported = false;

} // namespace

void SetSchemAppearanceService(ISchemAppearance* service)
{
    gAppearance = service;
    gReported = false;
}

ISchemAppearance* SchemAppearanceService()
{
    if (!gAppearance && !gReported) {
        gReported = true;
        qWarning("Scheme objects: no label font and colour service registered; captions are not drawn");
    }
    return gAppearance;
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
