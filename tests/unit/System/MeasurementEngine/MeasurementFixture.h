#ifndef TESTS_UNIT_SYSTEM_MEASUREMENTENGINE_MEASUREMENTFIXTURE_H
#define TESTS_UNIT_SYSTEM_MEASUREMENTENGINE_MEASUREMENTFIXTURE_H

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Frameworks/Configuration/StepNames.h"
#include "Frameworks/Configuration/SystemConfigurationFile.h"
#include "System/SystemControl/SystemConfiguration.h"
#include "support/LiveMessageCheck.h"
#include "support/SimulatedRoot.h"
#include "support/TempRoot.h"

// One configured step of a test cycle.
struct TestStep
{
    int duration = 0;
    bool led = false;
    bool stir = false;
    bool valve = false;
    bool adc = false;
    bool home = false;
    double angle = 0.0;
    unsigned speed = 0;
};

// A short cycle that measures like the shipped one: home, dark, flush, LED adjustment, reference, reagent,
// reacted sample. Every detector step is long enough for a few readings (each takes about 250 ms).
inline std::vector<TestStep> ShortCycle()
{
    std::vector<TestStep> steps(kMeasurementStepCount);
    steps[0] = {1200, false, false, false, false, true, 360, 360};  // home search
    steps[1] = {800, false, false, false, true};                    // dark
    steps[3] = {100, true, false, true, false};                     // flush with the LED on
    steps[4] = {300, true, true, true, false};
    steps[6] = {300, true, false, false, true};                     // LED adjustment
    steps[7] = {800, true, false, false, true};                     // reference
    steps[11] = {300, true, false, false, false, false, 90, 360};   // reagent in
    steps[12] = {300, true, false, false, false, false, 180, 360};
    steps[14] = {200, true, true, false, false};                    // mixing
    steps[16] = {800, true, false, false, true};                    // reacted sample
    return steps;
}

// The engine's section with the values of the known result, and the steps.
inline std::map<std::string, std::string> DefaultEngineItems()
{
    return {
        {"PrimeCycleCount", "2"},          {"EmitterChannel", "0"},
        {"EmitterDefaultFrequency", "1000.0"}, {"EmitterDefaultDutyCycle", "50.0"},
        {"ColorimeterCellConstant", "1714.818182"}, {"SampleSwitchDelay", "20"},
        {"SampleSwitchDutyCycle", "40.0"}, {"FindHomeSpeed", "360.0"},
        {"DarkHighRejectNum", "0"},        {"DarkLowRejectNum", "0"},
        {"RefHighRejectNum", "0"},         {"RefLowRejectNum", "0"},
        {"SampleHighRejectNum", "0"},      {"SampleLowRejectNum", "0"},
        {"DetectorOutputLevel", "2000000"}, {"DetectorOutputLevelDev", "25.0"},
        {"LEDDutycycleAdjustStep", "2.0"}, {"LEDSettleTime", "0"},
    };
}

inline std::string Item(const std::string& name, const std::string& value)
{
    return "<INFO_ITEM name=\"" + name + "\" type=\"\" value=\"" + value +
           "\" description=\"\" unitOfMeasure=\"\" />\n";
}

inline std::string EngineSection(const std::map<std::string, std::string>& items, const std::vector<TestStep>& steps)
{
    std::string text = "<MEASUREMENT_ENGINE_INFO>\n";
    for (const auto& item : items)
    {
        text += Item(item.first, item.second);
    }
    text += "<MEASUREMENT_STEP_LIST>\n<MEASUREMENT_STEP_ORDER>\n";
    for (size_t i = 0; i < steps.size(); ++i)
    {
        text += Item("Step" + std::to_string(i), StepNames[i]);
    }
    text += "</MEASUREMENT_STEP_ORDER>\n";
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const TestStep& s = steps[i];
        char angle[32];
        std::snprintf(angle, sizeof angle, "%.1f", s.angle);
        text += "<MEASUREMENT_STEP>\n" + Item("Step", StepNames[i]) + Item("Duration", std::to_string(s.duration)) +
                Item("LED On", s.led ? "true" : "false") + Item("Stirring On", s.stir ? "true" : "false") +
                Item("Sample Valve On", s.valve ? "true" : "false") +
                Item("ADC Monitor On", s.adc ? "true" : "false") +
                Item("Find Start Position", s.home ? "true" : "false") + Item("Motor Angle", angle) +
                Item("Motor Speed", std::to_string(s.speed)) + "</MEASUREMENT_STEP>\n";
    }
    text += "</MEASUREMENT_STEP_LIST>\n</MEASUREMENT_ENGINE_INFO>\n";
    return text;
}

// A fresh simulated board per test, the configuration holder loaded from a document the test writes,
// and the count of live messages checked at the end.
class SimulatedBoard : public LiveMessageCheck
{
protected:
    void TearDown() override
    {
        SetSystemConfiguration(nullptr);
        LiveMessageCheck::TearDown();
    }

    void WriteKnobs(const std::string& text) { m_root.WriteKnobs(text); }

    // Loads a configuration whose engine section is the given text; false when it does not load.
    bool LoadConfiguration(const std::string& engineSection)
    {
        const std::string path = m_root / "/configuration.xml";
        TempRoot::WriteText(path, "<?xml version=\"1.0\"?>\n<ROOT_ANALYZER>\n" + engineSection + "</ROOT_ANALYZER>\n");
        SystemConfigurationFile* file = new SystemConfigurationFile();
        if (!file->LoadFile(path.c_str()) || !file->GetXML())
        {
            delete file;
            return false;
        }
        SetSystemConfiguration(file);
        return true;
    }

    bool LoadConfiguration(const std::map<std::string, std::string>& items = DefaultEngineItems(),
                           const std::vector<TestStep>& steps = ShortCycle())
    {
        return LoadConfiguration(EngineSection(items, steps));
    }

    InstrumentModel& Instrument() { return m_root.Model(); }

    // Lines and channels still exported under the root.
    std::vector<std::string> Exported()
    {
        std::vector<std::string> names;
        for (const char* folder : {"/sys/class/gpio", "/sys/class/pwm/pwmchip0"})
        {
            DIR* directory = opendir((m_root / folder).c_str());
            if (directory == nullptr)
            {
                continue;
            }
            while (dirent* entry = readdir(directory))
            {
                const std::string name = entry->d_name;
                if (name.rfind("pio", 0) == 0 || (name.rfind("pwm", 0) == 0 && name != "pwmchip0"))
                {
                    names.push_back(name);
                }
            }
            closedir(directory);
        }
        return names;
    }

    // The duty written with each configuration of a PWM channel, in ns, in order: each Configure writes 0,
    // the period, then the duty.
    std::vector<long> ConfiguredDuties(int channel)
    {
        const std::string period = "pwm " + std::to_string(channel) + " period ";
        const std::string duty = "pwm " + std::to_string(channel) + " duty_cycle ";
        std::vector<long> duties;
        bool afterPeriod = false;
        for (const std::string& event : Instrument().JournalEvents())
        {
            if (event.find(period) != std::string::npos)
            {
                afterPeriod = true;
            }
            else if (afterPeriod && event.find(duty) != std::string::npos)
            {
                duties.push_back(std::stol(event.substr(event.find(duty) + duty.size())));
                afterPeriod = false;
            }
        }
        return duties;
    }

    size_t CountEvents(const std::string& part)
    {
        size_t count = 0;
        for (const std::string& event : Instrument().JournalEvents())
        {
            count += event.find(part) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    SimulatedRoot m_root;

};

#endif
