#include "base/blocking.h"

#include <memory>

namespace mirl {
namespace {

struct BlockingRequest {
  BlockingJob job;
  Reply reply;
  std::string on_throw;
};

void run_in_thread(GTask* task, gpointer, gpointer data, GCancellable* cancellable) {
  auto* request = static_cast<BlockingRequest*>(data);
  auto result = std::make_unique<CommandResult>();
  try {
    *result = request->job(cancellable);
  } catch (...) {
    *result = CommandResult::error(request->on_throw);
  }
  g_task_return_pointer(task, result.release(), [](gpointer r) { delete static_cast<CommandResult*>(r); });
}

void on_finished(GObject*, GAsyncResult* res, gpointer) {
  GTask* task = G_TASK(res);
  auto* request = static_cast<BlockingRequest*>(g_task_get_task_data(task));
  std::unique_ptr<CommandResult> result(static_cast<CommandResult*>(g_task_propagate_pointer(task, nullptr)));
  request->reply(result ? std::move(*result) : CommandResult::error(request->on_throw));
}

}  // namespace

void run_blocking(BlockingJob job, Reply reply, GCancellable* cancellable, std::string on_throw) {
  g_autoptr(GTask) task = g_task_new(nullptr, cancellable, on_finished, nullptr);
  g_task_set_task_data(task, new BlockingRequest{std::move(job), std::move(reply), std::move(on_throw)},
                       [](gpointer r) { delete static_cast<BlockingRequest*>(r); });
  // The job answers its own cancellations (a copy cancelled after it replaced
  // the file still reports so); GTask must not swap the result for an error.
  g_task_set_check_cancellable(task, FALSE);
  g_task_run_in_thread(task, run_in_thread);
}

}  // namespace mirl
