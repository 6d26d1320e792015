#ifndef FRAMEWORKS_IPC_NETWORKING_COMMANDRESPONSE_H
#define FRAMEWORKS_IPC_NETWORKING_COMMANDRESPONSE_H

#include <cstdint>

#include "Frameworks/IPC/Networking/CommunicationsCommand.h"
#include "Frameworks/IPC/Networking/PayloadContainer.h"

class TCPClient;

// The response to one request while it is built: its header (the first base), its items (the second),
// the request it answers, how many results are still expected, and the link it goes back on.
class CommandResponse : public CommunicationsCommand, public PayloadContainer
{
public:
    CommandResponse();
    ~CommandResponse() override = default;

    void Reset();
    // Starts the response to a request: items cleared, count := the request's length (1 for 0).
    void SetCommand(const CommunicationsCommand* request);
    // The link the response goes back on; not owned; null for none.
    void SetClient(TCPClient* client) { m_replyClient = client; }
    TCPClient* GetClient() const { return m_replyClient; }
    const CommunicationsCommand& GetRequest() const { return m_request; }

    uint32_t GetPayloadSize() const { return GetSize(); }
    uint32_t GetCount() const { return m_count; }
    bool IsDone() const { return m_count == 0; }
    void DecrementCount() { --m_count; }

    // The response's header from the request's, for the items so far.
    void BuildResponse();
    // Builds the response and sends it on the link when there is a connected one; the items stay.
    bool SendResponse();

private:
    CommunicationsCommand m_request;
    TCPClient* m_replyClient = nullptr;
    uint32_t m_count = 0;
    double m_period = 0.0;
};

#endif
