#include "Platform/Simulation/InstrumentModel.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
const char* const kEdgeNames[] = {"none", "rising", "falling", "both"};
const std::chrono::milliseconds kLongestWait(100);  // so that knob changes reach a waiting poll

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char text[160];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    return text;
}

std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
    {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The kernel's kstrtoul: decimal digits only (one trailing newline allowed), no overflow.
bool ParseUnsigned(const std::string& text, uint64_t& value)
{
    const std::string digits = Trimmed(text);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
    {
        return false;
    }
    errno = 0;
    const unsigned long long parsed = std::strtoull(digits.c_str(), nullptr, 10);
    if (errno != 0 || parsed > 0xFFFFFFFFull)
    {
        return false;
    }
    value = parsed;
    return true;
}

// kstrtol: an optional sign and decimal digits.
bool ParseSigned(const std::string& text, long& value)
{
    const std::string digits = Trimmed(text);
    if (digits.empty())
    {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(digits.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
    {
        return false;
    }
    value = parsed;
    return true;
}

bool Bit(uint32_t word, int pin)
{
    return ((word >> pin) & 1u) != 0;
}
}  // namespace

InstrumentModel::InstrumentModel(const std::string& root)
    : m_root(root), m_knobs(root + "/simulation/instrument.conf"), m_journal(root + "/simulation/journal.log")
{
    std::vector<std::string> problems;
    m_knobs.Refresh(problems);
    for (const std::string& problem : problems)
    {
        m_journal.Append("knobs " + problem);
    }
    m_pumpAngle = m_knobs.Number("pump_start_angle", 0.0);
    m_lastAdvance = Clock::now();
    // The board drives the converter's chip select high from power-up.
    m_lines[kChipSelect].output = true;
    m_lines[kChipSelect].outputLevel = true;
}

std::string InstrumentModel::LineName(int line)
{
    return Format("P%c%d", 'A' + line / 32, line % 32);
}

bool InstrumentModel::IsMissing(const std::string& boardPath)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Sync(Clock::now());
    for (const std::string& missing : m_knobs.List("missing"))
    {
        if (boardPath == missing || boardPath.compare(0, missing.size() + 1, missing + "/") == 0)
        {
            return true;
        }
    }
    return false;
}

void InstrumentModel::Note(const std::string& event)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_journal.Append(event);
}

// ---- time and derived state (all under m_lock) ----

void InstrumentModel::Sync(Clock::time_point now)
{
    std::vector<std::string> problems;
    if (m_knobs.Refresh(problems))
    {
        for (const std::string& problem : problems)
        {
            m_journal.Append("knobs " + problem);
        }
        m_journal.Append("knobs loaded");
    }
    Advance(now);
}

void InstrumentModel::Advance(Clock::time_point now)
{
    if (now <= m_lastAdvance)
    {
        return;
    }
    const double seconds = std::chrono::duration<double>(now - m_lastAdvance).count();
    m_lastAdvance = now;
    if (m_pumpRunning)
    {
        const double from = m_pumpAngle;
        m_pumpAngle += m_pumpRate * seconds;
        CountHomeEdges(from, m_pumpAngle);
        if (!m_valveOpen && !m_cellSample)
        {
            m_cellSample = true;
            m_journal.Append("cell sample");
        }
    }
    // Inputs that change for other reasons (the converter, the knobs) raise their edge when noticed.
    for (int n = 0; n < kLines; ++n)
    {
        Line& line = m_lines[n];
        if (line.edge == 0 || line.output)
        {
            line.lastInput = -1;
            continue;
        }
        const int level = InputLevel(n, now);
        if (line.lastInput >= 0 && level != line.lastInput)
        {
            CountEdge(line, level == 1, 1);
        }
        line.lastInput = level;
    }
}

void InstrumentModel::CountEdge(Line& line, bool rising, uint64_t count)
{
    if (line.edge == 3 || (rising && line.edge == 1) || (!rising && line.edge == 2))
    {
        line.events += count;
    }
}

