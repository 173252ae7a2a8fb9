#pragma once

class TRegistrar;

// The result tables of the "Результаты" menu as windows, by the class names the commands ask for.
void RegisterResults(TRegistrar& r);
