/*
 * Chooses and checks the skin archive the UI framework reads, loads the skin's common
 * configuration into the controller and language table, and sets the framework's default font
 * faces. The archive choice falls back in order: a resources.zip beside the launcher, opened
 * through a copy in the update folder and accepted only if its essential files read and parse;
 * then the loose skin files on disk; then the archive inside the executable. Each fallback records
 * a skin problem in the resources, which TraceSkinProblems later hands to the engine's trace.
 * Every function works only on the resources and controller passed in and keeps no state of its
 * own.
 */
#include "app/main/launcher_resources.h"

#include <windows.h>

#include <memory>
#include <string>

#include "app/config/command_line_overrides.h"
#include "app/config/common_config.h"
#include "app/config/save_files.h"
#include "app/controller/engine_client.h"
#include "app/controller/launcher_controller.h"
#include "app/util/file_util.h"
#include "app/util/fonts.h"
#include "base/util/status.h"
#include "base/util/text_convert.h"
#include "ui/skin/global_resources.h"
#include "ui/skin/language_table.h"
#include "ui/skin/markup_document.h"
#include "ui/skin/skin_archive.h"

namespace {

// The skin files without which no window can be made, under the skin's
// folder: in the archive with "/", on disk with "\".
const wchar_t* const kEssentialSkinFiles[] = {L"global.xml", L"main/skin.xml"};
const wchar_t kSkinFolder[] = L"resources/themes/default/";

// Whether the essential files read and parse; `problem` says which did not
// and why.
bool ArchiveMakesASkin(const ui::ArchiveHandle* archive, std::wstring* problem) {
  // Each entry is the folder plus a file name, e.g. "resources/themes/default/main/skin.xml"; the
  // first failing file ends the check, so `problem` names only that file.
  for (const wchar_t* file : kEssentialSkinFiles) {
    const std::wstring entry = std::wstring(kSkinFolder) + file;
    std::string bytes;
    const base::Status read = ui::SkinArchive::ReadEntry(archive, entry.c_str(),
                                                         ui::MarkupDocument::kMaxFileBytes, &bytes);
    ui::MarkupDocument document;
    const uint32_t code = static_cast<uint32_t>(read.code());  // 0 when read
    // Codes are tested from specific to general: not found, then bad argument (the read is capped
    // at kMaxFileBytes, so this reports the size), then any other failure with the archive's code
    // text; only a successful read reaches parsing.
    if (code == ui::kArchiveNotFound) {
      *problem = entry + L" is missing";
    } else if (code == ui::kArchiveBadArgument) {
      *problem = entry + L" is larger than allowed";
    } else if (!read.ok()) {
      *problem = entry + L" is damaged (" + ui::SkinArchive::CodeText(code) + L")";
    } else if (const base::Status parsed = document.LoadUtf8(bytes.data(), bytes.size());
               !parsed.ok() || !document.GetRoot().IsValid()) {
      *problem = entry + L" does not parse: " + base::Utf8ToWide(parsed.message());
    } else {
      // The only branch that goes on to the next file; every other branch falls through to return
      // false.
      continue;
    }
    return false;
  }
  return true;
}

bool LooseFilesMakeASkin(const std::wstring& working_folder, std::wstring* problem) {
  for (const wchar_t* file : kEssentialSkinFiles) {
    // kSkinFolder and "main/skin.xml" use '/', so the loop below turns every slash into a
    // backslash for the on-disk path.
    std::wstring path = NormalizePathW(working_folder, true) + kSkinFolder + file;
    for (wchar_t& c : path) {
      if (c == L'/') c = L'\\';
    }
    ui::MarkupDocument document;
    const base::Status loaded = document.LoadFile(path, L"");
    if (!loaded.ok() || !document.GetRoot().IsValid()) {
      *problem = path + L": " + base::Utf8ToWide(loaded.message());
      return false;
    }
  }
  return true;
}

// The opened archive, or null with the reason it was refused in `problem`.
std::unique_ptr<ui::ArchiveHandle> ArchiveOrProblem(
    base::StatusOr<std::unique_ptr<ui::ArchiveHandle>> opened, std::wstring* problem) {
  // On success the handle is moved out of the StatusOr; on failure `problem` gets the status
  // message and the caller sees null.
  if (opened.ok()) return std::move(opened).value();
  *problem = base::Utf8ToWide(opened.status().message());
  return nullptr;
}

// The archive the executable carries; null when it cannot be opened.
std::unique_ptr<ui::ArchiveHandle> OpenEmbeddedArchive(std::wstring* problem) {
  // Each step runs only if the one before succeeded, so any failure ends with null data or zero
  // size and the same message.
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(129), L"RESOURCES");
  HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  const DWORD size = found ? SizeofResource(nullptr, found) : 0;
  if (!data || !size) {
    *problem = L"the executable carries no skin";
    return nullptr;
  }
  return ArchiveOrProblem(ui::SkinArchive::Open(data, size, ui::kArchiveSourceMemory, ""), problem);
}

}  // namespace

