/*
 * Maps keys to heap-allocated elements, filed under either their name or their value text, and
 * deletes them on clearing or destruction.
 */
#include "Frameworks/Configuration/ItemInfoContainer.h"

ItemInfoContainer::~ItemInfoContainer()
{
    Clear();
}

bool ItemInfoContainer::AddItem(ItemInfoElement* element)
{
    return element != nullptr && Add(element->GetName(), element);
}

bool ItemInfoContainer::AddItemByValue(ItemInfoElement* element)
{
    return element != nullptr && Add(element->GetValue(), element);
}

bool ItemInfoContainer::Add(const StdString& key, ItemInfoElement* element)
{
    // On a duplicate key emplace keeps the first entry and returns false, so the refused element
    // still belongs to the caller.
    return m_items.emplace(key, element).second;
}

ItemInfoElement* ItemInfoContainer::GetItem(const StdString& key) const
{
    auto found = m_items.find(key);
    return found == m_items.end() ? nullptr : found->second;
}

void ItemInfoContainer::Clear()
{
    for (auto& entry : m_items)
    {
        delete entry.second;
    }
    m_items.clear();
}
