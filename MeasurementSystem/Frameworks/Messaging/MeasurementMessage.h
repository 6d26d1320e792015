#ifndef FRAMEWORKS_MESSAGING_MEASUREMENTMESSAGE_H
#define FRAMEWORKS_MESSAGING_MEASUREMENTMESSAGE_H

#include "Frameworks/Messaging/CloneableMessage.h"
#include "Frameworks/Messaging/DataMessage.h"
#include "Frameworks/Utilities/MeasurementResults.h"

// The result of one successful measurement cycle (MEASUREMENT_DATA_MESSAGE).
class MeasurementMessage : public CloneableMessage<MeasurementMessage, DataMessage>
{
public:
    MeasurementMessage();
    ~MeasurementMessage() override = default;

    MeasurementResults GetMeasurementResults() const { return m_results; }
    void SetMeasurementResults(const MeasurementResults& results) { m_results = results; }

    // The measurement file's header line and this result's row, each ended by "\r\n".
    StdString GetCSVHeader() const;
    StdString GetCSVRow() const;

protected:
    MeasurementMessage(const MeasurementMessage&) = default;
    friend CloneableMessage;

private:
    MeasurementResults m_results;
};

#endif