// The flag can pass the sensor several times between two looks; count every crossing.
void InstrumentModel::CountHomeEdges(double from, double to)
{
    Line& line = m_lines[kHomeSensor];
    const double start = m_knobs.Number("home_angle", 180.0);
    const double width = m_knobs.Number("home_width", 20.0);
    if (line.edge == 0 || line.output || !HomeStuck().empty() || width <= 0.0 || width >= 360.0 ||
        m_knobs.Has("input_" + LineName(kHomeSensor)))
    {
        return;
    }
    const double falls = std::floor((to - start) / 360.0) - std::floor((from - start) / 360.0);
    const double rises = std::floor((to - start - width) / 360.0) - std::floor((from - start - width) / 360.0);
    CountEdge(line, false, static_cast<uint64_t>(std::max(falls, 0.0)));
    CountEdge(line, true, static_cast<uint64_t>(std::max(rises, 0.0)));
    line.lastInput = HomeFlagAt(to) ? 0 : 1;
}

void InstrumentModel::Settle()
{
    double rate = 0.0;
    const bool pump = PumpConditions(rate);
    if (pump != m_pumpRunning || (pump && rate != m_pumpRate))
    {
        m_journal.Append(pump ? Format("pump running %.3f deg/s at %.3f deg", rate, m_pumpAngle)
                              : Format("pump stopped at %.3f deg", m_pumpAngle));
    }
    m_pumpRunning = pump;
    m_pumpRate = pump ? rate : 0.0;

    const bool stir = StirConditions();
    if (stir != m_stirRunning)
    {
        m_journal.Append(stir ? "stirbar running" : "stirbar stopped");
        m_stirRunning = stir;
    }
    const bool valve = ValveConditions();
    if (valve != m_valveOpen)
    {
        m_journal.Append(valve ? "valve open" : "valve closed");
        m_valveOpen = valve;
    }
    if (m_valveOpen && m_cellSample)
    {
        m_cellSample = false;
        m_journal.Append("cell blank");
    }
    m_changed.notify_all();
}

InstrumentModel::Clock::time_point InstrumentModel::NextChange(Clock::time_point now)
{
    Clock::time_point next = now + kLongestWait;
    const Line& home = m_lines[kHomeSensor];
    const double start = m_knobs.Number("home_angle", 180.0);
    const double width = m_knobs.Number("home_width", 20.0);
    if (m_pumpRunning && m_pumpRate > 0.0 && home.edge != 0 && !home.output && HomeStuck().empty() &&
        width > 0.0 && width < 360.0)
    {
        const double enter = start + 360.0 * (std::floor((m_pumpAngle - start) / 360.0) + 1.0);
        const double leave = start + width + 360.0 * (std::floor((m_pumpAngle - start - width) / 360.0) + 1.0);
        const double seconds = (std::min(enter, leave) - m_pumpAngle) / m_pumpRate;
        const auto crossing = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)) +
                              std::chrono::microseconds(1);
        next = std::min(next, crossing);
    }
    if (m_conversionPending && now < m_conversionDue)
    {
        next = std::min(next, m_conversionDue);
    }
    return next;
}

int InstrumentModel::InputLevel(int line, Clock::time_point now)
{
    const std::string key = "input_" + LineName(line);
    if (m_knobs.Has(key))
    {
        return m_knobs.Number(key, 0.0) != 0.0 ? 1 : 0;
    }
    if (line == kHomeSensor)
    {
        const std::string stuck = HomeStuck();
        if (!stuck.empty())
        {
            return stuck == "high" ? 1 : 0;
        }
        return HomeFlagAt(m_pumpAngle) ? 0 : 1;
    }
    if (line == kEndOfConversion)
    {
        return ConversionReady(now) ? 0 : 1;
    }
    return 0;
}

int InstrumentModel::PinLevelLocked(int line, Clock::time_point now)
{
    return m_lines[line].output ? (m_lines[line].outputLevel ? 1 : 0) : InputLevel(line, now);
}

bool InstrumentModel::DrivenLow(int line) const
{
    return m_lines[line].output && !m_lines[line].outputLevel;
}

bool InstrumentModel::HomeFlagAt(double angle) const
{
    const double start = m_knobs.Number("home_angle", 180.0);
    const double width = m_knobs.Number("home_width", 20.0);
    double offset = std::fmod(angle - start, 360.0);
    if (offset < 0.0)
    {
        offset += 360.0;
    }
    return offset < width;
}

