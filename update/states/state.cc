#include "update/states/state.h"

#include <cstdlib>
#include <utility>

#include "app/controller/game_process.h"
#include "app/controller/launcher_services.h"
#include "app/controller/message_box_request.h"
#include "base/util/text_convert.h"
#include "update/download/download_manager.h"
#include "update/states/update_engine.h"

State::State(int32_t pass) : pass(pass) {}

State::State() : State(1) {}

void State::HandTo(UpdateEngine* engine) {
  engine_ = engine;
  engine_->ClearErrorShown();
}

UpdateEngine& State::engine() const {
  if (!engine_) std::abort();  // used before any engine took it in
  return *engine_;
}

void State::OnDownloadFinished(const std::string&, const base::Status&) {}

void State::OnRequestFinished(const std::string&, const base::Status&, const char*, int) {}

void State::OnProbeFinished(const std::string&, const base::Status&, bool) {}

void State::OnSpeed(double) {}

std::string State::BuildPatchUrl(const std::string& path) const {
  std::string version;
  if (pass != 0) {
    version = engine().versions().localGameVersion.Get();
  } else {
    version = engine().versions().launcherVersion.Get();
    for (char& c : version) {
      if (c == '.') c = '_';
    }
  }
  return "patchs/" + version + "/" + path;
}

std::wstring State::ErrorDetail() const {
  std::wstring detail;
  if (outcome.code() != 0) detail = std::to_wstring(outcome.code()) + L"\n";
  detail += base::Utf8ToWide(outcome.message());
  if (!outcome.subject().empty()) detail += L"(" + base::Utf8ToWide(outcome.subject()) + L")";
  return detail;
}

std::wstring State::FailureText(int code) const {
  LauncherServices* services = engine().services();
  // A failure on this machine is no connection problem: the player is sent
  // to the folder or the drive instead.
  if (code == kDownloadWriteFailed) return services->GetLanguageText(L"STRING_ERROR_WRITE_FAILED");
  if (code == kDownloadNoRoom) {
    return FillSizePlaceholder(services->GetLanguageText(L"STRING_ERROR_NEED_DISKSPACE"),
                               kNeededDiskSpaceText);
  }
  return services->GetLanguageText(L"STRING_ERROR_UPDATE");
}

void State::ReportError(const std::wstring& no_id, const std::wstring& yes_id,
                        ResultCallback callback) {
  // The content in the language in force now, not when the box appears.
  std::wstring content = FailureText(outcome.code());
  std::wstring detail = ErrorDetail();

  engine().TrackLauncherStep(base::WideToUtf8(detail), "", "", "exception", "", true);
  engine().MarkErrorShown();

  DetailMessageBoxRequest request;
  request.titleId = L"STRING_ERROR_NOTICE";
  request.contentText = content;
  request.detailText = detail;
  request.noId = no_id;
  request.yesId = yes_id;
  request.callback = std::move(callback);
  // The pre-download's report keeps its state in the slot until the answer
  // comes: a box that cannot be shown must still answer.
  request.answerWhenDropped = true;
  engine().PostErrorBox(std::move(request));
}
