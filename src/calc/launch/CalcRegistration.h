#pragma once

class TRegistrar;

// The services of the calculation launch: the main window's "Расчет" and "Наладка".
void RegisterCalcLaunch(TRegistrar& r);
