/*
 * Resolves the local host or a given one through the C library's host database and can step
 * through its entries. Those calls return pointers to storage shared by the whole process, so each
 * HostInfo takes one global lock on construction and keeps it while it lives. Traces and failures
 * are gathered in a HostReport supplied by the caller, which must outlive the HostInfo, and are
 * put out when Tell is called.
 */
#include "Frameworks/IPC/Networking/HostInfo.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Frameworks/Messaging/MessageController.h"

namespace
{
// A thread must not create a second HostInfo while it still has one: the mutex is not recursive.
std::mutex g_resolverLock;
}  // namespace

void HostReport::AddTrace(int line, const char* label, const StdString& text)
{
    // The line number comes from the caller, so the trace points to the lookup and not to this
    // helper.
    std::string trace = std::string(__FILE__) + ", " + std::to_string(line) + ", " + label + ": ";
    trace += text;
    m_traces.push_back(trace);
}

void HostReport::AddFailure(const StdString& text)
{
    m_failures.push_back(text);
}

void HostReport::Tell() const
{
    // Diagnostics of the lookups.
    for (const StdString& trace : m_traces)
    {
        std::printf("%s\n", trace.c_str());
    }
    std::fflush(stdout);
    for (const StdString& failure : m_failures)
    {
        MessageController::LogMessage(failure, ERROR_LOG_LEVEL, Controller::TestInterface);
    }
}

HostInfo::HostInfo(HostReport& report) : m_resolverLock(g_resolverLock), m_report(report)
{
    LookUpLocalHost(true);
}

HostInfo::HostInfo(const StdString& host, hostType type, HostReport& report)
    : m_resolverLock(g_resolverLock), m_report(report)
{
    switch (type)
    {
    case HOST_BY_NAME:
        m_hostEntry = gethostbyname(host.c_str());
        m_report.AddTrace(__LINE__, "Remote hostname", host);
        if (m_hostEntry == nullptr)
        {
            m_report.AddFailure("HostInfo::HostInfo  Unable to retrieve host my name");
        }
        break;
    case HOST_BY_ADDRESS:
    {
        // Kept as the answer of the getters in case the lookup finds nothing.
        m_hostName = host;
        in_addr address{};
        address.s_addr = inet_addr(host.c_str());
        if (address.s_addr == INADDR_NONE)
        {
            m_report.AddFailure(
                "HostInfo::HostInfo(StdString & hostName, hostType type) Unable to get netAddr for server - " + host);
        }
        m_hostEntry = gethostbyaddr(&address, 4, AF_INET);
        m_report.AddTrace(__LINE__, "hostname IP", host);
        if (m_hostEntry == nullptr)
        {
            m_report.AddFailure(
                "HostInfo::HostInfo(StdString & hostName, hostType type) Unable to get Network DB with server - " +
                host);
        }
        break;
    }
    default:
        LookUpLocalHost(false);
        break;
    }
}

HostInfo::~HostInfo()
{
    // Runs while the lock is still held, since members are destroyed only after the destructor's
    // body.
    endhostent();
}

void HostInfo::LookUpLocalHost(bool storeName)
{
    m_hostEntry = nullptr;
    m_enumerating = true;
    resetHostList();
    char name[65] = {};
    // One byte less than the buffer is offered; the zeroed last byte ends the text even if a long
    // name was cut without a terminator.
    gethostname(name, sizeof name - 1);
    if (storeName)
    {
        m_hostName = name[0] != '\0' ? StdString(name) : StdString("192.168.1");
    }
    const StdString lookedUp = storeName ? m_hostName : StdString(name);
    m_hostEntry = gethostbyname(lookedUp.c_str());
    m_report.AddTrace(__LINE__, "hostname", lookedUp);
    if (m_hostEntry == nullptr)
    {
        m_report.AddFailure(StdString("HostInfo::HostInfo() Unable to get Network DB with server - ") + name);
    }
}

StdString HostInfo::getHostIPAddress() const
{
    // The address type is checked because four bytes are copied below, which would cut a longer
    // address.
    if (m_hostEntry == nullptr || m_hostEntry->h_addr_list == nullptr || m_hostEntry->h_addr_list[0] == nullptr ||
        m_hostEntry->h_addrtype != AF_INET)
    {
        m_report.AddFailure("HostInfo::getHostIPAddress() Unable to get host IP address");
        // The result need not be an address: it is the stored name, which only a storing local
        // lookup or HOST_BY_ADDRESS fills in.
        return m_hostName;
    }
    in_addr address{};
    // Copied because the list holds char pointers with no promise of alignment. The bytes are in
    // network order, as inet_ntop expects; only the first address is used.
    std::memcpy(&address, m_hostEntry->h_addr_list[0], sizeof address);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return StdString(text);
}

StdString HostInfo::getHostName() const
{
    if (m_hostEntry == nullptr || m_hostEntry->h_name == nullptr)
    {
        m_report.AddFailure("HostInfo::getHostName() Unable to get host name");
        return m_hostName;
    }
    return StdString(m_hostEntry->h_name);
}

bool HostInfo::getNextHost()
{
    if (!m_enumerating)
    {
        return false;
    }
    m_hostEntry = gethostent();
    // The end of the list also comes here and is recorded as a failure. The entry is then null, so
    // the getters fall back to the stored name.
    if (m_hostEntry == nullptr)
    {
        m_report.AddFailure("HostInfo::getNextHost() Unable to get Network DB entry for next Host");
        return false;
    }
    return true;
}

void HostInfo::resetHostList()
{
    endhostent();
    m_enumerating = true;
    // Rewinds the list and keeps the database open between calls. The current entry stays until
    // getNextHost replaces it.
    sethostent(1);
}
