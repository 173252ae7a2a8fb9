/*
 * Hands the registrar a pointer to the appearance object that answers from ObjFonts.
 */
#include "scheme/objects/ObjectsRegistration.h"

#include "scheme/objects/ObjFonts.h"
#include "scheme/objects/SchemAppearance.h"
#include "shell/WindowRegistry.h"

void RegisterSchemObjects(TRegistrar& r)
{
    r.Service<ISchemAppearance>(&SchemTablesAppearance());
}