std::string InstrumentModel::HomeStuck() const
{
    const std::string stuck = m_knobs.Text("home_sensor_stuck", "no");
    return stuck == "high" || stuck == "low" ? stuck : std::string();
}

bool InstrumentModel::ConversionReady(Clock::time_point now) const
{
    return m_conversionPending && now >= m_conversionDue && !m_knobs.Flag("converter_stuck", false);
}

bool InstrumentModel::PumpConditions(double& rate) const
{
    const PwmState& pwm = m_pwm[kPumpPwm];
    if (!pwm.enabled || pwm.period == 0 || pwm.dutyCycle == 0 || !DrivenLow(kPumpEnable) || CurrentLimitLocked() == 0)
    {
        return false;
    }
    // 1600 steps per turn.
    rate = 1e9 / static_cast<double>(pwm.period) * 360.0 / 1600.0;
    return true;
}

bool InstrumentModel::StirConditions() const
{
    const PwmState& pwm = m_pwm[kStirPwm];
    return pwm.enabled && pwm.period != 0 && pwm.dutyCycle != 0 && DrivenLow(kStirEnable);
}

bool InstrumentModel::ValveConditions() const
{
    const PwmState& pwm = m_pwm[kValvePwm];
    return pwm.enabled && pwm.period != 0 && pwm.dutyCycle != 0;
}

int InstrumentModel::CurrentLimitLocked() const
{
    int level = 0;
    for (int bit = 0; bit < 3; ++bit)
    {
        const Line& line = m_lines[kPumpCurrent0 + bit];
        if (line.output && line.outputLevel)
        {
            level |= 1 << bit;
        }
    }
    return level;
}

double InstrumentModel::LightLocked() const
{
    const int channel = static_cast<int>(m_knobs.Number("emitter_channel", 0.0));
    if (channel < 0 || channel >= kPwmChannels)
    {
        return 0.0;
    }
    const PwmState& pwm = m_pwm[channel];
    if (!pwm.enabled || pwm.period == 0)
    {
        return 0.0;
    }
    return static_cast<double>(pwm.dutyCycle) / static_cast<double>(pwm.period);
}

long InstrumentModel::DetectorCountLocked() const
{
    const double transmittance = m_cellSample ? m_knobs.Number("sample_transmittance", 0.5) : 1.0;
    const double dark = m_knobs.Number("dark", 1000.0);
    const double gain = m_knobs.Number("gain", 4000000.0);
    return std::lround(dark) + std::lround(gain * LightLocked() * transmittance);
}

long InstrumentModel::ConverterValueLocked() const
{
    if (m_conversionChannel == 200)
    {
        // The converter reports kelvin as value * 2.5 / 1570.
        return std::lround((m_knobs.Number("temperature", 25.0) + 273.0) * 1570.0 / 2.5);
    }
    return m_conversionChannel == 0 ? DetectorCountLocked() : 0;
}

int InstrumentModel::SelectedMuxChannelLocked(Clock::time_point now)
{
    return PinLevelLocked(kMuxSelect0, now) | (PinLevelLocked(kMuxSelect1, now) << 1) |
           (PinLevelLocked(kMuxSelect2, now) << 2) | (PinLevelLocked(kMuxBank, now) != 0 ? 0 : 8);
}

double InstrumentModel::MuxVoltageLocked(int channel, Clock::time_point now)
{
    const std::string key = "mux_input_" + std::to_string(channel);
    if (m_knobs.Has(key))
    {
        return m_knobs.Number(key, 0.0);
    }
    const bool lamp = m_knobs.Flag("lamp_connected", true);
    switch (channel)
    {
    case 0:
        for (int led = 0; led < 6; ++led)
        {
            if (lamp && PinLevelLocked(kLampFirstLine + led, now) == 1)
            {
                return m_knobs.Number("lamp_loop_voltage", 1.0);
            }
        }
        return 0.0;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        return lamp && PinLevelLocked(kLampFirstLine + channel - 1, now) == 1 ? m_knobs.Number("lamp_led_voltage", 0.787)
                                                                              : 0.0;
    case 7:
    {
        double volts = m_knobs.Number("sense_idle", 0.2);
        if (m_pumpRunning)
        {
            volts += m_knobs.Number("sense_pump", 1.0);
        }
        if (m_stirRunning)
        {
            volts += m_knobs.Number("sense_stir", 0.1);
        }
        struct stat info;
        if (::stat((m_root + "/simulation/sound.playing").c_str(), &info) == 0)
        {
            volts += m_knobs.Number("sense_sound", 0.5);
        }
        return volts;
    }
    case 9:
        return 3.3;
    case 10:
        return 1.8;
    case 11:
    case 12:
        return 1.0;
    default:
        return 0.0;
    }
}

