/*
 * Checks that data messages carry their payload, type and addressing intact through cloning and
 * delivery. A table gives, for a range of message classes, a maker for a filled message and a test
 * for the same payload; one loop clones the filled messages, destroys the originals and examines
 * the clones. The step message holds its record through a pointer and has its own test, which
 * checks who owns what. The last test sends two timer messages to probe controllers, first without
 * a router and then with one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Frameworks/Messaging/AckTimerExpiredMessage.h"
#include "Frameworks/Messaging/AdcStatusMessage.h"
#include "Frameworks/Messaging/GUIResponseMessage.h"
#include "Frameworks/Messaging/LogInfoMessage.h"
#include "Frameworks/Messaging/MeasurementMessage.h"
#include "Frameworks/Messaging/MeasurementStatusMessage.h"
#include "Frameworks/Messaging/MeasurementStepDataMessage.h"
#include "Frameworks/Messaging/PeriodicHardwareTestMessage.h"
#include "Frameworks/Messaging/RemoteIndicatorAudioControlMessage.h"
#include "Frameworks/Messaging/RemoteIndicatorCalculateCableLength.h"
#include "Frameworks/Messaging/RemoteIndicatorControlMessage.h"
#include "Frameworks/Messaging/RemoteIndicatorTestMessage.h"
#include "Frameworks/Messaging/TestDigitalInputPinsMessage.h"
#include "Frameworks/Messaging/TestDigitalOutputPinsMessage.h"
#include "Frameworks/Messaging/TestPWMMessage.h"
#include "Frameworks/Messaging/TimerCompleteMessage.h"
#include "Frameworks/Messaging/TransferDataToSDCardMessage.h"
#include "Frameworks/Messaging/UserInterfaceDataMessage.h"
#include "support/LiveMessageCheck.h"
#include "support/ProbeController.h"
#include "support/RouterHarness.h"

namespace
{
class DataMessagesTest : public LiveMessageCheck
{
};

// One row per class: its type, how to give a message a payload unlike the defaults, and how to tell
// that another message carries the same payload.
struct PayloadCase
{
    const char* name;
    int type;
    // Returns a raw pointer that the caller owns; the loop below puts it into a unique_ptr at
    // once.
    std::function<DataMessage*()> makeFilled;
    // Runs on the clone after the original is destroyed, so it must compare against literal values
    // and not against the original. A class without a payload simply answers true.
    std::function<bool(const DataMessage&)> carriesPayload;
};

// Casting to a reference throws std::bad_cast when the message is of another class, so a row with
// the wrong type fails the test instead of reading foreign memory.
template <typename Message>
const Message& As(const DataMessage& message)
{
    return dynamic_cast<const Message&>(message);
}

std::vector<PayloadCase> PayloadCases()
{
    return {
        {"AdcStatusMessage", ADC_STATUS_MESSAGE,
         [] {
             auto* m = new AdcStatusMessage;
             m->GetAdcStatusInfo().SetChannel(12);
             // The sample count is a field of its own, not the size of the sample list: it is 3
             // here while one sample is added, and the check expects both numbers back.
             m->GetAdcStatusInfo().SetSampleCount(3);
             m->GetAdcStatusInfo().AddSample(1, 2, 345);
             return m;
         },
         [](const DataMessage& d) {
             const auto& info = As<AdcStatusMessage>(d).GetAdcStatusInfo();
             return info.GetChannel() == 12 && info.GetSampleCount() == 3 && info.GetSamples().size() == 1 &&
                    info.GetSamples().front().value == 345;
         }},
        {"LogInfoMessage", LOGGING_DATA_MESSAGE,
         [] {
             auto* m = new LogInfoMessage;
             m->SetLogInfo("text", WARNING_LOG_LEVEL);
             return m;
         },
         [](const DataMessage& d) {
             const auto& info = As<LogInfoMessage>(d).GetLogInfo();
             return info.GetText() == "text" && info.GetLevel() == WARNING_LOG_LEVEL;
         }},
        {"MeasurementMessage", MEASUREMENT_DATA_MESSAGE,
         [] {
             auto* m = new MeasurementMessage;
             MeasurementResults results;
             results.SetChlorine(1.5);
             results.SetIndex(7);
             m->SetMeasurementResults(results);
             return m;
         },
         [](const DataMessage& d) {
             const auto results = As<MeasurementMessage>(d).GetMeasurementResults();
             return results.GetChlorine() == 1.5 && results.GetIndex() == 7;
         }},
        {"MeasurementStatusMessage", MEASUREMENT_STATUS_MESSAGE,
         [] {
             auto* m = new MeasurementStatusMessage;
             MeasurementStatusInfo info;
             info.SetText("Priming");
             m->SetMeasurementStatusInfo(info);
             return m;
         },
         [](const DataMessage& d) {
             return As<MeasurementStatusMessage>(d).GetMeasurementStatusInfo().GetText() == "Priming";
         }},
        {"TimerCompleteMessage", TIMER_COMPLETION_DATA_MESSAGE,
         [] {
             auto* m = new TimerCompleteMessage;
             m->SetTimeout(1500);
             m->SetTag(MOVE_TO_TEST);
             return m;
         },
         [](const DataMessage& d) {
             const auto& m = As<TimerCompleteMessage>(d);
             return m.GetTimeout() == 1500 && m.GetTag() == MOVE_TO_TEST;
         }},
        {"RemoteIndicatorControlMessage", REMOTE_INDICATOR_SET_COLORS_DATA_MESSAGE,
         [] {
             auto* m = new RemoteIndicatorControlMessage;
             m->SetWaterStatus(2);
             m->SetAnalyzerStatus(3);
             m->SetIndicatorSelector(1);
             return m;
         },
         [](const DataMessage& d) {
             const auto& m = As<RemoteIndicatorControlMessage>(d);
             return m.GetWaterStatus() == 2 && m.GetAnalyzerStatus() == 3 && m.GetIndicatorSelector() == 1;
         }},
        {"RemoteIndicatorCalculateCableLength", REMOTE_INDICATOR_CALCULATE_CABLE_LENGTH_DATA_MESSAGE,
         [] { return new RemoteIndicatorCalculateCableLength; }, [](const DataMessage&) { return true; }},
        {"AckTimerExpiredMessage", ACK_TIMER_EXPIRED_DATA_MESSAGE,
         [] {
             auto* m = new AckTimerExpiredMessage;
             m->SetValue(4);
             return m;
         },
         [](const DataMessage& d) { return As<AckTimerExpiredMessage>(d).GetValue() == 4; }},
        {"TestDigitalInputPinsMessage", TEST_DIGITAL_INPUT_PINS_DATA_MESSAGE,
         [] {
             auto* m = new TestDigitalInputPinsMessage;
             // Larger than a byte, so a pin number cut to eight bits would come back as 0x34 and
             // fail the check.
             m->SetPin(0x1234);
             // The values are the characters '0' and '1', not numbers, and the vectors are
             // compared as a whole, so length and order count too.
             m->SetPinValues({'0', '1', '1'});
             return m;
         },
         [](const DataMessage& d) {
             const auto& m = As<TestDigitalInputPinsMessage>(d);
             return m.GetPin() == 0x1234 && m.GetPinValues() == std::vector<uint8_t>{'0', '1', '1'};
         }},
        {"TestDigitalOutputPinsMessage", TEST_DIGITAL_OUTPUT_PINS_DATA_MESSAGE,
         [] {
             auto* m = new TestDigitalOutputPinsMessage;
             m->SetPin(9);
             // Read-only is the default, so the flag has to be cleared here for the check to
             // notice a clone that forgot it.
             m->SetReadOnly(false);
             m->SetValueText("1");
             return m;
         },
         [](const DataMessage& d) {
             const auto& m = As<TestDigitalOutputPinsMessage>(d);
             return m.GetPin() == 9 && !m.IsReadOnly() && m.GetValueText() == "1";
         }},
        {"TestPWMMessage", TEST_PWM_DATA_MESSAGE,
         [] {
             auto* m = new TestPWMMessage;
             m->SetPwmIndex(5);
             m->SetValueText("250000");
             return m;
         },
         [](const DataMessage& d) {
             const auto& m = As<TestPWMMessage>(d);
             return m.GetPwmIndex() == 5 && m.GetValueText() == "250000";
         }},
        {"RemoteIndicatorTestMessage", REMOTE_INDICATOR_TEST_MESSAGE,
         [] {
             auto* m = new RemoteIndicatorTestMessage;
             m->SetTestItem(6);
             m->SetResult(true);
             return m;
         },
         [](const DataMessage& d) {
             const auto& m = As<RemoteIndicatorTestMessage>(d);
             return m.GetTestItem() == 6 && m.GetResult();
         }},
        {"PeriodicHardwareTestMessage", PERIODIC_HARDWARE_TEST_DATA_MESSAGE,
         [] {
             auto* m = new PeriodicHardwareTestMessage;
             m->SetTestId(5);
             m->SetResult(true);
             return m;
         },
         [](const DataMessage& d) {
             const auto& m = As<PeriodicHardwareTestMessage>(d);
             return m.GetTestId() == 5 && m.GetResult();
         }},
        {"RemoteIndicatorAudioControlMessage", REMOTE_INDICATOR_AUDIO_CONTROL_DATA_MESSAGE,
         [] {
             auto* m = new RemoteIndicatorAudioControlMessage;
             m->SetAction(2);
             m->SetFileName("alarm.wav");
             return m;
         },
         [](const DataMessage& d) {
             const auto& m = As<RemoteIndicatorAudioControlMessage>(d);
             return m.GetAction() == 2 && m.GetFileName() == "alarm.wav";
         }},
        {"TransferDataToSDCardMessage", TRANSFER_DATA_TO_SD_CARD_MESSAGE,
         [] {
             auto* m = new TransferDataToSDCardMessage;
             m->SetValue(-3);
             // Does not fit into 32 bits, whose largest unsigned value is 4294967295, so a
             // narrowed copy would not compare equal.
             m->SetLongValue(5000000000LL);
             return m;
         },
         [](const DataMessage& d) {
             const auto& m = As<TransferDataToSDCardMessage>(d);
             return m.GetValue() == -3 && m.GetLongValue() == 5000000000LL;
         }},
        {"UserInterfaceDataMessage", USER_INTERFACE_DATA_MESSAGE,
         [] {
             auto* m = new UserInterfaceDataMessage;
             m->SetText("2~0");
             return m;
         },
         [](const DataMessage& d) { return As<UserInterfaceDataMessage>(d).GetText() == "2~0"; }},
        {"GUIResponseMessage", GUI_RESPONSE_DATA_MESSAGE,
         [] {
             auto* m = new GUIResponseMessage;
             // A negative code shows that the sign survives the copy.
             m->SetCode(-2);
             m->SetText("Entered RUNNING STATE");
             return m;
         },
         [](const DataMessage& d) {
             const auto& m = As<GUIResponseMessage>(d);
             return m.GetCode() == -2 && m.GetText() == "Entered RUNNING STATE";
         }},
    };
}

TEST_F(DataMessagesTest, EveryClassCarriesItsTypeAndAClonesItsPayloadAndAddressing)
{
    // Serves just as an address for the source field; the loop sends it nothing. It stands outside
    // the loop so that it outlives the messages that point to it.
    ProbeController thread("Probe", ProbeController::Options{{}, {}, -1, false});
    for (const PayloadCase& c : PayloadCases())
    {
        std::unique_ptr<DataMessage> original(c.makeFilled());
        EXPECT_EQ(c.type, original->GetDataType()) << c.name;
        EXPECT_EQ(REQUEST_DIRECTION, original->GetDirection()) << c.name;
        // The direction is moved away from the REQUEST_DIRECTION found above, and the source is
        // set, so a clone that fell back to fresh values would be caught.
        original->SetDirection(RESPONSE_DIRECTION);
        original->SetSource(&thread);
        // Clone hands back a new object through the base type, and the caller has to delete it.
        // The cast below yields null if it is no DataMessage, and the ASSERT then stops the test
        // before the pointer is used.
        std::unique_ptr<MessageBase> clone(original->Clone());
        auto* data = dynamic_cast<DataMessage*>(clone.get());
        ASSERT_NE(nullptr, data) << c.name;
        // typeid looks up the dynamic type through this reference, so the comparison is between
        // the concrete classes. A clone made by a base class would have the right payload type
        // number and still fail here.
        const DataMessage& originalRef = *original;
        EXPECT_EQ(typeid(originalRef), typeid(*data)) << c.name;
        EXPECT_EQ(c.type, data->GetDataType()) << c.name;
        EXPECT_EQ(RESPONSE_DIRECTION, data->GetDirection()) << c.name;
        EXPECT_EQ(&thread, data->GetSource()) << c.name;
        // The clone keeps the time of the original instead of being stamped anew.
        EXPECT_EQ(original->GetTimeStamp(), data->GetTimeStamp()) << c.name;
        original.reset();  // the clone holds copies, not references
        EXPECT_TRUE(c.carriesPayload(*data)) << c.name;
    }
}

TEST_F(DataMessagesTest, DefaultsOfTheCarriers)
{
    // An output pin message that nobody configured asks for no write.
    EXPECT_TRUE(TestDigitalOutputPinsMessage().IsReadOnly());
    const RemoteIndicatorControlMessage colors;
    EXPECT_EQ(0, colors.GetWaterStatus());
    EXPECT_EQ(0, colors.GetAnalyzerStatus());
    EXPECT_EQ(0, colors.GetIndicatorSelector());
    EXPECT_EQ(0, TestDigitalInputPinsMessage().GetPin());
    EXPECT_TRUE(TestDigitalInputPinsMessage().GetPinValues().empty());
    EXPECT_EQ(nullptr, MeasurementStepDataMessage().GetStepResults());
    // The texts are looked up by position, so inserting or reordering entries in the table changes
    // what a given test number reports. Positions 0, 4 and 6 are pinned here.
    EXPECT_EQ("Blue water LED is non-functional!", RemoteIndicatorTestTexts[4]);
    EXPECT_EQ("Remote indicator is not connected!", RemoteIndicatorTestTexts[0]);
    EXPECT_EQ("Red water LED is non-functional!", RemoteIndicatorTestTexts[6]);
}

TEST_F(DataMessagesTest, ALogMessageSetTwiceHoldsTheSecondTextAndTime)
{
    LogInfoMessage message;
    message.SetLogInfo("first", ERROR_LOG_LEVEL);
    // Taken by value, so the second SetLogInfo cannot change it.
    const TimeInfo firstTime = message.GetLogInfo().GetTime();
    // A new TimeInfo holds the current time. It is made between the two calls and must lie between
    // their stamps, which proves that the second call stamped the message again. Equal times are
    // allowed, because two clock readings can coincide.
    const TimeInfo between;
    message.SetLogInfo("second", NOTICE_LOG_LEVEL);
    EXPECT_EQ("second", message.GetLogInfo().GetText());
    EXPECT_EQ(NOTICE_LOG_LEVEL, message.GetLogInfo().GetLevel());
    EXPECT_LE(firstTime, between);
    EXPECT_LE(between, message.GetLogInfo().GetTime());

    std::unique_ptr<MessageBase> clone(message.Clone());
    EXPECT_EQ(message.GetLogInfo().GetTime(), static_cast<LogInfoMessage&>(*clone).GetLogInfo().GetTime());
}

TEST_F(DataMessagesTest, AStepMessageOwnsItsOwnCopyOfTheStepResults)
{
    StepResults mine;
    DetectorInformation reading;
    reading.SetValue(812.9);
    mine.SetReadings({reading, reading});
    MeasurementStep step;
    step.SetStepIndex(7);
    mine.SetStep(step);

    MeasurementStepDataMessage message;
    message.SetStepResults(&mine);
    ASSERT_NE(nullptr, message.GetStepResults());
    EXPECT_NE(&mine, message.GetStepResults());
    // Clearing the caller's record would empty the message too if both shared it; the message must
    // still have its two readings.
    mine.Clear();  // the caller keeps its own record
    EXPECT_EQ(2u, message.GetStepResults()->GetReadings().size());

    // Given its own record it keeps it rather than freeing it first.
    message.SetStepResults(message.GetStepResults());
    ASSERT_NE(nullptr, message.GetStepResults());
    EXPECT_EQ(7, message.GetStepResults()->GetStep().GetStepIndex());

    // The clone needs a record of its own, since both messages free theirs when they are
    // destroyed.
    auto* clone = static_cast<MeasurementStepDataMessage*>(message.Clone());
    EXPECT_NE(message.GetStepResults(), clone->GetStepResults());
    // The rows are copied out before the clone is deleted. If the two messages shared a record,
    // the deletion would take it away from the original, and the comparison below would no longer
    // hold.
    const StdString rows = clone->GetCSVRows();
    EXPECT_FALSE(rows.empty());
    delete clone;
    EXPECT_EQ(rows, message.GetCSVRows());

    // Null is accepted and drops the record; a message without one gives no rows instead of
    // failing.
    message.SetStepResults(nullptr);
    EXPECT_EQ(nullptr, message.GetStepResults());
    EXPECT_EQ("", message.GetCSVRows());
}

TEST_F(DataMessagesTest, TimerCompletionsGoStraightToTheirControllerOrStayWithTheCaller)
{
    {
        // No router (as during a reset): nothing can be resolved and the caller keeps the message.
        TimerCompleteMessage completion;
        // A failed send leaves ownership with the caller, which is why these two messages can live
        // on the stack. The block ends before the harness is made, so they are gone by the time a
        // router exists.
        EXPECT_FALSE(completion.SendToTestInterface());
        AckTimerExpiredMessage expiry;
        EXPECT_FALSE(expiry.SendToSystemMonitor());
    }
    RouterHarness harness;
    ProbeController& testInterface = harness.AddProbe("TestInterface");
    ProbeController& systemMonitor = harness.AddProbe("SystemMonitor");
    harness.RegisterForAllCommands(testInterface);
    harness.RegisterForAllCommands(systemMonitor);

    // On the heap, because a successful send takes the message over; the test must neither delete
    // it nor touch it after the call.
    auto* completion = new TimerCompleteMessage;
    completion->SetTag(MOVE_TO_IDLE);
    ASSERT_TRUE(completion->SendToTestInterface());
    auto* expiry = new AckTimerExpiredMessage;
    ASSERT_TRUE(expiry->SendToSystemMonitor());

    // Waiting comes first because front() on an empty list is undefined. As an ASSERT it ends the
    // test when nothing arrives.
    ASSERT_TRUE(testInterface.WaitForMessages(1));
    ASSERT_TRUE(systemMonitor.WaitForMessages(1));
    const auto toTestInterface = testInterface.Messages().front();
    EXPECT_EQ(TIMER_COMPLETION_DATA_MESSAGE, toTestInterface.code);
    EXPECT_EQ(1, toTestInterface.sendCount);  // straight in, not through the router
    // No source was set above, yet the message arrives with the receiving controller itself as its
    // source.
    EXPECT_EQ(&testInterface, toTestInterface.source);
    const auto toSystemMonitor = systemMonitor.Messages().front();
    EXPECT_EQ(ACK_TIMER_EXPIRED_DATA_MESSAGE, toSystemMonitor.code);
    EXPECT_EQ(1, toSystemMonitor.sendCount);
    EXPECT_EQ(&systemMonitor, toSystemMonitor.source);
}
}  // namespace
