// The object info palette and the keyboard's nudging, driven as a user drives them by the scripts
// of tests/views/scripts: a test document answers commands of its own (numbered from 96000) that
// set up three blocks, select them, turn one and note what the palette, the objects, the
// document and the menus show. A spy beside the palette records what it broadcasts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "CApplication.h"
#include "CArray.h"
#include "CFeetInchesPane.h"
#include "CMenuManager.h"
#include "CPreferences.h"
#include "CTask.h"
#include "CTextEntryPane.h"
#include "CWindow.h"
#include "D3TMaterial.h"
#include "D3TMaterialList.h"
#include "ObjectInfoComboBox.h"
#include "OpeningTestSupport.h"
#include "PaneScriptSupport.h"
#include "PhaseRecord.h"
#include "Selection.h"
#include "VLDocument.h"
#include "VLIndexedCluster.h"
#include "VLProgramSettings.h"
#include "ViewDrawingFlags.h"
#include "palettes/CObjectInfoBox.h"
#include "pane/VLCrosshairCursor.h"
#include "pane/VLViewPane.h"

namespace {

std::vector<std::string> gLog;

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v + 0.0);
  return text;
}

std::string Point3(const Vector3d& p) { return Number(p.x) + "," + Number(p.y) + "," + Number(p.z); }

std::string FieldText(CTextEntryPane* field) {
  if (!field) return "-";
  Str255 text;
  field->GetTextString(text);
  return text.Std();
}

// Hears the palette's broadcasts of typed values.
class Spy : public CCollaborator {
 public:
  void ProviderChanged(CCollaborator*, long reason, void* info) override {
    if (reason != kInfoMoved && reason != kInfoRotated && reason != kInfoResized) return;
    const auto* record = static_cast<const ObjectInfoRecord*>(info);
    gLog.push_back("sent " + std::to_string(reason) + " " + Point3(record->position) + " size " +
                   Point3(record->size) + " angle " + Number(record->angle) + " name '" + record->name + "'");
  }
};
Spy gSpy;

void AddPhase(VLIndexedCluster* phases, SInt32 key, const char* name) {
  PhaseRecord record;
  const Str255 text(name);
  std::memcpy(record.name, text, std::size_t(text[0]) + 1);
  phases->Append(&record, key);
}

// What the palette shows once a document went: its title, whether it still holds an object, the
// number of entries in its two lists and its x field.
void NotePaletteAfterDocument(CObjectInfoBox* palette) {
  if (!palette) return;
  const auto entries = [](ObjectInfoComboBox* list) {
    return std::to_string(list && list->GetComboBox() ? SendMessageA(list->GetComboBox(), CB_GETCOUNT, 0, 0) : -1);
  };
  gLog.push_back("gone: '" + palette->GetTitle() + "' object " + (palette->GetShownObject() ? "yes" : "no") +
                 " phases " + entries(palette->GetPhaseList()) + " materials " + entries(palette->GetMaterialList()) +
                 " x " + FieldText(palette->GetValueField(CObjectInfoBox::kFieldX)));
}

