#pragma once
// A channel with room for exactly one value, between any number of senders
// and one receiver. A sender waits until the receiver has taken the previous
// value, so nothing is lost and a slow receiver slows the senders down.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace tavelmoor::platform {

template <class T>
class Channel {
    struct State {
        std::mutex mutex;
        std::condition_variable filled;   // the receiver waits on it
        std::condition_variable emptied;  // senders wait on it
        std::optional<T> slot;
        bool closed = false;
        bool receiver_gone = false;
    };

public:
    class Sender {
    public:
        // Waits for room, then hands the value over. False when the channel
        // is closed or its receiver is gone; the value is then dropped.
        bool send(T value) const {
            std::unique_lock lock(state_->mutex);
            state_->emptied.wait(lock, [&] {
                return !state_->slot || state_->receiver_gone || state_->closed;
            });
            if (state_->receiver_gone || state_->closed) return false;
            state_->slot.emplace(std::move(value));
            state_->filled.notify_one();
            return true;
        }

        // No more values; the receiver still gets the one waiting in the slot.
        void close() const {
            std::lock_guard lock(state_->mutex);
            state_->closed = true;
            state_->filled.notify_one();
            state_->emptied.notify_all();
        }

    private:
        friend class Channel;
        explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) {}
        std::shared_ptr<State> state_;
    };

    class Receiver {
    public:
        Receiver(Receiver&&) noexcept = default;
        Receiver& operator=(Receiver&& other) noexcept {
            if (this != &other) {
                release();
                state_ = std::move(other.state_);
            }
            return *this;
        }
        Receiver(const Receiver&) = delete;
        Receiver& operator=(const Receiver&) = delete;
        ~Receiver() { release(); }

        // The next value, or nothing once the channel is closed and empty.
        std::optional<T> receive() {
            std::unique_lock lock(state_->mutex);
            state_->filled.wait(lock, [&] { return state_->slot || state_->closed; });
            if (!state_->slot) return std::nullopt;
            std::optional<T> value = std::move(state_->slot);
            state_->slot.reset();
            state_->emptied.notify_one();
            return value;
        }

    private:
        friend class Channel;
        explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {}

        // Senders blocked on a full slot must not wait forever for a
        // receiver that no longer exists.
        void release() {
            if (!state_) return;
            std::lock_guard lock(state_->mutex);
            state_->receiver_gone = true;
            state_->slot.reset();
            state_->emptied.notify_all();
        }

        std::shared_ptr<State> state_;
    };

    static std::pair<Sender, Receiver> make() {
        auto state = std::make_shared<State>();
        return {Sender(state), Receiver(state)};
    }
};

}  // namespace tavelmoor::platform
