/*
 * Connects the page's four update operations to the background worker and the relauncher. A
 * worker's answer or event travels through post_to_main_loop to the main loop, where it is turned
 * into JSON and handed to reply or emit. That path is cut once alive_ is gone, so a task still
 * queued when the object dies is dropped.
 */
#include "update_operations.h"

#include "main_loop.h"

namespace dovrel::update {
namespace {

// Runs task on the main loop (the page's thread), unless the owner of alive
// has gone by then.
PostToPage post_to_main_loop(std::weak_ptr<bool> alive) {
  return [alive](std::function<void()> task) {
    // Holds the flag weakly, so that queued tasks do not keep it alive themselves. It is tested
    // when the task runs, not when it is posted.
    run_on_main_loop([alive, task = std::move(task)] {
      if (alive.lock()) task();
    });
  };
}

Result<json> to_page(const Status& status) {
  if (!status) return fail(status.error());
  return json(nullptr);
}

}  // namespace

json download_event_json(const DownloadEvent& event) {
  switch (event.kind) {
    case DownloadEvent::Kind::started: {
      json data = json::object();
      if (event.content_length) data["contentLength"] = *event.content_length;
      return {{"event", "Started"}, {"data", data}};
    }
    case DownloadEvent::Kind::progress:
      return {{"event", "Progress"}, {"data", {{"chunkLength", event.chunk_length}}}};
    case DownloadEvent::Kind::finished:
      return {{"event", "Finished"}, {"data", nullptr}};
  }
  return nullptr;
}

// settings is copied into service_ and not moved, as install_target is still read from it for
// relauncher_. Members are destroyed in reverse order, so worker_ goes before the flag and the
// service it was given.
UpdateOperations::UpdateOperations(UpdateSettings settings, std::vector<std::string> arguments)
    : service_(settings),
      alive_(std::make_shared<bool>(true)),
      worker_(service_, post_to_main_loop(alive_)),
      relauncher_(settings.install_target, std::move(arguments)) {}

UpdateOperations::~UpdateOperations() = default;

void UpdateOperations::attach(Bridge& bridge, EmitPageEvent emit,
                              std::function<void()> destroy_window) {
  bridge.add_shell_operation("checkUpdate", [this](const json&, Reply reply) {
    worker_.check([reply](const Result<std::optional<UpdateInfo>>& found) {
      if (!found) return reply(fail(found.error()));
      if (!found.value()) return reply(json(nullptr));
      const UpdateInfo& info = *found.value();
      reply(json{{"version", info.version}, {"notes", info.notes}, {"pubDate", info.pub_date}});
    });
  });
  bridge.add_shell_operation("downloadUpdate", [this, emit](const json&, Reply reply) {
    worker_.download(
        [emit](const DownloadEvent& event) { emit("update-download", download_event_json(event)); },
        [reply](const Status& status) { reply(to_page(status)); });
  });
  bridge.add_shell_operation("installUpdate", [this](const json&, Reply reply) {
    worker_.install([reply](const Status& status) { reply(to_page(status)); });
  });
  bridge.add_shell_operation("restart", [this, destroy_window](const json&, Reply reply) {
    relauncher_.request();
    // Answered before the window is asked to go, since the page that waits for the reply goes with
    // it.
    reply(json(nullptr));
    // The new program starts once this window is gone (relaunch_if_requested),
    // so two windows never hold the same journal.
    post_to_main_loop(alive_)(destroy_window);
  });
}

Result<bool> UpdateOperations::relaunch_if_requested() const {
  auto started = relauncher_.start_if_requested();
  if (!started) return fail(started.error());
  return started.value().has_value();
}

}  // namespace dovrel::update
