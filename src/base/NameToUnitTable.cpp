/*
 * Defines the name tables for reading units and the pointer that selects one of them.
 * Measurement::Parse installs its table there for the length of the parse, so the same mark can
 * mean different units: 5' is feet with a length table and minutes with an angle table. All are
 * constinit, so they are ready before any dynamic initialisation runs.
 */
#include "NameToUnitTable.h"

constinit const NameToUnitTable gLengthNameTable{{"miles", gMiles},
                                                 {"feet", gFeet},
                                                 {"inches", gInches},
                                                 {"kilometers", gKilometers},
                                                 {"meters", gMeters},
                                                 {"centimeters", gCentimeters},
                                                 {"millimeters", gMillimeters},
                                                 {"mi", gMiles},
                                                 {"ft", gFeet},
                                                 {"'", gFeet},
                                                 {"in", gInches},
                                                 {"\"", gInches},
                                                 {"km", gKilometers},
                                                 {"m", gMeters},
                                                 {"cm", gCentimeters},
                                                 {"mm", gMillimeters}};

// Leaves out the full words, so "feet" is found only in gLengthNameTable.
constinit const NameToUnitTable gShortLengthNameTable{
    {"mi", gMiles},      {"'", gFeet},   {"ft", gFeet},        {"\"", gInches},     {"in", gInches},
    {"km", gKilometers}, {"m", gMeters}, {"cm", gCentimeters}, {"mm", gMillimeters}};

// The degree sign is the single byte 0xA1; a degree sign encoded as UTF-8 is two other bytes and
// matches no entry.
constinit const NameToUnitTable gAngleNameTable{
    {"radians", gRadians}, {"degrees", gDegrees}, {"minutes", gMinutes}, {"seconds", gSeconds},
    {"rad", gRadians},     {"deg", gDegrees},     {"\xA1", gDegrees},    {"min", gMinutes},
    {"'", gMinutes},       {"sec", gSeconds},     {"\"", gSeconds}};

constinit const NameToUnitTable gShortAngleNameTable{{"rad", gRadians}, {"deg", gDegrees}, {"\xA1", gDegrees},
                                                     {"min", gMinutes}, {"'", gMinutes},   {"sec", gSeconds},
                                                     {"\"", gSeconds}};

// Only the table pointed to is const; the pointer itself is reassigned by the scopes.
constinit const NameToUnitTable* gCurrentNameToUnitTable = nullptr;
