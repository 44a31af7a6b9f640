/*
 * Reads a zip archive through the unzip library, whose I/O callbacks go to a Source that reads a
 * caller's file handle, a file opened by name, or a memory block. Opening attaches the Source,
 * opens the reader on it, then walks the directory once into a Directory table of positions,
 * stored names and sizes, refusing archives over the entry and byte limits. Find scans that table
 * by name, Get reads one entry's central and local headers into an ArchiveEntry (the last index is
 * cached), and Extract inflates an entry into caller buffers across calls. At most one entry is
 * open in the reader, tracked by open_entry_, and calls that move the reader close it first. The
 * static wrappers check the handle and turn result codes into base::Status.
 */
#include "ui/skin/skin_archive.h"

#include <minizip/unzip.h>

#include <cstring>

#include "base/util/text_convert.h"

namespace ui {

namespace {

// Longest name the unzip library will locate.
constexpr size_t kMaxLookupBytes = 255;
// Room for a stored entry name and its NUL; Directory::Read and Get keep at most 1023 bytes of a
// name.
constexpr int kNameBufferBytes = 1024;

// reader_ is kept as void* in the header; this restores the library's type.
unzFile Reader(void* reader) { return static_cast<unzFile>(reader); }

// Folds unzip error codes into ArchiveResult values; any code not listed, such as a CRC failure,
// counts as damage.
uint32_t MapUnzipError(int error) {
  switch (error) {
    case UNZ_OK:
      return kArchiveOk;
    case UNZ_ERRNO:
      return kArchiveReadFailed;
    case UNZ_BADZIPFILE:
      return kArchiveBadHeader;
    case UNZ_PARAMERROR:
      return kArchiveBadArgument;
    default:
      return kArchiveDamaged;
  }
}

// ASCII-only folding: bytes outside A-Z, including every byte of a multi-byte UTF-8 sequence,
// compare exactly.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// FILETIME counts 100 ns ticks from 1601; the constant moves Unix seconds from 1970 onto that
// epoch. Example: t = 0 gives 11644473600 * 10^7 = 116444736000000000 ticks, split into low and
// high 32-bit halves.
FILETIME UnixTimeToFileTime(int32_t t) {
  const uint64_t ticks = (static_cast<int64_t>(t) + 11644473600LL) * 10000000ULL;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(ticks);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return ft;
}

// The DOS value holds the date in its high 16 bits and the time in the low 16, in local time, so
// it is converted to UTC; a value Windows rejects yields a zero FILETIME.
FILETIME DosTimeToFileTime(uint32_t dos) {
  FILETIME local{}, utc{};
  if (!DosDateTimeToFileTime(static_cast<WORD>(dos >> 16), static_cast<WORD>(dos & 0xFFFF),
                             &local) ||
      !LocalFileTimeToFileTime(&local, &utc)) {
    return FILETIME{};
  }
  return utc;
}

// Extended timestamp block ("UT"): flags, then the times the flags name,
// each a signed 32-bit Unix time. Reads only inside the block.
void ApplyExtendedTimes(const unsigned char* extra, size_t size, ArchiveEntry* entry) {
  size_t pos = 0;
  // Each extra block is a two-byte id and a two-byte little-endian length, then that many bytes;
  // the walk stops at the first block that runs past `size`.
  while (pos + 4 <= size) {
    const size_t block = extra[pos + 2] | (extra[pos + 3] << 8);
    const size_t data = pos + 4;
    if (data + block > size) return;
    // Only the first UT block is used. Example: length 5, flags 1 puts the time at data+1 into the
    // modification time; flags 3 with length 5 stops before the access time, keeping what was
    // already set.
    if (extra[pos] == 'U' && extra[pos + 1] == 'T' && block >= 1) {
      const unsigned char flags = extra[data];
      size_t at = data + 1;
      const size_t end = data + block;
      FILETIME* targets[] = {&entry->modification_time, &entry->access_time,
                             &entry->creation_time};
      for (int bit = 0; bit < 3; ++bit) {
        if (!(flags & (1 << bit))) continue;
        if (at + 4 > end) return;
        int32_t t;
        std::memcpy(&t, extra + at, 4);
        *targets[bit] = UnixTimeToFileTime(t);
        at += 4;
      }
      return;
    }
    pos = data + block;
  }
}

// The host system is the high byte of version_made_by. For the four hosts listed, the low external
// bits are already Windows attribute bits and are masked; for any other host the high half is
// read: 0x40000000 adds the directory bit, a clear 0x00800000 adds read-only, and archive is
// always set.
uint32_t WindowsAttributes(uint64_t version_made_by, uint64_t external) {
  const unsigned host = static_cast<unsigned>((version_made_by >> 8) & 0xFF);
  if (host == 0 || host == 7 || host == 11 || host == 14) {
    return static_cast<uint32_t>(external & 0x37);  // read-only, hidden, system, dir, archive
  }
  uint32_t attributes = FILE_ATTRIBUTE_ARCHIVE;
  if (external & 0x40000000) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (!(external & 0x00800000)) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

}  // namespace

// --- Sources: file handle, file name, memory block ---------------------------

struct SkinArchive::Source {
  // The unzip library reads a directory record a few bytes per call: file
  // reads go through a block buffer so that each call is not a system call.
  static constexpr size_t kBlockBytes = 64 * 1024;

