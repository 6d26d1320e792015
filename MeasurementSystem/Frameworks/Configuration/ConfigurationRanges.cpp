#include "Frameworks/Configuration/ConfigurationRanges.h"

#include <cstdio>

#include "Platform/BoardWiring.h"

// Durations that hold a step or the whole start stay within an hour; counts and reject numbers within
// a thousand; percentages within 0 and 100; speeds within ten turns a second.
const ConfigurationRange ConfigurationRanges[] = {
    {"SYSTEM_CONTROL_INFO", "DefaultMeasurementTimeout", 0, 3600000},
    {"SYSTEM_CONTROL_INFO", "AutoStartDelay", 0, 3600000},

    {"MEASUREMENT_ENGINE_INFO", "PrimeCycleCount", 0, 1000},
    // A channel the PWM chip does not have leaves the LED dark.
    {"MEASUREMENT_ENGINE_INFO", "EmitterChannel", 0, Board::kPwmChannels - 1},
    {"MEASUREMENT_ENGINE_INFO", "EmitterDefaultFrequency", 1, 100000},
    {"MEASUREMENT_ENGINE_INFO", "EmitterDefaultDutyCycle", 0, 100},
    {"MEASUREMENT_ENGINE_INFO", "ColorimeterCellConstant", 0.001, 100000},
    // The valve's kick is a busy wait.
    {"MEASUREMENT_ENGINE_INFO", "SampleSwitchDelay", 0, 1000},
    {"MEASUREMENT_ENGINE_INFO", "SampleSwitchDutyCycle", 0, 100},
    // The home search divides by its speed.
    {"MEASUREMENT_ENGINE_INFO", "FindHomeSpeed", 1, 3600},
    {"MEASUREMENT_ENGINE_INFO", "DarkHighRejectNum", 0, 1000},
    {"MEASUREMENT_ENGINE_INFO", "DarkLowRejectNum", 0, 1000},
    {"MEASUREMENT_ENGINE_INFO", "RefHighRejectNum", 0, 1000},
    {"MEASUREMENT_ENGINE_INFO", "RefLowRejectNum", 0, 1000},
    {"MEASUREMENT_ENGINE_INFO", "SampleHighRejectNum", 0, 1000},
    {"MEASUREMENT_ENGINE_INFO", "SampleLowRejectNum", 0, 1000},
    // The 24-bit converter's counts.
    {"MEASUREMENT_ENGINE_INFO", "DetectorOutputLevel", 1, 16777215},
    {"MEASUREMENT_ENGINE_INFO", "DetectorOutputLevelDev", 0, 100},
    // The LED adjustment steps its duty by this much until it reaches the band.
    {"MEASUREMENT_ENGINE_INFO", "LEDDutycycleAdjustStep", 0.01, 100},
    {"MEASUREMENT_ENGINE_INFO", "LEDSettleTime", 0, 60000},

    // The test link: a TCP port; attempts and the pause after each (0: none, or no pause).
    {"TEST_INTERFACE_INFO", "TestServerPortNumber", 1, 65535},
    {"TEST_INTERFACE_INFO", "ConnectionRetryCount", 0, 1000},
    {"TEST_INTERFACE_INFO", "ConnectionRetryWaitPeriod", 0, 3600},

    {"MEASUREMENT_STEP", "Duration", 0, 3600000},
    // An absolute angle within one turn: the pump only turns forward, to the next time it is there.
    {"MEASUREMENT_STEP", "Motor Angle", 0, 360},
    {"MEASUREMENT_STEP", "Motor Speed", 0, 3600},

    // A negative pause between two plays of a sound counts as none.
    {"REMOTE_INDICATOR_INFO", "AlertFileGapBetweenPlay", -60000000, 60000000},
    {"REMOTE_INDICATOR_INFO", "AlarmFileGapBetweenPlay", -60000000, 60000000},
    // The cable-length estimate refuses what it cannot divide by.
    {"REMOTE_INDICATOR_INFO", "LoopCurrentSenseResistance", 0, 1000000},
    {"REMOTE_INDICATOR_INFO", "LoopVoltageAmpGain", 0, 1000},
    {"REMOTE_INDICATOR_INFO", "BlueLEDForwardVoltageDrop", 0, 10},
    {"REMOTE_INDICATOR_INFO", "CableResistancePerFoot", 0, 1000},

    {"SYSTEM_MONITOR_INFO", "AlarmLevel", 0, 100000},
    {"SYSTEM_MONITOR_INFO", "AlertLevel", 0, 100000},
    {"SYSTEM_MONITOR_INFO", "AckTimeout", 0, 3600000},
};
const size_t ConfigurationRangeCount = sizeof ConfigurationRanges / sizeof ConfigurationRanges[0];

const ConfigurationRange* FindConfigurationRange(const StdString& section, const StdString& key)
{
    for (const ConfigurationRange& range : ConfigurationRanges)
    {
        if (section == range.section && key == range.key)
        {
            return &range;
        }
    }
    return nullptr;
}

StdString RangeText(const ConfigurationRange& range)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.15g to %.15g", range.lowest, range.highest);
    return StdString(text);
}
