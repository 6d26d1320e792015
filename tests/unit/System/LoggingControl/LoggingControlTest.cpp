/*
 * Runs a real LoggingControl thread behind a message router on a simulated root directory and
 * checks what it leaves in the captured stderr, in the data files under /mnt/data and in the mount
 * table. A test brings the system up with a logging section, sends texts and data messages, then
 * sends a marker and waits for it, because the thread works on its own and results are complete
 * only after that. Expected rows are taken from a message before it is sent, since it is no longer
 * the test's afterwards. The logging level is shared by the whole process, so the fixture sets it
 * again after each test.
 */
#include <gtest/gtest.h>
#include <syslog.h>
#include <unistd.h>

#include <ctime>
#include <memory>
#include <regex>

#include "Frameworks/Configuration/SystemConfigurationFile.h"
#include "Frameworks/Messaging/LogInfoMessage.h"
#include "Frameworks/Messaging/MeasurementMessage.h"
#include "Frameworks/Messaging/MeasurementStatusMessage.h"
#include "Frameworks/Messaging/MeasurementStepDataMessage.h"
#include "Frameworks/Messaging/MessageController.h"
#include "Platform/Platform.h"
#include "System/LoggingControl/LoggingControl.h"
#include "System/Probes.h"
#include "System/SystemConfigurationText.h"
#include "System/SystemControl/SystemConfiguration.h"
#include "support/LogCapture.h"
#include "support/RouterHarness.h"
#include "support/SmallTmpfs.h"
#include "support/SimulatedRoot.h"
#include "support/TempRoot.h"
#include "support/WaitUntil.h"

