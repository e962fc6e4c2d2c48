#pragma once
// A document fixture whose new documents have real view panes, with one new document in front.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CApplication.h"
#include "CMenuManager.h"
#include "DocumentTestSupport.h"
#include "QuickDraw.h"
#include "VLGWorld.h"
#include "VLUser3DObject.h"
#include "pane/VLPaneDocumentViews.h"
#include "pane/VLViewPane.h"

// The bytes of the pane's offscreen picture: what its window shows when it is copied there.
inline std::vector<UInt8> OffscreenBytes(VLViewPane* pane) {
  const PixMap& map = **PortOffscreenPixMap(pane->offscreen->GetWorld());
  const auto rows = std::size_t(map.bounds.bottom - map.bounds.top);
  std::vector<UInt8> bytes(rows * std::size_t(map.rowBytes));
  std::memcpy(bytes.data(), map.baseAddr, bytes.size());
  return bytes;
}

// The bytes of what the pane's window shows under the pane.
inline std::vector<UInt8> WindowBytes(VLViewPane* pane) {
  GWorldPtr world = nullptr;
  if (PortNewOffscreen(&world, 32, &pane->paneRect, nullptr, nullptr, 0) != noErr) return {};
  pane->Prepare();
  PortCopyBits(PortPortBits(PortCurrentPort()), &world->portPixMap, &pane->paneRect, &pane->paneRect, srcCopy,
               nullptr);
  const PixMap& map = world->portPixMap;
  std::vector<UInt8> bytes(std::size_t(map.bounds.bottom - map.bounds.top) * std::size_t(map.rowBytes));
  std::memcpy(bytes.data(), map.baseAddr, bytes.size());
  PortFreeOffscreen(world);
  return bytes;
}

class PaneDocumentFixture : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    InstallPaneDocumentViews();
    OpenNewDocument();
  }
  // A new document in front, the events its window made handled, and its view pane.
  void OpenNewDocument() {
    document = NewDocument();
    ASSERT_NE(document, nullptr);
    Pump();
    pane = document->GetViews()->GetViewPane();
    ASSERT_NE(pane, nullptr);
  }
  // No last task, and every model object deselected, out of the document's list and disposed:
  // a fresh model follows.
  void DisposeModel() {
    gApplication->KeepTask(nullptr, nullptr);
    for (VLUser3DObject* object : ModelObjects(document)) {
      object->Deselect();
      document->GetObjectList()->Remove(object);
      object->Dispose();
    }
  }
  // The commands of the list that the menus show enabled (or checked) after an update.
  std::vector<long> Enabled(const std::vector<long>& commands) {
    return Shown(commands, [](long command) { return gMenuManager->IsCommandEnabled(command); });
  }
  std::vector<long> Checked(const std::vector<long>& commands) {
    return Shown(commands, [](long command) { return gMenuManager->IsCommandChecked(command); });
  }
  template <typename Test>
  std::vector<long> Shown(const std::vector<long>& commands, Test shown) {
    app->UpdateAllMenus();
    std::vector<long> kept;
    for (long command : commands)
      if (shown(command)) kept.push_back(command);
    return kept;
  }

  VLDocument* document = nullptr;
  VLViewPane* pane = nullptr;
};
