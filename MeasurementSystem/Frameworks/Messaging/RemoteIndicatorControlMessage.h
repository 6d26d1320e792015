#ifndef FRAMEWORKS_MESSAGING_REMOTEINDICATORCONTROLMESSAGE_H
#define FRAMEWORKS_MESSAGING_REMOTEINDICATORCONTROLMESSAGE_H

#include "Frameworks/Messaging/CloneableMessage.h"
#include "Frameworks/Messaging/DataMessage.h"

// A lamp status request (water and analyzer status: 1 normal, 2 alert, 3 alarm) and its acknowledgement.
class RemoteIndicatorControlMessage : public CloneableMessage<RemoteIndicatorControlMessage, DataMessage>
{
public:
    RemoteIndicatorControlMessage();
    ~RemoteIndicatorControlMessage() override = default;

    int GetWaterStatus() const { return m_waterStatus; }
    void SetWaterStatus(int value) { m_waterStatus = value; }
    int GetAnalyzerStatus() const { return m_analyzerStatus; }
    void SetAnalyzerStatus(int value) { m_analyzerStatus = value; }
    // Which status a request sets: 0 both, 1 analyzer, 2 water.
    int GetIndicatorSelector() const { return m_indicatorSelector; }
    void SetIndicatorSelector(int value) { m_indicatorSelector = value; }

protected:
    RemoteIndicatorControlMessage(const RemoteIndicatorControlMessage&) = default;
    friend CloneableMessage;

private:
    int m_waterStatus = 0;
    int m_analyzerStatus = 0;
    int m_indicatorSelector = 0;
};

#endif
