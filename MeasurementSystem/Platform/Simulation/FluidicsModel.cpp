/*
 * Turns the PWM and GPIO state into pump motion, stirring, valve position and cell contents.
 * Settle re-reads the driving lines and channels and latches what runs and how fast; Advance then
 * moves the pump angle by the latched rate over the elapsed time, so a changed input has no effect
 * until Settle has run. Flag crossings made during a step are handed to GpioModel as edge counts,
 * and NextChange predicts the next crossing so that a waiting session can wake for it.
 */
#include "Platform/Simulation/FluidicsModel.h"

#include <algorithm>
#include <cmath>

#include "Platform/BoardWiring.h"
#include "Platform/Simulation/PwmChipModel.h"
#include "Platform/Simulation/SimulationText.h"

using SimulationText::Format;

namespace
{
const int kHomeLine = Board::kHomeSensor.Number();
}  // namespace

FluidicsModel::FluidicsModel(InstrumentCore& core, GpioModel& gpio, const PwmChipModel& pwm)
    : m_core(core), m_gpio(gpio), m_pwm(pwm), m_pumpAngle(core.Knobs().Number("pump_start_angle", 0.0))
{
}

// Reads the three limit lines as a binary number, first line lowest: the first and third driven
// high give 1 + 4 = 5. A line that is not an output adds nothing, so undriven lines give 0, which
// keeps the pump still.
int FluidicsModel::PumpCurrentLimit() const
{
    int level = 0;
    for (int bit = 0; bit < 3; ++bit)
    {
        if (m_gpio.DrivenHigh(Board::kPumpCurrentLimit[bit].Number()))
        {
            level |= 1 << bit;
        }
    }
    return level;
}

int FluidicsModel::InputLevel(int /*line*/) const
{
    const std::string stuck = HomeStuck();
    if (!stuck.empty())
    {
        return stuck == "high" ? 1 : 0;
    }
    return HomeFlagAt(m_pumpAngle) ? 0 : 1;
}

// Only reads of the value file come here, so bouncing never disturbs the edge counts, which use
// InputLevel. The angle is not wrapped: with the defaults bouncing starts at 200 degrees and stays
// possible on every later turn.
int FluidicsModel::ReadLevel(int line)
{
    const int level = InputLevel(line);
    const double pastFlag = m_core.Knobs().Number("home_angle", 180.0) + m_core.Knobs().Number("home_width", 20.0);
    if (level != 1 || !HomeStuck().empty() || !m_core.Knobs().Flag("home_sensor_bounce", false) ||
        m_pumpAngle < pastFlag)
    {
        return level;
    }
    m_bouncedHigh = !m_bouncedHigh;
    return m_bouncedHigh ? 1 : 0;
}

bool FluidicsModel::HomeFlagAt(double angle) const
{
    const double start = m_core.Knobs().Number("home_angle", 180.0);
    const double width = m_core.Knobs().Number("home_width", 20.0);
    // fmod keeps the sign of its first operand, so a negative offset is shifted up one turn: angle
    // 10 with start 180 gives -170, then 190, which is off a 20 degree flag.
    double offset = std::fmod(angle - start, 360.0);
    if (offset < 0.0)
    {
        offset += 360.0;
    }
    return offset < width;
}

std::string FluidicsModel::HomeStuck() const
{
    const std::string stuck = m_core.Knobs().Text("home_sensor_stuck", "no");
    return stuck == "high" || stuck == "low" ? stuck : std::string();
}

// A stuck sensor, an empty flag or one covering the whole turn holds a constant level, so there
// are no edges to count or to wait for.
bool FluidicsModel::HomeFlagCounts() const
{
    const double width = m_core.Knobs().Number("home_width", 20.0);
    return HomeStuck().empty() && width > 0.0 && width < 360.0;
}

bool FluidicsModel::PumpConditions(double& rate) const
{
    const PwmChipModel::Channel pwm = m_pwm.State(Board::kPumpPwmChannel);
    if (!m_pwm.Pulses(Board::kPumpPwmChannel) || !m_gpio.DrivenLow(Board::kPumpEnable.Number()) ||
        PumpCurrentLimit() == 0)
    {
        return false;
    }
    // The period is in nanoseconds and each period is one step: 1,000,000 ns gives 1000 steps a
    // second, which at 1600 steps a turn is 225 degrees a second.
    rate = 1e9 / static_cast<double>(pwm.period) * 360.0 / Board::kPumpSteps;
    return true;
}

