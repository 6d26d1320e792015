/*
 * Drives simulated board devices through the calls a driver would make: sysfs stores for pins and
 * PWM channels, mapped port registers, SPI transfers, ADC reads and poll. The calls go through
 * Platform::Get() to a tree under a temporary root, and their effects are checked in three places:
 * what the platform reads back, the raw files of the tree, and the InstrumentModel with its
 * journal. Knob text changes the simulated instrument while it runs. Order matters throughout,
 * because an export must come before the attributes it creates and a PWM period before its duty
 * cycle.
 */
#include <gtest/gtest.h>

#include <cctype>

#include <fcntl.h>
#include <linux/spi/spidev.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "Platform/Platform.h"
#include "Platform/Simulation/SimulatedPlatform.h"
#include "support/SimulatedRoot.h"
#include "support/TempRoot.h"
#include "support/WaitUntil.h"

namespace
{
using namespace std::chrono_literals;

// Gives each test its own root, so exports, knobs and journal entries do not carry over from one
// test to the next. Store and Show open and close the attribute on each call; tests that depend on
// a descriptor staying open use the platform directly.
class SimulatedDevicesTest : public ::testing::Test
{
protected:
    void Restart(const std::string& knobs) { m_root.Restart(knobs); }
    void WriteKnobs(const std::string& knobs) { m_root.WriteKnobs(knobs); }

    // One sysfs store as a driver makes it: 0 or the errno of the refusal.
    static int Store(const std::string& path, const std::string& text)
    {
        Platform& platform = Platform::Get();
        const int fd = platform.Open(path, O_WRONLY);
        // A refusal can come as early as the open: an attribute of a pin that is not exported
        // gives ENOENT here, before anything is written.
        if (fd < 0)
        {
            return errno;
        }
        const ssize_t written = platform.Write(fd, text.data(), text.size());
        // The errno is taken before Close, which could overwrite it. Success means that the whole
        // text was taken in one write.
        const int error = written == static_cast<ssize_t>(text.size()) ? 0 : errno;
        platform.Close(fd);
        return error;
    }

    // Reads an attribute through the platform, so a simulated value is refreshed first, unlike
    // TempRoot::ReadText, which sees the file as it lies. The text keeps its newline, and a failed
    // open or read gives "<error>", which no expected value matches.
    static std::string Show(const std::string& path)
    {
        Platform& platform = Platform::Get();
        const int fd = platform.Open(path, O_RDONLY);
        char text[64] = {};
        const ssize_t n = fd < 0 ? -1 : platform.Read(fd, text, sizeof(text) - 1);
        platform.Close(fd);
        return n < 0 ? "<error>" : std::string(text, static_cast<size_t>(n));
    }

    // Turns the pump at 360 degrees per second, as its driver would.
    void RunPump()
    {
        // PA2 low enables the pump driver; the detector test stops the pump by raising it again.
        ASSERT_EQ(0, Store("/sys/class/gpio/export", "2"));
        ASSERT_EQ(0, Store("/sys/class/gpio/pioA2/direction", "low"));
        ASSERT_EQ(0, Store("/sys/class/gpio/export", "4"));
        ASSERT_EQ(0, Store("/sys/class/gpio/pioA4/direction", "high"));
        // Channel 1 steps the pump. The period is in nanoseconds: 625000 ns makes 1600 pulses per
        // second, so 360 degrees per second is 0.225 degrees per pulse. The period goes first,
        // since a duty cycle or an enable without one is refused with EINVAL, and the enable goes
        // last, so that the pump starts fully configured.
        ASSERT_EQ(0, Store("/sys/class/pwm/pwmchip0/export", "1"));
        ASSERT_EQ(0, Store("/sys/class/pwm/pwmchip0/pwm1/period", "625000"));
        ASSERT_EQ(0, Store("/sys/class/pwm/pwmchip0/pwm1/duty_cycle", "312500"));
        ASSERT_EQ(0, Store("/sys/class/pwm/pwmchip0/pwm1/enable", "1"));
    }

    InstrumentModel& Model() { return m_root.Model(); }

