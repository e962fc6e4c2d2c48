// The preference consultant. An object that needs a setting of the scene asks the consultant
// nearest to it; each consultant answers the questions it knows (TD3Pref catalogue, D3Prefs.h)
// and passes the others to its delegate. The chain of a scene window runs from the scene pane to
// its scene, then to the scene's model, which ends it.
#pragma once

#include "D3Prefs.h"

class D3Consultant {
 public:
  // `delegate` (null allowed, not owned) is asked whatever this consultant does not answer.
  explicit D3Consultant(D3Consultant* delegate = nullptr) : delegate_(delegate) {}
  virtual ~D3Consultant() = default;
  D3Consultant(const D3Consultant&) = delete;
  D3Consultant& operator=(const D3Consultant&) = delete;

  // Writes the answer to (type, key) at `value`, the size of the type. Here: passes the question
  // to the delegate; at the end of the chain shows "CODE ERROR: Unrecognized TD3Pref." as a
  // programmer message and leaves `value` untouched, so callers that need a defined value
  // initialise it before asking.
  virtual void GetPref(TD3PrefType type, TD3Pref key, void* value);
  // Stores the value read at `value`. Here: passed on like GetPref, ending in the same message
  // with nothing stored.
  virtual void SetPref(TD3PrefType type, TD3Pref key, const void* value);

  D3Consultant* Delegate() const { return delegate_; }

 private:
  D3Consultant* delegate_;
};
