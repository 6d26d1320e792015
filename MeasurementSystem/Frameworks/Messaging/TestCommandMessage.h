#ifndef FRAMEWORKS_MESSAGING_TESTCOMMANDMESSAGE_H
#define FRAMEWORKS_MESSAGING_TESTCOMMANDMESSAGE_H

#include <cstdint>
#include <memory>

#include "Frameworks/IPC/Networking/CommunicationsCommand.h"
#include "Frameworks/IPC/Networking/PayloadContainer.h"
#include "Frameworks/Messaging/CloneableMessage.h"
#include "Frameworks/Messaging/DataMessage.h"

// A frame from the test server (TEST_COMMAND_DATA_MESSAGE), posted by the link's receiver straight to
// TestInterface: the header and the payload, each owned, either may be absent. Without a header it is
// the link-down notice. The link number tells which receiver posted it, so that whatever a stopped
// receiver left in the queue is recognised. The receiver's credit for the frame travels with it (see
// FrameCredits) and returns when the message goes, unless its handler takes it over.
class TestCommandMessage : public CloneableMessage<TestCommandMessage, DataMessage>
{
public:
    TestCommandMessage();
    ~TestCommandMessage() override = default;

    CommunicationsCommand* GetCommunicationsCommand() const { return m_communicationsCommand.get(); }
    PayloadContainer* GetPayloadContainer() const { return m_payloadContainer.get(); }
    // The message takes the object over.
    void SetCommunicationsCommand(std::unique_ptr<CommunicationsCommand> header);
    void SetPayloadContainer(std::unique_ptr<PayloadContainer> payload);

    bool IsLinkDown() const { return m_communicationsCommand == nullptr; }
    uint64_t GetLink() const { return m_link; }
    void SetLink(uint64_t link) { m_link = link; }
    // Held as long as the message, or by whoever takes it; a clone holds none.
    void SetCredit(std::shared_ptr<void> credit) { m_credit = std::move(credit); }
    std::shared_ptr<void> TakeCredit() { return std::move(m_credit); }

protected:
    // The copy owns copies of the header and the payload.
    TestCommandMessage(const TestCommandMessage& other);
    friend CloneableMessage;

private:
    std::unique_ptr<CommunicationsCommand> m_communicationsCommand;
    std::unique_ptr<PayloadContainer> m_payloadContainer;
    uint64_t m_link = 0;
    std::shared_ptr<void> m_credit;
};

#endif
