#include "Frameworks/Messaging/TransferDataToSDCardMessage.h"

TransferDataToSDCardMessage::TransferDataToSDCardMessage()
{
    m_dataType = TRANSFER_DATA_TO_SD_CARD_MESSAGE;
}

MessageBase* TransferDataToSDCardMessage::Clone() const
{
    auto* copy = new TransferDataToSDCardMessage;
    copy->Copy(*this);
    copy->m_value = m_value;
    copy->m_longValue = m_longValue;
    return copy;
}
