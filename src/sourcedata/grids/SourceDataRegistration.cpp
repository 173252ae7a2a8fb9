/*
 * Registers the source-data windows under their class names: six have a class of their own, the
 * rest share one grid class and differ only by declaration.
 */
#include "sourcedata/grids/SourceDataRegistration.h"

#include "shell/WindowRegistry.h"
#include "sourcedata/grids/ExcelImportForm.h"
#include "sourcedata/grids/LoadSummaryForm.h"
#include "sourcedata/grids/SourceCTPForm.h"
#include "sourcedata/grids/SourceGridForm.h"
#include "sourcedata/grids/SysParamsImpForm.h"

void RegisterSourceData(TRegistrar& r)
{
    r.Window<TSourceCTPForm>(QStringLiteral("TSourceCTPForm"));
    r.Window<TSysParamsImpForm>(QStringLiteral("TSysParamsImpForm"));
    r.Window<TExcelImportForm>(QStringLiteral("TExcelImportForm"));
    r.Window<TNagrsSourceForm>(QStringLiteral("TNagrsSourceForm"));
    r.Window<TKadastrSourceForm>(QStringLiteral("TKadastrSourceForm"));
    r.Window<TPolygonsSourceForm>(QStringLiteral("TPolygonsSourceForm"));
    // The lambda keeps a reference to d beyond the loop, which holds because SourceGridDecls()
    // returns a static list.
    for (const TSourceGridDecl& d : SourceGridDecls())
        r.Window(QString::fromLatin1(d.ClassName),
            [&d](QWidget* owner) -> QWidget* { return new TSourceGridForm(d, owner); });
}
