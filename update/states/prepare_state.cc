/*
 * Prepares an update pass, where pass 0 is the launcher and any other pass is the game. Enter ends
 * a pre-download that is still running and picks the map keys and paths for the pass. It then
 * loads the local version map or, when that fails, queues files to be hashed in its place, and
 * sends the gate request. The reply sets download servers and engine options, and its result
 * decides the successor. Update hashes the whole queue, then changes state once result is
 * non-zero. For a game pass, a map carried in the reply under "CDN" lets the successor go straight
 * to the version check.
 */
#include "update/states/prepare_state.h"

#include <winsock2.h>

#include <fstream>
#include <vector>

#include "update/states/update_engine.h"
#include "app/controller/launcher_messages.h"
#include "app/util/file_util.h"
#include "app/util/fonts.h"
#include "app/util/json_util.h"
#include "app/util/md5_context.h"
#include "base/util/text_convert.h"
#include "json/json.h"
#include "update/download/download_manager.h"
#include "update/states/state_routing.h"
#include "update/states/successor_states.h"
#include "update/versions/version_map.h"

namespace {

constexpr int kGateUserValue = 1;
// Replies longer than this are written to a file instead of being attached to the failure.
constexpr size_t kLongReply = 128;

// A reply value as text: strings as they are, numbers and booleans as
// jsoncpp writes them. Arrays and objects have no text: the step fails.
bool ValueText(const Json::Value& value, std::string* text) {
  // jsoncpp gives a null value as empty text, so a null passes here.
  if (value.isArray() || value.isObject()) return false;
  *text = value.asString();
  return true;
}

// Takes one value or an array of values: "a" gives one server, and ["a","b"] gives two. An array
// or object inside the array fails the whole list, and callers then stop.
bool ServerList(const Json::Value& value, std::vector<std::string>* servers) {
  servers->clear();
  if (!value.isArray()) {
    std::string text;
    if (!ValueText(value, &text)) return false;
    servers->push_back(text);
    return true;
  }
  for (const Json::Value& element : value) {
    std::string text;
    if (!ValueText(element, &text)) return false;
    servers->push_back(text);
  }
  return true;
}

// A hashed path's map name: UTF-8, "/" between folders.
std::string MapName(const std::wstring& relative) {
  // For example, L"data\\maps\\a.pak" becomes "data/maps/a.pak".
  std::string utf8 = ::base::WideToUtf8(relative);
  for (char& c : utf8) {
    if (c == '\\') c = '/';
  }
  return utf8;
}

// Alias pairs come from a server: both names must stay inside the game folder.
bool SafeAlias(const std::wstring& name) {
  // Checked up to its first zero, where the file functions stop too.
  return IsSafeRelativePath(::base::WideToUtf8(name.c_str()));
}

std::wstring FolderFileW(const std::wstring& folder, const wchar_t* name) {
  return NormalizePathW(folder, true) + name;
}

void EnsureFolder(const wchar_t* folder) {
  if (!IsDirectoryW(folder)) CreateDirectoriesW(folder);
}

// MD5 and size of a file read whole; false when it cannot be opened or read.
bool HashFile(const ::base::FilePath& path, VersionMapEntry* entry) {
  // Opened in binary mode, so the digest and size are those of the bytes on disk.
  std::ifstream stream(path.c_str(), std::ios::binary);
  if (!stream.is_open()) return false;
  return GetStreamMd5(stream, &entry->md5, &entry->size);
}

}  // namespace

PrepareState::PrepareState(int32_t pass) : State(pass) {}

