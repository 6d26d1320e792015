/*
 * Feeds each input through a memory file to a fresh SystemConfigurationFile. A refused file must
 * state a reason; an accepted one is installed as the system configuration. ReadEveryKey then
 * tries each read method on the items of ten sections and of the measurement steps, and
 * MeasurementControl does its own read last. A broken expectation prints one line and aborts, so
 * the fuzzer keeps the input that caused it. The memory file is reused from input to input, and
 * the installed configuration is withdrawn at the end of each.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Frameworks/Configuration/ConfigurationRanges.h"
#include "Frameworks/Configuration/ConfigurationReader.h"
#include "Frameworks/Configuration/StepNames.h"
#include "Frameworks/Configuration/SystemConfigurationFile.h"
#include "System/MeasurementEngine/MeasurementControl.h"
#include "System/SystemControl/SystemConfiguration.h"

// The whole configuration read of a system start on any file: loading the document, parsing the
// sections, every key of every section through every conversion, and the measurement cycle's read with
// its step table. Whatever a reader accepts must be usable.
namespace
{
// Does not return, so callers go on to use a pointer they have just checked, as the step loop does
// with its step.
void Fail(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

// Both bounds are allowed values. A key without a range entry fails as well, so a numeric read may
// succeed only for keys the range table knows. The finite test is needed because a NaN compares
// false against either bound and would otherwise pass.
void CheckInRange(const StdString& section, const StdString& key, double value)
{
    const ConfigurationRange* range = FindConfigurationRange(section, key);
    if (range == nullptr || !std::isfinite(value) || value < range->lowest || value > range->highest)
    {
        Fail("accepted " + std::to_string(value) + " for " + std::string(section) + "/" + std::string(key));
    }
}

void ReadEveryKey(const ItemInfoContainer* items, const StdString& section)
{
    if (items == nullptr)
    {
        return;
    }
    ConfigurationReader reader(items, section, "Fuzz", Controller::SystemControl);
    for (const auto& entry : items->GetItems())
    {
        const StdString& key = entry.first;
        StdString text;
        int whole = 0;
        long wide = 0;
        double number = 0.0;
        float single = 0.0F;
        bool flag = false;
        // The results of these two reads are not judged; they run only to exercise the conversions
        // on the value.
        reader.ReadText(key, text);
        reader.ReadBool(key, flag);
        // An accepted directory must be absolute. The empty test comes first so that the first
        // character is looked at only when there is one.
        if (reader.ReadPath(key, text) && (text.IsEmpty() || text[0] != '/'))
        {
            Fail("accepted the directory '" + std::string(text) + "'");
        }
        if (reader.ReadInt(key, whole))
        {
            CheckInRange(section, key, whole);
            // What is accepted reads as the integer conversion reads it.
            StdString copy = entry.second->GetValue();
            if (copy.ToInt() != whole)
            {
                Fail("'" + std::string(entry.second->GetValue()) + "' read as " + std::to_string(whole));
            }
        }
        if (reader.ReadLong(key, wide))
        {
            CheckInRange(section, key, static_cast<double>(wide));
        }
        const bool isNumber = reader.ReadDouble(key, number);
        if (isNumber)
        {
            CheckInRange(section, key, number);
        }
        // A float may be accepted only where the double was, and must equal that double after
        // narrowing. Comparing without the cast would fail for a value like 0.1, whose float and
        // double forms differ. The range was already checked on the double.
        if (reader.ReadFloat(key, single) && (!isNumber || single != static_cast<float>(number)))
        {
            Fail("the float of " + std::string(section) + "/" + std::string(key) + " differs from its double");
        }
    }
}

// A file in memory, opened again by its path as the analyzer opens its configuration.
struct Scratch
{
    Scratch() : fd(memfd_create("configuration", MFD_CLOEXEC)), path("/proc/self/fd/" + std::to_string(fd))
    {
        if (fd < 0)
        {
            Fail("memfd_create failed");
        }
    }

    // Emptying the file first keeps the tail of a longer earlier input from following a shorter
    // one. The loop continues after a partial write at the offset reached. A write that returns 0
    // counts as a failure, so the loop cannot spin without progress.
    bool Write(const uint8_t* data, size_t size) const
    {
        if (ftruncate(fd, 0) != 0)
        {
            return false;
        }
        for (size_t done = 0; done < size;)
        {
            const ssize_t written = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
            if (written <= 0)
            {
                return false;
            }
            done += static_cast<size_t>(written);
        }
        return true;
    }

    // Must stay declared before path: members are initialised in declaration order, and the path
    // is built from the descriptor, so that descriptor 5 gives /proc/self/fd/5.
    int fd;
    std::string path;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Created at the first input and kept until the process ends, which saves a new descriptor for
    // every input.
    static const Scratch scratch;
    if (!scratch.Write(data, size))
    {
        return 0;
    }
    auto* file = new SystemConfigurationFile;
    if (!file->LoadFile(scratch.path))
    {
        // A refused file was not installed as the system configuration, so it is deleted here.
        if (file->GetError().IsEmpty())
        {
            Fail("a refused file without a reason");
        }
        delete file;
        return 0;
    }
    // The measurement cycle below is given no file, so the configuration has to be installed
    // before it reads.
    SetSystemConfiguration(file);
    if (file->GetXML())
    {
        // This array and the names below run in parallel: entry n of one belongs to entry n of the
        // other, and the name selects the ranges. A new section needs an entry at the same place
        // in both, as the loop takes its bound from this one.
        const ConfigurationBase* sections[] = {
            file->GetGlobalConfigInfo(),          file->GetDeviceMonitorConfigInfo(),
            file->GetLoggingConfigInfo(),         file->GetMeasurementEngineConfigInfo(),
            file->GetMessagingEngineConfigInfo(), file->GetRemoteIndicatorControlConfigInfo(),
            file->GetSystemControlConfigInfo(),   file->GetSystemMonitoringConfigInfo(),
            file->GetTestInterfaceConfigInfo(),   file->GetWebDataInterfaceConfigInfo(),
        };
        const char* names[] = {"GENERAL_INFO",          "DEVICE_MONITOR_INFO", "LOGGING_INFO",
                               "MEASUREMENT_ENGINE_INFO", "MESSAGING_ENGINE_INFO", "REMOTE_INDICATOR_INFO",
                               "SYSTEM_CONTROL_INFO",   "SYSTEM_MONITOR_INFO", "TEST_INTERFACE_INFO",
                               "WEB_INTERFACE_INFO"};
        for (size_t n = 0; n < sizeof sections / sizeof sections[0]; ++n)
        {
            ReadEveryKey(sections[n] == nullptr ? nullptr : sections[n]->GetItems(), names[n]);
        }
        if (const MeasurementEngineConfigInfo* engine = file->GetMeasurementEngineConfigInfo())
        {
            for (const auto& step : engine->GetMeasurementSteps()->GetContainers())
            {
                // All steps are checked under one section name, whatever key they have in the
                // container, so they share one set of ranges.
                ReadEveryKey(step.second, "MEASUREMENT_STEP");
            }
        }

        MeasurementControl cycle;
        if (cycle.ReadConfiguration())
        {
            // A table that is accepted holds every step, each with a usable duration.
            for (int index = 0; index < kMeasurementStepCount; ++index)
            {
                const MeasurementStep* step = cycle.GetStepDefinition().GetStep(index);
                if (step == nullptr)
                {
                    Fail("an accepted table without step " + std::to_string(index));
                }
                // This is the duration after the table was built, held to the same range as the
                // key in the file.
                CheckInRange("MEASUREMENT_STEP", "Duration", step->GetDuration());
            }
        }
    }
    // The cycle has been destroyed at the end of the block above, before the configuration it read
    // is withdrawn. The next input then starts without one.
    SetSystemConfiguration(nullptr);
    return 0;
}
