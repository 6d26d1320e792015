#ifndef CYCLETOOL_CODEC_H
#define CYCLETOOL_CODEC_H

#include <cstdint>

// The board's audio codec through ALSA: output mixer switch, master volume and a rising test tone on
// the "default" devices. Nothing in the program makes one; whoever does decides whether it is valid.
// While it is not, every operation prints its failure text and touches no device.
class Codec
{
public:
    explicit Codec(bool valid = true) : m_valid(valid) {}

    // Switches "Output Mixer HiFi" playback on and checks that both front channels show it on.
    bool Unmute();
    // Sets "Master" to percent of its maximum: selector 2 all channels, 0 front left, any other front
    // right. Percent above 100 fails.
    bool SetVolume(int selector, unsigned percent);
    // Plays about five seconds of tone, 500 Hz rising 50 Hz per period, blocking until it is written.
    bool Play();
    // Fills buffer with count 16-bit little-endian samples of a tone of amplitude 16384, starting
    // *phase seconds into its period and leaving there the phase after the last sample.
    bool GenerateTone(void* buffer, int count, double frequency, double* phase);

private:
    bool m_valid;
};

#endif
