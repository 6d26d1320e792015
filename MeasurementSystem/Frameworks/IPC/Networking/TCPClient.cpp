#include "Frameworks/IPC/Networking/TCPClient.h"

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "Frameworks/IPC/Networking/HostInfo.h"

namespace
{
constexpr int kLingerSeconds = 10;
// A reply to a peer that stops reading gives up after this long instead of holding its sender.
constexpr int kSendTimeoutSeconds = 10;
constexpr size_t kHardwareAddressSize = 6;
}  // namespace

TCPClient::TCPClient() : m_interfaceName("eth0")
{
}

bool TCPClient::GetLocalHostInfo()
{
    const HostInfo local;
    m_localHostName = local.getHostName();
    m_localIPAddress = local.getHostIPAddress();
    return !m_localHostName.IsEmpty() && !m_localIPAddress.IsEmpty();
}

bool TCPClient::ResolveServer()
{
    StdString name;
    StdString address;
    {
        const HostInfo server(m_serverIPAddress, HOST_BY_ADDRESS);
        name = server.getHostName();
        address = server.getHostIPAddress();
    }
    if (name.IsEmpty() || address.IsEmpty())
    {
        return false;
    }
    m_serverName = name;
    m_serverIPAddress = address;
    return true;
}

bool TCPClient::Connect(int port)
{
    m_socket.SetPortNumber(port);
    m_socket.SetLingerOnOff(true);
    m_socket.SetLingerSeconds(kLingerSeconds);
    m_socket.SetSendTimeout(kSendTimeoutSeconds);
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
    const int descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
    {
        return result;
    }
    ifreq request{};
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
        text += kDigits[address[i] >> 4];
        text += kDigits[address[i] & 0x0F];
        if (i + 1 < kHardwareAddressSize)
        {
            text += ':';
        }
    }
    return text;
}
