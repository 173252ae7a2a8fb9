#pragma once

class TRegistrar;

// The windows of the source data: the seven source-data grids and the sources' heads.
void RegisterSourceData(TRegistrar& r);
