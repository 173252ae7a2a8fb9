#include "output/OutputRegistration.h"

#include "output/ExportSchemForm.h"
#include "output/PrintSchemForm.h"
#include "shell/WindowRegistry.h"

void RegisterOutput(TRegistrar& r)
{
    r.Window<TPrintSchemForm>(QStringLiteral("TPrintSchemForm"));
    r.Window<TExportSchemForm>(QStringLiteral("TExportSchemForm"));
}
