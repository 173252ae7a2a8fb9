#include "sourcedata/grids/SourceDataRegistration.h"

#include "shell/WindowRegistry.h"
#include "sourcedata/grids/SourceCTPForm.h"
#include "sourcedata/grids/SourceGridForm.h"

void RegisterSourceData(TRegistrar& r)
{
    r.Window<TSourceCTPForm>(QStringLiteral("TSourceCTPForm"));
    for (const TSourceGridDecl& d : SourceGridDecls())
        r.Window(QString::fromLatin1(d.ClassName),
            [&d](QWidget* owner) -> QWidget* { return new TSourceGridForm(d, owner); });
}
