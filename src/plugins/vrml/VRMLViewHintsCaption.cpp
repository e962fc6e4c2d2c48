/*
 * Follows the view hints to their attribute set and from there to the caption string, giving each
 * reference received to an owner so that every return releases it.
 */
#include "VRMLViewHintsCaption.h"

#include "Q3Core.h"
#include "Q3Scene.h"
#include "VRMLReference.h"
#include "elements/D4CustomAttributes.h"

namespace vrmlbridge {

char* D3ViewHints::GetCaption(TQ3ViewHintsObject viewHints) {
  const TQ3ElementType type = D4AttributeType(kD4NameAttribute);
  TQ3AttributeSet set = nullptr;
  // A type of 0 ends the lookup before a set is fetched.
  if (type == 0 || Q3ViewHints_GetAttributeSet(viewHints, &set) != kQ3Success || !set) return nullptr;
  const VRMLReference heldSet(set);
  TQ3Object caption = nullptr;
  if (Q3AttributeSet_Get(set, type, &caption) != kQ3Success || !caption) return nullptr;
  const VRMLReference heldCaption(caption);
  char* text = nullptr;
  if (!Q3Object_IsType(caption, kQ3StringTypeCString) || Q3CString_GetString(caption, &text) != kQ3Success)
    return nullptr;
  return text;
}

}  // namespace vrmlbridge
