#ifndef FRAMEWORKS_IPC_NETWORKING_HOSTLOOKUP_H
#define FRAMEWORKS_IPC_NETWORKING_HOSTLOOKUP_H

#include <functional>

#include "Frameworks/IPC/Networking/HostInfo.h"
#include "Frameworks/IPC/Networking/StopSignal.h"
#include "Frameworks/Utilities/StdString.h"

// What a connect procedure keeps of one HostInfo lookup, and what the lookup has to tell.
struct HostTexts
{
    StdString name;
    StdString address;
    HostReport report;
};

// A resolver lookup that whoever stops a link does not wait for. The resolver's calls block until it
// answers or gives up (seconds each, minutes with a server that never answers) and cannot be cut, so
// the lookup runs on a thread of its own while the caller waits for it or for the stop, whichever comes
// first. A lookup given up on ends by itself, as the resolver lets it, and its texts are dropped: by
// then the system that asked, its router and its logging, may be gone, so the lookup's thread touches
// nothing but what it shares with the caller, and the caller tells the report.
class HostLookup
{
public:
    // Makes the HostInfo lookup and returns its texts, its report filled; called on the lookup's thread,
    // so it neither logs nor prints.
    using Function = std::function<HostTexts()>;

    // Tells the lookup's report in the caller's thread. false, texts untouched and nothing told, when stop
    // was raised before the lookup ended.
    static bool Run(const StopSignal& stop, const Function& lookUp, HostTexts& texts);
};

#endif
