/*
 * Posts calls to Qt's event queue, each with a ticket that must still be in the pending set when
 * its event arrives. Dropping a call only erases the ticket; the event still comes and does
 * nothing. The set has no lock and the events run in the application object's thread, so owners
 * belong to that thread.
 */
#include "platform/async_calls.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/event_guard.h"

namespace vor {

TVorAsyncCallOwner::TVorAsyncCallOwner() : state_(std::make_shared<TState>()) {}

TVorAsyncCallOwner::~TVorAsyncCallOwner() = default;

TVorAsyncCallOwner::TTicket TVorAsyncCallOwner::Queue(std::function<void()> call) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || !call) {
        return 0;
    }
    const TTicket ticket = state_->next++;
    state_->pending.insert(ticket);
    std::weak_ptr<TState> weak = state_;
    const bool queued = QMetaObject::invokeMethod(
        app,
        [weak, ticket, call = std::move(call)]() {
            // The owner's state dies with the owner: a call for a destroyed
            // owner finds nothing and does nothing.
            const std::shared_ptr<TState> state = weak.lock();
            // The ticket goes before the call runs, so the call sees itself as no longer pending.
            if (!state || state->pending.erase(ticket) == 0) {
                return;
            }
            RunEventGuarded(call);
        },
        Qt::QueuedConnection);
    // Takes the ticket back, or HasPending would stay true for a call that cannot run.
    if (!queued) {
        state_->pending.erase(ticket);
        return 0;
    }
    return ticket;
}

bool TVorAsyncCallOwner::Remove(TTicket ticket) { return state_->pending.erase(ticket) != 0; }

void TVorAsyncCallOwner::RemoveAll() { state_->pending.clear(); }

bool TVorAsyncCallOwner::IsPending(TTicket ticket) const { return state_->pending.count(ticket) != 0; }

bool TVorAsyncCallOwner::HasPending() const { return !state_->pending.empty(); }

}  // namespace vor
