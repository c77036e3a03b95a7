#pragma once
// A value behind a mutex that remembers when a holder failed while holding it. A field
// whose holder threw is left unreadable ("poisoned") for good, so that a half-made change
// is never read back as if it were whole.

#include <exception>
#include <expected>
#include <mutex>

namespace vesk {

struct Poisoned {};

template <class T>
class Guarded {
 public:
  explicit Guarded(T value) : value_(std::move(value)) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  class Access {
   public:
    Access(Guarded& owner)
        : owner_(&owner), lock_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {}
    Access(Access&&) = default;
    ~Access() {
      if (owner_ && lock_.owns_lock() && std::uncaught_exceptions() > exceptions_)
        owner_->poisoned_ = true;
    }
    T& operator*() { return owner_->value_; }
    T* operator->() { return &owner_->value_; }

   private:
    Guarded* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  std::expected<Access, Poisoned> lock() {
    Access access(*this);
    if (poisoned_) return std::unexpected(Poisoned{});
    return access;
  }

  // Marks the field as if a holder had failed; for tests of the poisoned paths.
  void poison() {
    std::lock_guard<std::mutex> guard(mutex_);
    poisoned_ = true;
  }

 private:
  std::mutex mutex_;
  T value_;
  bool poisoned_ = false;
};

}  // namespace vesk