    SimulatedRoot m_root;
};

// One step of a store script: the text written to the attribute, and the errno expected from
// Store, with 0 for an accepted write.
struct StoreCase
{
    const char* path;
    const char* text;
    int error;
};

// The steps form one sequence, and many results depend on the state left by earlier ones: PB18
// refuses to become an output while its edge is armed, and accepts it once the edge is "none"
// again. Inserting or moving a step can change the errno of those after it.
TEST_F(SimulatedDevicesTest, SysfsStoresAreCheckedAsTheKernelChecksThem)
{
    m_root.WriteKnobs("claimed_lines = PD16\n");
    // Global line numbers are bank * 32 + pin: 50 is 1 * 32 + 18, PB18, and 112 is 3 * 32 + 16,
    // PD16. Banks A to D end at 127, so 128 is invalid. One trailing newline is accepted, as
    // "none\n" shows, but two are refused. PWM channels run from 0 to 3, so exporting 4 gives
    // ENODEV.
    const StoreCase script[] = {
        {"/sys/class/gpio/export", "50", 0},
        {"/sys/class/gpio/export", "50\n", EBUSY},
        {"/sys/class/gpio/export", "112", EBUSY},  // PD16, held by a driver of the kernel
        {"/sys/class/gpio/export", "128", EINVAL},
        {"/sys/class/gpio/export", "x1", EINVAL},
        {"/sys/class/gpio/pioB18/value", "1", EPERM},
        {"/sys/class/gpio/pioB18/direction", "sideways", EINVAL},
        {"/sys/class/gpio/pioB18/edge", "maybe", EINVAL},
        {"/sys/class/gpio/pioB18/edge", "falling", 0},
        {"/sys/class/gpio/pioB18/direction", "out", EIO},  // armed for interrupts
        {"/sys/class/gpio/pioB18/edge", "none\n", 0},
        {"/sys/class/gpio/pioB18/direction", "high", 0},
        {"/sys/class/gpio/pioB18/edge", "rising", EIO},  // an output has no interrupt
        {"/sys/class/gpio/pioB18/value", "0", 0},
        {"/sys/class/gpio/pioB18/value", "on", EINVAL},
        {"/sys/class/gpio/pioB18/value", "1\n\n", EINVAL},
        {"/sys/class/pwm/pwmchip0/export", "2\n\n", EINVAL},
        {"/sys/class/gpio/unexport", "51", EINVAL},
        {"/sys/class/pwm/pwmchip0/export", "4", ENODEV},
        {"/sys/class/pwm/pwmchip0/export", "1", 0},
        {"/sys/class/pwm/pwmchip0/export", "1", EBUSY},
        {"/sys/class/pwm/pwmchip0/pwm1/duty_cycle", "0", EINVAL},  // no period yet
        {"/sys/class/pwm/pwmchip0/pwm1/enable", "1", EINVAL},
        {"/sys/class/pwm/pwmchip0/pwm1/enable", "0", EINVAL},
        {"/sys/class/pwm/pwmchip0/pwm1/period", "1000\n\n", EINVAL},
        {"/sys/class/pwm/pwmchip0/pwm1/period", "1000", 0},
        {"/sys/class/pwm/pwmchip0/pwm1/duty_cycle", "1001", EINVAL},
        {"/sys/class/pwm/pwmchip0/pwm1/duty_cycle", "500", 0},
        {"/sys/class/pwm/pwmchip0/pwm1/period", "400", EINVAL},
        {"/sys/class/pwm/pwmchip0/pwm1/enable", "2", EINVAL},
        {"/sys/class/pwm/pwmchip0/pwm1/enable", "1", 0},
        {"/sys/class/pwm/pwmchip0/unexport", "1", 0},
        {"/sys/class/pwm/pwmchip0/unexport", "1", ENODEV},
        {"/sys/class/gpio/unexport", "50", 0},
        {"/sys/class/gpio/pioB18/value", "1", ENOENT},
    };
    for (const StoreCase& step : script)
    {
        EXPECT_EQ(step.error, Store(step.path, step.text)) << step.path << " <- " << step.text;
    }
    // Only accepted stores reach the journal, in the order they were made. The first entry comes
    // from the knobs written at the start; the other eleven match the script steps whose expected
    // error is 0.
    const std::vector<std::string> accepted = {
        "knobs loaded", "gpio export PB18", "gpio PB18 edge falling", "gpio PB18 edge none", "gpio PB18 direction high",
        "gpio PB18 value 0", "pwm export 1",
        "pwm 1 period 1000", "pwm 1 duty_cycle 500", "pwm 1 enable 1", "pwm unexport 1",
        "gpio unexport PB18",
    };
    std::vector<std::string> journal = Model().JournalEvents();
    EXPECT_EQ(accepted, journal);
}

// A driver opens the attributes straight after its export, so they must exist with their initial
// values by the time Store returns. Most are read as raw files to show that they are really in the
// tree, not produced by a read through the platform.
TEST_F(SimulatedDevicesTest, ExportCreatesTheAttributesBeforeTheWriteReturns)
{
    ASSERT_EQ(0, Store("/sys/class/gpio/export", "5"));
    EXPECT_EQ("in\n", TempRoot::ReadText(m_root / "/sys/class/gpio/pioA5/direction"));
    EXPECT_EQ("none\n", TempRoot::ReadText(m_root / "/sys/class/gpio/pioA5/edge"));
    EXPECT_EQ("0\n", Show("/sys/class/gpio/pioA5/value"));
    ASSERT_EQ(0, Store("/sys/class/pwm/pwmchip0/export", "2"));
    for (const char* attribute : {"enable", "period", "duty_cycle"})
    {
        EXPECT_EQ("0\n", TempRoot::ReadText(m_root / "/sys/class/pwm/pwmchip0/pwm2/" + attribute)) << attribute;
    }
    ASSERT_EQ(0, Store("/sys/class/gpio/unexport", "5"));
    ASSERT_EQ(0, Store("/sys/class/pwm/pwmchip0/unexport", "2"));
    EXPECT_FALSE(TempRoot::Exists(m_root / "/sys/class/gpio/pioA5"));
    EXPECT_FALSE(TempRoot::Exists(m_root / "/sys/class/pwm/pwmchip0/pwm2"));
    EXPECT_EQ("4\n", Show("/sys/class/pwm/pwmchip0/npwm"));
}

// Drivers may hold descriptors across an unexport. The file behind such a descriptor still exists
// for the host, so the platform itself has to refuse the access with ENODEV, for reads as well as
// writes.
TEST_F(SimulatedDevicesTest, ADescriptorKeptOpenAfterUnexportIsRefused)
{
    ASSERT_EQ(0, Store("/sys/class/gpio/export", "50"));
    ASSERT_EQ(0, Store("/sys/class/pwm/pwmchip0/export", "2"));
    Platform& platform = Platform::Get();
    const int value = platform.Open("/sys/class/gpio/pioB18/value", O_RDONLY);
    const int enable = platform.Open("/sys/class/pwm/pwmchip0/pwm2/enable", O_RDWR);
    ASSERT_EQ(0, Store("/sys/class/gpio/unexport", "50"));
    ASSERT_EQ(0, Store("/sys/class/pwm/pwmchip0/unexport", "2"));
    char text[8];
    // Cleared before each call, so that an errno left by an earlier call cannot satisfy the check.
    errno = 0;
    EXPECT_EQ(-1, platform.Read(value, text, sizeof(text)));
    EXPECT_EQ(ENODEV, errno);
    errno = 0;
    EXPECT_EQ(-1, platform.Read(enable, text, sizeof(text)));
    EXPECT_EQ(ENODEV, errno);
    errno = 0;
    EXPECT_EQ(-1, platform.Write(enable, "0", 1));
    EXPECT_EQ(ENODEV, errno);
    platform.Close(value);
    platform.Close(enable);
}

TEST_F(SimulatedDevicesTest, ARefreshedReadRewritesTheFileOnlyWhenTheValueChanged)
{
    ASSERT_EQ(0, Store("/sys/class/gpio/export", "50"));
    const std::string file = m_root / "/sys/class/gpio/pioB18/value";
    // An old time stamp that any rewrite replaces.
    const struct timespec old[2] = {{1000, 0}, {1000, 0}};
    auto modified = [&] {
        struct stat info;
        EXPECT_EQ(0, ::stat(file.c_str(), &info));
        return info.st_mtim.tv_sec;
    };
    // This first read brings the file up to the current level. It has to come before the time
    // stamp is set back, or a rewrite it causes would be mistaken for one by the reads in the
    // loop.
    ASSERT_EQ("1\n", Show("/sys/class/gpio/pioB18/value")) << "away from the flag";
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, file.c_str(), old, 0));
    for (int read = 0; read < 3; ++read)
    {
        EXPECT_EQ("1\n", Show("/sys/class/gpio/pioB18/value"));
    }
    EXPECT_EQ(1000, modified());

    // The knob overrides the level that the home flag would give, so the next read finds a changed
    // value and has to rewrite the file, which replaces the old time stamp.
    WriteKnobs("input_PB18 = 0\n");
    EXPECT_EQ("0\n", Show("/sys/class/gpio/pioB18/value"));
    EXPECT_NE(1000, modified());
    EXPECT_EQ("0\n", TempRoot::ReadText(file));
}

