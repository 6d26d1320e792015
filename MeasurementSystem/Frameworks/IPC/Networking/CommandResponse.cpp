/*
 * Builds and sends the answer to one request. SetCommand copies the request and sets the expected
 * count, items are then gathered in the payload base, and SendResponse derives the header and
 * passes the whole to the link.
 */
#include "Frameworks/IPC/Networking/CommandResponse.h"

#include "Frameworks/IPC/Networking/TCPClient.h"
#include "Frameworks/Messaging/MessageController.h"

CommandResponse::CommandResponse() = default;

void CommandResponse::Reset()
{
    CommunicationsCommand::Clear();
    m_request.Clear();
    PayloadContainer::Reset();
    // The reply link is not touched, so it carries over from one request to the next.
    m_count = 0;
    m_period = 0.0;
}

void CommandResponse::SetCommand(const CommunicationsCommand* request)
{
    // Runs before the request is read, so request must not point into this object. With null, the
    // count stays 0 and IsDone is true.
    Reset();
    if (request == nullptr)
    {
        return;
    }
    m_request = *request;
    m_count = m_request.GetLength() == 0 ? 1 : m_request.GetLength();
    m_period = m_request.GetPeriod();
}

void CommandResponse::BuildResponse()
{
    // Starting from the stored request each time keeps a repeated build from exchanging the
    // addresses back.
    CommunicationsCommand::operator=(m_request);
    BuildResponseHeader(GetPayloadSize());
}

bool CommandResponse::SendResponse()
{
    if (m_replyClient == nullptr || !m_replyClient->IsConnected())
    {
        return false;
    }
    BuildResponse();
    if (!m_replyClient->SendCommand(this, this))
    {
        MessageController::LogMessage("CommandResponse::SendResponse  Unable to send information to Server",
                                      ERROR_LOG_LEVEL, Controller::TestInterface);
        return false;
    }
    MessageController::LogMessage("CommandResponse::SendResponse  Sent information to Server",
                                  INFORMATIONAL_LOG_LEVEL, Controller::TestInterface);
    return true;
}
