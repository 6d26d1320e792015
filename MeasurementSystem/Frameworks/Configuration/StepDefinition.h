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

    // Replaces the table with the steps of the definitions (keyed by step name). A cycle needs every step:
    // each one missing is logged with its index, its name and the configured names that match no step,
    // and a table that lacks a step, or has one that does not read whole, is refused: it is left empty
    // and the result is false. The file is named in the texts.
    bool Build(const InfoContainer* definitions, const StdString& file = StdString());
    // Null for -1, or an index without a record.
    MeasurementStep* GetStep(int index) const;
    int GetCount() const { return static_cast<int>(m_steps.size()); }
    void Clear();

private:
    StepMap m_steps;
};

#endif
