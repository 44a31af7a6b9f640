// Broken patches of every kind are refused by both appliers without a crash,
// with the expected codes, and the target file stays as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "test_support/temp_folder.h"
#include "update/patch/in_memory_patch.h"
#include "update/patch/patch_container.h"
#include "update/patch/patch_file_util.h"
#include "update/patch/patch_output_file.h"
#include "update/patch/patch_status.h"
#include "update/patch/patch_test_util.h"
#include "update/patch/streamed_patch.h"

namespace {

using patch_test::Bytes;
using patch_test::MakeContainer;
using patch_test::MakeContainerWithSizes;
using patch_test::MakeStream;
using patch_test::ToBytes;
using patch_test::Triple;

constexpr int kAccepted = 0;  // the container is read (its failures' codes are negative)

const Bytes kOld = ToBytes("ABCDEFGHIJ");

// A sound patch of kOld: "BCDE" (diff +1), "xyz" (extra), then "GHIJ".
Bytes GoodStream() {
  // The first triple adds +1 to old bytes 0..3 ("BCDE") and copies "xyz". Its step of 2 moves the
  // old position from 4 to 6, so the second triple adds 0 to "GHIJ". That gives 4 + 3 + 4 = 11
  // bytes.
  return MakeStream({{4, 3, 2}, {4, 0, 0}}, {1, 1, 1, 1, 0, 0, 0, 0}, ToBytes("xyz"), 11);
}

// Overwrites header bytes in place. The table uses offset 8 for the control length, 16 for the
// diff length and 24 for the new size, each written as one 8-byte patch integer.
Bytes StreamWithHeaderField(int offset, const Bytes& field) {
  Bytes stream = GoodStream();
  std::copy(field.begin(), field.end(), stream.begin() + offset);
  return stream;
}

// Encodes a single value as the appliers read it, for use with StreamWithHeaderField.
Bytes Integer(int64_t value) {
  Bytes out;
  patch_test::AppendPatchInteger(&out, value);
  return out;
}

uint32_t GoodLength() { return static_cast<uint32_t>(GoodStream().size()); }

// The container starts with two 32-bit sizes, unpacked then packed; taking those 8 bytes off
// leaves the count of packed bytes.
uint32_t PackedLength(const Bytes& container) { return static_cast<uint32_t>(container.size() - 8); }

struct BrokenCase {
  const char* name;
  // Called once per case, inside a fresh folder.
  std::function<Bytes()> make;  // the patch file's content
  // Compared with a status code only when the container is refused.
  int container;                // ReadPatchContainer's code
  const char* streamed;         // the kind of PatchFileStreamedW's failure
  int code;                     // its code
};

const BrokenCase kCases[] = {
    // The container.
    {"empty file", [] { return Bytes(); }, kContainerUnpackedSizeShort, kPatchUnreadable, 0},
    {"cut inside the sizes", [] { Bytes c = MakeContainer(GoodStream()); c.resize(6); return c; },
     kContainerPackedSizeShort, kPatchUnreadable, 0},
    {"truncated packed bytes",
     [] { Bytes c = MakeContainer(GoodStream()); c.resize(c.size() - 10); return c; },
     kContainerPackedShort, kPatchUnreadable, 0},
    {"packed size longer than the file",
     [] { Bytes c = MakeContainer(GoodStream()); return MakeContainerWithSizes(GoodStream(), GoodLength(), PackedLength(c) + 100); },
     kContainerPackedShort, kPatchUnreadable, 0},
    {"packed size shorter than the zlib stream",
     [] { Bytes c = MakeContainer(GoodStream()); return MakeContainerWithSizes(GoodStream(), GoodLength(), PackedLength(c) - 5); },
     kContainerInflateFailed, kPatchUnreadable, 0},
    {"packed size negative",
     [] { return MakeContainerWithSizes(GoodStream(), GoodLength(), 0x80000000u); },
     kContainerSizesOutOfRange, kPatchUnreadable, 0},
    {"junk after the zlib stream inside the packed size",
     [] { Bytes c = MakeContainerWithSizes(GoodStream(), GoodLength(), PackedLength(MakeContainer(GoodStream())) + 4);
          // The packed size covers these four junk bytes, so the inflater meets them after the
          // zlib stream's end.
          for (int i = 0; i < 4; ++i) c.push_back(0x5A);
          return c; },
     kContainerInflateFailed, kPatchUnreadable, 0},
    {"unpacked size one more than the stream",
     [] { Bytes c = MakeContainer(GoodStream()); return MakeContainerWithSizes(GoodStream(), GoodLength() + 1, PackedLength(c)); },
     kContainerInflateFailed, kPatchUnreadable, 0},
    // Cut to its stated size, the stream loses the extra block's last byte.
    {"unpacked size one less than the stream",
     [] { Bytes c = MakeContainer(GoodStream()); return MakeContainerWithSizes(GoodStream(), GoodLength() - 1, PackedLength(c)); },
     kAccepted, kPatchApplyFailed, -5},
    {"unpacked size far below the stream",
     [] { Bytes s = GoodStream(); s.resize(s.size() + 3000, 0);
          // The padded stream unpacks to 3091 bytes against 1200 stated. That is more than 1000
          // over and more than twice the stated size.
          Bytes c = MakeContainer(s); return MakeContainerWithSizes(s, 1200, PackedLength(c)); },
     kContainerInflateFailed, kPatchUnreadable, 0},
    {"unpacked size 4 GiB",
     [] { Bytes c = MakeContainer(GoodStream()); return MakeContainerWithSizes(GoodStream(), 0xFFFFFFFFu, PackedLength(c)); },
     kContainerSizesOutOfRange, kPatchUnreadable, 0},
    {"unpacked size beyond what the packed bytes can hold",
     [] { Bytes c = MakeContainer(GoodStream()); return MakeContainerWithSizes(GoodStream(), 100000000u, PackedLength(c)); },
     kContainerSizesOutOfRange, kPatchUnreadable, 0},
    {"corrupt deflate data",
     [] { Bytes c = MakeContainer(GoodStream()); c[c.size() / 2] ^= 0x55; c[c.size() - 2] ^= 0x55; return c; },
     kContainerInflateFailed, kPatchUnreadable, 0},
    // The stream header.
    {"bad magic", [] { Bytes s = GoodStream(); s[6] = 'F'; return MakeContainer(s); }, kAccepted, kPatchBadHeader, 0},
    {"stream shorter than its header", [] { Bytes s = GoodStream(); s.resize(20); return MakeContainer(s); },
     kAccepted, kPatchBadHeader, 0},
    {"negative control length", [] { return MakeContainer(StreamWithHeaderField(8, Integer(-48))); },
     kAccepted, kPatchBadHeader, 0},
    {"negative diff length", [] { return MakeContainer(StreamWithHeaderField(16, Integer(-8))); },
     kAccepted, kPatchBadHeader, 0},
    {"negative new size", [] { return MakeContainer(StreamWithHeaderField(24, Integer(-11))); },
     kAccepted, kPatchBadHeader, 0},
    {"length beyond 32 bits",
     [] { Bytes field = Integer(48); field[4] = 1; return MakeContainer(StreamWithHeaderField(8, field)); },
     kAccepted, kPatchBadHeader, 0},
    {"control block past the stream", [] { return MakeContainer(StreamWithHeaderField(8, Integer(1000000))); },
     kAccepted, kPatchDiffPastEnd, 0},
    {"diff block past the stream", [] { return MakeContainer(StreamWithHeaderField(16, Integer(1000000))); },
     kAccepted, kPatchExtraPastEnd, 0},
    // The triples.
    {"control block cut off",
     [] { return MakeContainer(MakeStream({{4, 3, 2}}, {1, 1, 1, 1, 0, 0, 0, 0}, ToBytes("xyz"), 11)); },
     kAccepted, kPatchApplyFailed, -1},
    {"second triple hidden in the diff block",
     [] { Bytes diff = {1, 1, 1, 1};
          // These are the bytes of a triple {4, 0, 0} and four zeros, but the control length
          // covers one triple. They stay diff data, and the control block runs out (-1).
          for (int64_t v : {4, 0, 0}) patch_test::AppendPatchInteger(&diff, v);
          diff.insert(diff.end(), 4, 0);
          return MakeContainer(MakeStream({{4, 3, 2}}, diff, ToBytes("xyz"), 11)); },
     kAccepted, kPatchApplyFailed, -1},
    {"negative add length",
     [] { return MakeContainer(MakeStream({{-4, 3, 2}, {4, 0, 0}}, {1, 1, 1, 1, 0, 0, 0, 0}, ToBytes("xyz"), 11)); },
     kAccepted, kPatchApplyFailed, -2},
    {"negative copy length",
     [] { return MakeContainer(MakeStream({{4, -3, 2}, {4, 0, 0}}, {1, 1, 1, 1, 0, 0, 0, 0}, ToBytes("xyz"), 11)); },
     kAccepted, kPatchApplyFailed, -2},
    {"add length past the new size",
     [] { return MakeContainer(MakeStream({{12, 0, 0}}, Bytes(12, 0), Bytes(), 11)); },
     kAccepted, kPatchApplyFailed, -2},
    {"copy length past the new size",
     [] { return MakeContainer(MakeStream({{4, 8, 0}}, {1, 1, 1, 1}, ToBytes("xyzxyzxy"), 11)); },
     kAccepted, kPatchApplyFailed, -4},
    {"step beyond 31 bits",
     [] { Bytes s = GoodStream(); s[32 + 16 + 3] = 0x80; return MakeContainer(s); },
     kAccepted, kPatchApplyFailed, -2},
    {"diff segment past the stream's end",
     [] { return MakeContainer(MakeStream({{4, 3, 2}, {4, 0, 0}}, {1, 1, 1}, ToBytes("xyz"), 11)); },
     kAccepted, kPatchApplyFailed, -3},
    {"extra segment past the stream",
     [] { return MakeContainer(MakeStream({{4, 3, 2}, {4, 0, 0}}, {1, 1, 1, 1, 0, 0, 0, 0}, ToBytes("xy"), 11)); },
     kAccepted, kPatchApplyFailed, -5},
};

// Checks that the good stream behind the table applies with both appliers, so each refusal below
// comes from its own breakage.
TEST(PatchRefusalTest, GoodPatchOfTheTableApplies) {
  testing_support::TempFolder temp;
  const std::wstring old_path = temp.Join(L"old.bin"), patch_path = temp.Join(L"p.patch");
  ASSERT_TRUE(patch_test::WriteFileBytes(old_path, kOld));
  ASSERT_TRUE(patch_test::WriteFileBytes(patch_path, MakeContainer(GoodStream())));
  ASSERT_TRUE(PatchFileStreamed(old_path.c_str(), temp.Join(L"s.bin").c_str(), patch_path.c_str()).ok());
  ASSERT_TRUE(PatchFile(old_path.c_str(), temp.Join(L"m.bin").c_str(), patch_path.c_str()).ok());
  for (const wchar_t* name : {L"s.bin", L"m.bin"}) {
    Bytes made;
    ASSERT_TRUE(patch_test::ReadFileBytes(temp.Join(name), &made));
    EXPECT_EQ(std::string(made.begin(), made.end()), "BCDExyzGHIJ");
  }
}

TEST(PatchRefusalTest, BrokenPatchesAreRefusedAndTheTargetStays) {
  for (const BrokenCase& c : kCases) {
    SCOPED_TRACE(c.name);
    testing_support::TempFolder temp;
    const std::wstring old_path = temp.Join(L"old.bin"), patch_path = temp.Join(L"p.patch"),
                       target = temp.Join(L"new.bin");
    const Bytes original = ToBytes("ORIGINAL TARGET");
    ASSERT_TRUE(patch_test::WriteFileBytes(old_path, kOld));
    ASSERT_TRUE(patch_test::WriteFileBytes(patch_path, c.make()));
    ASSERT_TRUE(patch_test::WriteFileBytes(target, original));

    {
      // Reads the container directly, so its own code can be checked apart from the appliers.
      ScopedFileHandle patch(OpenFileForPatchRead(patch_path.c_str()));
      std::unique_ptr<uint8_t[]> stream;
      // This marker must survive a refused container: on failure neither output is written
      // (checked at 572-573).
      int64_t length = -5;
      const base::Status container = ReadPatchContainer(patch.get(), &stream, &length);
      EXPECT_EQ(container.ok() ? kAccepted : container.code(), c.container);
      if (c.container != kAccepted) {
        EXPECT_TRUE(IsPatchFailure(container, kPatchUnreadable)) << container.message();
        EXPECT_EQ(stream, nullptr);
        EXPECT_EQ(length, -5);
      }
    }

    const base::Status streamed = PatchFileStreamed(old_path.c_str(), target.c_str(), patch_path.c_str());
    EXPECT_TRUE(IsPatchFailure(streamed, c.streamed)) << streamed.message();
    EXPECT_EQ(streamed.code(), c.code);
    // Only the streamed applier's codes are pinned; the in-memory one only has to refuse.
    EXPECT_FALSE(PatchFile(old_path.c_str(), target.c_str(), patch_path.c_str()).ok());

    Bytes after, old_after;
    ASSERT_TRUE(patch_test::ReadFileBytes(target, &after));
    // Every refusal leaves the target's bytes, the old file and the folder as they were, with no
    // output file carrying the suffix.
    EXPECT_TRUE(after == original);
    EXPECT_FALSE(patch_test::FileExists(target + PatchOutputFile::kSuffix));
    ASSERT_TRUE(patch_test::ReadFileBytes(old_path, &old_after));
    EXPECT_TRUE(old_after == kOld);
  }
}

}  // namespace
