#include "Frameworks/IPC/Networking/HostInfo.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "Frameworks/Messaging/MessageController.h"

namespace
{
std::mutex g_resolverLock;

void LogFailure(const StdString& text)
{
    MessageController::LogMessage(text, ERROR_LOG_LEVEL, Controller::TestInterface);
}

// Diagnostics of the lookups on standard output.
void Trace(int line, const char* label, const char* text)
{
    std::printf("%s, %d, %s: %s\n", __FILE__, line, label, text);
    std::fflush(stdout);
}
}  // namespace

HostInfo::HostInfo() : m_resolverLock(g_resolverLock)
{
    LookUpLocalHost(true);
}

HostInfo::HostInfo(const StdString& host, hostType type) : m_resolverLock(g_resolverLock)
{
    switch (type)
    {
    case HOST_BY_NAME:
        m_hostEntry = gethostbyname(host.c_str());
        Trace(__LINE__, "Remote hostname", host.c_str());
        if (m_hostEntry == nullptr)
        {
            LogFailure("HostInfo::HostInfo  Unable to retrieve host my name");
        }
        break;
    case HOST_BY_ADDRESS:
    {
        m_hostName = host;
        in_addr address{};
        address.s_addr = inet_addr(host.c_str());
        if (address.s_addr == INADDR_NONE)
        {
            LogFailure("HostInfo::HostInfo(StdString & hostName, hostType type) Unable to get netAddr for server - " +
                       host);
        }
        m_hostEntry = gethostbyaddr(&address, 4, AF_INET);
        Trace(__LINE__, "hostname IP", host.c_str());
        if (m_hostEntry == nullptr)
        {
            LogFailure(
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
    endhostent();
}

void HostInfo::LookUpLocalHost(bool storeName)
{
    m_hostEntry = nullptr;
    m_enumerating = true;
    resetHostList();
    char name[65] = {};
    gethostname(name, sizeof name - 1);
    if (storeName)
    {
        m_hostName = name[0] != '\0' ? StdString(name) : StdString("192.168.1");
    }
    const StdString lookedUp = storeName ? m_hostName : StdString(name);
    m_hostEntry = gethostbyname(lookedUp.c_str());
    Trace(__LINE__, "hostname", lookedUp.c_str());
    if (m_hostEntry == nullptr)
    {
        LogFailure(StdString("HostInfo::HostInfo() Unable to get Network DB with server - ") + name);
    }
}

StdString HostInfo::getHostIPAddress() const
{
    if (m_hostEntry == nullptr || m_hostEntry->h_addr_list == nullptr || m_hostEntry->h_addr_list[0] == nullptr ||
        m_hostEntry->h_addrtype != AF_INET)
    {
        LogFailure("HostInfo::getHostIPAddress() Unable to get host IP address");
        return m_hostName;
    }
    in_addr address{};
    std::memcpy(&address, m_hostEntry->h_addr_list[0], sizeof address);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return StdString(text);
}

StdString HostInfo::getHostName() const
{
    if (m_hostEntry == nullptr || m_hostEntry->h_name == nullptr)
    {
        LogFailure("HostInfo::getHostName() Unable to get host name");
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
    if (m_hostEntry == nullptr)
    {
        LogFailure("HostInfo::getNextHost() Unable to get Network DB entry for next Host");
        return false;
    }
    return true;
}

void HostInfo::resetHostList()
{
    endhostent();
    m_enumerating = true;
    sethostent(1);
}
