// What the window tests that run a launcher down the update road against
// the sample publisher share: the servers' reply for one release folder, and
// the launcher's own files pointing at the publisher.
#ifndef TESTS_WINDOWS_MAIN_ROAD_LAUNCHER_FILES_H_
#define TESTS_WINDOWS_MAIN_ROAD_LAUNCHER_FILES_H_

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "app/util/file_util.h"
#include "test_support/file_bytes.h"
#include "test_support/launcher_channel.h"
#include "test_support/publisher_client.h"
#include "test_support/release/release_files.h"

namespace windows_testing {

// A publisher emptied of earlier rounds, serving the sample release's
// `folders`; `release` gets the sample release's folder.
inline void ServeSampleFolders(testing_support::PublisherClient& publisher,
                               std::initializer_list<const char*> folders, std::string* release) {
  std::string error;
  ASSERT_TRUE(publisher.Connect(&error)) << error;
  ASSERT_TRUE(publisher.Reset());
  const char* sample = std::getenv("QUORVEL_SAMPLE_RELEASE");
  ASSERT_TRUE(sample && *sample) << "QUORVEL_SAMPLE_RELEASE is not set (run through ctest)";
  *release = NormalizePathA(sample, false);
  for (const char* folder : folders) {
    testing_support::CopyTree(*release + "\\" + folder, publisher.root() + "\\" + folder);
  }
}

// The publisher's config: the game's servers serve `game_folder` of the
// served root, the pre-download servers (the region reply and the
// directory's "PreDlcAddr") release 3. `release`: the sample release's
// folder.
inline Json::Value RoadConfig(const std::string& release, const std::string& game_folder) {
  Json::Value config;
  config["directory"] =
      testing_support::ReadJson(release + "\\release-2\\publisher.json")["directory"];
  Json::Value& directory = config["directory"];
  for (Json::Value* list : {&directory["DlcAddr"], &directory["Others"]["DlcAddr"]}) {
    for (Json::Value& url : *list) url = url.asString() + "/" + game_folder + "/";
  }
  Json::Value next(Json::arrayValue);
  next.append("{url:dl2}/release-3/");
  directory["Others"]["PreDlcAddr"] = next;
  Json::Value region;
  region["KOREA_pc_addr"] = next;
  config["region"]["info"].append(region);
  return config;
}

// The launcher's settings (not a first run, the game's folder `game_utf8`,
// no automatic update) and server overrides pointing at the publisher; an
// update started by the button does not go on to start the game.
inline void WriteRoadLauncherFiles(const testing_support::ChannelLauncher& launcher,
                                   const testing_support::PublisherClient& publisher,
                                   const std::string& game_utf8) {
  Json::StreamWriterBuilder writer;
  CreateDirectoryW(launcher.Path(L"save").c_str(), nullptr);
  Json::Value settings;
  settings["closeToHide"] = false;
  settings["autoUpdate"] = false;
  settings["gamePath"] = game_utf8;
  ASSERT_TRUE(testing_support::WriteFileBytes(launcher.Path(L"save\\EnvConfig.json"),
                                              Json::writeString(writer, settings)));
  Json::Value overrides;
  overrides["GateURLs"].append(publisher.Url("gate") + "/");
  overrides["TrackURL"] = publisher.Url("gate") + "/track/json_track";
  overrides["DisableAutoEnterGame"] = true;
  ASSERT_TRUE(testing_support::WriteFileBytes(launcher.Path(L"save\\setting.json"),
                                              Json::writeString(writer, overrides)));
}

}  // namespace windows_testing

#endif  // TESTS_WINDOWS_MAIN_ROAD_LAUNCHER_FILES_H_