namespace
{
using std::chrono::seconds;

const char* const kConfigurationPath = "/usr/share/vetra/bin/configuration/analyzer.conf.xml";

// Gives the date that starts a data file's name, in the zone in force at the call. localtime_r
// need not read TZ again by itself, so a test that changes TZ must call tzset first. The text
// takes 10 characters and the terminator, which fits in 16.
std::string LocalDate()
{
    const time_t now = std::time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// The index makes rows tell apart: index 2 gives chlorine 2.5, index 3 gives 3.75. The tests send
// the message and do not delete it themselves.
MeasurementMessage* Measurement(int index)
{
    MeasurementResults results;
    results.SetIndex(index);
    results.SetChlorine(1.25 * index);
    results.SetAbsorbance(0.5);
    auto* message = new MeasurementMessage;
    message->SetMeasurementResults(results);
    return message;
}

MeasurementStatusMessage* Status(const std::string& text)
{
    MeasurementStatusInfo info;
    info.SetText(text);
    auto* message = new MeasurementStatusMessage;
    message->SetMeasurementStatusInfo(info);
    return message;
}

// Each reading becomes one CSV row, so Step(3) adds three lines to the step file. The values count
// up from 1000, which makes the rows of one message differ.
MeasurementStepDataMessage* Step(int readings)
{
    StepResults results;
    results.GetStep().SetStepIndex(3);
    for (int n = 0; n < readings; ++n)
    {
        DetectorInformation reading;
        reading.SetValue(1000.0 + n);
        results.GetReadings().push_back(reading);
    }
    auto* message = new MeasurementStepDataMessage;
    message->SetStepResults(&results);
    return message;
}

class LoggingControlTest : public ::testing::Test
{
protected:
    LoggingControlTest() : m_stderr(m_root / "/stderr.txt") { InsertCard(); }
    ~LoggingControlTest() override
    {
        // The thread has to be gone before the members it works on, the simulated root and the
        // captured stderr, are destroyed after this body.
        BringDown();
        // A level read from one test's configuration would otherwise still filter the texts of the
        // next test.
        SetLoggingLevel(RUMOR_LOG_LEVEL);
    }

    // A card is present when both the device and its partition exist; empty files are enough for
    // the simulated root. Calling this again after PullCard puts the card back.
    void InsertCard()
    {
        TempRoot::WriteText(m_root / "/dev/mmcblk0", "");
        TempRoot::WriteText(m_root / "/dev/mmcblk0p1", "");
    }
    void PullCard()
    {
        // The partition goes before its device, so the thread, which may look at this moment, does
        // not see a partition without a device.
        std::remove((m_root / "/dev/mmcblk0p1").c_str());
        std::remove((m_root / "/dev/mmcblk0").c_str());
    }

    // A system of the router, the logging thread and two senders, with this logging section; true when
    // the logging thread has started writing (not waited for unless waitUntilReady).
    bool BringUp(const std::string& loggingSection, bool waitUntilReady = true)
    {
        TempRoot::WriteText(m_root / kConfigurationPath, ConfigurationText(loggingSection));
        auto* file = new SystemConfigurationFile;
        // EXPECT is used here because ASSERT returns without a value and cannot stand in a
        // function that returns bool.
        EXPECT_TRUE(file->LoadFile(Platform::Path(kConfigurationPath)));
        // The configuration must be in place before the logging thread is adopted below, as the
        // thread reads its section while it starts.
        SetSystemConfiguration(file);
        EXPECT_TRUE(file->GetXML());

        m_harness = std::make_unique<RouterHarness>();
        // These are the two controllers in whose names the tests log texts and send data.
        for (const char* sender : {"DeviceMonitor", "MeasurementEngine"})
        {
            m_harness->RegisterForAllCommands(m_harness->AddProbe(sender));
        }
        // The harness holds the thread and m_logger only points to it, so the pointer is good
        // until BringDown resets the harness.
        m_logger = &m_harness->Adopt(new LoggingControl);
        // With waitUntilReady false no marker is sent and the result is true at once. Tests whose
        // thread ends during start-up need this, since Marker would wait its full time for an
        // entry that cannot come.
        return !waitUntilReady || Marker();
    }

    // Takes the system down the way a reset does.
    void BringDown()
    {
        // The threads end before the configuration is taken away, so none of them can still be
        // reading it. A second call finds an empty pointer and does no harm, which lets a test
        // call this itself before the destructor does.
        m_harness.reset();
        m_logger = nullptr;
        SetSystemConfiguration(nullptr);
    }

    // Logs a marker and waits until the logging thread has written it: everything sent before it has
    // been handled. The router holds texts that reach it before the logging thread has registered until
    // the next text after that; a nudge now and then is that text.
    bool Marker()
    {
        // The capture keeps entries from earlier in the test, also across a restart, so a repeated
        // text would be found at once and prove nothing. The number keeps growing for that reason.
        // The emergency level gets the marker past whatever level is configured.
        const std::string marker = "marker " + std::to_string(++m_markers);
        MessageController::LogMessage(marker, EMERGENCY_LOG_LEVEL, Controller::DeviceMonitor);
        // 300 waits of 100 ms give the thread about 30 seconds before the marker counts as lost.
        for (int nudge = 0; nudge < 300; ++nudge)
        {
            if (m_stderr.WaitForEntry(marker, std::chrono::milliseconds(100)))
            {
                return true;
            }
            MessageController::LogMessage("nudge", EMERGENCY_LOG_LEVEL, Controller::DeviceMonitor);
        }
        return false;
    }

    // The function returns void because ASSERT_TRUE needs that. A failure ends only this function,
    // not the calling test, which then fails on its next check. The message must not be used after
    // the call.
    static void SendData(DataMessage* message)
    {
        ASSERT_TRUE(MessageController::SendMessage(message, Controller::MeasurementEngine));
    }

    std::string MountTable() const { return TempRoot::ReadText(m_root / "/etc/mtab"); }

    // The name is the date, an underscore and the configured file name. The default date is worked
    // out anew at each call, so it follows a changed zone; a test that wrote under another date
    // passes that date.
    std::string DataFile(const std::string& name, const std::string& date = LocalDate()) const
    {
        return TempRoot::ReadText(m_root / ("/mnt/data/" + date + "_" + name));
    }
    bool DataFileExists(const std::string& name) const
    {
        return TempRoot::Exists(m_root / ("/mnt/data/" + LocalDate() + "_" + name));
    }

    // Declared before m_stderr because the capture's path is built from it; members are set up in
    // this order and destroyed in reverse.
    SimulatedRoot m_root;
    StderrCapture m_stderr;
    std::unique_ptr<RouterHarness> m_harness;
    LoggingControl* m_logger = nullptr;
    int m_markers = 0;
};

// An entry counts only when it equals the text in full, so a longer entry that contains the text
// is not counted.
int Occurrences(const std::vector<std::string>& entries, const std::string& entry)
{
    return static_cast<int>(std::count(entries.begin(), entries.end(), entry));
}
}  // namespace

TEST_F(LoggingControlTest, EachEntryIsTheTimeAndTheTextAsItStands)
{
    ASSERT_TRUE(BringUp(LoggingSection()));
    // The text holds printf conversions, so it would come out changed if it were ever used as a
    // format string.
    const std::string text = "100% of %d and %s, as sent";
    MessageController::LogMessage(text, ERROR_LOG_LEVEL, Controller::DeviceMonitor);
    ASSERT_TRUE(m_stderr.WaitForEntry(text, seconds(30)));

    // The pattern asks for the process number, a UTC time with nine decimals and the line end
    // right after the text. It is searched for rather than matched, as the capture also holds the
    // start-up marker.
    const std::regex line("Veradune\\[" + std::to_string(getpid()) +
                          "\\]: UTC \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{9} :: 100% of %d and %s, as sent\n");
    EXPECT_TRUE(std::regex_search(m_stderr.Text(), line)) << m_stderr.Text();
}

// A name in other letter case, with a trailing space or unknown leaves the level as it was. NOTICE
// is set before each start and is no valid case's result, so an unchanged level can be told from
// one that was set.
TEST_F(LoggingControlTest, TheLevelIsSetOnlyByAnExactName)
{
    const struct
    {
        const char* name;
        LogLevel level;
    } cases[] = {
        {"ERROR_LOG_LEVEL", ERROR_LOG_LEVEL},   {"DEBUG_LOG_LEVEL", DEBUG_LOG_LEVEL},
        {"RUMOR_LOG_LEVEL", RUMOR_LOG_LEVEL},   {"EMERGENCY_LOG_LEVEL", EMERGENCY_LOG_LEVEL},
        {"debug_log_level", NOTICE_LOG_LEVEL},  {"DEBUG_LOG_LEVEL ", NOTICE_LOG_LEVEL},
        {"LOUD", NOTICE_LOG_LEVEL},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // What an earlier start of the system left.
        SetLoggingLevel(NOTICE_LOG_LEVEL);
        // BringUp returns after the marker is written, so the level has been read from the
        // configuration by the time it is compared.
        ASSERT_TRUE(BringUp(LoggingSection({{"LoggingLevel", c.name}})));
        EXPECT_EQ(c.level, GetLoggingLevel());
        BringDown();
    }
}

TEST_F(LoggingControlTest, TextsAboveTheLevelAreDroppedBySenders)
{
    ASSERT_TRUE(BringUp(LoggingSection({{"LoggingLevel", "WARNING_LOG_LEVEL"}})));
    MessageController::LogMessage("a notice", NOTICE_LOG_LEVEL, Controller::DeviceMonitor);
    MessageController::LogMessage("a warning", WARNING_LOG_LEVEL, Controller::DeviceMonitor);
    // The marker is sent last by the same sender. Once it is written, a notice that had got
    // through would be in the capture too, so its absence can be trusted.
    ASSERT_TRUE(Marker());
    const std::vector<std::string> entries = m_stderr.Entries();
    EXPECT_EQ(0, Occurrences(entries, "a notice"));
    EXPECT_EQ(1, Occurrences(entries, "a warning"));
}

// From EMERGENCY to DEBUG a level and its syslog priority are the same number, 0 to 7. RUMOR lies
// outside that range and has no syslog priority of its own, so it shares LOG_DEBUG.
TEST_F(LoggingControlTest, RumorIsWrittenAtTheDebugPriority)
{
    for (int level = EMERGENCY_LOG_LEVEL; level <= DEBUG_LOG_LEVEL; ++level)
    {
        EXPECT_EQ(level, LoggingControl::SyslogPriority(level));
    }
    EXPECT_EQ(LOG_EMERG, LoggingControl::SyslogPriority(EMERGENCY_LOG_LEVEL));
    EXPECT_EQ(LOG_DEBUG, LoggingControl::SyslogPriority(DEBUG_LOG_LEVEL));
    EXPECT_EQ(LOG_DEBUG, LoggingControl::SyslogPriority(RUMOR_LOG_LEVEL));
}

TEST_F(LoggingControlTest, ARecordOfNoLevelIsReportedWithItsSender)
{
    ASSERT_TRUE(BringUp(LoggingSection()));
    // The record is built by hand and sent as a plain message, which lets a level of -2 reach the
    // logging thread. The thread then writes a report naming the sender in place of the text.
    auto* record = new LogInfoMessage;
    record->SetLogInfo("never written", -2);
    ASSERT_TRUE(MessageController::SendMessage(record, Controller::DeviceMonitor));
    ASSERT_TRUE(m_stderr.WaitForEntry("Invalid Log Message Type from - DeviceMonitor", seconds(30)));
    EXPECT_EQ(0, Occurrences(m_stderr.Entries(), "never written"));
}

TEST_F(LoggingControlTest, DataFilesGetOneHeaderAndTheirRows)
{
    ASSERT_TRUE(BringUp(LoggingSection({{"LoggingLevel", "ERROR_LOG_LEVEL"}})));
    MeasurementMessage* first = Measurement(1);
    MeasurementMessage* second = Measurement(2);
    MeasurementStepDataMessage* step = Step(3);
    MeasurementStatusMessage* status = Status(" Priming , started ");
    // Joined before sending, and in sending order: one header, then the rows of both measurements,
    // although step and status messages are sent between them.
    const std::string measurements = first->GetCSVHeader() + first->GetCSVRow() + second->GetCSVRow();
    const std::string steps = step->GetCSVHeader() + step->GetCSVRows();
    const std::string statuses = status->GetCSVHeader() + status->GetCSVRow();
    // The expected texts come from the messages themselves, so an empty header or missing rows
    // would still compare equal. This check and the next pin them to known content; rfind with
    // position 0 is zero only when the text starts with the header.
    ASSERT_EQ(0u, measurements.rfind("Text Date / Time,Xcel Time,Absorbance,Chlorine,", 0));
    ASSERT_EQ(4, std::count(steps.begin(), steps.end(), '\n'));  // the header and a row per reading

    SendData(first);
    SendData(step);
    SendData(status);
    SendData(second);
    ASSERT_TRUE(Marker());

    EXPECT_EQ(measurements, DataFile("measurement.csv"));
    EXPECT_EQ(steps, DataFile("measurementstep.csv"));
    EXPECT_EQ(statuses, DataFile("status.csv"));
    // A status text goes to the system log too, although the level holds back debug texts.
    EXPECT_EQ(1, Occurrences(m_stderr.Entries(), " Priming , started "));
    EXPECT_NE(std::string::npos, MountTable().find("/dev/mmcblk0p1 /mnt/data vfat"));

    // A restart on the same day appends to the same files, without a second header.
    BringDown();
    // The card is unmounted when the thread ends, and the next start has to mount it again before
    // it can append.
    EXPECT_EQ(std::string::npos, MountTable().find("/mnt/data"));
    ASSERT_TRUE(BringUp(LoggingSection({{"LoggingLevel", "ERROR_LOG_LEVEL"}})));
    MeasurementMessage* third = Measurement(3);
    const std::string third_row = third->GetCSVRow();
    SendData(third);
    ASSERT_TRUE(Marker());
    EXPECT_EQ(measurements + third_row, DataFile("measurement.csv"));
}

TEST_F(LoggingControlTest, EachKindFollowsItsSwitchAndFormat)
{
    LogCapture log;
    // Three ways of writing nothing. BINARY for measurements is refused with one text from the
    // writing method and one from its caller, XML for step data passes without a text, and status
    // data is switched off.
    ASSERT_TRUE(BringUp(LoggingSection({{"LogMeasurementDataFileFormat", "BINARY"},
                                        {"LogMeasurementStepDataFileFormat", "XML"},
                                        {"LogStatusData", "false"}})));
    SendData(Measurement(1));
    SendData(Step(2));
    SendData(Status("not written"));
    ASSERT_TRUE(Marker());

    EXPECT_FALSE(DataFileExists("measurement.csv"));
    EXPECT_FALSE(DataFileExists("measurementstep.csv"));
    EXPECT_FALSE(DataFileExists("status.csv"));
    EXPECT_EQ(1, log.Count("LoggingControl::WriteMeasurementData :: Invalid Measurement Data Log format NO data will "
                           "be logged"));
    EXPECT_EQ(1, log.Count("LoggingControl::ProcessDataMessage :: Problem writting measurement data to file"));
    // No step data text appears at all, so the two texts above belong to the measurement alone.
    EXPECT_EQ(0, log.CountContaining("WriteStepData"));
    EXPECT_EQ(0, log.CountContaining("step data"));
    EXPECT_EQ(0, log.CountContaining("status data"));
}

TEST_F(LoggingControlTest, AnUnknownFormatNameKeepsWritingCsv)
{
    // The capture has to exist before BringUp, since the complaint is logged while the thread
    // reads its configuration.
    LogCapture log;
    ASSERT_TRUE(BringUp(LoggingSection({{"LogStatusDataFileFormat", "csv"}})));
    // Format names are compared with their letter case, so \"csv\" is unknown even though the
    // format kept is CSV.
    EXPECT_EQ(1, log.Count("LoggingControl::ReadLoggingConfiguration  Unknown data file format \"csv\" of "
                           "LogStatusDataFileFormat, keeping CSV"));
    MeasurementStatusMessage* status = Status("kept");
    const std::string expected = status->GetCSVHeader() + status->GetCSVRow();
    SendData(status);
    ASSERT_TRUE(Marker());
    EXPECT_EQ(expected, DataFile("status.csv"));
}

TEST_F(LoggingControlTest, APulledCardLosesItsRowsUntilItIsBack)
{
    LogCapture log;
    ASSERT_TRUE(BringUp(LoggingSection()));
    MeasurementMessage* first = Measurement(1);
    MeasurementMessage* third = Measurement(3);
    // The second measurement is left out on purpose: its row is lost and not written later. There
    // is one header, because the file of the first measurement is still there when the card comes
    // back.
    const std::string expected = first->GetCSVHeader() + first->GetCSVRow() + third->GetCSVRow();
    SendData(first);
    ASSERT_TRUE(Marker());

    PullCard();
    SendData(Measurement(2));
    ASSERT_TRUE(Marker());
    EXPECT_EQ(1, log.Count("LoggingControl::ProcessDataMessage :: Problem writting measurement data to file"));
    // The failed write also gives up the mount, so the returned card can be mounted afresh.
    EXPECT_EQ(std::string::npos, MountTable().find("/mnt/data"));

    InsertCard();
    SendData(third);
    ASSERT_TRUE(Marker());
    EXPECT_EQ(expected, DataFile("measurement.csv"));
    // Still 1, so the third measurement was written at the first try after the card returned.
    EXPECT_EQ(1, log.Count("LoggingControl::ProcessDataMessage :: Problem writting measurement data to file"));
}

TEST_F(LoggingControlTest, AFullCardLosesWholeRowsOnlyAndSaysSo)
{
    // The card has 4 x 4096 = 16384 bytes. A tmpfs gives out room in whole pages, so on a full
    // card a file can still grow to the end of the page it has, while a new file gets nothing. It
    // is mounted before BringUp so that the thread writes to it from the start.
    SmallTmpfs card(m_root / "/mnt/data", 4 * 4096);
    if (!card.IsMounted())
    {
        // Mounting needs rights that not every machine gives the tests; the skip also leaves the
        // test at this point.
        GTEST_SKIP() << card.Error();
    }
    LogCapture log;
    ASSERT_TRUE(BringUp(LoggingSection({{"LoggingLevel", "ERROR_LOG_LEVEL"}})));
    // The step and status files hold rows when the card fills up; the measurement file starts on a full card.
    SendData(Step(3));
    SendData(Status("before"));
    ASSERT_TRUE(Marker());
    ASSERT_TRUE(card.Fill());
    const int rounds = 60;  // each file runs out of room well before
    for (int n = 1; n <= rounds; ++n)
    {
        SendData(Measurement(n));
        SendData(Step(3));
        SendData(Status("full " + std::to_string(n)));
    }
    ASSERT_TRUE(Marker());
    card.Free();
    // One more round with room again shows that writing resumes and that no remains of a failed
    // row stand in front of the new ones.
    SendData(Measurement(rounds + 1));
    SendData(Step(3));
    SendData(Status("after"));
    ASSERT_TRUE(Marker());

    // Only a lower limit, as the number of tries at the header depends on how long the card stays
    // full for this file.
    EXPECT_GE(log.Count("LoggingControl::WriteMeasurementData :: Problem writing column information data to CSV file"),
              1);
    // The counts of messages sent are 60 + 1 = 61 for measurements and 60 + 2 = 62 for steps and
    // statuses, which also had one before the card was filled.
    const struct
    {
        const char* name;
        std::string header;
        int messages;
        int rowsPerMessage;
        const char* rowFailed;
        const char* messageLost;
    } files[] = {
        {"measurement.csv", MeasurementMessage().GetCSVHeader(), rounds + 1, 1,
         "LoggingControl::WriteMeasurementData :: Problem writing data to CSV file",
         "LoggingControl::ProcessDataMessage :: Problem writting measurement data to file"},
        {"measurementstep.csv", MeasurementStepDataMessage().GetCSVHeader(), rounds + 2, 3,
         "LoggingControl::WriteStepData :: Problem writing data to CSV file",
         "LoggingControl::ProcessDataMessage :: Problem writting step data to file"},
        {"status.csv", MeasurementStatusMessage().GetCSVHeader(), rounds + 2, 1,
         "LoggingControl::WriteStatusData :: Problem writing data to CSV file",
         "LoggingControl::ProcessDataMessage :: Problem writting status data to file"},
    };
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.name);
        const int lost = log.Count(file.messageLost);
        EXPECT_GE(log.Count(file.rowFailed), 1);
        // One failure text for each lost message: a step message that does not fit is given up as
        // a whole, not reading by reading.
        EXPECT_EQ(lost, log.Count(file.rowFailed));
        // Every line whole, with the header's fields; every row reported written is there, and no other.
        const std::string text = DataFile(file.name);
        ASSERT_EQ(0u, text.rfind(file.header, 0));
        // The header's last column names the version; rows have no value for it.
        const long commas = std::count(file.header.begin(), file.header.end(), ',') - 1;
        std::vector<std::string> lines;
        // Lines are cut at each \"\\r\\n\", and the search goes on two characters later. A rest
        // without that ending is not collected, which is why the end of the text is checked
        // separately below.
        for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        {
            lines.push_back(text.substr(start, end - start));
        }
        EXPECT_EQ(text.size(), text.rfind("\r\n") + 2) << "the last line is whole";
        for (size_t n = 1; n < lines.size(); ++n)
        {
            EXPECT_EQ(0u, lines[n].rfind("UTC ", 0)) << lines[n];
            EXPECT_EQ(commas, std::count(lines[n].begin(), lines[n].end(), ',')) << lines[n];
            EXPECT_EQ(std::string::npos, lines[n].find('\n')) << lines[n];
        }
        // With 10 step messages lost, for example, (62 - 10) x 3 = 156 lines must follow the
        // header. A lost message that left a row, or a kept one that lacks a row, breaks the sum.
        EXPECT_EQ((file.messages - lost) * file.rowsPerMessage, static_cast<int>(lines.size()) - 1);
    }
}