// Follows the contract of a sysfs value file: poll reports POLLPRI with POLLERR for an edge, and
// reading the value acknowledges it. The pump starts 180 degrees before the flag, so at 360
// degrees per second the falling edge comes after about 500 ms.
TEST_F(SimulatedDevicesTest, PollWaitsForTheHomeFlagEdge)
{
    // Half a second on the flag, so that a loaded machine still reads the level there after the edge.
    WriteKnobs("home_width = 180\n");
    ASSERT_EQ(0, Store("/sys/class/gpio/export", "50"));
    ASSERT_EQ(0, Store("/sys/class/gpio/pioB18/edge", "falling"));
    Platform& platform = Platform::Get();
    const int fd = platform.Open("/sys/class/gpio/pioB18/value", O_RDONLY);
    struct pollfd watch = {fd, POLLPRI, 0};
    EXPECT_EQ(1, platform.Poll(&watch, 1, 0)) << "a fresh descriptor reports an edge until read";
    EXPECT_EQ(POLLPRI | POLLERR, watch.revents);
    char level[2];
    ASSERT_EQ(2, platform.Read(fd, level, 2));
    EXPECT_EQ('1', level[0]) << "away from the flag";
    // The read above used up the initial event and the pump stands still, so this wait must run
    // out with nothing to report.
    EXPECT_EQ(0, platform.Poll(&watch, 1, 50));

    RunPump();
    // The clock starts after the pump does, so the measured wait is somewhat shorter than 500 ms.
    // The bound of 300 ms leaves room for that delay.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(1, platform.Poll(&watch, 1, 5000));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms) << "180 degrees at 360 per second";
    // The earlier read moved the offset to the end of the two-byte value; without going back to 0
    // the next read would not return the new level.
    platform.Seek(fd, 0, SEEK_SET);
    ASSERT_EQ(2, platform.Read(fd, level, 2));
    EXPECT_EQ('0', level[0]) << "on the flag";
    EXPECT_EQ(0, Store("/sys/class/pwm/pwmchip0/pwm1/enable", "0"));
    platform.Close(fd);
}

