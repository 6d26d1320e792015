/*
 * Backs the physical memory device with a large sparse file and gives one page of it the behaviour
 * of port registers. Populate creates the file; Remap maps that page for the simulation itself,
 * passes what was stored in the set and clear registers to the GPIO model and writes the resulting
 * line states back. Stores take effect when Remap looks at the page, not at the moment they are
 * made.
 */
#include "Platform/Simulation/PortRegistersModel.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/BoardWiring.h"
#include "Platform/Simulation/GpioModel.h"
#include "Platform/Simulation/InstrumentCore.h"

namespace
{
const char* const kMemoryDevice = PortRegistersModel::kPath;
// 4 GiB, so that any 32-bit physical address has its place in the file.
constexpr off_t kMemorySize = 0x100000000LL;
constexpr size_t kPage = 4096;
// The port controller's banks A-D lie in this page of the physical address space.
constexpr off_t kPortPage = Board::kPortRegisterBase & ~static_cast<uint32_t>(kPage - 1);

// Turns a register's physical address into a place in the mapped page; page must be a mapping that
// starts at kPortPage.
uint32_t* Register(void* page, int bank, uint32_t offset)
{
    return reinterpret_cast<uint32_t*>(static_cast<char*>(page) + (Board::PortRegister(bank, offset) - kPortPage));
}
}  // namespace

PortRegistersModel::PortRegistersModel(InstrumentCore& core, GpioModel& gpio) : m_core(core), m_gpio(gpio)
{
}

PortRegistersModel::~PortRegistersModel()
{
    // Both stay unset until Remap first needs them, so either may be missing here.
    if (m_page != nullptr)
    {
        ::munmap(m_page, kPage);
    }
    if (m_fd >= 0)
    {
        ::close(m_fd);
    }
}

void PortRegistersModel::Populate()
{
    if (m_core.IsMissing(kMemoryDevice))
    {
        return;
    }
    // Without O_TRUNC, a file that is already there keeps its content; below it is only ever made
    // larger.
    const int fd = ::open(m_core.Files().Path(kMemoryDevice).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    struct stat info;
    if (fd >= 0 && ::fstat(fd, &info) == 0 && info.st_size < kMemorySize)
    {
        // Sparse: only the pages that are touched take room.
        if (::ftruncate(fd, kMemorySize) != 0)
        {
            m_core.Note("mem could not be sized");
        }
    }
    if (fd >= 0)
    {
        ::close(fd);
    }
}

// The node is filled in even when the answer is false, so only the return value tells whether the
// path matched.
bool PortRegistersModel::Find(const std::string& boardPath, DeviceNode& node) const
{
    node.device = const_cast<PortRegistersModel*>(this);
    node.boardPath = boardPath;
    return boardPath == kMemoryDevice;
}

// The exchange makes a store that races with it land either now or at the next look, never nowhere.
void PortRegistersModel::Remap(off_t offset, size_t length)
{
    // Goes on only when the range holds the start of the port page. A range that ends exactly at
    // kPortPage does not include it.
    if (offset > kPortPage || offset + static_cast<off_t>(length) <= kPortPage)
    {
        return;
    }
    // The view is made at the first need and then kept. After a failure m_page stays null, and the
    // next call tries again.
    if (m_page == nullptr)
    {
        if (m_fd < 0)
        {
            m_fd = ::open(m_core.Files().Path(kMemoryDevice).c_str(), O_RDWR | O_CLOEXEC);
        }
        if (m_fd < 0)
        {
            return;
        }
        // MAP_SHARED is what lets this view see stores made through other shared mappings of the
        // file, and lets them see the status written here.
        void* page = ::mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, kPortPage);
        if (page == MAP_FAILED)
        {
            return;
        }
        m_page = page;
    }
    for (int bank = 0; bank < Board::kPorts; ++bank)
    {
        const uint32_t set =
            __atomic_exchange_n(Register(m_page, bank, Board::kSetOutputDataRegister), 0u, __ATOMIC_SEQ_CST);
        const uint32_t clear =
            __atomic_exchange_n(Register(m_page, bank, Board::kClearOutputDataRegister), 0u, __ATOMIC_SEQ_CST);
        if (set != 0 || clear != 0)
        {
            m_gpio.WritePort(bank, set, clear);
        }
        // Read after WritePort, so that the status registers already show the effect of the bits
        // just taken.
        const GpioModel::PortStatus status = m_gpio.Port(bank);
        __atomic_store_n(Register(m_page, bank, Board::kOutputStatusRegister), status.output, __ATOMIC_SEQ_CST);
        __atomic_store_n(Register(m_page, bank, Board::kOutputDataStatusRegister), status.outputData,
                         __ATOMIC_SEQ_CST);
        __atomic_store_n(Register(m_page, bank, Board::kPinDataStatusRegister), status.pinData, __ATOMIC_SEQ_CST);
    }
}
