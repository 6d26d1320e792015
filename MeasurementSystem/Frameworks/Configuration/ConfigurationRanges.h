#ifndef FRAMEWORKS_CONFIGURATION_CONFIGURATIONRANGES_H
#define FRAMEWORKS_CONFIGURATION_CONFIGURATIONRANGES_H

#include <cstddef>

#include "Frameworks/Utilities/StdString.h"

// The values of a numeric key that a working instrument can use, both ends included. A value outside
// them is refused like a missing key; the shipped configuration states each range in the key's
// description. The section of a step's keys is MEASUREMENT_STEP.
struct ConfigurationRange
{
    const char* section;
    const char* key;
    double lowest;
    double highest;
};

extern const ConfigurationRange ConfigurationRanges[];
extern const size_t ConfigurationRangeCount;

// Null for a key that has no range.
const ConfigurationRange* FindConfigurationRange(const StdString& section, const StdString& key);

// "<lowest> to <highest>", each written as the shortest exact text ("0 to 3600000", "0.01 to 100").
StdString RangeText(const ConfigurationRange& range);

#endif