  // One of ArchiveSource; Attach switches on it.
  int32_t kind = 0;
  HANDLE file = INVALID_HANDLE_VALUE;
  // Set only for a file opened by name; a caller's handle is left open.
  bool owns_file = false;
  uint64_t offset = 0;  // file position at opening; positions are relative to it
  const unsigned char* memory = nullptr;
  uint64_t size = 0;      // bytes from `offset` to the end
  uint64_t position = 0;  // where the next read starts
  // Cached bytes of the source starting at block_start; its size is what the last fill read, less
  // than kBlockBytes near the end.
  std::vector<unsigned char> block;
  uint64_t block_start = 0;
  // Set by a failed positioning or read; Error reports it to the unzip library.
  bool failed = false;

  uint32_t Attach(const void* source, uint32_t length);

  ~Source() {
    if (owns_file && file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }

  // Reads `count` bytes of the file at `at` (relative); the count read.
  size_t ReadFileAt(uint64_t at, void* buffer, size_t count) {
    // Every read positions the handle first, so whatever position a caller's handle had before
    // does not matter.
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset + at);
    if (!SetFilePointerEx(file, to, nullptr, FILE_BEGIN)) {
      failed = true;
      return 0;
    }
    DWORD read = 0;
    if (!ReadFile(file, buffer, static_cast<DWORD>(count), &read, nullptr)) {
      failed = true;
      return 0;
    }
    return read;
  }

  // Serves bytes from the block while position is inside it, else refills the block at position.
  // Example: block holds 0..65535, position 65530, count 10: six bytes come from the block, then a
  // refill at 65536 gives the other four. Stops at size or when a fill reads nothing.
  size_t ReadBuffered(unsigned char* out, size_t count) {
    size_t done = 0;
    while (done < count && position < size) {
      if (position >= block_start && position < block_start + block.size()) {
        const size_t at = static_cast<size_t>(position - block_start);
        size_t n = block.size() - at;
        if (n > count - done) n = count - done;
        std::memcpy(out + done, block.data() + at, n);
        done += n;
        position += n;
        continue;
      }
      // Large reads (entry data) skip the block.
      if (count - done >= kBlockBytes) {
        const size_t n = ReadFileAt(position, out + done, count - done);
        done += n;
        position += n;
        // A direct read ends the call even if short; the library sees the count delivered.
        break;
      }
      block.resize(kBlockBytes);
      block_start = position;
      const size_t n = ReadFileAt(position, block.data(), kBlockBytes);
      block.resize(n);
      if (n == 0) break;
    }
    return done;
  }

  // The stream handed to the library is the Source itself, so each callback reaches it through
  // opaque.
  static voidpf ZCALLBACK Open(voidpf opaque, const void*, int) { return opaque; }

  static uLong ZCALLBACK Read(voidpf opaque, voidpf, void* buffer, uLong size) {
    Source* s = static_cast<Source*>(opaque);
    // Memory sources copy straight from the block, capped at the bytes left before size.
    if (s->memory) {
      const uint64_t left = s->position < s->size ? s->size - s->position : 0;
      const uLong n = static_cast<uLong>(left < size ? left : size);
      std::memcpy(buffer, s->memory + s->position, n);
      s->position += n;
      return n;
    }
    return static_cast<uLong>(s->ReadBuffered(static_cast<unsigned char*>(buffer), size));
  }

