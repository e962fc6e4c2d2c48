/*
 * Reads measurement tokens through ReadUnitTextToken, with "+", "-" and "/" as marks.
 */
#include "MeasurementToken.h"

#include "UnitTextScanner.h"

UnitTextScanner& operator>>(UnitTextScanner& scanner, MeasurementToken& token) {
  return ReadUnitTextToken(scanner, token, "+-/", true);
}
