/*
 * Sums the sense voltage afresh on each call from the knobs and from what pump, stir bar and sound
 * are doing, keeping nothing between calls.
 */
#include "Platform/Simulation/SelfTestSenseModel.h"

#include "Platform/Simulation/FluidicsModel.h"
#include "Platform/Simulation/InstrumentCore.h"
#include "Platform/Simulation/SimulatedSoundTools.h"

SelfTestSenseModel::SelfTestSenseModel(const InstrumentCore& core, const FluidicsModel& fluidics)
    : m_core(core), m_fluidics(fluidics)
{
}

double SelfTestSenseModel::Volts(int /*input*/) const
{
    const InstrumentKnobs& knobs = m_core.Knobs();
    // Knob values of 0.2, 1.0 and 0.1 give 1.3 V with pump and stir bar running in silence.
    double volts = knobs.Number("sense_idle", 0.2);
    if (m_fluidics.PumpRunning())
    {
        volts += knobs.Number("sense_pump", 1.0);
    }
    if (m_fluidics.StirBarRunning())
    {
        volts += knobs.Number("sense_stir", 0.1);
    }
    if (SimulatedSoundTools::Playing(m_core.Root()))
    {
        volts += knobs.Number("sense_sound", 0.5);
    }
    return volts;
}
