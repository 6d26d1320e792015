/*
 * Pins down what the journal classes do in memory: the controller reports a fixed time, the buffer
 * hands out its one entry by reference, the mapped files stay closed and the event message gives
 * no clone. Each test builds its own objects, so the order of the tests does not matter.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "Frameworks/Messaging/MessageBase.h"
#include "System/LoggingControl/CircularBuffer.h"
#include "System/LoggingControl/JournalEventMessage.h"
#include "System/LoggingControl/JournalSystemController.h"
#include "System/LoggingControl/MemoryMappedFile.h"
#include "support/WaitUntil.h"

namespace
{
TEST(JournalTest, TheControllerReportsItsEntrysConstructionTime)
{
    const TimeInfo before;
    const JournalSystemController controller;
    const TimeInfo after;
    // Let the clock move on, so that a time taken at the call would differ from the construction time.
    ASSERT_TRUE(WaitUntil([&] { return TimeInfo() > after; }, std::chrono::seconds(5)));

    for (const TimeInfo& time : {controller.GetStartTime(), controller.GetEndTime()})
    {
        // The bounds are inclusive because the clock may not have moved between the three
        // constructions.
        EXPECT_LE(before, time);
        EXPECT_LE(time, after);
    }
    EXPECT_EQ(controller.GetStartTime(), controller.GetStartTime());
}

TEST(JournalTest, TheEntryKeepsWhatIsSetAndTheBufferHoldsOneEntry)
{
    CircularBuffer buffer;
    JournalEntry& entry = buffer.GetEntry();
    entry.SetEventNumber(7);
    entry.SetText("Pump stalled");
    entry.SetAcknowledged(true);
    TimeInfo end;
    // The entry began before this time was taken, so adding 1.5 s makes the strict comparison at
    // the end hold even if the clock stood still.
    end.AddMilliseconds(1500);
    entry.SetEndTime(end);

    // Reading through a const reference calls the const GetEntry, which must reach the same entry.
    const CircularBuffer& held = buffer;
    EXPECT_EQ(held.GetEntry().GetEventNumber(), 7);
    EXPECT_EQ(held.GetEntry().GetText(), "Pump stalled");
    EXPECT_TRUE(held.GetEntry().GetAcknowledged());
    EXPECT_FALSE(held.GetEntry().GetActive());
    EXPECT_EQ(held.GetEntry().GetEndTime(), end);
    EXPECT_LT(held.GetEntry().GetStartTime(), end);
}

// Nothing is opened or mapped: the file objects never report themselves open.
TEST(JournalTest, TheMappedFilesAreNeverOpen)
{
    for (const MemoryMappedFile& file : {MemoryMappedFile(), MemoryMappedFile(3)})
    {
        EXPECT_FALSE(file.IsOpen());
        EXPECT_FALSE(file.IsAvailable());
        EXPECT_EQ(file.GetName(), "");
    }
    MemoryMappedFile file;
    EXPECT_EQ(file.Map(), 0);
    EXPECT_EQ(file.Read(true, true), 0);
    EXPECT_EQ(file.Write(true, false), 0);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(JournalExportFile().GetMappedFile().IsOpen());
}

TEST(JournalTest, TheEventMessageMakesNoCloneAndCopiesOnlyItsDataMessagePart)
{
    // Taken outside the block, so that both messages are destroyed before the counts are compared.
    const long live = MessageBase::GetLiveCount();
    {
        JournalEventMessage message;
        message.SetEvent("door open");
        message.SetDirection(RESPONSE_DIRECTION);
        EXPECT_EQ(message.GetDataType(), -1);
        EXPECT_FALSE(message.IsCommand());

        // Were a clone ever returned, the pointer would free it and the live count would still
        // balance.
        std::unique_ptr<MessageBase> clone(message.Clone());
        EXPECT_EQ(clone, nullptr);

        JournalEventMessage copy;
        copy.Copy(message);
        EXPECT_EQ(copy.GetDirection(), RESPONSE_DIRECTION);
        EXPECT_EQ(copy.GetEvent(), "");
    }
    EXPECT_EQ(MessageBase::GetLiveCount(), live);
}
}  // namespace
