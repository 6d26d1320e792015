#include "Frameworks/IPC/Networking/TCPClient.h"

// Linked into the analyzer that the system tests of the test link start where they do not measure the
// 10 s send time-out and linger: both are 1 s, set before main runs.
namespace
{
const bool g_shortened = (TCPClient::SetDefaultTimes(1, 1), true);
}  // namespace
