// The idle pre-download probe of EnterGameState: a chain of at most five
// blocking requests, all inside one tick, that learns whether the servers
// announce a newer game version and whether the next version can be (or has
// been) pre-downloaded, and tells the main window. It never shows an error:
// a failed step ends the chain until the probe clock is due again.
//
// Steps (probeStep): 1 the region request, 2 the directory request, 3 the
// game servers' version map, 4 the pre-download servers' version map, 5 the
// next version's patch list. Each handler sets the step to 0 first and the
// next step just before the next request, so the step is 0 when the chain
// ends.
#include <json/json.h>

#include <string>
#include <vector>

#include "update/states/update_engine.h"
#include "app/controller/launcher_messages.h"
#include "app/util/json_util.h"
#include "update/download/download_manager.h"
#include "update/states/enter_game_state.h"
#include "update/states/state_routing.h"
#include "update/versions/server_replies.h"
#include "update/versions/version_keys.h"
#include "update/versions/version_map.h"
#include "update/versions/version_text.h"

namespace {

constexpr int kUserValue = kEnterGameState;

// The pre-download panel's pages.
constexpr WPARAM kPageNothing = 0;
constexpr WPARAM kPageAvailable = 1;
constexpr WPARAM kPageComplete = 3;

// One blocking request over `servers`; the reply comes back through
// OnRequestDone before it returns.
void Ask(UpdateEngine& engine, const std::vector<std::string>& servers, const std::string& path) {
  DownloadManager* downloads = engine.downloads();
  downloads->set_active_servers(servers);
  downloads->DownloadMemory(path, "", OnRequestDone, kUserValue);
}

void ShowPage(UpdateEngine& engine, WPARAM page) {
  engine.NotifyMainWindow(MsgPreDlcPage, page, 0);
}

// The "version" of a map reply: a string, or the "md5" of an object; empty
// when there is none or it is not a version text.
std::string VersionOfReply(const std::string& reply) {
  Json::Value root;
  std::string error;
  if (!ParseJson(reply, &root, &error) || !root.isObject() || !root.isMember("version")) {
    return std::string();
  }
  const Json::Value& value = root["version"];
  std::string version;
  if (value.isString()) {
    version = value.asString();
  } else if (value.isObject() && value["md5"].isString()) {
    version = value["md5"].asString();
  }
  // The version names folders and is compared and shown: only digits and
  // their separators.
  return IsSafeVersionText(version) ? version : std::string();
}

}  // namespace

void EnterGameState::StartProbe() {
  Ask(engine(), engine().downloads()->directory_servers(), BuildPreDownloadUrl());
}

void EnterGameState::OnRequestFinished(const std::string&, const base::Status& status,
                                       const char* data, int length) {
  if (NotAnswered(status)) {
    // A missing region reply or patch list is no reason to stop.
    if (probeStep == 5) {
      OnPreDownloadPatchList("{}");
    } else if (probeStep == 1) {
      OnPreDownloadInfo("{}");
    } else {
      probeStep = 0;
    }
    return;
  }
  const std::string reply = ReplyText(data, length);
  switch (probeStep) {
    case 1:
      OnPreDownloadInfo(reply);
      return;
    case 2: {
      probeStep = 0;
      DownloadManager* downloads = engine().downloads();
      std::string error;
      // The region's servers win over the directory's.
      if (!ParseDlcAddresses(reply, &dlcAddresses, &preDlcAddresses, &error,
                             preDlcAddresses.empty())) {
        return;
      }
      downloads->SetDownloadUrls(dlcAddresses);
      probeStep = 3;
      Ask(engine(), downloads->download_servers(), "version_map.txt");
      return;
    }
    case 3:
      OnRemoteGameVersion(reply);
      return;
    case 4:
      OnPreDownloadVersionMap(reply);
      return;
    case 5:
      OnPreDownloadPatchList(reply);
      return;
    default:
      probeStep = 0;
      return;
  }
}

void EnterGameState::OnPreDownloadInfo(const std::string& reply) {
  probeStep = 0;
  std::string error;
  ParseRegionAddresses(reply, &preDlcAddresses, &error);  // may leave it empty
  probeStep = 2;
  Ask(engine(), engine().downloads()->directory_servers(), BuildGateUrl(engine()));
}

