/*
 * Turns the numeric identities the threads exchange into text for display, and a controller's name
 * back into its identity. Each getter hands its own table to one bounds-checked lookup, so a value
 * outside the table gives a fixed text instead of a read past the array. The results are
 * references to strings with static lifetime, so callers need not copy them.
 */
#include "Frameworks/Utilities/SystemTypes.h"

// Position alone ties a name to its enumerator: index 6 must be INFORMATIONAL_LOG_LEVEL. A surplus
// name fails to compile, but a missing one leaves an empty entry at the end.
const StdString LogLevelNames[kLogLevelCount] = {
    "EMERGENCY_LOG_LEVEL", "ALERT_LOG_LEVEL",         "CRITICAL_LOG_LEVEL", "ERROR_LOG_LEVEL", "WARNING_LOG_LEVEL",
    "NOTICE_LOG_LEVEL",    "INFORMATIONAL_LOG_LEVEL", "DEBUG_LOG_LEVEL",    "RUMOR_LOG_LEVEL",
};

// GetControllerType searches these texts too, so a changed spelling also changes which names it
// accepts.
const StdString ControllerNames[kControllerCount] = {
    "DeviceMonitor",  "LoggingControl", "MeasurementEngine", "MessagingControl",         "RemoteIndicatorControl",
    "SystemControl",  "SystemMonitor",  "TestInterface",     "UserInterfaceDataControl",
};

const StdString CommandNames[kCommandCount] = {
    "MOVE_TO_IDLE",   "MOVE_TO_RUNNING", "MOVE_TO_SHUTDOWN", "MOVE_TO_TEST",
    "RESET_SYSTEM",   "KILLING_SYSTEM",  "PRIME_SYSTEM",     "COLLECT_MEASUREMENT",
};

const StdString DataMessageTypeNames[kDataMessageTypeCount] = {
    "ADC_STATUS_MESSAGE",
    "DEVICE_ERROR_DATA_MESSAGE",
    "LOGGING_DATA_MESSAGE",
    "MEASUREMENT_DATA_MESSAGE",
    "MEASUREMENT_STEP_DATA_MESSAGE",
    "MEASUREMENT_STATUS_MESSAGE",
    "TIMER_COMPLETION_DATA_MESSAGE",
    "REMOTE_INDICATOR_SET_COLORS_DATA_MESSAGE",
    "REMOTE_INDICATOR_CALCULATE_CABLE_LENGTH_DATA_MESSAGE",
    "SYSTEM_ERROR_DATA_MESSAGE",
    "TEST_COMMAND_DATA_MESSAGE",
    "WATCHDOG_ERROR_DATA_MESSAGE",
    "ACK_TIMER_EXPIRED_DATA_MESSAGE",
    "TEST_DIGITAL_INPUT_PINS_DATA_MESSAGE",
    "TEST_DIGITAL_OUTPUT_PINS_DATA_MESSAGE",
    "TEST_PWM_DATA_MESSAGE",
    "REMOTE_INDICATOR_TEST_MESSAGE",
    "PERIODIC_HARDWARE_TEST_DATA_MESSAGE",
    "REMOTE_INDICATOR_AUDIO_CONTROL_DATA_MESSAGE",
    "TRANSFER_DATA_TO_SD_CARD_MESSAGE",
    "USER_INTERFACE_DATA_MESSAGE",
    "GUI_RESPONSE_DATA_MESSAGE",
};

const StdString StateNames[kSystemStateCount] = {
    "INITIALIZING_STATE", "IDLE_STATE",           "RUNNING_STATE",     "SHUTDOWN_STATE",
    "TEST_STATE",         "RESETTING_SYSTEM_STATE", "POST_EXITING_STATE",
};

const char* const kUnknownName = "UNKNOWN";

namespace
{
// N is deduced from the array, so the bound follows the table: with nine log levels, 8 gives the
// rumor level's name and 9 gives kUnknownName.
template <int N>
const StdString& Lookup(const StdString (&table)[N], int value)
{
    // Static because a reference to it is returned and must outlive the call.
    static const StdString s_unknown(kUnknownName);
    return (value >= 0 && value < N) ? table[value] : s_unknown;
}
}  // namespace

const StdString& GetLogLevelName(int level)
{
    return Lookup(LogLevelNames, level);
}

const StdString& GetControllerName(int controller)
{
    return Lookup(ControllerNames, controller);
}

const StdString& GetCommandName(int command)
{
    return Lookup(CommandNames, command);
}

const StdString& GetDataMessageTypeName(int type)
{
    return Lookup(DataMessageTypeNames, type);
}

const StdString& GetStateName(int state)
{
    return Lookup(StateNames, state);
}

ControllerType GetControllerType(const StdString& name)
{
    for (int id = 0; id < kControllerCount; ++id)
    {
        if (ControllerNames[id] == name)
        {
            return static_cast<ControllerType>(id);
        }
    }
    // GetControllerName turns this -1 into kUnknownName.
    return Controller::Invalid;
}
