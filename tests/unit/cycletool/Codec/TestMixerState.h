#ifndef TESTS_UNIT_CYCLETOOL_CODEC_TESTMIXERSTATE_H
#define TESTS_UNIT_CYCLETOOL_CODEC_TESTMIXERSTATE_H

/* The state of the test control plugin, shared with the test that loads it: the test sets the knobs
   before an operation and reads back what the library did. One card, two stereo elements. */
struct TestMixerState
{
    /* Knobs. */
    int hasSwitch;   /* offers "Output Mixer HiFi Playback Switch" */
    int hasVolume;   /* offers "Master Playback Volume" */
    int failList;    /* listing the elements fails, so loading the mixer fails */
    long volumeMin;
    long volumeMax;
    /* What happened. */
    int opens;
    int closes;
    int writes;
    long switches[2];
    long volumes[2];
};

#define TEST_MIXER_STATE_SYMBOL "codec_test_mixer_state"

#endif
