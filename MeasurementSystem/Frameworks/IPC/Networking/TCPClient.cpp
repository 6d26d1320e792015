/*
 * Carries a client link through its stages: finding the local and server texts, connecting,
 * sending, and reading the interface's hardware address. ResolveServer stores the address that
 * Connect then uses, and Connect sets up a new socket on every attempt. Lookups and transfers go
 * through m_socket, so one stop reaches them all. Lookup functions carry their own data, because
 * they may still be running after the client has stopped waiting.
 */
#include "Frameworks/IPC/Networking/TCPClient.h"

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "Frameworks/IPC/Networking/HostInfo.h"

namespace
{
constexpr size_t kHardwareAddressSize = 6;

// A close waits this long for unsent data; a reply to a peer that stops reading gives up after the send
// time-out instead of holding its sender.
std::atomic<int> g_lingerSeconds{10};
std::atomic<int> g_sendTimeoutSeconds{10};
}  // namespace

void TCPClient::SetDefaultTimes(int sendTimeoutSeconds, int lingerSeconds)
{
    g_sendTimeoutSeconds = sendTimeoutSeconds;
    g_lingerSeconds = lingerSeconds;
}

// The default times are copied here, so a later SetDefaultTimes does not change this client.
TCPClient::TCPClient()
    : m_interfaceName("eth0"), m_sendTimeoutSeconds(g_sendTimeoutSeconds), m_lingerSeconds(g_lingerSeconds)
{
}

bool TCPClient::GetLocalHostInfo()
{
    HostTexts local;
    if (!m_socket.LookUp(
            [] {
                // Declared before the lookup, which keeps a reference to the report and so must be
                // destroyed first.
                HostTexts texts;
                const HostInfo lookup(texts.report);
                texts.name = lookup.getHostName();
                texts.address = lookup.getHostIPAddress();
                return texts;
            },
            local))
    {
        return false;
    }
    // Stored even if one of them is empty; the result then tells whether both are known.
    m_localHostName = local.name;
    m_localIPAddress = local.address;
    return !m_localHostName.IsEmpty() && !m_localIPAddress.IsEmpty();
}

bool TCPClient::ResolveServer()
{
    HostTexts server;
    // The function takes this copy rather than the member, since the client may be gone while an
    // abandoned lookup still runs.
    const StdString host = m_serverIPAddress;
    if (!m_socket.LookUp(
            [host] {
                HostTexts texts;
                const HostInfo lookup(host, HOST_BY_ADDRESS, texts.report);
                texts.name = lookup.getHostName();
                texts.address = lookup.getHostIPAddress();
                return texts;
            },
            server) ||
        server.name.IsEmpty() || server.address.IsEmpty())
    {
        // The address text stays as it was, so the same lookup can be tried again.
        return false;
    }
    m_serverName = server.name;
    m_serverIPAddress = server.address;
    return true;
}

bool TCPClient::Connect(int port)
{
    // Has to come first: it replaces the socket, and options set earlier would be lost with the
    // old one.
    m_socket.SetPortNumber(port);
    m_socket.SetLingerOnOff(true);
    // This call settles the linger, overwriting the zero time from the line above; a time of 0
    // turns it off again.
    m_socket.SetLingerSeconds(m_lingerSeconds);
    m_socket.SetSendTimeout(m_sendTimeoutSeconds);
    m_socket.ConnectToServer(m_serverIPAddress, HOST_BY_ADDRESS);
    return m_socket.IsConnected();
}

bool TCPClient::SendCommand(const CommunicationsCommand* header, PayloadContainer* payload)
{
    return IsConnected() && m_socket.SendCommandWithPayload(header, payload);
}

std::vector<uint8_t> TCPClient::GetMACAddress(bool raw) const
{
    std::vector<uint8_t> result;
    // Serves only as a handle for the interface query, so the address can be read without a
    // connection.
    const int descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
    {
        return result;
    }
    ifreq request{};
    // One byte less than the field, which was zeroed, keeps a long name terminated.
    std::strncpy(request.ifr_name, m_interfaceName.c_str(), IFNAMSIZ - 1);
    if (ioctl(descriptor, SIOCGIFHWADDR, &request) == 0)
    {
        const auto* address = reinterpret_cast<const uint8_t*>(request.ifr_hwaddr.sa_data);
        if (raw)
        {
            result.assign(address, address + kHardwareAddressSize);
        }
        else
        {
            const StdString text = FormatMACAddress(address);
            result.assign(text.begin(), text.end());
            // 12 digits and 5 colons make 17 characters; the zero byte makes 18.
            result.push_back(0);
        }
    }
    close(descriptor);
    return result;
}

StdString FormatMACAddress(const uint8_t* address)
{
    static const char kDigits[] = "0123456789ABCDEF";
    StdString text;
    for (size_t i = 0; i < kHardwareAddressSize; ++i)
    {
        // High half first: 0x1B gives 1, then B. The caller must supply six readable bytes.
        text += kDigits[address[i] >> 4];
        text += kDigits[address[i] & 0x0F];
        if (i + 1 < kHardwareAddressSize)
        {
            text += ':';
        }
    }
    return text;
}
