/*
 * Works out the detector's count from the emitter's duty cycle, the cell's content and the knobs,
 * afresh at each call.
 */
#include "Platform/Simulation/OpticsModel.h"

#include <cmath>

#include "Platform/BoardWiring.h"
#include "Platform/Simulation/FluidicsModel.h"
#include "Platform/Simulation/InstrumentCore.h"
#include "Platform/Simulation/PwmChipModel.h"

OpticsModel::OpticsModel(const InstrumentCore& core, const PwmChipModel& pwm, const FluidicsModel& fluidics)
    : m_core(core), m_pwm(pwm), m_fluidics(fluidics)
{
}

double OpticsModel::Light() const
{
    return m_pwm.DutyFraction(static_cast<int>(m_core.Knobs().Number("emitter_channel", Board::kEmitterPwmChannel)));
}

long OpticsModel::DetectorCount() const
{
    const InstrumentKnobs& knobs = m_core.Knobs();
    const double transmittance = m_fluidics.CellHoldsSample() ? knobs.Number("sample_transmittance", 0.5) : 1.0;
    const double dark = knobs.Number("dark", 1000.0);
    const double gain = knobs.Number("gain", 4000000.0);
    // With the default knobs, a light of 0.5 and sample in the cell: 1000 + round(4000000 x 0.5 x
    // 0.5) = 1001000; without sample it is 2001000.
    return std::lround(dark) + std::lround(gain * Light() * transmittance);
}
