/*
 * Carries out one state of the measurement and gives the rest of the program its status line, card
 * and test functions. runState asks the cycle to perform the state, checks the flags that come
 * back, and on the last state turns the cycle's averages into a result row. The last chlorine
 * value lives in one variable that runState writes and the status lines show. The card functions
 * pass straight on to DataLog, while logBuffered keeps texts in memory until there are enough for
 * one write.
 */
#include "cycletool/CycleTool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "Drivers/Delay.h"
#include "Drivers/SPI.h"
#include "Drivers/Speaker.h"
#include "cycletool/ChlorineCalculator.h"
#include "cycletool/Console.h"
#include "cycletool/DataLog.h"
#include "cycletool/MeasurementCycle.h"
#include "cycletool/RemoteIndicator.h"
#include "cycletool/SoftwareVersion.h"
#include "cycletool/StateTable.h"

namespace
{
const char* const kProgramTag = "VERADUNE";
const char* const kHardwareFailure = "!!!Error: Hardware Failure!!!";
const size_t kLongestBufferedText = 29;
const size_t kBufferedLines = 240;
const int kFullVolume = 100;

// Main thread only.
float g_lastChlorine = 0.0f;

std::string Flag(bool value)
{
    return value ? "1" : "0";
}

// The run cannot go on without the device: the process ends here, leaving the devices as they are.
[[noreturn]] void EndWithHardwareFailure(int flag)
{
    // The index is the position of the first false flag, which tells which part of the step
    // failed.
    ConsoleLine("Failed Index:  " + std::to_string(flag));
    logStatusLine(0.0f, kHardwareFailure);
    std::exit(0);
}

void AppendResultRow(const MeasurementCycle& cycle, float absorbance, float chlorine)
{
    // One clock reading serves both the file name and the row, so a pass that ends around midnight
    // cannot put a row in the wrong day's file.
    const struct tm now = LocalTimeNow();
    bool opened = false;
    const size_t lost = AppendRows(DayFilePath(now),
                                   {ResultRow(now, absorbance, chlorine, cycle.getDarkAverage(),
                                              cycle.getReferenceAverage(), cycle.getSampleAverage())},
                                   opened);
    // Without a card nothing is written and nothing said: the console's SD field shows it.
    if (lost > 0 && DataLog::is_sd_card_present())
    {
        ErrorLine("cycletool: the result row of the pass did not reach the day file");
    }
}

// Prints the calculator's result from the setters (or the line of the first setter that refuses, with
// its number), then its result from Compute with the reference and dark counts swapped.
template <typename Calculator>
void CheckCalculator(const char* routine, const char* label, const int (&refusals)[3])
{
    Calculator calculator;
    std::ostringstream out;
    // All three setters run, in this order, even when an earlier one refuses. The refusal numbers
    // must be given in the same order: dark, reference, sample.
    const bool set[] = {calculator.SetDarkCount(20.0f), calculator.SetReferenceCount(3000000.0f),
                        calculator.SetSampleCount(2340000.0f)};
    // The position of the first false picks the number to print: a refused reference count is at
    // 1, so testAbsorbance would print 762.
    const bool* refused = std::find(set, set + 3, false);
    if (refused == set + 3)
    {
        // For the absorbance this is log10(2999980 / 2339980), about 0.108.
        out << label << " Value(1):  " << calculator.Calculate() << "\n";
    }
    else
    {
        out << "ERROR:  main: " << routine << ", " << refusals[refused - set] << "\n";
    }
    // With reference and dark swapped both differences are negative, so the ratio stays positive:
    // -2889980 / -780000 is about 3.705, an absorbance of about 0.569.
    out << label << " Value(2):  " << calculator.Compute(20.0f, 2890000.0f, 2110000.0f) << "\n";
    ConsoleText(out.str());
}

// Created at the first call and kept until the program ends. It has no lock of its own, so calls
// to logBuffered must not overlap.
std::vector<std::string>& BufferedLines()
{
    static std::vector<std::string> lines;
    return lines;
}
}  // namespace

void runState(StateTable* table, MeasurementCycle* cycle)
{
    if (table == nullptr || cycle == nullptr)
    {
        return;
    }
    // Taken once, because the status lines before and after the step and the step request all use
    // it.
    const std::string description = table->GetDescription();
    logStatusLine(g_lastChlorine, description);
    ConsoleLine("main, 889: " + std::to_string(table->GetStep()) + ", " + Flag(table->GetSampleValveOn()));

    // All flags start false, so a part of the step that does not report success counts as failed.
    bool flags[MeasurementCycle::StepFlags] = {};
    cycle->doStepRequest(table->GetMotorAngle(), table->GetMotorSpeed(), table->GetFindStartPosition(),
                         table->GetDuration(), table->GetLEDOn(), table->GetStirringOn(), table->GetSRDV(),
                         table->GetADCMonitorOn(), table->GetSampleValveOn(), description, flags,
                         MeasurementCycle::StepFlags);
    // A stop of the program cut the state short: its devices did not fail, and the pass has no result.
    if (DelaysStopped())
    {
        // The table is not moved on either, so it still stands at the state that was cut short.
        return;
    }
    for (int flag = 0; flag < MeasurementCycle::StepFlags; ++flag)
    {
        if (!flags[flag])
        {
            EndWithHardwareFailure(flag);
        }
    }

    // The last state is the one whose step equals the number of states; only then are all the
    // averages of the pass used.
    if (table->GetStep() == table->Count())
    {
        const float reference = cycle->getReferenceAverage();
        const float dark = cycle->getDarkAverage();
        const float sample = cycle->getSampleAverage();
        const float absorbance = AbsorbanceCalculator().Compute(reference, dark, sample);
        // Stored before the status line below, so that line and those of the next pass show the
        // new value.
        g_lastChlorine = ChlorineCalculator().Compute(reference, dark, sample);
        AppendResultRow(*cycle, absorbance, g_lastChlorine);
        logStatusLine(g_lastChlorine, description);
    }
    // Must come last: everything above reads the current state from the table.
    table->Next();
}

