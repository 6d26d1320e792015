#ifndef SYSTEM_TESTINTERFACE_FRAMECREDITS_H
#define SYSTEM_TESTINTERFACE_FRAMECREDITS_H

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

// The frames that the test link has read and TestInterface is not yet done with: each travels with a
// credit, which returns when the last holder lets it go (the frame's message is deleted, or the engine's
// answer to a hardware request has been relayed). The receiver takes a credit before it reads a frame,
// so with every credit out it reads nothing and the socket's buffers, then TCP flow control, hold the
// server back: no frame is dropped and none overtakes another.
//
// Shared by TestInterface and each receiver it starts, so that what one link left waiting counts against
// the next. Any thread.
class FrameCredits : public std::enable_shared_from_this<FrameCredits>
{
public:
    // One frame not yet done with; its destruction returns the credit.
    class Credit
    {
    public:
        explicit Credit(std::shared_ptr<FrameCredits> owner) : m_owner(std::move(owner)) {}
        ~Credit() { m_owner->Return(); }
        Credit(const Credit&) = delete;
        Credit& operator=(const Credit&) = delete;

    private:
        std::shared_ptr<FrameCredits> m_owner;
    };

    static std::shared_ptr<FrameCredits> Create(size_t limit);

    // A credit, waiting while all are out; null when stopped() holds first. Whoever makes stopped() hold
    // calls Wake afterwards.
    std::shared_ptr<Credit> Take(const std::function<bool()>& stopped);
    // Has every Take under way look at its stop again.
    void Wake();

    size_t InUse() const;

private:
    explicit FrameCredits(size_t limit) : m_limit(limit) {}
    void Return();

    const size_t m_limit;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    size_t m_inUse = 0;
};

#endif
