#include "Drivers/PWM.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>

#include "Drivers/SysfsFile.h"

namespace
{
const char* const kChipFolder = "/sys/class/pwm/pwmchip0/";

// Channels owned by live objects of this process; see the same guard in GPIO.
class ClaimedChannels
{
public:
    // False when a live object already owns the channel.
    bool TryClaim(int channel)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_channels.insert(channel).second;
    }
    void Release(int channel)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_channels.erase(channel);
    }
    bool IsClaimed(int channel)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_channels.count(channel) != 0;
    }

private:
    std::mutex m_lock;
    std::set<int> m_channels;
};

ClaimedChannels& Claims()
{
    static ClaimedChannels claims;
    return claims;
}

// Switching a channel on, and the switch-off of every channel with which a program ends at once, exclude
// each other: a thread that was about to switch the valve or a pump on must not do it between that
// switch-off and the end of the process. Never destroyed: the end may come while statics are destroyed.
class SwitchOns
{
public:
    // Writes "1" to path unless every channel has been switched off for good. The write counts as under
    // way until it returns, so that the final switch-off cannot come in between.
    SysfsFile::Result SwitchOn(const StdString& path)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_ended)
            {
                return SysfsFile::Refused;
            }
            ++m_underWay;
        }
        const SysfsFile::Result result = SysfsFile::Write(path, "1");
        {
            std::lock_guard<std::mutex> lock(m_lock);
            --m_underWay;
        }
        m_finished.notify_all();
        return result;
    }
    bool HasEnded() const { return m_ended; }
    // From now on nothing is switched on. Waits for the switch-ons under way, but only for a moment: one
    // that hangs in the kernel must not keep the program from ending. A condition rather than a timed
    // lock: the thread sanitizer does not see a lock taken in pthread_mutex_clocklock and reports its
    // unlock as a fault.
    void End()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_ended = true;
        m_finished.wait_for(lock, std::chrono::seconds(1), [this] { return m_underWay == 0; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_finished;
    int m_underWay = 0;
    std::atomic<bool> m_ended{false};
};

SwitchOns& Switches()
{
    static SwitchOns* const switches = new SwitchOns;
    return *switches;
}

StdString ChannelCharacter(uint8_t channel)
{
    return StdString(static_cast<char>('0' + channel));
}
}  // namespace

PWM::PWM(uint8_t channel)
{
    if (channel >= GetNpwm())
    {
        PrintDriverMessage(stderr, "wrong pwm channel\n");
        m_rejected = true;
        return;
    }
    m_channel = channel;
    m_valid = Export();
}

PWM::PWM(uint8_t channel, float frequency, float dutyCycle)
{
    if (channel >= GetNpwm())
    {
        PrintDriverMessage(stderr, "wrong pwm channel\n");
        m_rejected = true;
        return;
    }
    m_channel = channel;
    StoreFrequency(frequency);
    StoreDutyCycle(dutyCycle);
    m_valid = Export();
    if (m_valid)
    {
        m_valid = Configure(frequency, dutyCycle);
    }
}

PWM::~PWM()
{
    if (m_rejected || (!m_claimed && Claims().IsClaimed(m_channel)))
    {
        return;
    }
    if (Enable(false))
    {
        Unexport();
    }
    else if (m_claimed)
    {
        // Left exported, but no longer ours.
        m_claimed = false;
        Claims().Release(m_channel);
    }
}

unsigned PWM::GetNpwm()
{
    StdString word;
    if (!SysfsFile::ReadWord(StdString(kChipFolder) + "npwm", word))
    {
        return 0;
    }
    return static_cast<unsigned>(std::strtoul(word.c_str(), nullptr, 10));
}

void PWM::DisableEveryChannel()
{
    Switches().End();
    // The one character of a channel's name limits the channels to ten.
    unsigned channels = GetNpwm();
    channels = channels < 10 ? channels : 10;
    for (unsigned channel = 0; channel < channels; ++channel)
    {
        const StdString path = StdString(kChipFolder) + "pwm" + ChannelCharacter(static_cast<uint8_t>(channel));
        if (SysfsFile::DirectoryExists(path))
        {
            SysfsFile::Write(path + "/enable", "0");
        }
    }
}

StdString PWM::GetPath() const
{
    return StdString(kChipFolder) + "pwm" + ChannelCharacter(m_channel);
}

bool PWM::IsExported() const
{
    // A rejected object has no channel of its own to look at.
    return !m_rejected && SysfsFile::DirectoryExists(GetPath());
}

