#ifndef FRAMEWORKS_UTILITIES_SDCARDLOGFILE_H
#define FRAMEWORKS_UTILITIES_SDCARDLOGFILE_H

#include <cstdio>

#include "Frameworks/Utilities/StdString.h"
#include "Frameworks/Utilities/WholeWrites.h"

class SdCard;

// One append-only data file on the SD card, named <mount point>/<date>_<name>. It mounts the card
// again when it finds it unmounted and closes itself when the card has gone.
class SdCardLogFile
{
public:
    SdCardLogFile() = default;
    ~SdCardLogFile();
    SdCardLogFile(const SdCardLogFile&) = delete;
    SdCardLogFile& operator=(const SdCardLogFile&) = delete;

    bool SetSdCard(SdCard* card);
    // Builds the path from the card's mount point, today's date and name. Fails, keeping the previous
    // name and path, without a card or with an empty name.
    bool SetName(const StdString& name);
    // Today's local date "%Y-%m-%d"; also remembers it and its day of the month for the path.
    StdString MakeDateStamp();

    // Opens the path for appending (closing a stream already held first); true when open.
    bool Open();
    void Close();
    // True only when the whole text reached the file (written and flushed). Otherwise the file is cut
    // back to where the text began: a data file never holds part of a row.
    bool Write(const StdString& text);
    bool IsOpen() const;
    // Open and of size 0.
    bool IsEmpty() const;
    bool Flush();

    StdString GetDay() const { return m_day; }
    // The whole date of the path ("%Y-%m-%d").
    StdString GetDate() const { return m_date; }
    StdString GetName() const { return m_name; }
    StdString GetPath() const { return m_path; }

private:
    bool OpenStream();

    StdString m_name;
    StdString m_path;
    StdString m_day;
    FILE* m_file = nullptr;
    SdCard* m_sdCard = nullptr;
    StdString m_date;
    WholeWrites m_writes;
};

#endif
