#include "shell/command_worker.h"

#include <pthread.h>

namespace vesk {

CommandWorker::CommandWorker(Run run, Post post) : run_(std::move(run)), post_(std::move(post)) {
  thread_ = std::thread([this] { loop(); });
  pthread_setname_np(thread_.native_handle(), "commands");
}

CommandWorker::~CommandWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    pending_.clear();
  }
  wake_.notify_all();
  thread_.join();
}

void CommandWorker::submit(std::uint64_t request_id, std::string name, Json args) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    pending_.push_back({request_id, std::move(name), std::move(args)});
  }
  wake_.notify_one();
}

void CommandWorker::loop() {
  for (;;) {
    Request request;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
      if (stopping_) return;
      request = std::move(pending_.front());
      pending_.pop_front();
    }
    const std::uint64_t id = request.id;
    EventSink events = [this, id](std::string_view event, const std::string& payload) {
      post_({WorkerOutput::Kind::Event, id, std::string(event), payload});
    };
    std::optional<CommandReply> reply;
    try {
      reply = run_(request.name, request.args, events);
    } catch (const std::exception& e) {
      // A command that throws fails its own call and leaves the worker serving the next.
      reply = CommandReply(std::unexpected(std::string(e.what())));
    } catch (...) {
      reply = CommandReply(std::unexpected(std::string("command failed")));
    }
    post_({WorkerOutput::Kind::Reply, id, {}, page_reply(request.name, reply)});
  }
}

std::string page_error(std::string_view message) {
  Json text = std::string(message);
  return "{\"ok\":false,\"error\":" + text.dump(-1, ' ', false, Json::error_handler_t::replace) +
         "}";
}

std::string page_reply(std::string_view name, const std::optional<CommandReply>& reply) {
  if (!reply) return page_error("Command " + std::string(name) + " not found");
  if (!*reply) return page_error(reply->error());
  return "{\"ok\":true,\"value\":" + **reply + "}";
}

}  // namespace vesk
