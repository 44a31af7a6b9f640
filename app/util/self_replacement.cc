/*
 * Carries out a launcher self-update in two processes. The running launcher copies itself to a
 * temporary executable and starts that copy with the "replace" arguments built here. The copy
 * recognises itself by its own file name, copies the staged browser files from the update folder
 * into the launcher's folder, and then has a hidden shell delete it. Staged file lists pass
 * between runs as JSON arrays of UTF-8 relative paths, read and rewritten by the two list
 * functions. Each entry must stay below the launcher's folder before anything is copied.
 */
#include "app/util/self_replacement.h"

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include "app/util/file_util.h"
#include "app/util/json_util.h"
#include "app/util/process_util.h"
#include "app/util/string_util.h"

const wchar_t kTemporaryLauncher[] = L".\\launcher_temp.exe";
const char kStagedCefListName[] = "cef_update.txt";
const char kStagedFontListName[] = "font_update.txt";

namespace {

constexpr wchar_t kLauncherExe[] = L"launcher.exe";

// A list entry names a file below the launcher's folder; anything that could
// leave it is no file of ours.
bool StaysInside(const std::string& name) {
  // Rooted names and drive-qualified names (anything containing a colon) are refused before the
  // parts are walked.
  if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos) {
    return false;
  }
  size_t start = 0;
  // Walks every separator-delimited part. The last part ends at the text's end, after which start
  // passes size() and the loop stops. A part that is empty (from a doubled or trailing separator)
  // or made only of dots and blanks is refused. So "bin/x.dll" passes, while "a/../b" and "a/" do
  // not.
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part.empty() || part.find_first_not_of(". ") == std::string::npos) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::wstring BuildReplaceArguments(const std::wstring& command, bool launcher_replaced) {
  std::wstring source, target;
  // Without a replaced launcher both paths stay empty, giving replace "" "" "<command>", so the
  // copy has no executable to move.
  if (launcher_replaced) {
    source = std::wstring(GetUpdateFolder()) + L"\\" + kLauncherExe;
    target = std::wstring(GetBaseFolderW()) + L"\\" + kLauncherExe;
  }
  return L"replace \"" + source + L"\" \"" + target + L"\" \"" + command + L"\"";
}

bool IsTemporaryLauncher(const std::wstring& module_path) {
  const std::wstring name = kTemporaryLauncher + 2;  // without ".\"
  // A path no longer than the name has no room for a separator before it. This check also keeps at
  // - 1 below from underflowing.
  if (module_path.size() <= name.size()) return false;
  const size_t at = module_path.size() - name.size();
  const wchar_t before = module_path[at - 1];
  if (before != L'\\' && before != L'/') return false;
  // Compares the tail ordinally without regard to case, so "C:\Games\LAUNCHER_TEMP.EXE" matches.
  // "mylauncher_temp.exe" already failed the separator test.
  return CompareStringOrdinal(module_path.c_str() + at, -1, name.c_str(), -1, TRUE) == CSTR_EQUAL;
}

void RelaunchForSelfUpdate(const std::wstring& command, bool launcher_replaced) {
  const std::wstring launcher = std::wstring(GetBaseFolderW()) + L"\\" + kLauncherExe;
  // A failed copy is not fatal: an older copy, when there is one, still
  // finishes the job.
  CopyFileW(launcher.c_str(), kTemporaryLauncher, FALSE);
  // kTemporaryLauncher is relative, so both the copy and its start depend on the working folder
  // being the launcher's own.
  RunProgram(kTemporaryLauncher, BuildReplaceArguments(command, launcher_replaced), L"");
}

void ApplyStagedCefUpdate() {
  const base::FilePath update(GetUpdateFolder());
  const base::FilePath list_path = update.AppendUtf8(kStagedCefListName);
  std::vector<std::string> names;
  // With no readable list there is nothing to apply, and any list file is left as it is.
  if (!ReadJsonFileList(list_path, &names)) return;
  std::vector<std::string> failed;
  for (const std::string& name : names) {
    // The names are UTF-8, as every list holds them.
    base::FilePath relative;
    // Entries that would leave the folder, or are not valid UTF-8, are skipped and not kept in
    // failed. They therefore disappear from the rewritten list.
    if (!StaysInside(name) || !base::FilePath::FromUtf8(name, &relative)) continue;
    const base::FilePath source = update.Append(relative);
    const base::FilePath target = base::FilePath(GetBaseFolderW()).Append(relative);
    CreateParentFolders(target);
    // Passing FALSE lets CopyFileW overwrite an existing target. The staged copy is deleted only
    // after its copy succeeded.
    if (CopyFileW(source.c_str(), target.c_str(), FALSE)) {
      DeleteFileW(source.c_str());
    } else {
      failed.push_back(name);
    }
  }
  // A file still in use stays listed, so the next replacement copies it.
  if (failed.empty() || !WriteJsonFileList(list_path, failed)) DeleteFileW(list_path.c_str());
}

void DeleteSelfAndExit() {
  // Ends before the deletion command runs.
  SetPriorityClass(GetCurrentProcess(), REALTIME_PRIORITY_CLASS);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  std::wstring own(MAX_PATH, L'\0');
  for (;;) {
    // GetModuleFileNameW returns the buffer size when it truncates, so a length below the size
    // means the whole path fit. Otherwise the buffer doubles and the call repeats.
    DWORD length = GetModuleFileNameW(nullptr, &own[0], static_cast<DWORD>(own.size()));
    if (length < own.size()) {
      own.resize(length);
      break;
    }
    own.resize(own.size() * 2);
  }
  SHChangeNotify(SHCNE_DELETE, SHCNF_PATHW, own.c_str(), nullptr);
  // del can remove the executable only once this process has ended, which is why the process exits
  // right after starting it.
  const std::wstring parameters = L"/c del /q \"" + own + L"\"";
  ShellExecuteW(nullptr, L"open", L"cmd.exe", parameters.c_str(), nullptr, SW_HIDE);
  ExitProcess(0);
}

bool WriteJsonFileList(const base::FilePath& path, const std::vector<std::string>& names) {
  Json::Value list(Json::arrayValue);
  for (const std::string& name : names) list.append(name);
  return WriteJsonFile(path, list);
}

bool ReadJsonFileList(const base::FilePath& path, std::vector<std::string>* names) {
  std::string text;
  Json::Value root;
  // Any of the three failures returns before names is touched.
  if (!ReadFileTextW(path, &text) || !ParseJson(text, &root, nullptr) || !root.isArray()) {
    return false;
  }
  // names is appended to, not cleared, so a reused vector keeps its earlier entries ahead of the
  // new ones.
  for (const Json::Value& item : root) {
    if (item.isString()) names->push_back(item.asString());
  }
  return true;
}
