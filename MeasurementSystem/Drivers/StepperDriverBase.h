#ifndef DRIVERS_STEPPERDRIVERBASE_H
#define DRIVERS_STEPPERDRIVERBASE_H

#include <atomic>
#include <cstdint>
#include <memory>

#include "Drivers/GPIO.h"
#include "Drivers/PWM.h"

// A stepper-motor driver chip run from one PWM channel (the step pulses) and an active-low enable
// line, with an optional direction line driven once to the program's initial direction level.
// Two driver objects never run one channel at once: a process-wide lock per channel 0-3 is held from
// Start to Stop, so a second driver waits in Start. Messages go to stdout.
class StepperDriverBase
{
public:
    explicit StepperDriverBase(int pwmChannel);
    ~StepperDriverBase();
    StepperDriverBase(const StepperDriverBase&) = delete;
    StepperDriverBase& operator=(const StepperDriverBase&) = delete;

    // The level the direction line is driven to: 0 in analyzer, 1 in cycletool (a build variant).
    static int InitialDirectionLevel();

    void Init(int enablePort, int enablePin, int directionPort, int directionPin);
    void InitEnable(int port, int pin);
    bool ChipEnable();
    bool Start(float dutyCycle, float frequency);
    bool Stop();
    bool RunTimed(float dutyCycle, float frequency, unsigned int ms, bool busy);
    bool Run(float dutyCycle, float frequency, unsigned int ms, bool busy);

    bool IsValid() const { return m_valid; }
    uint8_t GetPwmChannel() const { return m_pwmChannel; }

protected:
    // The enable line is active low.
    static constexpr int kDriverEnabled = GPIO::kLow;
    static constexpr int kDriverDisabled = GPIO::kHigh;

    // Gives the holder a new line or channel object in place of the one it has. The old one is released
    // first: the kernel exports a line or a channel only once.
    template <typename Device, typename... Arguments>
    static void Renew(std::unique_ptr<Device>& holder, Arguments... arguments)
    {
        holder.reset();
        holder = std::make_unique<Device>(arguments...);
    }

    bool m_valid = true;
    uint8_t m_pwmChannel = 0;
    std::unique_ptr<PWM> m_pwm;
    std::unique_ptr<GPIO> m_enableLine;
    std::unique_ptr<GPIO> m_directionLine;

private:
    bool LockChannel();
    bool UnlockChannel();

    // Whether this object holds its channel's lock: Stop releases only what Start took.
    std::atomic<bool> m_holdsChannel{false};
};

#endif
