#ifndef PLATFORM_SIMULATION_SIMULATEDPLATFORM_H
#define PLATFORM_SIMULATION_SIMULATEDPLATFORM_H

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/LinuxPlatform.h"
#include "Platform/Simulation/InstrumentModel.h"

// Native builds: the board's file system lives under a root folder, and what the kernel would do on a
// call is done here, synchronously inside that call. Nothing outside the root is ever opened.
//
// The device nodes are real files under the root. A call on a descriptor of one of them goes to the
// model of the instrument that answers its path (InstrumentModel's table of devices), as the kernel
// hands it to the chip's driver: the GPIO lines and their port registers in /dev/mem, the PWM chip, the
// converter on /dev/spidev32765.1, the board ADC; every other file is a plain file. poll() for POLLPRI
// on a GPIO value waits for the model's edge (plain files never signal it).
class SimulatedPlatform : public LinuxPlatform
{
public:
    // Name of the environment variable that holds the root folder.
    static constexpr const char* RootVariable = "SIMULATION_ROOT";
    // The length in ms of a second of the analyzer's fixed pauses (see PauseSecond).
    static constexpr const char* SecondVariable = "SIMULATION_SECOND_MS";

    // Creates the parts of the board's tree that are missing under root (and root itself, not its
    // parents). A relative root is made absolute here, from the working directory of this moment.
    explicit SimulatedPlatform(const std::string& root);
    ~SimulatedPlatform() override = default;
    SimulatedPlatform(const SimulatedPlatform&) = delete;
    SimulatedPlatform& operator=(const SimulatedPlatform&) = delete;

    // The instrument behind the device nodes: its state, knobs and journal.
    InstrumentModel& Instrument() { return *m_instrument; }

    const std::string& GetRoot() const { return m_root; }

    // root + the path with "." and ".." resolved lexically, never above the root.
    std::string MapPath(const std::string& absolutePath) const override;

    // Mount and unmount only edit <root>/etc/mtab; the source device node and the target folder must
    // exist under the root (an empty path is none).
    int Mount(const std::string& source, const std::string& target, const std::string& fileSystem,
              unsigned long flags, const void* data) override;
    int Unmount(const std::string& target) override;

    // The SD card's nodes under <root>/dev are plain files (removing one pulls the card); stat reports
    // them as the block devices they stand for.
    int Stat(const std::string& path, struct stat* info) override;

    int Open(const std::string& path, int flags, mode_t mode = 0) override;
    int Close(int fd) override;
    ssize_t Read(int fd, void* buffer, size_t count) override;
    ssize_t Write(int fd, const void* buffer, size_t count) override;
    int Ioctl(int fd, unsigned long request, void* argument) override;
    int Poll(struct pollfd* fds, nfds_t count, int timeoutMs) override;
    void* Map(void* address, size_t length, int protection, int flags, int fd, off_t offset) override;
    int Unmap(void* address, size_t length) override;

    // While a test holds the instrument's time (InstrumentModel::HoldTime), the monotonic clock is the
    // instrument's: a time bound of the code under test then runs with the instrument, not with how late
    // a loaded machine runs that code.
    int ClockGetTime(clockid_t clock, struct timespec* time) override;

private:
    // A descriptor opened on a device node, with the file it was opened on.
    struct OpenNode
    {
        DeviceNode node;
        dev_t device = 0;
        ino_t inode = 0;
    };

    struct Mapping
    {
        SimulatedDevice* device;
        off_t offset;
        size_t length;
    };

    std::string BoardPath(const std::string& path) const;
    bool FindNode(int fd, OpenNode& open);
    void UpdateNode(int fd, const DeviceNode& node);

    std::string m_root;
    std::mutex m_mountLock;

    std::unique_ptr<InstrumentModel> m_instrument;
    // Guards the two maps; never held while the instrument is called.
    std::mutex m_nodeLock;
    std::map<int, OpenNode> m_nodes;
    std::map<void*, Mapping> m_mappings;
};

#endif
