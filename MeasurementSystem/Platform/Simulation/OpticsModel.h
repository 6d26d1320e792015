#ifndef PLATFORM_SIMULATION_OPTICSMODEL_H
#define PLATFORM_SIMULATION_OPTICSMODEL_H

#include <sys/types.h>

#include <ctime>
#include <string>

class FluidicsModel;
class InstrumentCore;
class PwmChipModel;

// The emitter's light through the cell onto the detector. The light is the emitter channel's
// (emitter_channel) duty cycle over its period while it runs; the detector counts
// dark + round(gain x light x transmittance), the transmittance being 1 through a blank cell and the
// sample's through reacted sample.
//
// The sample's transmittance is sample_transmittance when that knob is set; otherwise it follows from
// sample_chlorine (mg/L) and the cell constant of the analyzer's configuration in the root
// (absorbance = chlorine / constant, transmittance = 10^-absorbance), so that the analyzer measures
// back the chlorine that was set; without either, 0.5.
class OpticsModel
{
public:
    OpticsModel(InstrumentCore& core, const PwmChipModel& pwm, const FluidicsModel& fluidics);

    // Within a session:
    double Light() const;
    long DetectorCount() const;
    double SampleTransmittance() const;

    // Where the analyzer's configuration lies on the board.
    static constexpr const char* kConfigurationPath = "/usr/share/vetra/bin/configuration/analyzer.conf.xml";

private:
    // The configuration's ColorimeterCellConstant, read again when the file changed; 0 when there is
    // none (said once in the journal until a usable one is read).
    double CellConstant() const;

    InstrumentCore& m_core;
    const PwmChipModel& m_pwm;
    const FluidicsModel& m_fluidics;

    // What the configuration file was when the constant was read.
    mutable bool m_read = false;
    mutable ino_t m_inode = 0;
    mutable off_t m_size = -1;
    mutable struct timespec m_modified = {0, 0};
    mutable double m_cellConstant = 0.0;
    mutable bool m_noted = false;
};

#endif
