#pragma once
// The prints of the information windows as band declarations of the report engine: each block
// copies the texts the window shows, so the print shows exactly what the window does. The
// consumer and CTP prints chain one heating block, the first shown hot-water block, the
// ventilation of outdoor and of inner air, cold water and the totals.

#include "platform/report/Report.h"

class QString;
class TIstokHintForm;
class TSystemsHintForm;
class TUchHintForm;

namespace InfoPrints {

// TPotrHintPrint and TCTPHintPrint: title the title band's heading, totalsTitle the totals
// block's.
TReport SystemsReport(const TSystemsHintForm& f, const QString& title, const QString& totalsTitle);
// TUchHintPrint and TUchHolHintPrint.
TReport SectionReport(const TUchHintForm& f);
// TIstokHintPrint.
TReport IstokReport(const TIstokHintForm& f);

// Each opens the shared preview window with the window's caption and previews its report.
void PrintSystems(TSystemsHintForm& f, const QString& title, const QString& totalsTitle);
void PrintSection(TUchHintForm& f);
void PrintIstok(TIstokHintForm& f);

} // namespace InfoPrints
