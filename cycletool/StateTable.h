#ifndef CYCLETOOL_STATETABLE_H
#define CYCLETOOL_STATETABLE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One state of the built-in measurement program: which devices act while it lasts, and how long.
struct StateEntry
{
    uint8_t m_stepNumber = 1;
    uint32_t m_durationMs = 0;
    bool m_ledOn = false;
    bool m_stirringOn = false;
    bool m_srdvOn = false;
    bool m_adcMonitorOn = false;
    bool m_findStartPosition = false;
    float m_motorAngle = 0.0f;
    // Degrees per second; 0: the state does not move the reagent pump.
    uint32_t m_motorSpeed = 0;
    bool m_sampleValveOn = false;
    std::string m_description;
};

// The 17 states in order, with a cursor that wraps from the last to the first. The step numbers run
// 1 to 17, so the last state is the one whose step number equals Count().
class StateTable
{
public:
    StateTable();

    void Next();
    size_t Count() const { return m_entries.size(); }
    size_t MaxSize() const { return m_entries.max_size(); }

    uint8_t GetStep() const { return Current().m_stepNumber; }
    uint32_t GetDuration() const { return Current().m_durationMs; }
    bool GetLEDOn() const { return Current().m_ledOn; }
    bool GetStirringOn() const { return Current().m_stirringOn; }
    bool GetSRDV() const { return Current().m_srdvOn; }
    bool GetADCMonitorOn() const { return Current().m_adcMonitorOn; }
    bool GetFindStartPosition() const { return Current().m_findStartPosition; }
    float GetMotorAngle() const { return Current().m_motorAngle; }
    uint32_t GetMotorSpeed() const { return Current().m_motorSpeed; }
    bool GetSampleValveOn() const { return Current().m_sampleValveOn; }
    std::string GetDescription() const { return Current().m_description; }

private:
    const StateEntry& Current() const { return m_entries[m_current]; }

    std::vector<StateEntry> m_entries;
    size_t m_current = 0;
};

#endif