TEST_F(LoggingControlTest, ANewDateStartsANewFileWithItsHeader)
{
    // Taken before BringUp, so that the count returns to this value only when the thread has
    // deleted all it was sent.
    const long live = MessageBase::GetLiveCount();
    ASSERT_TRUE(BringUp(LoggingSection({{"LoggingLevel", "ERROR_LOG_LEVEL"}})));
    // Local dates 26 hours apart, whatever the time of day. The zone changes only while the logging
    // thread is idle, since it reads the zone for every entry: after a marker, once every message it was
    // sent is deleted (the count is atomic, so what the thread did before is seen here, also by TSan).
    const auto idle = [live] {
        return WaitUntil([live] { return MessageBase::GetLiveCount() == live; }, std::chrono::seconds(10));
    };
    ASSERT_TRUE(idle());
    const struct
    {
        const char* zone;
        // POSIX zones count the other way round: UTC-14 is 14 hours ahead of UTC and UTC+12 is 12
        // behind. At 11:00 UTC it is 01:00 on the next day in the first and 23:00 on the previous
        // day in the second.
        int index;
    } days[] = {{"UTC-14", 1}, {"UTC+12", 2}};
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& day : days)
    {
        setenv("TZ", day.zone, 1);
        tzset();
        MeasurementMessage* message = Measurement(day.index);
        // The date is taken after tzset and before sending, so it is in the same zone the thread
        // will use for the file name.
        files.emplace_back(LocalDate(), message->GetCSVHeader() + message->GetCSVRow());
        SendData(message);
        ASSERT_TRUE(Marker());
        ASSERT_TRUE(idle());
    }
    setenv("TZ", "UTC", 1);
    tzset();
    // With equal dates both messages would share one file and the comparisons below would not test
    // a change of file.
    ASSERT_NE(files[0].first, files[1].first);
    for (const auto& file : files)
    {
        EXPECT_EQ(file.second, DataFile("measurement.csv", file.first)) << file.first;
    }
}

