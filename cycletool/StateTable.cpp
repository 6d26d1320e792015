/*
 * Holds the measurement program as a constant table and copies it, row by row, into the entries
 * that the getters read through the cursor. The constructor fills the entries once and Next moves
 * only the cursor, so every getter describes the same state until Next is called.
 */
#include "cycletool/StateTable.h"

namespace
{
// The rows are initialised by position, so the field order here must match the table's columns.
struct StateRow
{
    // With 0 the detector thread still takes one reading, because it checks the time only after
    // reading.
    uint32_t durationMs;
    bool led;
    bool stir;
    bool srdv;
    bool adcMonitor;
    bool findStart;
    // A homing row does not turn by this angle, yet needs at least 1: doReagentDeliveryThread
    // gives up on a zero turn time before it homes.
    float angle;
    uint32_t speed;
    bool valve;
    // StoreMean chooses which average to store by comparing exact texts, so rewording a
    // measurement state here needs the same change there.
    const char* description;
};

constexpr bool on = true;
constexpr bool off = false;

// clang-format off
const StateRow kStates[] = {
    // ms    LED  stir srdv adc  find   angle   speed valve
    {1000, off, off, off, on,  off,   0.0f,   0, off, "Verify Flag (Home Poisition)"},
    {1000, off, off, off, on,  off,   0.0f,   0, off, "Dark Count Measurement"},
    {1000, on,  on,  off, on,  off,   0.0f,   0, on,  "Verify Flag (No Light)"},
    {1000, on,  off, on,  on,  off,   0.0f,   0, on,  "Sample Flush & Delivery Verify Flow"},
    {1000, on,  on,  on,  on,  off,   0.0f,   0, on,  "Sample Flush & Delivery"},
    {1000, on,  off, off, on,  off,   0.0f,   0, off, "Sample Settling Time"},
    {1000, on,  off, off, on,  off,   0.0f,   0, off, "Reference Optical Measurement"},
    {0,    on,  off, off, on,  off,   0.0f,   0, off, "Optional Mitigation"},
    {0,    on,  off, off, on,  off,   0.0f,   0, off, "Reference SRDV Measurement"},
    {1000, on,  on,  on,  on,  off,   0.0f,   0, off, "Pre-mix Stirring"},
    {1000, on,  off, on,  on,  on,  360.0f, 200, off, "Reagent Addition"},
    {1000, on,  off, on,  on,  off,   0.0f,   0, off, "Verify Flag Sensor (light)"},
    {1000, on,  on,  on,  on,  off,   0.0f,   0, off, "Mixing"},
    {1000, on,  off, off, on,  off,   0.0f,   0, off, "Color Development (debubbling)"},
    {1000, on,  off, off, on,  off,   0.0f,   0, off, "Reacted Sample Optical Measurement"},
    {0,    on,  off, off, on,  off,   0.0f,   0, off, "Sample SRDV Measurement"},
    {0,    off, off, off, off, off,   0.0f,   0, off, "Sanity Check"},
};
// clang-format on
}  // namespace

StateTable::StateTable()
{
    StateEntry entry;
    uint8_t step = 1;
    for (const StateRow& row : kStates)
    {
        entry.m_stepNumber = step++;
        entry.m_durationMs = row.durationMs;
        entry.m_ledOn = row.led;
        entry.m_stirringOn = row.stir;
        entry.m_srdvOn = row.srdv;
        entry.m_adcMonitorOn = row.adcMonitor;
        entry.m_findStartPosition = row.findStart;
        entry.m_motorAngle = row.angle;
        entry.m_motorSpeed = row.speed;
        entry.m_sampleValveOn = row.valve;
        entry.m_description = row.description;
        // The vector stores a copy, so the one entry can be refilled for the next row.
        m_entries.push_back(entry);
    }
}

void StateTable::Next()
{
    // From index 16, 17 < 17 is false and the cursor returns to 0.
    m_current = m_current + 1 < m_entries.size() ? m_current + 1 : 0;
}
