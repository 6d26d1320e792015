#include "Platform/Simulation/OpticsModel.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <pugixml.hpp>

#include "Platform/BoardWiring.h"
#include "Platform/Simulation/FluidicsModel.h"
#include "Platform/Simulation/InstrumentCore.h"
#include "Platform/Simulation/PwmChipModel.h"

namespace
{
// The constant as the analyzer reads it: the INFO_ITEM of its engine section. 0 when absent or not a
// positive number.
double ReadCellConstant(const std::string& path)
{
    pugi::xml_document document;
    if (!document.load_file(path.c_str()))
    {
        return 0.0;
    }
    const pugi::xml_node item = document.child("ROOT_ANALYZER")
                                    .child("MEASUREMENT_ENGINE_INFO")
                                    .find_child_by_attribute("INFO_ITEM", "name", "ColorimeterCellConstant");
    const char* text = item.attribute("value").value();
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value) || value <= 0.0)
    {
        return 0.0;
    }
    return value;
}
}  // namespace

OpticsModel::OpticsModel(InstrumentCore& core, const PwmChipModel& pwm, const FluidicsModel& fluidics)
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
    const double transmittance = m_fluidics.CellHoldsSample() ? SampleTransmittance() : 1.0;
    const double dark = knobs.Number("dark", 1000.0);
    const double gain = knobs.Number("gain", 4000000.0);
    return std::lround(dark) + std::lround(gain * Light() * transmittance);
}

double OpticsModel::SampleTransmittance() const
{
    const InstrumentKnobs& knobs = m_core.Knobs();
    if (knobs.Has("sample_transmittance") || !knobs.Has("sample_chlorine"))
    {
        return knobs.Number("sample_transmittance", 0.5);
    }
    const double chlorine = knobs.Number("sample_chlorine", 0.0);
    const double constant = CellConstant();
    if (constant <= 0.0)
    {
        return 0.5;
    }
    return std::pow(10.0, -chlorine / constant);
}

double OpticsModel::CellConstant() const
{
    const std::string path = m_core.Files().Path(kConfigurationPath);
    struct stat status = {};
    const bool exists = ::stat(path.c_str(), &status) == 0;
    // Two writes within the file system's time resolution look alike: a file changed lately is read again.
    struct timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const bool recent = exists && now.tv_sec - status.st_mtim.tv_sec < 2;
    const bool unchanged = m_read && exists == (m_size >= 0) &&
                           (!exists || (!recent && status.st_ino == m_inode && status.st_size == m_size &&
                                        status.st_mtim.tv_sec == m_modified.tv_sec &&
                                        status.st_mtim.tv_nsec == m_modified.tv_nsec));
    if (unchanged)
    {
        return m_cellConstant;
    }
    m_read = true;
    m_inode = exists ? status.st_ino : 0;
    m_size = exists ? status.st_size : -1;
    m_modified = exists ? status.st_mtim : timespec{0, 0};
    m_cellConstant = exists ? ReadCellConstant(path) : 0.0;
    if (m_cellConstant > 0.0)
    {
        m_noted = false;
    }
    else if (!m_noted)
    {
        m_noted = true;
        m_core.Note("knobs sample_chlorine: no usable ColorimeterCellConstant in " + std::string(kConfigurationPath) +
                    "; the sample's transmittance stays 0.5");
    }
    return m_cellConstant;
}
