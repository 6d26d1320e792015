#ifndef TESTS_UNIT_DRIVERS_SOUNDFIXTURE_H
#define TESTS_UNIT_DRIVERS_SOUNDFIXTURE_H

#include <signal.h>

#include <chrono>
#include <memory>

#include "Drivers/InstrumentFixture.h"
#include "Drivers/Speaker.h"
#include "support/Processes.h"
#include "support/SoundTools.h"
#include "support/WaitUntil.h"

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

    // Starts a player and, once it has played, stops it (SIGSTOP), as a player stuck in the kernel would
    // be: SIGTERM cannot end it, only SIGKILL can. (An ignored SIGTERM would not do: the player takes
    // the default.)
    bool PlayIgnoringSigterm(Speaker& speaker)
    {
        const size_t before = m_tools->Lines().size();
        return speaker.Play("/sounds/one.wav", 100000) &&
               m_tools->WaitForLines(before + 1, std::chrono::seconds(20)) &&
               kill(speaker.GetPlayerPid(), SIGSTOP) == 0 &&
               WaitUntil([&] { return Processes::State(speaker.GetPlayerPid()) == 'T'; }, std::chrono::seconds(20));
    }

    std::unique_ptr<SoundToolsOnPath> m_tools;
};

#endif
