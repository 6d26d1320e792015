#ifndef TESTS_UNIT_DRIVERS_SOUNDFIXTURE_H
#define TESTS_UNIT_DRIVERS_SOUNDFIXTURE_H

#include <signal.h>

#include <memory>

#include "Drivers/InstrumentFixture.h"
#include "Drivers/Speaker.h"
#include "support/SoundTools.h"

// A simulated board whose aplay plays for 100 ms, its sound tools first on PATH.
class SoundFixture : public InstrumentFixture
{
protected:
    void SetUp() override
    {
        InstrumentFixture::SetUp();
        WriteKnobs("sound_play_ms = 100\n");
        m_tools = std::make_unique<SoundToolsOnPath>(m_root.Path());
    }
    void TearDown() override
    {
        m_tools.reset();
        InstrumentFixture::TearDown();
    }

    // Starts a player that ignores SIGTERM, as a player stuck in the sound card would.
    static bool PlayIgnoringSigterm(Speaker& speaker)
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        struct sigaction saved = {};
        if (sigaction(SIGTERM, &ignore, &saved) != 0)
        {
            return false;
        }
        const bool played = speaker.Play("/sounds/one.wav", 100000);
        sigaction(SIGTERM, &saved, nullptr);
        return played;
    }

    std::unique_ptr<SoundToolsOnPath> m_tools;
};

#endif
