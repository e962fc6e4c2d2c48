/*
 * Fills a pane with a light grey backdrop, in a solid colour or, on a port without colour, a
 * pattern.
 */
#include "CToolBackgroundPane.h"

void CToolBackgroundPane::IToolBackgroundPane(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height,
                                              SInt16 hEncl, SInt16 vEncl, SizingOption hSizing, SizingOption vSizing) {
  Init(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing);
  // Equal parts give a neutral grey, about 84 percent of the full 65535.
  colour = RGBColor{55000, 55000, 55000};
}

void CToolBackgroundPane::Draw(const Rect* area) {
  if (PortIsColorPort(PortCurrentPort())) {
    RGBColor fore, back;
    // The port's colours are noted and put back so later drawing keeps them.
    PortGetForeColor(&fore);
    PortGetBackColor(&back);
    const RGBColor white{65535, 65535, 65535};
    PortRGBForeColor(&colour);
    PortRGBBackColor(&white);
    PortPaintRect(area);
    PortRGBForeColor(&fore);
    PortRGBBackColor(&back);
  } else {
    PenState pen;
    PortGetPenState(&pen);
    // patCopy makes the pattern replace what is there, whatever mode the pen had.
    PortPenMode(patCopy);
    PortPenPattern(&qd.ltGray);
    PortPaintRect(area);
    PortSetPenState(&pen);
  }
}
