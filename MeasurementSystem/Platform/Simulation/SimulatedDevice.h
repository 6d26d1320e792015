#ifndef PLATFORM_SIMULATION_SIMULATEDDEVICE_H
#define PLATFORM_SIMULATION_SIMULATEDDEVICE_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class InstrumentCore;
class SimulatedDevice;

// What a descriptor opened on a node of a simulated device refers to.
struct DeviceNode
{
    SimulatedDevice* device = nullptr;
    int kind = 0;   // the device's own kinds of node
    int index = 0;  // line, channel, input
    std::string boardPath;
    uint64_t seenEdges = 0;  // a GPIO value's edge count at its last read
};

// The kernel driver behind some of the board's device paths. The simulated platform hands it every call
// made on a descriptor of one of its nodes, with a session of the instrument open. The node files are
// real files under the root: what the device does not answer itself is a plain call on them. Results
// below 0 are -errno.
class SimulatedDevice
{
public:
    virtual ~SimulatedDevice() = default;

    // Creates the device's files under the root (none that the "missing" knob names) and takes over what
    // an earlier run left there, as a board that was not restarted keeps it.
    virtual void Populate() = 0;
    // Names the node at the board path; false for a path that is none of its nodes.
    virtual bool Find(const std::string& boardPath, DeviceNode& node) const = 0;

    virtual void Opened(DeviceNode& /*node*/) {}
    virtual ssize_t Write(int fd, const DeviceNode& node, const void* buffer, size_t count);
    virtual ssize_t Read(int fd, DeviceNode& node, void* buffer, size_t count);
    virtual int Ioctl(const DeviceNode& node, unsigned long request, void* argument);
    // A read that the kernel driver never returns from (a bus stuck in it): the platform then blocks the
    // caller for good, holding nothing of the instrument, as such a thread sits in the kernel.
    virtual bool ReadHangs(const DeviceNode& /*node*/) { return false; }
    // poll(): whether the node signals POLLPRI at all, and whether it has an edge it has not read yet.
    virtual bool SignalsEdges(const DeviceNode& /*node*/) const { return false; }
    virtual bool HasEdge(const DeviceNode& /*node*/) const { return false; }
    // A range of the node is about to be mapped, or unmapped.
    virtual void Remap(off_t /*offset*/, size_t /*length*/) {}
};

// A sysfs device: its attributes are small text files. A store is checked as the kernel checks it, and
// the file shows the accepted value afterwards; an attribute that follows the hardware is taken fresh
// when a read starts at offset 0; an attribute inside a line's or channel's folder fails with ENODEV once
// that folder has gone (unexported) while its descriptor stayed open.
class SysfsDevice : public SimulatedDevice
{
public:
    ssize_t Write(int fd, const DeviceNode& node, const void* buffer, size_t count) override;
    ssize_t Read(int fd, DeviceNode& node, void* buffer, size_t count) override;

protected:
    explicit SysfsDevice(InstrumentCore& core) : m_core(core) {}

    // 0 or the errno of the refusal; here every attribute is read only.
    virtual int Store(const DeviceNode& node, const std::string& text);
    // The value of an attribute that follows the hardware; false for one that shows what was stored.
    virtual bool Show(DeviceNode& /*node*/, std::string& /*text*/) { return false; }
    // Whether the node lies in a line's or channel's folder.
    virtual bool InExportFolder(const DeviceNode& /*node*/) const { return false; }

    InstrumentCore& m_core;

private:
    bool IsStale(const DeviceNode& node) const;
};

// A sysfs device whose lines or channels are exported by number: writing the number to <path>/export
// makes the object's folder with its attributes before the write returns, writing it to unexport
// removes it. Objects and attributes are numbered by the device; a folder left by an earlier run is
// taken over.
class SysfsExportDevice : public SysfsDevice
{
public:
    void Populate() override;
    bool Find(const std::string& boardPath, DeviceNode& node) const override;

protected:
    // The attributes' names, in the order of their numbers; a refusal is the errno for a number that
    // names no object (an export of it, an unexport of it or of an object not exported).
    SysfsExportDevice(InstrumentCore& core, const std::string& path, std::vector<std::string> attributes,
                      int objects, int refusal);

    // The folder of an object, and the object a folder name names (-1: none).
    virtual std::string FolderName(int object) const = 0;
    virtual int ObjectNamed(const std::string& folderName) const = 0;
    // The attributes' texts, in order, of an object being exported.
    virtual std::vector<std::string> ExportedTexts(int object) const = 0;
    // The errno of an export the kernel refuses because a driver of its own holds the object, else 0.
    virtual int HeldByDriver(int /*object*/) const { return 0; }
    virtual void Exported(int object) = 0;
    virtual void Unexported(int object) = 0;
    // 0 or the errno of the refusal; shown is what the file shows afterwards.
    virtual int StoreAttribute(int attribute, int object, const std::string& text, std::string& shown) = 0;
    // An object left exported by an earlier run, with its attributes' texts.
    virtual void Adopt(int object, const std::vector<std::string>& texts) = 0;

    int Store(const DeviceNode& node, const std::string& text) override;
    bool InExportFolder(const DeviceNode& node) const override;

    std::string Folder(int object) const { return m_path + "/" + FolderName(object); }

    const std::string m_path;

private:
    int Export(const std::string& text);
    int Unexport(const std::string& text);

    const std::vector<std::string> m_attributes;
    const int m_objects;
    const int m_refusal;
};

#endif
