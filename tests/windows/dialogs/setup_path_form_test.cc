// The install-folder dialog in the test launcher: the path it shows and
// stores, the space figures, its answers, and the folder picker it runs on a
// thread of its own (scripted, and once the system's own).

#include <cstdlib>
#include <string>
#include <vector>

#include "app/controller/launcher_messages.h"
#include "dialog_test.h"
#include "windows/dialogs/setup_path_form.h"
#include "windows/dialogs/size_text.h"

namespace windows_testing {
namespace {

// kGiB is 1073741824 bytes and kMiB is 1048576 bytes, the units the size texts switch on.
constexpr uint64_t kGiB = 1ull << 30;
constexpr uint64_t kMiB = 1ull << 20;

// The product folder is always joined with one added backslash. A drive root ("D:\") gets no
// doubled separator, but a folder that already ends in one ("D:\Games\") keeps both.
TEST(InstallPathTest, AChosenFolderGetsTheProductFolderWhole) {
  struct Case {
    std::wstring folder;
    std::wstring path;
  } cases[] = {
      {L"D:\\", L"D:\\Quorvel Game"},
      {L"C:\\Games", L"C:\\Games\\Quorvel Game"},
      {L"D:\\Games\\", L"D:\\Games\\\\Quorvel Game"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.path, InstallPathFor(c.folder)) << c.folder;
  // Far past 260 characters: the path is never cut.
  const std::wstring deep = L"C:\\" + std::wstring(300, L'a');
  // The result is 3 + 300 + 13 characters long and is expected in full, with no MAX_PATH limit
  // applied.
  EXPECT_EQ(deep + L"\\Quorvel Game", InstallPathFor(deep));
}

// G is used from kGiB up and M from kMiB up, with KB below that and always two decimals. kMiB - 1
// is 1048575 bytes, which is 1023.999 KB and rounds to "1024.00KB" while staying in KB; 512 bytes
// is "0.50KB".
TEST(SizeTextTest, BytesAsThePlayerReadsThem) {
  struct Case {
    uint64_t bytes;
    const wchar_t* text;
  } cases[] = {
      {4 * kGiB, L"4.00G"},   {7 * kGiB / 2, L"3.50G"}, {kGiB, L"1.00G"},
      {900 * kMiB, L"900.00M"}, {kMiB, L"1.00M"},      {kMiB - 1, L"1024.00KB"},
      {512, L"0.50KB"},       {0, L"0.00KB"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, FormatByteSize(c.bytes)) << c.bytes;
}

class SetupPathFormTest : public DialogTest {
 protected:
  // Sets the free space the launcher reports for its drive check, which holds until the next
  // "drive" call.
  void Drive(uint64_t available) {
    Json::Value request(Json::objectValue);
    request["available"] = static_cast<Json::UInt64>(available);
    ASSERT_TRUE(channel().Call("drive", request)["ok"].asBool());
  }
  // In these tests "choose" answers `path` at once, "hold" keeps the picker open until "release",
  // and "system" runs the system's folder browser, for which `path` stays empty.
  void Picker(const std::string& mode, const std::string& path = "") {
    Json::Value request(Json::objectValue);
    request["mode"] = mode;
    request["path"] = path;
    ASSERT_TRUE(channel().Call("picker", request)["ok"].asBool());
  }
  // Counts the picker threads still running; it is 1 while a held picker is open and 0 once it has
  // ended.
  int Runners() { return channel().Call("runners")["count"].asInt(); }
  // The tree is kept in `tree_` because FindNode returns a pointer into it. That pointer is only
  // valid until the next Node call replaces the tree.
  const Json::Value* Node(HWND window, const std::string& name) {
    tree_ = channel().Tree(window);
    return FindNode(tree_, name);
  }

  Json::Value tree_;
};

// 4.00G is required. An available 3.50G or 900.00M is shown in red, while exactly 4.00G is shown
// in graya2.
TEST_F(SetupPathFormTest, ShowsTheStoredPathAndTheSpaceFiguresInTheirColours) {
  const std::string stored = Setting("gamePath").asString();
  ASSERT_FALSE(stored.empty());
  struct Case {
    uint64_t available;
    const char* figure;
    const char* colour;
  } cases[] = {{7 * kGiB / 2, "Available space: 3.50G", "red"},
               {4 * kGiB, "Available space: 4.00G", "graya2"},
               {900 * kMiB, "Available space: 900.00M", "red"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.figure);
    Drive(c.available);
    Opened form = Open("setup");
    EXPECT_EQ(stored, Node(form.window, "text_set_path")->get("text", "").asString());
    EXPECT_EQ("Required space: 4.00G", Node(form.window, "lable_need_space")->get("text", "").asString());
    const Json::Value* free = Node(form.window, "lable_free_space");
    EXPECT_EQ(c.figure, (*free)["text"].asString());
    EXPECT_EQ(c.colour, (*free)["textColor"].asString());
    // Enter confirms with answer 1 even in the red cases, so too little space alone does not block
    // the dialog.
    ASSERT_TRUE(channel().Key(form.window, VK_RETURN));
    EXPECT_EQ(std::vector<int>{1}, WaitForAnswer(form)) << "Enter confirms";
  }
}

// The picker is scripted before the click, and the new path is stored while the dialog is still
// open. Closing with answer 0 afterwards leaves that path in place.
TEST_F(SetupPathFormTest, AChosenFolderIsStoredAtOnceAndCancelKeepsIt) {
  Drive(100 * kGiB);
  Picker("choose", "C:\\Games");
  Opened form = Open("setup");
  ASSERT_TRUE(channel().Click(form.window, "btn_change"));
  // "C:\Games" becomes "C:\Games\Quorvel Game" through InstallPathFor.
  ASSERT_TRUE(PumpUntil([&] { return Setting("gamePath").asString() == "C:\\Games\\Quorvel Game"; }));
  EXPECT_TRUE(PumpUntil([&] {
    return TextOf(form.window, "text_set_path") == "C:\\Games\\Quorvel Game";
  }));
  EXPECT_TRUE(PumpUntil([&] { return Runners() == 0; })) << "the picker's thread is removed";
  ASSERT_TRUE(channel().Click(form.window, "btn_close"));
  EXPECT_EQ(std::vector<int>{0}, WaitForAnswer(form));
  EXPECT_EQ("C:\\Games\\Quorvel Game", Setting("gamePath").asString());
}

TEST_F(SetupPathFormTest, RefusesAFolderTooLongUnwritableOrOnAnUnreadableDrive) {
  Drive(100 * kGiB);
  const std::string stored = Setting("gamePath").asString();
  // The folder alone is 3 + kMaxInstallPathChars characters, already over the limit before the
  // product folder is added.
  const std::string deep = "D:\\" + std::string(kMaxInstallPathChars, 'a');
  struct Case {
    const char* what;
    std::string folder;
    bool drive_fails;
    const char* message;
  } cases[] = {
      {"too long", deep, false, "The path of this folder is too long"},
      {"unreadable drive", "E:\\Games", true, "The free space of this drive could not be read"},
      // A system folder nobody may write in (the host's /proc).
      {"cannot be written", "Z:\\proc", false, "The launcher cannot write in this folder."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Opened form = Open("setup");
    // The picker is scripted after Open; it is only read when btn_change is clicked.
    Picker("choose", c.folder);
    // The drive fails only after the dialog has opened with a readable drive, so the failure
    // reaches only the check of the chosen folder.
    if (c.drive_fails) {
      Json::Value request(Json::objectValue);
      request["fail"] = true;
      ASSERT_TRUE(channel().Call("drive", request)["ok"].asBool());
    }
    ASSERT_TRUE(channel().Click(form.window, "btn_change"));
    // With nothing in `known`, the first MsgBox found is the refusal raised by the click.
    HWND box = WaitForWindow("MsgBox");
    ASSERT_NE(nullptr, box);
    // A find result of 0 means the content begins with the message; more text may follow it.
    EXPECT_EQ(0u, TextOf(box, "content").find(c.message)) << TextOf(box, "content");
    EXPECT_EQ(stored, Setting("gamePath").asString());
    EXPECT_EQ(stored, TextOf(form.window, "text_set_path"));
    ASSERT_TRUE(channel().Click(box, "btn_yes"));
    ASSERT_TRUE(PumpUntil([&] { return Gone(box); }));
    // The free space is set back before the next case, which matters after the drive-failure case.
    Drive(100 * kGiB);
    ASSERT_TRUE(channel().Key(form.window, VK_ESCAPE));
    EXPECT_EQ(std::vector<int>{0}, WaitForAnswer(form));
  }
}

// The held picker is confirmed running before the dialog closes. After "release" it answers
// "D:\Late" to a dialog that is gone, and the stored path must not change.
TEST_F(SetupPathFormTest, AFolderChosenAfterTheDialogClosedChangesNothing) {
  Drive(100 * kGiB);
  const std::string stored = Setting("gamePath").asString();
  Picker("hold", "D:\\Late");
  Opened form = Open("setup");
  ASSERT_TRUE(channel().Click(form.window, "btn_change"));
  ASSERT_TRUE(PumpUntil([&] { return Runners() == 1; }));
  ASSERT_TRUE(channel().Click(form.window, "btn_close"));
  EXPECT_EQ(std::vector<int>{0}, WaitForAnswer(form));
  ASSERT_TRUE(channel().Call("release")["ok"].asBool());
  ASSERT_TRUE(PumpUntil([&] { return Runners() == 0; }));
  EXPECT_EQ(stored, Setting("gamePath").asString());
}

TEST_F(SetupPathFormTest, ExitingWithAPickerOpenEndsItsThread) {
  Picker("hold", "D:\\Never");
  Opened form = Open("setup");
  ASSERT_TRUE(channel().Click(form.window, "btn_change"));
  ASSERT_TRUE(PumpUntil([&] { return Runners() == 1; }));
  // The exit request goes to the main window while the picker is still held. An exit code of 0
  // shows that the launcher did not hang on the picker's thread.
  ASSERT_TRUE(PostMessageW(main_, MsgExitLauncher, 0, 0));
  EXPECT_EQ(0, launcher_.WaitForExit()) << "the held picker got WM_QUIT and its thread ended";
}

// The system's folder browser, cancelled as a player would.
TEST_F(SetupPathFormTest, TheSystemPickerCancelledChangesNothing) {
  const std::string stored = Setting("gamePath").asString();
  Picker("system");
  Opened form = Open("setup");
  ASSERT_TRUE(channel().Click(form.window, "btn_change"));
  HWND browser = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    // Walks the desktop's top-level windows for a standard dialog (#32770) of the launcher's
    // process that is owned by the form.
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
      DWORD process = 0;
      GetWindowThreadProcessId(w, &process);
      wchar_t name[64] = {};
      GetClassNameW(w, name, 64);
      if (process == launcher_.pid() && std::wstring(name) == L"#32770" &&
          GetWindow(w, GW_OWNER) == form.window) {
        browser = w;
      }
    }
    return browser != nullptr;
  }));
  EXPECT_FALSE(Enabled(form.window)) << "the browser holds the dialog while it is open";
  // Posting IDCANCEL acts as the browser's Cancel button.
  ASSERT_TRUE(PostMessageW(browser, WM_COMMAND, IDCANCEL, 0));
  ASSERT_TRUE(PumpUntil([&] { return Runners() == 0; }));
  EXPECT_TRUE(PumpUntil([&] { return Enabled(form.window); }));
  EXPECT_EQ(stored, Setting("gamePath").asString());
  EXPECT_EQ(stored, TextOf(form.window, "text_set_path"));
  // OK after the cancel answers 1 with the stored path unchanged.
  ASSERT_TRUE(channel().Click(form.window, "btn_ok"));
  EXPECT_EQ(std::vector<int>{1}, WaitForAnswer(form));
}

// A stored path too long to install into (a default below a deep folder,
// say) is not confirmed: OK shows why and the dialog stays.
class SetupPathFormLongStoredPathTest : public SetupPathFormTest {
 protected:
  // Writes save\EnvConfig.json before the launcher reads it. CREATE_ALWAYS replaces any existing
  // file. The doubled escapes become "C:\\" in JSON, which reads back as "C:\".
  void BeforeStart() override {
    CreateDirectoryW(launcher_.Path(L"save").c_str(), nullptr);
    const std::string settings =
        "{\"gamePath\": \"C:\\\\" + std::string(kMaxInstallPathChars, 'g') + "\"}";
    HANDLE file = CreateFileW(launcher_.Path(L"save\\EnvConfig.json").c_str(), GENERIC_WRITE, 0,
                              nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    WriteFile(file, settings.data(), static_cast<DWORD>(settings.size()), &written, nullptr);
    CloseHandle(file);
  }
};

TEST_F(SetupPathFormLongStoredPathTest, OkRefusesIt) {
  // The stored path is "C:\" (3 characters) plus kMaxInstallPathChars characters of 'g'.
  ASSERT_EQ(kMaxInstallPathChars + 3, Setting("gamePath").asString().size());
  Drive(100 * kGiB);
  Opened form = Open("setup");
  EXPECT_EQ(Setting("gamePath").asString(), TextOf(form.window, "text_set_path"))
      << "shown whole";
  ASSERT_TRUE(channel().Click(form.window, "btn_ok"));
  HWND box = WaitForWindow("MsgBox");
  ASSERT_NE(nullptr, box);
  EXPECT_EQ(0u, TextOf(box, "content").find("The path of this folder is too long"));
  ASSERT_TRUE(channel().Click(box, "btn_yes"));
  ASSERT_TRUE(PumpUntil([&] { return Gone(box); }));
  // No answer and a window still open show that OK was refused and the dialog stayed.
  EXPECT_TRUE(AnswersOf(form.token).empty());
  EXPECT_FALSE(Gone(form.window));
}

}  // namespace
}  // namespace windows_testing
