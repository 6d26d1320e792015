/*
 * Writes comma-separated rows to a file per day on a removable card and looks after the card's
 * mount along the way. Unless open finds the file already there, opening and writing check the
 * card first: they mount it when it is present but not mounted, and unmount it when it has gone
 * but is still listed. The stream belongs to the object from open until close or destruction, and
 * AppendRows wraps that life around a batch of rows. The functions at the end build paths and rows
 * from a time the caller passes in.
 */
#include "cycletool/DataLog.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "Platform/Platform.h"
#include "cycletool/Console.h"
#include "cycletool/FileStatus.h"
#include "cycletool/MountEntry.h"
#include "cycletool/Trace.h"

namespace
{
const mode_t kMountPointMode = 0700;

// Six significant digits, with an exponent for large values: 1234567 becomes "1.23457e+06".
std::string DefaultNotation(float value)
{
    std::ostringstream text;
    text << static_cast<double>(value);
    return text.str();
}
}  // namespace

DataLog::DataLog(const std::string& path)
{
    // A shorter path is dropped and the stored one stays empty, which makes open return false.
    if (path.size() >= kShortestPath)
    {
        m_logPath = path;
    }
}

DataLog::DataLog() : m_logPath(DayFilePath(LocalTimeNow()))
{
}

DataLog::~DataLog()
{
    close();
}

// Only the path is copied. Sharing the stream would let both objects close it.
DataLog& DataLog::operator=(const DataLog& other)
{
    m_logPath = other.m_logPath;
    return *this;
}

bool DataLog::open(const std::string& path)
{
    // While a stream is open, the new path takes effect only after a close: open then returns true
    // and rows still go to the old file.
    m_logPath = path;
    return open();
}

bool DataLog::open()
{
    // A second open would lose the stream already open, and the rows written after it.
    if (m_stream != nullptr)
    {
        return true;
    }
    if (m_logPath.empty())
    {
        return false;
    }
    // A file that can already be seen needs no mount, so the card is not checked.
    if (FileStatus().IsRegularFile(m_logPath))
    {
        Trace("DataLog.cpp", "open", __LINE__);
        return OpenStream();
    }
    // The file is not there yet: the card must be mounted first, or the file would be created in
    // the bare mount directory.
    if (is_sd_card_present())
    {
        if (is_sd_card_mounted() || mount_sd_card())
        {
            Trace("DataLog.cpp", "open", __LINE__);
            return OpenStream();
        }
        return false;
    }
    if (is_mounted(kMountPoint))
    {
        unmount_sd_card(kMountPoint);
    }
    Trace("DataLog.cpp", "open", __LINE__);
    return false;
}

// Append mode creates a missing file and puts new rows after those already there.
bool DataLog::OpenStream()
{
    // Close-on-exec: a child the program starts must not inherit the day file.
    m_stream = std::fopen(Platform::Path(m_logPath).c_str(), "ae");
    return m_stream != nullptr;
}

bool DataLog::write(const std::string& text)
{
    if (!is_sd_card_present())
    {
        // The card has gone: its mount point must not stay listed, and nothing is written.
        if (MountEntry().IsInMountTable(kMountPoint))
        {
            unmount_sd_card(kMountPoint);
        }
        return false;
    }
    if (!is_sd_card_mounted())
    {
        if (!mount_sd_card())
        {
            return false;
        }
        // Opens the file now that the card is back; a stream that is already open is left as it
        // is.
        open();
    }
    return m_writes.Write(m_stream, text);
}

void DataLog::close()
{
    if (m_stream != nullptr)
    {
        // Must come before fclose, while the stream pointer is still valid.
        m_writes.Forget(m_stream);
        std::fclose(m_stream);
        // Makes a second close, such as the destructor's, do nothing.
        m_stream = nullptr;
    }
}

bool DataLog::is_sd_card_present()
{
    return FileStatus().IsDirectory(kCardDirectory);
}

bool DataLog::is_mounted(const std::string& path)
{
    // An empty path stands for the card's own mount point.
    return MountEntry().IsInMountTable(path.empty() ? std::string(kMountPoint) : path);
}

