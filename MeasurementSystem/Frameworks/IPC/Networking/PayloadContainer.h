#ifndef FRAMEWORKS_IPC_NETWORKING_PAYLOADCONTAINER_H
#define FRAMEWORKS_IPC_NETWORKING_PAYLOADCONTAINER_H

#include <cstdint>
#include <list>
#include <vector>

#include "Frameworks/Utilities/AdcStatusInfo.h"
#include "Frameworks/Utilities/StdString.h"
#include "Frameworks/Utilities/TimeInfo.h"

class DataMessage;

// A frame's payload: the content, then the CRC-32 of the content as 4 little-endian bytes (the wire
// form). A request's content is one text; a response's is a sequence of items, each a time stamp
// (seconds and nanoseconds, 4 bytes each) and a body. Every Add keeps the wire form up to date.
class PayloadContainer
{
public:
    PayloadContainer();
    explicit PayloadContainer(uint32_t length);
    PayloadContainer(const PayloadContainer& other) = default;
    // Copies the length, the wire form and the stored CRC; the content is read again from the wire form.
    PayloadContainer& operator=(const PayloadContainer& other);
    virtual ~PayloadContainer() = default;

    void Reset();
    void SetLength(uint32_t length);
    // Content + 4.
    uint32_t GetSize() const { return m_length + 4; }
    uint32_t GetLength() const { return m_length; }

    // The wire form of the content.
    const std::vector<uint8_t>& GetBuffer();
    std::vector<uint8_t> GetBufferCopy() { return GetBuffer(); }
    void Finalize();
    // A received payload: its wire form, content and CRC bytes as they came (the CRC is not checked).
    void SetReceived(std::vector<uint8_t> wire);

    // The content of a received payload (the first length bytes of the wire form).
    const std::vector<uint8_t>& GetData();
    std::vector<uint8_t> GetDataCopy() { return GetData(); }
    StdString GetDataString();

    void AddTimeStamp(const TimeInfo& time);
    // A text item: the text and one zero byte.
    void AddString(const StdString& text);
    void AddBytes(const std::vector<uint8_t>& bytes);
    // One item of 12 bytes per sample: its seconds, nanoseconds and value.
    void AddSamples(const std::list<AdcSample>& samples);
    // A result's chlorine as a little-endian double under the result's own time; anything but a
    // measurement message adds nothing.
    void AddMeasurement(const DataMessage* message);

    void ComputeCRC();
    bool VerifyCRC();

private:
    void AddBody(const uint8_t* bytes, size_t size);

    uint32_t m_length = 0;
    std::vector<uint8_t> m_buffer;
    std::vector<uint8_t> m_data;
    uint32_t m_crc = 0xFFFFFFFFU;
    StdString m_dataText;
};

#endif
