/*
 * Checks the twelve-byte measurement record (CRC, seconds and value, four bytes each, low byte
 * first) from writing and reading back to damage, truncation and a full disk. Expected bytes are
 * built by the helpers here and compared with the raw file, so a mistake made alike in writing and
 * reading still shows. Writers mostly live in their own block, which closes the file before it is
 * read. The buffer that carries points to and from the file is also tested alone, for its limit of
 * 3000 points and its printed form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "System/LoggingControl/MeasurementBinaryFile.h"
#include "System/LoggingControl/MeasurementPointBuffer.h"
#include "support/LoopbackServer.h"
#include "support/SmallTmpfs.h"
#include "support/StreamCapture.h"
#include "support/TempRoot.h"

namespace
{
using Bytes = std::vector<uint8_t>;

void PutLittleEndian(Bytes& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        // Shifting takes the low byte first whatever the machine's own byte order: 0x6522DF69
        // becomes 69 DF 22 65.
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

uint32_t Bits(float value)
{
    uint32_t bits;
    // Copies the bit pattern instead of converting the number. Comparing bits also tells -0.0 from
    // 0.0, which == does not.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The record as the file format lays it out, built without the classes under test (Crc32 is computed
// bit by bit, sharing nothing with the firmware's table).
Bytes Record(int32_t seconds, float value)
{
    // The CRC covers the eight bytes that follow it, not itself. Negative seconds go in as two's
    // complement, so -1 is FF FF FF FF.
    Bytes covered;
    PutLittleEndian(covered, static_cast<uint32_t>(seconds));
    PutLittleEndian(covered, Bits(value));
    Bytes record;
    PutLittleEndian(record, Crc32(covered));
    record.insert(record.end(), covered.begin(), covered.end());
    return record;
}

Bytes ReadFile(const std::string& path)
{
    // A missing file gives an empty result just as an empty one does; use TempRoot::Exists to tell
    // them apart.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    // The stream closes on return, so a reader opened next finds all the bytes.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<int32_t> SecondsOf(const MeasurementPointBuffer& points)
{
    std::vector<int32_t> seconds;
    MeasurementDataPoint point;
    // GetPoint returns false past the last point, which ends the loop.
    for (size_t i = 0; points.GetPoint(i, point); ++i)
    {
        seconds.push_back(point.GetSeconds());
    }
    return seconds;
}

struct Point
{
    int32_t seconds;
    float value;
};

// Edge values: zero, negatives, seconds with four different bytes to show their order, both ends
// of int32_t, negative zero and infinity. The zero point must stay first, because a test below
// checks the first twelve bytes of the file against it.
const std::vector<Point> kPoints = {
    {0, 0.0F}, {1, 1.5F}, {-1, -2.25F}, {0x12345678, 3.0e6F}, {std::numeric_limits<int32_t>::min(), -0.0F},
    {std::numeric_limits<int32_t>::max(), std::numeric_limits<float>::infinity()}, {1356998399, 516.21171F}};

class MeasurementBinaryFileTest : public ::testing::Test
{
protected:
    std::string Path() const { return m_root / "/points.bin"; }

    TempRoot m_root;
};

TEST(MeasurementBinaryFileCrc, ReferenceGivesTheStandardCheckValues)
{
    const std::string digits = "123456789";
    EXPECT_EQ(Crc32(Bytes(digits.begin(), digits.end())), 0xCBF43926U);
    EXPECT_EQ(Crc32(Bytes(8, 0)), 0x6522DF69U);
    // A point of zero seconds and value 0.0 is eight zero bytes, so its CRC must equal the one
    // above.
    EXPECT_EQ(MeasurementPointBuffer::ComputeCRC(0, 0.0F), 0x6522DF69U);
}

TEST_F(MeasurementBinaryFileTest, EachPointBecomesOneLittleEndianRecordWithItsCrc)
{
    Bytes expected;
    {
        MeasurementBinaryFile file(Path(), std::ios::trunc, true);
        ASSERT_TRUE(file.GetLastResult());
        for (const Point& point : kPoints)
        {
            // The CRC passed in is deliberately wrong: the record must carry the one computed from
            // seconds and value.
            EXPECT_TRUE(file.WritePoint(MeasurementDataPoint(point.seconds, point.value, 0xDEADBEEFU)))
                << point.seconds;
            const Bytes record = Record(point.seconds, point.value);
            expected.insert(expected.end(), record.begin(), record.end());
            // Flushed with every point: a reader sees each record as soon as it is written.
            EXPECT_EQ(ReadFile(Path()), expected) << point.seconds;
        }
    }
    const Bytes zero = ReadFile(Path());
    ASSERT_GE(zero.size(), 12U);
    // The zero point's record: its CRC 0x6522DF69 with the low byte first, then eight zero bytes.
    EXPECT_EQ(Bytes(zero.begin(), zero.begin() + 12), (Bytes{0x69, 0xDF, 0x22, 0x65, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(MeasurementBinaryFileTest, WrittenPointsReadBackOldestFirstWithTheStoredCrcs)
{
    {
        MeasurementBinaryFile file(Path().c_str(), std::ios::out, true);
        for (const Point& point : kPoints)
        {
            ASSERT_TRUE(file.WritePoint(MeasurementDataPoint(point.seconds, point.value, 0)));
        }
        EXPECT_TRUE(file.Close());
        // Closing a file that is already closed reports false.
        EXPECT_FALSE(file.Close());
    }
    const Bytes stored = ReadFile(Path());

    MeasurementBinaryFile file(Path(), std::ios::in, false);
    ASSERT_TRUE(file.GetLastResult());
    // Seven points of 12 bytes make 84.
    EXPECT_EQ(file.GetFileSize(), static_cast<std::streamoff>(12 * kPoints.size()));
    // The second pass shows that ReadAll starts from the first record again and replaces the
    // earlier points: the size stays 7 instead of growing to 14.
    for (int pass = 0; pass < 2; ++pass)
    {
        const MeasurementPointBuffer& points = file.ReadAll();
        EXPECT_TRUE(file.GetLastResult());
        ASSERT_EQ(points.Size(), kPoints.size());
        for (size_t i = 0; i < kPoints.size(); ++i)
        {
            MeasurementDataPoint point;
            ASSERT_TRUE(points.GetPoint(i, point));
            EXPECT_EQ(point.GetSeconds(), kPoints[i].seconds);
            // Compared as bits so that the point with -0.0 must keep its sign.
            EXPECT_EQ(Bits(point.GetMeasurement()), Bits(kPoints[i].value));
            uint32_t storedCrc;
            // Record i starts at byte 12 * i with its CRC. The copy uses the machine's byte order,
            // so this check presumes a little-endian one.
            std::memcpy(&storedCrc, &stored[12 * i], 4);
            EXPECT_EQ(point.GetCRC(), storedCrc) << i;
        }
        MeasurementDataPoint beyond;
        EXPECT_FALSE(points.GetPoint(points.Size(), beyond));
    }
    // ReadAll returns to where the reader was: the first record is read next.
    uint8_t crc[4];
    ASSERT_TRUE(file.ReadBytes(crc, sizeof crc));
    EXPECT_EQ(Bytes(crc, crc + 4), Bytes(stored.begin(), stored.begin() + 4));
}

TEST_F(MeasurementBinaryFileTest, WriteAllAppendsTheBufferAsRecordsWithoutLosingTheFile)
{
    MeasurementPointBuffer buffer;
    Bytes expected;
    for (const Point& point : kPoints)
    {
        ASSERT_TRUE(buffer.AddPoint(point.seconds, point.value));
        const Bytes record = Record(point.seconds, point.value);
        expected.insert(expected.end(), record.begin(), record.end());
    }
    {
        MeasurementBinaryFile file(Path(), std::ios::trunc, true);
        // An empty buffer is refused and adds nothing, so the file afterwards holds just the
        // records of the next call.
        EXPECT_FALSE(file.WriteAll(MeasurementPointBuffer()));
        EXPECT_TRUE(file.WriteAll(buffer));
    }
    EXPECT_EQ(ReadFile(Path()), expected);
    {
        // Append mode keeps the seven records already there, so the file ends with fourteen.
        MeasurementBinaryFile file(Path(), std::ios::app, true);
        EXPECT_TRUE(file.WriteAll(buffer));
    }
    Bytes twice = expected;
    // Filled from expected, not from itself: inserting a vector's own range into it is not
    // allowed.
    twice.insert(twice.end(), expected.begin(), expected.end());
    EXPECT_EQ(ReadFile(Path()), twice);
}

TEST(MeasurementPointBufferTest, HoldsTheNewestThreeThousandPoints)
{
    MeasurementPointBuffer buffer;
    for (int32_t seconds = 0; seconds < 3000; ++seconds)
    {
        ASSERT_TRUE(buffer.AddPoint(seconds, static_cast<float>(seconds) / 4));
    }
    ASSERT_EQ(buffer.Size(), 3000U);
    // Five points beyond the limit push out the five oldest, 0 to 4. Index 0 then holds 5 and
    // index 2999 holds 3004, while the size stays the same.
    for (int32_t seconds = 3000; seconds < 3005; ++seconds)
    {
        EXPECT_TRUE(buffer.AddPoint(MeasurementDataPoint(seconds, 1.0F, 0)));
        EXPECT_EQ(buffer.Size(), 3000U);
    }
    MeasurementDataPoint point;
    ASSERT_TRUE(buffer.GetPoint(0, point));
    EXPECT_EQ(point.GetSeconds(), 5);
    ASSERT_TRUE(buffer.GetPoint(2999, point));
    EXPECT_EQ(point.GetSeconds(), 3004);
    EXPECT_EQ(point.GetCRC(), buffer.GetLastCRC());
    EXPECT_FALSE(buffer.GetPoint(3000, point));
    EXPECT_TRUE(buffer.Clear());
    EXPECT_EQ(buffer.Size(), 0U);
}

TEST_F(MeasurementBinaryFileTest, ReadingALongFileKeepsTheNewestPoints)
{
    Bytes bytes;
    // Ten records more than the buffer holds, so seconds 0 to 9 drop out and the oldest point left
    // is 10.
    for (int32_t seconds = 0; seconds < 3010; ++seconds)
    {
        const Bytes record = Record(seconds, 0.5F);
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    WriteFile(Path(), bytes);
    MeasurementBinaryFile file(Path(), std::ios::in, false);
    const MeasurementPointBuffer& points = file.ReadAll();
    EXPECT_TRUE(file.GetLastResult());
    ASSERT_EQ(points.Size(), 3000U);
    MeasurementDataPoint point;
    ASSERT_TRUE(points.GetPoint(0, point));
    EXPECT_EQ(point.GetSeconds(), 10);
}

// A damaged record must not read back as data; what stands before and after it still does.
TEST_F(MeasurementBinaryFileTest, ARecordWhoseCrcDoesNotMatchIsLeftOutAndFailsTheRead)
{
    struct Case
    {
        const char* what;
        size_t offset;  // in the middle record
    };
    // Within a record, bytes 0 to 3 are the CRC, 4 to 7 the seconds and 8 to 11 the value, so each
    // offset damages a different field.
    const Case cases[] = {{"stored CRC", 1}, {"seconds", 5}, {"value", 11}};
    for (const Case& c : cases)
    {
        Bytes bytes;
        for (int32_t seconds : {10, 20, 30})
        {
            const Bytes record = Record(seconds, 1.25F * static_cast<float>(seconds));
            bytes.insert(bytes.end(), record.begin(), record.end());
        }
        // The 12 skips the first record, so offset 1 changes byte 13 of the file. The XOR flips
        // one bit, which alters the byte whatever it held.
        bytes[12 + c.offset] ^= 0x10;
        WriteFile(Path(), bytes);

        MeasurementBinaryFile file(Path(), std::ios::in, false);
        const MeasurementPointBuffer& points = file.ReadAll();
        EXPECT_FALSE(file.GetLastResult()) << c.what;
        EXPECT_EQ(SecondsOf(points), (std::vector<int32_t>{10, 30})) << c.what;
        // 1.25 * 30 is 37.5: the last point is the third record, read after the damaged one.
        EXPECT_EQ(points.GetLastPoint().GetMeasurement(), 37.5F) << c.what;
    }
}

TEST_F(MeasurementBinaryFileTest, AnIncompleteLastRecordEndsTheRead)
{
    Bytes bytes = Record(7, 2.0F);
    const Bytes second = Record(8, 3.0F);
    // Five bytes of the second record: its whole CRC and one byte of its seconds. Unlike a CRC
    // that does not match, such a tail leaves the result of the read true.
    bytes.insert(bytes.end(), second.begin(), second.begin() + 5);
    WriteFile(Path(), bytes);

    MeasurementBinaryFile file(Path(), std::ios::in, false);
    const MeasurementPointBuffer& points = file.ReadAll();
    EXPECT_TRUE(file.GetLastResult());
    EXPECT_EQ(SecondsOf(points), std::vector<int32_t>{7});
}

TEST_F(MeasurementBinaryFileTest, NothingIsWrittenOrReadWithoutAnOpenFile)
{
    MeasurementBinaryFile unnamed(true);
    EXPECT_FALSE(unnamed.IsOpen());
    EXPECT_FALSE(unnamed.GetLastResult());
    EXPECT_EQ(unnamed.GetFileSize(), 0);
    EXPECT_FALSE(unnamed.WritePoint(MeasurementDataPoint(1, 1.0F, 0)));
    // The cast selects the const char* constructor, for which a null path must leave the file
    // closed.
    EXPECT_FALSE(MeasurementBinaryFile(static_cast<const char*>(nullptr), std::ios::out, true).IsOpen());

    // Reading a file that is not there opens nothing and creates nothing.
    MeasurementBinaryFile reader(Path(), std::ios::out, false);
    // The last argument, not the mode, decides here: with false, even std::ios::out creates no
    // file.
    EXPECT_FALSE(reader.GetLastResult());
    EXPECT_FALSE(TempRoot::Exists(Path()));
    EXPECT_EQ(reader.ReadAll().Size(), 0U);
    EXPECT_FALSE(reader.GetLastResult());

    // After the open succeeded and the file was closed, a point is not reported as stored.
    MeasurementBinaryFile writer(Path(), std::ios::in, true);
    // The reverse of the reader above: with true, the open succeeds although the mode is
    // std::ios::in and no file was there.
    ASSERT_TRUE(writer.GetLastResult());
    ASSERT_TRUE(writer.Close());
    EXPECT_FALSE(writer.WritePoint(MeasurementDataPoint(1, 1.0F, 0)));
    EXPECT_FALSE(writer.GetLastResult());
    EXPECT_EQ(ReadFile(Path()).size(), 0U);

    EXPECT_FALSE(writer.Write(nullptr, 4));
    uint8_t byte = 0;
    EXPECT_FALSE(writer.Write(&byte, 0));
    EXPECT_FALSE(writer.ReadBytes(nullptr, 4));
    EXPECT_FALSE(writer.ReadBytes(&byte, 0));
}

TEST(MeasurementBinaryFileFullDisk, APointThatCannotBeStoredIsReportedAsFailed)
{
    // On Linux this device opens normally but fails each write as if the disk were full. The
    // failure shows at once only because every point is flushed.
    MeasurementBinaryFile file("/dev/full", std::ios::out, true);
    ASSERT_TRUE(file.GetLastResult());
    EXPECT_FALSE(file.WritePoint(MeasurementDataPoint(1, 1.0F, 0)));
    EXPECT_FALSE(file.GetLastResult());
    // The stream stays failed: nothing after it is reported as written either.
    EXPECT_FALSE(file.WritePoint(MeasurementDataPoint(2, 2.0F, 0)));
}

// On a file system that runs out of space, every point reported as stored reads back, and none more.
TEST_F(MeasurementBinaryFileTest, PointsReportedStoredBeforeTheDiskFilledReadBack)
{
    SmallTmpfs disk(m_root / "/disk", 4096);
    if (!disk.IsMounted())
    {
        // Where the small file system cannot be mounted, the test is skipped with the reason, not
        // failed.
        GTEST_SKIP() << disk.Error();
    }
    const std::string path = m_root / "/disk/points.bin";
    // Both the number of points stored and the seconds of the next one, so the stored points are 0
    // to stored - 1.
    int32_t stored = 0;
    {
        MeasurementBinaryFile file(path, std::ios::trunc, true);
        ASSERT_TRUE(file.GetLastResult());
        while (file.WritePoint(MeasurementDataPoint(stored, 0.25F * static_cast<float>(stored), 0)))
        {
            ++stored;
            // Stops an endless loop: 100000 records would take 1.2 MB, far more than the 4096
            // bytes asked for.
            ASSERT_LT(stored, 100000) << "the disk never filled";
        }
        EXPECT_FALSE(file.GetLastResult());
    }
    ASSERT_GT(stored, 0);

    MeasurementBinaryFile file(path, std::ios::in, false);
    const MeasurementPointBuffer& points = file.ReadAll();
    // If the failed write left part of a record behind, that is an incomplete tail, which ends the
    // read without failing it.
    EXPECT_TRUE(file.GetLastResult());
    std::vector<int32_t> expected(static_cast<size_t>(stored));
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(SecondsOf(points), expected);
}

TEST(MeasurementPointBufferDump, PrintsThreeLinesPerPointOldestFirst)
{
    MeasurementPointBuffer buffer;
    buffer.AddPoint(0, 0.0F);
    buffer.AddPoint(-3, 2.5F);
    // The capture must be in place before Dump prints.
    StreamCapture out(STDOUT_FILENO);
    buffer.Dump();
    // 1696784233 is 0x6522DF69, the CRC of the zero point, printed in decimal.
    EXPECT_EQ(out.Text(),
              "CRC:         1696784233\nSeconds:     0\nMeasurement: 0\n"
              "CRC:         " + std::to_string(MeasurementPointBuffer::ComputeCRC(-3, 2.5F)) +
                  "\nSeconds:     -3\nMeasurement: 2.5\n");
}
}  // namespace
