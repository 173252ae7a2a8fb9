#pragma once

class TRegistrar;

// The windows of the scheme view that the main window opens by class name, and the services of
// the scheme view: the layer and contour windows, the view modes, the underlay settings and the
// measuring line.
void RegisterSchemView(TRegistrar& r);