// The edge logic must apply to pin value files only. Even the first poll on a fresh descriptor,
// which reports an event for a pin, has to time out here.
TEST_F(SimulatedDevicesTest, PlainFilesNeverSignalAnEdge)
{
    TempRoot::WriteText(m_root / "/etc/plain", "1\n");
    Platform& platform = Platform::Get();
    const int fd = platform.Open("/etc/plain", O_RDONLY);
    struct pollfd watch = {fd, POLLPRI, 0};
    EXPECT_EQ(0, platform.Poll(&watch, 1, 20));
    platform.Close(fd);
}

// The registers are ordinary mapped memory, so a store is not noticed when it happens. The
// platform applies pending set and clear bits when a mapping is taken or released, and that is why
// the checks follow a map() or an Unmap.
TEST_F(SimulatedDevicesTest, PortRegistersSetClearAndReport)
{
    Platform& platform = Platform::Get();
    const int fd = platform.Open("/dev/mem", O_RDWR | O_SYNC);
    ASSERT_GE(fd, 0);
    // Maps the last page below 4 GiB. Register offsets are in bytes and the pointer is to 32-bit
    // words, hence the division by 4 in each index.
    auto map = [&]() {
        return static_cast<volatile uint32_t*>(
            platform.Map(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0xFFFFF000));
    };
    volatile uint32_t* first = map();
    ASSERT_NE(MAP_FAILED, static_cast<volatile void*>(first));
    EXPECT_EQ(1u, first[0x418 / 4] & 1u) << "chip select is an output";
    EXPECT_EQ(1u << 21, first[0x43C / 4] & (1u << 21)) << "end of conversion idles high";

    // A second mapping taken and released meanwhile applies what the first one wrote.
    first[0x434 / 4] = 1u;
    volatile uint32_t* second = map();
    EXPECT_EQ(0, Model().PinLevel(0));
    EXPECT_EQ(0u, second[0x43C / 4] & 1u);
    second[0x830 / 4] = 1u << 3;  // bank C set register
    platform.Unmap(const_cast<uint32_t*>(second), 4096);
    platform.Unmap(const_cast<uint32_t*>(first), 4096);
    EXPECT_EQ(0, Model().PinLevel(0));
    // Each register write appears once, although mappings were released twice after the first one:
    // a bit already applied is not applied again.
    EXPECT_EQ((std::vector<std::string>{"pio PA0 0", "pio PC3 1"}), Model().JournalEvents());
    platform.Close(fd);

    struct stat info;
    ASSERT_EQ(0, ::stat((m_root / "/dev/mem").c_str(), &info));
    // The mapped page starts at 0xFFFFF000 and is 4096 bytes long, so the file has to reach
    // exactly 0x100000000. It must stay sparse, or each root would take 4 GiB of disk.
    EXPECT_EQ(0x100000000LL, info.st_size);
    EXPECT_LT(info.st_blocks * 512, 1 << 20) << "sparse";
}

