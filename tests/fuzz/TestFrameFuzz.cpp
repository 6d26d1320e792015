/*
 * Splits the input into a list of piece sizes and a byte stream, then calls ReceiveFrame until the
 * stream is used up. Before judging a result, the loop decodes the bytes at its own offset and
 * works out whether a frame, a skip or the end is due. The offset is advanced by this decode alone
 * and compared with what the socket handed out, so a reader that drifts out of step is caught at
 * once. Each accepted frame is also answered through CheckResponse.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Frameworks/IPC/Networking/CommandResponse.h"
#include "Frameworks/IPC/Networking/TCPSocket.h"

// A test server's byte stream through the link's own frame reading, delivered in pieces whose sizes the
// input chooses (short reads, deterministic). Each frame must be the one an independent decode finds,
// consume exactly its bytes, and give a response that keeps the header rules and carries a right CRC.
namespace
{
void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Reads a little-endian number: the bytes 34 12 with width 2 give 0x1234. The width may be at most
// 4, the size of the result.
uint32_t Le(const uint8_t* bytes, size_t width)
{
    uint32_t value = 0;
    for (size_t i = width; i > 0; --i)
    {
        value = (value << 8) | bytes[i - 1];
    }
    return value;
}

// The reflected CRC-32, worked bit by bit without a table so that it shares nothing with the code
// under test. No bytes at all give 0.
uint32_t BitwiseCrc32(const uint8_t* bytes, size_t size)
{
    uint32_t crc = 0xFFFFFFFFU;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
        {
            crc = (crc & 1U) != 0 ? (crc >> 1) ^ 0xEDB88320U : crc >> 1;
        }
    }
    return ~crc;
}

// The socket's receives answered from the input: each gives at most the next piece size, then the
// stream's end reads as the peer's close.
class ScriptedSocket : public TCPSocket
{
public:
    ScriptedSocket(const uint8_t* stream, size_t size, std::vector<size_t> pieces)
        : m_stream(stream), m_size(size), m_pieces(std::move(pieces))
    {
    }
    size_t Consumed() const { return m_offset; }

protected:
    // Gives the smallest of the next piece size, the room asked for and what is left. With pieces
    // of 3, a 32-byte header takes eleven receives, ten of 3 bytes and one of 2. The sizes are
    // used in rotation, so the list must not be empty, and a size of 0 would look like a close in
    // mid-stream.
    ssize_t ReceiveSome(void* buffer, size_t size) override
    {
        size_t piece = m_pieces[m_next++ % m_pieces.size()];
        piece = std::min(std::min(piece, size), m_size - m_offset);
        std::memcpy(buffer, m_stream + m_offset, piece);
        m_offset += piece;
        return static_cast<ssize_t>(piece);
    }

private:
    const uint8_t* m_stream;
    size_t m_size;
    std::vector<size_t> m_pieces;
    size_t m_next = 0;
    size_t m_offset = 0;
};

// Builds a response whose body is the request's payload, or the request's 32 header bytes if it
// had none, and checks the header against the request's raw bytes.
void CheckResponse(const CommunicationsCommand& request, const uint8_t* requestBytes, PayloadContainer* payload)
{
    CommandResponse response;
    response.SetCommand(&request);
    if (payload != nullptr)
    {
        response.AddString(payload->GetDataString());
    }
    else
    {
        response.AddBytes(std::vector<uint8_t>(requestBytes, requestBytes + 32));
    }
    response.BuildResponse();
    const uint8_t* out = response.GetHeaderBuffer();
    const std::vector<uint8_t> wire = response.GetBuffer();
    // Bytes 0 to 3 and 4 to 7 hold the two addresses, which must change places in the answer.
    if (std::memcmp(out, requestBytes + 4, 4) != 0 || std::memcmp(out + 4, requestBytes, 4) != 0)
    {
        Fail("addresses not exchanged");
    }
    if (out[8] != requestBytes[8] || Le(out + 12, 2) != Le(requestBytes + 12, 2))
    {
        Fail("header byte or command code changed");
    }
    // The lowest flag must be clear in the response even though it carries a body, and the other
    // flags are copied: request flags 0x0005 give 0x0004.
    if (Le(out + 10, 2) != (Le(requestBytes + 10, 2) & 0xFFFEU))
    {
        Fail("flags other than the data flag changed");
    }
    for (size_t zero : {9, 17, 18, 19, 20, 21, 22, 23})
    {
        if (out[zero] != 0)
        {
            Fail("padding or period not zero");
        }
    }
    // The response's length field includes the four CRC bytes, whereas the length in a request
    // leaves them out. The minimum of 4 is tested first because the CRC check below subtracts 4
    // from the size.
    if (wire.size() < 4 || Le(out + 14, 3) != wire.size() || response.GetPayloadSize() != wire.size())
    {
        Fail("length is not the payload's size");
    }
    // The CRC covers the whole body except its own last four bytes, where it is stored
    // little-endian.
    if (Le(wire.data() + wire.size() - 4, 4) != BitwiseCrc32(wire.data(), wire.size() - 4))
    {
        Fail("wrong CRC");
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
    {
        return 0;
    }
    // The first byte: how many piece sizes follow (1 to 8); then the sizes (0 stands for 1); then the stream.
    const size_t count = 1 + (data[0] & 7U);
    // From here on the piece list is known to be complete; the stream after it may be empty.
    if (size < 1 + count)
    {
        return 0;
    }
    std::vector<size_t> pieces;
    for (size_t i = 0; i < count; ++i)
    {
        pieces.push_back(data[1 + i] == 0 ? 1 : data[1 + i]);
    }
    const uint8_t* stream = data + 1 + count;
    const size_t length = size - 1 - count;
    ScriptedSocket socket(stream, length, pieces);

    size_t offset = 0;
    for (;;)
    {
        std::unique_ptr<CommunicationsCommand> header;
        std::unique_ptr<PayloadContainer> payload;
        const TCPSocket::FrameRead read = socket.ReceiveFrame(header, payload);
        // The independent decode of what comes next.
        if (length - offset < 32)
        {
            // Holds for a remainder of 0 to 31 bytes: the bytes of a partial header are consumed,
            // but no header is handed out.
            if (read != TCPSocket::FrameRead::Ended || header != nullptr || socket.Consumed() != length)
            {
                Fail("a header cut short was not the end");
            }
            break;
        }
        const uint8_t* bytes = stream + offset;
        const bool dataFlag = (Le(bytes + 10, 2) & 1U) != 0;
        const uint32_t announced = Le(bytes + 14, 3);
        // Without the data flag the length field is ignored, and a flag with length 0 announces
        // nothing. In both cases the frame is just its 32 header bytes, with no CRC after them.
        const bool hasPayload = dataFlag && announced != 0;
        // At least 32 bytes are left here, so the subtraction cannot wrap. With 40 left and 10
        // announced, 8 is less than the 14 needed. This test comes before the size limit because
        // an oversized payload that is also cut short can only be consumed up to the stream's end.
        if (hasPayload && length - offset - 32 < static_cast<size_t>(announced) + 4)
        {
            if (read != TCPSocket::FrameRead::Skipped || header != nullptr || payload != nullptr ||
                socket.Consumed() != length)
            {
                Fail("a payload cut short was used");
            }
            // The loop goes round once more, and with nothing left the next read must report the
            // end.
            offset = length;
            continue;
        }
        if (hasPayload && announced > TCPSocket::kLongestRequestPayload)
        {
            // The payload and its CRC must be read past even though they are dropped; otherwise
            // the next header would be taken from the middle of the payload.
            offset += 32 + static_cast<size_t>(announced) + 4;
            if (read != TCPSocket::FrameRead::Skipped || header != nullptr || payload != nullptr ||
                socket.Consumed() != offset)
            {
                Fail("an oversized payload was kept or not consumed whole");
            }
            continue;
        }
        if (read != TCPSocket::FrameRead::Frame || header == nullptr)
        {
            Fail("a whole frame was not read");
        }
        // The length field must be reported as sent even when the data flag is clear and it
        // announces no payload.
        if (std::memcmp(header->GetHeaderBuffer(), bytes, 32) != 0 || header->HasPayload() != hasPayload ||
            header->GetCommandCode() != Le(bytes + 12, 2) || header->GetLength() != announced)
        {
            Fail("the header differs from the bytes sent");
        }
        offset += 32;
        if (hasPayload)
        {
            if (payload == nullptr || payload->GetLength() != announced ||
                payload->GetData() != std::vector<uint8_t>(stream + offset, stream + offset + announced))
            {
                Fail("the payload differs from the bytes sent");
            }
            // The four CRC bytes are stepped over here and do not take part in the comparison
            // above.
            offset += static_cast<size_t>(announced) + 4;
        }
        else if (payload != nullptr)
        {
            Fail("a payload that was not announced");
        }
        if (socket.Consumed() != offset)
        {
            Fail("a frame consumed other bytes than its own");
        }
        // The bytes pointer still marks this frame's header, although the offset has already moved
        // to the next frame.
        CheckResponse(*header, bytes, payload.get());
    }
    return 0;
}
