// The device half of SimulatedPlatform: what the kernel's GPIO, PWM, spidev, IIO and /dev/mem
// drivers would do on each call, answered by the instrument model.
#include <fcntl.h>
#include <linux/spi/spidev.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "Platform/Simulation/SimulatedPlatform.h"

namespace
{
// Paths here are as the board sees them, without the root folder. Classify compares them with
// BoardPath's result, and MapPath adds the root before the disk is touched.
const std::string kGpioRoot = "/sys/class/gpio";
const std::string kPwmChip = "/sys/class/pwm/pwmchip0";
const std::string kSpiDevice = "/dev/spidev32765.1";
const std::string kMemDevice = "/dev/mem";
const std::string kIioDevice = "/sys/bus/iio/devices/iio:device0";

// The port controller's banks A-D lie in this page of the physical address space.
constexpr off_t kPortPage = 0xFFFFF000;
// A register sits at 0x400 + bank * 0x200 + its offset within the page, so bank C (2) has its pin
// data status at 0x83C and bank D's last register used here is at 0xA3C, well inside 4096 bytes.
constexpr off_t kFirstBank = 0x400;
constexpr off_t kBankSize = 0x200;
// The port page starts at 0xFFFFF000 and is 0x1000 long, so it ends exactly at this size. In a
// shorter file, touching the mapped page would raise SIGBUS.
constexpr off_t kMemorySize = 0x100000000LL;
constexpr size_t kPage = 4096;

// Register offsets within a bank.
constexpr size_t kOutputStatus = 0x18;
// The two write registers are taken and zeroed by SyncPorts, while the three status registers are
// only ever overwritten from the model.
constexpr size_t kSetOutputData = 0x30;
constexpr size_t kClearOutputData = 0x34;
constexpr size_t kOutputDataStatus = 0x38;
constexpr size_t kPinDataStatus = 0x3C;

bool StartsWith(const std::string& text, const std::string& prefix)
{
    // compare() clamps the length to what text has, so a text shorter than the prefix is just
    // unequal and needs no check of its own.
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool IsNumber(const std::string& text)
{
    // At most nine digits pass, so the largest value is 999999999 and the atoi calls that follow
    // cannot overflow an int. Signs, blanks and an empty text are refused.
    return !text.empty() && text.size() < 10 && text.find_first_not_of("0123456789") == std::string::npos;
}

// The kernel's kstrtouint on a store: digits with at most one trailing newline.
bool ParseStore(const std::string& text, int& value)
{
    std::string digits = text;
    // Only one newline is dropped: "12\n" gives 12, but "12\n\n" keeps a newline and fails the
    // digit test, as do "" and "\n". On failure value is left unset, so callers must check the
    // result first.
    if (!digits.empty() && digits.back() == '\n')
    {
        digits.pop_back();
    }
    if (!IsNumber(digits))
    {
        return false;
    }
    value = std::atoi(digits.c_str());
    return true;
}

bool WriteWhole(const std::string& path, const std::string& text)
{
    // Truncating in place keeps the file's inode. FindNode recognises open descriptors by device
    // and inode, so replacing the file with a new one would cut them off from their node.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        return false;
    }
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close() stands first so that it runs even when the write fell short.
    return ::close(fd) == 0 && written;
}

void EnsureFile(const std::string& path, const std::string& text)
{
    struct stat info;
    // A file that exists keeps its content, which lets the state of an earlier run survive until
    // AdoptExports reads it.
    if (::stat(path.c_str(), &info) != 0)
    {
        WriteWhole(path, text);
    }
}

// A file that cannot be opened gives the same empty string as an empty file, and a read error ends
// the text at what was read so far.
std::string ReadWhole(const std::string& path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        return text;
    }
    char buffer[256];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof(buffer))) > 0)
    {
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

bool IsDirectory(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string LineDirectory(int line)
{
    return kGpioRoot + "/pio" + std::string(1, static_cast<char>('A' + line / 32)) + std::to_string(line % 32);
}

std::string PwmDirectory(int channel)
{
    return kPwmChip + "/pwm" + std::to_string(channel);
}

uint32_t* Register(void* page, int bank, size_t offset)
{
    // The offsets are in bytes, so they are added to a char pointer before the cast. The page must
    // be the start of the mapped port page.
    return reinterpret_cast<uint32_t*>(static_cast<char*>(page) + kFirstBank + bank * kBankSize + offset);
}
}  // namespace

SimulatedPlatform::~SimulatedPlatform()
{
    // SyncPorts creates the page and the descriptor on first need, so either may still be unset
    // here.
    if (m_portPage != nullptr)
    {
        ::munmap(m_portPage, kPage);
    }
    if (m_memoryFd >= 0)
    {
        ::close(m_memoryFd);
    }
}

std::string SimulatedPlatform::BoardPath(const std::string& path) const
{
    // Going through MapPath first resolves "." and "..", so "/dev/../dev/mem" also matches the
    // device constants. Cutting the root off relies on MapPath's result starting with m_root.
    return MapPath(path).substr(m_root.size());
}

// Works on the text alone and never looks at the disk; false means a plain file. The node may be
// partly filled by then, so it is valid only after true. The file identity and the edge count are
// left for Open to set.
bool SimulatedPlatform::Classify(const std::string& path, DeviceNode& node)
{
    node.boardPath = path;
    if (path == kGpioRoot + "/export" || path == kGpioRoot + "/unexport")
    {
        node.kind = path == kGpioRoot + "/export" ? DeviceNode::GpioExport : DeviceNode::GpioUnexport;
        return true;
    }
    if (StartsWith(path, kGpioRoot + "/pio"))
    {
        // pio<bank letter><pin>/<attribute>
        const std::string rest = path.substr(kGpioRoot.size() + 4);
        const size_t slash = rest.find('/');
        // The order of the tests matters: the length guards rest[0], and the slash must be found
        // before it bounds the digits. For "B5/value" the slash is at 2 and the pin text is "5".
        if (rest.size() < 3 || rest[0] < 'A' || rest[0] > 'D' || slash == std::string::npos ||
            !IsNumber(rest.substr(1, slash - 1)))
        {
            return false;
        }
        const int pin = std::atoi(rest.substr(1, slash - 1).c_str());
        node.attribute = rest.substr(slash + 1);
        // A pin above 31 would run into the next bank: A32 would give index 32, which is B0. Since
        // the attribute is everything behind the first slash, deeper paths fail the comparison
        // too.
        if (pin > 31 || (node.attribute != "direction" && node.attribute != "edge" && node.attribute != "value"))
        {
            return false;
        }
        node.kind = DeviceNode::GpioAttribute;
        node.index = (rest[0] - 'A') * 32 + pin;
        return true;
    }
    if (path == kPwmChip + "/export" || path == kPwmChip + "/unexport")
    {
        node.kind = path == kPwmChip + "/export" ? DeviceNode::PwmExport : DeviceNode::PwmUnexport;
        return true;
    }
    if (StartsWith(path, kPwmChip + "/pwm"))
    {
        const std::string rest = path.substr(kPwmChip.size() + 4);
        const size_t slash = rest.find('/');
        if (slash == std::string::npos || !IsNumber(rest.substr(0, slash)))
        {
            return false;
        }
        node.index = std::atoi(rest.substr(0, slash).c_str());
        node.attribute = rest.substr(slash + 1);
        if (node.attribute != "enable" && node.attribute != "period" && node.attribute != "duty_cycle")
        {
            return false;
        }
        node.kind = DeviceNode::PwmAttribute;
        // The channel range is tested last, so a channel the chip does not have comes back as
        // false although the node is filled in.
        return node.index < InstrumentModel::kPwmChannels;
    }
    if (path == kSpiDevice)
    {
        node.kind = DeviceNode::Spi;
        return true;
    }
    if (path == kMemDevice)
    {
        node.kind = DeviceNode::Memory;
        return true;
    }
    const std::string raw = kIioDevice + "/in_voltage";
    // The length test demands at least one character between prefix and suffix: "in_voltage3_raw"
    // yields "3", while "in_voltage_raw" is too short. "in_voltage_scale" lacks the suffix and
    // stays a plain file.
    if (StartsWith(path, raw) && path.size() > raw.size() + 4 && path.compare(path.size() - 4, 4, "_raw") == 0)
    {
        const std::string number = path.substr(raw.size(), path.size() - raw.size() - 4);
        if (!IsNumber(number) || std::atoi(number.c_str()) >= InstrumentModel::kIioChannels)
        {
            return false;
        }
        node.kind = DeviceNode::IioRaw;
        node.index = std::atoi(number.c_str());
        return true;
    }
    return false;
}

// Has to run before any descriptor call, since those use m_instrument without a check. The model
// comes first because it decides which devices are missing and therefore get no nodes.
void SimulatedPlatform::BuildDevices()
{
    m_instrument = std::make_unique<InstrumentModel>(m_root);
    for (const std::string& folder : {kGpioRoot, kPwmChip, kIioDevice})
    {
        if (!m_instrument->IsMissing(folder))
        {
            std::filesystem::create_directories(MapPath(folder));
        }
    }
    // EnsureFile does not report failure: if the folder does not exist, open() cannot create the
    // file and nothing happens.
    EnsureFile(MapPath(kGpioRoot + "/export"), "");
    EnsureFile(MapPath(kGpioRoot + "/unexport"), "");
    EnsureFile(MapPath(kPwmChip + "/export"), "");
    EnsureFile(MapPath(kPwmChip + "/unexport"), "");
    EnsureFile(MapPath(kPwmChip + "/npwm"), std::to_string(InstrumentModel::kPwmChannels) + "\n");
    if (!m_instrument->IsMissing(kIioDevice))
    {
        for (int channel = 0; channel < InstrumentModel::kIioChannels; ++channel)
        {
            // The zero is only a placeholder. ReadRefreshed puts the model's value in the file
            // before a read from offset 0 delivers it.
            EnsureFile(MapPath(kIioDevice + "/in_voltage" + std::to_string(channel) + "_raw"), "0\n");
        }
        EnsureFile(MapPath(kIioDevice + "/in_voltage_scale"), std::string(InstrumentModel::IioScaleText()) + "\n");
    }
    if (!m_instrument->IsMissing(kSpiDevice))
    {
        EnsureFile(MapPath(kSpiDevice), "");
    }
    if (!m_instrument->IsMissing(kMemDevice))
    {
        // Opened without O_TRUNC and enlarged only when too small, so the content of an existing
        // file is kept.
        const int fd = ::open(MapPath(kMemDevice).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        struct stat info;
        if (fd >= 0 && ::fstat(fd, &info) == 0 && info.st_size < kMemorySize)
        {
            // Sparse: only the pages that are touched take room.
            if (::ftruncate(fd, kMemorySize) != 0)
            {
                m_instrument->Note("mem could not be sized");
            }
        }
        if (fd >= 0)
        {
            ::close(fd);
        }
    }
    // Comes last because it needs both the folders and the model.
    AdoptExports();
}

// Lines and channels exported by an earlier run stay exported, as on a board that was not restarted.
void SimulatedPlatform::AdoptExports()
{
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty iteration instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(MapPath(kGpioRoot), error))
    {
        DeviceNode node;
        const std::string name = entry.path().filename().string();
        // Classify serves as the parser of the folder name here: "pioB5" with "/value" appended
        // gives index 37, and names that are no line of banks A to D are passed over.
        if (entry.is_directory() && Classify(kGpioRoot + "/" + name + "/value", node))
        {
            const std::string folder = entry.path().string();
            m_instrument->AdoptLine(node.index, ReadWhole(folder + "/direction"), ReadWhole(folder + "/edge"),
                                    ReadWhole(folder + "/value"));
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator(MapPath(kPwmChip), error))
    {
        DeviceNode node;
        const std::string name = entry.path().filename().string();
        // The same trick for channels: "pwm0" with "/enable" appended gives index 0, and a channel
        // number out of range is skipped.
        if (entry.is_directory() && Classify(kPwmChip + "/" + name + "/enable", node))
        {
            const std::string folder = entry.path().string();
            m_instrument->AdoptPwm(node.index, ReadWhole(folder + "/enable"), ReadWhole(folder + "/period"),
                                   ReadWhole(folder + "/duty_cycle"));
        }
    }
}

// Tells device nodes from plain files for every descriptor call. The node is copied out, so the
// caller can use it and call the instrument after the lock is released; changes to the copy do not
// reach the map.
bool SimulatedPlatform::FindNode(int fd, DeviceNode& node)
{
    std::lock_guard<std::mutex> lock(m_nodeLock);
    auto found = m_nodes.find(fd);
    if (found == m_nodes.end())
    {
        return false;
    }
    // A descriptor closed behind our back and reused for another file is not the node any more.
    struct stat info;
    // The number alone proves nothing, because the kernel hands out the lowest free one again.
    // Only a file with the same device and inode is still the node; otherwise the entry is dropped
    // and the call is treated as one on a plain file.
    if (::fstat(fd, &info) != 0 || info.st_dev != found->second.device || info.st_ino != found->second.inode)
    {
        m_nodes.erase(found);
        return false;
    }
    node = found->second;
    return true;
}

int SimulatedPlatform::Open(const std::string& path, int flags, mode_t mode)
{
    const std::string board = BoardPath(path);
    // Asked before the real open, so a device the model reports missing fails with ENOENT even if
    // its file exists under the root.
    if (m_instrument->IsMissing(board))
    {
        errno = ENOENT;
        return -1;
    }
    const int fd = LinuxPlatform::Open(path, flags, mode);
    DeviceNode node;
    // The real open decides about permissions and flags. Its failure and plain files both leave
    // here without an entry in the map.
    if (fd < 0 || !Classify(board, node))
    {
        return fd;
    }
    struct stat info;
    if (::fstat(fd, &info) == 0)
    {
        node.device = info.st_dev;
        node.inode = info.st_ino;
    }
    // With 5 edges counted, 4 is stored, so the two differ at the first poll. At a count of 0 the
    // unsigned subtraction wraps to the largest value, which differs as well.
    if (node.kind == DeviceNode::GpioAttribute && node.attribute == "value")
    {
        // A fresh descriptor reports an edge until it has read the value once.
        node.seenEdges = m_instrument->EdgeEvents(node.index) - 1;
    }
    std::lock_guard<std::mutex> lock(m_nodeLock);
    // Assignment rather than insertion, so an old entry left under a reused number is replaced.
    m_nodes[fd] = node;
    return fd;
}

int SimulatedPlatform::Close(int fd)
{
    {
        // The entry goes before the descriptor is closed. In the other order another thread could
        // be given the same number by Open in between, and its new entry would be erased.
        std::lock_guard<std::mutex> lock(m_nodeLock);
        m_nodes.erase(fd);
    }
    return LinuxPlatform::Close(fd);
}

ssize_t SimulatedPlatform::Write(int fd, const void* buffer, size_t count)
{
    DeviceNode node;
    // Plain files and /dev/mem take the bytes as they are. For the other nodes a write is all or
    // nothing: the full count, or -1 with errno set.
    if (!FindNode(fd, node) || node.kind == DeviceNode::Memory)
    {
        return LinuxPlatform::Write(fd, buffer, count);
    }
    int error = 0;
    if (node.kind == DeviceNode::Spi)
    {
        // Words of more than 8 bits take two bytes here, so at 16 bits a write of 3 bytes is
        // refused and one of 4 goes through.
        if (m_instrument->SpiBitsPerWord() > 8 && count % 2 != 0)
        {
            error = EINVAL;
        }
        else
        {
            m_instrument->SpiWrite(static_cast<const uint8_t*>(buffer), count);
        }
    }
    else if (node.kind == DeviceNode::IioRaw)
    {
        error = EIO;
    }
    else
    {
        // Keeps attribute stores apart from refreshed reads and from mapping calls. FindNode has
        // already released m_nodeLock; ReadRefreshed takes that one inside this one, so the
        // reverse nesting would risk a deadlock.
        std::lock_guard<std::mutex> lock(m_kernelLock);
        error = Store(node, std::string(static_cast<const char*>(buffer), count));
    }
    if (error != 0)
    {
        errno = error;
        return -1;
    }
    return static_cast<ssize_t>(count);
}

// Expects m_kernelLock to be held and returns 0 or a positive errno value, which Write turns into
// -1. The model judges the text first and the file follows only on success, so a refused store
// leaves the old content readable.
int SimulatedPlatform::Store(const DeviceNode& node, const std::string& text)
{
    // Every store parser of these attributes takes one trailing newline at most.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0)
    {
        return EINVAL;
    }
    // Export and unexport are dealt with before the stale check because they belong to the chip,
    // not to one line or channel.
    switch (node.kind)
    {
    case DeviceNode::GpioExport:
    case DeviceNode::PwmExport:
        return StoreExport(node, text);
    case DeviceNode::GpioUnexport:
    case DeviceNode::PwmUnexport:
        return StoreUnexport(node, text);
    default:
        break;
    }
    if (IsStale(node))
    {
        return ENODEV;
    }
    const std::string folder = node.boardPath.substr(0, node.boardPath.rfind('/'));
    std::string shown;
    int error = EINVAL;
    if (node.kind == DeviceNode::GpioAttribute)
    {
        if (node.attribute == "direction")
        {
            error = m_instrument->SetDirection(node.index, text, shown);
        }
        else if (node.attribute == "edge")
        {
            error = m_instrument->SetEdge(node.index, text, shown);
        }
        else
        {
            error = m_instrument->SetValue(node.index, text, shown);
        }
    }
    else if (node.kind == DeviceNode::PwmAttribute)
    {
        if (node.attribute == "enable")
        {
            error = m_instrument->SetPwmEnable(node.index, text, shown);
        }
        else if (node.attribute == "period")
        {
            error = m_instrument->SetPwmPeriod(node.index, text, shown);
        }
        else
        {
            error = m_instrument->SetPwmDutyCycle(node.index, text, shown);
        }
    }
    if (error == 0)
    {
        // The file gets the text the model returned in shown, not the caller's bytes, so that is
        // what later reads of the attribute see.
        WriteWhole(MapPath(node.boardPath), shown + "\n");
        if (node.kind == DeviceNode::GpioAttribute && node.attribute == "direction")
        {
            // An output's level is set with its direction; the file shows it to whoever looks.
            WriteWhole(MapPath(folder + "/value"), std::to_string(m_instrument->PinLevel(node.index)) + "\n");
        }
    }
    return error;
}

// A line or channel counts as exported exactly when its folder exists. Storing "37\n" to the GPIO
// export creates pioB5 with its three files. The model is told last, when the attributes can
// already be opened.
int SimulatedPlatform::StoreExport(const DeviceNode& node, const std::string& text)
{
    int number;
    if (!ParseStore(text, number))
    {
        return EINVAL;
    }
    if (node.kind == DeviceNode::GpioExport)
    {
        if (m_instrument->CheckLineNumber(number) != 0)
        {
            return EINVAL;
        }
        const std::string folder = MapPath(LineDirectory(number));
        if (IsDirectory(folder))
        {
            return EBUSY;
        }
        if (::mkdir(folder.c_str(), 0755) != 0)
        {
            return EIO;
        }
        // Direction and level come from the model, so exporting shows the line as it is instead of
        // resetting it.
        WriteWhole(folder + "/direction", m_instrument->DirectionText(number) + "\n");
        WriteWhole(folder + "/edge", "none\n");
        WriteWhole(folder + "/value", std::to_string(m_instrument->PinLevel(number)) + "\n");
        m_instrument->LineExported(number);
        return 0;
    }
    // Only the upper bound needs a test, since ParseStore lets no negative number through.
    if (number >= InstrumentModel::kPwmChannels)
    {
        return ENODEV;
    }
    const std::string folder = MapPath(PwmDirectory(number));
    if (IsDirectory(folder))
    {
        return EBUSY;
    }
    if (::mkdir(folder.c_str(), 0755) != 0)
    {
        return EIO;
    }
    WriteWhole(folder + "/enable", "0\n");
    WriteWhole(folder + "/period", "0\n");
    WriteWhole(folder + "/duty_cycle", "0\n");
    m_instrument->PwmExported(number);
    return 0;
}

int SimulatedPlatform::StoreUnexport(const DeviceNode& node, const std::string& text)
{
    int number;
    if (!ParseStore(text, number))
    {
        return EINVAL;
    }
    const bool gpio = node.kind == DeviceNode::GpioUnexport;
    // The two chips answer differently: a bad or unexported number gives EINVAL for GPIO and
    // ENODEV for PWM.
    if (gpio ? m_instrument->CheckLineNumber(number) != 0 : number >= InstrumentModel::kPwmChannels)
    {
        return gpio ? EINVAL : ENODEV;
    }
    const std::string folder = MapPath(gpio ? LineDirectory(number) : PwmDirectory(number));
    if (!IsDirectory(folder))
    {
        return gpio ? EINVAL : ENODEV;
    }
    std::error_code error;
    // The error code form does not throw for file system errors. The model hears of the unexport
    // only once the folder is gone, so a failed removal does not reach it.
    std::filesystem::remove_all(folder, error);
    if (error)
    {
        return EIO;
    }
    if (gpio)
    {
        m_instrument->LineUnexported(number);
    }
    else
    {
        m_instrument->PwmUnexported(number);
    }
    return 0;
}

// The attribute's line or channel was unexported while this descriptor stayed open.
bool SimulatedPlatform::IsStale(const DeviceNode& node) const
{
    if (node.kind != DeviceNode::GpioAttribute && node.kind != DeviceNode::PwmAttribute)
    {
        return false;
    }
    // FindNode cannot notice this: a deleted file that is still open keeps its device and inode.
    // Hence the folder is checked, for example "/sys/class/gpio/pioB5" for its value file.
    return !IsDirectory(MapPath(node.boardPath.substr(0, node.boardPath.rfind('/'))));
}

ssize_t SimulatedPlatform::Read(int fd, void* buffer, size_t count)
{
    DeviceNode node;
    if (!FindNode(fd, node))
    {
        return LinuxPlatform::Read(fd, buffer, count);
    }
    if (IsStale(node))
    {
        errno = ENODEV;
        return -1;
    }
    if (node.kind == DeviceNode::Spi)
    {
        // The model returns a byte count or a negative errno value. The file behind the SPI node
        // is never read.
        const ssize_t n = m_instrument->SpiRead(static_cast<uint8_t*>(buffer), count);
        if (n < 0)
        {
            errno = static_cast<int>(-n);
            return -1;
        }
        return n;
    }
    // Only these values change without a store, so only they are refreshed. Direction, edge and
    // the PWM attributes are read straight from the file that Store keeps current.
    if (node.kind == DeviceNode::IioRaw || (node.kind == DeviceNode::GpioAttribute && node.attribute == "value"))
    {
        return ReadRefreshed(fd, node, buffer, count);
    }
    return LinuxPlatform::Read(fd, buffer, count);
}

// Like a sysfs attribute: the value is taken when a read starts at offset 0.
ssize_t SimulatedPlatform::ReadRefreshed(int fd, const DeviceNode& node, void* buffer, size_t count)
{
    std::lock_guard<std::mutex> lock(m_kernelLock);
    // The final read moves the offset, so the next read without a seek finds the end of the file,
    // which ends a read-until-zero loop. To get a new value the caller must seek to 0 or reopen.
    if (::lseek(fd, 0, SEEK_CUR) == 0)
    {
        std::string text;
        if (node.kind == DeviceNode::IioRaw)
        {
            text = std::to_string(m_instrument->IioRaw(node.index)) + "\n";
        }
        else
        {
            // The count is taken before the level. An edge between the two calls is then still
            // unseen and wakes the next poll; in the other order it would be marked as seen while
            // an old level is returned.
            const uint64_t edges = m_instrument->EdgeEvents(node.index);
            text = std::to_string(m_instrument->PinLevel(node.index)) + "\n";
            // Taken only after the instrument has answered, because this lock is never held during
            // a call to it. The entry may have gone in the meantime if another thread closed the
            // descriptor.
            std::lock_guard<std::mutex> nodes(m_nodeLock);
            auto found = m_nodes.find(fd);
            if (found != m_nodes.end())
            {
                found->second.seenEdges = edges;
            }
        }
        // Rewritten only when it changed: polling loops read a value many times a second, and on a
        // disk-backed root every truncating write costs far more than the read.
        char shown[32];
        // pread leaves the offset at 0 for the real read below. A failed pread, as on a write-only
        // descriptor, counts as changed, and the test for it must come before n is cast to a size.
        const ssize_t n = ::pread(fd, shown, sizeof(shown), 0);
        if (n < 0 || text.compare(0, std::string::npos, shown, static_cast<size_t>(n)) != 0)
        {
            WriteWhole(MapPath(node.boardPath), text);
        }
    }
    return LinuxPlatform::Read(fd, buffer, count);
}

int SimulatedPlatform::Ioctl(int fd, unsigned long request, void* argument)
{
    DeviceNode node;
    if (!FindNode(fd, node) || node.kind != DeviceNode::Spi)
    {
        return LinuxPlatform::Ioctl(fd, request, argument);
    }
    // Errors travel as negative errno values up to here, because a positive result is the byte
    // count of a message.
    const int result = SpiIoctl(request, argument);
    if (result < 0)
    {
        errno = -result;
        return -1;
    }
    return result;
}

// Returns what the ioctl returns (0, or the bytes of a message) or -errno.
int SimulatedPlatform::SpiIoctl(unsigned long request, void* argument)
{
    InstrumentModel& model = *m_instrument;
    int error = 0;
    // Each named request first asks the model for a fault to inject. A non-zero answer becomes the
    // error, and the setting is then neither changed nor read out.
    switch (request)
    {
    case SPI_IOC_WR_MODE:
        error = model.SpiIoctlFault("wr_mode");
        error = error != 0 ? error : model.SetSpiMode(*static_cast<uint8_t*>(argument));
        break;
    case SPI_IOC_RD_MODE:
        error = model.SpiIoctlFault("rd_mode");
        if (error == 0)
        {
            *static_cast<uint8_t*>(argument) = model.SpiMode();
        }
        break;
    case SPI_IOC_WR_BITS_PER_WORD:
        error = model.SpiIoctlFault("wr_bits");
        error = error != 0 ? error : model.SetSpiBitsPerWord(*static_cast<uint8_t*>(argument));
        break;
    case SPI_IOC_RD_BITS_PER_WORD:
        error = model.SpiIoctlFault("rd_bits");
        if (error == 0)
        {
            *static_cast<uint8_t*>(argument) = model.SpiBitsPerWord();
        }
        break;
    case SPI_IOC_WR_MAX_SPEED_HZ:
        error = model.SpiIoctlFault("wr_speed");
        error = error != 0 ? error : model.SetSpiSpeed(*static_cast<uint32_t*>(argument));
        break;
    case SPI_IOC_RD_MAX_SPEED_HZ:
        error = model.SpiIoctlFault("rd_speed");
        if (error == 0)
        {
            *static_cast<uint32_t*>(argument) = model.SpiSpeed();
        }
        break;
    default:
    {
        // A message has no single request number: the size of its transfer array is encoded in the
        // request, so it cannot be a case label and is taken apart here. Number 0 with the write
        // direction is a message; anything else is ENOTTY.
        const size_t size = _IOC_SIZE(request);
        if (_IOC_TYPE(request) != SPI_IOC_MAGIC || _IOC_NR(request) != 0 || _IOC_DIR(request) != _IOC_WRITE)
        {
            return -ENOTTY;
        }
        // The size must be a whole number of transfers. Zero is also what SPI_IOC_MESSAGE yields
        // when the array is too large for the size field.
        if (size == 0 || size % sizeof(struct spi_ioc_transfer) != 0)
        {
            return -EINVAL;
        }
        const auto* transfers = static_cast<const struct spi_ioc_transfer*>(argument);
        size_t total = 0;
        // Transfers take effect one by one, so an error in a later one returns at once although
        // the earlier ones have already reached the model.
        for (size_t i = 0; i < size / sizeof(struct spi_ioc_transfer); ++i)
        {
            const struct spi_ioc_transfer& transfer = transfers[i];
            // Full duplex: what the converter shifts out comes in while the new word goes out.
            std::vector<uint8_t> incoming(transfer.len);
            // Done even when the caller wants no data, since the clock shifts the converter's
            // output out either way. If it fails, this transfer's word is not sent.
            const ssize_t n = model.SpiRead(incoming.data(), incoming.size());
            if (n < 0)
            {
                return static_cast<int>(n);
            }
            // The buffer addresses are 64-bit integers in the kernel's structure, so they go
            // through uintptr_t to fit the pointer size of the build. Zero means no buffer for
            // that direction.
            if (transfer.tx_buf != 0)
            {
                model.SpiWrite(reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(transfer.tx_buf)), transfer.len);
            }
            if (transfer.rx_buf != 0)
            {
                // Copies only what the model delivered; if that is less than the transfer's
                // length, the rest of the caller's buffer stays as it was.
                std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(transfer.rx_buf)), incoming.data(),
                            static_cast<size_t>(n));
            }
            // The length counts once per transfer, not once per direction: two transfers of 2
            // bytes return 4.
            total += transfer.len;
        }
        return static_cast<int>(total);
    }
    }
    return error != 0 ? -error : 0;
}

