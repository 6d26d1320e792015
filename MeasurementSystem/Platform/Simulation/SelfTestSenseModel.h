#ifndef PLATFORM_SIMULATION_SELFTESTSENSEMODEL_H
#define PLATFORM_SIMULATION_SELFTESTSENSEMODEL_H

#include "Platform/Simulation/AnalogInputsModel.h"

class FluidicsModel;
class InstrumentCore;

// The self-tests' sense input: sense_idle volts, plus sense_pump while the pump turns, sense_stir while
// the stir bar runs and sense_sound while a sound plays (SimulatedSoundTools::Playing).
class SelfTestSenseModel : public AnalogSource
{
public:
    SelfTestSenseModel(const InstrumentCore& core, const FluidicsModel& fluidics);

    double Volts(int input) const override;

private:
    const InstrumentCore& m_core;
    const FluidicsModel& m_fluidics;
};

#endif
