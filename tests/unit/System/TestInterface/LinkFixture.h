#ifndef TESTS_UNIT_SYSTEM_TESTINTERFACE_LINKFIXTURE_H
#define TESTS_UNIT_SYSTEM_TESTINTERFACE_LINKFIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Frameworks/Configuration/SystemConfigurationFile.h"
#include "Frameworks/Messaging/DataMessage.h"
#include "System/SystemConfigurationText.h"
#include "System/SystemControl/SystemConfiguration.h"
#include "support/LiveMessageCheck.h"
#include "support/ProbeController.h"
#include "support/RouterHarness.h"
#include "support/TempRoot.h"

// A probe that also keeps a copy of every data message it handles, for the tests to read.
class KeepingProbe : public ProbeController
{
public:
    KeepingProbe(const std::string& name, Options options) : ProbeController(name, WithoutStart(std::move(options)))
    {
        Start();
    }
    ~KeepingProbe() override { Stop(); }

    // A copy of the index-th data message kept, or null.
    template <typename Message>
    std::unique_ptr<Message> Kept(size_t index) const
    {
        std::lock_guard<std::mutex> lock(m_keptLock);
        if (index >= m_kept.size())
        {
            return nullptr;
        }
        return std::unique_ptr<Message>(static_cast<Message*>(m_kept[index]->Clone()));
    }
    size_t KeptCount() const
    {
        std::lock_guard<std::mutex> lock(m_keptLock);
        return m_kept.size();
    }

protected:
    bool ProcessDataMessage(DataMessage* message) override
    {
        {
            std::lock_guard<std::mutex> lock(m_keptLock);
            m_kept.emplace_back(message->Clone());
        }
        return ProbeController::ProcessDataMessage(message);
    }

private:
    static Options WithoutStart(Options options)
    {
        options.start = false;
        return options;
    }

    mutable std::mutex m_keptLock;
    std::vector<std::unique_ptr<MessageBase>> m_kept;
};

// The link's configuration in the process-wide holder while the test runs: the identity keys and the
// link's keys, each overridable (nullptr leaves a key out).
class LinkConfiguration
{
public:
    explicit LinkConfiguration(const Overrides& link, const Overrides& general = {})
    {
        const std::string text = ConfigurationText(
            SectionText("GENERAL_INFO", {{"SerialNumber", "SN-77"}, {"DeviceID", "Dev-9"}}, general) +
            SectionText("TEST_INTERFACE_INFO",
                        {{"StartInTestMode", "false"},
                         {"TestServerIPAddress", "127.0.0.1"},
                         {"TestServerName", "Local"},
                         {"TestServerPortNumber", "1200"},
                         {"ConnectionRetryCount", "1"},
                         {"ConnectionRetryWaitPeriod", "0"},
                         {"EthernetInterfaceName", "lo"}},
                        link));
        const std::string path = m_root / "/analyzer.conf.xml";
        TempRoot::WriteText(path, text);
        auto* file = new SystemConfigurationFile;
        EXPECT_TRUE(file->LoadFile(path.c_str()));
        EXPECT_TRUE(file->GetXML());
        SetSystemConfiguration(file);
    }
    ~LinkConfiguration() { SetSystemConfiguration(nullptr); }
    LinkConfiguration(const LinkConfiguration&) = delete;
    LinkConfiguration& operator=(const LinkConfiguration&) = delete;

private:
    TempRoot m_root;
};

// The real router and a probe that stands for TestInterface, into which the link's receiver and timer
// post.
class InterfaceProbeTest : public LiveMessageCheck
{
protected:
    void SetUp() override
    {
        LiveMessageCheck::SetUp();
        m_harness = std::make_unique<RouterHarness>();
        m_interface = &m_harness->Adopt(new KeepingProbe("TestInterface", {}));
        ASSERT_TRUE(m_interface->WaitUntilRegistered());
        m_harness->RegisterForAllCommands(*m_interface);
    }
    void TearDown() override
    {
        m_harness.reset();
        LiveMessageCheck::TearDown();
    }

    std::unique_ptr<RouterHarness> m_harness;
    KeepingProbe* m_interface = nullptr;
};

#endif