class InfoDocument : public VLDocument {
 public:
  // Closing the window or reverting disposes of the document while the palette still shows its
  // object: the palette must hear of it before anything else comes to the front.
  void Dispose() override {
    auto* palette = dynamic_cast<CObjectInfoBox*>(gObjectInfoBox);
    VLDocument::Dispose();  // the document is gone after this
    NotePaletteAfterDocument(palette);
  }
  void DoCommand(long command) override {
    VLViewPane* pane = GetViews() ? GetViews()->GetViewPane() : nullptr;
    switch (command) {
      case 96000:  // blocks A (named "Shed", phase 1), B and C; phases Site 1 and Roof 2
        SetUp(pane);
        return;
      case 96001:  // A alone selected
      case 96002:  // A, B and C
      case 96003:  // none
        DeselectAll();
        if (command != 96003) Model(1)->Select();
        if (command == 96002) {
          Model(2)->Select();
          Model(3)->Select();
        }
        return;
      case 96004:  // B selected as well
        Model(2)->Select();
        return;
      case 96005:  // B deselected again
        Model(2)->Deselect();
        return;
      case 96006:  // A turned by 30 degrees, then back to 0
      case 96007: {
        Vector3d reference;
        Model(1)->GetReferencePoint(&reference);
        Model(1)->Rotate(command == 96006 ? 30.0 : -Model(1)->rotationAngle, &reference);
        return;
      }
      case 96008: {  // a material of the set renamed: the set tells of the replacement
        D3TMaterialArray* set = GetMaterialList()->GetMaterials();
        long index = 1;
        set->NotifyDependents(kArrayReplaced, &index);
        return;
      }
      case 96009:  // an undoable edit is the last task
        if (auto* task = new (std::nothrow) CTask) {
          task->Init(1);
          Notify(task);
        }
        return;
      case 96010:  // lengths in meters
        itsPreferences->SetLengthFormat(ProgramSettings()->GetMetersFormat());
        PublishUnits();
        if (gObjectInfoBox) gObjectInfoBox->RefreshValues();
        return;
      case 96011:  // shadow mode on, as the sun's display leaves it
        gShadowMode = 1;
        return;
      case 96012:  // the spy listens to the palette
        if (gObjectInfoBox) gSpy.AttachToProvider(gObjectInfoBox->PaletteCollaborator());
        return;
      case 96013:  // the palette closed as its close box closes it
        if (auto* palette = dynamic_cast<CObjectInfoBox*>(gObjectInfoBox)) palette->Close(false);
        return;
      case 96014:  // A moved by the program: nothing may reach a closed palette
      {
        const Vector3d step{1, 0, 0};
        Model(1)->Move(&step);
        return;
      }
      case 96015: {  // a moving record with another name reaches A: it moves and keeps its name
        ObjectInfoRecord record;
        Model(1)->FillInfoRecord(&record);
        record.position.x += 1.0;
        record.name = "Other";
        Model(1)->ProviderChanged(nullptr, kInfoMoved, &record);
        return;
      }
      case 96016:  // the working-plane tool (group 6), shown, then the select tool again
        pane->SetToolGroup(6);
        {
          // Far enough out that the plane's axis ends show.
          const Vector3d min{-16, -16, 0}, max{16, 16, 16};
          pane->viewTransform->InitViewsForBox(&min, &max);
          pane->MarkObjectsChanged();
        }
        pane->Refresh();
        return;
      case 96017:
        pane->SetToolGroup(0);
        return;
      case 96101: {  // the crosshair's point; where A's and the working plane's vertices show
        std::string text = "point " + Point3(pane->currentPoint);
        gLog.push_back(text);
        return;
      }
      case 96102: {
        for (VLUser3DObject* object : {Model(1), GetWorkingPlane()}) {
          object->SetArrayPointers();
          std::string text = "vertices";
          for (SInt16 v = 0; v < object->vertexCount; ++v) {
            Vector3d projected;
            pane->viewTransform->ProjectPoint(&object->vertices[v], &projected);
            Point at{SInt16(projected.y), SInt16(projected.x)};
            pane->PrepareDrawingPort();
            PortLocalToGlobal(&at);
            text += " " + Point3(object->vertices[v]) + "@" + std::to_string(at.h) + "," + std::to_string(at.v);
          }
          gLog.push_back(text);
        }
        return;
      }
      case 96018:  // the document window deactivated, then activated again
        DeactivateWindow();
        return;
      case 96019:
        ActivateWindow();
        return;
      case 96026: {  // a phase added and the lists published again, as a drawing import does after it
                     // selected what it made
        VLIndexedCluster* phases = GetPhases();
        AddPhase(phases, phases->NewKey(), "Imported");
        RebuildPhaseList();
        NotifyDependents(kMaterialListChanged, GetMaterialList());
        return;
      }
      case 96020:  // the document unchanged
        SetChanged(false);
        return;
      case 96021:  // where A's name is kept, and later whether it is still kept there
        keptName = Model(1)->name;
        return;
      case 96022:
        gLog.push_back(std::string("name block ") + (Model(1)->name == keptName ? "kept" : "new"));
        return;
      case 96023:  // the length of A's name; then "Barn" again, as a change of A would tell
        gLog.push_back("name length " + std::to_string(Model(1)->name ? std::strlen(Model(1)->name) : 0));
        Model(1)->SetNameText("Barn");
        Model(1)->NotifyInfoBox(kInfoChanged);
        return;
      case 96024: {  // a wall 10 long, 1 thick and 3 high with a window 2..4 along it, 1..2.5 high;
                     // the wall alone selected, the window its current opening
        openingtest::OwnerPtr wall = openingtest::Wall();
        CRectangularOpening* window = openingtest::Window(wall.get(), 2, 1, 4, 2.5);
        if (!window) return;
        wall->RefreshOpenings(window);
        wall->currentOpening = 0;
        DeselectAll();
        VLOpeningOwner* owner = wall.release();
        GetObjectList()->AppendPointer(owner);
        owner->Select();
        pane->Refresh();
        return;
      }
      case 96025: {  // the wall's and its window's extents
        auto* wall = static_cast<VLOpeningOwner*>(Model(4));
        gLog.push_back("wall " + Extent(wall) + " window " + Extent(wall->GetCurrentOpening()));
        return;
      }
      case 96103:
        NotePlace();
        return;
      case 96104:
        NoteShown();
        return;
      case 96106:  // A as made alone selected, wherever it is in the list
        DeselectAll();
        blocks[0]->Select();
        return;
      case 96105: {  // where the pane shows the middle of B's top
        VLUser3DObject* b = blocks[1];
        double lo[3], hi[3];
        b->GetBounds(&lo[0], &lo[1], &lo[2], &hi[0], &hi[1], &hi[2]);
        const Vector3d middle{(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, hi[2]};
        Vector3d projected;
        pane->viewTransform->ProjectPoint(&middle, &projected);
        Point at{SInt16(projected.y), SInt16(projected.x)};
        pane->PrepareDrawingPort();
        PortLocalToGlobal(&at);
        gLog.push_back("B at " + std::to_string(at.h) + "," + std::to_string(at.v));
        return;
      }
      case 96100:
        Note(pane);
        return;
      default:
        VLDocument::DoCommand(command);
    }
  }

 private:
  const char* keptName = nullptr;
  // A, B and C as they were made: a deleted block is still the task's.
  std::vector<VLUser3DObject*> blocks;
  VLUser3DObject* Model(long n) { return static_cast<VLUser3DObject*>(GetObjectList()->PointerAt(2 + n)); }
  static std::string Extent(VLUser3DObject* object) {
    if (!object) return "none";
    double lo[3], hi[3];
    object->GetBounds(&lo[0], &lo[1], &lo[2], &hi[0], &hi[1], &hi[2]);
    return Point3({lo[0], lo[1], lo[2]}) + " to " + Point3({hi[0], hi[1], hi[2]});
  }
  void DeselectAll() {
    for (long n = GetObjectList()->GetNumItems() - 2; n >= 1; --n) Model(n)->Deselect();
  }

  // What the palette shows now: its title, the object it shows (A, B or C, another object's kind,
  // "gone" when that object is in no list of the document) and its Vert field; the model's
  // count, A's extent while A is in the model; whether Undo is on.
  void NoteShown() {
    auto* palette = dynamic_cast<CObjectInfoBox*>(gObjectInfoBox);
    if (!palette) return;
    std::string text = "'" + palette->GetTitle() + "' shows ";
    VLUser3DObject* shown = palette->GetShownObject();
    const long models = GetObjectList()->GetNumItems() - 2;
    if (!shown) {
      text += "none";
    } else {
      const char* names[] = {"A", "B", "C"};
      std::string who;
      for (int i = 0; i < 3; ++i)
        if (shown == blocks[std::size_t(i)]) who = names[i];
      text += who.empty() ? "a " + palette->GetTitle() : who;
      if (GetObjectList()->IndexOfPointer(shown) <= 0) text += " gone";
    }
    // A out of the model is its Delete's, to be disposed of with it: only its place is noted.
    const bool aIn = GetObjectList()->IndexOfPointer(blocks[0]) > 0;
    text += " vert " + FieldText(palette->GetValueField(CObjectInfoBox::kFieldVert)) + " objects " +
            std::to_string(models) + " A " + (aIn ? Extent(blocks[0]) + " in" : "out");
    UpdateMenus();
    text += std::string(" undo ") + (gMenuManager->IsCommandEnabled(cmdUndo) ? "on" : "off");
    gLog.push_back(text);
  }

  void SetUp(VLViewPane* pane) {
    VLIndexedCluster* phases = GetPhases();
    for (long i = phases->GetNumItems(); i >= 1; --i) phases->DeleteItem(i);
    AddPhase(phases, 1, "Site");
    AddPhase(phases, 2, "Roof");
    currentPhase = 1;
    RebuildPhaseList();
    VLUser3DObject* a = AppendBox(GetObjectList(), {0, 0, 0}, {4, 2, 3});
    a->SetNameText("Shed");
    a->membersKeepSettings = 1;
    AppendBox(GetObjectList(), {6, 0, 0}, {8, 2, 2});
    AppendBox(GetObjectList(), {10, 0, 0}, {11, 1, 1});
    blocks = {Model(1), Model(2), Model(3)};
    for (long n = 1; n <= 3; ++n) {
      Model(n)->SetPhase(1);
      // As the drawing tools make them: no current opening.
      Model(n)->currentOpening = -1;
    }
    D3TMaterialList* materials = GetMaterialList();
    if (materials->GetCount() == 0)
      materials->AddMaterial(materials->NewMaterialId(),
                             new D3TMaterial(materials, D3TMaterial::kProperties, Str255("Brick")));
    // A's material: the list's first, also the current one; the lists refilled.
    a->SetMaterialIndex(materials->GetMaterialId(1));
    materials->SetCurrentMaterial(materials->GetMaterialId(1));
    NotifyDependents(kMaterialListChanged, materials);
    const Vector3d min{0, 0, 0}, max{11, 2, 3};
    pane->viewTransform->InitViewsForBox(&min, &max);
    pane->MarkObjectsChanged();
    pane->Refresh();
    SetChanged(false);
  }

  // The menu's 4002 and where the palette lies beside the document window.
  void NotePlace() {
    if (gMenuManager) {
      UpdateMenus();
      gLog.push_back(std::string("4002 ") + (gMenuManager->IsCommandEnabled(cmdObjectInfo) ? "on" : "off"));
    }
    auto* palette = dynamic_cast<CObjectInfoBox*>(gObjectInfoBox);
    if (!palette) return;
    const Rect content = palette->GetWindow()->GetMacWindow()->content;
    Rect frame{};
    if (GetWindow()) GetWindow()->GetFrameRect(&frame);
    gLog.push_back("palette at " + std::to_string(content.left) + "," + std::to_string(content.top) + " size " +
                   std::to_string(content.right - content.left) + "x" + std::to_string(content.bottom - content.top) +
                   " document right " + std::to_string(frame.right));
  }

  void Note(VLViewPane* pane) {
    auto* palette = dynamic_cast<CObjectInfoBox*>(gObjectInfoBox);
    if (palette) {
      std::string shown = "'" + palette->GetTitle() + "'";
      for (SInt16 i = 0; i < CObjectInfoBox::kValueFields; ++i) shown += " " + FieldText(palette->GetValueField(i));
      shown += " name '" + FieldText(palette->GetNameField()) + "' labels " + palette->GetLabel(7) + " " +
               palette->GetLabel(8) + " " + palette->GetLabel(9);
      shown += " lists " + std::to_string(palette->GetPhaseList()->GetSelectedIndex()) + " " +
               std::to_string(palette->GetMaterialList()->GetSelectedIndex());
      gLog.push_back(shown);
    } else {
      gLog.push_back("no palette");
    }
    VLUser3DObject* a = Model(1);
    double lo[3], hi[3];
    a->GetBounds(&lo[0], &lo[1], &lo[2], &hi[0], &hi[1], &hi[2]);
    std::string object = "A " + Point3({lo[0], lo[1], lo[2]}) + " to " + Point3({hi[0], hi[1], hi[2]}) + " angle " +
                         Number(a->rotationAngle) + " name '" + (a->name ? a->name : "") + "' phase " +
                         std::to_string(a->phase) + " material " + std::to_string(a->materialId) + " keeps " +
                         std::to_string(a->membersKeepSettings);
    gLog.push_back(object);
    std::string document = std::string("document changed ") + (IsChanged() ? "yes" : "no") + " task " +
                           (gApplication && gApplication->GetLastTask() ? "yes" : "no") + " current material " +
                           std::to_string(GetMaterialList()->GetCurrentMaterial());
    SInt16 target = -1;
    for (SInt16 i = 0; palette && i <= CObjectInfoBox::kNameField; ++i)
      if (gCommandTarget && (gCommandTarget == palette->GetValueField(i) ||
                             (i == CObjectInfoBox::kNameField && gCommandTarget == palette->GetNameField())))
        target = i;
    document += target >= 0 ? " focus field " + std::to_string(target)
                            : std::string(" focus ") + (pane && gCommandTarget == pane ? "pane" : "other");
    document += gShadowMode ? " shadows" : "";
    gLog.push_back(document);
  }
};

VLAbstractDocument* MakeInfoDocument() { return new (std::nothrow) InfoDocument; }

class ObjectInfoScripts : public PaneScriptFixture {
 protected:
  ObjectInfoScripts() : PaneScriptFixture(MakeInfoDocument) {}
  void SetUp() override {
    PaneScriptFixture::SetUp();
    gLog.clear();
  }
  void TearDown() override {
    EXPECT_EQ(gObjectInfoBox, nullptr) << "the palette goes with the program";
    PaneScriptFixture::TearDown();
  }
};

}  // namespace

