/*
 * Registers a window factory for each declared result table and one for TDBImpForm; the table
 * factories hold references, so the declarations must outlive them.
 */
#include "calc/results/ResultsRegistration.h"

#include "calc/results/DrosselExport.h"
#include "calc/results/ResultTableForm.h"
#include "shell/WindowRegistry.h"

void RegisterResults(TRegistrar& r)
{
    for (const TResTableDecl& d : ResTableDecls())
        r.Window(QString::fromLatin1(d.ClassName),
            [&d](QWidget* owner) -> QWidget* { return new TResultTableForm(d, owner); });
    r.Window(QStringLiteral("TDBImpForm"), [](QWidget* owner) -> QWidget* { return new TDBImpForm(owner); });
}
