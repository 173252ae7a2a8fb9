#pragma once

// The printed passports: each print reads its open passport through a view, gathers the rows it
// needs from the server first, and only then is laid out; a print writes nothing.

#include "passports/prints/PrintFrame.h"

#include <functional>

class TPassportForm;
class TIstNasosForm;

// A print of one passport class: it gathers its data (server calls included) and returns the
// laid-out report, or throws as a server call throws.
using TPassportPrintFn = std::function<TReport(const TPassportView&)>;

// The print of a passport class (the passport declaration's key); empty when it has none.
TPassportPrintFn PassportPrintOf(const QString& passportKey);

// The consumer passport of heat networks.
TReport ConsumerPrint(const TPassportView& v);
// The building passport of all networks: its general data, no systems.
TReport BuildingPrint(const TPassportView& v);
// The CTP passport.
TReport CtpPrint(const TPassportView& v);
// The tenant list of the building whose passport is open.
TReport TenantPrint(const TPassportView& v);
// The tenant list of a building at the address from its tenants grid's rows (column 0, the id,
// is not printed); a grid without rows prints one empty line.
TReport TenantReport(const QString& address, const QList<QStringList>& rows);
inline const QString kTenantPreviewCaption = QStringLiteral("Предварительный просмотр печати списка арендаторов");

// The element passports.
TReport PipePrint(const TPassportView& v);
TReport RegulatorPrint(const TPassportView& v, bool heat);
TReport WasherPrint(const TPassportView& v);
TReport JumperPrint(const TPassportView& v);
TReport PumpStationPrint(const TPassportView& v);
TReport MeterPrint(const TPassportView& v);
// The chamber with its fittings, read from the server (read only) before the layout.
TReport ChamberPrint(const TPassportView& v);
// The source with its networks, read from the server (read only) before the layout.
TReport SourcePrint(const TPassportView& v);
// The pump group window's values and its chart as the window draws it.
TReport PumpGroupPrint(const TIstNasosForm& w);
// A valve: its supply and (heat networks) return sides, each only where a valve is installed.
TReport ValvePrint(const TPassportView& v, bool heat);

// The print service of every passport, and its registration.
class IPassportPrint;
IPassportPrint& PassportPrintService();
class IPumpGroupPrint;
IPumpGroupPrint& PumpGroupPrintService();
class TRegistrar;
void RegisterPassportPrints(TRegistrar& r);
