#include "System/SystemControl/SystemControl.h"

#include <mutex>
#include <new>

#include "Drivers/Delay.h"
#include "Frameworks/Configuration/ConfigurationReader.h"
#include "Frameworks/Configuration/SystemConfigurationFile.h"
#include "Frameworks/Configuration/UserConfigurationFile.h"
#include "Frameworks/Messaging/CommandMessage.h"
#include "Frameworks/Messaging/DataMessage.h"
#include "Frameworks/Messaging/MessageController.h"
#include "Frameworks/Messaging/MessagingControl.h"
#include "Frameworks/Threading/Pause.h"
#include "System/DeviceMonitor/DeviceMonitor.h"
#include "System/LoggingControl/LoggingControl.h"
#include "System/MeasurementEngine/MeasurementEngine.h"
#include "System/RemoteIndicatorControl/RemoteIndicatorControl.h"
#include "System/SystemControl/SystemConfiguration.h"
#include "System/SystemControl/TerminationSignals.h"
#include "System/SystemMonitor/SystemMonitor.h"
#include "System/TestInterface/TestInterface.h"
#include "System/UserInterfaceDataControl/UserInterfaceDataControl.h"

namespace
{
// The order of creation after the router; the reset kills in the reverse order.
const ControllerType kCreationOrder[] = {
    Controller::LoggingControl, Controller::DeviceMonitor,          Controller::UserInterfaceDataControl,
    Controller::SystemMonitor,  Controller::RemoteIndicatorControl, Controller::TestInterface,
    Controller::MeasurementEngine,
};
constexpr size_t kThreadCount = 8;

std::mutex g_factoryLock;
SystemControl::ThreadFactory g_factory;

ThreadControl* MakeThread(ControllerType type)
{
    SystemControl::ThreadFactory factory;
    {
        std::lock_guard<std::mutex> lock(g_factoryLock);
        factory = g_factory;
    }
    return factory ? factory(type) : SystemControl::CreateController(type);
}

// The automatic start's pauses between its commands.
constexpr unsigned kPrimeDelaySeconds = 5;
constexpr unsigned kFirstMeasurementDelaySeconds = 60;
// The reset's pause before the router, and again before the logger, is killed.
constexpr unsigned kDrainSeconds = 1;
}  // namespace

void SystemControl::SetThreadFactory(ThreadFactory factory)
{
    std::lock_guard<std::mutex> lock(g_factoryLock);
    g_factory = std::move(factory);
}

ThreadControl* SystemControl::CreateController(ControllerType type)
{
    switch (type)
    {
    case Controller::MessagingControl:
        return new (std::nothrow) MessagingControl;
    case Controller::LoggingControl:
        return new (std::nothrow) LoggingControl;
    case Controller::DeviceMonitor:
        return new (std::nothrow) DeviceMonitor;
    case Controller::UserInterfaceDataControl:
        return new (std::nothrow) UserInterfaceDataControl;
    case Controller::SystemMonitor:
        return new (std::nothrow) SystemMonitor;
    case Controller::RemoteIndicatorControl:
        return new (std::nothrow) RemoteIndicatorControl;
    case Controller::TestInterface:
        return new (std::nothrow) TestInterface;
    case Controller::MeasurementEngine:
        return new (std::nothrow) MeasurementEngine;
    default:
        return nullptr;
    }
}

SystemControl::SystemControl() : ThreadControl(Controller::SystemControl)
{
    StartThread();
}

SystemControl::~SystemControl() = default;

bool SystemControl::Initialize()
{
    Log("Initializing Thread for - " + GetName(), DEBUG_LOG_LEVEL);
    if (!ThreadControl::Initialize() || !LoadSystemConfiguration() || !ReadConfiguration() ||
        !HasSystemConfiguration())
    {
        return false;
    }
    // The last system's teardown stopped the driver waits; nothing of it runs any more.
    TerminationSignals::ResumeWaits();
    if (!CreateThreads())
    {
        // Registering and starting a system that is missing threads would only be torn down again.
        KillCreatedThreads();
        m_startFailure = "Unable to create the controller threads";
        return false;
    }
    DoRegistration();
    StartOperation();
    return true;
}

bool SystemControl::LoadSystemConfiguration()
{
    auto* file = new SystemConfigurationFile;
    if (!file->LoadFile(SystemConfigurationFile::GetDefaultPath()))
    {
        m_startFailure = "Configuration file \"" + file->GetPath() + "\" " + file->GetError();
        delete file;
        return false;
    }
    if (!SetSystemConfiguration(file) || !file->GetXML())
    {
        m_startFailure = "Configuration file \"" + file->GetPath() + "\" " + file->GetError();
        return false;
    }
    return true;
}