// One user's session with the palette; each step's lines: what the palette shows (title, the
// eight fields, the name, the size labels, the lists' items), block A, and the document.
TEST_F(ObjectInfoScripts, ThePaletteShowsTheSelectionAndAppliesTypedValues) {
  EXPECT_EQ(Run("object_info.vls"), 0);
  const std::string shed = "A 0.00,0.00,0.00 to 4.00,2.00,3.00 angle 0.00 name 'Shed' phase 1 material 1 keeps 1";
  const std::string quiet = "document changed no task no current material 1 focus pane";
  const std::string shown =
      "'Block' 0'0.00\" 0'0.00\" 0'0.00\" 0.00\xA1" " 4'0.00\" 2'0.00\" 3'0.00\" 1152.00 name 'Shed' labels E-W N-S Vert "
      "lists 0 1";
  const std::string multiple = "'Multiple Objects Selected' 0'0.00\" 0'0.00\" 0'0.00\" 0.00\xA1" " 0'0.00\" 0'0.00\" 0'0.00\" 0.00 name '' labels E-W N-S Vert lists -1 -1";
  const std::string none = "'No Object Selected' 0'0.00\" 0'0.00\" 0'0.00\" 0.00\xA1" " 0'0.00\" 0'0.00\" 0'0.00\" 0.00 name '' labels E-W N-S Vert lists -1 -1";
  const std::vector<std::string> expected{
      // Opened with A selected: beside the document window, 24 wider and 1 higher than its
      // resource; the menu's 4002 off; A shown with its area E-W x N-S (8 square feet).
      "4002 off",
      "palette at 787,40 size 150x213 document right 752",
      shown, shed, quiet,
      // Three selected, then none.
      multiple, shed, quiet,
      none, shed, quiet,
      // A, then B as well, then B deselected: A shown again.
      multiple, shed, quiet,
      shown, shed, quiet,
      // x 10 and Return: one 500 (the real name with it); A moved; the pane has the keys; no task.
      "sent 500 10.00,0.00,0.00 size 4.00,2.00,3.00 angle 0.00 name 'Shed'",
      "'Block' 10'0.00\" 0'0.00\" 0'0.00\" 0.00\xA1" " 4'0.00\" 2'0.00\" 3'0.00\" 1152.00 name 'Shed' labels E-W N-S Vert lists 0 1",
      "A 10.00,0.00,0.00 to 14.00,2.00,3.00 angle 0.00 name 'Shed' phase 1 material 1 keeps 1",
      "document changed yes task no current material 1 focus pane",
      // E-W 6 and Angle 30, Tab in Angle: 505, then 501; the focus in E-W (the size read
      // back from the turned block, just under 6 feet, carries into the feet).
      "sent 505 10.00,0.00,0.00 size 6.00,2.00,3.00 angle 30.00 name 'Shed'",
      "sent 501 10.00,0.00,0.00 size 6.00,2.00,3.00 angle 30.00 name 'Shed'",
      "'Block' 10'0.00\" 0'0.00\" 0'0.00\" 30.00\xA1" " 6'0.00\" 2'0.00\" 3'0.00\" 1728.00 name 'Shed' labels L W H lists 0 1",
      "A 9.00,0.00,0.00 to 15.20,4.73,3.00 angle 30.00 name 'Shed' phase 1 material 1 keeps 1",
      "document changed yes task no current material 1 focus field 4",
      // Tab from Vert: the name field; from the name field: x.
      "'Block' 10'0.00\" 0'0.00\" 0'0.00\" 30.00\xA1" " 6'0.00\" 2'0.00\" 3'0.00\" 1728.00 name 'Shed' labels L W H lists 0 1",
      "A 9.00,0.00,0.00 to 15.20,4.73,3.00 angle 30.00 name 'Shed' phase 1 material 1 keeps 1",
      "document changed yes task no current material 1 focus field 8",
      "'Block' 10'0.00\" 0'0.00\" 0'0.00\" 30.00\xA1" " 6'0.00\" 2'0.00\" 3'0.00\" 1728.00 name 'Shed' labels L W H lists 0 1",
      "A 9.00,0.00,0.00 to 15.20,4.73,3.00 angle 30.00 name 'Shed' phase 1 material 1 keeps 1",
      "document changed yes task no current material 1 focus field 0",
      // y 0.005 away: nothing sent (the field shows the typed value).
      "'Block' 10'0.00\" 0'0.06\" 0'0.00\" 30.00\xA1" " 6'0.00\" 2'0.00\" 3'0.00\" 1728.00 name 'Shed' labels L W H lists 0 1",
      "A 9.00,0.00,0.00 to 15.20,4.73,3.00 angle 30.00 name 'Shed' phase 1 material 1 keeps 1",
      "document changed yes task no current material 1 focus field 1",
      // "zz" in z: a beep (the script expects it), nothing applied.
      "'Block' 10'0.00\" 0'0.06\" zz 30.00\xA1" " 6'0.00\" 2'0.00\" 3'0.00\" 1728.00 name 'Shed' labels L W H lists 0 1",
      "A 9.00,0.00,0.00 to 15.20,4.73,3.00 angle 30.00 name 'Shed' phase 1 material 1 keeps 1",
      "document changed yes task no current material 1 focus field 2",
      // Turned back to exactly 0 by the program: E-W, N-S, Vert.
      "'Block' 10'0.00\" 0'0.00\" 0'0.00\" 0.00\xA1" " 6'0.00\" 2'0.00\" 3'0.00\" 1728.00 name 'Shed' labels E-W N-S Vert lists 0 1",
      "A 10.00,0.00,0.00 to 16.00,2.00,3.00 angle 0.00 name 'Shed' phase 1 material 1 keeps 1",
      "document changed yes task no current material 1 focus field 2",
      // "none" from the material list: material 0 on A and current; the document changed.
      "'Block' 10'0.00\" 0'0.00\" 0'0.00\" 0.00\xA1" " 6'0.00\" 2'0.00\" 3'0.00\" 1728.00 name 'Shed' labels E-W N-S Vert lists 0 0",
      "A 10.00,0.00,0.00 to 16.00,2.00,3.00 angle 0.00 name 'Shed' phase 1 material 0 keeps 0",
      "document changed yes task no current material 0 focus field 2",
      // Roof from the phase list: phase 2, the members-keep-own-settings flag clear.
      "'Block' 10'0.00\" 0'0.00\" 0'0.00\" 0.00\xA1" " 6'0.00\" 2'0.00\" 3'0.00\" 1728.00 name 'Shed' labels E-W N-S Vert lists 1 0",
      "A 10.00,0.00,0.00 to 16.00,2.00,3.00 angle 0.00 name 'Shed' phase 2 material 0 keeps 0",
      "document changed yes task no current material 0 focus field 2",
      // "Barn" typed and entered; Return with the same name keeps the name where it was.
      "name block kept",
      "'Block' 10'0.00\" 0'0.00\" 0'0.00\" 0.00\xA1" " 6'0.00\" 2'0.00\" 3'0.00\" 1728.00 name 'Barn' labels E-W N-S Vert lists 1 0",
      "A 10.00,0.00,0.00 to 16.00,2.00,3.00 angle 0.00 name 'Barn' phase 2 material 0 keeps 0",
      "document changed yes task no current material 0 focus field 8",
      // A material renamed: A shown again with its name; Return in the name field keeps it.
      "'Block' 10'0.00\" 0'0.00\" 0'0.00\" 0.00\xA1" " 6'0.00\" 2'0.00\" 3'0.00\" 1728.00 name 'Barn' labels E-W N-S Vert lists 1 0",
      "A 10.00,0.00,0.00 to 16.00,2.00,3.00 angle 0.00 name 'Barn' phase 2 material 0 keeps 0",
      "document changed yes task no current material 0 focus field 8",
      // A 500 record with another name: A moves, its name stays.
      "'Block' 11'0.00\" 0'0.00\" 0'0.00\" 0.00\xA1" " 6'0.00\" 2'0.00\" 3'0.00\" 1728.00 name 'Barn' labels E-W N-S Vert lists 1 0",
      "A 11.00,0.00,0.00 to 17.00,2.00,3.00 angle 0.00 name 'Barn' phase 2 material 0 keeps 0",
      "document changed yes task no current material 0 focus field 8",
      // Meters: every field in meters.
      "'Block' 3.353m 0.000m 0.000m 0.00\xA1" " 1.829m 0.610m 0.914m 1.115 name 'Barn' labels E-W N-S Vert lists 1 0",
      "A 11.00,0.00,0.00 to 17.00,2.00,3.00 angle 0.00 name 'Barn' phase 2 material 0 keeps 0",
      "document changed yes task no current material 0 focus field 8",
      // The document window deactivated: nothing of it shown; active again: A shown.
      "'No Object Selected' 0.000m 0.000m 0.000m 0.00\xA1" " 0.000m 0.000m 0.000m 0.000 name '' labels E-W N-S Vert "
      "lists -1 -1",
      "A 11.00,0.00,0.00 to 17.00,2.00,3.00 angle 0.00 name 'Barn' phase 2 material 0 keeps 0",
      "document changed yes task no current material 0 focus field 8",
      "'Block' 3.353m 0.000m 0.000m 0.00\xA1" " 1.829m 0.610m 0.914m 1.115 name 'Barn' labels E-W N-S Vert lists 1 0",
      "A 11.00,0.00,0.00 to 17.00,2.00,3.00 angle 0.00 name 'Barn' phase 2 material 0 keeps 0",
      "document changed yes task no current material 0 focus pane",
      // A phase added and the lists filled again while A is shown: A's phase and material still
      // chosen in them.
      "'Block' 3.353m 0.000m 0.000m 0.00\xA1" " 1.829m 0.610m 0.914m 1.115 name 'Barn' labels E-W N-S Vert lists 1 0",
      "A 11.00,0.00,0.00 to 17.00,2.00,3.00 angle 0.00 name 'Barn' phase 2 material 0 keeps 0",
      "document changed yes task no current material 0 focus pane",
      // A name of 300 characters cut to 255.
      "name length 255",
      // Closed while showing A; A moved afterwards: the menu's 4002 on again.
      "4002 on",
      "no palette",
      "A 12.00,0.00,0.00 to 18.00,2.00,3.00 angle 0.00 name 'Barn' phase 2 material 0 keeps 0",
      "document changed yes task no current material 0 focus pane",
  };
  EXPECT_EQ(gLog, expected);
}

