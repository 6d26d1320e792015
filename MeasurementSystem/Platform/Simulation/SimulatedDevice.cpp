/*
 * Gives device nodes their default behaviour in three layers: plain calls on the node's file, then
 * sysfs stores and reads, then export and unexport by number. A store goes from Write through the
 * stale check to Store, which passes it to Export, Unexport or the derived device's
 * StoreAttribute. The object's folder under the root is itself the record that the object is
 * exported, so Export, Unexport and the stale check all ask for the folder instead of keeping a
 * flag.
 */
#include "Platform/Simulation/SimulatedDevice.h"

#include <unistd.h>

#include <cerrno>

#include "Platform/Simulation/InstrumentCore.h"
#include "Platform/Simulation/SimulationText.h"

namespace
{
ssize_t Result(ssize_t result)
{
    // errno has to be read here, directly after the system call, before another call can overwrite
    // it.
    return result < 0 ? -errno : result;
}

std::string Folder(const std::string& boardPath)
{
    return boardPath.substr(0, boardPath.rfind('/'));
}
}  // namespace

ssize_t SimulatedDevice::Write(int fd, const DeviceNode& /*node*/, const void* buffer, size_t count)
{
    return Result(::write(fd, buffer, count));
}

ssize_t SimulatedDevice::Read(int fd, DeviceNode& /*node*/, void* buffer, size_t count)
{
    return Result(::read(fd, buffer, count));
}

int SimulatedDevice::Ioctl(const DeviceNode& /*node*/, unsigned long /*request*/, void* /*argument*/)
{
    // ENOTTY is the kernel's usual answer to a request that a driver does not know.
    return -ENOTTY;
}

int SysfsDevice::Store(const DeviceNode& /*node*/, const std::string& /*text*/)
{
    return EIO;
}

bool SysfsDevice::IsStale(const DeviceNode& node) const
{
    // Nodes outside an object's folder, such as export itself, are never stale, and no folder is
    // looked up for them.
    return InExportFolder(node) && !m_core.Files().IsFolder(Folder(node.boardPath));
}

ssize_t SysfsDevice::Write(int /*fd*/, const DeviceNode& node, const void* buffer, size_t count)
{
    const std::string text(static_cast<const char*>(buffer), count);
    // Every store parser of these attributes takes one trailing newline at most.
    int error = text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0 ? EINVAL : 0;
    if (error == 0)
    {
        // The folder is checked first, so a store through a descriptor that outlived its folder
        // never reaches Store or changes the device's state.
        error = IsStale(node) ? ENODEV : Store(node, text);
    }
    // A store takes the whole text or refuses it; there are no partial writes. The descriptor's
    // own offset does not move, since the text never goes through fd.
    return error != 0 ? -error : static_cast<ssize_t>(count);
}

ssize_t SysfsDevice::Read(int fd, DeviceNode& node, void* buffer, size_t count)
{
    if (IsStale(node))
    {
        return -ENODEV;
    }
    std::string text;
    // Only a read from the start takes a new value. A reader that continues at a later offset gets
    // the rest of the same text, then end of file.
    if (::lseek(fd, 0, SEEK_CUR) == 0 && Show(node, text))
    {
        // Rewritten only when it changed: polling loops read a value many times a second, and on a
        // disk-backed root every truncating write costs far more than the read.
        char shown[32];
        // pread leaves the offset at 0 for the real read below. A text longer than the 32 bytes
        // compared here always counts as changed.
        const ssize_t n = ::pread(fd, shown, sizeof(shown), 0);
        if (n < 0 || text.compare(0, std::string::npos, shown, static_cast<size_t>(n)) != 0)
        {
            m_core.Files().Write(node.boardPath, text);
        }
    }
    return SimulatedDevice::Read(fd, node, buffer, count);
}

namespace
{
// The nodes of an export device besides its attributes (which are numbered from 0).
enum
{
    kExportNode = -1,
    kUnexportNode = -2,
};
}  // namespace

SysfsExportDevice::SysfsExportDevice(InstrumentCore& core, const std::string& path,
                                     std::vector<std::string> attributes, int objects, int refusal)
    : SysfsDevice(core), m_path(path), m_attributes(std::move(attributes)), m_objects(objects), m_refusal(refusal)
{
}