// What the thread cannot use it names in the system log itself: its own queue ends with it.
TEST_F(LoggingControlTest, WithoutItsConfigurationTheThreadEndsAndSaysSo)
{
    // The thread names the path as Platform::Path maps it into the simulated root, not the plain
    // configured path.
    const std::string file = " \"" + Platform::Path(kConfigurationPath) + "\"";
    const struct
    {
        const char* name;
        std::string section;
        std::string logged;
    } cases[] = {
        {"no logging section", "<GENERAL_INFO/>",
         "LoggingControl::ReadLoggingConfiguration Missing configuration section \"LOGGING_INFO\" in" + file},
        {"a key missing", LoggingSection({{"LogStatusDataFileName", nullptr}}),
         "LoggingControl::ReadLoggingConfiguration Missing configuration item \"LogStatusDataFileName\" in section "
         "\"LOGGING_INFO\" of" + file},
        {"an empty data directory", LoggingSection({{"LogDataFilePath", ""}}),
         "LoggingControl::ReadLoggingConfiguration Invalid configuration item \"LogDataFilePath\" in section "
         "\"LOGGING_INFO\" of" + file + ": the directory is empty"},
        {"a relative data directory", LoggingSection({{"LogDataFilePath", "mnt/data"}}),
         "LoggingControl::ReadLoggingConfiguration Invalid configuration item \"LogDataFilePath\" in section "
         "\"LOGGING_INFO\" of" + file + ": \"mnt/data\" is not an absolute directory"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The thread is expected to end without writing a marker, so it is not waited for; the
        // result is always true in this mode and is not looked at.
        BringUp(c.section, false);
        ASSERT_TRUE(WaitUntil([this] { return m_logger->GetState() == POST_EXITING_STATE; }, seconds(30)));
        EXPECT_TRUE(m_stderr.WaitForEntry("LoggingControl::Initialize  Unable to read the logging configuration, no "
                                          "log entries or data files will be written",
                                          seconds(30)));
        // The capture spans all the cases, but each case has its own reason text, so exactly one
        // is right in every pass.
        EXPECT_EQ(1, Occurrences(m_stderr.Entries(), c.logged));
        BringDown();
        // Nothing was mounted for the data files, on no directory at all.
        EXPECT_EQ("", MountTable());
    }
}