// ---- sysfs GPIO ----

int InstrumentModel::CheckLineNumber(int line) const
{
    return line >= 0 && line < kLines ? 0 : EINVAL;
}

void InstrumentModel::LineExported(int line)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Sync(Clock::now());
    m_lines[line].edge = 0;
    m_journal.Append("gpio export " + LineName(line));
    Settle();
}

void InstrumentModel::LineUnexported(int line)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Sync(Clock::now());
    m_lines[line].edge = 0;
    m_journal.Append("gpio unexport " + LineName(line));
    Settle();
}

void InstrumentModel::AdoptLine(int line, const std::string& direction, const std::string& edge,
                                const std::string& value)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Line& state = m_lines[line];
    state.output = Trimmed(direction) == "out";
    state.outputLevel = Trimmed(value) == "1";
    for (int e = 0; e < 4; ++e)
    {
        if (Trimmed(edge) == kEdgeNames[e])
        {
            state.edge = e;
        }
    }
}

int InstrumentModel::SetDirection(int line, const std::string& text, std::string& shown)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Sync(Clock::now());
    const std::string value = Trimmed(text);
    Line& state = m_lines[line];
    if (value == "in")
    {
        state.output = false;
    }
    else if (value == "out" || value == "low" || value == "high")
    {
        // A line armed for interrupts cannot become an output until its edge is "none" again.
        if (state.edge != 0)
        {
            return EIO;
        }
        state.output = true;
        state.outputLevel = value == "high";
    }
    else
    {
        return EINVAL;
    }
    shown = state.output ? "out" : "in";
    m_journal.Append("gpio " + LineName(line) + " direction " + value);
    Settle();
    return 0;
}

int InstrumentModel::SetEdge(int line, const std::string& text, std::string& shown)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Sync(Clock::now());
    const std::string value = Trimmed(text);
    for (int e = 0; e < 4; ++e)
    {
        if (value == kEdgeNames[e])
        {
            // An output has no interrupt to arm.
            if (e != 0 && m_lines[line].output)
            {
                return EIO;
            }
            m_lines[line].edge = e;
            m_lines[line].lastInput = -1;
            shown = value;
            m_journal.Append("gpio " + LineName(line) + " edge " + value);
            Settle();
            return 0;
        }
    }
    return EINVAL;
}

int InstrumentModel::SetValue(int line, const std::string& text, std::string& shown)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Sync(Clock::now());
    Line& state = m_lines[line];
    if (!state.output)
    {
        return EPERM;
    }
    long value;
    if (!ParseSigned(text, value))
    {
        return EINVAL;
    }
    state.outputLevel = value != 0;
    shown = state.outputLevel ? "1" : "0";
    m_journal.Append("gpio " + LineName(line) + " value " + shown);
    Settle();
    return 0;
}

std::string InstrumentModel::DirectionText(int line)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lines[line].output ? "out" : "in";
}

std::string InstrumentModel::EdgeText(int line)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return kEdgeNames[m_lines[line].edge];
}

int InstrumentModel::PinLevel(int line)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const Clock::time_point now = Clock::now();
    Sync(now);
    const int level = PinLevelLocked(line, now);
    return line == kHomeSensor ? BouncedHomeLevel(level) : level;
}

