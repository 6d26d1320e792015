#ifndef FRAMEWORKS_CONFIGURATION_INFOCONTAINER_H
#define FRAMEWORKS_CONFIGURATION_INFOCONTAINER_H

#include <map>

#include "Frameworks/Configuration/ItemInfoContainer.h"
#include "Frameworks/Utilities/StdString.h"

// Item containers by key (the measurement step definitions, by step name); owns the containers.
class InfoContainer
{
public:
    using ContainerMap = std::map<StdString, ItemInfoContainer*>;

    InfoContainer() = default;
    InfoContainer(const InfoContainer&) = delete;
    InfoContainer& operator=(const InfoContainer&) = delete;
    virtual ~InfoContainer();

    // Takes the container; false (not taken) for null or a key already present.
    bool AddContainer(ItemInfoContainer* container, const StdString& key);
    // Null for a key not present.
    ItemInfoContainer* GetContainer(const StdString& key) const;
    void Clear();

    int GetCount() const { return static_cast<int>(m_containers.size()); }
    const ContainerMap& GetContainers() const { return m_containers; }

private:
    ContainerMap m_containers;
};

#endif
