// Memory running out at each allocation of a translation: the translation raises the program's
// exception and leaves nothing behind (the fixture's end and the leak checker find nothing),
// whether the library posts its errors or its handler throws at once as the program's does.
#include <gtest/gtest.h>

#include <new>

#include "DETException.h"
#include "FailingAllocations.h"
#include "TranslateTestSupport.h"
#include "translate/D4TLightObject.h"

namespace translatetest {
namespace {

using TranslationFailures = Translation;

TEST_F(TranslationFailures, MemoryRunningOutAtEachAllocationLeavesNothing) {
  AddMaterial(" Paint\n4\nMaterialType: Properties\nColor: 0.25 0.5 0.75\nOpacity: 0.5\n"
              "SpecularReflectivity: 0.25\nSmoothnessExponent: 3\n");
  AddMaterial(" Lamp\n7\nMaterialType: Spot_Light\nColor: 1 0.5 0.25\nBrightness: 0.5\n"
              "Attentuation: kQ3AttenuationTypeInverseDistance\nInnerHalfAngle: 30\n"
              "FallOff: kQ3FallOffTypeCosine\nOuterHalfAngle: 45\n");
  AddMaterial(" Bulb\n9\nMaterialType: Point_Light\nColor: 1 1 1\nBrightness: 1\n"
              "Attentuation: kQ3AttenuationTypeNone\n");
  ObjectPtr wall = Wall();
  wall->materialId = 4;
  AddWindow(wall.get(), 1, 2, 1, 2);
  AddPolylineOpening(wall.get(), {{2.5, 1}, {3.5, 1}, {3, 2}});
  ObjectPtr spot = LExtrusion();
  spot->materialId = 7;
  ObjectPtr bulb = Block({0, 0, 0}, {1, 1, 1});
  bulb->materialId = 9;
  ObjectPtr group = GroupOf({Block({0, 0, 0}, {1, 1, 1}).release(),
                             Polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {}, true).release()});
  const TQ3ErrorMethod kThrowing = [](TQ3Error first, TQ3Error last, TQ3Int32 reference) {
    DEErrorHandler(first, last, reference);
  };
  for (bool throwingHandler : {false, true}) {
    SCOPED_TRACE(throwingHandler ? "throwing handler" : "posted errors");
    if (throwingHandler) Q3Error_Register(kThrowing, 0);
    for (VLUser3DObject* object : {wall.get(), spot.get(), bulb.get(), group.get()}) {
      long failures = 0;
      bool built = false;
      for (long allowed = 0; allowed < 5000 && !built; ++allowed) {
        context_->Reset();
        try {
          vltest::FailingAllocations running(allowed);
          auto translated = Translate(object);
          built = translated != nullptr;
        } catch (const DETException& e) {
          ++failures;
          EXPECT_NE(e.GetCode(), kDEErrorNone);
        } catch (const std::bad_alloc&) {
          ++failures;
        }
      }
      EXPECT_TRUE(built);
      EXPECT_GT(failures, 3) << "every allocation of the build was made to fail once";
    }
  }
}

}  // namespace
}  // namespace translatetest
