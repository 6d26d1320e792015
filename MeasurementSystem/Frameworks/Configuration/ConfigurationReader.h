#ifndef FRAMEWORKS_CONFIGURATION_CONFIGURATIONREADER_H
#define FRAMEWORKS_CONFIGURATION_CONFIGURATIONREADER_H

#include "Frameworks/Configuration/ConfigurationBase.h"
#include "Frameworks/Configuration/ItemInfoContainer.h"
#include "Frameworks/Utilities/StdString.h"
#include "Frameworks/Utilities/SystemTypes.h"

// How every component reads its keys. Each value is converted from a copy of the item's text, so the
// section never changes.
//
// A required key that the section lacks, or whose value is refused, is never used: the Read call leaves
// the value as it was, logs one text that names the key, the section, the file and what is wrong, and
// returns false; IsComplete() then stays false, so a reader reads every key and gives up its
// initialisation at the end (or, like SystemControl, keeps its field defaults). A numeric value is
// refused when its text is not a finite number of the key's type or lies outside the key's range
// (ConfigurationRanges). Keys with a value of their own use the Get calls, which log nothing. A null
// section reads as an empty one.
class ConfigurationReader
{
public:
    // Where the texts go: through the router to the logging thread, or straight to the system log for
    // readers whose texts no logging thread can carry.
    enum class Report
    {
        Routed,
        SystemLog
    };

    ConfigurationReader(const ConfigurationBase* section, const StdString& sectionName, const StdString& caller,
                        ControllerType controller);
    ConfigurationReader(const ItemInfoContainer* items, const StdString& sectionName, const StdString& caller,
                        ControllerType controller);

    // The file the section comes from, named in every text.
    void SetFile(const StdString& path) { m_file = path; }
    // The one element of a repeated section that is read (a step's name), named in every text.
    void SetElementName(const StdString& name) { m_elementName = name; }
    void SetReport(Report report) { m_report = report; }

    bool ReadText(const StdString& key, StdString& value);
    // A directory: refused when empty or not absolute.
    bool ReadPath(const StdString& key, StdString& value);
    bool ReadInt(const StdString& key, int& value);
    bool ReadLong(const StdString& key, long& value);
    bool ReadDouble(const StdString& key, double& value);
    bool ReadFloat(const StdString& key, float& value);
    bool ReadBool(const StdString& key, bool& value);

    StdString GetText(const StdString& key, const StdString& fallback) const;
    bool GetBool(const StdString& key, bool fallback) const;

    // False, with one text that names the section and the file, when the reader was given no section.
    bool RequireSection();
    // Whether the section holds the key.
    bool Has(const StdString& key) const;
    // False once a required key was missing or refused.
    bool IsComplete() const { return m_complete; }
    // Logs that the key's value is refused, and why; always false. For a value that was read but does
    // not fit with the rest of the configuration.
    bool Refuse(const StdString& key, const StdString& why);

private:
    // The item's value text; false (logged) when the key is missing.
    bool Require(const StdString& key, StdString& text);
    // A whole number within the key's range into value.
    bool ReadWhole(const StdString& key, long long& value);
    // A finite number within the key's range into value.
    bool ReadNumber(const StdString& key, double& value);
    // Refuses a value outside the key's range, or a key that has no range.
    bool CheckRange(const StdString& key, const StdString& text, double value);
    // 'in section "X" of "file"', or 'in X "element" of "file"'.
    StdString Place() const;
    void Log(const StdString& text) const;

    const ItemInfoContainer* m_items;
    StdString m_sectionName;
    StdString m_caller;
    ControllerType m_controller;
    StdString m_file;
    StdString m_elementName;
    Report m_report = Report::Routed;
    bool m_complete = true;
};

#endif
