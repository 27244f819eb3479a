// Runs one function off the UI thread: each run() copies its input, computes on the
// worker's own thread and posts one result back to the main context that made the
// Worker. Only the newest request counts: a request that has not started when a newer
// one arrives is skipped, and a result that arrives after a newer request was made is
// dropped (generation counter). Owned by its controller or service; call it from the UI
// thread. The function uses its input and, besides it, only what is made for use from
// any thread and outlives the Worker (an immutable table, or an environment documented
// as thread-safe, such as the line markup's MarkDownEnv); never services, stores, GTK or
// anything else the UI thread may change meanwhile.
//
//   Worker<AgendaInput, AgendaList> worker_{&buildAgenda};
//   worker_.run(input, lifetime().wrap<AgendaList>([this](AgendaList list) { ... }));
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace moravin {

// Non-template machinery: one background thread, a one-slot queue, posting back.
class WorkerCore final {
 public:
  // A job runs on the worker thread and returns the step to run on the main context.
  using Job = std::function<std::function<void()>()>;

  WorkerCore();
  WorkerCore(const WorkerCore&) = delete;
  WorkerCore& operator=(const WorkerCore&) = delete;
  // Waits for a running job to end (its result is dropped); a queued job is skipped.
  ~WorkerCore();

  // Queues `job` as generation `generation`; its main-context step runs only if
  // `generation` is still the newest when it arrives.
  void submit(std::uint64_t generation, Job job);
  [[nodiscard]] std::uint64_t newest() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

template <class In, class Out>
class Worker final {
 public:
  using Function = std::function<Out(In)>;

  explicit Worker(Function fn) : fn_(std::make_shared<const Function>(std::move(fn))) {}
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Starts a new request with a copy of `input`; `onResult` gets its result on the main
  // loop unless a newer request was made meanwhile. When the function throws, the
  // failure is logged and `onError` (if any) gets its message instead.
  void run(In input, std::function<void(Out)> onResult,
           std::function<void(const std::string&)> onError = nullptr) {
    const std::uint64_t generation = ++generation_;
    auto fn = fn_;
    core_.submit(generation, [fn, input = std::move(input), onResult = std::move(onResult),
                              onError = std::move(onError)]() mutable -> std::function<void()> {
      try {
        auto out = std::make_shared<Out>((*fn)(std::move(input)));
        return [onResult = std::move(onResult), out]() mutable {
          if (onResult) onResult(std::move(*out));
        };
      } catch (const std::exception& e) {
        return failure(std::move(onError), e.what());
      } catch (...) {
        return failure(std::move(onError), "unknown error");
      }
    });
  }

  // Drops every result still to come without starting anything new.
  void cancel() { core_.submit(++generation_, nullptr); }

  // Generation of the newest request (0 before the first).
  [[nodiscard]] std::uint64_t generation() const { return generation_; }

 private:
  static std::function<void()> failure(std::function<void(const std::string&)> onError, std::string what);

  std::shared_ptr<const Function> fn_;
  std::uint64_t generation_ = 0;
  WorkerCore core_;  // last member: destroyed (and joined) first
};

// Logs a worker failure; declared here so the template needs no logging headers.
void logWorkerFailure(const std::string& what);

template <class In, class Out>
std::function<void()> Worker<In, Out>::failure(std::function<void(const std::string&)> onError,
                                               std::string what) {
  logWorkerFailure(what);
  return [onError = std::move(onError), what = std::move(what)] {
    if (onError) onError(what);
  };
}

}  // namespace moravin
