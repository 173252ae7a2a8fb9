/*
 * Passes the shell's clear and load requests on to the global functions through one shared
 * instance.
 */
#include "scheme/arrays/SchemLoadService.h"

#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SchemLoader.h"
#include "shell/Kontur.h"

namespace {

class TSchemLoadService : public ISchemLoadService
{
public:
    // Without the :: the method would call itself endlessly.
    void ClearAll() override { ::ClearAll(); }
    void LoadSchemFromServer(int konturId) override { ::LoadSchemFromServer(konturId); }
};

} // namespace

ISchemLoadService& SchemLoadServiceInstance()
{
    static TSchemLoadService service;
    return service;
}
