/*
 * Holds two parallel tables, one of names to match against the configuration and one of texts to
 * display, with range-checked access to both. A row's position is its step index, so both tables
 * must keep the same order. Moving a row would also break the indices with a fixed role, such as 7
 * for ReferenceOpticalMeasurement.
 */
#include "Frameworks/Configuration/StepNames.h"

// Too many rows would not compile, but too few would: the rows left over would be
// default-constructed texts.
const StdString StepNames[kMeasurementStepCount] = {
    "HomePosition",
    "DarkCountMeasurement",
    "NoLight",
    "VerifyFlow",
    "SampleFlushDelivery",
    "SettlingTime",
    "LEDAdjustment",
    "ReferenceOpticalMeasurement",
    "OptionalMitigation",
    "ReferenceSRDVMeasurement",
    "PreMixStiring",
    "ReagentStaging",
    "ReagentAddition",
    "Light",
    "Mixing",
    "Debubbling",
    "SampleOpticalMeasurement",
    "SampleSRDVMeasurement",
    "SanityCheck",
};

// The spelling of these texts is what the data files and the GUI have always shown.
const StdString StepDescriptions[kMeasurementStepCount] = {
    "Verify Flag (Home Poisition)",
    "Dark Count Measurement",
    "Verify Flag (No Light)",
    "Sample Flush & Delivery Verify Flow",
    "Sample Flush & Delivery",
    "Sample Settling Time",
    "LED Adjustment",
    "Reference Optical Measurement",
    "Optional Mitigation",
    "Reference SRDV Measurement",
    "Pre Mix Stiring",
    "Reagent Staging",
    "Reagent Addition",
    "Verify Flag Sensor (Light)",
    "Mixing",
    "Color Development (Debubbling)",
    "Reacted Sample Optical Measurement",
    "Sample SRDV Measurement",
    "Sanity Check",
};

namespace
{
const StdString& Lookup(const StdString (&table)[kMeasurementStepCount], int stepIndex)
{
    // A static outlives the call, so the returned reference stays valid; indices -1 and 19 both
    // end here.
    static const StdString s_none;
    return (stepIndex >= 0 && stepIndex < kMeasurementStepCount) ? table[stepIndex] : s_none;
}
}  // namespace

const StdString& GetStepName(int stepIndex)
{
    return Lookup(StepNames, stepIndex);
}

const StdString& GetStepDescription(int stepIndex)
{
    return Lookup(StepDescriptions, stepIndex);
}
