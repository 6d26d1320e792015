/*
 * Adds current limiting and a per-motor lock around the base driver's run. Start and MoveAngle
 * take the motor lock, set the limit and only then let the base class take the channel. The base
 * Stop returns the channel alone, so a run begun with Start needs Stop and then Brake, which
 * lowers the limit, enables the chip without pulses and frees the motor. InitCurrentLimitPins must
 * come before any of this, since SetCurrentLimit fails while a line is missing.
 */
#include "Drivers/StepperDriverMotor.h"

#include <cerrno>

#include "Drivers/SysfsFile.h"

StepperDriverMotor::StepperDriverMotor(int pwmChannel) : StepperDriverBase(pwmChannel)
{
    m_lockReady = sem_init(&m_motorLock, 0, 1) == 0;
    if (!m_lockReady)
    {
        m_valid = false;
    }
}

StepperDriverMotor::~StepperDriverMotor()
{
    m_currentLimit0.reset();
    m_currentLimit1.reset();
    m_currentLimit2.reset();
    // A semaphore that was never initialised must not be destroyed. The base destructor runs after
    // this and releases the PWM and the channel.
    if (m_lockReady)
    {
        UnlockMotor();
        sem_destroy(&m_motorLock);
    }
}

void StepperDriverMotor::InitCurrentLimitPins(int port0, int pin0, int port1, int pin1, int port2, int pin2,
                                              int level)
{
    // All three go before any is made again: the new pins may be the old ones in another order.
    m_currentLimit0.reset();
    m_currentLimit1.reset();
    m_currentLimit2.reset();
    Renew(m_currentLimit0, port0, pin0);
    Renew(m_currentLimit1, port1, pin1);
    Renew(m_currentLimit2, port2, pin2);
    if (!m_currentLimit0->Configure(GPIO::kOutput, GPIO::kNoEdge) ||
        !m_currentLimit1->Configure(GPIO::kOutput, GPIO::kNoEdge) ||
        !m_currentLimit2->Configure(GPIO::kOutput, GPIO::kNoEdge))
    {
        PrintDriverMessage(stdout, "Setting current limit GPIO pin(s) to outputs failed\n");
        m_valid = false;
        return;
    }
    if (!SetCurrentLimit(level))
    {
        m_valid = false;
    }
}

bool StepperDriverMotor::SetCurrentLimit(int level)
{
    if (!m_valid)
    {
        return false;
    }
    // Out-of-range levels become 0 rather than the nearest limit: 9 gives 0, not 7.
    const int bits = level >= 1 && level <= 7 ? level : 0;
    GPIO* const lines[] = {m_currentLimit0.get(), m_currentLimit1.get(), m_currentLimit2.get()};
    for (int bit = 0; bit < 3; ++bit)
    {
        if (lines[bit] == nullptr || !lines[bit]->SetValue((bits >> bit) & 1))
        {
            PrintDriverMessage(stdout, "Reagent Stepper Motor: Setting current limit pin values failed\n");
            return false;
        }
    }
    return true;
}

bool StepperDriverMotor::LockMotor()
{
    // Holds are not counted: however often one thread locks, a single UnlockMotor releases the
    // motor.
    if (m_holdsMotor.load() && m_motorHolder.load() == std::this_thread::get_id())
    {
        return true;
    }
    while (sem_wait(&m_motorLock) != 0)
    {
        if (errno != EINTR)
        {
            return false;
        }
    }
    m_motorHolder.store(std::this_thread::get_id());
    m_holdsMotor.store(true);
    return true;
}

bool StepperDriverMotor::UnlockMotor()
{
    if (!m_holdsMotor.exchange(false))
    {
        return true;
    }
    // Cleared before the post, otherwise it could wipe the id that the next holder has just
    // stored.
    m_motorHolder.store(std::thread::id());
    return sem_post(&m_motorLock) == 0;
}

bool StepperDriverMotor::Start(float dutyCycle, float frequency, int level)
{
    if (!m_valid)
    {
        return false;
    }
    if (LockMotor())
    {
        if (SetCurrentLimit(level) && StepperDriverBase::Start(dutyCycle, frequency))
        {
            return true;
        }
        UnlockMotor();
    }
    PrintDriverMessage(stdout, "StepperDriverMotor: Start operation failed\n");
    return false;
}

bool StepperDriverMotor::Brake()
{
    bool result = m_valid;
    if (m_valid)
    {
        // The limit drops before the chip is enabled, so the motor is not held at the move's
        // current. ChipEnable runs even if this fails.
        const bool resting = SetCurrentLimit(0);
        result = ChipEnable() && resting;
    }
    // Done for an invalid driver too, so that no waiting thread is left blocked.
    if (!UnlockMotor())
    {
        result = false;
    }
    if (!result)
    {
        PrintDriverMessage(stdout, "StepperDriverMotor: Brake operation failed\n");
    }
    return result;
}

bool StepperDriverMotor::MoveAngle(float angle, float dutyCycle, unsigned int ms, bool busy)
{
    // LockMotor stands last so that refused arguments return without a lock to release.
    if (!m_valid || !(angle > 0.0f) || !(dutyCycle > 0.0f && dutyCycle <= 100.0f) || ms == 0 || !LockMotor())
    {
        PrintDriverMessage(stdout, "StepperDriverMotor::MoveAngle failed!\n");
        return false;
    }
    // Single precision, in this order, so that a turn in 1000 ms gives exactly 1600 Hz.
    const float steps = angle / 360.0f * 1600.0f;
    const float seconds = static_cast<float>(ms) / 1000.0f;
    // For 90 degrees in 500 ms: 400 steps in 0.5 s, so 800 Hz. Start refuses results below 1 Hz,
    // such as 0.225 degrees (one step) in 2000 ms.
    const float frequency = 1.0f / (seconds / steps);
    const bool moved = SetCurrentLimit(7) && RunTimed(dutyCycle, frequency, ms, busy);
    // Brake also after a failed move: the rotor is held and the motor lock released.
    const bool braked = Brake();
    if (!moved || !braked)
    {
        PrintDriverMessage(stdout, "StepperDriverMotor::MoveAngle failed!\n");
        return false;
    }
    return true;
}