// Covers one full exchange: a command starts a conversion, a read before its end returns the
// command itself, and PA21 falls when the result is ready. Reading the result raises PA21 again.
TEST_F(SimulatedDevicesTest, ConverterAnswersItsCommandAfterTheConversion)
{
    // Long enough that the read right after the command comes before the conversion's end also when a
    // loaded machine holds this thread back between the two calls.
    WriteKnobs("conversion_ms = 1000\n");
    Platform& platform = Platform::Get();
    const int fd = platform.Open("/dev/spidev32765.1", O_RDWR);
    uint8_t bits = 16;
    ASSERT_EQ(0, platform.Ioctl(fd, SPI_IOC_WR_BITS_PER_WORD, &bits));
    bits = 0;
    ASSERT_EQ(0, platform.Ioctl(fd, SPI_IOC_RD_BITS_PER_WORD, &bits));
    EXPECT_EQ(16, bits);
    // A clock speed of 0 is refused, while the word size set above stays in force for the
    // transfers below.
    uint32_t speed = 0;
    EXPECT_EQ(-1, platform.Ioctl(fd, SPI_IOC_WR_MAX_SPEED_HZ, &speed));
    EXPECT_EQ(EINVAL, errno);

    const uint16_t command = 0xA080;
    ASSERT_EQ(2, platform.Write(fd, &command, 2));
    EXPECT_EQ(-1, platform.Write(fd, &command, 1)) << "whole words only";
    uint16_t reply[2] = {1, 1};
    ASSERT_EQ(4, platform.Read(fd, reply, 4));
    EXPECT_EQ(0xA080, reply[0]) << "nothing new yet: the command comes back";
    EXPECT_EQ(0, reply[1]);

    WaitUntil([&] { return Model().PinLevel(21) == 0; }, 5s);
    ASSERT_EQ(0, Model().PinLevel(21)) << "end of conversion";
    ASSERT_EQ(4, platform.Read(fd, reply, 4));
    // The result is 32 bits, high word first. A dark count of 1000 is 0x3E8; with the offset bit
    // it is 0x10003E8, and shifted left by 5 it is 0x20007D00, so the words are 0x2000 and 0x7D00.
    const uint32_t frame = (static_cast<uint32_t>(reply[0]) << 16) | reply[1];
    EXPECT_EQ((0x1000000u | 1000u) << 5, frame) << "the dark count with the offset bit";
    EXPECT_EQ(1, Model().PinLevel(21));

    // With 8-bit words the bytes go most significant first.
    bits = 8;
    ASSERT_EQ(0, platform.Ioctl(fd, SPI_IOC_WR_BITS_PER_WORD, &bits));
    const uint8_t bytes[2] = {0xA0, 0xC0};
    ASSERT_EQ(2, platform.Write(fd, bytes, 2));
    EXPECT_EQ("spi command 0xA0C0", Model().JournalEvents().back());
    platform.Close(fd);
}

