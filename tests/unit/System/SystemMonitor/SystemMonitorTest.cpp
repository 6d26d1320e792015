/*
 * Runs a real SystemMonitor between probes and checks the requests it sends to the lamp and the
 * errors it logs. Chlorine results go in through Send, and the colour requests they cause are read
 * back from the lamp probe. A running acknowledgement timer shows itself by an extra thread, and
 * its expiry by a logged error or a posted message. The LED sweep first stops the monitor's thread
 * and then calls its handlers directly.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "System/LampFixture.h"
#include "System/SystemMonitor/RemoteIndicatorAckTimer.h"
#include "System/SystemMonitor/SystemMonitor.h"

namespace
{
using std::chrono::seconds;

const char* const kNoAcknowledgement = "SystemMonitor::Did not receive an ACK message from the remote indicator!";

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class SystemMonitorTest : public LampFixture
{
protected:
    // The monitor on a configuration with these settings, with probes in the places of the lamp
    // controller and of the measurement engine that sends the results.
    SystemMonitor& StartMonitor(const Overrides& monitor = {})
    {
        // The settings go in before the monitor is created because it reads them while it starts.
        // A failure is recorded with EXPECT, since ASSERT needs a function that returns void.
        EXPECT_TRUE(LoadConfiguration(SystemMonitorSection(monitor)));
        m_lamp = &AddLampProbe("RemoteIndicatorControl",
                               {REMOTE_INDICATOR_SET_COLORS_DATA_MESSAGE, REMOTE_INDICATOR_TEST_MESSAGE});
        AddLampProbe("MeasurementEngine", {});
        SystemMonitor& controller = StartController(new SystemMonitor);
        WaitUntilIdle(controller);
        return controller;
    }

    std::vector<LampRecord> Requests() const
    {
        return m_lamp->Seen(REMOTE_INDICATOR_SET_COLORS_DATA_MESSAGE, REQUEST_DIRECTION);
    }

    LampProbe* m_lamp = nullptr;
};

TEST_F(SystemMonitorTest, ChlorineAgainstTheLevelsGivesTheWaterStatusInSinglePrecision)
{
    // The timers outlast the test: no acknowledgement is missed in it.
    StartMonitor({{"AlarmLevel", "4.0"}, {"AlertLevel", "2.0"}, {"AckTimeout", "600000"}});
    // A result equal to a level belongs to the band above it: with levels 2.0 and 4.0, 1.99 gives
    // 1, 2.0 and 3.99 give 2, and 4.0 gives 3. A negative result falls in the lowest band.
    const struct
    {
        double chlorine;
        int water;
    } cases[] = {
        {1.99, 1}, {2.0, 2}, {3.99, 2}, {4.0, 3}, {516.21171, 3}, {-1.0, 1},
        // Narrowed to float, this is 2.0.
        {1.9999999999, 2},
    };
    size_t sent = 0;
    for (const auto& c : cases)
    {
        ASSERT_TRUE(Send(Measurement(c.chlorine), Controller::MeasurementEngine));
        // The probe's history grows over the whole table, so waiting for request number sent makes
        // the last entry the answer to this case and not to the one before.
        ASSERT_TRUE(m_lamp->WaitForSeen(REMOTE_INDICATOR_SET_COLORS_DATA_MESSAGE, REQUEST_DIRECTION, ++sent));
        const LampRecord request = Requests().back();
        EXPECT_EQ(c.water, request.water) << c.chlorine;
        EXPECT_EQ(2, request.selector) << c.chlorine;
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SystemMonitorTest, AnAcknowledgementInTimeCancelsTheTimerAndEachMissingOneIsLoggedOnce)
{
    StartMonitor({{"AckTimeout", "1000"}});
    // Taken while the monitor is idle and before the first result, this is the baseline: a higher
    // count means that a timer is asleep.
    const int threads = ThreadCount();
    ASSERT_TRUE(Send(Measurement(5.0), Controller::MeasurementEngine));
    ASSERT_TRUE(m_lamp->WaitForSeen(REMOTE_INDICATOR_SET_COLORS_DATA_MESSAGE, REQUEST_DIRECTION, 1));
    auto* acknowledgement = ColorRequest(0, 0, 0);
    acknowledgement->SetDirection(ACKNOWLEDGE_DIRECTION);
    ASSERT_TRUE(Send(acknowledgement, Controller::RemoteIndicatorControl));
    // The timer's thread ends at its timeout either way; an expiry would be queued before what follows.
    // The result that follows must not start the timer while it sleeps: a start clears its cancellation.
    ASSERT_TRUE(WaitUntil([&] { return ThreadCount() > threads; }, seconds(30)));
    // The rise has to be awaited before the fall: the count equals the baseline until the timer's
    // thread exists, and this check would pass too early.
    ASSERT_TRUE(ThreadCountComesBackTo(threads, seconds(30)));

    const Clock::time_point sent = Clock::now();
    ASSERT_TRUE(Send(Measurement(5.0), Controller::MeasurementEngine));
    ASSERT_TRUE(WaitUntil([&] { return m_log.Count(kNoAcknowledgement) >= 1; }, seconds(30)));
    EXPECT_GE(SecondsSince(sent), 1.0);

    // Two results in a row: the second start lets the first timer run on, and each expires.
    ASSERT_TRUE(Send(Measurement(5.0), Controller::MeasurementEngine));
    ASSERT_TRUE(Send(Measurement(5.0), Controller::MeasurementEngine));
    ASSERT_TRUE(WaitUntil([&] { return m_log.Count(kNoAcknowledgement) >= 3; }, seconds(30)));
    ASSERT_TRUE(ThreadCountComesBackTo(threads, seconds(30)));
    // Four results gave four requests. The first was acknowledged, which leaves three errors, and
    // the timer threads have ended, so none is left to add another.
    EXPECT_EQ(4u, Requests().size());
    EXPECT_EQ(3, m_log.Count(kNoAcknowledgement));
    EXPECT_EQ(3u, Errors().size());
}

TEST_F(SystemMonitorTest, ASweepOfLedResultsLogsEachFailedLedAndTheConnectionFromThePasses)
{
    SystemMonitor& monitor = StartMonitor();
    // From here on this thread is the monitor's only user: its handlers run here, one at a time.
    monitor.Kill();
    ASSERT_TRUE(monitor.Join());
    // Errors come in the order of the items, with the connection last. In the first sweep items 4
    // to 6 fail, and three passes bring no connection error; in the second, item 2 fails as well,
    // and two passes do.
    const struct
    {
        std::vector<bool> results;  // of items 1 to 6
        std::vector<std::string> errors;
    } sweeps[] = {
        {{true, true, true, false, false, false},
         {"Blue water LED is non-functional!", "Amber water LED is non-functional!",
          "Red water LED is non-functional!"}},
        {{true, false, true, false, false, false},
         {"Amber analyzer LED is non-functional!", "Blue water LED is non-functional!",
          "Amber water LED is non-functional!", "Red water LED is non-functional!",
          "Remote indicator is not connected!"}},
        {{true, true, true, true, true, true}, {}},
    };
    // Unlike the log, the probe's history is not cleared between sweeps: the second sweep starts
    // with request 7, which asks for item 1 again.
    size_t asked = 0;
    for (const auto& sweep : sweeps)
    {
        m_log.Clear();
        for (int n = 0; n < 6; ++n)
        {
            ASSERT_TRUE(monitor.ProcessTimeOut());
            ASSERT_TRUE(m_lamp->WaitForSeen(REMOTE_INDICATOR_TEST_MESSAGE, REQUEST_DIRECTION, ++asked));
            // Items 1 to 6, then 1 again: the connection is never asked for.
            EXPECT_EQ(n + 1, m_lamp->Seen(REMOTE_INDICATOR_TEST_MESSAGE, REQUEST_DIRECTION).back().item);
            RemoteIndicatorTestMessage response;
            response.SetDirection(RESPONSE_DIRECTION);
            // The response is given no item number here, so the expected error depends on the item
            // asked for just before. Request and answer therefore have to alternate.
            response.SetResult(sweep.results[static_cast<size_t>(n)]);
            EXPECT_TRUE(monitor.ProcessDataMessage(&response));
        }
        EXPECT_EQ(sweep.errors, Errors());
        EXPECT_EQ(6, m_log.Count("Processing TimeOut for - SystemMonitor"));
    }
}

TEST_F(SystemMonitorTest, AStartWithoutUsableLevelsEndsTheThread)
{
    const std::string place = " in section \"SYSTEM_MONITOR_INFO\" of \"" + ConfigurationPath() + "\"";
    const struct
    {
        const char* name;
        std::string sections;
        std::string error;
    } cases[] = {
        {"a missing level", SystemMonitorSection({{"AlertLevel", nullptr}}),
         "SystemMonitor::Initialize Missing configuration item \"AlertLevel\"" + place},
        {"a negative time-out", SystemMonitorSection({{"AckTimeout", "-1"}}),
         "SystemMonitor::Initialize Invalid configuration item \"AckTimeout\"" + place +
             ": -1 is outside 0 to 3600000"},
        {"no section", RemoteIndicatorSection(),
         "SystemMonitor::Initialize Missing configuration section \"SYSTEM_MONITOR_INFO\" in \"" +
             ConfigurationPath() + "\""},
    };
    for (const auto& c : cases)
    {
        m_log.Clear();
        ASSERT_TRUE(LoadConfiguration(c.sections)) << c.name;
        // StartMonitor does not fit here: it waits for an idle monitor, while this one is expected
        // to end, so the exit state is polled instead.
        auto* monitor = new SystemMonitor;
        StartController(monitor);
        EXPECT_TRUE(WaitUntil([&] { return monitor->GetState() == POST_EXITING_STATE; }, seconds(30))) << c.name;
        EXPECT_EQ(std::vector<std::string>{c.error}, Errors()) << c.name;
    }
}

TEST_F(SystemMonitorTest, AnAcknowledgementTimerDestroyedWithAThreadAsleepEndsItWithoutAnExpiry)
{
    LampProbe& monitor = AddLampProbe("SystemMonitor", {});
    auto sleeping = std::make_unique<RemoteIndicatorAckTimer>();
    sleeping->SetTimeout(60000);
    ASSERT_TRUE(sleeping->Start());
    const Clock::time_point destroying = Clock::now();
    sleeping.reset();
    // The time-out is 60 seconds, so staying under 10 shows that destruction wakes the sleeping
    // thread and does not wait for it to run out.
    EXPECT_LT(SecondsSince(destroying), 10.0);

    // An expiry of the destroyed timer would have been queued before this one's.
    RemoteIndicatorAckTimer witness;
    witness.SetTimeout(100);
    ASSERT_TRUE(witness.Start());
    ASSERT_TRUE(monitor.WaitForSeen(ACK_TIMER_EXPIRED_DATA_MESSAGE, REQUEST_DIRECTION, 1));
    EXPECT_EQ(1u, monitor.MessageCount());
}
}  // namespace