void SysfsExportDevice::Populate()
{
    const BoardFiles& files = m_core.Files();
    if (!m_core.IsMissing(m_path))
    {
        files.MakeFolders(m_path);
    }
    files.Create(m_path + "/export", "");
    files.Create(m_path + "/unexport", "");
    // What an earlier run exported stays exported, as on a board that was not restarted.
    for (const std::string& name : files.Folders(m_path))
    {
        // Folders that name no object give -1 and are left alone.
        const int object = ObjectNamed(name);
        if (object >= 0)
        {
            std::vector<std::string> texts;
            for (const std::string& attribute : m_attributes)
            {
                // Read in attribute order, so that Adopt can pick a text by its attribute number.
                texts.push_back(files.Read(m_path + "/" + name + "/" + attribute));
            }
            Adopt(object, texts);
        }
    }
}

bool SysfsExportDevice::Find(const std::string& boardPath, DeviceNode& node) const
{
    // Device and path are filled in even when the result is false, so a caller may use the node
    // only after true.
    node.device = const_cast<SysfsExportDevice*>(this);
    node.boardPath = boardPath;
    if (boardPath == m_path + "/export" || boardPath == m_path + "/unexport")
    {
        node.kind = boardPath == m_path + "/export" ? kExportNode : kUnexportNode;
        return true;
    }
    // <path>/<object's folder>/<attribute>
    if (boardPath.compare(0, m_path.size() + 1, m_path + "/") != 0)
    {
        return false;
    }
    // For pwm1/period below m_path, ObjectNamed gets "pwm1" and "period" is looked up among the
    // attribute names. Without a slash the object is -1 and the loop does not run.
    const std::string rest = boardPath.substr(m_path.size() + 1);
    const size_t slash = rest.find('/');
    const int object = slash == std::string::npos ? -1 : ObjectNamed(rest.substr(0, slash));
    for (size_t attribute = 0; object >= 0 && attribute < m_attributes.size(); ++attribute)
    {
        if (rest.compare(slash + 1, std::string::npos, m_attributes[attribute]) == 0)
        {
            node.kind = static_cast<int>(attribute);
            node.index = object;
            return true;
        }
    }
    return false;
}

bool SysfsExportDevice::InExportFolder(const DeviceNode& node) const
{
    // Attributes count from 0 while export and unexport are negative, so the sign alone tells them
    // apart.
    return node.kind >= 0;
}

int SysfsExportDevice::Store(const DeviceNode& node, const std::string& text)
{
    if (node.kind == kExportNode)
    {
        return Export(text);
    }
    if (node.kind == kUnexportNode)
    {
        return Unexport(text);
    }
    std::string shown;
    const int error = StoreAttribute(node.kind, node.index, text, shown);
    if (error == 0)
    {
        // The file changes only after an accepted store; a refused one leaves the old value
        // readable.
        m_core.Files().Write(node.boardPath, shown + "\n");
    }
    return error;
}

int SysfsExportDevice::Export(const std::string& text)
{
    int object;
    if (!SimulationText::ParseIndex(text, object))
    {
        return EINVAL;
    }
    if (object >= m_objects)
    {
        return m_refusal;
    }
    // A driver's hold is reported before EBUSY, whether or not the folder exists.
    if (const int held = HeldByDriver(object))
    {
        return held;
    }
    const BoardFiles& files = m_core.Files();
    const std::string folder = Folder(object);
    if (files.IsFolder(folder))
    {
        return EBUSY;
    }
    if (!files.MakeFolder(folder))
    {
        return EIO;
    }
    // One text per attribute is required: the loop indexes texts by attribute number without
    // checking its size.
    const std::vector<std::string> texts = ExportedTexts(object);
    for (size_t attribute = 0; attribute < m_attributes.size(); ++attribute)
    {
        files.Write(folder + "/" + m_attributes[attribute], texts[attribute]);
    }
    // By now the folder and its attribute files exist, so Exported may rely on them.
    Exported(object);
    m_core.Settle();
    return 0;
}

int SysfsExportDevice::Unexport(const std::string& text)
{
    int object;
    if (!SimulationText::ParseIndex(text, object))
    {
        return EINVAL;
    }
    if (object >= m_objects || !m_core.Files().IsFolder(Folder(object)))
    {
        return m_refusal;
    }
    // If the folder cannot be removed, Unexported is not called and the device goes on treating
    // the object as exported.
    if (!m_core.Files().RemoveFolder(Folder(object)))
    {
        return EIO;
    }
    Unexported(object);
    m_core.Settle();
    return 0;
}
