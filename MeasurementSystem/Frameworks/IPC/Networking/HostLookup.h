#ifndef FRAMEWORKS_IPC_NETWORKING_HOSTLOOKUP_H
#define FRAMEWORKS_IPC_NETWORKING_HOSTLOOKUP_H

#include <functional>

#include "Frameworks/IPC/Networking/StopSignal.h"
#include "Frameworks/Utilities/StdString.h"

// What a connect procedure keeps of one HostInfo lookup.
struct HostTexts
{
    StdString name;
    StdString address;
};

// A resolver lookup that whoever stops a link does not wait for. The resolver's calls block until it
// answers or gives up (seconds each, minutes with a server that never answers) and cannot be cut, so
// the lookup runs on a thread of its own while the caller waits for it or for the stop, whichever comes
// first. A lookup given up on ends by itself, as the resolver lets it, and its texts are dropped.
class HostLookup
{
public:
    // Makes the HostInfo lookup and returns its texts; called on the lookup's thread.
    using Function = std::function<HostTexts()>;

    // false, texts untouched, when stop was raised before the lookup ended.
    static bool Run(const StopSignal& stop, const Function& lookUp, HostTexts& texts);
};

#endif
