// The ADX file: a site, its regulation conditions and the building model, written as a short
// table of named sections for other shadow-regulation tools. Lengths pass through the data
// object's length conversion and are written as whole thousandths of the display unit.
#pragma once

#include <cstdio>

#include "UmbRecords.h"

namespace shadowlib {

// The section headings "*NAME".
void UmbWriteSectionName(std::FILE* f, const char* name);
// A counted point list (or, without the count, a level's area points): 1, or 0 on a failed line.
int UmbAdxPoints(std::FILE* f, const UmbPolyline2D* line, bool counted, bool zeroZ);
int UmbAdxNorth(std::FILE* f, const UmbSettings* settings);
int UmbAdxSiteConditions(std::FILE* f, const UmbSettings* settings, const UmbCalcJob* job);
int UmbAdxEmptyList(std::FILE* f);
int UmbAdxLevels(std::FILE* f, const UmbCalcJob* job, double distance1, double distance2);
int UmbAdxLevelArea(std::FILE* f, const UmbLevel* level);
int UmbAdxBuilding(std::FILE* f, const UmbGeometry* model);

// Test hook: opens the ADX file's stream in place of UmbOpenResultFile; null restores it.
void UmbSetAdxStreamOpener(std::FILE* (*open)(const char* name));

}  // namespace shadowlib