int SimulatedPlatform::Poll(struct pollfd* fds, nfds_t count, int timeoutMs)
{
    // The three lists run in parallel, one entry per watched value file, and watched leads back to
    // the caller's array. If only fds[1] is a value file, watched[0] is 1.
    std::vector<int> lines;
    std::vector<uint64_t> seen;
    std::vector<nfds_t> watched;
    std::vector<bool> isWatched(count, false);
    for (nfds_t i = 0; i < count; ++i)
    {
        DeviceNode node;
        if (fds[i].fd >= 0 && FindNode(fds[i].fd, node) && node.kind == DeviceNode::GpioAttribute &&
            node.attribute == "value")
        {
            lines.push_back(node.index);
            seen.push_back(node.seenEdges);
            watched.push_back(i);
            isWatched[i] = true;
        }
    }
    // Without a value file there is no edge to wait for, so the real poll does all the waiting.
    if (lines.empty())
    {
        return LinuxPlatform::Poll(fds, count, timeoutMs);
    }
    // A value file is always readable and writable, as every sysfs attribute; only its edge waits.
    // The other descriptors are looked at once, without waiting.
    constexpr short kAlwaysReady = POLLIN | POLLOUT | POLLRDNORM | POLLWRNORM;
    int ready = 0;
    for (nfds_t i = 0; i < count; ++i)
    {
        fds[i].revents = 0;
        if (isWatched[i])
        {
            fds[i].revents = static_cast<short>(fds[i].events & kAlwaysReady);
        }
        else if (fds[i].fd >= 0)
        {
            // A copy is polled with a zero timeout. Negative descriptors get no revents and are
            // ignored, as poll() itself does.
            struct pollfd one = fds[i];
            if (::poll(&one, 1, 0) > 0)
            {
                fds[i].revents = one.revents;
            }
        }
        ready += fds[i].revents != 0 ? 1 : 0;
    }
    std::vector<bool> fired;
    // If something is ready already, the edges are only looked at. The full timeout is spent only
    // when nothing is.
    m_instrument->WaitForEdges(lines, seen, fired, ready > 0 ? 0 : timeoutMs);
    for (size_t k = 0; k < watched.size(); ++k)
    {
        struct pollfd& entry = fds[watched[k]];
        if (fired[k])
        {
            const bool wasReady = entry.revents != 0;
            // POLLPRI is reported only if asked for, POLLERR regardless, as poll() does: events of
            // POLLPRI give both flags, events of 0 give POLLERR alone.
            entry.revents = static_cast<short>(entry.revents | ((POLLPRI | POLLERR) & (entry.events | POLLERR | POLLHUP)));
            // The result counts descriptors, not flags, so an entry already counted as readable or
            // writable is not counted again.
            ready += wasReady ? 0 : 1;
        }
    }
    return ready;
}

