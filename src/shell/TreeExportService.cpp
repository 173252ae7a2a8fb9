#include "shell/TreeExportService.h"

namespace {
ITreeExportService* gTreeExportService = nullptr;
}

void SetTreeExportService(ITreeExportService* service)
{
    gTreeExportService = service;
}

ITreeExportService* TreeExportService()
{
    return gTreeExportService;
}
