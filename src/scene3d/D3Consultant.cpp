#include "D3Consultant.h"

#include "Shell.h"

namespace {

// A question nobody in the chain answers is a programming fault, not a user's: the program
// carries on with the caller's own value.
void ReportUnrecognised() { PortDebugMessage("CODE ERROR: Unrecognized TD3Pref."); }

}  // namespace

void D3Consultant::GetPref(TD3PrefType type, TD3Pref key, void* value) {
  if (delegate_)
    delegate_->GetPref(type, key, value);
  else
    ReportUnrecognised();
}

void D3Consultant::SetPref(TD3PrefType type, TD3Pref key, const void* value) {
  if (delegate_)
    delegate_->SetPref(type, key, value);
  else
    ReportUnrecognised();
}
