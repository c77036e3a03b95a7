/*
 * Runs queued commands on one thread and posts their events and replies. submit appends to the
 * queue and wakes loop, which takes one request at a time, runs it without holding the mutex and
 * posts the reply. The queue and the stopping and busy flags are read and written under that
 * mutex, and stopping is never reset, so a stopped worker cannot be used again.
 */
#include "shell/command_worker.h"

#include <pthread.h>

#include "shell/page_api.h"

namespace vesk {

CommandWorker::CommandWorker(Run run, Post post)
    : shared_(std::make_shared<Shared>(std::move(run), std::move(post))) {
  // The lambda holds its own shared_ptr, so the state lives until the thread ends, even if the
  // worker is destroyed first.
  thread_ = std::thread([shared = shared_] { loop(shared); });
  pthread_setname_np(thread_.native_handle(), "commands");
}

// After stop_unless_busy has returned false the thread is detached and no longer joinable, so this
// does not wait for it.
CommandWorker::~CommandWorker() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
    shared_->pending.clear();
  }
  shared_->wake.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool CommandWorker::stop_unless_busy() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
    shared_->pending.clear();
    // A busy thread is not waiting on the condition, so it needs no wake-up; it sees stopping once
    // its command returns.
    if (shared_->busy) {
      thread_.detach();
      return false;
    }
  }
  shared_->wake.notify_all();
  if (thread_.joinable()) thread_.join();
  return true;
}

void CommandWorker::submit(std::uint64_t request_id, std::string name, Json args) {
  {
    std::lock_guard lock(shared_->mutex);
    // A request that arrives after a stop is dropped without a reply.
    if (shared_->stopping) return;
    shared_->pending.push_back({request_id, std::move(name), std::move(args)});
  }
  shared_->wake.notify_one();
}

void CommandWorker::loop(const std::shared_ptr<Shared>& shared) {
  Shared& s = *shared;
  for (;;) {
    Request request;
    {
      std::unique_lock lock(s.mutex);
      s.wake.wait(lock, [&] { return s.stopping || !s.pending.empty(); });
      if (s.stopping) return;
      request = std::move(s.pending.front());
      s.pending.pop_front();
      // Set under the same lock as the removal from the queue, so stop_unless_busy cannot find a
      // taken request that is neither pending nor busy.
      s.busy = true;
    }
    const std::uint64_t id = request.id;
    // Posted under the lock and only while the worker runs: a thread left running by
    // stop_unless_busy must not reach a window that is gone.
    EventSink events = [&s, id](std::string_view event, const std::string& payload) {
      // post runs with the mutex held, here and for the reply, so it must not call submit or a
      // stop method on the same thread: the mutex is not recursive.
      std::lock_guard lock(s.mutex);
      if (!s.stopping) s.post({WorkerOutput::Kind::Event, id, std::string(event), payload});
    };
    std::optional<CommandReply> reply;
    try {
      reply = s.run(request.name, request.args, events);
    } catch (const std::exception& e) {
      // A command that throws fails its own call and leaves the worker serving the next.
      reply = CommandReply(std::unexpected(std::string(e.what())));
    } catch (...) {
      reply = CommandReply(std::unexpected(std::string("command failed")));
    }
    // This is outside the try block, and an exception that left the thread would end the program.
    // page_error replaces invalid UTF-8 instead of throwing, so odd bytes in an error text do no
    // harm.
    auto text = page_reply(request.name, reply);
    std::lock_guard lock(s.mutex);
    s.busy = false;
    if (s.stopping) return;
    s.post({WorkerOutput::Kind::Reply, id, {}, std::move(text)});
  }
}

}  // namespace vesk
