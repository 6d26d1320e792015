/*
 * Guards the tables that turn enumeration values into text. The first test compares whole tables,
 * so content, order and length are all fixed; the second ties enumerators to their entries; the
 * third calls the lookup functions at and beyond the table limits. A new enumerator therefore
 * needs its name at the same position in the table and in the list expected here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Frameworks/Utilities/SystemTypes.h"

namespace
{
// Taking the array by reference lets the compiler deduce N. A table that gains or loses an entry
// then yields a vector of another length, and the comparison fails.
template <int N>
std::vector<std::string> AsVector(const StdString (&table)[N])
{
    // The end pointer is one past the last entry, and each entry is copied as a plain std::string
    // for comparison.
    return std::vector<std::string>(table, table + N);
}

TEST(NameTables, EveryEntryInValueOrder)
{
    // Position is the value: the nine levels run from 0 for EMERGENCY_LOG_LEVEL to 8 for
    // RUMOR_LOG_LEVEL.
    EXPECT_EQ((std::vector<std::string>{"EMERGENCY_LOG_LEVEL", "ALERT_LOG_LEVEL", "CRITICAL_LOG_LEVEL",
                                        "ERROR_LOG_LEVEL", "WARNING_LOG_LEVEL", "NOTICE_LOG_LEVEL",
                                        "INFORMATIONAL_LOG_LEVEL", "DEBUG_LOG_LEVEL", "RUMOR_LOG_LEVEL"}),
              AsVector(LogLevelNames));
    EXPECT_EQ((std::vector<std::string>{"DeviceMonitor", "LoggingControl", "MeasurementEngine", "MessagingControl",
                                        "RemoteIndicatorControl", "SystemControl", "SystemMonitor", "TestInterface",
                                        "UserInterfaceDataControl"}),
              AsVector(ControllerNames));
    // Eight commands, with values 0 to 7.
    EXPECT_EQ((std::vector<std::string>{"MOVE_TO_IDLE", "MOVE_TO_RUNNING", "MOVE_TO_SHUTDOWN", "MOVE_TO_TEST",
                                        "RESET_SYSTEM", "KILLING_SYSTEM", "PRIME_SYSTEM", "COLLECT_MEASUREMENT"}),
              AsVector(CommandNames));
    // There are 22 entries, so the last one, GUI_RESPONSE_DATA_MESSAGE, has index 21.
    EXPECT_EQ((std::vector<std::string>{"ADC_STATUS_MESSAGE",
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
                                        "GUI_RESPONSE_DATA_MESSAGE"}),
              AsVector(DataMessageTypeNames));
    EXPECT_EQ((std::vector<std::string>{"INITIALIZING_STATE", "IDLE_STATE", "RUNNING_STATE", "SHUTDOWN_STATE",
                                        "TEST_STATE", "RESETTING_SYSTEM_STATE", "POST_EXITING_STATE"}),
              AsVector(StateNames));
}

TEST(NameTables, EnumeratorsIndexTheirOwnText)
{
    // The last entry is the most telling one: an enumerator inserted anywhere before it without a
    // name would shift its index past the table.
    EXPECT_EQ("RUMOR_LOG_LEVEL", LogLevelNames[RUMOR_LOG_LEVEL]);
    // This entry lies inside the table, at index 5, and the next check takes the last one, at 8.
    EXPECT_EQ("SystemControl", ControllerNames[Controller::SystemControl]);
    EXPECT_EQ("UserInterfaceDataControl", ControllerNames[Controller::UserInterfaceDataControl]);
    EXPECT_EQ("COLLECT_MEASUREMENT", CommandNames[COLLECT_MEASUREMENT]);
    EXPECT_EQ("GUI_RESPONSE_DATA_MESSAGE", DataMessageTypeNames[GUI_RESPONSE_DATA_MESSAGE]);
    EXPECT_EQ("POST_EXITING_STATE", StateNames[POST_EXITING_STATE]);
    // This value is fixed by number because no name table is compared with it.
    EXPECT_EQ(2, ACKNOWLEDGE_DIRECTION);
}

TEST(NameTables, ValuesOutsideATableGiveANeutralText)
{
    // A command or data type never set is -1; nothing may read outside a table.
    struct Table
    {
        // The lookup functions share this signature, so one loop can test them all. The plain int
        // parameter lets values through that no enumerator has.
        const StdString& (*get)(int);
        int count;
    };
    // Each function must be paired with the count of its own table, since the loop derives its
    // limits from that count.
    const Table tables[] = {
        {GetLogLevelName, kLogLevelCount},          {GetControllerName, kControllerCount},
        {GetCommandName, kCommandCount},            {GetDataMessageTypeName, kDataMessageTypeCount},
        {GetStateName, kSystemStateCount},
    };
    for (const Table& table : tables)
    {
        // -1 and the count are the nearest values outside the table on either side; the other two
        // lie far beyond.
        for (int value : {-1, -100, table.count, table.count + 1000})
        {
            EXPECT_EQ(kUnknownName, table.get(value)) << value;
        }
        // The last valid value must still give a real name. Together with the check at the count,
        // this catches a limit that is off by one in either direction.
        EXPECT_NE(kUnknownName, table.get(table.count - 1));
    }
    // Literal numbers are used from here on, so these checks also notice a renumbered enumeration
    // that the enumerator checks would follow silently.
    EXPECT_EQ("MOVE_TO_IDLE", GetCommandName(0));
    EXPECT_EQ("USER_INTERFACE_DATA_MESSAGE", GetDataMessageTypeName(20));
    EXPECT_EQ("DeviceMonitor", GetControllerName(0));
    EXPECT_EQ("RUMOR_LOG_LEVEL", GetLogLevelName(8));
    EXPECT_EQ("POST_EXITING_STATE", GetStateName(6));
}
}  // namespace
