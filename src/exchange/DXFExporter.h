// The export direction of the exchange: a new empty drawing whose model space receives the
// entities of model objects, written on the drawing's first layer with its first linetype until
// a layer is selected.
#pragma once

#include "DXFExchange.h"

class DXFExporter : public DXFExchange {
 public:
  // Starts the toolkit and makes the new drawing. Throws -1 (nothing left started) when the
  // toolkit cannot start or the drawing cannot be made.
  DXFExporter();
};
