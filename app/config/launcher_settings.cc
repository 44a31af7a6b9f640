/*
 * Converts LauncherSettings to and from a JSON object with the same nine keys in both directions.
 * Reading hands each field to a ReadJson helper by pointer, and gamePath is replaced only when
 * ReadJsonString reports a value. Writing always produces an object holding every key.
 */
#include "app/config/launcher_settings.h"

#include <string>

#include "app/config/json_fields.h"
#include "base/util/text_convert.h"

void ReadLauncherSettings(const Json::Value& root, LauncherSettings* settings) {
  ReadJsonInt32(root, "languageType", &settings->languageType);
  std::string game_path;
  // A path ends at its first zero, both ways.
  if (ReadJsonString(root, "gamePath", &game_path))
    settings->gamePath = base::Utf8ToWide(game_path.c_str());
  ReadJsonBool(root, "closeToHide", &settings->closeToHide);
  ReadJsonBool(root, "downloadLimit", &settings->downloadLimit);
  ReadJsonInt32(root, "downloadSpeed", &settings->downloadSpeed);
  ReadJsonBool(root, "predlcLimit", &settings->predlcLimit);
  ReadJsonInt32(root, "predlcSpeed", &settings->predlcSpeed);
  ReadJsonBool(root, "automaticStart", &settings->automaticStart);
  ReadJsonBool(root, "autoUpdate", &settings->autoUpdate);
}

Json::Value LauncherSettingsToJson(const LauncherSettings& settings) {
  // Starts as an object, so the result has all nine members even when values are defaults.
  Json::Value root(Json::objectValue);
  root["languageType"] = settings.languageType;
  // Converted through c_str, so a path is cut at its first zero, matching the reading side.
  root["gamePath"] = base::WideToUtf8(settings.gamePath.Get().c_str());
  root["closeToHide"] = settings.closeToHide;
  root["downloadLimit"] = settings.downloadLimit;
  root["downloadSpeed"] = settings.downloadSpeed;
  root["predlcLimit"] = settings.predlcLimit;
  root["predlcSpeed"] = settings.predlcSpeed;
  root["automaticStart"] = settings.automaticStart;
  root["autoUpdate"] = settings.autoUpdate;
  return root;
}