void PrepareState::Enter(State*) {
  DownloadManager* downloads = engine().downloads();
  // The public address is fetched only in the launcher pass, and only when none is known yet.
  if (pass == 0 && engine().GetPublicAddress().empty()) {
    downloads->FetchOnce(kPublicAddressUrl, "", OnPublicIpReply, 1);
  }
  // A pre-download in its download step is paused: resume is requested unless the player had
  // paused it, and the windows are told. In any step, the pre-download state is then ended.
  if (engine().pre_download_state()) {
    if (engine().GetPreDownloadStep() == 5) {
      downloads->ReportSpeed("pause");
      downloads->CancelAll(kDownloadModeGame);
      if (engine().IsPreDownloadPausedByPlayer()) {
        engine().ClearPreDownloadResume();
      } else {
        engine().RequestPreDownloadResume();
      }
      engine().NotifyMainWindow(MsgPreDlcPage, static_cast<WPARAM>(-1), -1);
      engine().NotifyGameWindows(MsgGamePreDlcStatus, 0, 2);
    }
    engine().EndPreDownloadState();
  }
  engine().NotifyMainWindow(MsgRefreshVersion, 0, 0);
  engine().FindGameWindows();
  // Emptied before PrepareLauncher or PrepareGame fills it again.
  hashQueue_.clear();
  total_ = 0;
  if (pass == 0) {
    PrepareLauncher();
  } else {
    PrepareGame();
  }
  // Looked at before this pass writes its own copy of the remote map.
  engine().set_update_unfinished(GetFileAttributesW(tmpMapPath_.c_str()) !=
                                 INVALID_FILE_ATTRIBUTES);
  // Stays 0 until the gate reply sets it, so Update only hashes until then.
  result = 0;
  downloads->set_active_servers(downloads->directory_servers());
  downloads->DownloadMemory(BuildGateUrl(engine()), "", OnRequestDone, kGateUserValue);
}

void PrepareState::PrepareLauncher() {
  EnsureFolder(GetUpdateFolder());
  EnsureFolder(GetExceptionFolder());
  localKey_ = "_local_launcher_version_";
  remoteKey_ = "_remote_launcher_version_";
  const std::wstring base = GetBaseFolderW();
  localMapPath_ = FolderFileW(base, L"launcher_version_map.txt");
  tmpMapPath_ = FolderFileW(base, L"tmp_launcher_version_map.txt");
  engine().ClearResourceReload();
  VersionMap& local = engine().versions().ResetVersionMap(localKey_);
  std::string error;
  // baseFolder_ is set only when hashing replaces the map, since Update strips it from each queued
  // path.
  if (!LoadVersionMapFile(localMapPath_, &local, &error)) {
    baseFolder_ = GetBaseFolderW();
    hashQueue_.push_back(FolderFileW(baseFolder_, L"resources.zip"));
    for (const wchar_t* font : kFontFileNames) hashQueue_.push_back(FolderFileW(baseFolder_, font));
    std::vector<::base::FilePath> cef;
    ListFiles(::base::FilePath(FolderFileW(baseFolder_, L"cef")), &cef, {});
    hashQueue_.insert(hashQueue_.end(), cef.begin(), cef.end());
    total_ = static_cast<int32_t>(hashQueue_.size());
  }
  // The running executable is always described by what is on disk.
  VersionMapEntry exe;
  // Hashed even when the map loaded, and it overrides that map's entry.
  if (HashFile(FolderFileW(GetBaseFolderW(), L"launcher.exe"), &exe)) local["launcher.exe"] = exe;
}

void PrepareState::PrepareGame() {
  const std::wstring game = engine().GetSettings().gamePath.Get();
  for (const auto& alias : engine().GetFileAliases()) {
    // An alias copies a file to its second name only when that name is missing and the first
    // exists; TRUE makes CopyFileW refuse to overwrite.
    if (!SafeAlias(alias.first) || !SafeAlias(alias.second)) continue;
    const std::wstring from = FolderFileW(game, alias.first.c_str());
    const std::wstring to = FolderFileW(game, alias.second.c_str());
    if (GetFileAttributesW(to.c_str()) == INVALID_FILE_ATTRIBUTES &&
        GetFileAttributesW(from.c_str()) != INVALID_FILE_ATTRIBUTES) {
      CopyFileW(from.c_str(), to.c_str(), TRUE);
    }
  }
  localKey_ = "_local_game_version_";
  remoteKey_ = "_remote_game_version_";
  localMapPath_ = FolderFileW(game, L"version_map.txt");
  tmpMapPath_ = FolderFileW(game, L"tmp_version_map.txt");
  VersionMap& local = engine().versions().ResetVersionMap(localKey_);
  std::string text, error;
  // When the map is unreadable or does not parse, the game folder is listed, with "save",
  // "update", "exception" and "cef_temp" passed to ListFiles, and every listed file is hashed.
  if (!ReadFileTextW(localMapPath_, &text) || !ParseVersionMap(text, &local, &error)) {
    baseFolder_ = game;
    std::vector<::base::FilePath> files;
    ListFiles(::base::FilePath(baseFolder_), &files, {"save", "update", "exception", "cef_temp"});
    hashQueue_.assign(files.begin(), files.end());
    total_ = static_cast<int32_t>(hashQueue_.size());
  }
  remoteMapReceived_ = false;
}

