#ifndef DRIVERS_PWM_H
#define DRIVERS_PWM_H

#include <cstdint>

#include "Frameworks/Utilities/StdString.h"

// One channel of pwmchip0 through the kernel's sysfs PWM interface; period and duty cycle are written
// in nanoseconds. Failures are printed on stderr (one on stdout) and reported by the results.
class PWM
{
public:
    explicit PWM(uint8_t channel);
    PWM(uint8_t channel, float frequency, float dutyCycle);
    ~PWM();
    PWM(const PWM&) = delete;
    PWM& operator=(const PWM&) = delete;

    // The chip's channel count; 0 when npwm cannot be read.
    static unsigned GetNpwm();
    // Writes "0" to the enable of every exported channel, whichever object owns it, and from then on no
    // channel is switched on (Enable(true) fails without a word): the last act of a program that ends
    // without its owners. Prints nothing.
    static void DisableEveryChannel();

    StdString GetPath() const;
    bool IsExported() const;
    // Makes the channel this object's own. A channel already exported prints "already used": one that a
    // live object of this program holds is refused; one that nobody holds (a run that ended without
    // releasing it: a kill, a crash) is switched off and taken over, as if this object had exported it.
    bool Export();
    bool Unexport();

    bool Enable(bool on);
    bool IsEnabled();

    // The one operation that sets the output: frequency in Hz, duty cycle in percent.
    bool Configure(float frequency, float dutyCycle);
    bool SetFrequency(float frequency);
    bool SetDutyCycle(float dutyCycle);
    void StoreFrequency(float frequency);
    void StoreDutyCycle(float dutyCycle);

    bool IsValid() const { return m_valid; }
    uint8_t GetChannel() const { return m_channel; }
    float GetFrequency() const { return m_frequency; }
    float GetDutyCycle() const { return m_dutyCycle; }

private:
    bool m_valid = false;
    uint8_t m_channel = 0;
    float m_frequency = 0.0f;
    float m_dutyCycle = 0.0f;
    // A channel the chip does not have: every operation fails without touching a file (the object
    // keeps channel 0 only as a number).
    bool m_rejected = false;
    // This object exported or took over the channel and so owns it within the process.
    bool m_claimed = false;
};

#endif
