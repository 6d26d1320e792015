/*
 * Gives a test its own message router and probe threads, and takes them down in a fixed order: the
 * threads end in reverse order of adding, then the router, and the objects are deleted last.
 */
#include "support/RouterHarness.h"

#include <gtest/gtest.h>

RouterHarness::RouterHarness() : m_router(new MessagingControl), m_savedLevel(GetLoggingLevel())
{
    MessageBase::SetMessagingControl(m_router);
}

RouterHarness::~RouterHarness()
{
    Shutdown();
}

ProbeController& RouterHarness::AddProbe(const std::string& name, ProbeController::Options options)
{
    auto* probe = new ProbeController(name, std::move(options));
    // Owned from here on, so Shutdown deletes the probe even if it did not start.
    m_threads.push_back(probe);
    EXPECT_TRUE(probe->WaitUntilRegistered()) << name << " did not start";
    return *probe;
}

void RouterHarness::RegisterForAllCommands(ThreadControl& thread)
{
    for (int command = 0; command < kCommandCount; ++command)
    {
        m_router->RegisterForCommand(&thread, static_cast<CommandType>(command));
    }
}

void RouterHarness::Shutdown()
{
    // A null router marks a finished shutdown, so the destructor may follow an explicit call.
    if (m_router == nullptr)
    {
        return;
    }
    for (auto thread = m_threads.rbegin(); thread != m_threads.rend(); ++thread)
    {
        if (auto* probe = dynamic_cast<ProbeController*>(*thread))
        {
            probe->Release();
        }
        if ((*thread)->GetThreadId() != 0)
        {
            (*thread)->Kill();
            (*thread)->Join();
        }
    }
    MessageBase::SetMessagingControl(nullptr);
    m_router->Kill();
    m_router->Join();
    // The router's thread is joined by now and can no longer reach the objects deleted here.
    for (auto thread = m_threads.rbegin(); thread != m_threads.rend(); ++thread)
    {
        delete *thread;
    }
    m_threads.clear();
    delete m_router;
    m_router = nullptr;
    SetLoggingLevel(m_savedLevel);
}
