/*
 * Hashes a fixed set of the working folder's files and writes them as a list-layout version map in
 * that folder. MakeVersionMap and MakeDependenceVersionMap each gather full paths under the
 * normalized working folder and hand them to WriteMap. WriteMap turns each path into a key
 * relative to that folder and writes the map through WriteVersionMapFile.
 */
#include "update/versions/version_map_tool.h"

#include <windows.h>

#include <cstdint>
#include <fstream>
#include <vector>

#include "app/util/file_util.h"
#include "app/util/fonts.h"
#include "app/util/md5_context.h"
#include "base/file/file_path.h"
#include "base/util/text_convert.h"
#include "update/versions/version_map.h"

namespace {

const wchar_t kLauncherMapFile[] = L"launcher_version_map.txt";
const wchar_t kDependenceMapFile[] = L"dependence_version_map.txt";
const wchar_t* const kLauncherFiles[] = {L"launcher.exe", L"resources.zip"};

bool WriteMap(const std::vector<base::FilePath>& paths, const base::FilePath& root,
              const std::wstring& version, const wchar_t* output) {
  VersionMap map;
  for (const base::FilePath& path : paths) {
    std::ifstream file(path.c_str(), std::ios::binary);
    if (!file.is_open()) continue;  // missing, or held without read sharing
    VersionMapEntry entry;
    // A file whose hashing fails is also left out, so the map lists only files that were read.
    if (!GetStreamMd5(file, &entry.md5, &entry.size)) continue;
    // The map's key: UTF-8 with "/" between folders.
    std::string name = base::WideToUtf8(path.value().substr(root.value().size()));
    // The key is the path's text past the root's length, with backslashes turned to slashes, so a
    // file under cef gets a key such as cef/x.pak.
    for (char& c : name) {
      if (c == '\\') c = '/';
    }
    map[name] = entry;
  }
  // An empty argument gives 1.0.0, the same text LoadLauncherVersion reports when no launcher map
  // exists.
  std::string narrow_version = "1.0.0";
  if (!version.empty()) narrow_version = base::WideToUtf8(version.c_str());
  return WriteVersionMapFile(root.Append(output), narrow_version, map);
}

}  // namespace

bool MakeVersionMap(const std::wstring& version) {
  const base::FilePath root(NormalizePathW(L".", true));
  std::vector<base::FilePath> paths;
  for (const wchar_t* name : kLauncherFiles) paths.push_back(root.Append(name));
  for (const wchar_t* font : kFontFileNames) paths.push_back(root.Append(font));
  ListFiles(root.Append(L"cef"), &paths, {});
  return WriteMap(paths, root, version, kLauncherMapFile);
}

bool MakeDependenceVersionMap(const std::wstring& version) {
  const base::FilePath root(NormalizePathW(L".", true));
  std::vector<base::FilePath> paths;
  ListFiles(root.Append(L"dependence"), &paths, {});
  return WriteMap(paths, root, version, kDependenceMapFile);
}