void FluidicsModel::Advance(double seconds, Clock::time_point /*now*/)
{
    if (!m_pumpRunning)
    {
        return;
    }
    const double from = m_pumpAngle;
    m_pumpAngle += m_pumpRate * seconds;
    // The flag can pass the sensor several times between two looks; count every crossing.
    if (HomeFlagCounts())
    {
        const double start = m_core.Knobs().Number("home_angle", 180.0);
        const double width = m_core.Knobs().Number("home_width", 20.0);
        // Each floor numbers the turn an angle lies in, so the difference counts boundaries
        // passed. With start 180 and width 20, going from 170 to 560 gives 1 - (-1) = 2 falls and
        // likewise 2 rises, ending at level 1.
        const double falls = std::floor((m_pumpAngle - start) / 360.0) - std::floor((from - start) / 360.0);
        const double rises =
            std::floor((m_pumpAngle - start - width) / 360.0) - std::floor((from - start - width) / 360.0);
        m_gpio.Crossed(kHomeLine, static_cast<uint64_t>(std::max(falls, 0.0)),
                       static_cast<uint64_t>(std::max(rises, 0.0)), HomeFlagAt(m_pumpAngle) ? 0 : 1);
    }
    if (!m_valveOpen && !m_cellSample)
    {
        m_cellSample = true;
        m_core.Note("cell sample");
    }
}

void FluidicsModel::Settle()
{
    double rate = 0.0;
    const bool pump = PumpConditions(rate);
    // Settle runs after changes anywhere in the instrument, so a note is written only when the
    // state or the rate differs from the latched one.
    if (pump != m_pumpRunning || (pump && rate != m_pumpRate))
    {
        m_core.Note(pump ? Format("pump running %.3f deg/s at %.3f deg", rate, m_pumpAngle)
                         : Format("pump stopped at %.3f deg", m_pumpAngle));
    }
    m_pumpRunning = pump;
    m_pumpRate = pump ? rate : 0.0;

    const bool stir = m_pwm.Pulses(Board::kStirBarPwmChannel) && m_gpio.DrivenLow(Board::kStirBarEnable.Number());
    if (stir != m_stirRunning)
    {
        m_core.Note(stir ? "stirbar running" : "stirbar stopped");
        m_stirRunning = stir;
    }
    const bool valve = m_pwm.Pulses(Board::kValvePwmChannel);
    if (valve != m_valveOpen)
    {
        m_core.Note(valve ? "valve open" : "valve closed");
        m_valveOpen = valve;
    }
    // Tested after the valve state is updated, so opening the valve blanks the cell at once,
    // without any time passing.
    if (m_valveOpen && m_cellSample)
    {
        m_cellSample = false;
        m_core.Note("cell blank");
    }
}

InstrumentPart::Clock::time_point FluidicsModel::NextChange(Clock::time_point now) const
{
    if (!m_pumpRunning || m_pumpRate <= 0.0 || !m_gpio.IsArmedInput(kHomeLine) || !HomeFlagCounts())
    {
        return Clock::time_point::max();
    }
    const double start = m_core.Knobs().Number("home_angle", 180.0);
    const double width = m_core.Knobs().Number("home_width", 20.0);
    // Adding 1 to the floor picks a boundary strictly ahead: at exactly 180 degrees the next entry
    // is 540, so the wait is never zero.
    const double enter = start + 360.0 * (std::floor((m_pumpAngle - start) / 360.0) + 1.0);
    const double leave = start + width + 360.0 * (std::floor((m_pumpAngle - start - width) / 360.0) + 1.0);
    const double seconds = (std::min(enter, leave) - m_pumpAngle) / m_pumpRate;
    // The cast cuts off fractions of a tick; the extra microsecond puts the wake-up past the
    // boundary instead of just short of it.
    return now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)) +
           std::chrono::microseconds(1);
}
