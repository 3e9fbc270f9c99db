// The platform seam itself: the form of its failure texts and the border
// between the page's text and the system's paths on every system, and the
// pieces that exist on one system only (named Posix_ and Windows_).
#include "platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "temp_folder.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform_windows.h"
#endif

namespace dovrel {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;
using testing::TempFolder;

// Error 2 is "not found" on both systems; 5 is an input/output error on Linux
// and a refused access on Windows.
TEST(PlatformErrorText, IsTheSystemsOwnDescriptionThenTheNumber) {
  for (const int number : {2, 5}) {
    const std::string text = platform::os_error_text(number);
    const std::string suffix = " (os error " + std::to_string(number) + ")";
    ASSERT_TRUE(text.ends_with(suffix)) << text;
    const std::string description = text.substr(0, text.size() - suffix.size());
    EXPECT_FALSE(description.empty()) << text;
    // The system's line break at the end of its text is not part of it.
    EXPECT_EQ(description.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(description.back(), ' ') << text;
  }
}

TEST(PlatformPaths, TextFromThePageNamesThePathAndComesBackUnchanged) {
  TempFolder temp;
  const std::string name = "caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x93\x93.md";  // é, ✓ and 📓
  const fs::path file = temp.path() / platform::path_from_text(name);
  ASSERT_TRUE(platform::write_file(file, "text", false));
  EXPECT_EQ(platform::path_text(file.filename()), name);
  EXPECT_EQ(file_bytes(file), "text");
  auto read = platform::read_folder_files(temp.path(), [](std::string_view) { return true; });
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read.value().size(), 1u);
  EXPECT_EQ(read.value()[0].name, name);
}

// Hundreds of files are read by several readers at once; the answer still
// lists each file once, in the order the folder's own listing gives.
TEST(PlatformFolders, ReadFolderFilesAnswersInListingOrder) {
  TempFolder temp;
  for (int i = 0; i < 500; ++i)
    testing::put_file(temp / (std::to_string(i) + ".md"), std::to_string(i));
  std::vector<std::string> listed;
  for (const auto& entry : fs::directory_iterator(temp.path()))
    listed.push_back(entry.path().filename().string());
  auto read = platform::read_folder_files(temp.path(), [](std::string_view) { return true; });
  ASSERT_TRUE(read) << read.error();
  std::vector<std::string> names;
  for (const auto& file : read.value()) {
    EXPECT_EQ(file.name, file.bytes + ".md");
    names.push_back(file.name);
  }
  EXPECT_EQ(names, listed);
}

TEST(PlatformFolders, CreateFoldersMakesEveryMissingParentAndFailsOnAFile) {
  TempFolder temp;
  ASSERT_TRUE(platform::create_folders(temp / "a" / "b" / "c"));
  EXPECT_EQ(platform::file_kind(temp / "a" / "b" / "c"), platform::FileKind::folder);
  ASSERT_TRUE(platform::create_folders(temp / "a" / "b"));  // already there
  testing::put_file(temp / "file", "x");
  EXPECT_FALSE(platform::create_folders(temp / "file"));
  EXPECT_FALSE(platform::create_folders(temp / "file" / "below"));
  EXPECT_EQ(platform::file_kind(temp / "file"), platform::FileKind::file);
}

#ifndef _WIN32

// A pipe can stand where a file was looked at a moment before; reading it
// must fail at once rather than wait for a writer that never comes.
TEST(PlatformFiles, Posix_ReadFileRefusesAPipeWithoutWaitingForAWriter) {
  TempFolder temp;
  const fs::path pipe = temp / "2024-05-06.md";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  auto reading = std::async(std::launch::async, [&] { return platform::read_file(pipe); });
  if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // A writer that comes and goes lets the waiting read end, and the test with it.
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    FAIL() << "reading a pipe waited for a writer";
  }
  EXPECT_FALSE(reading.get());
  auto folder = platform::read_file(temp.path());
  ASSERT_FALSE(folder);
  EXPECT_TRUE(folder.error().ends_with("(os error 21)")) << folder.error();
}

