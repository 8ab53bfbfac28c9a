#pragma once
// Calls run later from the event loop, grouped by owner: an owner can drop
// all of its pending calls, or one of them, and a call whose owner is gone
// never runs. An owner is a member object of whatever queues the calls; its
// destruction drops everything still pending.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>

namespace vor {

class TVorAsyncCallOwner {
public:
    TVorAsyncCallOwner();
    ~TVorAsyncCallOwner();
    TVorAsyncCallOwner(const TVorAsyncCallOwner&) = delete;
    TVorAsyncCallOwner& operator=(const TVorAsyncCallOwner&) = delete;

    using TTicket = uint64_t;

    // Queues `call` to run once from the event loop, after what is already
    // queued. Returns its ticket (never 0), or 0 when there is no event loop
    // object (no QCoreApplication) to queue it to.
    TTicket Queue(std::function<void()> call);
    // Drops one pending call; false when it already ran or was dropped.
    bool Remove(TTicket ticket);
    // Drops every pending call of this owner.
    void RemoveAll();
    bool IsPending(TTicket ticket) const;
    bool HasPending() const;

private:
    struct TState {
        std::unordered_set<TTicket> pending;
        TTicket next = 1;
    };
    std::shared_ptr<TState> state_;
};

}  // namespace vor
