#pragma once
// Moving the selected elements of the object arrays into the current layer,
// as the layer box asks for it through ILayerMoveService (shell/Layers.h).

#include "shell/Layers.h"

#include <QString>

// "(12,40,41)": the selected ids of the arrays that move with Layers operation
// 12 (every array but texts, geodetic marks and cadastral plots), in their
// fixed order; empty when none is selected.
QString SelectedElementIds();
// The same for the texts array alone (operation 13).
QString SelectedTextIds();

// The service that main.cpp registers.
ILayerMoveService& LayerMoveServiceInstance();
