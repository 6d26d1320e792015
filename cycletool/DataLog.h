#ifndef CYCLETOOL_DATALOG_H
#define CYCLETOOL_DATALOG_H

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "Frameworks/Utilities/WholeWrites.h"

// One append-only text file on the SD card, opened on demand. Opening or writing mounts the card when
// it is present but not mounted, and unmounts the mount point when the card has gone. Nothing is cached:
// every call asks the card's node and the mount table anew. Used by one thread at a time.
class DataLog
{
public:
    static constexpr const char* kCardDirectory = "/sys/block/mmcblk0";
    static constexpr const char* kPartition = "/dev/mmcblk0p1";
    static constexpr const char* kMountPoint = "/mnt/sd-card";
    static constexpr const char* kFileSystem = "vfat";
    // Paths shorter than this are not kept.
    static constexpr size_t kShortestPath = 6;

    explicit DataLog(const std::string& path);
    // Today's day file.
    DataLog();
    ~DataLog();
    DataLog(const DataLog&) = delete;
    // Copies the path only; the stream stays as it is.
    DataLog& operator=(const DataLog& other);

    // True when the stream is open afterwards. A stream that is already open is kept.
    bool open();
    bool open(const std::string& path);
    // Appends text as it is (nothing added). True only when the whole text reached the file; otherwise
    // the file is cut back to where the text began, so that it never holds part of a row.
    bool write(const std::string& text);
    void close();

    static bool is_sd_card_present();
    // An empty path means the card's mount point.
    static bool is_mounted(const std::string& path);
    static bool is_sd_card_mounted();
    // Mounts the card's partition on its mount point (made first when it is missing); true when it is
    // mounted afterwards.
    static bool mount_sd_card();
    static bool unmount_sd_card(const std::string& path);

    // mount_sd_card's work; the program's own form leaves a missing mount point to the mount to refuse.
    static bool MountCard(bool makeMountPoint);

private:
    bool OpenStream();

    std::string m_logPath;
    FILE* m_stream = nullptr;
    WholeWrites m_writes;
};

// Texts of the day file and the console, from one reading of the local time.
// YYYY-MM-DD.
std::string FormatDate(const struct tm& when);
// YYYY-MM-DD HH:MM.SS (a point between minute and second).
std::string FormatTimestamp(const struct tm& when);
// "/mnt/sd-card/YYYY-MM-DD_logfile.csv".
std::string DayFilePath(const struct tm& when);
// One reading: "YYYY-MM-DD HH:M:S,<reading truncated, 8 wide>,<description>,,\n".
std::string DetectorRow(const struct tm& when, float reading, const std::string& description);
// The result of a pass: "<timestamp>,,,<absorbance>,<chlorine>,<dark>,<reference>,<sample>\n", each
// number in the stream's default notation.
std::string ResultRow(const struct tm& when, float absorbance, float chlorine, float dark, float reference,
                      float sample);

// Appends the rows to the file at path, each whole or not at all; opened tells whether the file could
// be opened. The number of rows that did not reach the file.
size_t AppendRows(const std::string& path, const std::vector<std::string>& rows, bool& opened);
// Says on stderr that lost of count rows of the state did not reach the day file.
void ReportLostRows(size_t lost, size_t count, const std::string& description);

// The local time now.
struct tm LocalTimeNow();
// Today's local date, YYYY-MM-DD.
std::string getDateString();

#endif
