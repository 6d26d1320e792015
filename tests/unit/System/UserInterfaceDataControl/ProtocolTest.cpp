/*
 * Checks how instrument values become one text for the user interface and how texts are taken
 * apart again. Setters fill the elements that InitializeElements prepares; BuildMessageString
 * joins the set ones as name~value pairs with semicolons, ends them with a backtick and unsets
 * them. The last two tests capture stderr between SystemLog::Open and Close, cut it into lines and
 * check whose name stands in front, since syslog has one identity for the whole process.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Frameworks/Utilities/SystemLog.h"
#include "System/Probes.h"
#include "System/UserInterfaceDataControl/CommunicationProtocol.h"
#include "System/UserInterfaceDataControl/UtilityFunctions.h"
#include "support/TempRoot.h"

namespace
{
const std::string kVersion = "0.2.1.19";

// The lines written to stderr while the capture lived.
std::vector<std::string> Lines(const StderrCapture& capture)
{
    std::vector<std::string> lines;
    const std::string text = capture.Text();
    size_t start = 0;
    // Each pass cuts at a line feed, so text after the last one, an unfinished line, is left out.
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start))
    {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The prefix syslog puts before a message when it shows the process ID, such as "Veradune[1234]:
// "; getpid() ties it to this process.
std::string Identity(const std::string& name)
{
    return name + "[" + std::to_string(getpid()) + "]: ";
}

TEST(CommunicationProtocol, ChlorineIsShownInItsRangeWithTwoDecimals)
{
    // The limits apply to the raw value, before rounding: 0.999 is below 1 and shows as 1.00,
    // while 1.0 itself gives +.++; 0.004 is above 0 and shows as 0.00, while 0 gives dashes.
    const struct
    {
        float value;
        const char* shown;
    } cases[] = {
        {0.0f, "-.--"},  {-1.5f, "-.--"}, {1.0f, "+.++"},     {250.0f, "+.++"},
        {0.004f, "0.00"}, {0.995f, "1.00"}, {0.516212f, "0.52"}, {0.999f, "1.00"},
    };
    for (const auto& c : cases)
    {
        CommunicationProtocol protocol;
        protocol.InitializeElements();
        protocol.SetChlorine(c.value);
        EXPECT_EQ("ChlorineValue~" + std::string(c.shown) + "`", protocol.BuildMessageString()) << c.value;
    }
}

TEST(CommunicationProtocol, DatesAreLocalTimeEndingInALineFeedAlsoAfter2038)
{
    // The unit tests run with TZ=UTC.
    const struct
    {
        // Sixty-four bits, because the last case, 2209075199, lies beyond 2147483647, where a
        // signed 32-bit count ends.
        int64_t seconds;
        const char* shown;
    } cases[] = {
        {0, "@Thursday January 01,12:00:00 am\n"},
        {1700000000, "@Tuesday November 14,10:13:20 pm\n"},
        {1781744405, "@Thursday June 18,01:00:05 am\n"},
        {2209075199, "@Sunday January 01,11:59:59 pm\n"},
    };
    for (const auto& c : cases)
    {
        CommunicationProtocol protocol;
        protocol.InitializeElements();
        protocol.SetDate(c.seconds);
        EXPECT_EQ("DateValue~" + std::string(c.shown) + "`", protocol.BuildMessageString()) << c.seconds;
    }
}

TEST(CommunicationProtocol, PairsGoInTheirFixedOrderWhateverTheOrderOfTheSetters)
{
    using Setter = void (*)(CommunicationProtocol&);
    const Setter status = [](CommunicationProtocol& p) { p.SetStatus("Executing Mixing Step"); };
    const Setter version = [](CommunicationProtocol& p) { p.SetVersion(kVersion); };
    const Setter chlorine = [](CommunicationProtocol& p) { p.SetChlorine(0.5f); };
    const Setter date = [](CommunicationProtocol& p) { p.SetDate(0); };
    const Setter command = [](CommunicationProtocol& p) { p.SetCommand(-2); };
    const struct
    {
        std::vector<Setter> setters;
        std::string text;
    } cases[] = {
        {{status, version}, "InstrumentStatus~Executing Mixing Step;SoftwareVersion~0.2.1.19`"},
        {{version, status}, "InstrumentStatus~Executing Mixing Step;SoftwareVersion~0.2.1.19`"},
        {{date, chlorine}, "ChlorineValue~0.50;DateValue~@Thursday January 01,12:00:00 am\n`"},
        {{command}, "CMD~-2`"},
        {{command, version, date, status, chlorine},
         "ChlorineValue~0.50;DateValue~@Thursday January 01,12:00:00 am\n;InstrumentStatus~Executing Mixing Step;"
         "SoftwareVersion~0.2.1.19;CMD~-2`"},
        {{}, ""},
    };
    for (const auto& c : cases)
    {
        CommunicationProtocol protocol;
        protocol.InitializeElements();
        // With an empty list nothing is set, and the build gives an empty text without even the
        // closing backtick.
        for (const Setter set : c.setters)
        {
            set(protocol);
        }
        EXPECT_EQ(c.text, protocol.BuildMessageString());
        // Every value is unset by the build.
        EXPECT_EQ("", protocol.BuildMessageString());
    }
}

TEST(CommunicationProtocol, TextsGoOutUnescapedAndTheLastSetValueCounts)
{
    CommunicationProtocol protocol;
    protocol.InitializeElements();
    protocol.SetStatus("first");
    protocol.SetStatus("a~b;c`d");
    protocol.SetCommand(1);
    protocol.SetCommand(-1);
    EXPECT_EQ("InstrumentStatus~a~b;c`d;CMD~-1`", protocol.BuildMessageString());
    // An empty text still counts as set: the pair goes out with nothing after its ~, whereas an
    // element that was not set is left out.
    protocol.SetStatus("");
    EXPECT_EQ("InstrumentStatus~`", protocol.BuildMessageString());
}

TEST(CommunicationProtocol, ACommandTextGivesItsCodeAndTheTextUpToASecondSeparator)
{
    // The code may be hexadecimal (0x10 gives 16) and have blanks around it; text without a number
    // gives 0, and 99999999999 stops at the largest int. The argument starts after the first ~,
    // keeps its blanks and ends before the next, so 1~x2~y gives x2.
    const struct
    {
        const char* text;
        int code;
        const char* argument;
    } cases[] = {
        {"2", 2, ""},          {"0x10", 16, ""},         {"abc", 0, ""},     {"7~abc~def", 7, "abc"},
        {"4~", 4, ""},         {" 3 ", 3, ""},           {"", 0, ""},        {"NULL", 0, ""},
        {"~x", 0, "x"},        {"8~ okay ", 8, " okay "}, {"-2~y", -2, "y"}, {"1~x2~y", 1, "x2"},
        {"99999999999", 2147483647, ""},
    };
    for (const auto& c : cases)
    {
        CommunicationProtocol protocol;
        protocol.InitializeElements();
        const std::pair<int, StdString> parsed = protocol.ParseCommandString(c.text);
        EXPECT_EQ(c.code, parsed.first) << '"' << c.text << '"';
        EXPECT_EQ(c.argument, parsed.second) << '"' << c.text << '"';
    }
}

TEST(CommunicationProtocol, ABuiltTextParsesBackIntoItsPairs)
{
    CommunicationProtocol protocol;
    protocol.InitializeElements();
    protocol.SetStatus("Idle");
    protocol.SetVersion(kVersion);
    // The closing backtick leaves an empty pair behind the real ones, so two sent pairs parse into
    // three.
    const std::vector<CommunicationProtocol::Pair> expected = {
        {"InstrumentStatus", "Idle"}, {"SoftwareVersion", kVersion}, {"", ""}};
    EXPECT_EQ(expected, protocol.ParseMessageString(protocol.BuildMessageString()));
    EXPECT_EQ("3~reset\n", protocol.FormatCommandString(3, "reset"));
}

#if ANALYZER_SIMULATION
// An undefined name counts as 0 in #if, so a build without ANALYZER_SIMULATION takes the other
// branch.
constexpr bool kReportsOnStderr = true;
#else
// The board's reports go to syslog and its console only; the analyzer's own entries still show on stderr.
constexpr bool kReportsOnStderr = false;
#endif

// Reports of a null element go to syslog under the source file's name; the analyzer's own entries keep
// their identity afterwards (LOG_PERROR shows them on stderr, and the reports where they have it).
TEST(GuiProtocolReports, ANullElementIsReportedAndTheAnalyzersEntriesKeepTheirIdentity)
{
    TempRoot root;
    std::vector<std::string> lines;
    {
        StderrCapture capture(root / "/stderr");
        SystemLog::Open();
        SystemLog::Write(5, "before the report");
        // Without InitializeElements the status element is null, so the set value is lost and the
        // build is empty. Setting and building together give a single report, which the line count
        // below relies on.
        CommunicationProtocol uninitialized;
        uninitialized.SetStatus("lost");
        EXPECT_EQ("", uninitialized.BuildMessageString());
        SystemLog::Write(5, "after the report");
        SystemLog::Close();
        lines = Lines(capture);
    }
    const std::string file = "MeasurementSystem/System/UserInterfaceDataControl/StatusString.cpp";
    ASSERT_EQ(kReportsOnStderr ? 3u : 2u, lines.size());
    EXPECT_EQ(Identity("Veradune") + "before the report", lines.front());
    if (kReportsOnStderr)
    {
        EXPECT_EQ(0u, lines[1].find(Identity(file))) << lines[1];
        EXPECT_NE(std::string::npos, lines[1].find(" had a null pointer sent to it  in file " + file)) << lines[1];
    }
    EXPECT_EQ(Identity("Veradune") + "after the report", lines.back());
}

TEST(GuiProtocolReports, ReportsFromAnotherThreadNeverLendTheirIdentity)
{
    constexpr int kEntries = 300;
    TempRoot root;
    std::vector<std::string> lines;
    {
        StderrCapture capture(root / "/stderr");
        SystemLog::Open();
        std::thread reporter([] {
            for (int i = 0; i < kEntries; ++i)
            {
                UtilityFunctions::WriteToSyslog("CommunicationProtocol", "report " + std::to_string(i));
            }
        });
        for (int i = 0; i < kEntries; ++i)
        {
            SystemLog::Write(5, "entry " + std::to_string(i));
        }
        // Joined before Close and before the text is read, so that all 300 reports have been
        // written by then.
        reporter.join();
        SystemLog::Close();
        lines = Lines(capture);
    }
    int entries = 0;
    int reports = 0;
    for (const std::string& line : lines)
    {
        // Lines are sorted by message, not by name. An entry sent under the reporter's name, as in
        // CommunicationProtocol[1234]: entry 17, still counts as an entry and then fails the
        // identity check.
        const bool entry = line.find("]: entry ") != std::string::npos;
        entries += entry ? 1 : 0;
        reports += entry ? 0 : 1;
        EXPECT_EQ(0u, line.find(Identity(entry ? "Veradune" : "CommunicationProtocol"))) << line;
    }
    // The totals catch what the loop can't see: a lost entry lowers the first count, and a missing
    // or unexpected report changes the second.
    EXPECT_EQ(kEntries, entries);
    EXPECT_EQ(kReportsOnStderr ? kEntries : 0, reports);
}
}  // namespace
