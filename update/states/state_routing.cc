/*
 * Keeps one engine pointer, set by RouteAnswersTo, and routes the download engine's int-tagged
 * callbacks through it. Each router compares the tag with the current state's GetType and calls
 * the handler only on a match. The file also builds the directory and pre-download request paths,
 * with all white space stripped.
 */
#include "update/states/state_routing.h"

#include <algorithm>

#include "app/util/machine_id.h"
#include "update/download/download_manager.h"
#include "update/states/state.h"
#include "update/states/update_engine.h"

namespace {

// Null until an engine names itself; while it is null, StateOfType returns null and every answer
// is dropped.
UpdateEngine* g_routed_engine = nullptr;

// The current state when it is of `type`, else null.
State* StateOfType(int type) {
  if (!g_routed_engine) return nullptr;
  State* current = g_routed_engine->current_state();
  if (!current || current->GetType() != type) return nullptr;
  return current;
}

// Space, tab, line feed, vertical tab, form feed, carriage return.
std::string WithoutWhiteSpace(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(),
                            [](char c) {
                              return c == ' ' || c == '\t' || c == '\n' || c == '\v' ||
                                     c == '\f' || c == '\r';
                            }),
             text.end());
  return text;
}

}  // namespace

void RouteAnswersTo(UpdateEngine* engine) { g_routed_engine = engine; }

UpdateEngine* RoutedEngine() { return g_routed_engine; }

std::string ReplyText(const char* data, int length) {
  // A null buffer, or a length of 0 or less, gives an empty string instead of a copy.
  return data != nullptr && length > 0 ? std::string(data, static_cast<size_t>(length))
                                       : std::string();
}

void OnDownloadFileDone(int type, const std::string& url, const base::Status& status) {
  if (State* state = StateOfType(type)) state->OnDownloadFinished(url, status);
}

void OnRequestDone(int type, const std::string& url, const base::Status& status, const char* data,
                   int length) {
  if (State* state = StateOfType(type)) state->OnRequestFinished(url, status, data, length);
}

void OnProbeDone(int type, const std::string& url, const base::Status& status, bool exists) {
  if (State* state = StateOfType(type)) state->OnProbeFinished(url, status, exists);
}

void OnDownloadSpeed(int type, double speed) {
  // A sample is recorded only while a DownloadFilesState is current; speeds tagged with any other
  // type are dropped.
  if (type == kDownloadFilesState && StateOfType(type)) {
    g_routed_engine->downloads()->AddSpeedSample(speed);
  }
}

std::string BuildGateUrl(UpdateEngine& engine) {
  const ServerOverrides& overrides = engine.serverOverrides();
  std::string url =
      "get/urls?key=" + overrides.DirectoryKey(engine.versions().localGameVersion.Get()) +
      "&udid=" + GetMachineId();
  if (overrides.QaGate) url += "&is_qa=true";
  // Stripping runs over the whole URL, so white space inside the key or the machine id also
  // disappears: "1.2 .3" becomes "1.2.3".
  return WithoutWhiteSpace(url);
}

std::string BuildPreDownloadUrl() {
  return WithoutWhiteSpace("pre_download?channel=KOREA&udid=" + GetMachineId());
}
