#ifndef FRAMEWORKS_IPC_NETWORKING_HOSTINFO_H
#define FRAMEWORKS_IPC_NETWORKING_HOSTINFO_H

#include <netdb.h>

#include <mutex>
#include <vector>

#include "Frameworks/Utilities/StdString.h"

// The kinds of HostInfo lookup: by name, by dotted IPv4 address; any other value is the local host.
enum hostType
{
    HOST_BY_NAME = 0,
    HOST_BY_ADDRESS = 1,
    HOST_LOCAL = 2
};

// What a lookup has to tell: its trace lines and its failure texts, each in the order met. A lookup may
// run on a thread that outlives the system it was made for (HostLookup), so it keeps them for the thread
// that asked, which tells them.
class HostReport
{
public:
    void AddTrace(int line, const char* label, const StdString& text);
    void AddFailure(const StdString& text);
    // Prints the trace lines on standard output and logs the failures (ERROR_LOG_LEVEL, as TestInterface).
    void Tell() const;

private:
    std::vector<StdString> m_traces;
    std::vector<StdString> m_failures;
};

// One resolver lookup, made on the stack for the operation that needs it. Without an entry the accessors
// fall back to the host text. What the lookup and the accessors have to tell goes to report, which
// outlives the object. The resolver keeps its results in process-wide storage, so each object holds one
// process-wide lock from its lookup to its end.
class HostInfo
{
public:
    // The local host.
    explicit HostInfo(HostReport& report);
    HostInfo(const StdString& host, hostType type, HostReport& report);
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
    HostReport& m_report;
    bool m_enumerating = false;
    hostent* m_hostEntry = nullptr;
    StdString m_hostName;
};

#endif
