#include "Frameworks/Utilities/SdCardLogFile.h"

#include "Frameworks/Utilities/FileStatus.h"
#include "Frameworks/Utilities/SdCard.h"
#include "Frameworks/Utilities/TimeInfo.h"
#include "Platform/Platform.h"

SdCardLogFile::~SdCardLogFile()
{
    Close();
}

bool SdCardLogFile::SetSdCard(SdCard* card)
{
    m_sdCard = card;
    return card != nullptr;
}

bool SdCardLogFile::SetName(const StdString& name)
{
    if (name.IsEmpty() || m_sdCard == nullptr)
    {
        return false;
    }
    m_name = name;
    StdString path = m_sdCard->GetMountPoint();
    if (path.IsEmpty() || path.Right(1) != "/")
    {
        path += "/";
    }
    path += MakeDateStamp();
    path += "_";
    path += name;
    m_path = path;
    return true;
}

StdString SdCardLogFile::MakeDateStamp()
{
    // One instant for both texts, so that a call at midnight cannot mix two days.
    TimeInfo now;
    now.SetFormat("%d");
    m_day = now.GetTimeString(0);
    now.SetFormat("%Y-%m-%d");
    m_date = now.GetTimeString(0);
    return m_date;
}

bool SdCardLogFile::OpenStream()
{
    // Close-on-exec: the speaker's sound player must not inherit the data files.
    m_file = std::fopen(Platform::Path(m_path).c_str(), "ae");
    return IsOpen();
}

bool SdCardLogFile::Open()
{
    // A second open must not leak the stream it replaces.
    Close();
    if (m_sdCard == nullptr || m_path.IsEmpty())
    {
        return false;
    }
    if (FileStatus().IsRegularFile(m_path))
    {
        return OpenStream();
    }
    if (SdCard::IsPresent())
    {
        if (m_sdCard->IsMounted() || m_sdCard->Mount())
        {
            return OpenStream();
        }
        return false;
    }
    // The card has gone: release its mount point.
    if (m_sdCard->IsMounted())
    {
        m_sdCard->Unmount();
    }
    return false;
}

void SdCardLogFile::Close()
{
    if (m_file != nullptr)
    {
        m_writes.Forget(m_file);
        std::fclose(m_file);
        m_file = nullptr;
    }
}

bool SdCardLogFile::Write(const StdString& text)
{
    if (m_sdCard == nullptr)
    {
        return false;
    }
    if (!SdCard::IsPresent())
    {
        // The card was pulled: let go of the file and the mount point; the row is lost, say so.
        Close();
        m_sdCard->Unmount();
        return false;
    }
    if (m_sdCard->IsMounted())
    {
        return m_writes.Write(m_file, text);
    }
    if (!m_sdCard->Mount())
    {
        return false;
    }
    Open();
    return m_writes.Write(m_file, text);
}

bool SdCardLogFile::IsOpen() const
{
    return !m_name.IsEmpty() && m_file != nullptr;
}

bool SdCardLogFile::IsEmpty() const
{
    return IsOpen() && FileStatus().GetSize(m_path) == 0;
}

bool SdCardLogFile::Flush()
{
    if (!IsOpen())
    {
        return false;
    }
    return std::fflush(m_file) == 0;
}
