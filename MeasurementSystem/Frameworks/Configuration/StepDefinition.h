#ifndef FRAMEWORKS_CONFIGURATION_STEPDEFINITION_H
#define FRAMEWORKS_CONFIGURATION_STEPDEFINITION_H

#include <map>

#include "Frameworks/Configuration/InfoContainer.h"
#include "Frameworks/Configuration/MeasurementStep.h"
#include "Frameworks/Utilities/XMLData.h"

// The configured steps of the measurement cycle by step index; owns the records. Built once, then only
// read by the cycle's threads.
class StepDefinition : public XMLData
{
public:
    using StepMap = std::map<int, MeasurementStep*>;

    StepDefinition() = default;
    // Copies hold records of their own, so each table deletes only what it owns.
    StepDefinition(const StepDefinition& other);
    StepDefinition& operator=(const StepDefinition& other);
    ~StepDefinition() override;

    // Replaces the table with the steps of the definitions (keyed by step name) that are named in
    // StepNames and read whole. True when at least one step was stored.
    bool Build(const InfoContainer* definitions);
    // Null for -1, an index without a record, or one whose definition was incomplete.
    MeasurementStep* GetStep(int index) const;
    int GetCount() const { return static_cast<int>(m_steps.size()); }
    void Clear();

private:
    StepMap m_steps;
};

#endif
