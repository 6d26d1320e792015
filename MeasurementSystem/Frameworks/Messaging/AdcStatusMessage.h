/*
 * Carries one AdcStatusInfo as the payload of a data message and leaves cloning to its base.
 */
#ifndef FRAMEWORKS_MESSAGING_ADCSTATUSMESSAGE_H
#define FRAMEWORKS_MESSAGING_ADCSTATUSMESSAGE_H

#include "Frameworks/Messaging/CloneableMessage.h"
#include "Frameworks/Messaging/DataMessage.h"
#include "Frameworks/Utilities/AdcStatusInfo.h"

// A test server's board-ADC sampling request and the engine's answer with the samples.
class AdcStatusMessage : public CloneableMessage<AdcStatusMessage, DataMessage>
{
public:
    AdcStatusMessage();
    ~AdcStatusMessage() override = default;

    // Lets the holder change the record in place, where SetAdcStatusInfo replaces it whole.
    AdcStatusInfo& GetAdcStatusInfo() { return m_adcStatusInfo; }
    const AdcStatusInfo& GetAdcStatusInfo() const { return m_adcStatusInfo; }
    void SetAdcStatusInfo(const AdcStatusInfo& info) { m_adcStatusInfo = info; }

protected:
    AdcStatusMessage(const AdcStatusMessage&) = default;
    friend CloneableMessage;

private:
    // Held by value, so the defaulted copy constructor gives a clone its own member.
    AdcStatusInfo m_adcStatusInfo;
};

#endif
