// Routed delivery through the real router to 1 and to 8 subscriber threads, against a bare
// mutex+semaphore queue handoff between two threads. Each iteration hands over a batch of messages and
// waits until every copy has been taken by its receiver, so the time includes the drain. The console
// output ends with the throughput of each case relative to the bare handoff.

#include <benchmark/benchmark.h>
#include <semaphore.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Frameworks/Messaging/CommandMessage.h"
#include "Frameworks/Messaging/MessageController.h"
#include "Frameworks/Messaging/MessagingControl.h"
#include "Frameworks/Messaging/RemoteIndicatorTestMessage.h"
#include "Frameworks/Threading/ThreadControl.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kBatch = 2000;

// Counts what every receiver has taken; the sender sets a target before a batch and waits for it.
class Tally
{
public:
    void Add()
    {
        if (m_count.fetch_add(1) + 1 == m_target.load())
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_changed.notify_all();
        }
    }
    void Expect(long target) { m_target = target; }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return m_count.load() >= m_target.load(); });
    }

private:
    std::atomic<long> m_count{0};
    std::atomic<long> m_target{0};
    std::mutex m_lock;
    std::condition_variable m_changed;
};

// A controller that only counts what the router delivers to it.
class Subscriber : public ThreadControl
{
public:
    Subscriber(const std::string& name, Tally& tally) : m_tally(tally)
    {
        SetName(name.c_str());
        if (!CreateThread())
        {
            Detach();
        }
    }
    bool WaitUntilRegistered()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_registered; });
    }

protected:
    bool Initialize() override
    {
        ThreadControl::Initialize();
        DoRegistration();
        std::lock_guard<std::mutex> lock(m_lock);
        m_registered = true;
        m_changed.notify_all();
        return true;
    }
    bool DoRegistration() override { return SubscribeDataMessage(REMOTE_INDICATOR_TEST_MESSAGE); }
    bool ProcessCommandMessage(CommandMessage*) override { return true; }
    bool ProcessDataMessage(DataMessage*) override
    {
        m_tally.Add();
        return true;
    }
    bool ProcessTimeOut() override { return true; }

private:
    Tally& m_tally;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_registered = false;
};

// The sender's identity; it never runs.
class Sender : public ThreadControl
{
public:
    Sender() { SetName("Sender"); }
    bool DoRegistration() override { return true; }
    bool ProcessCommandMessage(CommandMessage*) override { return true; }
    bool ProcessDataMessage(DataMessage*) override { return true; }
    bool ProcessTimeOut() override { return true; }
};

void RoutedDelivery(benchmark::State& state)
{
    const int subscribers = static_cast<int>(state.range(0));
    // Traces of every post would be routed too; a configured system logs above debug.
    const LogLevel savedLevel = GetLoggingLevel();
    SetLoggingLevel(ERROR_LOG_LEVEL);
    auto* router = new MessagingControl;
    MessageBase::SetMessagingControl(router);
    Tally tally;
    std::vector<Subscriber*> threads;
    for (int i = 0; i < subscribers; ++i)
    {
        threads.push_back(new Subscriber("Subscriber" + std::to_string(i), tally));
        threads.back()->WaitUntilRegistered();
    }
    Sender sender;

    long delivered = 0;
    for (auto _ : state)
    {
        delivered += static_cast<long>(kBatch) * subscribers;
        tally.Expect(delivered);
        const auto start = Clock::now();
        for (int i = 0; i < kBatch; ++i)
        {
            auto* message = new RemoteIndicatorTestMessage;
            message->SetDestination(router);
            message->SetSource(&sender);
            message->Send();
        }
        tally.Wait();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["deliveries_per_second"] =
        benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kIsRate);

    for (Subscriber* thread : threads)
    {
        thread->Kill();
        thread->Join();
    }
    MessageBase::SetMessagingControl(nullptr);
    router->Kill();
    router->Join();
    for (Subscriber* thread : threads)
    {
        delete thread;
    }
    delete router;
    SetLoggingLevel(savedLevel);
}

// The same handoff without the router: one list, one mutex, one semaphore, one receiving thread.
void BareQueueHandoff(benchmark::State& state)
{
    std::deque<MessageBase*> queue;
    std::mutex lock;
    sem_t count;
    sem_init(&count, 0, 0);
    Tally tally;
    std::thread receiver([&] {
        for (;;)
        {
            sem_wait(&count);
            MessageBase* message = nullptr;
            {
                std::lock_guard<std::mutex> guard(lock);
                message = queue.front();
                queue.pop_front();
            }
            if (message == nullptr)
            {
                return;
            }
            delete message;
            tally.Add();
        }
    });
    auto post = [&](MessageBase* message) {
        {
            std::lock_guard<std::mutex> guard(lock);
            queue.push_back(message);
        }
        sem_post(&count);
    };

    long delivered = 0;
    for (auto _ : state)
    {
        delivered += kBatch;
        tally.Expect(delivered);
        const auto start = Clock::now();
        for (int i = 0; i < kBatch; ++i)
        {
            post(new RemoteIndicatorTestMessage);
        }
        tally.Wait();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    post(nullptr);
    receiver.join();
    sem_destroy(&count);
}

BENCHMARK(BareQueueHandoff)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RoutedDelivery)->Arg(1)->Arg(8)->ArgName("subscribers")->UseManualTime()->Unit(benchmark::kMillisecond);

// Prints, after the usual table, each case's messages per second and its ratio to the bare handoff.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            const auto items = run.counters.find("items_per_second");
            if (items == run.counters.end())
            {
                continue;
            }
            // With repetitions the mean stands for the case; otherwise the single run does.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean")
            {
                m_rates[run.run_name.str()] = items->second.value;
                m_haveMeans = true;
            }
            else if (run.run_type == Run::RT_Iteration && !m_haveMeans)
            {
                m_rates[run.run_name.str()] = items->second.value;
            }
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        double bare = 0.0;
        for (const auto& entry : m_rates)
        {
            if (entry.first.rfind("BareQueueHandoff", 0) == 0)
            {
                bare = entry.second;
            }
        }
        std::printf("\nmessages per second, and relative to the bare mutex+semaphore handoff:\n");
        for (const auto& entry : m_rates)
        {
            std::printf("  %-50s %12.0f  %6.3f\n", entry.first.c_str(), entry.second,
                        bare > 0.0 ? entry.second / bare : 0.0);
        }
    }

private:
    std::map<std::string, double> m_rates;
    bool m_haveMeans = false;
};
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