  // Writes store nothing: the archive is only read.
  static uLong ZCALLBACK Write(voidpf, voidpf, const void*, uLong) { return 0; }

  static ZPOS64_T ZCALLBACK Tell(voidpf opaque, voidpf) {
    return static_cast<Source*>(opaque)->position;
  }

  // Positions are relative to Source::offset and stay within 0..size; a target past the end, or
  // one whose addition wrapped, is refused with -1 and the position kept.
  static long ZCALLBACK Seek(voidpf opaque, voidpf, ZPOS64_T offset, int origin) {
    Source* s = static_cast<Source*>(opaque);
    uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = s->position;
    if (origin == ZLIB_FILEFUNC_SEEK_END) base = s->size;
    const uint64_t target = base + offset;
    if (target < base || target > s->size) return -1;
    s->position = target;
    return 0;
  }

  static int ZCALLBACK Close(voidpf, voidpf) { return 0; }

  static int ZCALLBACK Error(voidpf opaque, voidpf) {
    return static_cast<Source*>(opaque)->failed ? 1 : 0;
  }
};

// Positions and names of the entries, read once when the archive opens.
struct SkinArchive::Directory {
  // position lets MoveTo jump back to an entry without walking the directory again.
  struct Item {
    unz64_file_pos position;
    std::string name;  // UTF-8 as stored
    uint64_t uncompressed_size;
  };
  std::vector<Item> items;

