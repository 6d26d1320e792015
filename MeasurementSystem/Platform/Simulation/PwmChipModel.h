#ifndef PLATFORM_SIMULATION_PWMCHIPMODEL_H
#define PLATFORM_SIMULATION_PWMCHIPMODEL_H

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/BoardWiring.h"
#include "Platform/Simulation/SimulatedDevice.h"

// The board's PWM chip as the sysfs PWM interface shows it (/sys/class/pwm/pwmchip0: npwm, export,
// unexport, pwm<n>/enable, period, duty_cycle), with the kernel's checks on every store.
class PwmChipModel : public SysfsExportDevice
{
public:
    static constexpr const char* kPath = "/sys/class/pwm/pwmchip0";

    struct Channel
    {
        bool enabled = false;
        uint64_t period = 0;     // ns
        uint64_t dutyCycle = 0;  // ns
    };

    explicit PwmChipModel(InstrumentCore& core);

    // Within a session. A channel the chip does not have is always off.
    Channel State(int channel) const;
    // The share of each period the channel is high while it runs; 0 when it does not.
    double DutyFraction(int channel) const;
    // Enabled with a period and a duty cycle.
    bool Pulses(int channel) const;

    void Populate() override;

protected:
    std::string FolderName(int channel) const override;
    int ObjectNamed(const std::string& folderName) const override;
    std::vector<std::string> ExportedTexts(int channel) const override;
    void Exported(int channel) override;
    void Unexported(int channel) override;
    int StoreAttribute(int attribute, int channel, const std::string& text, std::string& shown) override;
    void Adopt(int channel, const std::vector<std::string>& texts) override;

private:
    enum Attribute
    {
        EnableAttribute,
        PeriodAttribute,
        DutyCycleAttribute,
    };

    int SetEnable(int channel, const std::string& text, std::string& shown);
    int SetPeriod(int channel, const std::string& text, std::string& shown);
    int SetDutyCycle(int channel, const std::string& text, std::string& shown);

    Channel m_channels[Board::kPwmChannels];
};

#endif
