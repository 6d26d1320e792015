#ifndef FRAMEWORKS_MESSAGING_MEASUREMENTSTATUSMESSAGE_H
#define FRAMEWORKS_MESSAGING_MEASUREMENTSTATUSMESSAGE_H

#include "Frameworks/Messaging/CloneableMessage.h"
#include "Frameworks/Messaging/DataMessage.h"
#include "Frameworks/Utilities/MeasurementStatusInfo.h"

// One progress text of the measurement cycle, for the status file and the GUI
// (MEASUREMENT_STATUS_MESSAGE).
class MeasurementStatusMessage : public CloneableMessage<MeasurementStatusMessage, DataMessage>
{
public:
    MeasurementStatusMessage();
    ~MeasurementStatusMessage() override = default;

    MeasurementStatusInfo GetMeasurementStatusInfo() const { return m_statusInfo; }
    void SetMeasurementStatusInfo(const MeasurementStatusInfo& info) { m_statusInfo = info; }

    // The status file's header line and this message's row, each ended by "\r\n".
    StdString GetCSVHeader() const;
    StdString GetCSVRow() const;

protected:
    MeasurementStatusMessage(const MeasurementStatusMessage&) = default;
    friend CloneableMessage;

private:
    MeasurementStatusInfo m_statusInfo;
};

#endif
