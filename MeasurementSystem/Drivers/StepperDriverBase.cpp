/*
 * Couples a PWM output with an active-low enable line so that a motor steps only while its
 * channel's semaphore is held. Init or InitEnable has to succeed before Start, because they create
 * the objects that Start and Stop switch; a failure in them clears m_valid, and both then refuse
 * to act. A successful Start returns with the channel still held, and Stop or the destructor gives
 * it back, possibly on another thread. RunTimed puts a delay between the two.
 */
#include "Drivers/StepperDriverBase.h"

#include <semaphore.h>

#include <cerrno>

#include "Drivers/Delay.h"
#include "Drivers/SysfsFile.h"
#include "Platform/BoardWiring.h"

namespace
{
const int kChannels = Board::kPwmChannels;

// One lock per PWM channel for the whole process. Semaphores rather than mutexes: the lock is taken
// in Start and may be released by another thread (a driver deleted by the owner of the cycle).
class ChannelLocks
{
public:
    ChannelLocks()
    {
        for (sem_t& lock : m_locks)
        {
            // Shared between threads only (0), with a count of 1: the first driver to wait gets
            // the channel at once.
            sem_init(&lock, 0, 1);
        }
    }
    sem_t& operator[](int channel) { return m_locks[channel]; }

private:
    sem_t m_locks[kChannels];
};

ChannelLocks& Locks()
{
    // Built on first use, which the language makes safe when several threads arrive together.
    static ChannelLocks locks;
    return locks;
}
}  // namespace

StepperDriverBase::StepperDriverBase(int pwmChannel)
{
    if (pwmChannel < 0 || pwmChannel >= kChannels)
    {
        PrintDriverMessage(stdout, "StepperDriverBase: Invalid PWM channel\n");
        m_valid = false;
        // m_pwmChannel stays 0 here, so m_valid is what keeps this object from running channel 0.
        return;
    }
    m_pwmChannel = static_cast<uint8_t>(pwmChannel);
}

StepperDriverBase::~StepperDriverBase()
{
    // The channel is given up only once its PWM and lines are released: the next driver takes them over.
    m_pwm.reset();
    m_enableLine.reset();
    m_directionLine.reset();
    // A driver deleted while it runs must not leave its channel locked for the next one.
    UnlockChannel();
}

void StepperDriverBase::Init(int enablePort, int enablePin, int directionPort, int directionPin)
{
    if (!m_valid)
    {
        return;
    }
    // Direction is settled before InitEnable touches the enable line.
    Renew(m_directionLine, directionPort, directionPin);
    if (!m_directionLine->Configure(GPIO::kOutput, GPIO::kNoEdge) ||
        !m_directionLine->SetValue(InitialDirectionLevel()))
    {
        PrintDriverMessage(stdout, "StepperDriverBase: Setting up direction GPIO pin failed\n");
        m_valid = false;
        return;
    }
    InitEnable(enablePort, enablePin);
}

void StepperDriverBase::InitEnable(int port, int pin)
{
    if (!m_valid)
    {
        return;
    }
    Renew(m_enableLine, port, pin);
    if (!m_enableLine->Configure(GPIO::kOutput, GPIO::kNoEdge) || !m_enableLine->SetValue(kDriverDisabled))
    {
        PrintDriverMessage(stdout, "StepperDriverBase: Setting up enable GPIO pin failed\n");
        m_valid = false;
        return;
    }
    // Made last, once the enable line is known to be at its disabled level.
    Renew(m_pwm, m_pwmChannel);
}

bool StepperDriverBase::ChipEnable()
{
    return m_enableLine != nullptr && m_enableLine->SetValue(kDriverEnabled);
}

bool StepperDriverBase::LockChannel()
{
    // A repeated Start passes here and reconfigures the running PWM; waiting would block on this
    // object's own hold.
    if (m_holdsChannel.load())
    {
        return true;
    }
    while (sem_wait(&Locks()[m_pwmChannel]) != 0)
    {
        if (errno != EINTR)
        {
            return false;
        }
    }
    m_holdsChannel.store(true);
    return true;
}

bool StepperDriverBase::UnlockChannel()
{
    // The exchange lets one caller post when two release together; a second post would raise the
    // count to 2 and admit two drivers.
    if (!m_holdsChannel.exchange(false))
    {
        return true;
    }
    return sem_post(&Locks()[m_pwmChannel]) == 0;
}

bool StepperDriverBase::Start(float dutyCycle, float frequency)
{
    if (!m_valid)
    {
        return false;
    }
    // Written as negated ranges so that NaN, which fails every comparison, is refused too.
    if (!(frequency >= 1.0f && frequency <= 1e8f) || !(dutyCycle > 0.0f && dutyCycle <= 100.0f))
    {
        PrintDriverMessage(stdout, "Invalid PWM frequency or duty cycle in StepperDriver::Start\n");
        return false;
    }
    // Waits while another driver runs this channel.
    if (!LockChannel())
    {
        PrintDriverMessage(stdout, "Stepper Driver: PWM mutex lock failed\n");
        return false;
    }
    const bool chipEnabled = ChipEnable();
    const bool pwmRunning = m_pwm != nullptr && m_pwm->Configure(frequency, dutyCycle);
    if (chipEnabled && pwmRunning)
    {
        return true;
    }
    PrintDriverMessage(stdout, "Stepper Driver: PWM enable or chip enable failed\n");
    // Undoes whichever half succeeded and releases the channel, so a failed Start leaves nothing
    // held.
    Stop();
    return false;
}

bool StepperDriverBase::Stop()
{
    if (!m_valid)
    {
        return false;
    }
    bool result = true;
    // Both are attempted even if the first fails, and the channel is released below in either
    // case.
    const bool pwmOff = m_pwm != nullptr && m_pwm->Enable(false);
    const bool chipOff = m_enableLine != nullptr && m_enableLine->SetValue(kDriverDisabled);
    if (!pwmOff || !chipOff)
    {
        PrintDriverMessage(stdout, "Stepper Driver: PWM disable or chip disable failed\n");
        result = false;
    }
    if (!UnlockChannel())
    {
        PrintDriverMessage(stdout, "Stepper Driver: PWM mutex unlock failed\n");
        result = false;
    }
    return result;
}

bool StepperDriverBase::RunTimed(float dutyCycle, float frequency, unsigned int ms, bool busy)
{
    // A zero time counts as done: nothing is checked, locked or switched.
    if (ms == 0)
    {
        return true;
    }
    if (!Start(dutyCycle, frequency))
    {
        return false;
    }
    Delay(ms, busy);
    return Stop();
}

bool StepperDriverBase::Run(float dutyCycle, float frequency, unsigned int ms, bool busy)
{
    return RunTimed(dutyCycle, frequency, ms, busy);
}
