#ifndef FRAMEWORKS_CONFIGURATION_CONFIGURATIONBASE_H
#define FRAMEWORKS_CONFIGURATION_CONFIGURATIONBASE_H

#include "Frameworks/Configuration/ItemInfoContainer.h"
#include "Frameworks/Utilities/StdString.h"
#include "Frameworks/Utilities/XMLData.h"

// One configuration section: its INFO_ITEMs by name, read from the shared document. Lookups never change
// the section, so several threads may read it once it is parsed.
class ConfigurationBase : public XMLData
{
public:
    ConfigurationBase() = default;
    ConfigurationBase(const ConfigurationBase&) = delete;
    ConfigurationBase& operator=(const ConfigurationBase&) = delete;
    ~ConfigurationBase() override;

    // Reads the section element of that name at the document's current level (from after its current
    // element). The first item of a name wins.
    virtual bool GetXML(const StdString& section);
    // Writes the item into the section of ROOT_ANALYZER, replacing every INFO_ITEM of its name. The
    // document is not saved and the parsed items are not touched. True only when the item was written
    // whole: a failure could leave the old value in the document, to win on the next read.
    virtual bool SetXML(const StdString& section, ItemInfoElement* item);

    // Null when the section was not read or has no item of that name.
    ItemInfoElement* GetItem(const StdString& name) const;
    ItemInfoContainer* GetItems() const { return m_items; }
    // Takes the container; the previous one is deleted.
    void SetItems(ItemInfoContainer* items);

protected:
    // Reads every INFO_ITEM of the current level into the container, keyed by name or by value; a key
    // already present logs duplicateText and the new item is dropped. The number of items added.
    int ReadItems(ItemInfoContainer* container, bool byValue, const StdString& duplicateText);
    // SetXML with the given class name in its log texts.
    bool WriteItem(const StdString& className, const StdString& section, const ItemInfoElement* item);

    ItemInfoContainer* m_items = nullptr;
};

#endif
