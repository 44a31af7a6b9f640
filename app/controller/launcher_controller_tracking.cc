// The controller's tracking reports and trace lines: handed to the update
// engine, which posts them to its thread and on to the download engine.
#include "app/controller/launcher_controller.h"

// Every tracking call is forwarded only while an engine is attached; without one the report is
// dropped silently.
void LauncherController::TrackUiClick(const std::string& uitype, const std::string& action) {
  if (engine_) engine_->TrackUiClick(uitype, action);
}

void LauncherController::TrackLauncherDetail(const std::string& action_id,
                                             const std::string& speed, const std::string& size,
                                             const std::string& download_time) {
  if (engine_) engine_->TrackLauncherDetail(action_id, speed, size, download_time);
}

void LauncherController::TrackActivity(const std::string& event_name, const std::string& value1,
                                       const std::string& value2, const std::string& value3) {
  if (engine_) engine_->TrackActivity(event_name, value1, value2, value3);
}

void LauncherController::TrackLauncherStep(const std::string& print_info,
                                           const std::string& speed, const std::string& size,
                                           const std::string& action_type,
                                           const std::string& step, bool immediate) {
  // The immediate flag is passed on unchanged; what it changes is up to the engine.
  if (engine_) engine_->TrackLauncherStep(print_info, speed, size, action_type, step, immediate);
}

// The speed limits arrive already zeroed by ApplySettings when their limit is turned off.
void LauncherController::TrackSettingChange(const std::string& autostart,
                                            const std::string& close,
                                            int32_t install_speed_limit,
                                            int32_t pre_install_speed_limit) {
  if (engine_) {
    engine_->TrackSettingChange(autostart, close, install_speed_limit, pre_install_speed_limit);
  }
}

void LauncherController::AppendTrace(const std::string& line) {
  // OpenLink writes its refused-link lines through here, so without an engine those lines are
  // lost.
  if (engine_) engine_->AppendTrace(line);
}