// The four lines form the input number: PC27 adds 1, PC28 adds 2, and PD10 low selects the upper
// bank, which adds 8. With PC27 alone high that gives 9, with PC28 alone 10. Channel 6 shows the
// selected input in thousandths of a volt, so a knob of 2.5 reads 2500.
TEST_F(SimulatedDevicesTest, BoardAdcReadsTheSelectedMultiplexerInput)
{
    // Selects PC27, PC28, PC31 and the bank line PD10 (high for inputs 0-7), all low.
    const std::pair<const char*, const char*> lines[] = {{"91", "C27"}, {"92", "C28"}, {"95", "C31"}, {"106", "D10"}};
    for (const auto& [number, name] : lines)
    {
        ASSERT_EQ(0, Store("/sys/class/gpio/export", number));
        ASSERT_EQ(0, Store(std::string("/sys/class/gpio/pio") + name + "/direction", "low"));
    }
    ASSERT_EQ(0, Store("/sys/class/gpio/pioC27/value", "1"));  // input 9: 3.3 V
    EXPECT_EQ(9, Model().SelectedMuxChannel());
    EXPECT_EQ("3300\n", Show("/sys/bus/iio/devices/iio:device0/in_voltage6_raw"));
    EXPECT_EQ("1.024\n", Show("/sys/bus/iio/devices/iio:device0/in_voltage_scale"));
    // PC27 goes low before PC28 goes high; with both high the sum would be 11 and not 10.
    ASSERT_EQ(0, Store("/sys/class/gpio/pioC27/value", "0"));
    ASSERT_EQ(0, Store("/sys/class/gpio/pioC28/value", "1"));  // input 10: 1.8 V
    EXPECT_EQ("1800\n", Show("/sys/bus/iio/devices/iio:device0/in_voltage6_raw"));
    WriteKnobs("mux_input_10 = 2.5\n");
    EXPECT_EQ("2500\n", Show("/sys/bus/iio/devices/iio:device0/in_voltage6_raw"));
    EXPECT_EQ("0\n", Show("/sys/bus/iio/devices/iio:device0/in_voltage2_raw"));
}

// Channel 0 drives the LED and channel 3 the valve. The count is the dark count plus the
// transmitted light: 1000 + 2000000 through the blank cell, and 1000 + 0.5 * 2000000 = 1001000
// once the sample has reacted, with the default transmittance of 0.5.
TEST_F(SimulatedDevicesTest, DetectorSeesTheLightThroughBlankAndReactedCell)
{
    ASSERT_EQ(0, Store("/sys/class/pwm/pwmchip0/export", "0"));
    ASSERT_EQ(0, Store("/sys/class/pwm/pwmchip0/pwm0/period", "1000000"));
    ASSERT_EQ(0, Store("/sys/class/pwm/pwmchip0/pwm0/duty_cycle", "500000"));
    EXPECT_EQ(1000, Model().DetectorCount()) << "LED off: the dark count";
    ASSERT_EQ(0, Store("/sys/class/pwm/pwmchip0/pwm0/enable", "1"));
    EXPECT_EQ(2001000, Model().DetectorCount()) << "blank cell";

    ASSERT_EQ(0, Store("/sys/class/pwm/pwmchip0/export", "3"));
    ASSERT_EQ(0, Store("/sys/class/pwm/pwmchip0/pwm3/period", "1000000"));
    ASSERT_EQ(0, Store("/sys/class/pwm/pwmchip0/pwm3/duty_cycle", "1000000"));
    ASSERT_EQ(0, Store("/sys/class/pwm/pwmchip0/pwm3/enable", "1"));
    RunPump();
    EXPECT_FALSE(Model().CellHoldsSample()) << "the open valve flushes the cell";
    ASSERT_EQ(0, Store("/sys/class/pwm/pwmchip0/pwm3/enable", "0"));
    // The valve is closed by now, so any further movement of the pump adds reagent to a cell that
    // is no longer flushed. Waiting for the angle to change proves that such a movement took
    // place.
    const double angle = Model().PumpAngle();
    WaitUntil([&] { return Model().PumpAngle() != angle; }, 5s);
    EXPECT_TRUE(Model().CellHoldsSample()) << "reagent added after the flush";
    EXPECT_EQ(1001000, Model().DetectorCount());
    ASSERT_EQ(0, Store("/sys/class/gpio/pioA2/value", "1"));
    EXPECT_FALSE(Model().PumpRunning()) << "driver disabled";
}

