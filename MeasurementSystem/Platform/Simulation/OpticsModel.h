#ifndef PLATFORM_SIMULATION_OPTICSMODEL_H
#define PLATFORM_SIMULATION_OPTICSMODEL_H

class FluidicsModel;
class InstrumentCore;
class PwmChipModel;

// The emitter's light through the cell onto the detector. The light is the emitter channel's
// (emitter_channel) duty cycle over its period while it runs; the detector counts
// dark + round(gain x light x transmittance), the transmittance being 1 through a blank cell and
// sample_transmittance through reacted sample.
class OpticsModel
{
public:
    OpticsModel(const InstrumentCore& core, const PwmChipModel& pwm, const FluidicsModel& fluidics);

    // Within a session:
    double Light() const;
    long DetectorCount() const;

private:
    const InstrumentCore& m_core;
    const PwmChipModel& m_pwm;
    const FluidicsModel& m_fluidics;
};

#endif