  uint32_t Read(unzFile reader, std::wstring* why);
};

ArchiveHandle::~ArchiveHandle() = default;

// The open entry and the reader are closed in the body, before the members go, because the
// reader's callbacks take Source as their opaque pointer.
SkinArchive::~SkinArchive() {
  if (reader_) {
    CloseOpenEntry();
    unzClose(Reader(reader_));
  }
}

// The longest text, "code 0xFFFFFFFF", is 15 characters, inside the 24-wide buffer.
std::wstring SkinArchive::CodeText(uint32_t result) {
  wchar_t text[24];
  swprintf(text, 24, L"code 0x%X", result);
  return text;
}

// The status for a result code; its message is the code as CodeText writes it.
base::Status SkinArchive::Result(uint32_t result) {
  if (result == kArchiveOk) return base::Status::Ok();
  return base::Status(static_cast<int>(result), base::WideToUtf8(CodeText(result)));
}

base::StatusOr<std::unique_ptr<ArchiveHandle>> SkinArchive::Open(const void* source,
                                                                 uint32_t length, int32_t kind,
                                                                 const char* password) {
  // The constructor is private, so archives are built only here; the password is copied, and null
  // means none.
  std::unique_ptr<SkinArchive> archive(new SkinArchive());
  if (password) archive->password_.reset(new std::string(password));
  std::wstring why;
  const uint32_t result = archive->OpenSource(source, length, kind, &why);
  if (result != kArchiveOk) {
    // The Directory's own reason wins; otherwise the text comes from the code.
    const std::wstring problem = !why.empty() ? why
                                 : result == kArchiveCannotOpen
                                     ? L"cannot be opened"
                                     : L"cannot be read (" + CodeText(result) + L")";
    return base::Status(static_cast<int>(result), base::WideToUtf8(problem));
  }
  std::unique_ptr<ArchiveHandle> handle(new ArchiveHandle());
  handle->archive = std::move(archive);
  return handle;
}

// Takes the source the archive is read from: a handle read from its
// position, a file opened by name or a block of memory.
uint32_t SkinArchive::Source::Attach(const void* source, uint32_t length) {
  // For a handle, its current position becomes offset, so the archive is read as if it began
  // there; the handle stays the caller's.
  switch (kind) {
    case kArchiveSourceHandle: {
      HANDLE handle = const_cast<HANDLE>(source);
      LARGE_INTEGER zero{}, now{};
      if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
          !SetFilePointerEx(handle, zero, &now, FILE_CURRENT)) {
        return kArchiveCannotSeek;
      }
      file = handle;
      offset = static_cast<uint64_t>(now.QuadPart);
      break;
    }
    case kArchiveSourceName: {
      if (!source) return kArchiveCannotOpen;
      file = CreateFileW(static_cast<const wchar_t*>(source), GENERIC_READ, FILE_SHARE_READ,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE) return kArchiveCannotOpen;
      owns_file = true;
      break;
    }
    case kArchiveSourceMemory:
      if (!source) return kArchiveBadArgument;
      memory = static_cast<const unsigned char*>(source);
      size = length;
      break;
    default:
      return kArchiveBadArgument;
  }
  // File sources take size as the bytes after offset; a handle at or past the end gives size 0.
  if (!memory) {
    LARGE_INTEGER file_size{};
    if (!GetFileSizeEx(file, &file_size)) return kArchiveCannotOpen;
    const uint64_t total = static_cast<uint64_t>(file_size.QuadPart);
    size = total > offset ? total - offset : 0;
  }
  return kArchiveOk;
}

// Walks the directory once: every record must read, and the count is what
// is really there, not what the end record claims.
uint32_t SkinArchive::Directory::Read(unzFile reader, std::wstring* why) {
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(reader, &global) != UNZ_OK) return kArchiveCannotOpen;
  // An archive with no entries opens with an empty table.
  if (global.number_entry == 0) return kArchiveOk;
  // The end record's claimed count is checked before the walk, and the walked count again inside
  // it, since the claim can differ from what is there.
  if (global.number_entry > kMaxEntries) {
    *why = L"claims " + std::to_wstring(global.number_entry) + L" entries, more than the " +
           std::to_wstring(kMaxEntries) + L" allowed";
    return kArchiveCannotOpen;
  }
  uint64_t total_bytes = 0;
  int err = unzGoToFirstFile(reader);
  char name[kNameBufferBytes];
  while (err == UNZ_OK) {
    Directory::Item item{};
    unz_file_info64 info{};
    if (unzGetFilePos64(reader, &item.position) != UNZ_OK ||
        unzGetCurrentFileInfo64(reader, &info, name, sizeof(name), nullptr, 0, nullptr, 0) !=
            UNZ_OK) {
      *why = L"directory record " + std::to_wstring(items.size()) + L" is damaged";
      return kArchiveCannotOpen;
    }
    // A name longer than the buffer is cut to 1023 bytes.
    const size_t stored = info.size_filename < sizeof(name) ? info.size_filename : sizeof(name) - 1;
    item.name.assign(name, stored);
    item.uncompressed_size = info.uncompressed_size;
    // Sizes may lie about the data but not beyond what one read takes: an
    // entry never inflates past its recorded size.
    total_bytes += info.uncompressed_size;
    items.push_back(std::move(item));
    if (items.size() > static_cast<size_t>(kMaxEntries)) {
      *why = L"more than " + std::to_wstring(kMaxEntries) + L" entries";
      return kArchiveCannotOpen;
    }
    // Example: 300 entries of 1 MiB each pass 256 MiB at the 257th, and the open fails there.
    if (total_bytes > kMaxTotalBytes) {
      *why = L"entries of more than " + std::to_wstring(kMaxTotalBytes >> 20) +
             L" MiB in all when unpacked";
      return kArchiveCannotOpen;
    }
    err = unzGoToNextFile(reader);
  }
  // Any end other than the list's end means a record after the last good one could not be reached.
  if (err != UNZ_END_OF_LIST_OF_FILE) {
    *why = L"directory record " + std::to_wstring(items.size()) + L" is damaged";
    return kArchiveCannotOpen;
  }
  return kArchiveOk;
}

