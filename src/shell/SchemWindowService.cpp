#include "shell/SchemWindowService.h"

namespace {
ISchemWindowService* gSchemWindowService = nullptr;
}

void SetSchemWindowService(ISchemWindowService* service)
{
    gSchemWindowService = service;
}

ISchemWindowService* SchemWindowService()
{
    return gSchemWindowService;
}
