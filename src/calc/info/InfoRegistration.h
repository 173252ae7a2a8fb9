#pragma once

class TRegistrar;

// The information windows of calculated results: their classes in the window registry, the
// openers the scheme objects call (IResultHints) and the refresh after a calculation
// (IResultWindowsRefresh).
void RegisterCalcInfo(TRegistrar& r);
