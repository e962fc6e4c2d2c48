#include "VLScrollPane.h"

#include "CPanorama.h"
#include "CScrollBar.h"

void VLScrollPane::AdjustScrollMax() {
  long extentH = 0, extentV = 0;
  if (itsPanorama) itsPanorama->GetExtent(&extentH, &extentV);
  Boolean fits = itsPanorama && extentH < width && extentV < height;
  for (CScrollBar* bar : {itsHorizSBar, itsVertSBar}) {
    if (!bar) continue;
    // Bars made inactive here come back with the pane once the panorama outgrows it. A bar the
    // program dimmed stays dimmed through the window's activation, so it is the program's own
    // state, not the window's, that says whether to bring it back.
    if (fits)
      bar->Deactivate();
    else if (active && !bar->IsControlActive())
      bar->Activate();
  }
  if (!fits) CScrollPane::AdjustScrollMax();
}

void VLScrollPane::Activate() {
  CScrollPane::Activate();
  // Which bars are dimmed is this pane's own choice, not part of the window's activation that
  // is being passed down: it is made as outside that pass.
  const int depth = activationDepth;
  activationDepth = 0;
  AdjustScrollMax();
  activationDepth = depth;
}
