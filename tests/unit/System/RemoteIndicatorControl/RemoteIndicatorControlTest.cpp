/*
 * Drives a running RemoteIndicatorControl through its messages and checks the lit pins, the sound
 * players, the replies and the error log. StartLamp loads a configuration, puts a probe in place
 * and then starts the controller; WaitUntilReady has to follow, because the first code appears
 * some time later on the controller's thread. After that the tests send requests and use the
 * replies recorded by the probe to know when the controller is done with them. The status table is
 * checked without a controller, and the failing starts load their own configurations and watch the
 * state of the thread.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "System/LampFixture.h"
#include "System/RemoteIndicatorControl/RemoteIndicatorControl.h"

namespace
{
using std::chrono::seconds;

class RemoteIndicatorControlTest : public LampFixture
{
protected:
    // The lamp controller on a configuration with these lamp settings, and a probe in SystemMonitor's
    // place that sees its acknowledgements and test responses.
    RemoteIndicatorControl& StartLamp(const Overrides& lamp = {})
    {
        // An ASSERT cannot stand here, since it returns without a value and this function returns
        // a reference.
        EXPECT_TRUE(LoadConfiguration(RemoteIndicatorSection(lamp)));
        // The probe is added before the controller starts, so it is there for the first reply.
        m_monitor = &AddLampProbe("SystemMonitor", {REMOTE_INDICATOR_SET_COLORS_DATA_MESSAGE,
                                                    REMOTE_INDICATOR_TEST_MESSAGE});
        return StartController(new RemoteIndicatorControl);
    }

    // Waits until the controller shows code 1, as it does once it has started.
    void WaitUntilReady()
    {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(WaitUntil([&] { return LitPins() == "17 18"; }, seconds(30))) << LitPins();
    }

    // The count runs over the whole test, so callers compare it with an earlier count or with the
    // total they expect.
    size_t Acknowledgements() const
    {
        return m_monitor->Seen(REMOTE_INDICATOR_SET_COLORS_DATA_MESSAGE, ACKNOWLEDGE_DIRECTION).size();
    }

    // Null until StartLamp has run, so nothing may use it, Acknowledgements included, before that.
    LampProbe* m_monitor = nullptr;
};

TEST_F(RemoteIndicatorControlTest, TheStatusTableGivesACodeForEachValidPair)
{
    // Rows are the analyzer status, columns the water status, and -1 marks a pair without a code:
    // 3/0 gives 9, 3/3 gives none. The loops run one step past both ends, where the lookup must
    // give -1 too; the inside check also keeps this table from being read out of bounds.
    const int table[4][4] = {{0, -1, -1, -1}, {-1, 1, 2, 3}, {-1, 4, 5, 6}, {9, 7, 8, -1}};
    for (int analyzer = -1; analyzer <= 4; ++analyzer)
    {
        for (int water = -1; water <= 4; ++water)
        {
            const bool inside = analyzer >= 0 && analyzer < 4 && water >= 0 && water < 4;
            EXPECT_EQ(inside ? table[analyzer][water] : -1, RemoteIndicatorControl::ColorCode(analyzer, water))
                << analyzer << "/" << water;
        }
    }
}

TEST_F(RemoteIndicatorControlTest, EachRequestSetsTheStatusesItsSelectorNamesAndIsAcknowledged)
{
    StartLamp();
    WaitUntilReady();
    // The whole list is compared, so this also shows that code 1 starts no sound.
    EXPECT_EQ((std::vector<std::string>{"amixer|set|-q|Output Mixer HiFi|unmute|", "amixer|set|-q|Master|95%,95%|"}),
              m_tools->Lines());

    const char* const invalid = "RemoteIndicatorControl - Invalid color status!";
    // The rows build on each other, since a status that is not selected keeps its value. From 1/1,
    // the first row sets only the water and gives 1/2; the second sets only the analyzer and gives
    // 3/2, hence pins 19 and 21. Selector 0 sets both statuses, 1 the analyzer, any other value
    // the water. Reordering the rows changes the expected pins.
    const struct
    {
        const char* name;
        int selector;
        int analyzer;
        int water;
        const char* lit;
        const char* sound;  // null: none plays
        bool invalid;
    } cases[] = {
        {"water alert", 2, 0, 2, "17 19", "alert.wav", false},
        {"analyzer fault keeps the water", 1, 3, 0, "19 21", nullptr, false},
        {"both none", 0, 0, 0, "16 17 18 19 20 21", nullptr, false},
        {"analyzer fault, water none", 1, 3, 9, "21", "alert.wav", false},
        {"fault with alarm", 2, 9, 3, "21", "alert.wav", true},
        {"any other selector sets the water", 7, 0, 1, "18 21", nullptr, false},
        {"analyzer status out of range", 1, 5, 0, "18 21", nullptr, true},
        {"both", 0, 1, 3, "17 20", "alarm.wav", false},
    };
    for (const auto& c : cases)
    {
        // The log, the tool lines and the acknowledgements keep growing over the rows, so their
        // state is noted before the request and only the growth is checked.
        const size_t acknowledged = Acknowledgements();
        const size_t lines = m_tools->Lines().size();
        const std::vector<pid_t> playersBefore = Players();
        const int invalids = m_log.Count(invalid);
        ASSERT_TRUE(Send(ColorRequest(c.selector, c.analyzer, c.water), Controller::SystemMonitor));
        // Invalid requests are acknowledged too, so every row can wait here. The pins, the log and
        // the absence of a player are then read without further waiting, which relies on the
        // controller acknowledging only after it has done the work.
        ASSERT_TRUE(m_monitor->WaitForSeen(REMOTE_INDICATOR_SET_COLORS_DATA_MESSAGE, ACKNOWLEDGE_DIRECTION,
                                           acknowledged + 1))
            << c.name;
        EXPECT_EQ(acknowledged + 1, Acknowledgements()) << c.name;
        EXPECT_EQ(c.lit, LitPins()) << c.name;
        EXPECT_EQ(c.invalid ? 1 : 0, m_log.Count(invalid) - invalids) << c.name;
        // In "fault with alarm" the alert of the row before must play on in the same process, so
        // the process ids are compared and no new play line is expected.
        if (c.invalid)
        {
            // Nothing changes, the sound included.
            EXPECT_EQ(playersBefore, Players()) << c.name;
            continue;
        }
        if (c.sound != nullptr)
        {
            // The search starts at the lines noted above, because alert.wav is played in more than
            // one row and an older line would match as well.
            const std::string line = m_tools->PlayLine(c.sound);
            EXPECT_TRUE(WaitUntil([&] { return !m_tools->LinesStartingWith(line, lines).empty(); }, seconds(20)))
                << c.name;
        }
        else
        {
            EXPECT_TRUE(Players().empty()) << c.name;
        }
    }
    // The acknowledgement carries the constructor's payload.
    const LampRecord acknowledgement =
        m_monitor->Seen(REMOTE_INDICATOR_SET_COLORS_DATA_MESSAGE, ACKNOWLEDGE_DIRECTION).back();
    // The last request carried analyzer 1 and water 3, so the zeros show that the acknowledgement
    // does not echo the request.
    EXPECT_EQ(0, acknowledgement.water);
    EXPECT_EQ(0, acknowledgement.analyzer);
    EXPECT_EQ(0, acknowledgement.selector);
    // One error for each of the two rows marked invalid, and no other during the whole run.
    EXPECT_EQ(2, static_cast<int>(Errors().size()));
}

TEST_F(RemoteIndicatorControlTest, ItemsOfTheLedTestAreAnsweredAndOnlyTheTableTouchesTheLamp)
{
    StartLamp();
    WaitUntilReady();
    // Items 0 to 6 are in the table. The items 7 and -1 lie just outside it: they are still
    // answered, with result 0, but no pin may be touched. With the lamp disconnected and one input
    // set, item 3 passes and item 4 does not, so each looks at its own input.
    const struct
    {
        const char* knobs;
        int item;
        int result;
    } cases[] = {
        {"", 3, 1},
        // Only the red analyzer LED's input shows anything: item 3 checks that LED.
        {"lamp_connected = no\nmux_input_6 = 1\n", 3, 1},
        {"lamp_connected = no\nmux_input_6 = 1\n", 4, 0},
        {"", 0, 1},
        {"lamp_connected = no\n", 0, 0},
        {"", 7, 0},
        {"", -1, 0},
    };
    for (const auto& c : cases)
    {
        WriteKnobs(c.knobs);
        const size_t answered = m_monitor->Seen(REMOTE_INDICATOR_TEST_MESSAGE, RESPONSE_DIRECTION).size();
        // The journal keeps growing, so the mark limits the check below to the pin accesses of
        // this request.
        const size_t mark = Journal().size();
        auto* request = new RemoteIndicatorTestMessage;
        request->SetTestItem(c.item);
        ASSERT_TRUE(Send(request, Controller::SystemMonitor));
        ASSERT_TRUE(m_monitor->WaitForSeen(REMOTE_INDICATOR_TEST_MESSAGE, RESPONSE_DIRECTION, answered + 1));
        const LampRecord response = m_monitor->Seen(REMOTE_INDICATOR_TEST_MESSAGE, RESPONSE_DIRECTION).back();
        // The response carries item 0 whatever item was asked for, so a requester cannot match
        // answers to requests by it.
        EXPECT_EQ(0, response.item) << c.knobs << c.item;
        EXPECT_EQ(c.result, response.result) << c.knobs << c.item;
        // Testing an item works on the lamp's pins, so the display of code 1 has to be back by the
        // time the response is seen.
        EXPECT_EQ("17 18", LitPins()) << c.knobs << c.item;
        const bool touched = !JournalMatching("gpio PD", mark).empty();
        EXPECT_EQ(c.item >= 0 && c.item <= 6, touched) << c.knobs << c.item;
    }
}

TEST_F(RemoteIndicatorControlTest, SoundCommandsStopPlayAndRestart)
{
    StartLamp();
    WaitUntilReady();
    // Action 0 stops the sound, 1 plays the named file and 2 restarts the sound of the current
    // code; 9 stands for an unknown action.
    auto command = [](int action, const char* file) {
        auto* message = new RemoteIndicatorAudioControlMessage;
        message->SetAction(action);
        message->SetFileName(file);
        return message;
    };
    // A probe in DeviceMonitor's place sees the commands; the lamp's acknowledgements mark its progress.
    LampProbe& device = AddLampProbe("DeviceMonitor", {REMOTE_INDICATOR_AUDIO_CONTROL_DATA_MESSAGE});
    size_t lines = m_tools->Lines().size();
    ASSERT_TRUE(Send(command(1, "alert.wav"), Controller::DeviceMonitor));
    ASSERT_TRUE(WaitUntil(
        [&] { return !m_tools->LinesStartingWith(m_tools->PlayLine("alert.wav"), lines).empty(); }, seconds(20)));
    const std::vector<pid_t> alert = Players();
    ASSERT_EQ(1u, alert.size());

    ASSERT_TRUE(Send(command(0, ""), Controller::DeviceMonitor));
    ASSERT_TRUE(WaitUntil([&] { return Players().empty(); }, seconds(20)));

    // The code's own sound is what a restart brings back.
    ASSERT_TRUE(Send(ColorRequest(2, 0, 3), Controller::SystemMonitor));
    ASSERT_TRUE(m_monitor->WaitForSeen(REMOTE_INDICATOR_SET_COLORS_DATA_MESSAGE, ACKNOWLEDGE_DIRECTION, 1));
    const std::vector<pid_t> alarm = Players();
    ASSERT_EQ(1u, alarm.size());
    lines = m_tools->Lines().size();
    ASSERT_TRUE(Send(command(2, ""), Controller::DeviceMonitor));
    ASSERT_TRUE(Send(command(9, "alert.wav"), Controller::DeviceMonitor));
    // Four commands have been sent by now: play, stop, restart and the unknown one.
    ASSERT_TRUE(device.WaitForSeen(REMOTE_INDICATOR_AUDIO_CONTROL_DATA_MESSAGE, REQUEST_DIRECTION, 4));
    // A single player with a different process id proves a real restart; the old player still
    // running would not pass.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<pid_t> now = Players();
            return now.size() == 1 && now != alarm;
        },
        seconds(20)));
    EXPECT_TRUE(WaitUntil(
        [&] { return !m_tools->LinesStartingWith(m_tools->PlayLine("alarm.wav"), lines).empty(); }, seconds(20)));
    // The unknown action named alert.wav, so a line for that file would mean it had been taken as
    // a play command.
    EXPECT_TRUE(m_tools->LinesStartingWith(m_tools->PlayLine("alert.wav"), lines).empty());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(RemoteIndicatorControlTest, AcknowledgementsAndResponsesAreLeftAloneAndOtherTypesAreRefused)
{
    RemoteIndicatorControl& lamp = StartLamp();
    WaitUntilReady();
    // The pair 3/3 has no code, so handling this message as a request would log an error besides
    // drawing an acknowledgement.
    auto* acknowledgement = ColorRequest(0, 3, 3);
    acknowledgement->SetDirection(ACKNOWLEDGE_DIRECTION);
    ASSERT_TRUE(Send(acknowledgement, Controller::SystemMonitor));
    auto* response = new RemoteIndicatorTestMessage;
    response->SetDirection(RESPONSE_DIRECTION);
    ASSERT_TRUE(Send(response, Controller::SystemMonitor));
    // The router hands everything over in order: once this request is acknowledged, the two were handled.
    // The probe sees the two as well, being registered for their types.
    ASSERT_TRUE(Send(ColorRequest(2, 0, 1), Controller::SystemMonitor));
    // The two acknowledgements are the one sent by this test and the controller's answer to the
    // last request. The single test response is likewise the test's own; a second would be an
    // answer to it.
    ASSERT_TRUE(m_monitor->WaitForSeen(REMOTE_INDICATOR_SET_COLORS_DATA_MESSAGE, ACKNOWLEDGE_DIRECTION, 2));
    EXPECT_EQ(1u, m_monitor->Seen(REMOTE_INDICATOR_TEST_MESSAGE, RESPONSE_DIRECTION).size());
    EXPECT_EQ(2u, Acknowledgements());
    EXPECT_EQ("17 18", LitPins());
    EXPECT_TRUE(Errors().empty());

    // Addressed straight to the controller, so that it receives a message type it does not handle
    // and has to log it.
    auto* measurement = Measurement(1.0);
    measurement->SetSource(&lamp);
    measurement->SetDestination(&lamp);
    ASSERT_TRUE(measurement->Send());
    EXPECT_TRUE(WaitUntil([&] { return m_log.Count("RemoteIndicatorControl - Invalid data message!") == 1; },
                          seconds(20)));
}

TEST_F(RemoteIndicatorControlTest, AStartThatCannotReadItsSettingsOrClaimItsLinesEndsTheThread)
{
    const std::string file = " of \"" + ConfigurationPath() + "\"";
    const std::string place = " in section \"REMOTE_INDICATOR_INFO\"" + file;
    const char* const failed = "RemoteIndicatorControl - Init method failed!";
    // The errors of a row are the complete list in order: first the cause, then the thread's
    // general failure line. A null value in the overrides leaves that key out of the section.
    const struct
    {
        const char* name;
        std::string sections;
        const char* knobs;
        std::vector<std::string> errors;
    } cases[] = {
        {"a missing key",
         RemoteIndicatorSection({{"CableResistancePerFoot", nullptr}}),
         "",
         {"RemoteIndicatorControl::Initialize Missing configuration item \"CableResistancePerFoot\"" + place, failed}},
        {"a gap out of range",
         RemoteIndicatorSection({{"AlarmFileGapBetweenPlay", "60000001"}}),
         "",
         {"RemoteIndicatorControl::Initialize Invalid configuration item \"AlarmFileGapBetweenPlay\"" + place +
              ": 60000001 is outside -60000000 to 60000000",
          failed}},
        {"no section",
         SystemMonitorSection(),
         "",
         {"RemoteIndicatorControl::Initialize Missing configuration section \"REMOTE_INDICATOR_INFO\" in \"" +
              ConfigurationPath() + "\"",
          failed}},
        {"lines held by a kernel driver",
         RemoteIndicatorSection(),
         "claimed_lines = PD16 PD17 PD18 PD19 PD20 PD21\n",
         {"RemoteIndicator::Init Configuring visual or audio failed", failed}},
    };
    for (const auto& c : cases)
    {
        WriteKnobs(c.knobs);
        // Cleared for each row, since the comparison below is with the whole list and leftovers of
        // the row before would break it.
        m_log.Clear();
        ASSERT_TRUE(LoadConfiguration(c.sections)) << c.name;
        // The state is polled through this pointer after the start has failed, so the object must
        // outlive the end of its thread's work.
        auto* lamp = new RemoteIndicatorControl;
        StartController(lamp);
        // The errors are compared only after this state is reached, when both lines have been
        // logged.
        EXPECT_TRUE(WaitUntil([&] { return lamp->GetState() == POST_EXITING_STATE; }, seconds(30))) << c.name;
        EXPECT_EQ(c.errors, Errors()) << c.name;
    }
    // A negative gap is no fault: it counts as none.
    m_log.Clear();
    // The last row left the lamp's lines claimed, which would make this start fail as well.
    WriteKnobs("");
    ASSERT_TRUE(LoadConfiguration(RemoteIndicatorSection({{"AlarmFileGapBetweenPlay", "-5"}})));
    StartController(new RemoteIndicatorControl);
    WaitUntilReady();
    EXPECT_TRUE(Errors().empty());
}
}  // namespace