void LoadSkinArchive(ui::GlobalResources& resources, const std::wstring& working_folder,
                     const std::wstring& update_folder) {
  const std::wstring replacement = NormalizePathW(working_folder, true) + L"resources.zip";
  // Only a resources.zip that opens for reading starts the copy path; otherwise control goes
  // straight to the embedded archive below.
  if (FileOpensForReading(replacement)) {
    resources.CloseSkinArchive();
    // The copy is read while the archive is open, so the original stays free
    // for the updater. The folder may not exist yet on a first run.
    CreateDirectoriesW(update_folder);
    const std::wstring copy = NormalizePathW(update_folder, true) + L"tmp_resources.zip";
    // If the copy fails, no problem is recorded and the embedded archive is used.
    if (CopyFileW(replacement.c_str(), copy.c_str(), FALSE)) {
      resources.CloseSkinArchive();
      std::wstring problem;
      std::unique_ptr<ui::ArchiveHandle> archive = ArchiveOrProblem(
          ui::SkinArchive::Open(copy.c_str(), 0, ui::kArchiveSourceName, ""), &problem);
      // Both refusals, failing to open and failing the essential-file check, leave their reason in
      // the same `problem`.
      if (archive && ArchiveMakesASkin(archive.get(), &problem)) {
        resources.SetArchive(std::move(archive));
        return;
      }
      archive.reset();
      // A refused archive leaves the loose files beside the launcher where
      // they are whole; otherwise the launcher's own skin, so that the
      // player always gets a window.
      std::wstring loose_problem;
      // On this path the function returns with the archive closed and none set.
      if (LooseFilesMakeASkin(working_folder, &loose_problem)) {
        resources.AddSkinProblem(L"resources.zip refused (" + problem + L"); the loose files are used");
        return;
      }
      resources.AddSkinProblem(L"resources.zip refused (" + problem + L"), loose files incomplete (" +
                               loose_problem + L"); the launcher's own skin is used");
    }
  }
  // Reached when there is no readable resources.zip, when its copy fails, or when both the zip and
  // the loose files were refused.
  resources.CloseSkinArchive();
  std::wstring problem;
  auto embedded = OpenEmbeddedArchive(&problem);
  if (!embedded) {
    resources.AddSkinProblem(L"The launcher's own skin cannot be opened: " + problem);
    return;
  }
  resources.SetArchive(std::move(embedded));
}

void TraceSkinProblems(ui::GlobalResources& resources, EngineClient* engine) {
  // Each line is converted to UTF-8, prefixed with "skin: " and ended with a newline; without an
  // engine nothing is traced.
  for (const std::wstring& line : resources.TakeSkinProblems()) {
    if (engine) engine->AppendTrace("skin: " + base::WideToUtf8(line) + "\n");
  }
}

bool LoadCommonConfig(ui::GlobalResources& resources, LauncherController* controller) {
  std::string text;
  // The channel's file is tried first and the common file only when that read fails; both reads
  // are capped at kMaxCommonConfigBytes.
  if (!resources.ReadTextFile(kChannelCommonConfigFile, &text, kMaxCommonConfigBytes) &&
      !resources.ReadTextFile(kCommonConfigFile, &text, kMaxCommonConfigBytes)) {
    return false;
  }
  CommonConfig config;
  // Parsing uses the language code of the settings in force; a parse failure returns before any
  // override is set, so nothing changes.
  if (!ParseCommonConfig(text, controller->SettingsInForce().languageCode.Get(), &config))
    return false;
  // Overrides are applied before the titles and links are moved into the controller, so on success
  // both are updated.
  for (const auto& pair : config.overrides) {
    ui::LanguageTable::Instance().SetOverride(pair.first, pair.second);
  }
  controller->TakeSkinConfiguration(std::move(config.titles), std::move(config.links),
                                    std::move(config.jumpLinks));
  return true;
}

void SetDefaultFontFaces(ui::GlobalResources& resources) {
  // Regular and italic share kFontFaceNames[2]; bold uses kFontFaceNames[3].
  resources.SetDefaultFace(ui::kButtonRegularFace, kFontFaceNames[2]);
  resources.SetDefaultFace(ui::kButtonBoldFace, kFontFaceNames[3]);
  resources.SetDefaultFace(ui::kButtonItalicFace, kFontFaceNames[2]);
}

bool InstallFonts(ui::GlobalResources& resources) {
  // If the font files fail to install, no face or anti-alias setting changes.
  if (!InstallFontFiles()) return false;
  resources.SetDefaultFace(ui::kSystemRegularFace, kFontFaceNames[2]);
  resources.SetDefaultFace(ui::kSystemBoldFace, kFontFaceNames[3]);
  resources.SetDefaultFace(ui::kSystemItalicFace, kFontFaceNames[2]);
  SetDefaultFontFaces(resources);
  // The argument's text is copied to a local so that a pointer to it can be passed, and only when
  // the argument was set; otherwise null is passed.
  const CommandLineOverrides::Text& argument = CommandLineOverrides::Get().textAntiAlias;
  const std::wstring value = argument.value;
  resources.SetTextAntiAlias(TextAntiAliasFromArgument(argument.set ? &value : nullptr));
  return true;
}