// Maps the remaining share to 0 to 90: 25 left of 100 gives a share of 0.25, 0.75 done and 67.5,
// which truncates to 67. Update calls it only while draining a queue whose size set total_.
int32_t HashProgress(size_t remaining, int32_t total) {
  const float share = static_cast<float>(remaining) / static_cast<float>(total);
  const float done = 1.0f - share;
  const float value = done * 90.0f;
  return static_cast<int32_t>(value);
}

void PrepareState::Update() {
  VersionMap& local = engine().versions().maps[localKey_];
  // The base folder's length plus one separator: with "C:\Game" the skip is 8, and
  // "C:\Game\data\a.pak" becomes "data/a.pak"; unreadable files and paths no longer than the skip
  // are passed over.
  const size_t skip = NormalizePathW(baseFolder_, false).size() + 1;
  while (!hashQueue_.empty()) {
    const ::base::FilePath path = hashQueue_.front();
    hashQueue_.pop_front();
    VersionMapEntry entry;
    if (path.value().size() <= skip || !HashFile(path, &entry)) continue;
    local[MapName(path.value().substr(skip))] = entry;
    engine().NotifyMainWindow(MsgCheckProgress, 0, HashProgress(hashQueue_.size(), total_));
  }
  // Runs after the whole queue is hashed, so the local map is complete before the successor reads
  // it.
  if (result > 0) {
    engine().SetState(
        MakeSuccessor(remoteMapReceived_ ? kCheckVersionState : kRequestRemoteState, *this));
  } else if (result < 0) {
    engine().SetState(MakeFailureSuccessor(*this));
  }
}

void PrepareState::Exit(State*) {
  hashQueue_.clear();
  total_ = 0;
}

void PrepareState::OnRequestFinished(const std::string& url, const base::Status& status,
                                     const char* data, int length) {
  if (pass != 0) {
    OnGameGateReply(url, status, data, length);
  } else {
    OnLauncherGateReply(status, data, length);
  }
}

void PrepareState::OnLauncherGateReply(const base::Status& status, const char* data, int length) {
  DownloadManager* downloads = engine().downloads();
  // Set first, so every early return is a failure; options found before a later failure stay
  // applied.
  result = -1;
  if (NotAnswered(status) || data == nullptr) return;
  Json::Value root, others;
  std::string error, others_text;
  if (!ParseJson(data, static_cast<size_t>(length), &root, &error) || !root.isObject() ||
      !root.isMember("Others") || !ValueText(root["Others"], &others_text) ||
      !ParseJson(others_text, &others, &error) || !others.isObject()) {
    return;
  }
  const Json::Value& patch = others["PatchOption"];
  if (patch.isInt()) engine().set_patch_option(patch.asInt());
  if (others["UseWebExtraParam"].isBool()) {
    engine().set_use_web_extra_param(others["UseWebExtraParam"].asBool());
  }
  if (others["PreDlcCheck"].isBool()) engine().set_pre_dlc_check(others["PreDlcCheck"].asBool());
  if (others.isMember("TransToGame")) {
    WriteJsonFile(::base::FilePath(FolderFileW(GetSaveFolderW(), L"TransToGame")),
                  others["TransToGame"]);
  }
  if (!others.isMember("DlcAddr")) return;
  // Cleared once "DlcAddr" is present, and set again by any non-empty "ForceUpdateLauncher" text;
  // "0" also sets it, since only emptiness is tested.
  engine().set_force_update_launcher(false);
  std::vector<std::string> servers;
  if (!ServerList(others["DlcAddr"], &servers)) return;
  downloads->SetDownloadUrls(servers);
  if (others["ActivityAddr"].isString()) {
    engine().SetActivityAddress(others["ActivityAddr"].asString());
  }
  std::string force;
  if (others.isMember("ForceUpdateLauncher") &&
      ValueText(others["ForceUpdateLauncher"], &force) && !force.empty()) {
    engine().set_force_update_launcher(true);
  }
  result = 1;
}

