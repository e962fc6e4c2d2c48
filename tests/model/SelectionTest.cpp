#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ModelTestSupport.h"
#include "ObjectList.h"
#include "Selection.h"

namespace {

using modeltest::BoxRecord;
using modeltest::NoticeRecorder;
using modeltest::ObjectPtr;
using modeltest::PaletteStandIn;
using modeltest::ReadObject;
using modeltest::SelectionList;
using modeltest::ShownPhase;

// A block as the block's own reader leaves it: no current opening.
ObjectPtr Box(double x) {
  ObjectPtr box = ReadObject(BoxRecord({x, 0, 0}, {x + 1, 1, 1}));
  box->currentOpening = -1;
  return box;
}

std::vector<long> Reasons(const NoticeRecorder& recorder) {
  std::vector<long> reasons;
  for (const auto& notice : recorder.heard) reasons.push_back(notice.reason);
  return reasons;
}

TEST(Selection, ThePaletteFollowsTheSingleSelectedObject) {
  ShownPhase phase;
  SelectionList selection;
  PaletteStandIn palette;
  ObjectPtr a = Box(0), b = Box(2), c = Box(4);

  a->Select();
  EXPECT_TRUE(palette.LinkedWith(a.get()));
  ASSERT_EQ(Reasons(palette), (std::vector<long>{kInfoShowMe}));
  ASSERT_TRUE(palette.heard[0].hasRecord);
  EXPECT_EQ(palette.heard[0].record.position, (Vector3d{0, 0, 0}));
  EXPECT_EQ(palette.heard[0].record.size, (Vector3d{1, 1, 1}));

  // A second selection: the palette lets go of the first and shows that there are several.
  b->Select();
  ASSERT_EQ(Reasons(palette), (std::vector<long>{kInfoShowMe}));
  EXPECT_FALSE(palette.HasProvider(a.get()));
  EXPECT_FALSE(a->HasProvider(&palette));
  EXPECT_EQ(palette.multipleSelections, 1);

  // A third changes nothing in the palette, nor does going back to two.
  c->Select();
  c->Deselect();
  EXPECT_EQ(palette.heard.size(), 1u);
  EXPECT_EQ(palette.multipleSelections, 1);
  EXPECT_EQ(selection.Objects(), (std::vector<VLUser3DObject*>{a.get(), b.get()}));

  // Back to one: the one left is shown.
  a->Deselect();
  EXPECT_TRUE(palette.LinkedWith(b.get()));
  ASSERT_EQ(Reasons(palette), (std::vector<long>{kInfoShowMe, kInfoShowMe}));
  EXPECT_EQ(palette.heard[1].record.position, (Vector3d{2, 0, 0}));

  // None left: the palette lets go and says so.
  b->Deselect();
  EXPECT_EQ(Reasons(palette), (std::vector<long>{kInfoShowMe, kInfoShowMe, kInfoDeselected}));
  EXPECT_FALSE(palette.HasProvider(b.get()));
  EXPECT_FALSE(b->HasProvider(&palette));
  EXPECT_TRUE(selection.Objects().empty());
  for (const ObjectPtr* o : {&a, &b, &c}) EXPECT_FALSE((*o)->selected);
}

TEST(Selection, HeldNoticesReachThePaletteOnceWhenTheOutermostHoldEnds) {
  ShownPhase phase;
  SelectionList selection;
  PaletteStandIn palette;
  ObjectPtr a = Box(0), b = Box(2);
  a->Select();
  palette.heard.clear();
  {
    // The object shown taken out, as a Delete does: nothing heard until the hold ends, then that
    // none is selected, the links with the object gone.
    InfoBoxSilence outer;
    {
      InfoBoxSilence inner;
      a->Deselect();
      b->Select();
      b->Deselect();
      const Vector3d step{1, 0, 0};
      a->Move(&step);
      inner.Show();
    }
    EXPECT_TRUE(palette.heard.empty());
    outer.Show();
  }
  EXPECT_EQ(Reasons(palette), (std::vector<long>{kInfoDeselected}));
  EXPECT_FALSE(palette.HasProvider(a.get()));
  EXPECT_FALSE(a->HasProvider(&palette));
  // A hold in which nothing changed tells nothing.
  InfoBoxSilence().Show();
  EXPECT_EQ(palette.heard.size(), 1u);
  // One left selected after several: shown whole when the hold ends.
  {
    InfoBoxSilence hold;
    a->Select();
    b->Select();
    b->Deselect();
    hold.Show();
  }
  EXPECT_EQ(Reasons(palette), (std::vector<long>{kInfoDeselected, kInfoShowMe}));
  EXPECT_TRUE(palette.LinkedWith(a.get()));
  EXPECT_EQ(palette.heard[1].record.position, (Vector3d{1, 0, 0}));
  a->Deselect();
}

TEST(Selection, DeselectingSeveralTogetherLeavesWhatDeselectingEachInTurnLeaves) {
  ShownPhase phase;
  // Of four selected blocks (by index), those deselected.
  const std::vector<std::vector<int>> cases = {{0, 2}, {3}, {0, 1, 2}, {3, 2, 1, 0}, {}};
  for (const std::vector<int>& which : cases) {
    struct Outcome {
      std::vector<int> listed;
      std::vector<long> reasons;
      int linked = -1;
      int multiple = 0;
    };
    enum Way { kEachInTurn, kTogether, kFromAList };
    const auto run = [&which](Way way) {
      SelectionList selection;
      PaletteStandIn palette;
      std::vector<ObjectPtr> boxes;
      for (int i = 0; i < 4; ++i) boxes.push_back(Box(2.0 * i));
      for (const ObjectPtr& box : boxes) box->Select();
      palette.heard.clear();
      std::vector<VLUser3DObject*> chosen;
      for (int i : which) chosen.push_back(boxes[std::size_t(i)].get());
      if (way == kTogether) {
        DeselectEach(chosen);
      } else if (way == kFromAList) {
        // The list's last first, after an object before `first` that stays as it is.
        VLArray list(VLArray::kPointerSize);
        list.AppendPointer(boxes[0].get());
        for (auto i = chosen.rbegin(); i != chosen.rend(); ++i) list.AppendPointer(*i);
        DeselectEach(&list, 2);
      } else {
        for (VLUser3DObject* object : chosen) object->Deselect();
      }
      Outcome out;
      for (VLUser3DObject* object : selection.Objects())
        for (int i = 0; i < 4; ++i)
          if (boxes[std::size_t(i)].get() == object) out.listed.push_back(i);
      for (int i = 0; i < 4; ++i) {
        const bool listed = std::find(out.listed.begin(), out.listed.end(), i) != out.listed.end();
        EXPECT_EQ(boxes[std::size_t(i)]->selected != 0, listed) << i;
        if (palette.LinkedWith(boxes[std::size_t(i)].get())) out.linked = i;
      }
      out.reasons = Reasons(palette);
      out.multiple = palette.multipleSelections;
      return out;
    };
    const Outcome each = run(kEachInTurn);
    for (Way way : {kTogether, kFromAList}) {
      const Outcome together = run(way);
      EXPECT_EQ(together.listed, each.listed) << which.size() << " way " << way;
      // Together the palette is told once, of what remains; in turn it may hear each step too.
      EXPECT_LE(together.reasons.size(), 1u) << which.size() << " way " << way;
      if (!together.reasons.empty()) {
        ASSERT_FALSE(each.reasons.empty()) << which.size() << " way " << way;
        EXPECT_EQ(together.reasons.back(), each.reasons.back()) << which.size() << " way " << way;
      }
      EXPECT_EQ(together.linked, each.linked) << which.size() << " way " << way;
      EXPECT_EQ(together.multiple, each.multiple) << which.size() << " way " << way;
    }
  }
}

TEST(Selection, ObjectsThatCannotBeSelectedStayOut) {
  ShownPhase phase;
  SelectionList selection;
  ObjectPtr hidden = Box(0), otherPhase = Box(2);
  hidden->hidden = 1;
  otherPhase->phase = 2;  // no such phase: neither shown nor selectable
  for (VLUser3DObject* o : {hidden.get(), otherPhase.get()}) {
    o->Select();
    o->SelectFace(1);
    o->ToggleSelection();
    o->SelectHit(nullptr, nullptr, 0.0, -1);
    EXPECT_FALSE(o->selected);
    EXPECT_FALSE(o->faceMode);
  }
  EXPECT_TRUE(selection.Objects().empty());
}

TEST(Selection, SelectingAFaceOfASelectedObjectSwitchesToThatFace) {
  ShownPhase phase;
  SelectionList selection;
  ObjectPtr box = Box(0);
  box->Select();
  box->Select();  // already selected: nothing
  EXPECT_EQ(selection.Objects().size(), 1u);
  EXPECT_FALSE(box->faceMode);
  box->SelectFace(4);
  EXPECT_TRUE(box->faceMode);
  EXPECT_EQ(box->currentFace, 4);
  EXPECT_EQ(selection.Objects().size(), 1u);
  box->SelectFace(2);
  EXPECT_EQ(box->currentFace, 2);
  box->ToggleSelection();
  EXPECT_FALSE(box->selected);
  EXPECT_FALSE(box->faceMode);
  box->ToggleSelection();
  EXPECT_TRUE(box->selected);
  EXPECT_FALSE(box->faceMode);
}

TEST(Selection, WithoutASelectionListNothingIsSelectedNorInFaceMode) {
  ShownPhase phase;
  ObjectPtr box = Box(0);
  box->SelectFace(4);
  EXPECT_FALSE(box->selected);
  EXPECT_FALSE(box->faceMode);
}

TEST(Selection, WithThePaletteClosedOnlyTheListAndTheFlagsChange) {
  ShownPhase phase;
  SelectionList selection;
  ObjectPtr a = Box(0), b = Box(2);
  NoticeRecorder listener;
  listener.AttachToProvider(a.get());
  a->Select();
  b->Select();
  a->Deselect();
  const Vector3d offset{1, 0, 0};
  a->Move(&offset);  // the palette's notice goes to no one while it is closed
  EXPECT_TRUE(listener.heard.empty());
  EXPECT_EQ(selection.Objects(), (std::vector<VLUser3DObject*>{b.get()}));
  listener.DetachFromProvider(a.get());
}

TEST(Selection, AnObjectWithACurrentOpeningLeavesThePaletteAlone) {
  ShownPhase phase;
  SelectionList selection;
  PaletteStandIn palette;
  ObjectPtr a = Box(0);
  a->Select();
  a->currentOpening = 0;
  a->Deselect();
  EXPECT_EQ(Reasons(palette), (std::vector<long>{kInfoShowMe}));
  EXPECT_TRUE(palette.LinkedWith(a.get()));
  palette.DetachFromProvider(a.get());
  a->DetachFromProvider(&palette);
}

TEST(Selection, ForcedDeselectionLetsGoWhateverRemains) {
  ShownPhase phase;
  SelectionList selection;
  PaletteStandIn palette;
  ObjectPtr a = Box(0), b = Box(2), c = Box(4);
  a->Select();
  b->Select();
  palette.heard.clear();
  // Taken into a group: the one left is not shown at once, as it would be after Deselect, nor is
  // the palette told anything: a group's destructor does this.
  a->ForceDeselect();
  EXPECT_FALSE(a->selected);
  EXPECT_EQ(selection.Objects(), (std::vector<VLUser3DObject*>{b.get()}));
  EXPECT_FALSE(palette.HasProvider(b.get()));
  EXPECT_TRUE(palette.heard.empty());
  b->ForceDeselect();

  // The object the palette shows lets go of it; the palette is shown the selection next time.
  c->Select();
  c->ForceDeselect();
  EXPECT_EQ(Reasons(palette), (std::vector<long>{kInfoShowMe}));
  EXPECT_FALSE(palette.HasProvider(c.get()));
  EXPECT_FALSE(c->HasProvider(&palette));
  EXPECT_TRUE(selection.Objects().empty());
  InfoBoxSilence().Show();
  EXPECT_EQ(Reasons(palette), (std::vector<long>{kInfoShowMe, kInfoDeselected}));
}

TEST(Withdrawal, WhatWasMadeLeavesTheListAndTheSelectionTheOthersInTheirOrder) {
  ShownPhase phase;
  // Of five selected blocks in the object list (by index), the list of those made from its
  // second position on; the one at its first position stays. Made in turn they are the end of
  // the object list; one elsewhere (a list that was changed between) is found there, and one the
  // list never took (its room ran out) is disposed all the same.
  const struct {
    std::vector<int> made;
    bool lastUnlisted;
  } cases[] = {{{4}, false}, {{2, 3, 4}, false}, {{1, 4}, false}, {{3, 1}, false}, {{3, 4}, true}, {{}, false}};
  for (const auto& c : cases) {
    SelectionList selection;
    PaletteStandIn palette;
    std::vector<ObjectPtr> boxes;
    for (int i = 0; i < 5; ++i) boxes.push_back(Box(2.0 * i));
    VLArray objects(VLArray::kPointerSize), made(VLArray::kPointerSize);
    made.AppendPointer(boxes[0].get());
    for (int i = 0; i < 5; ++i) {
      boxes[std::size_t(i)]->Select();
      if (!(c.lastUnlisted && i == 4)) objects.AppendPointer(boxes[std::size_t(i)].get());
    }
    std::vector<VLUser3DObject*> kept;
    for (int i = 0; i < 5; ++i)
      if (std::find(c.made.begin(), c.made.end(), i) == c.made.end()) kept.push_back(boxes[std::size_t(i)].get());
    for (int i : c.made) made.AppendPointer(boxes[std::size_t(i)].release());

    WithdrawMade(&objects, &made, 2, false);

    std::vector<VLUser3DObject*> listed;
    for (long i = 1; i <= objects.GetNumItems(); ++i) listed.push_back(static_cast<VLUser3DObject*>(objects.PointerAt(i)));
    EXPECT_EQ(listed, kept) << c.made.size();
    EXPECT_EQ(selection.Objects(), kept) << c.made.size();
  }
}

TEST(Hiding, HiddenObjectsAreDeselectedAndShowComesBackChanged) {
  ShownPhase phase;
  SelectionList selection;
  PaletteStandIn palette;
  ObjectPtr box = Box(0);
  box->SelectFace(4);
  box->Hide();
  EXPECT_TRUE(box->hidden);
  EXPECT_FALSE(box->selected);
  EXPECT_FALSE(box->faceMode);
  EXPECT_TRUE(selection.Objects().empty());
  EXPECT_EQ(Reasons(palette), (std::vector<long>{kInfoShowMe, kInfoDeselected}));

  // Not drawn and not picked.
  EXPECT_FALSE(box->IsVisible());
  const Rect everywhere{-1000, -1000, 1000, 1000};
  box->screenBounds = everywhere;
  EXPECT_FALSE(box->HitScreenBounds(&everywhere));
  EXPECT_FALSE(box->PointInScreenBounds(Point{0, 0}));
  const Vector3d origin{0.5, 0.5, 5}, down{0, 0, -1};
  double distance = 100.0;
  SInt16 face = -1;
  EXPECT_FALSE(box->PickFace(Point{0, 0}, &origin, &down, &distance, &face));
  box->Select();
  EXPECT_FALSE(box->selected);

  box->changed = box->needsRedraw = 0;
  box->Show();
  EXPECT_FALSE(box->hidden);
  EXPECT_FALSE(box->selected);
  EXPECT_TRUE(box->changed);
  EXPECT_TRUE(box->needsRedraw);
  EXPECT_TRUE(box->PickFace(Point{0, 0}, &origin, &down, &distance, &face));

  // Showing what is shown marks nothing.
  box->changed = box->needsRedraw = 0;
  box->Show();
  EXPECT_FALSE(box->changed);
  EXPECT_FALSE(box->needsRedraw);
}

}  // namespace
