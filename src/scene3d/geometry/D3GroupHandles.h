// The group handles' answer to whether they are of a type (D3Group::IsType and
// D3IOProxyDisplayGroup::IsType), for handles of those classes.
#pragma once

#include "D3Object.h"

// Asks each member in group order through a handle of its own class; a member that answers
// true goes back to its position (its conversion may have replaced it). True when one did.
bool D3GroupIsType(D3Object& group, TQ3ObjectType type);
// Chooses one representation: the first member of exactly that type, else the first member
// that can become it (converted); the choice moves in front of the other members. False, with
// the group unchanged, when no member is or can become the type.
bool D3IOProxyDisplayGroupIsType(D3Object& group, TQ3ObjectType type);
