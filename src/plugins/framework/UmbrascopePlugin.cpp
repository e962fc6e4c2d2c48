/*
 * Clone hands out a newly built plug-in and copies nothing from this one.
 */
#include "UmbrascopePlugin.h"

DPPlugin* UmbrascopePlugin::Clone() const { return new UmbrascopePlugin; }
