// The update service and the relaunch facility as the page reaches them:
// the bridge's shell operations "checkUpdate", "downloadUpdate" (its events
// arrive as the page event "dovrel:update-download"), "installUpdate" and
// "restart". Work runs in the background; every answer and event is handed
// to the GLib main loop, the thread the page's bridge runs on.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge.h"
#include "relaunch.h"
#include "update_service.h"
#include "update_worker.h"

namespace dovrel::update {

// Dispatches "dovrel:<name>" with detail on the page's window.
using EmitPageEvent = std::function<void(std::string_view name, const json& detail)>;

class UpdateOperations {
 public:
  // arguments: the program's own command line, used again by the restart.
  UpdateOperations(UpdateSettings settings, std::vector<std::string> arguments);
  ~UpdateOperations();
  UpdateOperations(const UpdateOperations&) = delete;
  UpdateOperations& operator=(const UpdateOperations&) = delete;

  // Adds the four operations to bridge. "restart" asks for the relaunch and
  // then destroys the window through destroy_window.
  void attach(Bridge& bridge, EmitPageEvent emit, std::function<void()> destroy_window);

  // Called once the window is gone and the event loop has ended: starts the
  // program anew when the page asked for it.
  Result<bool> relaunch_if_requested() const;

 private:
  UpdateService service_;
  // Tasks handed to the main loop run only while this lives.
  std::shared_ptr<bool> alive_;
  UpdateWorker worker_;
  Relauncher relauncher_;
};

// The JSON form of a download event as the page reads it:
// { "event": "Started", "data": { "contentLength"? } },
// { "event": "Progress", "data": { "chunkLength" } }, { "event": "Finished" }.
json download_event_json(const DownloadEvent& event);

}  // namespace dovrel::update
