/*
 * Checks base::FilePath, which keeps a wide path, converts it to and from UTF-8, joins parts and
 * splits out folder, name and extension. Conversions must refuse malformed UTF-8 without touching
 * their output, and the last test writes through the wide value to disk and lists the file back.
 */
#include "base/file/file_path.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace {

using base::FilePath;

// UTF-8 in, UTF-16 inside, the same UTF-8 out.
TEST(FilePathTest, Utf8RoundTrip) {
  struct Case { const char* utf8; const wchar_t* wide; };
  const Case cases[] = {
      {"", L""},
      {"game/data/a.pak", L"game/data/a.pak"},
      {"\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0/\xD1\x84.dat", L"\x0418\x0433\x0440\x0430/\x0444.dat"},
      {"\xE6\xB8\xB8\xE6\x88\x8F\\\xE6\x96\x87.txt", L"\x6E38\x620F\\\x6587.txt"},
      // Outside the basic plane: a surrogate pair inside.
      {"a\xF0\x9F\x8E\xAE" "b", L"a\xD83C\xDFAE" L"b"},
  };
  for (const Case& c : cases) {
    FilePath path;
    ASSERT_TRUE(FilePath::FromUtf8(c.utf8, &path)) << c.utf8;
    EXPECT_EQ(path.value(), c.wide) << c.utf8;
    EXPECT_EQ(path.AsUtf8(), c.utf8);
    EXPECT_EQ(FilePath::FromUtf8(c.utf8), path);
  }
}

TEST(FilePathTest, InvalidUtf8IsRefused) {
  const char* const cases[] = {
      "\xFF",                // never in UTF-8
      "a\xD0",               // cut inside a sequence
      "\xC0\xAF",            // overlong "/"
      "\xED\xA0\x80",        // an encoded surrogate
      "ok/\xE6\xB8/x.dat",   // cut sequence in the middle
  };
  // Each refusal leaves the target as it was, while the one-argument and append forms yield an
  // empty path instead.
  for (const char* text : cases) {
    FilePath path(L"untouched");
    EXPECT_FALSE(FilePath::FromUtf8(text, &path)) << text;
    EXPECT_EQ(path.value(), L"untouched");
    EXPECT_TRUE(FilePath::FromUtf8(text).empty());
    EXPECT_TRUE(FilePath(L"C:\\update").AppendUtf8(text).empty());
  }
  // A lone surrogate cannot be UTF-8: it comes out replaced, not dropped.
  EXPECT_EQ(FilePath(L"a\xD800" L"b").AsUtf8(), "a\xEF\xBF\xBD" "b");
}

TEST(FilePathTest, Append) {
  struct Case { const wchar_t* base; const wchar_t* tail; const wchar_t* joined; };
  const Case cases[] = {
      {L"C:\\game", L"a.dat", L"C:\\game\\a.dat"},
      {L"C:\\game\\", L"a.dat", L"C:\\game\\a.dat"},
      {L"C:/game/", L"\\a.dat", L"C:/game/a.dat"},
      {L"update", L"data/x.pak", L"update\\data/x.pak"},
      {L"", L"a.dat", L"a.dat"},
      {L"C:\\game", L"", L"C:\\game"},
  };
  // One separator joins the parts: a trailing one on the base, of either kind, is kept and a
  // leading one on the tail dropped; otherwise a backslash is added. An empty side adds no
  // separator.
  for (const Case& c : cases) {
    EXPECT_EQ(FilePath(c.base).Append(c.tail).value(), c.joined) << c.base << " + " << c.tail;
  }
  EXPECT_EQ(FilePath(L"C:\\\x0418").AppendUtf8("\xE6\x96\x87/a").value(), L"C:\\\x0418\\\x6587/a");
  // AddSuffix appends with no separator, from narrow or wide text.
  EXPECT_EQ(FilePath(L"a.dat").AddSuffix(".cfg").value(), L"a.dat.cfg");
  EXPECT_EQ(FilePath(L"a.dat").AddSuffix(std::wstring(L".part")).value(), L"a.dat.part");
}

TEST(FilePathTest, DirNameBaseNameExtension) {
  struct Case {
    const wchar_t* path;
    const wchar_t* dir;
    const wchar_t* base;
    const wchar_t* extension;
  };
  const Case cases[] = {
      {L"C:\\game\\data\\a.pak", L"C:\\game\\data", L"a.pak", L".pak"},
      {L"C:\\game\\data\\", L"C:\\game", L"data", L""},
      {L"C:/game//a.tar.gz", L"C:/game", L"a.tar.gz", L".gz"},
      {L"C:\\a", L"C:\\", L"a", L""},
      {L"\\a", L"\\", L"a", L""},
      {L"a.dat", L"", L"a.dat", L".dat"},
      {L"update\\.cfg", L"update", L".cfg", L""},
      {L"dir.v2\\name", L"dir.v2", L"name", L""},
      {L"\x0418\x0433\x0440\x0430\\\x6E38.\x6587", L"\x0418\x0433\x0440\x0430", L"\x6E38.\x6587",
       L".\x6587"},
      {L"", L"", L"", L""},
  };
  // A trailing separator is ignored and a doubled one collapsed, a root keeps its separator
  // ("C:\a" gives "C:\"), the extension starts at the name's last dot only, and a name that starts
  // with its only dot has none.
  for (const Case& c : cases) {
    const FilePath path(c.path);
    EXPECT_EQ(path.DirName().value(), c.dir) << c.path;
    EXPECT_EQ(path.BaseName(), c.base) << c.path;
    EXPECT_EQ(path.Extension(), c.extension) << c.path;
  }
}

// The wide value reaches the disk as it is: a folder named in Cyrillic and
// CJK can be made, written into and listed back under the same name.
TEST(FilePathTest, NamesOutsideAnyCodePageReachTheDisk) {
  testing_support::TempFolder temp;
  const FilePath folder =
      FilePath(temp.path()).AppendUtf8("\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0 \xE6\xB8\xB8\xE6\x88\x8F");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  // The name is a four-byte UTF-8 sequence, so it reaches the disk as a surrogate pair; CREATE_NEW
  // fails if the name already exists.
  const FilePath file = folder.AppendUtf8("\xF0\x9F\x8E\xAE.dat");
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  CloseHandle(handle);
  WIN32_FIND_DATAW data;
  // A wildcard listing must return the stored name exactly as built.
  HANDLE find = FindFirstFileW(folder.Append(L"*.dat").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  FindClose(find);
  EXPECT_EQ(std::wstring(data.cFileName), file.BaseName());
  EXPECT_EQ(file.DirName(), folder);
}

}  // namespace
