/*
 * Writes, reads, checks and deletes JSON resume records beside a data file. SaveResumeInfo builds
 * the md5 and infoList object and hands its text to ReplaceFileText. That function writes a
 * ".writing" sibling and moves it over the record, or writes in place when `first` is set.
 * LoadResumeInfo reads through ReadRecord, then checks the digest, each piece's integers, unique
 * indexes, bounds, overlaps and the partial file's length against the bytes claimed.
 * ResumeInfoMatches checks only the digest, and DeleteResumeInfo removes the record and any
 * leftover sibling.
 */
#include "update/download/resume_info.h"

#include <windows.h>

#include <json/json.h>

#include <algorithm>
#include <set>

#include "app/util/file_util.h"
#include "app/util/json_util.h"

namespace {

// Wide, as the paths they are added to: no conversion per record.
const wchar_t kRecordSuffix[] = L".cfg";
// The new record is written here first, then moved over the record.
const wchar_t kWritingSuffix[] = L".writing";

bool WriteAll(HANDLE file, const std::string& text) {
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    DWORD written = 0;
    // A success that wrote 0 bytes would loop forever, so it counts as failure; partial writes
    // advance and retry.
    if (!WriteFile(file, data, static_cast<DWORD>(left), &written, nullptr) || written == 0) {
      return false;
    }
    data += written;
    left -= written;
  }
  return true;
}

// No flush to disk here: an old record is still a true one (it claims less),
// so only the move's atomicity matters.
bool ReplaceFileText(const base::FilePath& path, const std::string& text, bool in_place) {
  if (in_place) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = WriteAll(file, text);
    // CloseHandle comes first so the handle is closed even when the write failed.
    return CloseHandle(file) && ok;
  }
  // For "x.bin" the record is "x.bin.cfg" and this is "x.bin.cfg.writing".
  const base::FilePath temp = path.AddSuffix(kWritingSuffix);
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = WriteAll(file, text);
  ok = CloseHandle(file) && ok;
  // Only a fully written and closed sibling replaces the record; on any failure it is deleted and
  // the old record stays.
  if (ok) ok = MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  if (!ok) DeleteFileW(temp.c_str());
  return ok;
}

std::string RecordText(const Json::Value& root) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "\t";
  return Json::writeString(builder, root);
}

bool ReadRecord(const base::FilePath& file_path, Json::Value* root) {
  std::string text;
  if (!ReadFileTextW(ResumeRecordPath(file_path), &text)) return false;
  // Text that parses but is not a JSON object counts as no record.
  return ParseJson(text, root, nullptr) && root->isObject();
}

// Length of the file, -1 when it does not exist.
int64_t FileLength(const base::FilePath& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  // A directory at the path is reported as a missing file.
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
  // High 1 and low 0 give 4294967296.
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool ReadInteger(const Json::Value& piece, const char* name, int64_t* value) {
  const Json::Value& member = piece[name];
  // Absent members and non-integers fail here.
  if (!member.isInt64()) return false;
  *value = member.asInt64();
  return true;
}

}  // namespace

base::FilePath ResumeRecordPath(const base::FilePath& file_path) {
  return file_path.AddSuffix(kRecordSuffix);
}

bool SaveResumeInfo(const base::FilePath& file_path, const std::string& md5,
                    const std::vector<PieceInfo>& pieces, bool first) {
  // Folders first, so CreateFileW can create the record.
  CreateParentFolders(file_path);
  Json::Value root(Json::objectValue);
  root["md5"] = md5;
  Json::Value list(Json::arrayValue);
  for (const PieceInfo& piece : pieces) {
    Json::Value item(Json::objectValue);
    item["index"] = piece.index;
    item["begin"] = static_cast<Json::Int64>(piece.begin);
    item["end"] = static_cast<Json::Int64>(piece.end);
    list.append(item);
  }
  root["infoList"] = list;
  return ReplaceFileText(ResumeRecordPath(file_path), RecordText(root), first);
}

bool LoadResumeInfo(const base::FilePath& file_path, const std::string& md5, int64_t size,
                    std::vector<PieceInfo>* pieces) {
  // Cleared first, so every false return leaves `pieces` empty.
  pieces->clear();
  Json::Value root;
  if (!ReadRecord(file_path, &root)) return false;
  const Json::Value& digest = root["md5"];
  const Json::Value& list = root["infoList"];
  if (!digest.isString() || digest.asString() != md5 || !list.isArray()) return false;

  std::vector<PieceInfo> found;
  std::set<int32_t> indexes;
  for (const Json::Value& item : list) {
    if (!item.isObject()) return false;
    int64_t index = 0, begin = 0, end = 0;
    if (!ReadInteger(item, "index", &index) || !ReadInteger(item, "begin", &begin) ||
        !ReadInteger(item, "end", &end) || index < 0 || index > INT32_MAX) {
      return false;
    }
    // Indexes are checked for duplicates even on finished pieces.
    if (!indexes.insert(static_cast<int32_t>(index)).second) return false;
    // A finished piece skips the bounds check, so its values may lie outside the file.
    if (end < begin) continue;  // finished
    // With size 100, begin runs 0..99 and end at most 99.
    if (begin < 0 || end >= size) return false;
    found.push_back(PieceInfo{static_cast<int32_t>(index), begin, end});
  }
  // Only finished pieces: false, and the file may be whole.
  if (found.empty()) return false;

  // No two pieces overlap; then find the highest byte the record claims to
  // be written: the top of the file down to the first byte no piece covers.
  std::vector<PieceInfo> sorted = found;
  std::sort(sorted.begin(), sorted.end(),
            [](const PieceInfo& a, const PieceInfo& b) { return a.begin < b.begin; });
  for (size_t i = 1; i < sorted.size(); ++i) {
    // Ends are inclusive, so [0,49] and [49,99] overlap at byte 49.
    if (sorted[i].begin <= sorted[i - 1].end) return false;
  }
  // Size 100 with pieces [60,99] and [20,59]: top goes 99, 59, 19, so bytes 0..19 are claimed and
  // the file needs at least 20 bytes.
  int64_t top = size - 1;
  for (auto it = sorted.rbegin(); it != sorted.rend() && top >= 0; ++it) {
    if (it->end == top) top = it->begin - 1;
  }
  int64_t length = FileLength(file_path);
  if (length > size) return false;
  // top below 0 means nothing is claimed, so any length passes, even -1 for a missing file.
  if (top >= 0 && length < top + 1) return false;

  *pieces = std::move(found);
  return true;
}

bool ResumeInfoMatches(const base::FilePath& file_path, const std::string& md5) {
  Json::Value root;
  if (!ReadRecord(file_path, &root)) return false;
  const Json::Value& digest = root["md5"];
  return digest.isString() && digest.asString() == md5;
}

void DeleteResumeInfo(const base::FilePath& file_path) {
  const base::FilePath record = ResumeRecordPath(file_path);
  // Results are ignored, so a missing record is no error.
  DeleteFileW(record.c_str());
  // A record write that a kill cut short before its move.
  DeleteFileW(record.AddSuffix(kWritingSuffix).c_str());
}