uint32_t SkinArchive::OpenSource(const void* source, uint32_t length, int32_t kind,
                                 std::wstring* why) {
  // reader_ marks an open archive; a second open of the same object is refused.
  if (reader_) return kArchiveAlreadyOpen;
  std::unique_ptr<Source> s(new Source());
  s->kind = kind;
  const uint32_t attached = s->Attach(source, length);
  if (attached != kArchiveOk) return attached;
  // opaque carries the Source into every callback; Open ignores the path since it returns opaque
  // as the stream.
  zlib_filefunc64_def functions{};
  functions.zopen64_file = &Source::Open;
  functions.zread_file = &Source::Read;
  functions.zwrite_file = &Source::Write;
  functions.ztell64_file = &Source::Tell;
  functions.zseek64_file = &Source::Seek;
  functions.zclose_file = &Source::Close;
  functions.zerror_file = &Source::Error;
  functions.opaque = s.get();
  unzFile reader = unzOpen2_64(s.get(), &functions);
  if (!reader) {
    *why = L"not a zip archive, or its directory cannot be read";
    return kArchiveCannotOpen;
  }
  // Kept before the directory is read, so a directory failure still leaves reader and source for
  // the destructor to close.
  reader_ = reader;
  source_ = std::move(s);

  directory_.reset(new Directory());
  return directory_->Read(reader, why);
}

int32_t SkinArchive::EntryCount() const {
  return directory_ ? static_cast<int32_t>(directory_->items.size()) : 0;
}

// Each static entry point goes through this: handle, archive and reader must all exist, and the
// handle must be of reader kind.
uint32_t SkinArchive::Check(const ArchiveHandle* handle, SkinArchive** archive) {
  if (!handle || !handle->archive || !handle->archive->reader_) return kArchiveBadArgument;
  if (handle->kind != ArchiveHandle::kKindReader) return kArchiveNotForReading;
  *archive = handle->archive.get();
  return kArchiveOk;
}

// The reader holds at most one entry open; open_entry_ of -1 means none.
void SkinArchive::CloseOpenEntry() {
  if (open_entry_ >= 0) {
    unzCloseCurrentFile(Reader(reader_));
    open_entry_ = -1;
  }
}

// The caller must have checked index against EntryCount.
uint32_t SkinArchive::MoveTo(int32_t index) {
  unz64_file_pos position = directory_->items[static_cast<size_t>(index)].position;
  return unzGoToFilePos64(Reader(reader_), &position) == UNZ_OK ? kArchiveOk
                                                                 : kArchiveReadFailed;
}

// Repeats until a pass changes nothing, since stripping one part can expose another. Example:
// "C:\skin\..\x.xml" loses "C:", then the leading separator, then everything through "\..\",
// leaving "x.xml"; all text before a climb goes with it.
std::wstring SkinArchive::MakeRelativeName(std::wstring name) {
  static const wchar_t* const kClimbs[] = {L"\\..\\", L"\\../", L"/../", L"/..\\"};
  for (bool changed = true; changed;) {
    changed = false;
    if (name.size() >= 2 && name[1] == L':') {
      name.erase(0, 2);
      changed = true;
    }
    if (!name.empty() && (name[0] == L'\\' || name[0] == L'/')) {
      name.erase(0, 1);
      changed = true;
    }
    for (const wchar_t* climb : kClimbs) {
      const size_t at = name.find(climb);
      if (at != std::wstring::npos) {
        name.erase(0, at + 4);
        changed = true;
        break;
      }
    }
    // A name that starts by climbing would leave the skin's folder.
    if (name.size() >= 3 && name[0] == L'.' && name[1] == L'.' &&
        (name[2] == L'/' || name[2] == L'\\')) {
      name.erase(0, 3);
      changed = true;
    }
  }
  // A bare ".." has no separator for the passes above to match.
  if (name == L"..") name.clear();
  return name;
}

