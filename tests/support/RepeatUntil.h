// Loops that wait on the code under test end by themselves. A test that repeats a step until the
// code reaches a state (a list grown or emptied, a dialog's button hit, the library closed, a
// pass not asked again) would hang until ctest's timeout, naming nothing, when a fault keeps the
// state from coming: RepeatUntil gives the step a number of tries and names what never came.
#pragma once

#include <gtest/gtest.h>

namespace vltest {

// Calls step until done() holds, at most tries times; false, with a test failure naming what,
// when done() still does not hold after them.
template <class Done, class Step>
bool RepeatUntil(Done done, Step step, long tries, const char* what) {
  for (long i = 0; i < tries && !done(); ++i) step();
  if (done()) return true;
  ADD_FAILURE() << what << " did not come after " << tries << " tries";
  return false;
}

}  // namespace vltest
