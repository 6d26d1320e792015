#ifndef FRAMEWORKS_MESSAGING_REMOTEINDICATORTESTMESSAGE_H
#define FRAMEWORKS_MESSAGING_REMOTEINDICATORTESTMESSAGE_H

#include "Frameworks/Messaging/CloneableMessage.h"
#include "Frameworks/Messaging/DataMessage.h"
#include "Frameworks/Utilities/StdString.h"

// A lamp self-test request (item 0 the connection, 1 to 6 one LED) and its result.
class RemoteIndicatorTestMessage : public CloneableMessage<RemoteIndicatorTestMessage, DataMessage>
{
public:
    RemoteIndicatorTestMessage();
    ~RemoteIndicatorTestMessage() override = default;

    int GetTestItem() const { return m_testItem; }
    void SetTestItem(int item) { m_testItem = item; }
    bool GetResult() const { return m_result; }
    void SetResult(bool result) { m_result = result; }

protected:
    RemoteIndicatorTestMessage(const RemoteIndicatorTestMessage&) = default;
    friend CloneableMessage;

private:
    int m_testItem = 0;
    bool m_result = false;
};

// The failure text of each lamp self-test item.
constexpr int kRemoteIndicatorTestCount = 7;
extern const StdString RemoteIndicatorTestTexts[kRemoteIndicatorTestCount];

#endif