uint32_t SkinArchive::Get(int32_t index, ArchiveEntry* entry) {
  // Index -1 is allowed and reports the entry count in the index field.
  if (index < -1 || index >= EntryCount()) return kArchiveBadArgument;
  // Get moves the reader, so an entry being extracted is closed and a later Extract starts it
  // again from its first byte.
  CloseOpenEntry();
  if (index == -1) {
    *entry = ArchiveEntry();
    entry->index = EntryCount();
    return kArchiveOk;
  }
  // Only the last index read is cached.
  if (index == cached_index_) {
    *entry = cached_entry_;
    return kArchiveOk;
  }
  unzFile reader = Reader(reader_);
  if (uint32_t moved = MoveTo(index)) return moved;
  unz_file_info64 info{};
  char name[kNameBufferBytes];
  if (int err = unzGetCurrentFileInfo64(reader, &info, name, sizeof(name), nullptr, 0, nullptr, 0)) {
    return MapUnzipError(err);
  }
  // The local header: opened raw, so nothing is decrypted or inflated.
  if (int err = unzOpenCurrentFile2(reader, nullptr, nullptr, 1)) {
    return err == UNZ_BADZIPFILE ? kArchiveBadHeader : kArchiveReadFailed;
  }
  // The local extra field length is a 16-bit value, so 65536 bytes hold any.
  std::vector<unsigned char> extra(65536);
  const int extra_size = unzGetLocalExtrafield(reader, extra.data(), static_cast<unsigned>(extra.size()));
  // Closed at once: the raw open only reached the local header.
  unzCloseCurrentFile(reader);
  if (extra_size < 0) return kArchiveReadFailed;

  ArchiveEntry record;
  record.index = index;
  const size_t stored = info.size_filename < sizeof(name) ? info.size_filename : sizeof(name) - 1;
  // The stored UTF-8 name is made relative before it is reported, then cut to 259 characters plus
  // NUL.
  const std::wstring relative = MakeRelativeName(base::Utf8ToWide(std::string_view(name, stored)));
  wcsncpy(record.name, relative.c_str(), 259);
  record.name[259] = 0;
  record.attributes = WindowsAttributes(info.version, info.external_fa);
  // The DOS time fills all three times; a UT block then replaces those it carries.
  const FILETIME dos = DosTimeToFileTime(static_cast<uint32_t>(info.dosDate));
  record.access_time = record.creation_time = record.modification_time = dos;
  ApplyExtendedTimes(extra.data(), static_cast<size_t>(extra_size), &record);
  record.compressed_size = static_cast<int32_t>(info.compressed_size);
  record.uncompressed_size = static_cast<int32_t>(info.uncompressed_size);

  cached_entry_ = record;
  cached_index_ = index;
  *entry = record;
  return kArchiveOk;
}

// Lookup compares stored names, not the relative names Get reports. Null, empty or over-255-byte
// names never match; with repeated names the first match wins.
uint32_t SkinArchive::Find(const wchar_t* name, int32_t* index, ArchiveEntry* entry) {
  const std::string wanted = name ? base::WideToUtf8(name) : std::string();
  int32_t found = -1;
  if (!wanted.empty() && wanted.size() <= kMaxLookupBytes) {
    const auto& items = directory_->items;
    for (size_t i = 0; i < items.size(); ++i) {
      if (EqualsIgnoringAsciiCase(items[i].name, wanted)) {
        found = static_cast<int32_t>(i);
        break;
      }
    }
  }
  if (found < 0) {
    if (index) *index = -1;
    if (entry) {
      *entry = ArchiveEntry();
      entry->index = -1;
    }
    return kArchiveNotFound;
  }
  // Only a found name closes the open entry; a miss leaves extraction where it was.
  CloseOpenEntry();
  if (index) *index = found;
  return entry ? Get(found, entry) : kArchiveOk;
}

