#include "Frameworks/IPC/Networking/HostLookup.h"

#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace
{
// Shared by the caller and the lookup's thread, which may outlive the caller's wait.
struct Outcome
{
    std::mutex lock;
    HostTexts texts;
    StopSignal done;
};
}  // namespace

bool HostLookup::Run(const StopSignal& stop, const Function& lookUp, HostTexts& texts)
{
    if (stop.IsRaised())
    {
        return false;
    }
    auto outcome = std::make_shared<Outcome>();
    try
    {
        // Detached: it ends with its lookup and touches nothing but the outcome it shares.
        std::thread([outcome, lookUp] {
            HostTexts found = lookUp();
            {
                std::lock_guard<std::mutex> lock(outcome->lock);
                outcome->texts = std::move(found);
            }
            outcome->done.Raise();
        }).detach();
    }
    catch (const std::system_error&)
    {
        // No thread to be had: the lookup is made here, and a stop waits for it.
        HostTexts found = lookUp();
        if (stop.IsRaised())
        {
            return false;
        }
        texts = std::move(found);
        texts.report.Tell();
        return true;
    }
    // A wait that failed without either signal counts as a stop: nothing is taken for a result.
    if (stop.WaitForEither(outcome->done) || !outcome->done.IsRaised())
    {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(outcome->lock);
        texts = outcome->texts;
    }
    texts.report.Tell();
    return true;
}