bool SystemControl::ReadConfiguration()
{
    SystemConfigurationFile* configuration = GetSystemConfiguration();
    SystemControlConfigInfo* section = configuration == nullptr ? nullptr : configuration->GetSystemControlConfigInfo();
    if (section == nullptr)
    {
        Log("Unable to configuration information for - " + GetName(), DEBUG_LOG_LEVEL);
        if (configuration != nullptr)
        {
            m_startFailure = "Configuration file \"" + configuration->GetPath() + "\" has no " +
                             SystemControlConfigInfo::kSectionName + " section";
        }
        return false;
    }
    // A missing or refused key is reported by the reader and keeps the field's default. No router
    // exists yet, so the texts go straight to the system log.
    ConfigurationReader reader(section, SystemControlConfigInfo::kSectionName, "SystemControl::ReadConfiguration",
                               Controller::SystemControl);
    reader.SetFile(configuration->GetPath());
    reader.SetReport(ConfigurationReader::Report::SystemLog);
    long value = 0;
    if (reader.ReadLong("DefaultMeasurementTimeout", value))
    {
        m_defaultMeasurementTimeout = static_cast<int>(value);
    }
    reader.ReadText("UserConfigFileLocation", m_userConfigFileLocation);
    reader.ReadBool("AutoStartMeasurement", m_autoStartMeasurement);
    if (reader.ReadLong("AutoStartDelay", value))
    {
        m_autoStartDelay = static_cast<int>(value);
    }
    return true;
}

bool SystemControl::HasSystemConfiguration() const
{
    return GetSystemConfiguration() != nullptr;
}

bool SystemControl::LoadUserConfiguration()
{
    auto* file = new UserConfigurationFile;
    if (!file->LoadFile(StdString()))
    {
        delete file;
        return false;
    }
    return SetUserConfiguration(file) && file->GetXML();
}

bool SystemControl::AddThread(ThreadControl* thread)
{
    if (thread == nullptr)
    {
        return false;
    }
    m_threads.push_back(thread);
    Log("Thread Created - " + thread->GetName(), DEBUG_LOG_LEVEL);
    return true;
}

bool SystemControl::CreateThreads()
{
    ThreadControl* created = MakeThread(Controller::MessagingControl);
    auto* router = dynamic_cast<MessagingControl*>(created);
    if (!MessageBase::SetMessagingControl(router))
    {
        if (created != nullptr)
        {
            created->Kill();
            created->Join();
            delete created;
        }
        Log("Unable to Create MessagingControl - " + GetName(), DEBUG_LOG_LEVEL);
        return false;
    }
    if (!AddThread(router))
    {
        Log("Unable to Assign MessagingControl - " + GetName(), DEBUG_LOG_LEVEL);
        return false;
    }
    for (ControllerType type : kCreationOrder)
    {
        if (!AddThread(MakeThread(type)))
        {
            Log("Unable to Create " + ControllerNames[type] + " - " + GetName(), DEBUG_LOG_LEVEL);
            return false;
        }
    }
    if (m_threads.size() != kThreadCount)
    {
        Log("Improper Number of Threads Created - " + GetName(), DEBUG_LOG_LEVEL);
        return false;
    }
    return true;
}

void SystemControl::KillCreatedThreads()
{
    MessageBase::SetMessagingControl(nullptr);
    for (auto thread = m_threads.rbegin(); thread != m_threads.rend(); ++thread)
    {
        (*thread)->Kill();
    }
}

bool SystemControl::DoRegistration()
{
    RegisterAllCommands(this);
    for (ThreadControl* thread : m_threads)
    {
        RegisterAllCommands(thread);
    }
    SubscribeDataMessage(MEASUREMENT_DATA_MESSAGE);
    return true;
}

void SystemControl::RegisterAllCommands(ThreadControl* thread)
{
    if (thread == nullptr)
    {
        return;
    }
    Log("Registering All Commands for - " + thread->GetName(), DEBUG_LOG_LEVEL);
    for (int command = 0; command < kCommandCount; ++command)
    {
        thread->SubscribeCommand(static_cast<CommandType>(command));
    }
}