TEST_F(SimulatedDevicesTest, KnobsAreReadAgainWhileRunning)
{
    // A malformed line is noted in the journal with its line number and does not stop the valid
    // lines from taking effect.
    WriteKnobs("dark = 250\nthis line is wrong\n# comment\n");
    EXPECT_EQ(250, Model().DetectorCount());
    WriteKnobs("dark = 260\n");
    EXPECT_EQ(260, Model().DetectorCount());
    const std::vector<std::string> journal = Model().JournalEvents();
    EXPECT_NE(journal.end(),
              std::find(journal.begin(), journal.end(), "knobs instrument.conf line 2 is not key = value"));

    // Paths are separated by spaces, and naming a directory also hides what lies below it: the ADC
    // attribute disappears with /sys/bus/iio, while /dev/mem, which is not named, stays reachable.
    WriteKnobs("missing = /dev/spidev32765.1 /sys/bus/iio\n");
    struct stat info;
    EXPECT_EQ(-1, Platform::Get().Open("/dev/spidev32765.1", O_RDWR));
    EXPECT_EQ(ENOENT, errno);
    EXPECT_EQ(-1, Platform::Get().Stat("/sys/bus/iio/devices/iio:device0/in_voltage6_raw", &info));
    EXPECT_EQ(0, Platform::Get().Stat("/dev/mem", &info));
}

TEST_F(SimulatedDevicesTest, JournalLinesAreTimeStamped)
{
    ASSERT_EQ(0, Store("/sys/class/gpio/export", "0"));
    const std::string text = TempRoot::ReadText(m_root / "/simulation/journal.log");
    // '#' stands for any digit.
    const std::string shape = "####-##-## ##:##:##.###### gpio export PA0\n";
    // Equal lengths show that the journal holds just this one line, and they keep the index into
    // text in range in the loop below.
    ASSERT_EQ(shape.size(), text.size()) << text;
    for (size_t i = 0; i < shape.size(); ++i)
    {
        const bool matches = shape[i] == '#' ? std::isdigit(static_cast<unsigned char>(text[i])) != 0 : shape[i] == text[i];
        EXPECT_TRUE(matches) << "at " << i << ": " << text;
    }
}

// Like the kernel, the simulation keeps exports when the program restarts. The new run has to take
// over the pin level and the running PWM from the tree, so a second export is refused with EBUSY
// and an unexport works without an export in this run.
TEST_F(SimulatedDevicesTest, ExportsOfAnEarlierRunStayExported)
{
    ASSERT_EQ(0, Store("/sys/class/gpio/export", "2"));
    ASSERT_EQ(0, Store("/sys/class/gpio/pioA2/direction", "high"));
    ASSERT_EQ(0, Store("/sys/class/pwm/pwmchip0/export", "3"));
    ASSERT_EQ(0, Store("/sys/class/pwm/pwmchip0/pwm3/period", "1000000"));
    ASSERT_EQ(0, Store("/sys/class/pwm/pwmchip0/pwm3/duty_cycle", "300000"));
    ASSERT_EQ(0, Store("/sys/class/pwm/pwmchip0/pwm3/enable", "1"));
    Restart("");
    EXPECT_EQ(1, Model().PinLevel(2));
    EXPECT_TRUE(Model().ValveOpen());
    EXPECT_EQ(EBUSY, Store("/sys/class/gpio/export", "2"));
    EXPECT_EQ(0, Store("/sys/class/gpio/unexport", "2"));
    EXPECT_EQ(0, Store("/sys/class/pwm/pwmchip0/unexport", "3"));
    // Unexporting the channel that was still enabled also ends its output, so the valve closes.
    EXPECT_FALSE(Model().ValveOpen());
}

// Uses a bare TempRoot instead of the fixture because the knob file must exist before the platform
// is constructed: the device nodes are made during construction, and those listed as missing have
// to be left out from the start.
TEST(SimulatedDeviceNodes, MissingNodesAreNotCreated)
{
    TempRoot root;
    TempRoot::WriteText(root / "/simulation/instrument.conf", "missing = /dev/mem /dev/spidev32765.1\n");
    SimulatedPlatform sim(root.Path());
    EXPECT_FALSE(TempRoot::Exists(root / "/dev/spidev32765.1"));
    EXPECT_FALSE(TempRoot::Exists(root / "/dev/mem"));
    EXPECT_TRUE(TempRoot::Exists(root / "/sys/class/gpio/export"));
    EXPECT_TRUE(TempRoot::Exists(root / "/sys/bus/iio/devices/iio:device0/in_voltage11_raw"));
}
}  // namespace
