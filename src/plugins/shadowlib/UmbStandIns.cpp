// Calculations still to come refuse: their entries answer 0, so the caller reports a failure.
#include "UmbCalculations.h"

namespace shadowlib {

int UmbSunScaleCalc(const UmbSunScaleRecord*, const double*, std::uint32_t, const UmbPoint2*) { return 0; }
int UmbWriteRatioTable(const UmbSiteTimes*) { return 0; }
int UmbAdxWrite(const UmbSettings*, const UmbCalcJob*, const UmbPolyline2D*, const UmbPolyline2D*, const double*,
                const double*) {
  return 0;
}

}  // namespace shadowlib