// The document closed while the palette shows its block A (Ctrl+W, as File > Close and Revert to
// Saved close it): the palette lets go of A and of the document's lists at once.
TEST_F(ObjectInfoScripts, ADocumentClosedLeavesThePaletteEmpty) {
  EXPECT_EQ(Run("object_info_document_gone.vls"), 0);
  ASSERT_FALSE(gLog.empty());
  EXPECT_EQ(gLog[0].rfind("'Block' 0'0.00\"", 0), 0u) << gLog[0];
  ASSERT_EQ(gLog.size(), 4u);
  EXPECT_EQ(gLog[3], "gone: 'No Object Selected' object no phases 0 materials 0 x 0'0.00\"");
}

// After each command that changes the selection the palette shows what is selected now, and a
// value typed after a Delete reaches no object: blocks A (3 feet high), B and C, the steps given
// as a user gives them (the Delete key, the Edit commands, a click on B, a click and a rubber band
// on empty space).
TEST_F(ObjectInfoScripts, AfterEachCommandThePaletteShowsWhatIsSelectedNow) {
  EXPECT_EQ(Run("object_info_after_commands.vls"), 0);
  const std::string a = " A 0.00,0.00,0.00 to 4.00,2.00,3.00";
  const std::string shownA = "'Block' shows A vert 3'0.00\" objects 3" + a + " in undo ";
  const std::string none = "'No Object Selected' shows none vert 0'0.00\" objects ";
  const std::string deleted = none + "2 A out undo on";
  const std::string several = "'Multiple Objects Selected' shows none vert 0'0.00\" objects 3" + a + " in undo on";
  const struct {
    const char* after;
    std::string shown;
  } steps[] = {
      {"A selected", shownA + "off"},
      {"the Delete key", deleted},
      {"Undo", shownA + "on"},
      {"Redo of the Clear", deleted},
      {"Edit > Clear", deleted},
      {"its Undo", shownA + "on"},
      {"Edit > Cut", deleted},
      {"its Undo", shownA + "on"},
      {"Select All", several},
      {"a click on B", "'Block' shows B vert 2'0.00\" objects 3" + a + " in undo on"},
      {"Select All and Group", "'Group' shows a Group vert 3'0.00\" objects 1 A out undo on"},
      {"its Undo", several},
      {"a click on empty space", none + "3" + a + " in undo on"},
      {"Select All and a rubber band on empty space", none + "3" + a + " in undo on"},
      {"Copy and Paste of A", "'Block' shows a Block vert 3'0.00\" objects 4" + a + " in undo off"},
      // Vert 10 typed and Return: it reaches nothing, and Undo is still the Delete's.
      {"Delete and a Vert typed", none + "3 A out undo on"},
      {"Undo", "'Block' shows A vert 3'0.00\" objects 4" + a + " in undo on"},
  };
  ASSERT_EQ(gLog.size(), std::size(steps));
  for (std::size_t i = 0; i < gLog.size(); ++i) EXPECT_EQ(gLog[i], steps[i].shown) << "after " << steps[i].after;
}

