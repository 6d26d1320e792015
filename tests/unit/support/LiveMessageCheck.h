#ifndef TESTS_UNIT_SUPPORT_LIVEMESSAGECHECK_H
#define TESTS_UNIT_SUPPORT_LIVEMESSAGECHECK_H

#include <gtest/gtest.h>

#include "Frameworks/Messaging/MessageBase.h"

// A fixture that fails a test which leaves a message alive or deletes one twice: the count of live
// messages must be back where it started when the test body has ended.
class LiveMessageCheck : public ::testing::Test
{
protected:
    void SetUp() override { m_liveAtStart = MessageBase::GetLiveCount(); }
    void TearDown() override
    {
        EXPECT_EQ(m_liveAtStart, MessageBase::GetLiveCount()) << "messages leaked or deleted twice";
    }

private:
    long m_liveAtStart = 0;
};

#endif
