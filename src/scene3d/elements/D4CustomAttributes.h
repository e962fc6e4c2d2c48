// The attributes that translated model geometry carries: registered at start-up, before the
// element classes. The lower layers look them up by name.
#pragma once

#include "Q3.h"

enum D4Attribute {
  kD4ObjectType = 0,
  kD4MaterialShader,
  kD4MaterialType,
  kD4Material,
  kD4Light,
  kD4MaterialName,
  kD4CollectionName,
  kD4TextureName,
  kD4ScaleAttribute,
  kD4NameAttribute,
  kD4IsEndCap,
  kD4AttributeCount
};

// Registers the eleven classes in this order; the first that does not register raises
// kDEErrorQD3DInitializationFailed "D4RegisterAllCustomAttributes" and stops the rest.
void D4RegisterAllCustomAttributes();
// Unregisters each registered class; a failure of one does not stop the others.
void D4UnregisterAllCustomAttributes();

const char* D4AttributeName(D4Attribute which);
TQ3ElementType D4AttributeType(D4Attribute which);
TQ3XObjectClass D4AttributeClass(D4Attribute which);

// The readers, shared with the legacy names that add these attributes.
TQ3Status D4ReadObjectAttribute(TQ3Object set, TQ3FileObject file, TQ3ElementType type);
TQ3Status D4ReadScaleAttribute(TQ3Object set, TQ3FileObject file, TQ3ElementType type);