// Each read of a bouncing sensor off the flag turns the next one over.
int InstrumentModel::BouncedHomeLevel(int level)
{
    const Line& home = m_lines[kHomeSensor];
    const double pastFlag = m_knobs.Number("home_angle", 180.0) + m_knobs.Number("home_width", 20.0);
    if (level != 1 || home.output || !m_knobs.Flag("home_sensor_bounce", false) || m_pumpAngle < pastFlag)
    {
        return level;
    }
    m_bouncedHigh = !m_bouncedHigh;
    return m_bouncedHigh ? 1 : 0;
}

uint64_t InstrumentModel::EdgeEvents(int line)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Sync(Clock::now());
    return m_lines[line].events;
}

int InstrumentModel::WaitForEdges(const std::vector<int>& lines, const std::vector<uint64_t>& seen,
                                  std::vector<bool>& fired, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_lock);
    const Clock::time_point start = Clock::now();
    const bool forever = timeoutMs < 0;
    const Clock::time_point deadline = start + std::chrono::milliseconds(forever ? 0 : timeoutMs);
    fired.assign(lines.size(), false);
    for (;;)
    {
        const Clock::time_point now = Clock::now();
        Sync(now);
        int count = 0;
        for (size_t i = 0; i < lines.size(); ++i)
        {
            fired[i] = m_lines[lines[i]].events != seen[i];
            count += fired[i] ? 1 : 0;
        }
        if (count > 0 || (!forever && now >= deadline))
        {
            return count;
        }
        Clock::time_point wake = NextChange(now);
        if (!forever)
        {
            wake = std::min(wake, deadline);
        }
        m_changed.wait_until(lock, wake);
    }
}

// ---- sysfs PWM ----

int InstrumentModel::CheckPwmChannel(int channel) const
{
    return channel >= 0 && channel < kPwmChannels ? 0 : ENODEV;
}

void InstrumentModel::PwmExported(int channel)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Sync(Clock::now());
    m_pwm[channel] = PwmState();
    m_journal.Append(Format("pwm export %d", channel));
    Settle();
}

void InstrumentModel::PwmUnexported(int channel)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Sync(Clock::now());
    m_pwm[channel].enabled = false;
    m_journal.Append(Format("pwm unexport %d", channel));
    Settle();
}

void InstrumentModel::AdoptPwm(int channel, const std::string& enable, const std::string& period,
                               const std::string& duty)
{
    std::lock_guard<std::mutex> lock(m_lock);
    PwmState& state = m_pwm[channel];
    uint64_t value = 0;
    state.enabled = Trimmed(enable) == "1";
    state.period = ParseUnsigned(period, value) ? value : 0;
    state.dutyCycle = ParseUnsigned(duty, value) ? value : 0;
    Settle();
}

int InstrumentModel::SetPwmEnable(int channel, const std::string& text, std::string& shown)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Sync(Clock::now());
    long value;
    if (!ParseSigned(text, value) || (value != 0 && value != 1))
    {
        return EINVAL;
    }
    PwmState& state = m_pwm[channel];
    // Since 4.7 the kernel applies the whole state on every store, and a state without a period is
    // refused, whether it enables or disables.
    if (state.period == 0)
    {
        return EINVAL;
    }
    state.enabled = value == 1;
    shown = state.enabled ? "1" : "0";
    m_journal.Append(Format("pwm %d enable %s", channel, shown.c_str()));
    Settle();
    return 0;
}

// The kernel checks each new pair: a period above 0 and a duty cycle not above it.
int InstrumentModel::SetPwmPeriod(int channel, const std::string& text, std::string& shown)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Sync(Clock::now());
    uint64_t value;
    PwmState& state = m_pwm[channel];
    if (!ParseUnsigned(text, value) || value == 0 || state.dutyCycle > value)
    {
        return EINVAL;
    }
    state.period = value;
    shown = std::to_string(value);
    m_journal.Append(Format("pwm %d period %s", channel, shown.c_str()));
    Settle();
    return 0;
}

int InstrumentModel::SetPwmDutyCycle(int channel, const std::string& text, std::string& shown)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Sync(Clock::now());
    uint64_t value;
    PwmState& state = m_pwm[channel];
    if (!ParseUnsigned(text, value) || state.period == 0 || value > state.period)
    {
        return EINVAL;
    }
    state.dutyCycle = value;
    shown = std::to_string(value);
    m_journal.Append(Format("pwm %d duty_cycle %s", channel, shown.c_str()));
    Settle();
    return 0;
}