bool DataLog::is_sd_card_mounted()
{
    return is_mounted(kMountPoint);
}

bool DataLog::mount_sd_card()
{
    return MountCard(true);
}

bool DataLog::MountCard(bool makeMountPoint)
{
    if (!is_sd_card_present())
    {
        return false;
    }
    // An existing mount counts as success and is not mounted over.
    if (is_sd_card_mounted())
    {
        return true;
    }
    if (makeMountPoint && !FileStatus().IsDirectory(kMountPoint))
    {
        Platform::Get().MakeDirectory(kMountPoint, kMountPointMode);
    }
    Trace("DataLog.cpp", "mount_sd_card", __LINE__);
    // MS_SYNCHRONOUS makes writes go to the card at once instead of waiting in the cache, which
    // matters for a card that can be pulled out.
    return Platform::Get().Mount(kPartition, kMountPoint, kFileSystem, MS_SYNCHRONOUS, "") == 0;
}

bool DataLog::unmount_sd_card(const std::string& path)
{
    return is_sd_card_mounted() && Platform::Get().Unmount(path) == 0;
}

std::string FormatDate(const struct tm& when)
{
    char text[32];
    // struct tm counts years from 1900 and months from 0.
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d", when.tm_year + 1900, when.tm_mon + 1, when.tm_mday);
    return text;
}

std::string FormatTimestamp(const struct tm& when)
{
    char text[32];
    // The leading space separates the time from the date put before it.
    std::snprintf(text, sizeof(text), " %02d:%02d.%02d", when.tm_hour, when.tm_min, when.tm_sec);
    return FormatDate(when) + text;
}

std::string DayFilePath(const struct tm& when)
{
    return std::string(DataLog::kMountPoint) + "/" + FormatDate(when) + "_logfile.csv";
}

std::string DetectorRow(const struct tm& when, float reading, const std::string& description)
{
    // Within plus or minus 2^24, so the truncation is exact and in range.
    char text[48];
    // Only the hour is padded with a zero, and the reading is right-aligned in eight places: five
    // minutes and three seconds past nine prints as "09:5:3".
    std::snprintf(text, sizeof(text), " %02d:%d:%d,%8d,", when.tm_hour, when.tm_min, when.tm_sec,
                  static_cast<int>(reading));
    return FormatDate(when) + text + description + ",,\n";
}

std::string ResultRow(const struct tm& when, float absorbance, float chlorine, float dark, float reference,
                      float sample)
{
    // The three commas leave the reading and description columns of a detector row empty, so
    // absorbance and chlorine land in the two columns that such a row leaves blank.
    return FormatTimestamp(when) + ",,," + DefaultNotation(absorbance) + "," + DefaultNotation(chlorine) + "," +
           DefaultNotation(dark) + "," + DefaultNotation(reference) + "," + DefaultNotation(sample) + "\n";
}

size_t AppendRows(const std::string& path, const std::vector<std::string>& rows, bool& opened)
{
    DataLog log(path);
    opened = log.open();
    if (!opened)
    {
        // Without a file all rows count as lost; opened lets the caller tell this from single
        // failed writes.
        return rows.size();
    }
    size_t lost = 0;
    for (const std::string& row : rows)
    {
        // A failed row does not stop the batch: three rows with one refused give 1.
        lost += log.write(row) ? 0 : 1;
    }
    log.close();
    return lost;
}

void ReportLostRows(size_t lost, size_t count, const std::string& description)
{
    ErrorLine("cycletool: " + std::to_string(lost) + " of " + std::to_string(count) + " rows of \"" + description +
              "\" did not reach the day file");
}

struct tm LocalTimeNow()
{
    const time_t now = std::time(nullptr);
    struct tm local{};
    // Fills the local struct instead of the shared one localtime uses, so threads can call this at
    // the same time.
    localtime_r(&now, &local);
    return local;
}

std::string getDateString()
{
    return FormatDate(LocalTimeNow());
}
