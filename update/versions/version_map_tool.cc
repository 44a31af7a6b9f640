#include "update/versions/version_map_tool.h"

#include <windows.h>

#include <cstdint>
#include <fstream>
#include <vector>

#include "app/util/file_util.h"
#include "app/util/fonts.h"
#include "app/util/md5_context.h"
#include "app/util/string_util.h"
#include "base/util/text_convert.h"
#include "update/versions/version_map.h"

namespace {

const char kLauncherMapFile[] = "launcher_version_map.txt";
const char kDependenceMapFile[] = "dependence_version_map.txt";
const char* const kLauncherFiles[] = {"launcher.exe", "resources.zip"};

bool WriteMap(const std::vector<std::string>& paths, const std::string& root,
              const std::wstring& version, const char* output) {
  VersionMap map;
  for (const std::string& path : paths) {
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) continue;  // missing, or held without read sharing
    VersionMapEntry entry;
    if (!GetStreamMd5(file, &entry.md5, &entry.size)) continue;
    std::string name = path.substr(root.size());
    for (char& c : name) {
      if (c == '\\') c = '/';
    }
    map[name] = entry;
  }
  std::string narrow_version = "1.0.0";
  if (!version.empty()) WideToUtf8(version, &narrow_version);
  return WriteVersionMapFile(root + output, narrow_version, map);
}

}  // namespace

bool MakeVersionMap(const std::wstring& version) {
  const std::string root = NormalizePathA(".", true);
  std::vector<std::string> paths;
  for (const char* name : kLauncherFiles) paths.push_back(root + name);
  for (const wchar_t* font : kFontFileNames) paths.push_back(root + base::WideToUtf8(font));
  ListFiles(root + "cef", &paths, {});
  return WriteMap(paths, root, version, kLauncherMapFile);
}

bool MakeDependenceVersionMap(const std::wstring& version) {
  const std::string root = NormalizePathA(".", true);
  std::vector<std::string> paths;
  ListFiles(root + "dependence", &paths, {});
  return WriteMap(paths, root, version, kDependenceMapFile);
}
