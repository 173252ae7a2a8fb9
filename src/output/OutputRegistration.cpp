/*
 * Registers five window classes with the given registrar, each under a string key spelled like its
 * class, so a lookup by key depends on the spelling used here.
 */
#include "output/OutputRegistration.h"

#include "output/ExportSchemForm.h"
#include "output/GetElemsForm.h"
#include "output/GetMuidForm.h"
#include "output/PrintSchemForm.h"
#include "output/StatForm.h"
#include "shell/WindowRegistry.h"

void RegisterOutput(TRegistrar& r)
{
    r.Window<TPrintSchemForm>(QStringLiteral("TPrintSchemForm"));
    r.Window<TExportSchemForm>(QStringLiteral("TExportSchemForm"));
    r.Window<TGetElemsForm>(QStringLiteral("TGetElemsForm"));
    r.Window<TStatForm>(QStringLiteral("TStatForm"));
    r.Window<TGetMuidForm>(QStringLiteral("TGetMuidForm"));
}
