/*
 * Builds configuration documents as XML text for tests, from tables of default values that a test
 * can change key by key. A section function hands its table and the caller's overrides to
 * SectionText, which has ItemText write the line of each default key. The caller joins the
 * sections it wants, and ConfigurationText puts the XML declaration and the root element around
 * them, so a section is left out by not joining it.
 */
#ifndef TESTS_UNIT_SYSTEM_SYSTEMCONFIGURATIONTEXT_H
#define TESTS_UNIT_SYSTEM_SYSTEMCONFIGURATIONTEXT_H

#include <map>
#include <string>

// A system configuration document with the sections of system control, logging, the lamp and the
// system monitor, each key given a working value unless the test overrides it; a value of nullptr leaves
// the key out.
inline std::string ItemText(const std::string& name, const char* value)
{
    // An empty value is still written, as value="". Null has to be tested first, because appending
    // a null pointer to a string is undefined. Values go in unescaped, so a quote or an ampersand
    // in one would break the XML.
    return value == nullptr ? std::string() : "    <INFO_ITEM name=\"" + name + "\" value=\"" + value + "\" />\n";
}

using Overrides = std::map<std::string, const char*>;

inline std::string SectionText(const std::string& section, const Overrides& defaults, const Overrides& overrides)
{
    std::string text = "  <" + section + ">\n";
    // The defaults decide which keys appear, in the map's sorted order; an override for a key that
    // is not among them has no effect.
    for (const auto& item : defaults)
    {
        const auto changed = overrides.find(item.first);
        // The iterator is tested, not the value, so an override of nullptr counts as found:
        // {"LoggingLevel", nullptr} drops that line instead of bringing the default back.
        text += ItemText(item.first, changed != overrides.end() ? changed->second : item.second);
    }
    return text + "  </" + section + ">\n";
}

inline std::string SystemControlSection(const Overrides& overrides = {})
{
    return SectionText("SYSTEM_CONTROL_INFO",
                       {{"DefaultMeasurementTimeout", "360000"},
                        {"UserConfigFileLocation", ""},
                        {"AutoStartMeasurement", "false"},
                        {"AutoStartDelay", "10000"}},
                       overrides);
}

inline std::string LoggingSection(const Overrides& overrides = {})
{
    return SectionText("LOGGING_INFO",
                       {{"LoggingLevel", "DEBUG_LOG_LEVEL"},
                        {"LogMeasurementData", "true"},
                        {"LogMeasurementDataFileFormat", "CSV"},
                        {"LogMeasurementStepData", "true"},
                        {"LogMeasurementStepDataFileFormat", "CSV"},
                        {"LogStatusData", "true"},
                        {"LogStatusDataFileFormat", "CSV"},
                        {"LogDataFilePath", "/mnt/data"},
                        {"LogMeasurementDataFileName", "measurement.csv"},
                        {"LogMeasurementStepDataFileName", "measurementstep.csv"},
                        {"LogStatusDataFileName", "status.csv"}},
                       overrides);
}

inline std::string RemoteIndicatorSection(const Overrides& overrides = {})
{
    return SectionText("REMOTE_INDICATOR_INFO",
                       {{"AlertFileName", "alert.wav"},
                        {"AlarmFileName", "alarm.wav"},
                        {"AlertFileGapBetweenPlay", "100000"},
                        {"AlarmFileGapBetweenPlay", "50000"},
                        {"LoopCurrentSenseResistance", "10.0"},
                        {"LoopVoltageAmpGain", "11.0"},
                        {"BlueLEDForwardVoltageDrop", "3.2"},
                        {"CableResistancePerFoot", "0.0128"}},
                       overrides);
}

inline std::string SystemMonitorSection(const Overrides& overrides = {})
{
    return SectionText("SYSTEM_MONITOR_INFO", {{"AlarmLevel", "4.0"}, {"AlertLevel", "2.0"}, {"AckTimeout", "5000"}},
                       overrides);
}

inline std::string ConfigurationText(const std::string& sections)
{
    return "<?xml version=\"1.0\"?>\n<ROOT_ANALYZER>\n" + sections + "</ROOT_ANALYZER>\n";
}

#endif
