/*
 * Holds the two built-in tables of unit names and the pointer to the one in force. Both name the
 * same eleven lengths and angles, one in words and one in short marks. Areas, volumes and gNoUnit
 * have no entry, so NameOf gives an empty name for them.
 */
#include "UnitToNameTable.h"

constinit const UnitToNameTable gDisplayNameTable{{gMiles, "Miles"},
                                                  {gFeet, "Feet"},
                                                  {gInches, "Inches"},
                                                  {gKilometers, "Kilometers"},
                                                  {gMeters, "Meters"},
                                                  {gCentimeters, "Centimeters"},
                                                  {gMillimeters, "Millimeters"},
                                                  {gRadians, "Radians"},
                                                  {gDegrees, "Degrees"},
                                                  {gMinutes, "Minutes"},
                                                  {gSeconds, "Seconds"}};

// Feet and minutes share one mark, as do inches and seconds, so a short name alone does not tell
// the unit.
constinit const UnitToNameTable gShortNameTable{{gMiles, "mi"},       {gFeet, "'"},      {gInches, "\""},
                                                {gKilometers, "km"},  {gMeters, "m"},    {gCentimeters, "cm"},
                                                {gMillimeters, "mm"}, {gRadians, "rad"}, {gDegrees, "\xA1"},
                                                {gMinutes, "'"},      {gSeconds, "\""}};

// Only the table is const; the pointer itself can be changed.
constinit const UnitToNameTable* gCurrentUnitToNameTable = &gDisplayNameTable;