TEST(ObjectInfoBoxPlacement, BesideTheDocumentBelowAnOpenPhasesWindowAndInsideTheClientArea) {
  struct Case {
    SInt16 frameRight, clientRight;
    Boolean phasesOpen;
    SInt16 top, left;
  };
  const Case cases[] = {
      {500, 1024, false, 40, 535},  // 35 beyond the frame
      {500, 1024, true, 310, 535},  // below the phases window: 240 + 1.75 x 40
      {900, 1024, false, 40, 863},  // pulled back to 35 + 126 inside the client area
      {-100, 100, false, 40, 0},    // never left of the screen
  };
  for (const Case& c : cases) {
    const Rect frame{0, 0, 300, c.frameRight};
    const Rect client{20, 0, 768, c.clientRight};
    const Point at = CObjectInfoBox::Placement(frame, client, CObjectInfoBox::kWindowWidth, c.phasesOpen);
    EXPECT_EQ(at.v, c.top) << c.frameRight << " " << int(c.phasesOpen);
    EXPECT_EQ(at.h, c.left) << c.frameRight << " " << int(c.phasesOpen);
  }
}

// The space key and the arrows, with the palette open: the crosshair's point after each space,
// then the palette, A and the document after the nudges.
TEST_F(ObjectInfoScripts, SpacePutsTheCrosshairOnAHandleAndTheArrowsNudgeTheSelection) {
  EXPECT_EQ(Run("object_info_keys.vls"), 0);
  const std::vector<std::string> expected{
      // A's top corner; no handle under the mouse: the point stays; the plane's z-axis end.
      "point 4.00,0.00,3.00",
      "point 4.00,0.00,3.00",
      "point 0.00,0.00,15.00",
      // Right: x + 6 inches; the palette follows; the document changed, no task.
      "'Block' 0'6.00\" 0'0.00\" 0'0.00\" 0.00\xA1" " 4'0.00\" 2'0.00\" 3'0.00\" 1152.00 name 'Shed' labels E-W N-S Vert lists 0 1",
      "A 0.50,0.00,0.00 to 4.50,2.00,3.00 angle 0.00 name 'Shed' phase 1 material 1 keeps 1",
      "document changed yes task no current material 1 focus pane",
      // Up (y less), option-up twice and option-down (z up one step).
      "'Block' 0'6.00\" -0'6.00\" 0'6.00\" 0.00\xA1" " 4'0.00\" 2'0.00\" 3'0.00\" 1152.00 name 'Shed' labels E-W N-S Vert lists 0 1",
      "A 0.50,-0.50,0.50 to 4.50,1.50,3.50 angle 0.00 name 'Shed' phase 1 material 1 keeps 1",
      "document changed yes task no current material 1 focus pane",
      // Nothing selected: nothing moves (and no beep).
      "'No Object Selected' 0'0.00\" 0'0.00\" 0'0.00\" 0.00\xA1" " 0'0.00\" 0'0.00\" 0'0.00\" 0.00 name '' labels E-W N-S Vert lists -1 -1",
      "A 0.50,-0.50,0.50 to 4.50,1.50,3.50 angle 0.00 name 'Shed' phase 1 material 1 keeps 1",
      "document changed yes task no current material 1 focus pane",
      // In shadow mode: the nudge leaves it.
      "'Block' 0'0.00\" -0'6.00\" 0'6.00\" 0.00\xA1" " 4'0.00\" 2'0.00\" 3'0.00\" 1152.00 name 'Shed' labels E-W N-S Vert lists 0 1",
      "A 0.00,-0.50,0.50 to 4.00,1.50,3.50 angle 0.00 name 'Shed' phase 1 material 1 keeps 1",
      "document changed yes task no current material 1 focus pane",
  };
  EXPECT_EQ(gLog, expected);
}