bool PWM::Export()
{
    if (m_rejected)
    {
        PrintDriverMessage(stderr, "wrong pwm channel\n");
        return false;
    }
    // Claimed before the kernel is asked, so that two objects of this process never both own the channel.
    if (!Claims().TryClaim(m_channel))
    {
        PrintDriverMessage(stderr, "already used\n");
        return false;
    }
    if (IsExported())
    {
        // Exported, though by no live object: left by a run that ended without releasing it (a kill, a
        // crash), perhaps still driving a pump or the valve. Taken over, and off until it is configured,
        // as a freshly exported channel is.
        PrintDriverMessage(stderr, "already used\n");
        if (!Enable(false))
        {
            Claims().Release(m_channel);
            return false;
        }
    }
    else if (SysfsFile::Write(StdString(kChipFolder) + "export", ChannelCharacter(m_channel)) != SysfsFile::Done)
    {
        Claims().Release(m_channel);
        PrintDriverMessage(stderr, "unable to lock a pwm\n");
        return false;
    }
    m_claimed = true;
    return true;
}

bool PWM::Unexport()
{
    if (m_claimed)
    {
        m_claimed = false;
        Claims().Release(m_channel);
    }
    if (!IsExported())
    {
        PrintDriverMessage(stderr, "not used yet\n");
        return false;
    }
    if (SysfsFile::Write(StdString(kChipFolder) + "unexport", ChannelCharacter(m_channel)) != SysfsFile::Done)
    {
        PrintDriverMessage(stderr, "unable to release a pwm\n");
        return false;
    }
    return true;
}

bool PWM::Enable(bool on)
{
    if (!IsExported())
    {
        PrintDriverMessage(stdout, "not locked yet\n");
        return false;
    }
    const SysfsFile::Result written =
        on ? Switches().SwitchOn(GetPath() + "/enable") : SysfsFile::Write(GetPath() + "/enable", "0");
    // Newer kernels refuse even "0" on a channel that never had a period, as they refuse duty "0"
    // there (see Configure); such a channel cannot be running, so it is off as asked.
    if (written == SysfsFile::Done || (!on && written == SysfsFile::Refused))
    {
        return true;
    }
    if (on && Switches().HasEnded())
    {
        // The program is ending with every channel off.
        return false;
    }
    PrintDriverMessage(stderr, "unable to enable a pwm\n");
    return false;
}

bool PWM::IsEnabled()
{
    if (!IsExported())
    {
        PrintDriverMessage(stderr, "not locked yet\n");
        return false;
    }
    StdString word;
    if (!SysfsFile::ReadWord(GetPath() + "/enable", word))
    {
        return true;
    }
    return word == "1";
}

bool PWM::Configure(float frequency, float dutyCycle)
{
    bool ready = true;
    if (!IsExported())
    {
        PrintDriverMessage(stderr, "not locked yet\n");
        ready = false;
    }
    else if (IsEnabled() && !Enable(false))
    {
        ready = false;
    }
    if (!ready)
    {
        PrintDriverMessage(stderr, "unable to set pwm frequency\n");
        return false;
    }
    StoreFrequency(frequency);
    StoreDutyCycle(dutyCycle);

    // The duty cycle goes to 0 first so that a shorter period is never below it. The kernel refuses
    // even that while the channel has no period yet (a fresh export); the writes below still decide.
    if (SysfsFile::Write(GetPath() + "/duty_cycle", "0") == SysfsFile::OpenFailed)
    {
        PrintDriverMessage(stderr, "unable to reset pwm duty cycle\n");
        return false;
    }
    const float period = 1e9f / m_frequency;
    if (SysfsFile::Write(GetPath() + "/period", std::to_string(static_cast<unsigned long long>(period))) !=
        SysfsFile::Done)
    {
        PrintDriverMessage(stderr, "unable to set pwm frequency\n");
        return false;
    }
    const float duty = m_dutyCycle * period / 100.0f;
    if (SysfsFile::Write(GetPath() + "/duty_cycle", std::to_string(static_cast<unsigned long long>(duty))) !=
        SysfsFile::Done)
    {
        PrintDriverMessage(stderr, "unable to set pwm duty cycle\n");
        return false;
    }
    return Enable(true);
}

bool PWM::SetFrequency(float frequency)
{
    return Configure(frequency, m_dutyCycle);
}

bool PWM::SetDutyCycle(float dutyCycle)
{
    return Configure(m_frequency, dutyCycle);
}

void PWM::StoreFrequency(float frequency)
{
    // Written so that NaN ends at the lower bound.
    m_frequency = frequency > 1e8f ? 1e8f : (frequency >= 1.0f ? frequency : 1.0f);
}

void PWM::StoreDutyCycle(float dutyCycle)
{
    m_dutyCycle = dutyCycle > 100.0f ? 100.0f : (dutyCycle >= 0.0f ? dutyCycle : 0.0f);
}
