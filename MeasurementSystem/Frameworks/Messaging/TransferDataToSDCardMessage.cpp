/*
 * Sets the data type that tells this message from other data messages.
 */
#include "Frameworks/Messaging/TransferDataToSDCardMessage.h"

TransferDataToSDCardMessage::TransferDataToSDCardMessage()
{
    m_dataType = TRANSFER_DATA_TO_SD_CARD_MESSAGE;
}

