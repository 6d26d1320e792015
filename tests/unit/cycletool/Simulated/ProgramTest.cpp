/*
 * Runs the cycle tool's top-level functions against a simulated instrument and checks what reaches
 * the console, the day file on the card and the sound tools. Output is captured from before the
 * call under test and then compared as text or lines. The test of a pass keeps one state table and
 * one cycle throughout, so its later steps depend on where the earlier ones left them.
 */
#include <chrono>
#include <thread>

#include "Drivers/Speaker.h"
#include "cycletool/CycleTool.h"
#include "cycletool/CycleTrace.h"
#include "cycletool/MeasurementCycle.h"
#include "cycletool/Simulated/CycleToolFixture.h"
#include "cycletool/StateTable.h"
#include "support/SmallTmpfs.h"
#include "support/SoundTools.h"
#include "support/StreamCapture.h"

namespace
{
using CycleToolProgram = CycleToolFixture;

// The status line without its time: "VERADUNE,<time>," cut off.
std::string Untimed(const std::string& line)
{
    // The second search starts after the first comma, so it finds the one that ends the time.
    // Without a comma, npos + 1 wraps to 0, the search finds nothing and the line is returned
    // unchanged.
    const size_t second = line.find(',', line.find(',') + 1);
    return line.compare(0, 9, "VERADUNE,") == 0 && second != std::string::npos ? line.substr(second + 1) : line;
}

TEST_F(CycleToolProgram, TheLastStateOfAPassLogsItsResult)
{
    // Two pages: one for the day file, one for a filler later.
    SmallTmpfs card(m_root / "/mnt/sd-card", 2 * 4096);
    InsertCard();
    // A null table and cycle must be survived without a crash.
    runState(nullptr, nullptr);
    MeasurementCycle cycle;
    ASSERT_TRUE(cycle.init());
    {
        Console quiet;
        ASSERT_TRUE(cycle.doPrime());
    }
    StateTable table;
    // A new table stands at step 1, so 16 moves bring it to 17, the last of the pass.
    for (int n = 1; n < 17; ++n)
    {
        table.Next();
    }
    Console console;
    runState(&table, &cycle);
    std::vector<std::string> lines = Lines(console.Out());
    ASSERT_EQ(5u, lines.size());
    // These two lines are accepted in either order, so they are sorted; as text, 1096 comes before
    // 451.
    std::sort(lines.begin() + 2, lines.begin() + 4);
    // No state has measured: sample equals dark.
    EXPECT_EQ(std::vector<std::string>({"0.000,0,0.1.4.47,Sanity Check", "main, 889: 17, 0",
                                        "MeasurementCycle, 1096, success: 1", "MeasurementCycle, 451, Elements: 2",
                                        "-1714.818,1,0.1.4.47,Sanity Check"}),
              std::vector<std::string>({Untimed(lines[0]), lines[1], lines[2], lines[3], Untimed(lines[4])}));
    EXPECT_EQ(-1714.8182f, LastChlorineValue());
    const std::vector<std::string> rows = Lines(DayFile());
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(",,,-1,-1714.82,0,0,0", rows[0].substr(19));
    // runState has moved the table on, wrapping from 17 to 1.
    EXPECT_EQ(1, table.GetStep());

    // A card that has room for part of the next result row only: none of it stays, and it is said.
    if (card.IsMounted())
    {
        ASSERT_TRUE(card.Fill());
        const std::string before = DayFile();
        // Pads the file to 4091 bytes, 4090 and a newline, which leaves 5 of its 4096-byte page.
        // The filler holds the other page, so the next row cannot fit.
        TempRoot::WriteText(m_root / DayFilePath(LocalTimeNow()),
                            before + std::string(4090 - before.size(), 'x') + "\n");
        const std::string padded = DayFile();
        for (int n = 1; n < 17; ++n)
        {
            table.Next();
        }
        Console full;
        runState(&table, &cycle);
        EXPECT_EQ("cycletool: the result row of the pass did not reach the day file\n", full.Err());
        EXPECT_EQ(padded, DayFile());
    }

    // The status line leaves no number format behind it.
    logStatusLine(0.5f, "x");
    StreamCapture out(STDOUT_FILENO);
    printStateTable();
    EXPECT_NE(std::string::npos, out.Text().find("\nMotorAngle:         360\n"));
}

TEST_F(CycleToolProgram, BufferedTextsGoToTheCard240AtATime)
{
    EXPECT_FALSE(logBuffered("not mounted"));
    InsertCard();
    ASSERT_TRUE(DataLog::mount_sd_card());
    // 30 characters are refused, while the 29 of the text below are accepted. The refused text
    // takes no place in the buffer, or the file would appear one call too early.
    EXPECT_FALSE(logBuffered(std::string(30, 'x')));
    const std::string text = std::string(28, 'y') + "\n";
    for (int n = 1; n < 240; ++n)
    {
        ASSERT_TRUE(logBuffered(text));
    }
    // 239 texts have been accepted but none is on the card; the next one writes them all.
    EXPECT_FALSE(Exists(DayFilePath(LocalTimeNow())));
    ASSERT_TRUE(logBuffered(text));
    std::string expected;
    for (int n = 0; n < 240; ++n)
    {
        expected += text;
    }
    EXPECT_EQ(expected, DayFile());
}

TEST_F(CycleToolProgram, TheAlarmPlaysAtFullVolumeUntilTheSpeakerStops)
{
    SoundToolsOnPath tools(m_root.Path());
    playAlarm(nullptr);
    Speaker speaker;
    playAlarm(&speaker);
    ASSERT_TRUE(tools.WaitForLines(3, std::chrono::seconds(20)));
    const std::vector<std::string> lines = tools.Lines();
    // Only the first three lines are compared, so more may follow before Stop.
    EXPECT_EQ((std::vector<std::string>{"amixer|set|-q|Output Mixer HiFi|unmute|", "amixer|set|-q|Master|100%,100%|",
                                        "aplay|-q|alarm.wav|"}),
              std::vector<std::string>(lines.begin(), lines.begin() + 3));
    EXPECT_NE(-1, speaker.GetPlayerPid());
    speaker.Stop();
    EXPECT_EQ(-1, speaker.GetPlayerPid());
}

TEST_F(CycleToolProgram, ConsoleLinesStayWhole)
{
    StreamCapture out(STDOUT_FILENO);
    std::vector<std::thread> writers;
    for (int n = 0; n < 4; ++n)
    {
        writers.emplace_back([n]() {
            for (int k = 0; k < 200; ++k)
            {
                if (n % 2 == 0)
                {
                    CycleTraceResult(1096, true);
                }
                else
                {
                    logStatusLine(516.21173f, "Reference Optical Measurement");
                }
            }
        });
    }
    for (std::thread& writer : writers)
    {
        writer.join();
    }
    const std::vector<std::string> lines = Lines(out.Text());
    // Four writers of 200 lines each. A line broken up by another thread would change the count or
    // fail both comparisons below.
    ASSERT_EQ(800u, lines.size());
    for (const std::string& line : lines)
    {
        ASSERT_TRUE(line == "MeasurementCycle, 1096, success: 1" ||
                    Untimed(line) == "516.212,0,0.1.4.47,Reference Optical Measurement")
            << line;
    }
}
}  // namespace