InstrumentModel::PwmState InstrumentModel::Pwm(int channel)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Sync(Clock::now());
    return m_pwm[channel];
}

// ---- port registers ----

InstrumentModel::PortStatus InstrumentModel::Port(int bank)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const Clock::time_point now = Clock::now();
    Sync(now);
    PortStatus status;
    for (int pin = 0; pin < 32; ++pin)
    {
        const int line = bank * 32 + pin;
        const uint32_t bit = 1u << pin;
        status.output |= m_lines[line].output ? bit : 0u;
        status.outputData |= m_lines[line].outputLevel ? bit : 0u;
        status.pinData |= PinLevelLocked(line, now) != 0 ? bit : 0u;
    }
    return status;
}

void InstrumentModel::WritePort(int bank, uint32_t set, uint32_t clear)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Sync(Clock::now());
    for (int pin = 0; pin < 32; ++pin)
    {
        const int line = bank * 32 + pin;
        if (Bit(set, pin))
        {
            m_lines[line].outputLevel = true;
            m_journal.Append("pio " + LineName(line) + " 1");
        }
        if (Bit(clear, pin))
        {
            m_lines[line].outputLevel = false;
            m_journal.Append("pio " + LineName(line) + " 0");
        }
    }
    Settle();
}

// ---- SPI and the converter ----

int InstrumentModel::SpiIoctlFault(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Sync(Clock::now());
    if (m_knobs.Text("spi_fail", "none") == name)
    {
        m_journal.Append("spi " + name + " refused");
        return EIO;
    }
    return 0;
}

int InstrumentModel::SetSpiMode(uint8_t mode)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (mode > 3)
    {
        return EINVAL;
    }
    m_spiMode = mode;
    m_journal.Append(Format("spi mode %u", static_cast<unsigned>(mode)));
    return 0;
}

int InstrumentModel::SetSpiBitsPerWord(uint8_t bits)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (bits == 0)
    {
        bits = 8;
    }
    if (bits < 8 || bits > 32)
    {
        return EINVAL;
    }
    m_spiBits = bits;
    m_journal.Append(Format("spi bits_per_word %u", static_cast<unsigned>(bits)));
    return 0;
}

int InstrumentModel::SetSpiSpeed(uint32_t speed)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (speed == 0)
    {
        return EINVAL;
    }
    m_spiSpeed = speed;
    m_journal.Append(Format("spi max_speed_hz %u", speed));
    return 0;
}

uint8_t InstrumentModel::SpiMode()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_spiMode;
}

uint8_t InstrumentModel::SpiBitsPerWord()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_spiBits;
}

uint32_t InstrumentModel::SpiSpeed()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_spiSpeed;
}

// Words of 9 bits or more sit in memory in the processor's byte order; 8-bit words go out in the
// order of the buffer, most significant byte of a command first.
void InstrumentModel::SpiWrite(const uint8_t* bytes, size_t count)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const Clock::time_point now = Clock::now();
    Sync(now);
    for (size_t i = 0; i + 1 < count; i += 2)
    {
        uint16_t word;
        if (m_spiBits <= 8)
        {
            word = static_cast<uint16_t>((bytes[i] << 8) | bytes[i + 1]);
        }
        else
        {
            std::memcpy(&word, bytes + i, sizeof(word));
        }
        m_lastCommand = word;
        const int high = word >> 8;
        const int low = word & 0xFF;
        if ((high & 0xE0) == 0xA0 && (low == 0x80 || low == 0xC0))
        {
            m_conversionChannel = low == 0xC0 ? 200 : (high & 0x1F);
            m_conversionPending = true;
            m_conversionDue =
                now + std::chrono::microseconds(std::lround(m_knobs.Number("conversion_ms", 20.0) * 1000.0));
            ++m_conversions;
            m_journal.Append(Format("spi command 0x%04X", static_cast<unsigned>(word)));
        }
        else
        {
            m_journal.Append(Format("spi word 0x%04X", static_cast<unsigned>(word)));
        }
    }
    Settle();
}

