/*
 * Drives ALSA in two ways: through mixer elements for the switch and the volume, and through a PCM
 * stream for the tone. Unmute and SetVolume open a MixerElement for one call, so no mixer handle
 * outlives it, and success needs both the setting and the closing to work. Play settles the
 * stream's sizes with the library, then alternates GenerateTone, which fills one period of
 * samples, with a blocking write of that period. GenerateTone touches no device and works from the
 * caller's buffer and phase alone.
 */
#include "cycletool/Codec.h"

#include <alsa/asoundlib.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cycletool/Console.h"

namespace
{
constexpr const char* kMixerDevice = "default";
constexpr const char* kPcmDevice = "default";
constexpr unsigned kRequestedRate = 18000;
constexpr snd_pcm_uframes_t kRequestedPeriod = 128;
constexpr unsigned kChannels = 2;
// Two channels of two bytes; it must change together with kChannels and the sample format set in
// Play.
constexpr unsigned kBytesPerFrame = 4;
constexpr double kFirstFrequency = 500.0;
constexpr double kFrequencyStep = 50.0;
constexpr unsigned kToneMicroseconds = 5000000;
constexpr double kSampleTime = 1.0 / kRequestedRate;
// 2 pi as the single-precision constant the tone has always been computed with.
constexpr double kTwoPi = static_cast<double>(6.2831854820251465F);
constexpr double kPi = 3.141592653589793;
// 2 to the power 30: a sine of 1 becomes 1073741824, which still fits in 32 signed bits, and its
// upper 16 bits are 16384.
constexpr double kScale = 1073741824.0;

// One mixer element of the "default" card, open for the life of the object. Close reports whether the
// library closed it; the destructor closes it when Close was not called.
class MixerElement
{
public:
    // A failure at any step leaves the element null, which callers must test through Get; there is
    // no other error report.
    explicit MixerElement(const char* name)
    {
        snd_mixer_selem_id_t* id = nullptr;
        if (snd_mixer_selem_id_malloc(&id) != 0)
        {
            return;
        }
        // Frees the id on every way out of the constructor; it is needed only until the element is
        // found.
        std::unique_ptr<snd_mixer_selem_id_t, void (*)(snd_mixer_selem_id_t*)> owned(id, snd_mixer_selem_id_free);
        snd_mixer_selem_id_set_index(id, 0);
        snd_mixer_selem_id_set_name(id, name);
        if (snd_mixer_open(&m_mixer, 0) != 0)
        {
            // Keeps Close and the destructor from closing a mixer that never opened.
            m_mixer = nullptr;
            return;
        }
        // The order matters: elements can be found only after the card is attached, the simple
        // element class registered and the elements loaded. If one of these fails the mixer stays
        // open, and Close or the destructor still closes it.
        if (snd_mixer_attach(m_mixer, kMixerDevice) == 0 && snd_mixer_selem_register(m_mixer, nullptr, nullptr) == 0 &&
            snd_mixer_load(m_mixer) == 0)
        {
            m_element = snd_mixer_find_selem(m_mixer, id);
        }
    }
    ~MixerElement()
    {
        if (m_mixer != nullptr)
        {
            snd_mixer_close(m_mixer);
        }
    }
    // A copy would hold the same handle and close it a second time.
    MixerElement(const MixerElement&) = delete;
    MixerElement& operator=(const MixerElement&) = delete;

    snd_mixer_elem_t* Get() const { return m_element; }

    // False as well when the mixer never opened or was closed before.
    bool Close()
    {
        if (m_mixer == nullptr)
        {
            return false;
        }
        const int result = snd_mixer_close(m_mixer);
        // Clearing the handle stops the destructor from closing it again. The element belongs to
        // the mixer and is invalid once that is closed, so it is cleared too.
        m_mixer = nullptr;
        m_element = nullptr;
        return result == 0;
    }

private:
    snd_mixer_t* m_mixer = nullptr;
    snd_mixer_elem_t* m_element = nullptr;
};

// A switch that cannot be read counts as off.
bool SwitchOn(snd_mixer_elem_t* element, snd_mixer_selem_channel_id_t channel)
{
    int value = 0;
    return snd_mixer_selem_get_playback_switch(element, channel, &value) == 0 && value != 0;
}

// Stream notation keeps the number short: 550.0 becomes "550", where std::to_string would give
// "550.000000".
template <typename T>
std::string Text(const T& value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}
}  // namespace