TEST(PlatformUri, Posix_FileUriEscapesTheFolder) {
  TempFolder temp;
  EXPECT_EQ(platform::file_uri(temp / "-a b/#c"),
            "file://" + temp.path().string() + "/-a%20b/%23c");
}

#else

TEST(PlatformText, Windows_LoneSurrogatesBecomeReplacementCharacters) {
  using platform::windows::strict_utf8_from_wide;
  using platform::windows::utf8_from_wide;
  using platform::windows::wide_from_utf8;
  EXPECT_EQ(utf8_from_wide(L"a\xD800"
                           L"b\xDC00"),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
  EXPECT_EQ(utf8_from_wide(L"\xD83D\xDCD3"), "\xF0\x9F\x93\x93");
  EXPECT_FALSE(strict_utf8_from_wide(L"a\xD800"));
  EXPECT_EQ(wide_from_utf8("caf\xC3\xA9"), L"caf\xE9");
  EXPECT_EQ(wide_from_utf8("caf\xE9"), L"caf\xFFFD");
  EXPECT_EQ(platform::path_text(fs::path(L"C:\\caf\xD800")), "C:\\caf\xEF\xBF\xBD");
}

TEST(PlatformFolders, Windows_SettingsAndDocumentsAreKnownFolders) {
  const auto roaming = platform::config_folder();
  const auto documents = platform::documents_folder();
  ASSERT_TRUE(roaming);
  ASSERT_TRUE(documents);
  EXPECT_TRUE(roaming->is_absolute()) << roaming->string();
  EXPECT_TRUE(documents->is_absolute()) << documents->string();
  // RoamingAppData is "<profile>\AppData\Roaming".
  EXPECT_EQ(roaming->filename(), "Roaming");
  EXPECT_NE(*roaming, *documents);
}

// Arguments as they come back through the command-line reader that programs
// use (CommandLineToArgvW, the C runtime's rules).
std::vector<std::wstring> read_back(const std::wstring& command_line) {
  int count = 0;
  LPWSTR* arguments = ::CommandLineToArgvW(command_line.c_str(), &count);
  std::vector<std::wstring> read(arguments, arguments + count);
  ::LocalFree(arguments);
  return read;
}

const std::vector<std::wstring> kAwkwardArguments = {
    L"C:\\Users\\a\\Documents\\Dovrel",
    L"C:\\folder with spaces\\",
    L"C:\\ends in two\\\\",
    L"a\"quote",
    L"back\\\"slash quote",
    L"https://example.org/?a=1&b=2|c^d<e>f%PATH%",
    L"caf\xE9 \x2713 \xD83D\xDCD3",
    L"",
    L"\t tab and space ",
};

TEST(PlatformPrograms, Windows_QuotedArgumentReadsBackAsOneArgument) {
  for (const std::wstring& argument : kAwkwardArguments) {
    const auto read = read_back(L"program.exe " + platform::windows::quoted_argument(argument));
    ASSERT_EQ(read.size(), 2u) << platform::windows::utf8_from_wide(argument);
    EXPECT_EQ(read[1], argument) << platform::windows::utf8_from_wide(argument);
  }
}

// The recording program beside the test program, and where it writes.
class Recorder {
 public:
  Recorder() : record_(temp_ / "record.txt") {
    ::SetEnvironmentVariableW(L"DOVREL_RECORD_TO", record_.c_str());
  }
  ~Recorder() { ::SetEnvironmentVariableW(L"DOVREL_RECORD_TO", nullptr); }

  static fs::path program() {
    std::wstring self(32768, L'\0');
    self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return fs::path(self).parent_path() / L"record_arguments.exe";
  }

  // Starts the recorder through `start` and answers what it recorded. Under
  // Wine on a busy machine a started program now and then fails to start, or
  // starts seeing no argument at all, and the same start then works. A fault
  // of ours would repeat, so such a start is tried again; `failures` collects
  // why starts failed.
  std::optional<std::string> record_start(const std::function<Status()>& start,
                                          std::string& failures) {
    std::optional<std::string> lines;
    for (int attempt = 0; attempt < 3 && (!lines || lines->empty()); ++attempt) {
      const Status started = start();
      if (started) {
        lines = recorded();
      } else {
        failures += " [" + started.error() + "]";
      }
    }
    return lines;
  }

  // The arguments the program recorded, once it has written them; a
  // generous wait, since a started program is not waited for.
  std::optional<std::string> recorded() {
    for (int waited = 0; waited < 1200; ++waited) {
      if (fs::exists(record_)) {
        const std::string lines = file_bytes(record_);
        fs::remove(record_);
        return lines;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
  }

 private:
  TempFolder temp_;
  fs::path record_;
};

TEST(PlatformPrograms, Windows_StartProgramHandsExactlyOneArgument) {
  Recorder recorder;
  for (const std::wstring& argument : kAwkwardArguments) {
    const std::string text = platform::windows::utf8_from_wide(argument);
    std::string failures;
    const auto recorded = recorder.record_start(
        [&] { return platform::windows::start_program(Recorder::program(), argument); }, failures);
    EXPECT_EQ(recorded, text + "\n") << text << failures;
  }
  const auto missing = platform::windows::start_program(
      Recorder::program().parent_path() / L"no-such-program.exe", L"x");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().ends_with(" (os error 2)")) << missing.error();
}

TEST(PlatformPrograms, Windows_FileManagerIsExplorerInTheWindowsFolder) {
  wchar_t windows_folder[MAX_PATH];
  const UINT length = ::GetWindowsDirectoryW(windows_folder, MAX_PATH);
  EXPECT_EQ(platform::windows::explorer_program(),
            fs::path(std::wstring(windows_folder, length)) / L"explorer.exe");
}

// A made-up link scheme whose registered program is the recorder: the real
// path of a link through ShellExecuteExW, without starting a browser.
class RegisteredScheme {
 public:
  static constexpr const wchar_t* kKey = L"Software\\Classes\\dovrel-test-link";

  // Registered for the user, as a program installs it without rights; Wine
  // reads link schemes from the machine's classes only, so there too where
  // the tests may write (they run as administrator under Wine).
  RegisteredScheme() {
    ok_ = add(HKEY_CURRENT_USER);
    machine_ = add(HKEY_LOCAL_MACHINE);
  }
  ~RegisteredScheme() {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    if (machine_) ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kKey);
  }
  bool ok() const { return ok_; }

 private:
  static bool add(HKEY root) {
    const std::wstring command = L"\"" + Recorder::program().native() + L"\" \"%1\"";
    HKEY scheme = nullptr;
    if (::RegCreateKeyExW(root, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &scheme, nullptr) !=
        ERROR_SUCCESS) {
      return false;
    }
    const bool added =
        ::RegSetValueExW(scheme, L"URL Protocol", 0, REG_SZ, reinterpret_cast<const BYTE*>(L""),
                         sizeof(wchar_t)) == ERROR_SUCCESS &&
        ::RegSetKeyValueW(scheme, L"shell\\open\\command", nullptr, REG_SZ, command.c_str(),
                          static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))) ==
            ERROR_SUCCESS;
    ::RegCloseKey(scheme);
    return added;
  }

  bool ok_ = false;
  bool machine_ = false;
};

TEST(PlatformLinks, Windows_DefaultHandlerGetsTheLinkAsOneArgument) {
  Recorder recorder;
  RegisteredScheme scheme;
  ASSERT_TRUE(scheme.ok());
  // A quote would end the handler's quoted "%1"; it goes as %22 instead.
  const std::vector<std::pair<std::string, std::string> > links = {
      {"dovrel-test-link://x/?a=1&b=2|c", "dovrel-test-link://x/?a=1&b=2|c"},
      {"dovrel-test-link://x/a b\" --evil \"c", "dovrel-test-link://x/a b%22 --evil %22c"},
  };
  for (const auto& [link, handed] : links) {
    std::string failures;
    const auto recorded =
        recorder.record_start([&] { return platform::open_with_default_handler(link); }, failures);
    EXPECT_EQ(recorded, handed + "\n") << link << failures;
  }
}

#endif

}  // namespace
}  // namespace dovrel
