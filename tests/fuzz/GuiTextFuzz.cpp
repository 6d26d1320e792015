/*
 * Tests one direction of the GUI link per input, chosen by the low bit of the first byte.
 * CheckReceived passes bytes through a scripted socket, the protocol parser and one long-lived
 * controller, and compares the text, the argument and the outcome with its own reading of the
 * bytes. CheckBuilt takes typed values from the front of the input, sets a chosen subset and
 * compares the built message with one it composes itself. LLVMFuzzerInitialize has to come first,
 * because the expected dates are in UTC and standard output must already be discarded.
 */
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Frameworks/IPC/Networking/TCPSocket.h"
#include "System/UserInterfaceDataControl/CommunicationProtocol.h"
#include "System/UserInterfaceDataControl/UserInterfaceDataControl.h"

// The GUI link's texts both ways. In: a received text cut by the link's own receive (1024 bytes, a zero
// byte), parsed and dispatched by the controller in the state the input picks, short of sending (there
// is no router). Out: texts built from arbitrary values, checked against an independent composition.
namespace
{
using GuiAction = UserInterfaceDataControl::GuiAction;

// Writes to stderr because LLVMFuzzerInitialize sends stdout to /dev/null.
void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// One receive answered from the input, as a read of a socket holding it would be.
class ScriptedSocket : public TCPSocket
{
public:
    ScriptedSocket(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

protected:
    // Answers with the start of the same bytes on every call and never moves on, so each object
    // serves a single receive.
    ssize_t ReceiveSome(void* buffer, size_t size) override
    {
        const size_t count = std::min(size, m_size);
        std::memcpy(buffer, m_data, count);
        return static_cast<ssize_t>(count);
    }

private:
    const uint8_t* m_data;
    size_t m_size;
};

UserInterfaceDataControl& Controller()
{
    // Its thread waits out an hour before any link: the handlers are called from here alone.
    static UserInterfaceDataControl* controller = new UserInterfaceDataControl(1, std::chrono::hours(1));
    // The controller is never deleted, and its state carries over from one input to the next;
    // CheckReceived therefore sets the state before each dispatch.
    return *controller;
}

void CheckReceived(const uint8_t* data, size_t size)
{
    // One byte picks the state and at least one must remain as text, since a receive of 0 bytes
    // would read as the peer's close.
    if (size < 2)
    {
        return;
    }
    // The remainder keeps the cast within 0 to 6; a byte of 9, for example, gives state 2.
    const SystemState state = static_cast<SystemState>(data[0] % 7);
    ScriptedSocket socket(data + 1, size - 1);
    StdString text;
    if (!socket.ReceiveString(text))
    {
        Fail("a read of bytes gave no text");
    }
    const char* begin = reinterpret_cast<const char*>(data + 1);
    const std::string expected(begin, std::find(begin, begin + std::min<size_t>(size - 1, 1024), '\0'));
    if (text != expected)
    {
        Fail("the received text is not the read cut at 1024 bytes and the first zero byte");
    }

    CommunicationProtocol protocol;
    protocol.InitializeElements();
    const std::pair<int, StdString> command = protocol.ParseCommandString(text);
    const size_t first = expected.find('~');
    // For "5~7~x" the separators are at 1 and 3, so substr(2, 1) gives "7". Without a second
    // separator the length computed from npos is still larger than what is left, and substr stops
    // at the end of the text.
    const std::string argument =
        first == std::string::npos ? std::string() : expected.substr(first + 1, expected.find('~', first + 1) - first - 1);
    if (command.second != argument)
    {
        Fail("the argument is not the text between the first and the second separator");
    }
    const GuiAction action = UserInterfaceDataControl::ActionFor(command.first, state);
    // Only these three pairings are ruled out: moving to running while running, moving to idle
    // while idle, and priming outside idle. Other pairings are not judged here.
    if ((action == GuiAction::MoveToRunning && state == RUNNING_STATE) ||
        (action == GuiAction::MoveToIdle && state == IDLE_STATE) || (action == GuiAction::Prime && state != IDLE_STATE))
    {
        Fail("a command passed in a state that refuses it");
    }
    UserInterfaceDataControl& controller = Controller();
    // ActionFor was asked with this state directly, so the controller has to be in the same one
    // for its result to be comparable with that action.
    controller.ChangeState(state);
    UserInterfaceDataMessage message;
    message.SetText(text);
    // Processing must return false for a reset and true for every other action, including commands
    // that are refused or unknown.
    if (controller.ProcessApplicationCommand(message) != (action != GuiAction::Reset))
    {
        Fail("only a reset ends the controller");
    }
}

// Takes the next value off the front; data and size are references, so successive calls walk
// through the input. If fewer bytes are left than the type needs, the rest of the value stays
// zero, which lets an input of any length give defined values. The copy also avoids a misaligned
// read.
template <typename T>
T Take(const uint8_t*& data, size_t& size)
{
    T value{};
    const size_t count = std::min(sizeof value, size);
    std::memcpy(&value, data, count);
    data += count;
    size -= count;
    return value;
}

std::string ExpectedChlorine(float value)
{
    if (value <= 0.0f)
    {
        return "-.--";
    }
    if (value >= 1.0f)
    {
        return "+.++";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    return text;
}

// Seconds that do not fit time_t, a year gmtime_r cannot represent and a failed format all give an
// empty text. For 0 the result is "@Thursday January 01,12:00:00 am" and a line feed.
std::string ExpectedDate(int64_t seconds)
{
    // TZ is UTC here.
    const time_t when = static_cast<time_t>(seconds);
    tm utc{};
    char text[256];
    if (static_cast<int64_t>(when) != seconds || gmtime_r(&when, &utc) == nullptr ||
        std::strftime(text, sizeof text, "@%A %B %d,%I:%M:%S %P\n", &utc) == 0)
    {
        return "";
    }
    return text;
}

void CheckBuilt(const uint8_t* data, size_t size)
{
    // The input begins with one byte of flags, four of chlorine, eight of seconds and four of
    // command code, in this order; changing it alters the meaning of saved inputs.
    const uint8_t which = Take<uint8_t>(data, size);
    const float chlorine = Take<float>(data, size);
    const int64_t seconds = Take<int64_t>(data, size);
    const int code = Take<int32_t>(data, size);
    const size_t split = size == 0 ? 0 : Take<uint8_t>(data, size) % (size + 1);
    const std::string status(reinterpret_cast<const char*>(data), split);
    const std::string version(reinterpret_cast<const char*>(data) + split, size - split);

    CommunicationProtocol protocol;
    protocol.InitializeElements();
    std::vector<std::pair<std::string, std::string>> pairs;
    // The setters in an order of the input's choosing; the pairs come in the fixed order.
    if ((which & 0x20) != 0)
    {
        // Sets the last two values of the message ahead of the others. Both are set again below,
        // so this also covers setting a value twice, which must still give one pair.
        protocol.SetCommand(code);
        protocol.SetVersion(version);
    }
    if ((which & 0x01) != 0)
    {
        protocol.SetChlorine(chlorine);
        pairs.emplace_back("ChlorineValue", ExpectedChlorine(chlorine));
    }
    if ((which & 0x02) != 0)
    {
        protocol.SetDate(seconds);
        pairs.emplace_back("DateValue", ExpectedDate(seconds));
    }
    if ((which & 0x04) != 0)
    {
        protocol.SetStatus(status);
        // The expected text ends at the first zero byte; without one, find gives npos and the
        // whole text is kept.
        pairs.emplace_back("InstrumentStatus", status.substr(0, status.find('\0')));
    }
    // The 0x20 flag counts here and for the command below, because both values were already set
    // above and must appear in the message.
    if ((which & 0x08) != 0 || (which & 0x20) != 0)
    {
        protocol.SetVersion(version);
        pairs.emplace_back("SoftwareVersion", version.substr(0, version.find('\0')));
    }
    if ((which & 0x10) != 0 || (which & 0x20) != 0)
    {
        protocol.SetCommand(code);
        pairs.emplace_back("CMD", std::to_string(code));
    }
    std::string expected;
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        // A semicolon separates the pairs and a backquote closes the last. Chlorine 0.5 with code
        // 3 gives ChlorineValue~0.50;CMD~3 and the backquote; with no pairs the expected text
        // stays empty.
        expected += pairs[i].first + "~" + pairs[i].second + (i + 1 < pairs.size() ? ";" : "`");
    }
    const StdString built = protocol.BuildMessageString();
    if (built != expected)
    {
        Fail("the built text is not the pairs of the values set, in their order");
    }
    // Building must use up the values, so that nothing from one message is sent again in the next.
    if (!protocol.BuildMessageString().empty())
    {
        Fail("a second build without new values is not empty");
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // ExpectedDate converts with gmtime_r, so the process zone is set to UTC for dates built in
    // local time to agree with it.
    setenv("TZ", "UTC", 1);
    tzset();
    // The controller's lines for unknown codes would flood the fuzzer's output.
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
    {
        Fail("no /dev/null");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    if ((data[0] & 1) == 0)
    {
        CheckReceived(data + 1, size - 1);
    }
    else
    {
        CheckBuilt(data + 1, size - 1);
    }
    return 0;
}
