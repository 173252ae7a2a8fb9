/*
 * Registers one factory per declared directory, then the three windows that have classes of their
 * own.
 */
#include "directories/DirectoriesRegistration.h"

#include "directories/DirectoryForm.h"
#include "directories/LinkedDirectories.h"
#include "directories/NormTempForm.h"
#include "shell/WindowRegistry.h"

void RegisterDirectories(TRegistrar& r)
{
    // Factories hold d by reference, so the declarations must outlive them.
    for (const TDirectoryDecl& d : DirectoryDecls())
        r.Window(d.Class, [&d](QWidget* owner) -> QWidget* { return new TDirectoryForm(d, owner); });
    r.Window<TDiamSpravForm>(QStringLiteral("TDiamSpravForm"));
    r.Window<TTeploPribForm>(QStringLiteral("TTeploPribForm"));
    r.Window<TNormTempNosOkrForm>(QStringLiteral("TNormTempNosOkrForm"));
}
