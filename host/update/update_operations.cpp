#include "update_operations.h"

#include <glib.h>

namespace dovrel::update {
namespace {

// Runs task on the default main context (the page's thread), unless the
// owner of alive has gone by then.
PostToPage postToMainLoop(std::weak_ptr<bool> alive) {
  return [alive](std::function<void()> task) {
    auto* boxed = new std::function<void()>([alive, task = std::move(task)] {
      if (alive.lock()) task();
    });
    // Always queued, never run at once: g_main_context_invoke would run the
    // task on this worker thread whenever the main context is not busy.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        +[](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        boxed, +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  };
}

Result<json> toPage(const Status& status) {
  if (!status) return fail(status.error());
  return json(nullptr);
}

}  // namespace

json downloadEventJson(const DownloadEvent& event) {
  switch (event.kind) {
    case DownloadEvent::Kind::Started: {
      json data = json::object();
      if (event.contentLength) data["contentLength"] = *event.contentLength;
      return {{"event", "Started"}, {"data", data}};
    }
    case DownloadEvent::Kind::Progress:
      return {{"event", "Progress"}, {"data", {{"chunkLength", event.chunkLength}}}};
    case DownloadEvent::Kind::Finished:
      return {{"event", "Finished"}, {"data", nullptr}};
  }
  return nullptr;
}

UpdateOperations::UpdateOperations(UpdateSettings settings, std::vector<std::string> arguments)
    : service_(settings),
      alive_(std::make_shared<bool>(true)),
      worker_(service_, postToMainLoop(alive_)),
      relauncher_(settings.installTarget, std::move(arguments)) {}

UpdateOperations::~UpdateOperations() = default;

void UpdateOperations::attach(Bridge& bridge, EmitPageEvent emit, std::function<void()> destroyWindow) {
  bridge.add_shell_operation("checkUpdate", [this](const json&, Reply reply) {
    worker_.check([reply](const Result<std::optional<UpdateInfo>>& found) {
      if (!found) return reply(fail(found.error()));
      if (!found.value()) return reply(json(nullptr));
      const UpdateInfo& info = *found.value();
      reply(json{{"version", info.version}, {"notes", info.notes}, {"pubDate", info.pubDate}});
    });
  });
  bridge.add_shell_operation("downloadUpdate", [this, emit](const json&, Reply reply) {
    worker_.download([emit](const DownloadEvent& event) { emit("update-download", downloadEventJson(event)); },
                     [reply](const Status& status) { reply(toPage(status)); });
  });
  bridge.add_shell_operation("installUpdate", [this](const json&, Reply reply) {
    worker_.install([reply](const Status& status) { reply(toPage(status)); });
  });
  bridge.add_shell_operation("restart", [this, destroyWindow](const json&, Reply reply) {
    relauncher_.request();
    reply(json(nullptr));
    // The new program starts once this window is gone (relaunchIfRequested),
    // so two windows never hold the same journal.
    postToMainLoop(alive_)(destroyWindow);
  });
}

Result<bool> UpdateOperations::relaunchIfRequested() const {
  auto started = relauncher_.startIfRequested();
  if (!started) return fail(started.error());
  return started.value().has_value();
}

}  // namespace dovrel::update
