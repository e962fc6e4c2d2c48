/*
 * Prepares a print record and sets it to the finest resolution the driver offers. The driver calls
 * that validate the record and query and set the resolution stand between PortPrOpen and
 * PortPrClose.
 */
#include "VLPrinter.h"

#include "DETException.h"
#include "Memory.h"

Boolean VLPrinter::IPrinter(CDocument* document, THPrint record) {
  if (!record) {
    Handle block = PortAllocHandle(kPrintRecordSize);
    ThrowIfMemError(kDEErrorNotEnoughMemory);
    // Covers a null block that came without a memory error.
    if (!block) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
    record = reinterpret_cast<THPrint>(block);
    PortPrintDefault(record);
  }
  CPrinter::IPrinter(document, record);
  PortPrOpen();
  PortPrValidate(record);

  TGetRslBlk resolutions;
  resolutions.iRgType = kRslRecordType;
  PortPrGeneral(&resolutions);
  // If the query fails, the record keeps the resolution it had after validation.
  if (resolutions.iError == noErr) {
    TSetRslBlk chosen;
    chosen.hPrint = record;
    if (resolutions.iRslRecCnt > 0) {
      SInt16 best = 0;
      // Entry 0 is the first candidate and only a larger value replaces it: 300, 600, 600 picks
      // index 1.
      for (SInt16 i = 1; i < resolutions.iRslRecCnt && i < 19; ++i)
        if (resolutions.rgRslRec[i].iXRsl > resolutions.rgRslRec[best].iXRsl) best = i;
      chosen.iXRsl = resolutions.rgRslRec[best].iXRsl;
      chosen.iYRsl = resolutions.rgRslRec[best].iYRsl;
    } else {
      chosen.iXRsl = resolutions.xRslRg.max;
      chosen.iYRsl = resolutions.yRslRg.max;
    }
    PortPrGeneral(&chosen);
  }
  PortPrClose();
  return PortPrError() == noErr;
}
