#pragma once

// Printing a passport: the print forms and the preview are their own subsystem; a passport's
// print button hands its caption and itself over, a building passport's tenants page its tenant
// list. Until a print service is registered the stand-in tells the user that printing is not
// available.

#include "platform/core/ServiceRegistry.h"

#include <QString>

class TPassportForm;

class IPassportPrint
{
public:
    virtual ~IPassportPrint() = default;
    static IPassportPrint& NotRegistered();
    virtual void Preview(const QString& previewCaption, TPassportForm& passport) = 0;
    // The tenant list of the building whose passport this is.
    virtual void PreviewTenants(TPassportForm& passport) = 0;
};

inline const QString kPrintNotAvailable = QStringLiteral("Печать паспортов пока недоступна.");