uint32_t SkinArchive::Extract(int32_t index, void* buffer, uint32_t length, ArchivePiece* piece) {
  *piece = ArchivePiece();
  unzFile reader = Reader(reader_);
  // -1 also marks "no entry open": check before comparing with it.
  if (index < 0 || index >= EntryCount()) return kArchiveBadArgument;
  // The same index as the open entry continues where the last call stopped; any other index closes
  // it and opens this one from the start.
  if (index != open_entry_) {
    CloseOpenEntry();
    if (uint32_t moved = MoveTo(index)) return moved;
    unz_file_info64 info{};
    if (int err = unzGetCurrentFileInfo64(reader, &info, nullptr, 0, nullptr, 0, nullptr, 0)) {
      return MapUnzipError(err);
    }
    // The unzip library decrypts whenever it is given a password: give it
    // one only for an encrypted entry.
    open_entry_encrypted_ = (info.flag & 1) != 0;
    const char* password =
        open_entry_encrypted_ && password_ && !password_->empty() ? password_->c_str() : nullptr;
    if (int err = unzOpenCurrentFilePassword(reader, password)) return MapUnzipError(err);
    open_entry_ = index;
    open_entry_read_ = 0;
  }
  if (!buffer && length > 0) return kArchiveBadArgument;

  uint32_t got = 0;
  // The library may return fewer bytes than asked, so reading goes on until the buffer is full or
  // the entry ends.
  while (got < length) {
    const int n = unzReadCurrentFile(reader, static_cast<char*>(buffer) + got, length - got);
    if (n < 0) {
      CloseOpenEntry();
      return Unreadable();
    }
    if (n == 0) break;
    got += static_cast<uint32_t>(n);
  }
  open_entry_read_ += got;
  piece->bytes = got;
  // A full buffer with data left is a piece; the entry stays open for the next call.
  if (got == length && !unzeof(reader)) {
    if (got > 0) {
      piece->more = true;
      return kArchiveOk;
    }
    CloseOpenEntry();
    return Unreadable();
  }
  // The end: the bytes must be as many as the record says and pass the CRC.
  const uint64_t expected = directory_->items[static_cast<size_t>(index)].uncompressed_size;
  const uint64_t delivered = open_entry_read_;
  // unzCloseCurrentFile reports a CRC mismatch once all data was read.
  const int closed = unzCloseCurrentFile(reader);
  open_entry_ = -1;
  // Example: the record says 100 bytes but the entry ends after 90: unreadable even though the CRC
  // matched.
  if (closed != UNZ_OK || delivered != expected) return Unreadable();
  return kArchiveOk;
}

// The unzip library cannot tell a wrong password from damage: for an
// encrypted entry the password is the likelier cause.
uint32_t SkinArchive::Unreadable() const {
  return open_entry_encrypted_ ? kArchiveBadPassword : kArchiveDamaged;
}

base::Status SkinArchive::FindEntry(const ArchiveHandle* handle, const wchar_t* name,
                                    int32_t* index, ArchiveEntry* entry) {
  SkinArchive* archive = nullptr;
  if (uint32_t bad = Check(handle, &archive)) return Result(bad);
  return Result(archive->Find(name, index, entry));
}

base::Status SkinArchive::GetEntry(const ArchiveHandle* handle, int32_t index,
                                   ArchiveEntry* entry) {
  SkinArchive* archive = nullptr;
  if (uint32_t bad = Check(handle, &archive)) return Result(bad);
  // A null entry is refused here; Find takes null for either output.
  if (!entry) return Result(kArchiveBadArgument);
  return Result(archive->Get(index, entry));
}

base::StatusOr<ArchivePiece> SkinArchive::ExtractEntry(const ArchiveHandle* handle, int32_t index,
                                                       void* buffer, uint32_t length) {
  SkinArchive* archive = nullptr;
  if (uint32_t bad = Check(handle, &archive)) return Result(bad);
  ArchivePiece piece;
  if (uint32_t result = archive->Extract(index, buffer, length, &piece)) return Result(result);
  return piece;
}

base::Status SkinArchive::ReadEntry(const ArchiveHandle* handle, const wchar_t* name,
                                    size_t max_size, std::string* bytes) {
  // Cleared first, so the caller gets no bytes on any failure.
  bytes->clear();
  SkinArchive* archive = nullptr;
  if (uint32_t bad = Check(handle, &archive)) return Result(bad);
  int32_t index = -1;
  if (uint32_t result = archive->Find(name, &index, nullptr)) return Result(result);
  const uint64_t size = archive->directory_->items[static_cast<size_t>(index)].uncompressed_size;
  // The recorded size sizes the buffer; it must fit both max_size and Extract's 32-bit length.
  if (size > max_size || size > 0xFFFFFFFFu) return Result(kArchiveBadArgument);
  bytes->resize(static_cast<size_t>(size));
  ArchivePiece piece;
  // One Extract of exactly the recorded size: an entry that ends early fails its size check, one
  // that runs on reports more.
  uint32_t result = archive->Extract(index, bytes->empty() ? nullptr : &(*bytes)[0],
                                     static_cast<uint32_t>(size), &piece);
  // An entry with more bytes than its record says is damaged, not read whole.
  if (result == kArchiveOk && piece.more) {
    archive->CloseOpenEntry();
    result = kArchiveDamaged;
  }
  if (result != kArchiveOk) bytes->clear();
  return Result(result);
}

}  // namespace ui
