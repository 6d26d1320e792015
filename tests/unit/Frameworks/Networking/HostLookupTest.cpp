#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Frameworks/IPC/Networking/HostInfo.h"
#include "Frameworks/IPC/Networking/HostLookup.h"
#include "Frameworks/IPC/Networking/StopSignal.h"
#include "support/LogCapture.h"

namespace
{
using std::chrono::seconds;

// A link stopped while its lookup waits on a slow resolver: the caller gives the lookup up and goes on
// (its system may be torn down meanwhile); the lookup's thread ends later, when the resolver answers.
TEST(HostLookupTest, ALookupGivenUpOnTellsNothingWhenItEndsAfterItsCaller)
{
    LogCapture log;
    std::promise<void> started;
    std::promise<void> resolverAnswers;
    std::shared_future<void> answered = resolverAnswers.get_future().share();
    // Set when the lookup's thread lets go of its copy of the lookup, the last thing it holds.
    auto released = std::make_shared<std::promise<void>>();
    std::future<void> helperDone = released->get_future();
    {
        const std::shared_ptr<void> heldByTheLookup(nullptr, [released](void*) { released->set_value(); });
        const HostLookup::Function slowLookup = [&started, answered, heldByTheLookup] {
            started.set_value();
            answered.wait();
            // A name where an address belongs: the lookup fails and has texts to tell.
            HostTexts found;
            const HostInfo lookup("no-such-host", HOST_BY_ADDRESS, found.report);
            found.address = lookup.getHostIPAddress();
            return found;
        };
        StopSignal stop;
        std::future<void> lookupStarted = started.get_future();
        std::thread stopper([&stop, &lookupStarted] {
            lookupStarted.wait();
            stop.Raise();
        });
        HostTexts texts;
        texts.address = "untouched";
        EXPECT_FALSE(HostLookup::Run(stop, slowLookup, texts));
        stopper.join();
        EXPECT_EQ("untouched", texts.address);
    }

    testing::internal::CaptureStdout();
    resolverAnswers.set_value();
    const bool ended = helperDone.wait_for(seconds(30)) == std::future_status::ready;
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ended) << "the lookup's thread did not end";
    EXPECT_EQ("", printed);
    EXPECT_EQ(std::vector<std::string>{}, log.Texts());
}
}  // namespace
