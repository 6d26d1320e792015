#ifndef DRIVERS_SYSFSADC_H
#define DRIVERS_SYSFSADC_H

#include "Frameworks/Utilities/StdString.h"

// One channel (0-11) of the system-on-chip ADC through the kernel's IIO sysfs interface.
class SysfsADC
{
public:
    SysfsADC() = default;

    bool Open(int channel);
    bool ReadRaw(int& raw);
    bool ReadScale(float& scale);
    // raw * scale / 1024.
    bool ReadVoltage(float& volts);

    StdString GetRawPath() const;
    StdString GetScalePath() const;

private:
    int m_channel = -1;
};

#endif