void PrepareState::SetReplyAsUrl(const std::string& reply) {
  outcome = outcome.About(reply);
  // Replies up to 128 characters stay in the outcome; longer ones are saved to
  // exception/response.txt, and the outcome points there instead.
  if (reply.size() <= kLongReply) return;
  WriteFileTextW(FolderFileW(GetExceptionFolder(), L"response.txt"), reply);
  outcome = outcome.About("The information has been saved to file:exception/response.txt");
}

void PrepareState::OnGameGateReply(const std::string& url, const base::Status& status,
                                   const char* data, int length) {
  result = -1;
  if (NotAnswered(status)) {
    RecordFailure(this, status.code(), "Request Failed:" + status.message(), url);
    return;
  }
  const std::string reply = ReplyText(data, length);
  Json::Value root;
  std::string parse_error;
  if (!ParseJson(reply, &root, &parse_error)) {
    // Keeps the outcome's earlier code and replaces only its message.
    outcome = base::Status(outcome.code(), "Parse Failed:" + parse_error);
    SetReplyAsUrl(reply);
    return;
  }
  std::vector<std::string> servers;
  if (!root.isObject() || !root.isMember("DlcAddr") || !ServerList(root["DlcAddr"], &servers)) {
    outcome = base::Status(outcome.code(), "Invalid DlcAddr");
    SetReplyAsUrl(reply);
    return;
  }
  engine().downloads()->SetDownloadUrls(servers);
  std::string cdn;
  // The remote map is reset whenever "CDN" is present; remoteMapReceived_ becomes true only when
  // the map parses and its copy is stored.
  if (root.isMember("CDN") && ValueText(root["CDN"], &cdn)) {
    VersionMap& remote = engine().versions().ResetVersionMap(remoteKey_);
    std::string map_error;
    // A copy that cannot be kept leaves the map to the remote request, which
    // reports the failure.
    if (ParseVersionMap(cdn, &remote, &map_error) && StoreRemoteMapCopy(tmpMapPath_, cdn)) {
      remoteMapReceived_ = true;
      NoteRemoteMapVersions(engine(), pass, remote, cdn);
    }
  }
  result = 1;
}

void OnPublicIpReply(int, const std::string&, const base::Status& status, const char* data,
                     int length) {
  UpdateEngine* engine = RoutedEngine();
  if (!engine) return;
  // Falls back to the local address on any failure; the tracking calls below run either way.
  if (NotAnswered(status) || data == nullptr || length <= 0) {
    engine->SetPublicAddress(GetLocalIpAddress());
  } else {
    std::string address;
    for (int i = 0; i < length; ++i) {
      const char c = data[i];
      // Whitespace is removed anywhere in the reply, so a trailing newline does not end up in the
      // address.
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\v' && c != '\f') {
        address.push_back(c);
      }
    }
    engine->SetPublicAddress(address);
  }
  engine->TrackLauncherDetail("13", "0", "0", "0");
  engine->TrackActivity("click_launch_start_open", "0", "0", "0");
}

// The first IPv4 address of the host name, or empty on any failure; the text from inet_ntoa is
// copied into the returned string.
std::string GetLocalIpAddress() {
  char name[128] = {};
  if (gethostname(name, sizeof(name)) != 0) return "";
  const hostent* host = gethostbyname(name);
  if (host == nullptr || host->h_addrtype != AF_INET || host->h_addr_list == nullptr ||
      host->h_addr_list[0] == nullptr) {
    return "";
  }
  in_addr address;
  memcpy(&address, host->h_addr_list[0], sizeof(address));
  const char* text = inet_ntoa(address);
  return text ? text : "";
}
