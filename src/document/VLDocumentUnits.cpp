// The units and grids command: the dialog, then everything its OK applies to the document, its
// views and the units in force.
#include <new>

#include "CApplication.h"
#include "CDuplicator.h"
#include "CPreferences.h"
#include "Commands.h"
#include "DETException.h"
#include "ObjectInfoRecord.h"
#include "Selection.h"
#include "VLArray.h"
#include "Unwinding.h"
#include "VLDocument.h"
#include "VLDocumentViews.h"
#include "VLUnitsDLOGDirector.h"
#include "VLUser3DObject.h"

void VLDocument::RunUnitsDialog() {
  if (!itsPreferences || !itsViews) return;
  double halfSize = 0.0;
  double gridSpacing = 0.0;
  GetBackgroundGrid(&halfSize, &gridSpacing);
  Owned<VLUnitsDLOGDirector> director(new (std::nothrow) VLUnitsDLOGDirector);
  ThrowIfNil(director.get());
  director->IVLUnitsDLOGDirector(VLUnitsDLOGDirector::kUnitsDialog, dynamic_cast<CDirectorOwner*>(gApplication),
                                 itsPreferences->GetLengthFormat(), itsPreferences->GetAngleFormat(), gridSpacing,
                                 2.0 * halfSize, GetSnapGridSpacing());
  if (director->DoModalDialog(cmdOK) != cmdOK || !director->HasChanged()) return;

  SetChanged(true);
  itsPreferences->SetLengthFormat(director->GetLengthFormat());
  itsPreferences->SetAngleFormat(director->GetAngleFormat());
  const double snapSpacing = director->GetValue(VLUnitsDLOGDirector::kSnapSpacing);
  const double newSpacing = director->GetValue(VLUnitsDLOGDirector::kGridSpacing);
  const double newSize = director->GetValue(VLUnitsDLOGDirector::kGridSize);
  director.reset();
  // The text bar re-reads its units here too.
  PublishUnits();
  itsViews->SetSnapGridSpacing(snapSpacing);
  if (itsDuplicator) itsDuplicator->SetDuplicateOffset(2.0 * snapSpacing);
  SetBackgroundGrid(newSize / 2.0, newSpacing);
  itsViews->ExtendBoxByGrid(modelBox);
  ShowSettingInEveryWindow(false);
  // The info palette shows its values again, in the new units.
  if (gObjectInfoBox) gObjectInfoBox->RefreshValues();
}
