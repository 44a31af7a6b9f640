/*
 * Exercises SkinArchive's static functions on archive handles opened from a file name, a file
 * handle or a memory block. Each failure carries its ArchiveResult code in the status code.
 * Opening checks the end record and the directory limits. FindEntry and GetEntry then describe
 * entries by name or by index, where index -1 asks for the entry count. ExtractEntry hands out an
 * open entry's bytes piece by piece across repeated calls, while ReadEntry reads a whole entry
 * under a size cap. Most archives come from skin_test; one directory is built here field by field
 * to reach the entry and size limits.
 */
#include "ui/skin/skin_archive.h"

#include <gtest/gtest.h>

#include <string>

#include "base/util/status.h"
#include "base/util/text_convert.h"
#include "skin_test_archives.h"
#include "test_support/file_bytes.h"
#include "test_support/temp_folder.h"

namespace {

using ui::ArchiveEntry;
using ui::ArchiveHandle;
using ui::SkinArchive;

// The ArchiveResult a status carries; kArchiveOk for success.
uint32_t Code(const base::Status& status) {
  // Success maps to kArchiveOk whatever code the status holds; any other status has its code taken
  // as the result.
  return status.ok() ? ui::kArchiveOk : static_cast<uint32_t>(status.code());
}
uint32_t Code(const base::StatusOr<ui::ArchivePiece>& piece) { return Code(piece.status()); }

// The archive, or null when it does not open.
std::unique_ptr<ArchiveHandle> Opened(base::StatusOr<std::unique_ptr<ArchiveHandle>> opened) {
  // The failing status is dropped, so callers see only null.
  if (!opened.ok()) return nullptr;
  return std::move(opened).value();
}

std::unique_ptr<ArchiveHandle> OpenMemory(const std::string& bytes) {
  return Opened(SkinArchive::Open(bytes.data(), static_cast<uint32_t>(bytes.size()),
                                  ui::kArchiveSourceMemory, ""));
}

// Reads the named entry with a 1 MiB cap. A failure becomes text such as <result N>, so a test can
// check either outcome with one string comparison.
std::string Extract(const ArchiveHandle* archive, const wchar_t* name) {
  std::string bytes;
  const base::Status read = SkinArchive::ReadEntry(archive, name, 1 << 20, &bytes);
  return read.ok() ? bytes : "<result " + std::to_string(read.code()) + ">";
}

TEST(SkinArchiveTest, OpensFromNameHandleAndMemory) {
  const std::string& zip = skin_test::SkinZipBytes();
  ASSERT_GT(zip.size(), 100u);

  // With the name source, source points to a file name and the length is 0.
  auto opened = SkinArchive::Open(skin_test::kSkinZip, 0, ui::kArchiveSourceName, "");
  ASSERT_TRUE(opened.ok()) << opened.status().ToString();
  auto by_name = std::move(opened).value();
  ASSERT_TRUE(by_name);

  // A handle is read from where it stands: the archive may follow other bytes.
  testing_support::TempFolder folder;
  const std::wstring path = folder.Join(L"prefixed.bin");
  // 333 filler bytes come before the zip. The handle is then moved past them, and the archive must
  // be found from that position, not from the start of the file.
  ASSERT_TRUE(testing_support::WriteFileBytes(path, std::string(333, 'x') + zip));
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  LARGE_INTEGER to{};
  to.QuadPart = 333;
  SetFilePointerEx(file, to, nullptr, FILE_BEGIN);
  auto by_handle = Opened(SkinArchive::Open(file, 0, ui::kArchiveSourceHandle, ""));

  auto in_memory = OpenMemory(zip);
  for (const ArchiveHandle* archive : {by_name.get(), by_handle.get(), in_memory.get()}) {
    ASSERT_TRUE(archive);
    ArchiveEntry entry;
    // Index -1 puts the number of entries into entry.index; the skin zip has 13.
    ASSERT_EQ(ui::kArchiveOk, Code(SkinArchive::GetEntry(archive, -1, &entry)));
    EXPECT_EQ(13, entry.index);
    EXPECT_EQ(0u, Extract(archive, L"resources/themes/default/main/item.xml").find("<?xml"));
  }
  by_handle.reset();
  CloseHandle(file);  // the archive does not own a handle it was given
}

TEST(SkinArchiveTest, OpenFailuresGiveResultCodes) {
  const std::string not_zip = "This is not a zip archive at all, just some text.";
  const std::string& zip = skin_test::SkinZipBytes();
  // Dropping the last 30 bytes cuts into the end record, which the zip format places at the very
  // end of the archive.
  const std::string truncated = zip.substr(0, zip.size() - 30);
  struct {
    const char* what;
    const void* source;
    uint32_t length;
    int32_t kind;
    uint32_t result;
  } cases[] = {
      {"not a zip", not_zip.data(), static_cast<uint32_t>(not_zip.size()), ui::kArchiveSourceMemory,
       ui::kArchiveCannotOpen},
      {"end record cut off", truncated.data(), static_cast<uint32_t>(truncated.size()),
       ui::kArchiveSourceMemory, ui::kArchiveCannotOpen},
      {"empty block", zip.data(), 0, ui::kArchiveSourceMemory, ui::kArchiveCannotOpen},
      {"missing file", L"no_such_archive.zip", 0, ui::kArchiveSourceName, ui::kArchiveCannotOpen},
      {"unknown kind", zip.data(), 10, 7, ui::kArchiveBadArgument},
      {"handle that cannot seek", INVALID_HANDLE_VALUE, 0, ui::kArchiveSourceHandle,
       ui::kArchiveCannotSeek},
  };
  for (const auto& c : cases) {
    // Every refusal must carry a non-empty message as well as the right code.
    const auto opened = SkinArchive::Open(c.source, c.length, c.kind, "");
    EXPECT_FALSE(opened.ok()) << c.what;
    EXPECT_EQ(c.result, Code(opened.status())) << c.what;
    EXPECT_FALSE(opened.status().message().empty()) << c.what;
  }
}

// A zip of `count` stored entries "e0", "e1", ... whose records claim
// `claimed_size` unpacked bytes each (the data is empty, so they lie).
std::string ManyEntryZip(int count, uint32_t claimed_size, uint16_t end_count = 0) {
  // u16 and u32 write little-endian fields, the byte order the zip format uses.
  auto u16 = [](uint32_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; };
  auto u32 = [&u16](uint32_t v) { return u16(v & 0xFFFF) + u16(v >> 16); };
  std::string local, central;
  for (int i = 0; i < count; ++i) {
    const std::string name = "e" + std::to_string(i);
    // Offset of this entry's local header, which its central record must point back to.
    const uint32_t at = static_cast<uint32_t>(local.size());
    // The local header holds the signature, version, flags, method 0 (stored), time and date, a
    // CRC of 0 and a compressed size of 0. Then come the claimed unpacked size and the name, with
    // no data after it.
    local += std::string("PK\x03\x04", 4) + u16(10) + u16(0) + u16(0) + u16(0) + u16(0x21) +
             u32(0) + u32(0) + u32(claimed_size) + u16(static_cast<uint32_t>(name.size())) + u16(0) + name;
    // The central record repeats the sizes and the name, and stores the local header offset as its
    // last field before the name.
    central += std::string("PK\x01\x02", 4) + u16(20) + u16(10) + u16(0) + u16(0) + u16(0) +
               u16(0x21) + u32(0) + u32(0) + u32(claimed_size) + u16(static_cast<uint32_t>(name.size())) +
               u16(0) + u16(0) + u16(0) + u16(0) + u32(0) + u32(at) + name;
  }
  // end_count, when given, replaces the real count in the end record, so the record can disagree
  // with the records that follow.
  const uint32_t entries = end_count ? end_count : static_cast<uint32_t>(count);
  const std::string end = std::string("PK\x05\x06", 4) + u16(0) + u16(0) + u16(entries) +
                          u16(entries) + u32(static_cast<uint32_t>(central.size())) +
                          u32(static_cast<uint32_t>(local.size())) + u16(0);
  // The end record holds the directory's size and offset; the offset is where the local headers
  // end.
  return local + central + end;
}

TEST(SkinArchiveTest, DirectoriesBeyondTheLimitsAreRefusedWithAReason) {
  testing_support::TempFolder folder;
  // Each case holds a generated zip and a word its refusal message must contain. Three entries
  // claiming 100 << 20 bytes each add up to 300 MiB.
  struct {
    const char* what;
    std::string zip;
    const wchar_t* problem;  // null: opens
  } cases[] = {
      {"many entries, within the limit", ManyEntryZip(SkinArchive::kMaxEntries, 0), nullptr},
      {"too many entries", ManyEntryZip(SkinArchive::kMaxEntries + 1, 0), L"entries"},
      {"end record says fewer than there are", ManyEntryZip(SkinArchive::kMaxEntries + 50, 0, 0xFFFF),
       L"entries"},
      {"sizes that unpack to too much in all", ManyEntryZip(3, 100u << 20), L"MiB in all"},
  };
  for (const auto& c : cases) {
    // Through a file too: its directory is read in blocks, not byte by byte.
    const std::wstring path = folder.Join(L"many.zip");
    ASSERT_TRUE(testing_support::WriteFileBytes(path, c.zip));
    auto from_memory = SkinArchive::Open(c.zip.data(), static_cast<uint32_t>(c.zip.size()),
                                         ui::kArchiveSourceMemory, "");
    auto from_file = SkinArchive::Open(path.c_str(), 0, ui::kArchiveSourceName, "");
    if (!c.problem) {
      ASSERT_TRUE(from_memory.ok()) << c.what;
      ASSERT_TRUE(from_file.ok()) << c.what;
      int32_t index = -1;
      // e16383 is the last entry only while kMaxEntries is 16384, which is what the index check
      // relies on.
      EXPECT_TRUE(SkinArchive::FindEntry(from_file.value().get(), L"e16383", &index, nullptr).ok());
      EXPECT_EQ(SkinArchive::kMaxEntries - 1, index);
      continue;
    }
    EXPECT_FALSE(from_memory.ok()) << c.what;
    EXPECT_FALSE(from_file.ok()) << c.what;
    EXPECT_EQ(ui::kArchiveCannotOpen, Code(from_memory.status())) << c.what;
    EXPECT_EQ(ui::kArchiveCannotOpen, Code(from_file.status())) << c.what;
    // Only the message from the memory open is checked for the reason.
    EXPECT_NE(std::wstring::npos, base::Utf8ToWide(from_memory.status().message()).find(c.problem))
        << c.what;
  }
  // Without a reason to give, the text still says something.
  const auto not_zip = SkinArchive::Open("not a zip", 9, ui::kArchiveSourceMemory, "");
  // Nine bytes with no zip structure give no limit to name, so the message falls back to a general
  // one.
  EXPECT_FALSE(not_zip.ok());
  EXPECT_NE(std::string::npos, not_zip.status().message().find("not a zip archive"));
}

TEST(SkinArchiveTest, FindEntryIgnoresAsciiCaseOnly) {
  auto archive = OpenMemory(skin_test::SkinZipBytes());
  ASSERT_TRUE(archive);
  struct {
    const wchar_t* name;
    uint32_t result;
  } cases[] = {
      {L"resources/lang/en.ini", ui::kArchiveOk},
      {L"Resources/Lang/EN.INI", ui::kArchiveOk},
      {L"resources\\lang\\en.ini", ui::kArchiveNotFound},
      {L"resources/lang/fr.ini", ui::kArchiveNotFound},
      {L"", ui::kArchiveNotFound},
  };
  for (const auto& c : cases) {
    // Starts at 99 so the test can show that a miss overwrites the index with -1.
    int32_t index = 99;
    ArchiveEntry entry;
    // Matching ignores ASCII letter case but treats backslash and slash as different characters.
    // An empty name finds nothing.
    EXPECT_EQ(c.result, Code(SkinArchive::FindEntry(archive.get(), c.name, &index, &entry)))
        << c.name;
    if (c.result == ui::kArchiveOk) {
      EXPECT_EQ(0, index);
      EXPECT_STREQ(L"resources/lang/en.ini", entry.name);
    } else {
      EXPECT_EQ(-1, index);
      EXPECT_EQ(-1, entry.index);
    }
  }
  // Both out-pointers may be null when only the result matters.
  EXPECT_EQ(ui::kArchiveOk, Code(SkinArchive::FindEntry(archive.get(), L"RESOURCES/lang/ko.ini",
                                                        nullptr, nullptr)));
  EXPECT_EQ(ui::kArchiveBadArgument, Code(SkinArchive::FindEntry(nullptr, L"x", nullptr, nullptr)));
  // A handle of kind 2 is refused as not for reading. It takes the opened archive's inner object
  // by move.
  ArchiveHandle writer;
  writer.kind = 2;
  writer.archive = std::move(archive->archive);
  EXPECT_EQ(ui::kArchiveNotForReading,
            Code(SkinArchive::FindEntry(&writer, L"x", nullptr, nullptr)));
}

TEST(SkinArchiveTest, ExtractsInPiecesAndChecksIndexes) {
  auto archive = OpenMemory(skin_test::EdgeZipBytes());
  ASSERT_TRUE(archive);
  int32_t index = -1;
  ASSERT_EQ(ui::kArchiveOk,
            Code(SkinArchive::FindEntry(archive.get(), L"ten.bin", &index, nullptr)));
  char buffer[4];
  std::string got;
  // A 10-byte entry is read through a 4-byte buffer: 4 bytes, 4 more, then the last 2 with more
  // cleared. The handle therefore keeps the read position of the open entry between calls.
  const ui::ArchivePiece pieces[] = {{4, true}, {4, true}, {2, false}};
  for (const ui::ArchivePiece& expected : pieces) {
    const auto piece = SkinArchive::ExtractEntry(archive.get(), index, buffer, 4);
    ASSERT_TRUE(piece.ok()) << piece.status().ToString();
    EXPECT_EQ(expected.bytes, piece.value().bytes);
    EXPECT_EQ(expected.more, piece.value().more);
    got.append(buffer, piece.value().bytes);
  }
  EXPECT_EQ("0123456789", got);

  ArchiveEntry entry;
  ASSERT_EQ(ui::kArchiveOk, Code(SkinArchive::GetEntry(archive.get(), -1, &entry)));
  const int32_t count = entry.index;
  EXPECT_EQ(7, count);
  // Valid indexes run from 0 to count - 1; count itself and -2 are refused.
  EXPECT_EQ(ui::kArchiveBadArgument, Code(SkinArchive::GetEntry(archive.get(), count, &entry)));
  EXPECT_EQ(ui::kArchiveBadArgument, Code(SkinArchive::GetEntry(archive.get(), -2, &entry)));
  EXPECT_EQ(ui::kArchiveBadArgument,
            Code(SkinArchive::ExtractEntry(archive.get(), count, buffer, 4)));
  // -1 is also the mark of "no entry open": it must not pass for one.
  EXPECT_EQ(ui::kArchiveBadArgument,
            Code(SkinArchive::ExtractEntry(archive.get(), -1, nullptr, 0)));
  EXPECT_EQ(ui::kArchiveBadArgument, Code(SkinArchive::ExtractEntry(archive.get(), -1, buffer, 4)));
  EXPECT_EQ(ui::kArchiveBadArgument, Code(SkinArchive::ExtractEntry(archive.get(), -2, buffer, 0)));

  std::string big;
  // The cap is inclusive: 9 is too small for the 10-byte entry, while 10 fits.
  EXPECT_EQ(ui::kArchiveBadArgument,
            Code(SkinArchive::ReadEntry(archive.get(), L"ten.bin", 9, &big)));
  EXPECT_EQ(ui::kArchiveOk, Code(SkinArchive::ReadEntry(archive.get(), L"ten.bin", 10, &big)));
  EXPECT_EQ("0123456789", big);
}

TEST(SkinArchiveTest, EntriesDescribedWithRelativeNamesAndAttributes) {
  auto archive = OpenMemory(skin_test::EdgeZipBytes());
  ASSERT_TRUE(archive);
  // Entries are described by their relative names. drive.txt carries the read-only attribute
  // without the archive one, and the dir/ entry has size 0 and the directory attribute.
  struct {
    int32_t index;
    const wchar_t* name;
    uint32_t attributes;
    int32_t size;
  } cases[] = {
      {0, L"ten.bin", FILE_ATTRIBUTE_ARCHIVE, 10},
      {1, L"inner.txt", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 5},
      {2, L"drive.txt", FILE_ATTRIBUTE_READONLY, 5},
      {3, L"up.txt", FILE_ATTRIBUTE_ARCHIVE, 2},
      {4, L"dir/", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_DIRECTORY, 0},
      {5, L"readonly.txt", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 2},
  };
  for (const auto& c : cases) {
    ArchiveEntry entry;
    ASSERT_EQ(ui::kArchiveOk, Code(SkinArchive::GetEntry(archive.get(), c.index, &entry)))
        << c.name;
    EXPECT_EQ(c.index, entry.index);
    EXPECT_STREQ(c.name, entry.name);
    EXPECT_EQ(c.attributes, entry.attributes) << c.name;
    EXPECT_EQ(c.size, entry.uncompressed_size) << c.name;
  }
}

TEST(SkinArchiveTest, NamesNeverClimbOutOfTheSkin) {
  struct {
    const wchar_t* stored;
    const wchar_t* relative;
  } cases[] = {
      {L"a/b.xml", L"a/b.xml"},
      {L"/abs/../x/../inner.txt", L"inner.txt"},
      {L"C:\\..\\drive.txt", L"drive.txt"},
      {L"C:/../../d.txt", L"d.txt"},
      {L"..\\..\\up.txt", L"up.txt"},
      {L"a/..", L"a/.."},
      {L"..", L""},
      {L"\\\\server\\share\\x", L"server\\share\\x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.relative, SkinArchive::MakeRelativeName(c.stored)) << c.stored;
  }
}

// Formats a FILETIME as YYYY-MM-DD hh:mm:ss, converting to local time first when local is set. A
// failed conversion gives <bad time>.
std::string Format(FILETIME time, bool local) {
  FILETIME shown = time;
  SYSTEMTIME st{};
  if ((local && !FileTimeToLocalFileTime(&time, &shown)) || !FileTimeToSystemTime(&shown, &st)) {
    return "<bad time>";
  }
  char text[32];
  snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay,
           st.wHour, st.wMinute, st.wSecond);
  return text;
}

TEST(SkinArchiveTest, ExtendedTimestampGivesModificationTime) {
  auto archive = OpenMemory(skin_test::EdgeZipBytes());
  ASSERT_TRUE(archive);
  ArchiveEntry entry;
  ASSERT_EQ(ui::kArchiveOk,
            Code(SkinArchive::FindEntry(archive.get(), L"stamped.txt", nullptr, &entry)));
  // The extended timestamp is compared as stored, with no local conversion.
  EXPECT_EQ("2024-01-02 03:04:05", Format(entry.modification_time, false));
  // Access and creation keep the DOS time, a local time.
  EXPECT_EQ("2024-05-17 12:30:44", Format(entry.access_time, true));
  EXPECT_EQ("2024-05-17 12:30:44", Format(entry.creation_time, true));
}

TEST(SkinArchiveTest, DamagedEntriesAreNeverReportedWhole) {
  const std::string& zip = skin_test::SkinZipBytes();
  // Offset of this entry's stored data within the zip bytes, as found by skin_test.
  const size_t data = skin_test::LocalDataOffset(zip, "resources/themes/default/global.xml");
  ASSERT_NE(std::string::npos, data);

  std::string flipped = zip;
  // Flipping bits 20 bytes into the data leaves the directory intact. The archive therefore still
  // opens, and only reading that entry fails as damaged.
  flipped[data + 20] = static_cast<char>(flipped[data + 20] ^ 0x5A);
  auto archive = OpenMemory(flipped);
  ASSERT_TRUE(archive);
  EXPECT_EQ("<result " + std::to_string(ui::kArchiveDamaged) + ">",
            Extract(archive.get(), L"resources/themes/default/global.xml"));
  // The other entries still read.
  EXPECT_EQ(0u, Extract(archive.get(), L"resources/lang/ko.ini").find("; "));

  // A local header that does not match its directory record.
  std::string bad_header = zip;
  // Searching back from the data offset finds the signature of that entry's local header.
  const size_t header = zip.rfind("PK\x03\x04", data);
  // Overwriting the fourth signature byte makes the local header disagree with its directory
  // record. FindEntry reports this when it is asked to fill in the entry.
  bad_header[header + 3] = 9;
  archive = OpenMemory(bad_header);
  ASSERT_TRUE(archive);
  ArchiveEntry entry;
  EXPECT_EQ(ui::kArchiveBadHeader,
            Code(SkinArchive::FindEntry(archive.get(), L"resources/themes/default/global.xml",
                                        nullptr, &entry)));
}

}  // namespace
