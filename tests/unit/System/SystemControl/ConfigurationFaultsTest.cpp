/*
 * Starts a system on edited copies of the shipped configuration file, one mistake at a time, and
 * checks how far the start gets and which texts reach the system log. Small text editors find a
 * place by an anchor and change or remove what is there, and the test's table pairs such an edit
 * with its expected outcome. For each case the file is written, Run starts the system, waits for
 * it to settle, describes its state and resets it, and Complaints supplies the log texts to
 * compare. The log capture spans all cases, so a comparison begins at the entry count taken before
 * its run.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Frameworks/Messaging/CommandMessage.h"
#include "Frameworks/Messaging/MessageController.h"
#include "Frameworks/Threading/Pause.h"
#include "Platform/Platform.h"
#include "System/MeasurementEngine/MeasurementControl.h"
#include "System/Probes.h"
#include "System/SystemControl/SystemConfiguration.h"
#include "System/SystemControl/SystemControl.h"
#include "support/SimulatedRoot.h"
#include "support/TempRoot.h"

// The shipped configuration with one mistake a service engineer could make, run through the real
// readers: system control (with the router and the logging thread) and the measurement cycle's read.
namespace
{
using std::chrono::seconds;

const char* const kConfigurationFile = "/usr/share/vetra/bin/configuration/analyzer.conf.xml";

// Read from the source tree, so the cases follow the shipped file. Some expected texts quote
// numbers that come out of it, such as SampleLowRejectNum 2 and the 20 readings in 5000 ms of step
// 16, so a change of those values has to be repeated in the table below.
std::string ShippedConfiguration()
{
    return TempRoot::ReadText(std::string(ANALYZER_SOURCE_DIR) + "/configuration/analyzer.conf.xml");
}

// The line of the first item named key after the line that holds anchor (a section's tag, or a step's
// name item).
size_t ItemAt(const std::string& text, const std::string& anchor, const std::string& key)
{
    // The search for the key starts at the anchor itself, not behind it, so an anchor that is an
    // item can also be the line that is found: a step's anchor with the key "Step" gives the
    // step's own name line. The search does not stop at the end of the section, so a key that the
    // section lacks would be found in a later one.
    const size_t from = text.find(anchor);
    const size_t item = from == std::string::npos ? from : text.find("name=\"" + key + "\"", from);
    if (item == std::string::npos)
    {
        // This failure does not end the test; the caller goes on with offset 0 and edits the start
        // of the text.
        ADD_FAILURE() << "no item " << key << " after " << anchor;
        return 0;
    }
    // On the first line rfind gives npos, and npos + 1 wraps to 0, which is the start of that
    // line.
    return text.rfind('\n', item) + 1;
}

// Keys such as "Duration" can occur in several steps, so a step is found by its name item. This is
// a plain text match: the order and spacing of the attributes must be exactly those of the file.
std::string StepAnchor(const std::string& step)
{
    return "name=\"Step\" type=\"string\" value=\"" + step + "\"";
}

std::function<void(std::string&)> SetValue(const std::string& anchor, const std::string& key, const std::string& value)
{
    // The edit runs long after the table is built, so the strings are captured by copy; references
    // to the temporary arguments would dangle by then.
    return [=](std::string& text) {
        const size_t line = ItemAt(text, anchor, key);
        // The 7 is the length of value=" and moves start to the first character of the value. With
        // value="10000" the five digits up to the next quote are replaced; an empty value has
        // length 0 and the new text is simply inserted.
        const size_t start = text.find("value=\"", line) + 7;
        text.replace(start, text.find('"', start) - start, value);
    };
}

std::function<void(std::string&)> Remove(const std::string& anchor, const std::string& key)
{
    return [=](std::string& text) {
        const size_t line = ItemAt(text, anchor, key);
        // The + 1 takes the line break along, so no blank line stays behind.
        text.erase(line, text.find('\n', line) + 1 - line);
    };
}

std::function<void(std::string&)> RemoveElement(const std::string& anchor, const std::string& element)
{
    return [=](std::string& text) {
        // Searching backwards from the anchor picks the nearest opening tag before it, which
        // matters for MEASUREMENT_STEP, where many elements share the tag. The tag is matched
        // without attributes.
        const size_t start = text.rfind("<" + element + ">", text.find(anchor));
        const std::string end = "</" + element + ">";
        // The size of the closing tag is added so that it goes too; the indentation and the line
        // break around the element stay, which XML allows.
        text.erase(start, text.find(end, start) + end.size() - start);
    };
}

class ConfigurationFaults : public ::testing::Test
{
protected:
    ConfigurationFaults() : m_stderr(m_root / "/stderr.txt")
    {
        // Each case ends in a reset, whose pauses are not what is tested here.
        Pause::SetWaitFunction(ShortPause);
        // The router and the logging thread are real because their part of the start is under
        // test. The other controllers are probes, the measurement engine among them, which is why
        // Run has to read the measurement configuration itself.
        SystemControl::SetThreadFactory([](ControllerType type) -> ThreadControl* {
            if (type == Controller::MessagingControl || type == Controller::LoggingControl)
            {
                return SystemControl::CreateController(type);
            }
            return new ResetProbe(type, NoJournal());
        });
    }
    ~ConfigurationFaults() override
    {
        // The factory, the wait function and the logging level belong to the whole process, so
        // without this they would carry over into the next test.
        SystemControl::SetThreadFactory(nullptr);
        Pause::SetWaitFunction(nullptr);
        SetLoggingLevel(RUMOR_LOG_LEVEL);
    }

    // The probes need a journal to write to, but no case here looks at it. As a function static it
    // outlives the fixture and with it the probes.
    static Journal& NoJournal()
    {
        static Journal journal;
        return journal;
    }

    // The configuration texts in the system log so far.
    std::vector<std::string> Complaints() const
    {
        std::vector<std::string> complaints;
        for (const std::string& entry : m_stderr.Entries())
        {
            // The marks pick out the texts about single items, sections and steps. The reasons for
            // a failed start, such as "Configuration file ... is empty", match none of them; they
            // are checked through GetStartFailure, so those cases expect an empty list.
            for (const char* mark : {" configuration item \"", " configuration section \"", "StepDefinition::Build",
                                     "No usable section", " leave no reading "})
            {
                if (entry.find(mark) != std::string::npos)
                {
                    complaints.push_back(entry);
                    // An entry that carries two marks is still listed once.
                    break;
                }
            }
        }
        return complaints;
    }

    // Starts a system on the file as it stands and tells what became of it; texts that the readers log
    // are waited for in the system log.
    std::string Run(const std::vector<std::string>& texts, std::string& failure)
    {
        auto system = std::make_unique<SystemControl>();
        const bool settled = WaitUntil(
            [&] {
                // A start that fails ends the system by itself, so this state also counts as
                // settled; waiting for idle alone would run into the time limit.
                if (system->GetState() == POST_EXITING_STATE)
                {
                    return true;
                }
                // The thread list is complete only once system control is idle, so its state is
                // looked at before the list is.
                if (system->GetState() != IDLE_STATE)
                {
                    return false;
                }
                for (const ThreadControl* thread : system->GetThreads())
                {
                    // A thread may have ended while the system goes on: the logging thread does so
                    // when its section cannot be used.
                    if (thread->GetState() != IDLE_STATE && thread->GetState() != POST_EXITING_STATE)
                    {
                        return false;
                    }
                }
                return true;
            },
            seconds(30));
        EXPECT_TRUE(settled);
        if (system->GetState() == POST_EXITING_STATE)
        {
            // No reset is sent on this path, since the system has already ended. The reason is
            // copied out before the system is destroyed at the return.
            EXPECT_TRUE(system->Join());
            EXPECT_TRUE(system->GetThreads().empty());
            failure = system->GetStartFailure();
            return "not started";
        }
        std::string state = "started";
        // The threads are listed in the order they are made, the router at 0 and the logging
        // thread at 1.
        if (system->GetThreads()[1]->GetState() == POST_EXITING_STATE)
        {
            state += ", no logging thread";
        }
        // A wait timeout of -1 means that no start is pending. A plain "started" therefore also
        // shows that the automatic start was accepted and is waiting for its delay.
        if (system->GetWaitTimeout() == -1)
        {
            state += ", no automatic start";
        }
        {
            // This read has to come before the reset, which takes the system configuration away.
            // The object lives only in this block, so it is gone by then too.
            MeasurementControl cycle;
            if (!cycle.ReadConfiguration())
            {
                state += ", no measurement cycle";
            }
        }
        for (const std::string& text : texts)
        {
            // Texts can arrive late, so they are awaited before the reset and before the test
            // compares them. Entries of earlier cases are still in the capture, and an identical
            // text from one of them could end this wait too early; a new case needs a text of its
            // own.
            EXPECT_TRUE(m_stderr.WaitForEntry(text, seconds(30))) << text;
        }
        auto* reset = new CommandMessage;
        reset->SetCommand(RESET_SYSTEM);
        EXPECT_TRUE(MessageController::SendMessage(reset, Controller::SystemControl));
        EXPECT_TRUE(system->Join());
        EXPECT_EQ(nullptr, GetSystemConfiguration());
        return state;
    }

    // The capture file lies under the root, so m_root must be declared first: it is then built
    // before m_stderr and destroyed after it.
    SimulatedRoot m_root;
    StderrCapture m_stderr;
};
}  // namespace

TEST_F(ConfigurationFaults, EachMistakeIsNamedOnceAndEndsInTheStateOfAMissingKey)
{
    const std::string shipped = ShippedConfiguration();
    // The messages name the file by the path that Platform::Path returns, so the expected texts
    // are built from that path and not from the constant.
    const std::string file = "\"" + Platform::Path(kConfigurationFile) + "\"";
    const std::string inFile = " of " + file;
    const std::string engine = " in section \"MEASUREMENT_ENGINE_INFO\"" + inFile;
    // The log texts are compared whole, blanks included. This prefix already ends in a blank, so
    // the text of the case with too many rejects, which begins with another, has two in a row.
    const std::string cycle = "MeasurementControl::ReadConfiguration ";
    const std::string system = "SystemControl::ReadConfiguration ";
    const std::string logging = "LoggingControl::ReadLoggingConfiguration ";
    const char* const kStarted = "started";
    const char* const kNoStart = "not started";
    const std::string notWellFormed = "Configuration file " + file + " is not well formed: ";
    // Keeps the first part quarters of the text. The multiplication comes first, so the rounding
    // happens once: of 4001 characters, part 1 keeps 1000 and part 2 keeps 2000.
    auto cut = [](size_t part) { return [part](std::string& text) { text.erase(text.size() * part / 4); }; };
    const struct
    {
        const char* name;
        std::function<void(std::string&)> edit;  // null: no file at all
        // What Run returns: "not started", or "started" followed by whatever is lacking, in the
        // order logging thread, automatic start, measurement cycle.
        const char* state;
        std::vector<std::string> texts;  // the configuration texts in the system log, in order
        std::string failure;             // why the start failed (its beginning for the cut files)
    } cases[] = {
        {"as shipped", [](std::string&) {}, kStarted, {}, ""},
        {"missing file", nullptr, kNoStart, {},
         "Configuration file " + file + " cannot be read: No such file or directory"},
        {"empty", [](std::string& text) { text.clear(); }, kNoStart, {}, "Configuration file " + file + " is empty"},
        {"cut at a quarter", cut(1), kNoStart, {}, notWellFormed},
        {"cut at the half", cut(2), kNoStart, {}, notWellFormed},
        {"cut before the end", [](std::string& text) { text.erase(text.size() - 4); }, kNoStart, {}, notWellFormed},
        {"a DOCTYPE",
         [](std::string& text) {
             // Goes in after the first line, because the XML declaration has to stay at the very
             // start of the document.
             text.insert(text.find('\n') + 1, "<!DOCTYPE ROOT_ANALYZER SYSTEM \"analyzer.dtd\">\n");
         },
         kStarted, {}, ""},
        {"another root element",
         [](std::string& text) {
             // Opening and closing tags are both renamed, so the document stays well formed and
             // only the name of its root is wrong. Searching from the start again comes to an end
             // because the new name does not contain the old one.
             for (size_t at = text.find("ROOT_ANALYZER"); at != std::string::npos; at = text.find("ROOT_ANALYZER"))
             {
                 text.replace(at, 13, "ANALYZER_ROOT");
             }
         },
         kNoStart, {}, "Configuration file " + file + " has no ROOT_ANALYZER element (its root is ANALYZER_ROOT)"},
        {"no system control section", RemoveElement("<INFO_ITEM name=\"AutoStartDelay\"", "SYSTEM_CONTROL_INFO"),
         kNoStart, {}, "Configuration file " + file + " has no SYSTEM_CONTROL_INFO section"},
        {"system control key missing", Remove("<SYSTEM_CONTROL_INFO>", "AutoStartDelay"),
         "started, no automatic start",
         {system + "Missing configuration item \"AutoStartDelay\" in section \"SYSTEM_CONTROL_INFO\"" + inFile},
         ""},
        {"system control key out of range", SetValue("<SYSTEM_CONTROL_INFO>", "AutoStartDelay", "-5"),
         "started, no automatic start",
         {system + "Invalid configuration item \"AutoStartDelay\" in section \"SYSTEM_CONTROL_INFO\"" + inFile +
          ": -5 is outside 0 to 3600000"},
         ""},
        {"logging key missing", Remove("<LOGGING_INFO>", "LoggingLevel"), "started, no logging thread",
         {logging + "Missing configuration item \"LoggingLevel\" in section \"LOGGING_INFO\"" + inFile}, ""},
        {"empty data directory", SetValue("<LOGGING_INFO>", "LogDataFilePath", ""), "started, no logging thread",
         {logging + "Invalid configuration item \"LogDataFilePath\" in section \"LOGGING_INFO\"" + inFile +
          ": the directory is empty"},
         ""},
        {"no logging section", RemoveElement("<INFO_ITEM name=\"LoggingLevel\"", "LOGGING_INFO"),
         "started, no logging thread",
         {logging + "Missing configuration section \"LOGGING_INFO\" in " + file},
         ""},
        {"engine key missing", Remove("<MEASUREMENT_ENGINE_INFO>", "LEDSettleTime"), "started, no measurement cycle",
         {cycle + "Missing configuration item \"LEDSettleTime\"" + engine}, ""},
        {"cell constant abc", SetValue("<MEASUREMENT_ENGINE_INFO>", "ColorimeterCellConstant", "abc"),
         "started, no measurement cycle",
         {cycle + "Invalid configuration item \"ColorimeterCellConstant\"" + engine +
          ": \"abc\" is not a finite number"},
         ""},
        {"detector level nan", SetValue("<MEASUREMENT_ENGINE_INFO>", "DetectorOutputLevel", "nan"),
         "started, no measurement cycle",
         {cycle + "Invalid configuration item \"DetectorOutputLevel\"" + engine + ": \"nan\" is not a finite number"},
         ""},
        {"prime for 50 days", SetValue("<MEASUREMENT_ENGINE_INFO>", "PrimeCycleCount", "99999999999"),
         "started, no measurement cycle",
         {cycle + "Invalid configuration item \"PrimeCycleCount\"" + engine + ": 99999999999 is outside 0 to 1000"},
         ""},
        // The PWM chip has channels 0 to 3.
        {"emitter channel 4", SetValue("<MEASUREMENT_ENGINE_INFO>", "EmitterChannel", "4"),
         "started, no measurement cycle",
         {cycle + "Invalid configuration item \"EmitterChannel\"" + engine + ": 4 is outside 0 to 3"}, ""},
        {"emitter channel 5", SetValue("<MEASUREMENT_ENGINE_INFO>", "EmitterChannel", "5"),
         "started, no measurement cycle",
         {cycle + "Invalid configuration item \"EmitterChannel\"" + engine + ": 5 is outside 0 to 3"}, ""},
        {"emitter channel -1", SetValue("<MEASUREMENT_ENGINE_INFO>", "EmitterChannel", "-1"),
         "started, no measurement cycle",
         {cycle + "Invalid configuration item \"EmitterChannel\"" + engine + ": -1 is outside 0 to 3"}, ""},
        // The other channels drive the pump, the stir bar and the valve.
        {"emitter on the pump's channel", SetValue("<MEASUREMENT_ENGINE_INFO>", "EmitterChannel", "1"),
         "started, no measurement cycle",
         {cycle + "Invalid configuration item \"EmitterChannel\"" + engine + ": 1 is the PWM channel of the "
                  "reagent pump"},
         ""},
        {"emitter on the valve's channel", SetValue("<MEASUREMENT_ENGINE_INFO>", "EmitterChannel", "3"),
         "started, no measurement cycle",
         {cycle + "Invalid configuration item \"EmitterChannel\"" + engine + ": 3 is the PWM channel of the "
                  "sample valve"},
         ""},
        {"negative reject number", SetValue("<MEASUREMENT_ENGINE_INFO>", "DarkLowRejectNum", "-1"),
         "started, no measurement cycle",
         {cycle + "Invalid configuration item \"DarkLowRejectNum\"" + engine + ": -1 is outside 0 to 1000"}, ""},
        {"more rejects than readings", SetValue("<MEASUREMENT_ENGINE_INFO>", "SampleHighRejectNum", "1000"),
         "started, no measurement cycle",
         {cycle + " SampleHighRejectNum 1000 and SampleLowRejectNum 2 leave no reading of step 16 "
                  "\"SampleOpticalMeasurement\", which takes at most 20 in 5000 ms, in " +
          file},
         ""},
        {"step key missing", Remove(StepAnchor("Mixing"), "Motor Speed"), "started, no measurement cycle",
         {"MeasurementStep::ReadItems Missing configuration item \"Motor Speed\" in MEASUREMENT_STEP \"Mixing\"" +
          inFile},
         ""},
        {"step held 25 days", SetValue(StepAnchor("LEDAdjustment"), "Duration", "99999999999"),
         "started, no measurement cycle",
         {"MeasurementStep::ReadItems Invalid configuration item \"Duration\" in MEASUREMENT_STEP \"LEDAdjustment\"" +
          inFile + ": 99999999999 is outside 0 to 3600000"},
         ""},
        {"step missing", RemoveElement(StepAnchor("SettlingTime"), "MEASUREMENT_STEP"),
         "started, no measurement cycle",
         {"StepDefinition::Build  Step 5 \"SettlingTime\" has no MEASUREMENT_STEP in " + file}, ""},
        {"step misspelled", SetValue(StepAnchor("SettlingTime"), "Step", "Settlingtime"),
         "started, no measurement cycle",
         {"StepDefinition::Build  Step 5 \"SettlingTime\" has no MEASUREMENT_STEP in " + file +
          "; MEASUREMENT_STEP names that match no step: \"Settlingtime\""},
         ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The file of the case before must go, or "missing file" would start on it.
        std::remove((m_root / kConfigurationFile).c_str());
        if (c.edit)
        {
            std::string text = shipped;
            // The automatic start stays out of the way: its first command would come an hour later.
            SetValue("<SYSTEM_CONTROL_INFO>", "AutoStartDelay", "3600000")(text);
            // The case's own edit comes last. In the other order the hour would overwrite the -5
            // of "out of range", and SetValue would find no item in a text that was emptied or had
            // lost the key.
            c.edit(text);
            TempRoot::WriteText(m_root / kConfigurationFile, text);
        }
        const size_t before = Complaints().size();
        std::string failure;
        EXPECT_EQ(c.state, Run(c.texts, failure));
        // Offset 0 means that the failure begins with the expected text, which leaves room for the
        // details that follow "is not well formed: ". An empty expectation is found at 0 in every
        // string, hence the separate check below.
        EXPECT_EQ(0U, failure.find(c.failure)) << failure;
        if (c.failure.empty())
        {
            EXPECT_EQ("", failure);
        }
        const std::vector<std::string> all = Complaints();
        // Only the entries added by this run are compared, as a whole list: with 2 complaints
        // before and one expected text, the slice from index 2 on must hold just that text. A
        // mistake reported twice, a further complaint or another order fails the case.
        EXPECT_EQ(c.texts, std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()));
    }
}