float LastChlorineValue()
{
    return g_lastChlorine;
}

std::string FormatStatusLine(const std::string& timestamp, float value, bool cardMounted, const std::string& text)
{
    char number[64];
    // Three decimals, so 1.5 prints as "1.500". The largest float needs 39 digits before the
    // point, which fits the buffer.
    std::snprintf(number, sizeof(number), "%4.3f", static_cast<double>(value));
    return std::string(kProgramTag) + "," + timestamp + "," + number + "," + Flag(cardMounted) + "," +
           SoftwareVersion().GetVersion() + "," + text;
}

void logStatusLine(float value, const std::string& text)
{
    ConsoleLine(FormatStatusLine(getTimestamp(), value, is_sd_card_mounted(), text));
}

std::string getTimestamp()
{
    return FormatTimestamp(LocalTimeNow());
}

bool is_sd_card_present()
{
    return DataLog::is_sd_card_present();
}

bool is_mounted(const std::string& path)
{
    return DataLog::is_mounted(path);
}

bool is_sd_card_mounted()
{
    return DataLog::is_sd_card_mounted();
}

bool mount_sd_card()
{
    return DataLog::MountCard(false);
}

bool unmount_sd_card()
{
    return DataLog::unmount_sd_card(DataLog::kMountPoint);
}

int sleepMilliseconds(unsigned ms)
{
    Delay(ms, false);
    return 0;
}

// The nanosecond part may be negative and corrects the seconds: from 1.9 s to 3.1 s is 2000 - 800
// = 1200 ms. Fractions are dropped, and a later time that lies before the earlier one gives 0. The
// sum is in single precision, so above 16777216 ms, about 4.7 hours, it no longer holds every
// millisecond.
uint64_t getElapsedMilliseconds(const struct timespec& earlier, const struct timespec& later)
{
    const float ms = static_cast<float>((later.tv_sec - earlier.tv_sec) * 1000) +
                     static_cast<float>(later.tv_nsec - earlier.tv_nsec) / 1000000.0f;
    return ms > 0.0f ? static_cast<uint64_t>(ms) : 0;
}

float readADCChannel0()
{
    // Kept between calls: a read that brings no code returns the last good value, or 0 if there
    // has been none.
    static int previous = 0;
    SPI device;
    uint32_t code = 0;
    if (readADC(0, &device, code) == ConverterReply::Code)
    {
        previous = ConverterValue(code);
    }
    return static_cast<float>(previous);
}

void printStateTable()
{
    StateTable table;
    std::ostringstream out;
    out << "Number of states: " << table.Count() << "\n";
    out << "Maximum Number of States Possible:  " << table.MaxSize() << "\n\n\n";
    // Twice the number of states, so the print also shows where Next leads after the last state.
    for (size_t n = 0; n < 2 * table.Count(); ++n)
    {
        out << "Description:        " << table.GetDescription() << "\n"
            << "Step:               " << static_cast<unsigned>(table.GetStep()) << "\n"
            << "MotorAngle:         " << table.GetMotorAngle() << "\n"
            << "Duration:           " << table.GetDuration() << "\n"
            << "LED Status:         " << Flag(table.GetLEDOn()) << "\n"
            << "Stirring Status:    " << Flag(table.GetStirringOn()) << "\n"
            << "SRVD Status:        " << Flag(table.GetSRDV()) << "\n"
            << "ADC Monitor Status: " << Flag(table.GetADCMonitorOn()) << "\n\n\n";
        table.Next();
    }
    ConsoleText(out.str());
}

void testAbsorbance()
{
    CheckCalculator<AbsorbanceCalculator>("testAbsorbance", "Absorbance", {773, 762, 751});
}

void testChlorineConcentration()
{
    CheckCalculator<ChlorineCalculator>("testChlorineConcentration", "Chlorine", {839, 828, 817});
}

bool initRemoteIndicator(RemoteIndicator* indicator)
{
    // A null indicator is the one case that gives false.
    if (indicator == nullptr)
    {
        return false;
    }
    indicator->Init(BoardRemoteIndicatorPins());
    indicator->SetLEDColors(1);
    return true;
}

void playAlarm(Speaker* speaker)
{
    if (speaker == nullptr)
    {
        return;
    }
    // Sound is switched on and set to full volume before the file starts, so its beginning is
    // heard as well.
    speaker->Unmute(true);
    speaker->SetVolume(kFullVolume, kFullVolume);
    speaker->Play("alarm.wav", 0);
}

bool logBuffered(const std::string& text)
{
    // A refused text is not kept: the caller has to offer it again.
    if (text.size() > kLongestBufferedText || !is_sd_card_mounted())
    {
        return false;
    }
    std::vector<std::string>& lines = BufferedLines();
    lines.push_back(text);
    // True here means held in memory, not written. The 240th text sets off the write, and texts
    // still waiting when the process ends are lost.
    if (lines.size() < kBufferedLines)
    {
        return true;
    }
    // The file is that of the day on which the buffer fills, even for texts added the day before.
    DataLog log(std::string(DataLog::kMountPoint) + "/" + getDateString() + "_logfile.csv");
    log.open();
    for (const std::string& line : lines)
    {
        log.write(line);
    }
    // Starts the next batch of 240 from empty.
    lines.clear();
    log.close();
    return true;
}
