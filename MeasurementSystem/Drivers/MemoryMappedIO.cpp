/*
 * Reads and writes port registers directly by mapping physical memory, past the sysfs interface.
 * ReadPin, WritePin and ReadPinIsOutput check the bank and pin, work out the register's address,
 * and open and close the memory device for each call, so they share no state. The class beneath
 * them holds just the descriptor, and Open must come before Read or Write.
 */
#include "Drivers/MemoryMappedIO.h"

#include <fcntl.h>
#include <sys/mman.h>

#include "Drivers/SysfsFile.h"
#include "Frameworks/Messaging/MessageController.h"
#include "Platform/BoardWiring.h"
#include "Platform/Platform.h"

namespace
{
const char* const kMemoryDevice = "/dev/mem";
const uint32_t kPageSize = 4096;

// The values index kRegisterOffsets, so both must keep the same order.
enum PortRegister
{
    PinDataStatus,
    ClearOutputData,
    SetOutputData,
    OutputStatus,
};

// The registers' offsets within a bank, by PortRegister.
const uint32_t kRegisterOffsets[] = {Board::kPinDataStatusRegister, Board::kClearOutputDataRegister,
                                     Board::kSetOutputDataRegister, Board::kOutputStatusRegister};

uint32_t RegisterAddress(PortRegister row, int bank)
{
    return Board::PortRegister(bank, kRegisterOffsets[row]);
}

// Only the banks of the controller exist: any other bank would map an arbitrary address.
bool ValidLine(int bank, int pin)
{
    return bank >= 0 && bank < Board::kPorts && pin >= 0 && pin < Board::kPinsPerPort;
}

void LogError(const char* text)
{
    MessageController::LogMessage(text, ERROR_LOG_LEVEL, Controller::MeasurementEngine);
}

// Maps the page holding the aligned word at address for the one access, then unmaps it.
template <typename Access>
bool AccessWord(int fd, uint32_t address, Access access)
{
    if (fd < 0)
    {
        return false;
    }
    Platform& platform = Platform::Get();
    // mmap takes page-aligned offsets, so the address is split: 0x12345 maps the page at 0x12000
    // and accesses the word at 0x344. MAP_SHARED lets a write reach the device instead of a
    // private copy.
    void* page = platform.Map(nullptr, kPageSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd,
                              static_cast<off_t>(address & ~(kPageSize - 1)));
    if (page == MAP_FAILED)
    {
        PrintDriverMessage(stderr, "mmap failed\n");
        return false;
    }
    const uint32_t offset = address & (kPageSize - 1) & ~3u;
    // The reference is valid during this call alone, as the page is unmapped next. volatile keeps
    // the compiler from dropping or merging the register access.
    access(*reinterpret_cast<volatile uint32_t*>(static_cast<char*>(page) + offset));
    platform.Unmap(page, kPageSize);
    return true;
}

// Reads the bit of one register; kPinUnreadable on any error (logged).
int ReadBit(PortRegister row, int bank, int pin)
{
    if (!ValidLine(bank, pin))
    {
        LogError("MemoryMappedIO - Invalid GPIO pin");
        return kPinUnreadable;
    }
    MemoryMappedIO memory;
    if (!memory.Open())
    {
        LogError("MemoryMappedIO - 'Open' error");
        return kPinUnreadable;
    }
    uint32_t word = 0;
    const bool read = memory.Read(RegisterAddress(row, bank), word);
    memory.Close();
    if (!read)
    {
        LogError("MemoryMappedIO - 'Read' error");
        return kPinUnreadable;
    }
    return (word & (1u << pin)) != 0 ? 1 : 0;
}
}  // namespace

MemoryMappedIO::~MemoryMappedIO()
{
    Close();
}

bool MemoryMappedIO::Open()
{
    // Closes a descriptor from an earlier Open, which would otherwise leak.
    Close();
    m_fd = Platform::Get().Open(kMemoryDevice, O_RDWR | O_SYNC);
    if (m_fd < 0)
    {
        PrintDriverMessage(stderr, "open mem dev failed\n");
        return false;
    }
    return true;
}

bool MemoryMappedIO::Read(uint32_t address, uint32_t& word)
{
    return AccessWord(m_fd, address, [&word](volatile uint32_t& mapped) { word = mapped; });
}

bool MemoryMappedIO::Write(uint32_t address, uint32_t word)
{
    return AccessWord(m_fd, address, [word](volatile uint32_t& mapped) { mapped = word; });
}

void MemoryMappedIO::Close()
{
    if (m_fd >= 0)
    {
        Platform::Get().Close(m_fd);
        // Makes a second Close, such as the destructor's, do nothing, and a later Read or Write
        // fail.
        m_fd = -1;
    }
}

int ReadPin(int bank, int pin)
{
    return ReadBit(PinDataStatus, bank, pin);
}

bool WritePin(int bank, int pin, int value)
{
    if (!ValidLine(bank, pin))
    {
        LogError("MemoryMappedIO - Invalid GPIO pin");
        return false;
    }
    MemoryMappedIO memory;
    if (!memory.Open())
    {
        LogError("MemoryMappedIO - 'Open' error");
        return false;
    }
    // Setting and clearing have separate registers, so a single-bit mask is enough and no read of
    // the port comes first: pin 21 writes 0x200000 to one or the other.
    const bool written = memory.Write(RegisterAddress(value != 0 ? SetOutputData : ClearOutputData, bank), 1u << pin);
    memory.Close();
    if (!written)
    {
        LogError("MemoryMappedIO - 'Write' error");
    }
    return written;
}

bool ReadPinIsOutput(int bank, int pin)
{
    // Compared with 1 because kPinUnreadable is non-zero and would otherwise pass for an output.
    return ReadBit(OutputStatus, bank, pin) == 1;
}
