/*
 * Hands the registrar the two graph window classes and a refresh service, whose object is static
 * so that its pointer outlives the call to RegisterPezo.
 */
#include "pezo/graph/PezoRegistration.h"

#include "pezo/graph/DrainPezoForm.h"
#include "pezo/graph/PezoForm.h"
#include "shell/WindowRegistry.h"

namespace {

class TPezoFormsRefresh : public IPezoFormsRefresh
{
public:
    void RefreshPezoForms() override { ::RefreshPezoForms(); }
};

} // namespace

void RegisterPezo(TRegistrar& r)
{
    static TPezoFormsRefresh refresh;
    r.Service<IPezoFormsRefresh>(&refresh);
    r.Window<TPezoForm>(QStringLiteral("TPezoForm"));
    r.Window<TDrainPezoForm>(QStringLiteral("TDrainPezoForm"));
}
