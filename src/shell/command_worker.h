#pragma once
// The one thread on which the page's commands run: one at a time, in arrival order, never
// overlapping. What a command produces (its events, then its reply) leaves through `post`
// in that order; the desktop shell's `post` hands it to the window's main loop, so the
// window never waits on a command.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/json.h"
#include "commands/router.h"
#include "lib/event_sink.h"

namespace vesk {

struct WorkerOutput {
  enum class Kind { Event, Reply };
  Kind kind;
  std::uint64_t request_id;  // the request whose run produced it
  std::string event;         // Event: its name
  std::string json;          // Event: the payload; Reply: the page's {ok, value | error} text
};

class CommandWorker {
 public:
  // Runs one command; returns the router's answer (nullopt for an unknown name).
  using Run = std::function<std::optional<CommandReply>(std::string_view name, const Json& args,
                                                        const EventSink& events)>;
  // Called on the worker thread.
  using Post = std::function<void(WorkerOutput)>;

  CommandWorker(Run run, Post post);
  // Drops the requests that have not started and waits for the running one.
  ~CommandWorker();
  CommandWorker(const CommandWorker&) = delete;
  CommandWorker& operator=(const CommandWorker&) = delete;

  void submit(std::uint64_t request_id, std::string name, Json args);

  // Drops the requests that have not started. With none running the thread ends and this
  // returns true. With one running (a child that never ends, a long agent run) it returns
  // false at once: the thread is left to finish that command on its own and posts nothing
  // more; what the command uses (the app's state) must then outlive it. Either way nothing
  // more is run, and the worker may be destroyed.
  bool stop_unless_busy();

 private:
  struct Request {
    std::uint64_t id;
    std::string name;
    Json args;
  };
  // Shared with the thread, so that a thread left running keeps what it touches.
  struct Shared {
    Run run;
    Post post;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Request> pending;
    bool stopping = false;
    bool busy = false;
  };
  static void loop(const std::shared_ptr<Shared>& shared);

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace vesk
