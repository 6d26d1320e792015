#ifndef FRAMEWORKS_MESSAGING_MEASUREMENTSTEPDATAMESSAGE_H
#define FRAMEWORKS_MESSAGING_MEASUREMENTSTEPDATAMESSAGE_H

#include <memory>

#include "Frameworks/Messaging/CloneableMessage.h"
#include "Frameworks/Messaging/DataMessage.h"
#include "Frameworks/Utilities/StepResults.h"

// The readings of one executed measurement step (MEASUREMENT_STEP_DATA_MESSAGE). The message owns its
// own copy of the step results, or none.
class MeasurementStepDataMessage : public CloneableMessage<MeasurementStepDataMessage, DataMessage>
{
public:
    MeasurementStepDataMessage();
    ~MeasurementStepDataMessage() override = default;

    // The owned record; null when there is none.
    StepResults* GetStepResults() const { return m_stepResults.get(); }
    // Replaces the owned record with a copy of the given one (none for null); the caller keeps its own.
    void SetStepResults(const StepResults* results);

    // The step file's header line, and one row per reading of the step (empty without readings).
    StdString GetCSVHeader() const;
    StdString GetCSVRows() const;

protected:
    // The copy owns a copy of the record.
    MeasurementStepDataMessage(const MeasurementStepDataMessage& other);
    friend CloneableMessage;

private:
    std::unique_ptr<StepResults> m_stepResults;
};

#endif
