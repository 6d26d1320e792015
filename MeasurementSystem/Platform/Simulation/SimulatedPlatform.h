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
// The device nodes are real files under the root, answered by the instrument model:
// - writing export/unexport of /sys/class/gpio and /sys/class/pwm/pwmchip0 (4 channels) creates or
//   removes the line's or channel's directory with its attribute files before the write returns;
//   attribute writes are checked as the kernel checks them (a refused write fails with its errno) and
//   drive the model; reads of GPIO values and IIO raw counts are refreshed from the model first (the
//   file is rewritten only when the value changed); an attribute read or written through a descriptor
//   kept open after its line or channel was unexported fails with ENODEV;
// - /dev/spidev32765.1 answers the mode, word-size and speed ioctls, SPI_IOC_MESSAGE, and the
//   converter's command (write) and reply (read);
// - poll() for POLLPRI on a GPIO value waits for the model's edge (other plain files are always ready);
// - /dev/mem is a sparse file mapped for real; at every map and unmap of the port controller's page the
//   set/clear output registers written since are applied and the status registers rewritten;
// - /sys/bus/iio/devices/iio:device0: in_voltage0_raw..in_voltage11_raw (6 is the multiplexer's
//   output) and in_voltage_scale ("1.024": raw counts are millivolts).
class SimulatedPlatform : public LinuxPlatform
{
public:
    // Name of the environment variable that holds the root folder.
    static constexpr const char* RootVariable = "SIMULATION_ROOT";

    // Creates the parts of the board's tree that are missing under root (and root itself, not its
    // parents). A relative root is made absolute here, from the working directory of this moment.
    explicit SimulatedPlatform(const std::string& root);
    ~SimulatedPlatform() override;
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

private:
    // A descriptor opened on one of the device nodes.
    struct DeviceNode
    {
        enum Kind
        {
            GpioExport,
            GpioUnexport,
            GpioAttribute,
            PwmExport,
            PwmUnexport,
            PwmAttribute,
            Spi,
            Memory,
            IioRaw,
        };
        Kind kind = GpioExport;
        int index = 0;  // line, channel
        std::string attribute;
        std::string boardPath;
        dev_t device = 0;
        ino_t inode = 0;
        uint64_t seenEdges = 0;  // a GPIO value's edge count at its last read
    };

    struct Mapping
    {
        off_t offset;
        size_t length;
    };

    static bool Classify(const std::string& boardPath, DeviceNode& node);
    std::string BoardPath(const std::string& path) const;
    void BuildDevices();
    void AdoptExports();
    bool FindNode(int fd, DeviceNode& node);
    bool IsStale(const DeviceNode& node) const;
    int Store(const DeviceNode& node, const std::string& text);
    int StoreExport(const DeviceNode& node, const std::string& text);
    int StoreUnexport(const DeviceNode& node, const std::string& text);
    int SpiIoctl(unsigned long request, void* argument);
    ssize_t ReadRefreshed(int fd, const DeviceNode& node, void* buffer, size_t count);
    void SyncPorts(off_t offset, size_t length);

    std::string m_root;
    std::mutex m_mountLock;

    std::unique_ptr<InstrumentModel> m_instrument;
    // Held across each sysfs store and refreshed read, as the kernel serialises them per attribute.
    std::mutex m_kernelLock;
    std::mutex m_nodeLock;
    std::map<int, DeviceNode> m_nodes;
    std::map<void*, Mapping> m_mappings;
    int m_memoryFd = -1;
    void* m_portPage = nullptr;  // the simulation's own view of the port controller's registers
};

#endif