void* SimulatedPlatform::Map(void* address, size_t length, int protection, int flags, int fd, off_t offset)
{
    DeviceNode node;
    if (!FindNode(fd, node) || node.kind != DeviceNode::Memory)
    {
        return LinuxPlatform::Map(address, length, protection, flags, fd, offset);
    }
    std::lock_guard<std::mutex> lock(m_kernelLock);
    // The status registers are brought up to date before the caller gets the mapping, so its first
    // load sees the present levels. Registers written earlier through another mapping are applied
    // here as well.
    SyncPorts(offset, length);
    void* mapped = LinuxPlatform::Map(address, length, protection, flags, fd, offset);
    if (mapped != MAP_FAILED)
    {
        // Remembered under its start address, because Unmap is given no file offset and must know
        // whether the port page was covered.
        m_mappings[mapped] = Mapping{offset, length};
    }
    return mapped;
}

int SimulatedPlatform::Unmap(void* address, size_t length)
{
    {
        std::lock_guard<std::mutex> lock(m_kernelLock);
        // Only the start address of a mapping is found; any other address is just unmapped.
        auto found = m_mappings.find(address);
        if (found != m_mappings.end())
        {
            // Must come before the real unmap: this is where the output bits written through the
            // mapping reach the model. The entry is erased first too, as a concurrent Map could be
            // given the same address once it is free.
            SyncPorts(found->second.offset, found->second.length);
            m_mappings.erase(found);
        }
    }
    return LinuxPlatform::Unmap(address, length);
}

