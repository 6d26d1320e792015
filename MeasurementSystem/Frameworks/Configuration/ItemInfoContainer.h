#ifndef FRAMEWORKS_CONFIGURATION_ITEMINFOCONTAINER_H
#define FRAMEWORKS_CONFIGURATION_ITEMINFOCONTAINER_H

#include <map>

#include "Frameworks/Configuration/ItemInfoElement.h"
#include "Frameworks/Utilities/StdString.h"

// Items by key, ordered byte-wise; owns its elements. Lookups never change the map, so several threads
// may read one container once it is built.
class ItemInfoContainer
{
public:
    using ItemMap = std::map<StdString, ItemInfoElement*>;

    ItemInfoContainer() = default;
    ItemInfoContainer(const ItemInfoContainer&) = delete;
    ItemInfoContainer& operator=(const ItemInfoContainer&) = delete;
    virtual ~ItemInfoContainer();

    // Takes the element under its name; false (element not taken) for null or a name already present.
    bool AddItem(ItemInfoElement* element);
    // The same under the element's value text.
    bool AddItemByValue(ItemInfoElement* element);
    // Null for a key not present.
    ItemInfoElement* GetItem(const StdString& key) const;
    void Clear();

    int GetCount() const { return static_cast<int>(m_items.size()); }
    const ItemMap& GetItems() const { return m_items; }

private:
    bool Add(const StdString& key, ItemInfoElement* element);

    ItemMap m_items;
};

#endif
