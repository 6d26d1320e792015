#ifndef FRAMEWORKS_CONFIGURATION_CONFIGURATIONREADER_H
#define FRAMEWORKS_CONFIGURATION_CONFIGURATIONREADER_H

#include "Frameworks/Configuration/ConfigurationBase.h"
#include "Frameworks/Configuration/ItemInfoContainer.h"
#include "Frameworks/Utilities/StdString.h"
#include "Frameworks/Utilities/SystemTypes.h"

// How every component reads its keys. Each value is converted from a copy of the item's text, so the
// section never changes.
//
// A required key that the section lacks is never used: the Read call leaves the value as it was, logs
// "<caller> Missing configuration item "<key>" in section "<section>"" once, and returns false;
// IsComplete() then stays false, so a reader reads every key and gives up its initialisation at the end
// (or, like SystemControl, keeps its field defaults). Keys with a value of their own use the Get calls,
// which log nothing. A null section reads as an empty one.
class ConfigurationReader
{
public:
    ConfigurationReader(const ConfigurationBase* section, const StdString& sectionName, const StdString& caller,
                        ControllerType controller);
    ConfigurationReader(const ItemInfoContainer* items, const StdString& sectionName, const StdString& caller,
                        ControllerType controller);

    bool ReadText(const StdString& key, StdString& value);
    bool ReadInt(const StdString& key, int& value);
    bool ReadLong(const StdString& key, long& value);
    bool ReadDouble(const StdString& key, double& value);
    bool ReadFloat(const StdString& key, float& value);
    bool ReadBool(const StdString& key, bool& value);

    StdString GetText(const StdString& key, const StdString& fallback) const;
    bool GetBool(const StdString& key, bool fallback) const;

    // Whether the section holds the key.
    bool Has(const StdString& key) const;
    // False once a required key was missing.
    bool IsComplete() const { return m_complete; }

private:
    // The item's value text; false (logged) when the key is missing.
    bool Require(const StdString& key, StdString& text);

    const ItemInfoContainer* m_items;
    StdString m_sectionName;
    StdString m_caller;
    ControllerType m_controller;
    bool m_complete = true;
};

#endif