// Applies the set and clear output registers written since the last look and rewrites the status
// registers from the model. The exchange makes a store that races with it land either now or at the
// next look, never nowhere.
void SimulatedPlatform::SyncPorts(off_t offset, size_t length)
{
    // Passes only if the range covers the start of the port page: offset 0xFFFFF000 with 4096
    // bytes does, offset 0 with 4096 bytes does not. Mappings start on page boundaries, so none
    // begins inside it.
    if (offset > kPortPage || offset + static_cast<off_t>(length) <= kPortPage)
    {
        return;
    }
    // A private view of the page, kept until destruction, works whatever protection the caller's
    // mapping has. If opening or mapping fails, nothing is synchronised and the next call tries
    // again.
    if (m_portPage == nullptr)
    {
        if (m_memoryFd < 0)
        {
            m_memoryFd = ::open(MapPath(kMemDevice).c_str(), O_RDWR | O_CLOEXEC);
        }
        if (m_memoryFd < 0)
        {
            return;
        }
        // MAP_SHARED is essential: both mappings then show the same file page, so the caller's
        // stores are seen here and the status stores are seen by the caller.
        void* page = ::mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_SHARED, m_memoryFd, kPortPage);
        if (page == MAP_FAILED)
        {
            return;
        }
        m_portPage = page;
    }
    for (int bank = 0; bank < InstrumentModel::kBanks; ++bank)
    {
        const uint32_t set = __atomic_exchange_n(Register(m_portPage, bank, kSetOutputData), 0u, __ATOMIC_SEQ_CST);
        const uint32_t clear = __atomic_exchange_n(Register(m_portPage, bank, kClearOutputData), 0u, __ATOMIC_SEQ_CST);
        if (set != 0 || clear != 0)
        {
            m_instrument->WritePort(bank, set, clear);
        }
        // Read after WritePort, so the status already reflects the bits just applied.
        const InstrumentModel::PortStatus status = m_instrument->Port(bank);
        __atomic_store_n(Register(m_portPage, bank, kOutputStatus), status.output, __ATOMIC_SEQ_CST);
        __atomic_store_n(Register(m_portPage, bank, kOutputDataStatus), status.outputData, __ATOMIC_SEQ_CST);
        __atomic_store_n(Register(m_portPage, bank, kPinDataStatus), status.pinData, __ATOMIC_SEQ_CST);
    }
}