bool Codec::Unmute()
{
    bool done = false;
    if (m_valid)
    {
        MixerElement mixer("Output Mixer HiFi");
        snd_mixer_elem_t* element = mixer.Get();
        // The chain stops at the first failure. Reading both channels back catches a setting that
        // the library accepted but that does not show.
        done = element != nullptr && snd_mixer_selem_has_playback_switch(element) == 1 &&
               snd_mixer_selem_set_playback_switch_all(element, 1) == 0 &&
               SwitchOn(element, SND_MIXER_SCHN_FRONT_LEFT) && SwitchOn(element, SND_MIXER_SCHN_FRONT_RIGHT);
        // Close stands first so that it runs even when done is already false; the other way round
        // the && would skip it.
        done = mixer.Close() && done;
    }
    if (!done)
    {
        ConsoleLine("Codec::Unmute failed!");
    }
    return done;
}

bool Codec::SetVolume(int selector, unsigned percent)
{
    bool done = false;
    if (m_valid && percent <= 100)
    {
        MixerElement mixer("Master");
        snd_mixer_elem_t* element = mixer.Get();
        long minimum = 0;
        long maximum = 0;
        if (element != nullptr && snd_mixer_selem_get_playback_volume_range(element, &minimum, &maximum) == 0)
        {
            // Multiplying before dividing keeps the precision, and the remainder is dropped: a
            // maximum of 87 at 50 percent gives 4350 / 100 = 43.
            const long volume = maximum * static_cast<long>(percent) / 100;
            const int result =
                selector == 2
                    ? snd_mixer_selem_set_playback_volume_all(element, volume)
                    : snd_mixer_selem_set_playback_volume(
                          element, selector == 0 ? SND_MIXER_SCHN_FRONT_LEFT : SND_MIXER_SCHN_FRONT_RIGHT, volume);
            done = result == 0;
        }
        // Close comes first here too, so a failed setting does not skip it.
        done = mixer.Close() && done;
    }
    if (!done)
    {
        ConsoleLine("Codec::SetVolume failed!");
    }
    return done;
}

