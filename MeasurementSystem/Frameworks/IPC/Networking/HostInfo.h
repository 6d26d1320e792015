#ifndef FRAMEWORKS_IPC_NETWORKING_HOSTINFO_H
#define FRAMEWORKS_IPC_NETWORKING_HOSTINFO_H

#include <netdb.h>

#include <mutex>

#include "Frameworks/Utilities/StdString.h"

// The kinds of HostInfo lookup: by name, by dotted IPv4 address; any other value is the local host.
enum hostType
{
    HOST_BY_NAME = 0,
    HOST_BY_ADDRESS = 1,
    HOST_LOCAL = 2
};

// One resolver lookup, made on the stack for the operation that needs it. Without an entry the accessors
// fall back to the host text. The resolver keeps its results in process-wide storage, so each object
// holds one process-wide lock from its lookup to its end.
class HostInfo
{
public:
    // The local host.
    HostInfo();
    HostInfo(const StdString& host, hostType type);
    HostInfo(const HostInfo&) = delete;
    HostInfo& operator=(const HostInfo&) = delete;
    ~HostInfo();

    StdString getHostIPAddress() const;
    StdString getHostName() const;
    bool getNextHost();
    void resetHostList();

private:
    void LookUpLocalHost(bool storeName);

    std::unique_lock<std::mutex> m_resolverLock;
    bool m_enumerating = false;
    hostent* m_hostEntry = nullptr;
    StdString m_hostName;
};

#endif