void SystemControl::StartOperation()
{
    if (!m_threads.empty())
    {
        SendCommand(MOVE_TO_IDLE);
    }
    if (m_autoStartMeasurement)
    {
        SetWaitTimeout(m_autoStartDelay);
    }
}

bool SystemControl::ProcessCommandMessage(CommandMessage* message)
{
    if (message == nullptr)
    {
        return true;
    }
    switch (message->GetCommand())
    {
    case MOVE_TO_IDLE:
        ChangeState(IDLE_STATE);
        break;
    case MOVE_TO_RUNNING:
        ChangeState(RUNNING_STATE);
        SendCommand(COLLECT_MEASUREMENT);
        break;
    case MOVE_TO_SHUTDOWN:
        ChangeState(SHUTDOWN_STATE);
        SetWaitTimeout(-1);
        break;
    case MOVE_TO_TEST:
        ChangeState(TEST_STATE);
        SetWaitTimeout(-1);
        break;
    case RESET_SYSTEM:
        // A reset already under way is not started again.
        if (GetState() != RESETTING_SYSTEM_STATE)
        {
            ChangeState(RESETTING_SYSTEM_STATE);
            SetWaitTimeout(-1);
            ResetSystem();
        }
        break;
    default:
        break;
    }
    return true;
}

bool SystemControl::ProcessDataMessage(DataMessage* message)
{
    if (message != nullptr && message->GetDataType() == MEASUREMENT_DATA_MESSAGE && GetState() == RUNNING_STATE)
    {
        SendCommand(COLLECT_MEASUREMENT);
    }
    return true;
}

bool SystemControl::ProcessTimeOut()
{
    Log("Processing TimeOut for - " + GetName(), DEBUG_LOG_LEVEL);
    if (m_autoStartMeasurement && GetState() == IDLE_STATE)
    {
        SendCommand(MOVE_TO_RUNNING);
        // A teardown of the process cuts the waits short, and then nothing more is started.
        if (Pause::Interruptible(kPrimeDelaySeconds))
        {
            SendCommand(PRIME_SYSTEM);
            Pause::Interruptible(kFirstMeasurementDelaySeconds);
        }
        // No COLLECT_MEASUREMENT of its own: answering the MOVE_TO_RUNNING now waiting in this queue
        // sends one at this moment, and a second would keep one request refused for ever.
        m_autoStartMeasurement = false;
        SetWaitTimeout(-1);
    }
    return true;
}

void SystemControl::ResetSystem()
{
    Log("Resetting the System from - " + GetName(), DEBUG_LOG_LEVEL);
    // A cycle or a priming in a long wait would hold the kills below: every driver wait ends now, and every
    // later one, until the next system starts.
    StopDelays();
    ThreadControl* router = nullptr;
    ThreadControl* logger = nullptr;
    for (auto it = m_threads.rbegin(); it != m_threads.rend(); ++it)
    {
        ThreadControl* thread = *it;
        if (thread == nullptr)
        {
            continue;
        }
        if (thread->GetName() == ControllerNames[Controller::LoggingControl])
        {
            logger = thread;
        }
        else if (thread == MessageBase::GetMessagingControl())
        {
            router = thread;
            // From here on nothing new reaches the router: log texts and routed sends are dropped.
            MessageBase::SetMessagingControl(nullptr);
        }
        else
        {
            thread->Kill();
        }
    }
    // The pauses let the router pass on, and then the logger write, what is still queued.
    if (router != nullptr)
    {
        Pause::Full(kDrainSeconds);
        router->Kill();
    }
    if (logger != nullptr)
    {
        Pause::Full(kDrainSeconds);
        logger->Kill();
    }
    Kill();
}

int SystemControl::Exit()
{
    // Every thread is joined before any is deleted: a thread still running (the router above all) may
    // post into any other until it has ended.
    for (auto it = m_threads.rbegin(); it != m_threads.rend(); ++it)
    {
        ThreadControl* thread = *it;
        if (thread == nullptr)
        {
            continue;
        }
        Log("Ending Thread for - " + thread->GetName(), DEBUG_LOG_LEVEL);
        if (!thread->Join())
        {
            MessageController::LogMessage("thread_join error returned", ERROR_LOG_LEVEL, Controller::SystemControl);
        }
    }
    for (auto it = m_threads.rbegin(); it != m_threads.rend(); ++it)
    {
        delete *it;
        *it = nullptr;
    }
    m_threads.clear();
    SetSystemConfiguration(nullptr);
    return ThreadControl::Exit();
}
