/*
 * Keeps a map from text keys to item containers and deletes them on clearing or destruction; a
 * refused add leaves the caller owning its container.
 */
#include "Frameworks/Configuration/InfoContainer.h"

InfoContainer::~InfoContainer()
{
    Clear();
}

bool InfoContainer::AddContainer(ItemInfoContainer* container, const StdString& key)
{
    return container != nullptr && m_containers.emplace(key, container).second;
}

ItemInfoContainer* InfoContainer::GetContainer(const StdString& key) const
{
    auto found = m_containers.find(key);
    return found == m_containers.end() ? nullptr : found->second;
}

void InfoContainer::Clear()
{
    for (auto& entry : m_containers)
    {
        delete entry.second;
    }
    m_containers.clear();
}