void EnterGameState::OnRemoteGameVersion(const std::string& reply) {
  probeStep = 0;
  const std::string version = VersionOfReply(reply);
  if (version.empty()) return;
  engine().versions().remoteGameVersion = version;
  engine().PublishVersions();
  if (engine().versions().GameVersionChanged())
    engine().NotifyMainWindow(MsgRefreshGameButton, 0, 0);

  // A pre-download that runs, or that the player paused, is left alone.
  if (engine().pre_download_state() || engine().IsPreDownloadPausedByPlayer()) return;
  if (!engine().versions().preDownloadFolders.empty() &&
      engine().versions().PrunePreDownloads() <= 0) {
    ShowPage(engine(), kPageNothing);
  }
  if (preDlcAddresses.empty()) {
    ShowPage(engine(), kPageNothing);
    return;
  }
  DownloadManager* downloads = engine().downloads();
  downloads->SetDownloadUrls(preDlcAddresses);
  probeStep = 4;
  Ask(engine(), downloads->download_servers(), "version_map.txt");
}

void EnterGameState::OnPreDownloadVersionMap(const std::string& reply) {
  probeStep = 0;
  VersionMap& remote = engine().versions().ResetVersionMap(kRemotePreDownloadVersionKey);
  std::string error;
  if (!ParseVersionMap(reply, &remote, &error)) return;
  const std::string version = GetMapVersion(remote);
  if (version.empty()) return;
  engine().versions().preDownloadVersion = version;
  engine().PublishVersions();
  if (CompareVersions(version, engine().versions().localGameVersion.Get(),
                      engine().versions().remoteGameVersion.Get()) != 1) {
    ShowPage(engine(), kPageNothing);
    return;
  }
  if (engine().patch_option() > 0) {
    DownloadManager* downloads = engine().downloads();
    downloads->SetDownloadUrls(preDlcAddresses);
    probeStep = 5;
    Ask(engine(), downloads->download_servers(), BuildPatchUrl("patch_list.txt"));
    return;
  }
  SummarizePreDownload();
}

void EnterGameState::OnPreDownloadPatchList(const std::string& reply) {
  probeStep = 0;
  VersionMap& patches = engine().versions().ResetVersionMap(kPreDownloadPatchVersionKey);
  std::string error;
  ParseVersionMap(reply, &patches, &error);  // a list that does not parse is no list
  SummarizePreDownload();
}

void EnterGameState::SummarizePreDownload() {
  const int status = engine().versions().GetPreDownloadStatus();
  if (status < 0) {
    ShowPage(engine(), kPageNothing);
    return;
  }
  if (status == 0) {
    ShowPage(engine(), kPageComplete);
    return;
  }
  if (engine().IsPreDownloadResumeRequested()) {  // the player wanted it: go on with it
    engine().StartPreDownload();
    return;
  }
  // The game's servers serve this version already: the update brings it,
  // and there is nothing to fetch ahead of it. Offered, it stood beside the
  // update ("Get the next update early") until the update ended.
  if (engine().versions().GameVersionChanged()) {
    ShowPage(engine(), kPageNothing);
    return;
  }
  if (!engine().LoadLocalGameVersionMap()) {
    ShowPage(engine(), kPageNothing);
    return;
  }
  VersionMap& fetch = engine().versions().ResetVersionMap(kUpdatePreDownloadVersionKey);
  std::vector<std::string> deleted;
  DiffVersionMaps(&engine().versions().maps[kLocalGameVersionKey],
                  engine().versions().maps[kRemotePreDownloadVersionKey], &fetch, &deleted);
  if (fetch.empty()) {
    ShowPage(engine(), kPageComplete);
    return;
  }
  const VersionMap& patches = engine().versions().maps[kPreDownloadPatchVersionKey];
  const bool patching = engine().patch_option() > 0 && !patches.empty();
  uint64_t bytes = 0;
  for (const auto& entry : fetch) {
    auto patch = patching ? patches.find(entry.first) : patches.end();
    const int64_t size = patch != patches.end() ? patch->second.size : entry.second.size;
    if (size > 0) bytes += static_cast<uint64_t>(size);
  }
  engine().SetPreDownloadBytes(bytes);
  ShowPage(engine(), kPageAvailable);
}
