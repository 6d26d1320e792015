#ifndef FRAMEWORKS_IPC_NETWORKING_TCPSOCKET_H
#define FRAMEWORKS_IPC_NETWORKING_TCPSOCKET_H

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "Frameworks/IPC/Networking/CommunicationsCommand.h"
#include "Frameworks/IPC/Networking/HostInfo.h"
#include "Frameworks/IPC/Networking/HostLookup.h"
#include "Frameworks/IPC/Networking/PayloadContainer.h"
#include "Frameworks/IPC/Networking/Socket.h"
#include "Frameworks/IPC/Networking/StopSignal.h"
#include "Frameworks/Utilities/StdString.h"

// A client stream socket: the connect, the transfer of test-link frames and of plain texts, and the stop
// that ends all of them from another thread.
//
// Frames are read whole: a header is its 32 bytes, a payload its length + 4, however the peer's writes
// split them; a frame cut short by the peer's close or an error is never returned. Sends go on until
// every byte is out (or fail, also once the send time-out has passed for the whole transfer), and never
// raise SIGPIPE. A send that fails after some of its bytes left stops the socket (Stop): the peer sees
// the connection end instead of a later frame or text taken for the rest of the cut one.
class TCPSocket : public Socket
{
public:
    enum class FrameRead
    {
        Frame,    // a header, and its payload when it announces one
        Skipped,  // a header whose payload could not be read: dropped
        Ended     // the peer closed, a receive failed, or the socket was stopped
    };

    // The longest request payload kept, in content bytes. Requests carry one short text (a serial
    // number, a pin or PWM value), so a reply always states its length in 24 bits and no server makes
    // the analyzer hold megabytes. A longer payload is read and discarded, its request dropped with a
    // logged text: the header tells where the next frame starts, so the link stays in step and the
    // frames sent after it are still answered.
    static constexpr uint32_t kLongestRequestPayload = 4096;

    TCPSocket();
    explicit TCPSocket(int port);
    ~TCPSocket() override;

    // Connects to host:port (the port set last); IsConnected tells the result. Ends at once, unconnected,
    // when the socket is stopped before or during it.
    virtual void ConnectToServer(const StdString& host, hostType type);

    // One header: null when the peer closed, a receive failed or the socket was stopped.
    std::unique_ptr<CommunicationsCommand> RecieveCommand();
    // One payload of length content bytes and its 4 CRC bytes; null when they did not all arrive.
    std::unique_ptr<PayloadContainer> RecievePayload(uint32_t length);
    // One frame: the header, then the payload it announces; a payload over kLongestRequestPayload is
    // read, discarded and logged, and the frame Skipped.
    FrameRead ReceiveFrame(std::unique_ptr<CommunicationsCommand>& header, std::unique_ptr<PayloadContainer>& payload);
    // What one receive brought, at most 1024 bytes and up to the first zero byte; "NULL" when the peer
    // closed or the receive failed.
    StdString ReceiveString();
    // The same, telling a received text "NULL" from the end: false, and text "NULL", when the peer
    // closed or the receive failed.
    bool ReceiveString(StdString& text);

    bool SendCommand(const StdString& text);
    // The 32 header bytes; false for no header.
    bool SendCommand(const CommunicationsCommand* header);
    // The payload's wire form; no payload counts as sent.
    bool SendPayload(PayloadContainer* payload);
    // One frame: the header, then the payload when the header went whole.
    bool SendCommandWithPayload(const CommunicationsCommand* header, PayloadContainer* payload);

    void SetConnected(bool connected) { m_connected = connected; }
    bool IsConnected() const { return m_connected.load(); }

    // Ends the connect, the pauses, the lookups and any receive or send under way, from any thread, for
    // good; the descriptor stays open until CloseConnection or the destructor, whose close then returns
    // at once (no lingering).
    void Stop();
    bool IsStopped() const { return m_stop.IsRaised(); }
    // Sleeps for the span; false when the socket was stopped before or meanwhile.
    bool Pause(std::chrono::milliseconds span);
    // Runs lookUp (a resolver lookup) and gives its texts; false, texts untouched, when the socket is
    // stopped before the lookup has ended.
    bool LookUp(const HostLookup::Function& lookUp, HostTexts& texts);

protected:
    // One receive into buffer; as recv: the count, 0 when the peer has closed, -1 with errno.
    virtual ssize_t ReceiveSome(void* buffer, size_t size);

private:
    enum class Transfer
    {
        Complete,
        Closed,
        Failed
    };
    Transfer ReceiveAll(uint8_t* buffer, size_t size, size_t& received);
    // Reads length content bytes and the 4 CRC bytes, keeping none.
    void DiscardPayload(uint32_t length);
    // flags are added to MSG_NOSIGNAL; sent grows by the bytes that left, whatever the result.
    bool SendAll(const uint8_t* bytes, size_t size, int flags, size_t& sent);
    bool SendHeader(const CommunicationsCommand* header, int flags, size_t& sent);
    bool SendPayload(PayloadContainer* payload, size_t& sent);
    // Stops the socket when a send that was not whole had sent bytes.
    void EndIfCut(bool whole, size_t sent);
    bool ConnectDescriptor(in_addr_t address);

    std::atomic<bool> m_connected{false};
    StopSignal m_stop;
};

#endif
