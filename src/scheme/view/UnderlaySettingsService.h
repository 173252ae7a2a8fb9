#pragma once
// The settings dialog's view of the two underlays: the vector drawing files of VectPodl and
// the raster grid of BgndGrid, both kept on the server. app/wiring registers it.

class IUnderlaySettings;

IUnderlaySettings& UnderlaySettingsInstance();
