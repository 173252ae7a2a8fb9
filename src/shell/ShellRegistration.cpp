/*
 * Registers the function-local static exporter, which outlives this call, as the
 * ITreeExportService.
 */
#include "shell/ShellRegistration.h"

#include "shell/SheetTreeExport.h"
#include "shell/TreeExportService.h"
#include "shell/WindowRegistry.h"

void RegisterShell(TRegistrar& r)
{
    r.Service<ITreeExportService>(&SheetTreeExport());
}