ssize_t InstrumentModel::SpiRead(uint8_t* bytes, size_t count)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const Clock::time_point now = Clock::now();
    Sync(now);
    const std::string fault = m_knobs.Text("spi_read_fault", "none");
    if (fault == "error")
    {
        m_journal.Append("spi read refused");
        return -EIO;
    }
    const size_t n = fault == "short" ? (count / 2) & ~static_cast<size_t>(1) : count;
    uint16_t words[2] = {m_lastCommand, 0};
    if (ConversionReady(now))
    {
        long value = std::max(-16777216L, std::min(16777215L, ConverterValueLocked()));
        // Bit 24 is the converter's offset bit: set for 0 and above.
        const uint32_t raw = static_cast<uint32_t>(value >= 0 ? (0x1000000L | value) : (value + 0x1000000L));
        const uint32_t frame = raw << 5;
        words[0] = static_cast<uint16_t>(frame >> 16);
        words[1] = static_cast<uint16_t>(frame & 0xFFFF);
        m_conversionPending = false;
        m_journal.Append(Format("spi reply %ld", value));
    }
    else
    {
        m_journal.Append("spi reply none");
    }
    for (size_t i = 0; i < n; ++i)
    {
        const size_t word = i / 2;
        if (word >= 2)
        {
            bytes[i] = 0;
        }
        else if (m_spiBits <= 8)
        {
            bytes[i] = static_cast<uint8_t>(i % 2 == 0 ? words[word] >> 8 : words[word] & 0xFF);
        }
        else
        {
            bytes[i] = reinterpret_cast<const uint8_t*>(&words[word])[i % 2];
        }
    }
    Settle();
    return static_cast<ssize_t>(n);
}

// ---- board ADC ----

long InstrumentModel::IioRaw(int channel)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const Clock::time_point now = Clock::now();
    Sync(now);
    if (channel != kMuxAdcChannel)
    {
        return 0;
    }
    const double volts = MuxVoltageLocked(SelectedMuxChannelLocked(now), now);
    return std::lround(volts * 1024.0 / std::atof(IioScaleText()));
}

// ---- state for tests ----

double InstrumentModel::PumpAngle()
{
    std::lock_guard<std::mutex> lock(m_lock);
    Sync(Clock::now());
    return m_pumpAngle;
}

bool InstrumentModel::PumpRunning()
{
    std::lock_guard<std::mutex> lock(m_lock);
    Sync(Clock::now());
    return m_pumpRunning;
}

double InstrumentModel::PumpDegreesPerSecond()
{
    std::lock_guard<std::mutex> lock(m_lock);
    Sync(Clock::now());
    return m_pumpRate;
}

int InstrumentModel::PumpCurrentLimit()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return CurrentLimitLocked();
}

bool InstrumentModel::StirBarRunning()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_stirRunning;
}

bool InstrumentModel::ValveOpen()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_valveOpen;
}

bool InstrumentModel::CellHoldsSample()
{
    std::lock_guard<std::mutex> lock(m_lock);
    Sync(Clock::now());
    return m_cellSample;
}

double InstrumentModel::Light()
{
    std::lock_guard<std::mutex> lock(m_lock);
    Sync(Clock::now());
    return LightLocked();
}

long InstrumentModel::DetectorCount()
{
    std::lock_guard<std::mutex> lock(m_lock);
    Sync(Clock::now());
    return DetectorCountLocked();
}

int InstrumentModel::HomeSensorLevel()
{
    return PinLevel(kHomeSensor);
}

int InstrumentModel::SelectedMuxChannel()
{
    std::lock_guard<std::mutex> lock(m_lock);
    const Clock::time_point now = Clock::now();
    Sync(now);
    return SelectedMuxChannelLocked(now);
}

double InstrumentModel::MuxVoltage(int channel)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const Clock::time_point now = Clock::now();
    Sync(now);
    return MuxVoltageLocked(channel, now);
}

unsigned InstrumentModel::ConversionsStarted()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_conversions;
}

std::vector<std::string> InstrumentModel::JournalEvents() const
{
    return m_journal.Events();
}
