#ifndef FRAMEWORKS_CONFIGURATION_STEPNAMES_H
#define FRAMEWORKS_CONFIGURATION_STEPNAMES_H

#include "Frameworks/Utilities/StdString.h"

// The steps of a measurement cycle, by step index: the names that the configuration's "Step" items are
// matched against, and the texts shown and logged for each step.
constexpr int kMeasurementStepCount = 19;

// Step indices with a fixed role in the cycle; every other step does what its record says.
constexpr int kDarkCountStepIndex = 1;
constexpr int kLEDAdjustmentStepIndex = 6;
constexpr int kReferenceStepIndex = 7;
constexpr int kReactedSampleStepIndex = 16;

extern const StdString StepNames[kMeasurementStepCount];
extern const StdString StepDescriptions[kMeasurementStepCount];

// The entries for an index that may lie outside the tables (an unmatched step is -1): empty text there.
const StdString& GetStepName(int stepIndex);
const StdString& GetStepDescription(int stepIndex);

#endif
