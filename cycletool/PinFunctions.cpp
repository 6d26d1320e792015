/*
 * Reads or drives one port pin by mapping its controller register from physical memory for a
 * single access. Both entry points check bank and pin first, then compute the register's address
 * and hand AccessRegister a callable that does the one load or store. No descriptor or mapping
 * outlives a call.
 */
#include "cycletool/PinFunctions.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <cstdint>

#include "Drivers/SysfsFile.h"
#include "Platform/Platform.h"

namespace
{
const char* const kMemoryDevice = "/dev/mem";
const uint32_t kPageSize = 4096;

// Bank b's registers lie at 0xFFFFF400 + 0x200 * b. Only these four banks are port registers: any
// other bank number would reach another controller.
const int kBanks = 4;
const uint32_t kFirstBank = 0xFFFFF400;
const uint32_t kBankStride = 0x200;
const uint32_t kPinDataStatus = 0x3C;
const uint32_t kSetOutputData = 0x30;
const uint32_t kClearOutputData = 0x34;

bool ValidLine(int bank, int pin)
{
    // The pin limit also keeps the later shifts defined: shifting a 32-bit word by 32 or more is
    // not.
    return bank >= 0 && bank < kBanks && pin >= 0 && pin < 32;
}

uint32_t RegisterAddress(int bank, uint32_t offset)
{
    // Bank 3 with offset 0x3C gives 0xFFFFF400 + 0x600 + 0x3C = 0xFFFFFA3C.
    return kFirstBank + kBankStride * static_cast<uint32_t>(bank) + offset;
}

// Maps the register's page for the one access; false (with its message) when that fails.
template <typename Access>
bool AccessRegister(uint32_t address, Access access)
{
    Platform& platform = Platform::Get();
    const int fd = platform.Open(kMemoryDevice, O_RDWR | O_SYNC);
    if (fd < 0)
    {
        PrintDriverMessage(stderr, (std::string("open of ") + kMemoryDevice + " failed\n").c_str());
        return false;
    }
    // mmap takes only page-aligned offsets, so 0xFFFFFA3C maps page 0xFFFFF000 and the access adds
    // the remaining 0xA3C.
    void* page = platform.Map(nullptr, kPageSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd,
                              static_cast<off_t>(address & ~(kPageSize - 1)));
    if (page == MAP_FAILED)
    {
        PrintDriverMessage(stderr, "mmap failed\n");
        platform.Close(fd);
        return false;
    }
    access(*reinterpret_cast<volatile uint32_t*>(static_cast<char*>(page) + (address & (kPageSize - 1))));
    platform.Unmap(page, kPageSize);
    platform.Close(fd);
    return true;
}
}  // namespace

int ReadPin(int bank, int pin)
{
    if (!ValidLine(bank, pin))
    {
        return 3;
    }
    uint32_t word = 0;
    if (!AccessRegister(RegisterAddress(bank, kPinDataStatus), [&word](volatile uint32_t& mapped) { word = mapped; }))
    {
        return 3;
    }
    return static_cast<int>((word >> pin) & 1u);
}

bool WritePin(int bank, int pin, int value)
{
    if (!ValidLine(bank, pin))
    {
        return false;
    }
    // Set and clear are separate registers, so the bit is stored without reading the register
    // first.
    const uint32_t bit = 1u << pin;
    return AccessRegister(RegisterAddress(bank, value == 1 ? kSetOutputData : kClearOutputData),
                          [bit](volatile uint32_t& mapped) { mapped = bit; });
}