bool Codec::Play()
{
    if (!m_valid)
    {
        ConsoleLine("Codec::Play failed!");
        return false;
    }
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, kPcmDevice, SND_PCM_STREAM_PLAYBACK, 0) != 0)
    {
        ConsoleLine("Codec::Play failed!");
        return false;
    }
    snd_pcm_hw_params_t* rawParams = nullptr;
    if (snd_pcm_hw_params_malloc(&rawParams) != 0)
    {
        snd_pcm_close(pcm);
        ConsoleLine("Codec::Play failed!");
        return false;
    }
    // From here the parameters free themselves on every return, but the stream does not: each
    // early return below has to close pcm by hand.
    std::unique_ptr<snd_pcm_hw_params_t, void (*)(snd_pcm_hw_params_t*)> params(rawParams, snd_pcm_hw_params_free);

    // These two are requests. The "near" calls overwrite them with what the device can do, so
    // later code must use the variables and not the constants.
    unsigned rate = kRequestedRate;
    snd_pcm_uframes_t frames = kRequestedPeriod;
    snd_pcm_uframes_t bufferSize = 0;
    unsigned periodTime = 0;
    int direction = 0;
    // The buffer size is one value only once the parameters are installed: read both sizes after that.
    bool ready = snd_pcm_hw_params_any(pcm, params.get()) == 0 &&
                 snd_pcm_hw_params_set_access(pcm, params.get(), SND_PCM_ACCESS_RW_INTERLEAVED) == 0 &&
                 snd_pcm_hw_params_set_format(pcm, params.get(), SND_PCM_FORMAT_S16_LE) == 0 &&
                 snd_pcm_hw_params_set_channels(pcm, params.get(), kChannels) == 0 &&
                 snd_pcm_hw_params_set_rate_near(pcm, params.get(), &rate, &direction) == 0 &&
                 snd_pcm_hw_params_set_period_size_near(pcm, params.get(), &frames, &direction) == 0 &&
                 snd_pcm_hw_params(pcm, params.get()) == 0 &&
                 snd_pcm_hw_params_get_period_size(params.get(), &frames, &direction) == 0 &&
                 snd_pcm_hw_params_get_buffer_size(params.get(), &bufferSize) == 0;
    if (ready)
    {
        ConsoleLine("period size = " + std::to_string(frames) + " frames");
        ConsoleLine("buffer size = " + std::to_string(bufferSize) + " frames");
        // A period time of zero would divide by zero in the loop count, and zero frames would
        // leave nothing to write.
        ready = snd_pcm_hw_params_get_period_time(params.get(), &periodTime, &direction) == 0 && periodTime != 0 &&
                frames != 0;
    }
    if (!ready)
    {
        snd_pcm_close(pcm);
        ConsoleLine("Codec::Play failed!");
        return false;
    }

    // A period of 128 frames takes 512 bytes.
    const size_t bytes = frames * kBytesPerFrame;
    std::vector<uint8_t> buffer(bytes);
    // Whole periods that fit in the five seconds: a period time of 7111 microseconds gives 5000000
    // / 7111 = 703.
    unsigned loops = kToneMicroseconds / periodTime;
    ConsoleLine("the size:val:loops are " + std::to_string(bytes) + ":" + std::to_string(periodTime) + ":" +
                std::to_string(loops));

    double frequency = kFirstFrequency;
    while (loops != 0)
    {
        // The phase starts at zero for each period, so no position is carried over from the
        // previous frequency.
        double phase = 0.0;
        // The count is in 16-bit samples, not frames: 512 bytes are 256 samples, which fill the
        // buffer exactly.
        GenerateTone(buffer.data(), static_cast<int>(bytes / 2), frequency, &phase);
        frequency += kFrequencyStep;
        --loops;
        const snd_pcm_sframes_t result = snd_pcm_writei(pcm, buffer.data(), frames);
        if (result == -EPIPE)
        {
            ConsoleLine("underrun occurred\n");
            // After an underrun the stream accepts no more data until it is prepared again. The
            // period that failed is not sent again; the loop goes on with the next one.
            snd_pcm_prepare(pcm);
        }
        else if (result < 0)
        {
            ConsoleLine("error from writei: %s\n");
        }
        else if (result != static_cast<snd_pcm_sframes_t>(frames))
        {
            ConsoleLine("short write, write %d frames\n");
        }
        ConsoleLine("the return_code:loop are " + std::to_string(result) + ":" + std::to_string(loops));
        ConsoleLine("the frequency is " + Text(frequency));
    }

    if (snd_pcm_close(pcm) != 0)
    {
        ConsoleLine("Codec::Play failed!");
        return false;
    }
    return true;
}

// False only for a null pointer. A count of zero or less leaves the buffer as it is. The buffer
// must have room for 2 * count bytes.
bool Codec::GenerateTone(void* buffer, int count, double frequency, double* phase)
{
    if (buffer == nullptr || phase == nullptr)
    {
        return false;
    }
    // In seconds, like the phase: 500 Hz gives 0.002, which is 36 steps of 1/18000 second.
    const double period = 1.0 / frequency;
    double t = *phase;
    std::vector<uint8_t> samples;
    for (int i = 0; i < count; ++i)
    {
        // Taking off pi shifts the wave by half a period, so at phase 0 it starts at about zero
        // and goes negative first.
        const double s = std::sin(t * kTwoPi / period - kPi);
        const auto v = static_cast<int32_t>(s * kScale);
        // The shift keeps the upper half of the 32-bit value. Going through the unsigned type
        // makes the byte split below plain for negative samples: -16384 is 0xC000, stored as 00
        // then C0.
        const auto sample = static_cast<uint16_t>(static_cast<int16_t>(v >> 16));
        samples.push_back(static_cast<uint8_t>(sample));
        samples.push_back(static_cast<uint8_t>(sample >> 8));
        t += kSampleTime;
        // Wrapping keeps t within the period, so the sine's argument does not grow with the number
        // of samples.
        if (t >= period)
        {
            t -= period;
        }
    }
    *phase = t;
    if (!samples.empty())
    {
        std::memcpy(buffer, samples.data(), samples.size());
    }
    return true;
}
