/*
 * Carries two independent integers, both 0 until set; the message neither checks them nor derives
 * one from the other.
 */
#ifndef FRAMEWORKS_MESSAGING_TRANSFERDATATOSDCARDMESSAGE_H
#define FRAMEWORKS_MESSAGING_TRANSFERDATATOSDCARDMESSAGE_H

#include <cstdint>

#include "Frameworks/Messaging/CloneableMessage.h"
#include "Frameworks/Messaging/DataMessage.h"

// A data transfer to the SD card; nothing sends it and nobody registers for it.
class TransferDataToSDCardMessage : public CloneableMessage<TransferDataToSDCardMessage, DataMessage>
{
public:
    TransferDataToSDCardMessage();
    ~TransferDataToSDCardMessage() override = default;

    int GetValue() const { return m_value; }
    void SetValue(int value) { m_value = value; }
    int64_t GetLongValue() const { return m_longValue; }
    void SetLongValue(int64_t value) { m_longValue = value; }

protected:
    // Protected, so that outside code copies the message through the CloneableMessage base, which
    // the friendship below lets in.
    TransferDataToSDCardMessage(const TransferDataToSDCardMessage&) = default;
    friend CloneableMessage;

private:
    int m_value = 0;
    // 64 bits wide, for numbers that do not fit in m_value.
    int64_t m_longValue = 0;
};

#endif
