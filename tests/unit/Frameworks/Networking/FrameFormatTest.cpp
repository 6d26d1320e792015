/*
 * Checks, byte for byte, how requests and responses are laid out and how messages carry them,
 * without opening a connection. Request headers are cut from frames made by the test support code
 * and copied raw into a CommunicationsCommand, so its getters are tested on bytes it did not write
 * itself. The response tests go the other way: a CommandResponse takes a request header, collects
 * items, is built, and its bytes are then read back at fixed offsets. SetCommand has to come
 * before the items, because it drops those already added. The payload and message tests cover item
 * layouts, the trailing CRC and the ownership of copies.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Frameworks/IPC/Networking/CRC32.h"
#include "Frameworks/IPC/Networking/CommandResponse.h"
#include "Frameworks/IPC/Networking/CommunicationsCommand.h"
#include "Frameworks/IPC/Networking/PayloadContainer.h"
#include "Frameworks/Messaging/LogInfoMessage.h"
#include "Frameworks/Messaging/MeasurementMessage.h"
#include "Frameworks/Messaging/TestCommandMessage.h"
#include "Frameworks/Utilities/TimeSpec.h"
#include "support/LiveMessageCheck.h"
#include "support/LoopbackServer.h"

namespace
{
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Reads a little-endian number of up to 4 bytes, starting from its highest byte: 10 00 00 with
// width 3 gives 16. A range beyond the end throws from at() instead of reading stray memory.
uint32_t Le(const std::vector<uint8_t>& bytes, size_t offset, size_t width)
{
    uint32_t value = 0;
    for (size_t i = width; i > 0; --i)
    {
        value = (value << 8) | bytes.at(offset + i - 1);
    }
    return value;
}

// Overwrites a default header with the first kHeaderSize bytes of the frame. Payload bytes behind
// them are left out, so content matters here only through the header fields it leads to.
CommunicationsCommand HeaderOf(const Request& request)
{
    CommunicationsCommand header;
    const std::vector<uint8_t> frame = FrameBytes(request);
    std::memcpy(header.GetHeaderBuffer(), frame.data(), CommunicationsCommand::kHeaderSize);
    return header;
}

TEST(Crc32Test, GivesTheStandardCheckValues)
{
    const CRC32 crc;
    const struct
    {
        std::string text;
        uint32_t expected;
    } cases[] = {
        {"", 0x00000000U},
        {"123456789", 0xCBF43926U},
        {"a", 0xE8B7BE43U},
        {std::string(1, '\0'), 0xD202EF8DU},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339U},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.expected, crc.Compute(Bytes(c.text))) << c.text;
        EXPECT_TRUE(crc.Check(Bytes(c.text), c.expected));
        // Flipping the lowest bit gives a value that differs as little as possible, so a Check
        // that compared only part of the CRC could be caught.
        EXPECT_FALSE(crc.Check(Bytes(c.text), c.expected ^ 1U));
    }
    // Every byte value in every position, against a bitwise computation.
    std::vector<uint8_t> all;
    for (int i = 0; i < 4096; ++i)
    {
        // As 7 is odd, i * 7 runs through all 256 byte values in each block of 256. Adding i / 256
        // shifts every block by one: index 0 holds 0, index 256 holds 1.
        all.push_back(static_cast<uint8_t>(i * 7 + i / 256));
    }
    EXPECT_EQ(Crc32(all), crc.Compute(all));
    // The lowest bit moves to the top of the given width, so the same 0x01 becomes 0x80 in 8 bits
    // and 0x80000000 in 32.
    EXPECT_EQ(0x80U, CRC32::ReflectBits(0x01, 8));
    EXPECT_EQ(0x0FU, CRC32::ReflectBits(0xF0, 8));
    EXPECT_EQ(0x80000000U, CRC32::ReflectBits(0x01, 32));
}

TEST(CommunicationsCommandTest, ReadsTheFieldsOfARequest)
{
    Request request;
    request.code = 13005;
    // Sets bits 0, 1, 2 and 15. Bit 0 is the data flag that HasPayload needs besides a length.
    request.flags = 0x8007;
    request.content = "1";
    request.periodSeconds = 2;
    request.periodFraction = 5000;
    const CommunicationsCommand header = HeaderOf(request);
    EXPECT_EQ(13005, header.GetCommandCode());
    // The length of a request counts its content alone, 1 byte here; the CRC that follows on the
    // wire is not included. A response counts its CRC too.
    EXPECT_EQ(1U, header.GetLength());
    EXPECT_EQ(1U, header.GetLengthBytes());
    EXPECT_FALSE(header.IsDataFlagClear());
    EXPECT_TRUE(header.HasPayload());
    EXPECT_TRUE(header.IsBinaryFormat());
    EXPECT_TRUE(header.GetFlagBit1());
    EXPECT_TRUE(header.GetFlagBit15());
    EXPECT_EQ(0xA5, header.GetHeaderByte());
    EXPECT_FLOAT_EQ(2.5F, header.GetPeriod());
    EXPECT_EQ(0x04030201U, header.GetFirstAddress());

    const CommunicationsCommand fresh;
    EXPECT_EQ(10001, fresh.GetCommandCode());
    EXPECT_EQ(0U, fresh.GetLength());
    EXPECT_EQ(0.0F, fresh.GetPeriod());
}

TEST(CommunicationsCommandTest, APayloadFollowsOnlyADataFlagWithALength)
{
    // Both conditions are needed: 0x8006 has bit 0 clear, so even a length of 300 means no
    // payload. 0xFFFFFF is the largest value the three length bytes can hold.
    const struct
    {
        uint16_t flags;
        uint32_t length;
        bool payload;
    } cases[] = {{0x0001, 0, false}, {0x0001, 5, true}, {0x0000, 5, false}, {0x8006, 300, false}, {0x0001, 0xFFFFFF, true}};
    for (const auto& c : cases)
    {
        CommunicationsCommand header;
        header.SetFlags(c.flags);
        header.SetLength(c.length);
        EXPECT_EQ(c.payload, header.HasPayload()) << c.flags << " " << c.length;
        EXPECT_EQ(c.length, header.GetLength());
    }
}

TEST(CommunicationsCommandTest, PeriodsConvertToWholeSecondsAndTenThousandths)
{
    // Fractions are cut, not rounded: 12.34567 gives 3456 although 3457 is nearer. Negative
    // periods become 0, and 70000 stops at 65535 with no fraction instead of wrapping round in 16
    // bits.
    const struct
    {
        float seconds;
        uint16_t whole;
        uint16_t fraction;
    } set[] = {{12.34567F, 12, 3456}, {0.5F, 0, 5000}, {0.25F, 0, 2500}, {0.0F, 0, 0}, {-1.0F, 0, 0}, {70000.0F, 65535, 0}};
    for (const auto& c : set)
    {
        CommunicationsCommand header;
        header.SetPeriod(c.seconds);
        EXPECT_EQ(c.whole, header.GetPeriodSeconds()) << c.seconds;
        EXPECT_EQ(c.fraction, header.GetPeriodFraction()) << c.seconds;
    }

    // A fresh TimeSpec holds the clock's time; the span must hold the period and nothing of the clock.
    const struct
    {
        uint16_t whole;
        uint16_t fraction;
        long seconds;
        long nanoseconds;
        float period;
    } read[] = {{2, 5000, 2, 500000000, 2.5F}, {1, 9999, 1, 999900000, 1.9999F}, {0, 2500, 0, 250000000, 0.25F},
                {1, 10000, 1, 0, 1.0F},        {0, 65535, 0, 0, 0.0F},             {65535, 0, 65535, 0, 65535.0F}};
    // One unit of the fraction is 100000 ns, so 9999 gives 999900000 ns. A fraction of 10000 or
    // more would reach a whole second and counts as 0, which keeps the nanoseconds below one
    // second.
    for (const auto& c : read)
    {
        Request request;
        request.periodSeconds = c.whole;
        request.periodFraction = c.fraction;
        const CommunicationsCommand header = HeaderOf(request);
        TimeSpec span;
        EXPECT_FLOAT_EQ(c.period, header.GetPeriodTimeSpec(&span)) << c.whole << "." << c.fraction;
        EXPECT_EQ(c.seconds, span.GetSeconds()) << c.whole << "." << c.fraction;
        EXPECT_EQ(c.nanoseconds, span.GetNanoseconds()) << c.whole << "." << c.fraction;
        EXPECT_FLOAT_EQ(c.period, header.GetPeriod());
    }
}

// The request carries what a response must not copy: padding 0xEE, a stamp, a period, flags 1 and 15.
TEST(CommandResponseTest, BuildsItsHeaderFromTheRequestsAndItsPayloadFromTheItems)
{
    Request request;
    request.code = 30100;
    request.flags = 0x8003;
    request.length = 0;
    request.periodSeconds = 7;
    request.periodFraction = 1234;
    request.content = "ignored";
    const CommunicationsCommand header = HeaderOf(request);

    CommandResponse response;
    response.SetCommand(&header);
    // The two clock readings enclose both AddString and BuildResponse, so the item's stamp and the
    // header's stamp must both lie between them.
    timespec before{};
    clock_gettime(CLOCK_REALTIME, &before);
    response.AddString("abc");
    response.BuildResponse();
    timespec after{};
    clock_gettime(CLOCK_REALTIME, &after);

    // The request's first address, 01 02 03 04 on the wire, stands second in the response, behind
    // the other address.
    const std::vector<uint8_t> out(response.GetHeaderBuffer(), response.GetHeaderBuffer() + 32);
    EXPECT_EQ((std::vector<uint8_t>{0x0A, 0x0B, 0x0C, 0x0D, 0x01, 0x02, 0x03, 0x04, 0xA5, 0x00}),
              std::vector<uint8_t>(out.begin(), out.begin() + 10));
    // Bits 1 and 15 without bit 0, though 16 payload bytes go with this header: in a response, bit
    // 0 is no sign of a payload.
    EXPECT_EQ(0x8002U, Le(out, 10, 2));
    EXPECT_EQ(30100U, Le(out, 12, 2));
    // A string item is 8 bytes of time stamp, then the text with its closing zero: 8 + 4 = 12, and
    // 4 more for the CRC.
    EXPECT_EQ(16U, Le(out, 14, 3)) << "12 content bytes and the CRC";
    for (size_t offset : {17, 18, 19, 20, 21, 22, 23})
    {
        EXPECT_EQ(0, out[offset]) << offset;
    }
    // Seconds are at offset 24 and nanoseconds at 28. Both sides of the comparisons are turned
    // into double in the same way, so rounding cannot reverse their order.
    const double stamp = Le(out, 24, 4) + Le(out, 28, 4) / 1e9;
    EXPECT_GE(stamp, before.tv_sec + before.tv_nsec / 1e9);
    EXPECT_LE(stamp, after.tv_sec + after.tv_nsec / 1e9);

    const std::vector<uint8_t> wire = response.GetBuffer();
    ASSERT_EQ(16U, wire.size());
    const std::vector<uint8_t> content(wire.begin(), wire.end() - 4);
    EXPECT_EQ((std::vector<uint8_t>{'a', 'b', 'c', 0}), std::vector<uint8_t>(content.begin() + 8, content.end()));
    const double itemStamp = Le(content, 0, 4) + Le(content, 4, 4) / 1e9;
    EXPECT_GE(itemStamp, before.tv_sec + before.tv_nsec / 1e9);
    // The item is stamped when it is added and the header when the response is built, so the item
    // can't be the later one.
    EXPECT_LE(itemStamp, stamp);
    EXPECT_EQ(Crc32(content), Le(wire, 12, 4));

    // Without items: the CRC of nothing, 0.
    CommandResponse empty;
    empty.SetCommand(&header);
    empty.BuildResponse();
    EXPECT_EQ(4U, empty.GetPayloadSize());
    EXPECT_EQ(4U, static_cast<const CommunicationsCommand&>(empty).GetLength());
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), empty.GetBuffer());
}

TEST(CommandResponseTest, CountsTheResultsARequestAsksFor)
{
    // The length field of the request serves as the number of results wanted, and 0 stands for one
    // result.
    const struct
    {
        uint32_t length;
        uint32_t count;
    } cases[] = {{0, 1}, {1, 1}, {3, 3}};
    for (const auto& c : cases)
    {
        Request request;
        request.length = c.length;
        const CommunicationsCommand header = HeaderOf(request);
        CommandResponse response;
        // Added before SetCommand on purpose: afterwards only the 4 CRC bytes may be left in the
        // payload.
        response.AddString("left over from the command before");
        response.SetCommand(&header);
        EXPECT_EQ(c.count, response.GetCount());
        EXPECT_EQ(4U, response.GetPayloadSize()) << "the previous items are gone";
        for (uint32_t i = 0; i < c.count; ++i)
        {
            EXPECT_FALSE(response.IsDone());
            response.DecrementCount();
        }
        EXPECT_TRUE(response.IsDone());
    }
}

TEST(PayloadContainerTest, LaysOutSampleAndMeasurementItems)
{
    PayloadContainer payload;
    // One 8-byte stamp for the whole group, then 12 bytes a sample. The third value of the second
    // sample is therefore at 8 + 12 + 8 = 28.
    payload.AddSamples({AdcSample{0x01020304, 0x05060708, -2}, AdcSample{10, 20, 0x12345678}});
    MeasurementResults results;
    TimeInfo time;
    time.SetTime(timespec{1700000000, 123456789});
    results.SetTime(time);
    results.SetChlorine(516.21171);
    MeasurementMessage measurement;
    measurement.SetMeasurementResults(results);
    payload.AddMeasurement(&measurement);
    LogInfoMessage other;
    // A message that is no measurement adds no bytes, which the total size of 48 below confirms.
    payload.AddMeasurement(&other);

    const std::vector<uint8_t> content = payload.GetData();
    ASSERT_EQ(8U + 24U + 16U, content.size());
    EXPECT_EQ((std::vector<uint8_t>{0x04, 0x03, 0x02, 0x01, 0x08, 0x07, 0x06, 0x05, 0xFE, 0xFF, 0xFF, 0xFF}),
              std::vector<uint8_t>(content.begin() + 8, content.begin() + 20));
    EXPECT_EQ(0x12345678U, Le(content, 28, 4));
    EXPECT_EQ(1700000000U, Le(content, 32, 4));
    EXPECT_EQ(123456789U, Le(content, 36, 4));
    double chlorine = 0;
    // The double is put together from its two little-endian halves and copied bit by bit, so the
    // comparison can be exact.
    const uint64_t bits = Le(content, 40, 4) | static_cast<uint64_t>(Le(content, 44, 4)) << 32;
    std::memcpy(&chlorine, &bits, sizeof chlorine);
    EXPECT_EQ(516.21171, chlorine);
    EXPECT_EQ(Crc32(content), Le(payload.GetBuffer(), content.size(), 4));
}

TEST(PayloadContainerTest, AReceivedPayloadKeepsItsBytesAndItsCopiesReadThemAgain)
{
    std::vector<uint8_t> wire = Bytes("SN-42");
    wire.insert(wire.end(), {0xDE, 0xAD, 0xBE, 0xEF});
    PayloadContainer received;
    received.SetReceived(wire);
    EXPECT_EQ(5U, received.GetLength());
    EXPECT_EQ("SN-42", received.GetDataString());
    PayloadContainer copy;
    // Assigning to an existing object tests the assignment operator; an initialization would have
    // used the copy constructor.
    copy = received;
    EXPECT_EQ("SN-42", copy.GetDataString());
    // The copy keeps the four received bytes as its CRC, and they do not match the text. Receiving
    // does not reject them; ComputeCRC has to replace them before the check passes.
    EXPECT_FALSE(copy.VerifyCRC());
    copy.ComputeCRC();
    EXPECT_TRUE(copy.VerifyCRC());
}

class TestCommandMessageTest : public LiveMessageCheck
{
};

TEST_F(TestCommandMessageTest, AClonesOwnsCopiesOfHeaderAndPayload)
{
    Request request;
    request.code = 30200;
    request.flags = 1;
    request.content = "SN-1";
    auto message = std::make_unique<TestCommandMessage>();
    message->SetCommunicationsCommand(std::make_unique<CommunicationsCommand>(HeaderOf(request)));
    message->SetLink(7);

    // Clone hands over a raw pointer that the caller owns. This first clone is made without a
    // payload, which must give a null payload and not a failure.
    std::unique_ptr<MessageBase> clone(message->Clone());
    auto& copy = static_cast<TestCommandMessage&>(*clone);
    ASSERT_NE(nullptr, copy.GetCommunicationsCommand());
    EXPECT_NE(message->GetCommunicationsCommand(), copy.GetCommunicationsCommand());
    EXPECT_EQ(nullptr, copy.GetPayloadContainer());
    EXPECT_EQ(7U, copy.GetLink());
    EXPECT_EQ(TEST_COMMAND_DATA_MESSAGE, copy.GetDataType());
    // Destroying the clone frees its header. The original's header is read next and would be gone
    // if the two shared it.
    clone.reset();
    EXPECT_EQ(30200, message->GetCommunicationsCommand()->GetCommandCode());

    auto payload = std::make_unique<PayloadContainer>();
    // The last four bytes are taken as the CRC, so the text is the four bytes before them.
    payload->SetReceived({'S', 'N', '-', '1', 0, 0, 0, 0});
    message->SetPayloadContainer(std::move(payload));
    clone.reset(message->Clone());
    EXPECT_EQ("SN-1", static_cast<TestCommandMessage&>(*clone).GetPayloadContainer()->GetDataString());
    EXPECT_FALSE(static_cast<TestCommandMessage&>(*clone).IsLinkDown());
    // A message with neither header nor link set counts as the news that a link is down.
    EXPECT_TRUE(TestCommandMessage().IsLinkDown());
}
}  // namespace