// With the phases window open the palette lies below it, beside the document window.
TEST_F(ObjectInfoScripts, ThePaletteOpensBelowAnOpenPhasesWindow) {
  EXPECT_EQ(Run("object_info_place.vls"), 0);
  const std::vector<std::string> expected{"4002 off", "palette at 787,310 size 150x213 document right 752"};
  EXPECT_EQ(gLog, expected);
}

// A wall whose window is its current opening: the arrows slide the window within the wall.
TEST_F(ObjectInfoScripts, TheArrowsSlideACurrentOpeningWithinItsWall) {
  EXPECT_EQ(Run("object_info_nudge_opening.vls"), 0);
  // The steps go along the axes of the wall face's own frame, which this view gives as down the
  // face (its first axis) and along it (its second): each key moves the window 6 inches on the
  // face, the wall never.
  const std::string wall = "wall 0.00,0.00,0.00 to 10.00,1.00,3.00 window ";
  const std::string unchanged = "A 0.00,0.00,0.00 to 4.00,2.00,3.00 angle 0.00 name 'Shed' phase 1 material 1 keeps 1";
  const std::vector<std::string> expected{
      wall + "2.00,0.00,1.00 to 4.00,1.00,2.50",
      "'Opening' 2'0.00\" 0'0.00\" 1'0.00\" 0.00\xA1" " 2'0.00\" 1'0.00\" 1'6.00\" 288.00 name '' labels E-W N-S Vert lists 0 1",
      unchanged,
      "document changed no task no current material 1 focus pane",
      wall + "2.00,0.00,0.50 to 4.00,1.00,2.00",  // right
      wall + "2.50,0.00,0.50 to 4.50,1.00,2.00",  // option-up
      wall + "2.50,0.00,1.50 to 4.50,1.00,3.00",  // left twice: up to the wall's top
      "'Opening' 2'6.00\" 0'0.00\" 1'6.00\" 0.00\xA1" " 2'0.00\" 1'0.00\" 1'6.00\" 288.00 name '' labels E-W N-S Vert lists 0 1",
      unchanged,
      "document changed yes task no current material 1 focus pane",
  };
  EXPECT_EQ(gLog, expected);
}
