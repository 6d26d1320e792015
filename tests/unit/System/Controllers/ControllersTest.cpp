#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "Frameworks/Configuration/SystemConfigurationFile.h"
#include "Frameworks/Messaging/CommandMessage.h"
#include "System/DeviceMonitor/DeviceMonitor.h"
#include "System/Probes.h"
#include "System/SystemConfigurationText.h"
#include "System/SystemControl/SystemConfiguration.h"
#include "System/RemoteIndicatorControl/RemoteIndicatorControl.h"
#include "System/SystemMonitor/SystemMonitor.h"
#include "System/TestInterface/TestInterface.h"
#include "System/UserInterfaceDataControl/UserInterfaceDataControl.h"
#include "support/LiveMessageCheck.h"
#include "support/LogCapture.h"
#include "support/LoopbackServer.h"
#include "support/RouterHarness.h"
#include "support/SimulatedRoot.h"
#include "support/SoundTools.h"
#include "support/TempRoot.h"

namespace
{
struct Case
{
    ControllerType id;
    std::function<ThreadControl*()> make;
    std::vector<DataMessageType> types;
    bool logsItsStart;
};

LoopbackServer& SilentGui()
{
    static LoopbackServer gui;
    return gui;
}

template <typename T>
ThreadControl* Make()
{
    return new T;
}

std::vector<Case> Cases()
{
    return {
        {Controller::DeviceMonitor, Make<DeviceMonitor>, {PERIODIC_HARDWARE_TEST_DATA_MESSAGE}, true},
        {Controller::SystemMonitor,
         Make<SystemMonitor>,
         {MEASUREMENT_DATA_MESSAGE, REMOTE_INDICATOR_SET_COLORS_DATA_MESSAGE, ACK_TIMER_EXPIRED_DATA_MESSAGE,
          PERIODIC_HARDWARE_TEST_DATA_MESSAGE, REMOTE_INDICATOR_TEST_MESSAGE},
         false},
        {Controller::RemoteIndicatorControl,
         Make<RemoteIndicatorControl>,
         {REMOTE_INDICATOR_SET_COLORS_DATA_MESSAGE, REMOTE_INDICATOR_CALCULATE_CABLE_LENGTH_DATA_MESSAGE,
          REMOTE_INDICATOR_TEST_MESSAGE, REMOTE_INDICATOR_AUDIO_CONTROL_DATA_MESSAGE},
         true},
        {Controller::TestInterface,
         Make<TestInterface>,
         {MEASUREMENT_DATA_MESSAGE, TEST_COMMAND_DATA_MESSAGE, ADC_STATUS_MESSAGE, TEST_DIGITAL_INPUT_PINS_DATA_MESSAGE,
          TEST_DIGITAL_OUTPUT_PINS_DATA_MESSAGE, TEST_PWM_DATA_MESSAGE},
         true},
        {Controller::UserInterfaceDataControl,
         // Linked at once, to a GUI that never answers.
         [] { return new UserInterfaceDataControl(SilentGui().Port(), std::chrono::milliseconds(0)); },
         {MEASUREMENT_DATA_MESSAGE, MEASUREMENT_STATUS_MESSAGE, USER_INTERFACE_DATA_MESSAGE, GUI_RESPONSE_DATA_MESSAGE},
         true},
    };
}

// The lamp's and the monitors' controllers read their sections and drive the simulated board.
class ControllersTest : public LiveMessageCheck
{
protected:
    ControllersTest() : m_tools(m_root.Path())
    {
        const std::string path = m_root / "/configuration.xml";
        TempRoot::WriteText(path, ConfigurationText(RemoteIndicatorSection() + SystemMonitorSection()));
        auto* file = new SystemConfigurationFile;
        EXPECT_TRUE(file->LoadFile(path.c_str()) && file->GetXML());
        SetSystemConfiguration(file);
    }
    ~ControllersTest() override
    {
        SetSystemConfiguration(nullptr);
    }

    SimulatedRoot m_root;
    SoundToolsOnPath m_tools;
};

TEST_F(ControllersTest, EachControllerSubscribesItsTypesAndFollowsTheStateCommands)
{
    for (const Case& c : Cases())
    {
        const StdString name = ControllerNames[c.id];
        LogCapture log;
        RouterHarness harness;
        ThreadControl& controller = harness.Adopt(c.make());
        // Handled only after Initialize: once the state has changed, the subscriptions are in place.
        auto* command = new CommandMessage;
        command->SetCommand(MOVE_TO_TEST);
        command->SetSource(&controller);
        command->SetDestination(&controller);
        ASSERT_TRUE(command->Send());
        ASSERT_TRUE(WaitUntil([&] { return controller.GetState() == TEST_STATE; }, std::chrono::seconds(10))) << name;
        // Taken before the check below subscribes the controller to every type: from then on it also
        // gets the log texts the router still carries, and says each is no message of its own.
        const std::vector<LogCapture::Entry> entries = log.Entries();

        for (int type = 0; type < kDataMessageTypeCount; ++type)
        {
            const bool subscribed = std::find(c.types.begin(), c.types.end(), type) != c.types.end();
            // The router refuses to take a type twice.
            const bool taken = harness.Router().RegisterForDataMessage(&controller, static_cast<DataMessageType>(type));
            EXPECT_EQ(subscribed, !taken) << name << " " << DataMessageTypeNames[type];
        }
        EXPECT_EQ(c.logsItsStart ? 1 : 0, log.Count("Initializing Thread for - " + name)) << name;
        for (const auto& entry : entries)
        {
            // In the test state the test link tries its server, which no one runs here.
            const bool noServer = c.id == Controller::TestInterface &&
                                  entry.text.find("Unable to connect to server") != std::string::npos;
            EXPECT_TRUE(noServer || entry.level > ERROR_LOG_LEVEL) << name << ": " << entry.text;
        }
    }
}
}  // namespace
