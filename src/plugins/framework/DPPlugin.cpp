/*
 * Gives a plug-in its default behaviour: fixed identity texts, no commands, no check marks and
 * events ignored. DP3DExportPlugin and DPViewPlugin replace just the type text.
 */
#include "DPPlugin.h"

#include "DPDocument.h"
#include "PString.h"
#include "Resources.h"

DPPlugin::DPPlugin() = default;

// Defined here, where DPDocument is a complete type, because the header only declares it and the
// unique_ptr must delete it.
DPPlugin::~DPPlugin() = default;

void DPPlugin::HandleEvent(const BrokerRecord&) {}
void DPPlugin::GetTypeString(StringPtr text) const { PStrFromStd("Type String", text); }
void DPPlugin::GetCompanyString(StringPtr text) const { PStrFromStd("Company String String", text); }
void DPPlugin::GetVersionString(StringPtr text) const { PStrFromStd("Version String", text); }
void DPPlugin::GetAboutString(StringPtr text) const { PStrFromStd("About String", text); }
long DPPlugin::GetCommandCount() const { return 0; }
Boolean DPPlugin::IsCommandChecked(long) { return false; }
void DPPlugin::DocumentAttached() {}
void DPPlugin::ModelRebuilt() {}
void DPPlugin::DocumentActivated() {}
void DPPlugin::DocumentDeactivated() {}
void DPPlugin::Reserved() {}

void DPPlugin::SetDocument(std::unique_ptr<DPDocument> document) { document_ = std::move(document); }

void DP3DExportPlugin::GetTypeString(StringPtr text) const { PStrFromStd("export3d", text); }
void DPViewPlugin::GetTypeString(StringPtr text) const { PStrFromStd("view", text); }

Boolean DPListCommandName(SInt16 listId, long count, long index, StringPtr name) {
  if (index < 0 || index >= count) return false;
  // String list items count from 1: with a count of 3, index 2 reads item 3, while index 3 is
  // refused above and leaves the buffer untouched.
  PortGetListString(name, listId, SInt16(index + 1));
  return true;
}
