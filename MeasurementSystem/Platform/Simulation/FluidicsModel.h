#ifndef PLATFORM_SIMULATION_FLUIDICSMODEL_H
#define PLATFORM_SIMULATION_FLUIDICSMODEL_H

#include <string>

#include "Platform/Simulation/GpioModel.h"
#include "Platform/Simulation/InstrumentCore.h"

class PwmChipModel;

// The moving parts and the cell. The reagent pump turns forward while its PWM channel pulses, its enable
// line is driven low and its current limit is above 0, one turn per 1600 periods; its home sensor reads
// 0 while the flag (home_angle, home_width) passes it. The stir bar runs while its channel pulses and its
// enable line is low. The valve is open while its channel pulses and flushes the cell (blank); once the
// pump has turned after a flush the cell holds reacted sample. A bouncing home sensor (home_sensor_bounce),
// once the pump has turned past the flag, gives 1 and 0 by turns to reads off the flag.
class FluidicsModel : public InstrumentPart, public LineInput
{
public:
    FluidicsModel(InstrumentCore& core, GpioModel& gpio, const PwmChipModel& pwm);

    // Within a session:
    double PumpAngle() const { return m_pumpAngle; }
    bool PumpRunning() const { return m_pumpRunning; }
    double PumpDegreesPerSecond() const { return m_pumpRate; }
    int PumpCurrentLimit() const;
    bool StirBarRunning() const { return m_stirRunning; }
    bool ValveOpen() const { return m_valveOpen; }
    bool CellHoldsSample() const { return m_cellSample; }

    // The home sensor.
    int InputLevel(int line) const override;
    int ReadLevel(int line) override;

    void Advance(double seconds, Clock::time_point now) override;
    void Settle() override;
    // When the flag next reaches or leaves the sensor.
    Clock::time_point NextChange(Clock::time_point now) const override;

private:
    bool HomeFlagAt(double angle) const;
    // "high" or "low" while the home_sensor_stuck knob holds the sensor, else empty.
    std::string HomeStuck() const;
    // Whether crossings of the flag are edges at all.
    bool HomeFlagCounts() const;
    bool PumpConditions(double& rate) const;

    InstrumentCore& m_core;
    GpioModel& m_gpio;
    const PwmChipModel& m_pwm;

    double m_pumpAngle;  // degrees turned since power-up plus the start angle (not wrapped)
    double m_pumpRate = 0.0;
    bool m_pumpRunning = false;
    bool m_stirRunning = false;
    bool m_valveOpen = false;
    bool m_cellSample = false;
    bool m_bouncedHigh = false;  // what the last bounced read of the home sensor gave
};

#endif
