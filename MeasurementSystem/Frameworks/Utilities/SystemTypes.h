#ifndef FRAMEWORKS_UTILITIES_SYSTEMTYPES_H
#define FRAMEWORKS_UTILITIES_SYSTEMTYPES_H

#include "Frameworks/Utilities/StdString.h"

// What the threads exchange. Each enumeration with a name table has its count next to it, and the
// table is sized by that count, so the two cannot drift apart.

enum LogLevel
{
    EMERGENCY_LOG_LEVEL = 0,
    ALERT_LOG_LEVEL = 1,
    CRITICAL_LOG_LEVEL = 2,
    ERROR_LOG_LEVEL = 3,
    WARNING_LOG_LEVEL = 4,
    NOTICE_LOG_LEVEL = 5,
    INFORMATIONAL_LOG_LEVEL = 6,
    DEBUG_LOG_LEVEL = 7,
    RUMOR_LOG_LEVEL = 8
};
constexpr int kLogLevelCount = 9;

// The controller identities carry the names of the controller classes, so they live in their own scope:
// Controller::SystemControl is the identity, SystemControl the class.
namespace Controller
{
enum Type
{
    Invalid = -1,
    DeviceMonitor = 0,
    LoggingControl = 1,
    MeasurementEngine = 2,
    MessagingControl = 3,
    RemoteIndicatorControl = 4,
    SystemControl = 5,
    SystemMonitor = 6,
    TestInterface = 7,
    UserInterfaceDataControl = 8
};
}  // namespace Controller
using ControllerType = Controller::Type;
constexpr int kControllerCount = 9;

enum CommandType
{
    MOVE_TO_IDLE = 0,
    MOVE_TO_RUNNING = 1,
    MOVE_TO_SHUTDOWN = 2,
    MOVE_TO_TEST = 3,
    RESET_SYSTEM = 4,
    KILLING_SYSTEM = 5,
    PRIME_SYSTEM = 6,
    COLLECT_MEASUREMENT = 7
};
constexpr int kCommandCount = 8;

enum DataMessageType
{
    ADC_STATUS_MESSAGE = 0,
    DEVICE_ERROR_DATA_MESSAGE = 1,
    LOGGING_DATA_MESSAGE = 2,
    MEASUREMENT_DATA_MESSAGE = 3,
    MEASUREMENT_STEP_DATA_MESSAGE = 4,
    MEASUREMENT_STATUS_MESSAGE = 5,
    TIMER_COMPLETION_DATA_MESSAGE = 6,
    REMOTE_INDICATOR_SET_COLORS_DATA_MESSAGE = 7,
    REMOTE_INDICATOR_CALCULATE_CABLE_LENGTH_DATA_MESSAGE = 8,
    SYSTEM_ERROR_DATA_MESSAGE = 9,
    TEST_COMMAND_DATA_MESSAGE = 10,
    WATCHDOG_ERROR_DATA_MESSAGE = 11,
    ACK_TIMER_EXPIRED_DATA_MESSAGE = 12,
    TEST_DIGITAL_INPUT_PINS_DATA_MESSAGE = 13,
    TEST_DIGITAL_OUTPUT_PINS_DATA_MESSAGE = 14,
    TEST_PWM_DATA_MESSAGE = 15,
    REMOTE_INDICATOR_TEST_MESSAGE = 16,
    PERIODIC_HARDWARE_TEST_DATA_MESSAGE = 17,
    REMOTE_INDICATOR_AUDIO_CONTROL_DATA_MESSAGE = 18,
    TRANSFER_DATA_TO_SD_CARD_MESSAGE = 19,
    USER_INTERFACE_DATA_MESSAGE = 20,
    GUI_RESPONSE_DATA_MESSAGE = 21
};
constexpr int kDataMessageTypeCount = 22;

enum SystemState
{
    INITIALIZING_STATE = 0,
    IDLE_STATE = 1,
    RUNNING_STATE = 2,
    SHUTDOWN_STATE = 3,
    TEST_STATE = 4,
    RESETTING_SYSTEM_STATE = 5,
    POST_EXITING_STATE = 6
};
constexpr int kSystemStateCount = 7;

enum MessageDirection
{
    REQUEST_DIRECTION = 0,
    RESPONSE_DIRECTION = 1,
    ACKNOWLEDGE_DIRECTION = 2
};

// The name tables, indexed by value. Read them through the Get...Name functions where the value may
// lie outside the table (a command or type never set is -1): those give kUnknownName instead.
extern const StdString LogLevelNames[kLogLevelCount];
extern const StdString ControllerNames[kControllerCount];
extern const StdString CommandNames[kCommandCount];
extern const StdString DataMessageTypeNames[kDataMessageTypeCount];
extern const StdString StateNames[kSystemStateCount];

extern const char* const kUnknownName;

const StdString& GetLogLevelName(int level);
const StdString& GetControllerName(int controller);
const StdString& GetCommandName(int command);
const StdString& GetDataMessageTypeName(int type);
const StdString& GetStateName(int state);

// The controller of that name; Controller::Invalid for a name that is none of the controllers'.
ControllerType GetControllerType(const StdString& name);

#endif
