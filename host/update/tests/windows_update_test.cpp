// The update service on Windows, under Wine: WinHTTP against the loopback
// server of windows_release_fixture.mjs (plain HTTP, which this test build
// alone accepts, and only to 127.0.0.1), libsodium.dll for the signatures,
// and the self-replacement of a running stand-in program. The suite starts
// the fixture and names its folder in DOVREL_TEST_RELEASE_FIXTURE; without
// it the cases that need a server are skipped.
#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <thread>

#include "minisign.h"
#include "platform_windows.h"
#include "relaunch.h"
#include "self_replace.h"
#include "update_service.h"

namespace dovrel::update {
namespace {

namespace fs = std::filesystem;
using Kind = DownloadEvent::Kind;
using platform::windows::quoted_argument;

// Binary mode keeps line ends and program bytes unchanged. A file that cannot be opened reads as
// an empty string, so callers see a failed comparison and not an exception.
std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

void write_text(const fs::path& path, const std::string& text) {
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // when the function returns. Existing content is replaced.
  std::ofstream(path, std::ios::binary) << text;
}

class TemporaryFolder {
 public:
  TemporaryFolder() {
    // Wine gives out small process numbers again, so the name is random.
    std::random_device random;
    path_ = fs::temp_directory_path() /
            ("dovrel-update-test-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(path_);
  }
  ~TemporaryFolder() {
    // Windows refuses to delete a file that is still in use, and a destructor must not throw, so
    // the error is taken and dropped.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A started program; the handle closes with it.
class Process {
 public:
  // Tries to start the program and keeps its process handle. A start that fails three times leaves
  // the handle null, which started() and wait() report as false, so a test must check one of them.
  Process(const fs::path& program, const std::vector<std::wstring>& arguments,
          const fs::path& working_folder = {}) {
    // The command line begins with the program itself, as Windows programs expect. It is a local
    // string because CreateProcessW demands a writable buffer for it.
    std::wstring line = quoted_argument(program.native());
    for (const std::wstring& argument : arguments) line += L" " + quoted_argument(argument);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Wine now and then fails a start on a busy machine (docs/windows.md).
    for (int attempt = 0; attempt < 3 && process.hProcess == nullptr; ++attempt) {
      if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          working_folder.empty() ? nullptr : working_folder.c_str(), &startup,
                          &process)) {
        // Clears whatever the failed call left behind, so that the loop condition sees a null
        // handle and tries again.
        process = {};
      }
    }
    // Only the process handle is needed for waiting; the thread handle would leak if it were kept
    // open.
    if (process.hThread != nullptr) CloseHandle(process.hThread);
    handle_ = process.hProcess;
  }
  ~Process() {
    // Closing the handle does not end the program, so a test that needs it gone has to wait for it
    // first.
    if (handle_ != nullptr) CloseHandle(handle_);
  }
  bool started() const { return handle_ != nullptr; }
  // Gives false for a program that never started as well as for one still running at the timeout.
  bool wait(DWORD milliseconds = 60000) const {
    return handle_ != nullptr && WaitForSingleObject(handle_, milliseconds) == WAIT_OBJECT_0;
  }

 private:
  HANDLE handle_ = nullptr;
};

// What the stand-in program at path reports itself to be.
std::string label_of(const fs::path& program, const fs::path& folder) {
  const fs::path output = folder / "label.txt";
  // Without this a label from an earlier run could be taken for the answer of a program that wrote
  // nothing.
  fs::remove(output);
  Process run(program, {output.native()});
  // The text matches no label, so a comparison fails and its message shows why.
  if (!run.wait()) return "(did not run)";
  return read_text(output);
}

// The fixture the suite made, or nothing when this run has none.
struct Fixture {
  fs::path folder;
  int port = 0;
  std::string public_key;
  std::string old_app;
  std::string new_app;

  std::string manifest_url(const std::string& name) const {
    return "http://127.0.0.1:" + std::to_string(port) + "/manifests/" + name;
  }
};

std::optional<Fixture> load_fixture() {
  const char* folder = std::getenv("DOVREL_TEST_RELEASE_FIXTURE");
  // An unset variable and an empty one both mean that there is no fixture.
  if (folder == nullptr || folder[0] == '\0') return std::nullopt;
  Fixture fixture;
  fixture.folder = fs::path(platform::windows::wide_from_utf8(folder));
  // Parsing and at() throw on broken JSON or an absent key, so a damaged fixture makes the test
  // fail and not skip.
  auto json = nlohmann::json::parse(read_text(fixture.folder / "fixture.json"));
  fixture.port = json.at("port").get<int>();
  fixture.public_key = json.at("publicKey").get<std::string>();
  fixture.old_app = read_text(fixture.folder / "served" / "app-old");
  fixture.new_app = read_text(fixture.folder / "served" / "app-new");
  return fixture;
}

// The files the service left in the temporary folder, which each test has
// of its own.
int kept_downloads() {
  // Counts every entry of the folder, whatever its name, so it is meaningful only while TMP points
  // to the folder that SetUp made for this test.
  int count = 0;
  for (const auto& entry : fs::directory_iterator(fs::temp_directory_path())) {
    (void)entry;
    ++count;
  }
  return count;
}

// Gives each test its own work folder, a target that holds the old program and a private temporary
// folder, while the loaded fixture is shared by all of them.
class WindowsUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Being static, the fixture is read once for the whole run and outlives each test object,
    // which is why fixture_ may point into it.
    static const std::optional<Fixture> loaded = load_fixture();
    if (!loaded) GTEST_SKIP() << "no release fixture (DOVREL_TEST_RELEASE_FIXTURE)";
    fixture_ = &*loaded;
    target_ = work_.path() / "dovrel.exe";
    write_text(target_, fixture_->old_app);
    // The service's downloads go to the temporary folder that TMP names.
    fs::create_directory(work_.path() / "tmp");
    // Windows looks at TMP first when asked for the temporary folder. work_ was created before
    // this line, so it lies outside the folder it now names.
    SetEnvironmentVariableW(L"TMP", (work_.path() / "tmp").c_str());
  }

  // Otherwise the variable would keep naming a folder that is deleted together with work_, and
  // later tests would look for their temporary folder there.
  void TearDown() override { SetEnvironmentVariableW(L"TMP", nullptr); }

  // The installed version is given as 0.1.0, so a manifest for 0.2.0 counts as an update and one
  // for 0.1.0 or 0.0.9 does not.
  UpdateSettings settings(const std::string& manifest) const {
    UpdateSettings made{fixture_->manifest_url(manifest),
                        fixture_->public_key,
                        "windows-x86_64",
                        "0.1.0",
                        "",
                        target_};
    return made;
  }

  std::string installed_label() const { return label_of(target_, work_.path()); }

  const Fixture* fixture_ = nullptr;
  TemporaryFolder work_;
  fs::path target_;
};

TEST_F(WindowsUpdateTest, DownloadsVerifiesAndPutsTheNewProgramInPlaceOfTheRunningOne) {
  // The old program runs from the target until the test lets it end.
  const fs::path release = work_.path() / "let-go";
  // The first argument is where the program writes its label, the second a file whose appearance
  // lets it end.
  Process running(target_, {(work_.path() / "running.txt").native(), release.native()});
  ASSERT_TRUE(running.started());

  UpdateService service(settings("newer.json"));
  auto found = service.check();
  ASSERT_TRUE(found) << found.error();
  // There are two levels to test: the outer result says whether the check worked, the inner
  // optional whether it found a newer release.
  ASSERT_TRUE(found.value().has_value());
  EXPECT_EQ(found.value()->version, "0.2.0");
  EXPECT_EQ(found.value()->notes, "Notes of 0.2.0");

  std::vector<DownloadEvent> events;
  Status downloaded =
      service.download([&](const DownloadEvent& event) { events.push_back(event); });
  ASSERT_TRUE(downloaded) << downloaded.error();
  // Four events are Started, at least two of progress, and Finished.
  ASSERT_GE(events.size(), 4u) << "a 300 KiB download reports progress more than once";
  EXPECT_EQ(events.front().kind, Kind::started);
  EXPECT_EQ(events.front().content_length, fixture_->new_app.size());
  EXPECT_EQ(events.back().kind, Kind::finished);
  std::uint64_t received = 0;
  // Leaves out the first and last event, which were checked above, so that only the progress
  // chunks are added up.
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i].kind, Kind::progress);
    received += events[i].chunk_length;
  }
  EXPECT_EQ(received, fixture_->new_app.size());

  Status installed = service.install();
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(read_text(target_), fixture_->new_app);
  EXPECT_EQ(installed_label(), "new");
  // The running program was set aside, not overwritten; it cannot be
  // removed while it runs.
  const fs::path aside = target_.native() + L".replaced";
  EXPECT_EQ(read_text(aside), fixture_->old_app);
  // Called while the old program still runs, the cleanup must tolerate the file it cannot delete.
  remove_replaced_programs(target_);
  EXPECT_TRUE(fs::exists(aside)) << "Windows keeps a running program's file";

  // Creating the file lets the old program end, and the wait below makes sure that Windows has
  // released its executable before the cleanup is tried again.
  write_text(release, "");
  ASSERT_TRUE(running.wait());
  // The next start removes it, and nothing else.
  write_text(work_.path() / "journal.md", "kept");
  remove_replaced_programs(target_);
  EXPECT_FALSE(fs::exists(aside));
  EXPECT_TRUE(fs::exists(target_));
  EXPECT_TRUE(fs::exists(work_.path() / "journal.md"));
  EXPECT_EQ(kept_downloads(), 0);
}

TEST_F(WindowsUpdateTest, InstallsEveryAcceptedDownloadForm) {
  // A plain (not prehashed) signature, and an answer without a length.
  for (const char* manifest : {"legacy.json", "chunked.json"}) {
    SCOPED_TRACE(manifest);
    // The round before has installed the new program, so the old one is put back; otherwise the
    // label check could pass without an install.
    write_text(target_, fixture_->old_app);
    UpdateService service(settings(manifest));
    auto found = service.check();
    // Requires a release as well as a successful check. error() is read only when the check
    // failed, since a successful result has none to show.
    ASSERT_TRUE(found && found.value()) << (found ? "" : found.error());
    Status downloaded = service.download([](const DownloadEvent&) {});
    ASSERT_TRUE(downloaded) << downloaded.error();
    Status installed = service.install();
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(installed_label(), "new");
  }
}

// Each case here passes the check and must fail in the download, after which install has nothing
// to put in place. The target and the temporary folder are examined in every round, so a partial
// install or a leftover file shows up under its manifest's name.
TEST_F(WindowsUpdateTest, NeverInstallsWhatFailsAnyCheck) {
  struct Case {
    const char* manifest;
    std::string failure;  // a part of the failure text
  };
  const Case cases[] = {
      {"bad-signature.json", kBadSignature},
      {"other-key.json", kOtherKey},
      {"tampered.json", kBadSignature},
      {"malformed-signature.json", kMalformedSignature},
      {"relabelled.json", "The update signature is not for version 0.3.0 on windows-x86_64."},
      {"other-platform.json", "The update signature is not for version 0.2.0 on windows-x86_64."},
      {"missing-download.json", "The update server answered with status 404."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manifest);
    UpdateService service(settings(c.manifest));
    auto found = service.check();
    ASSERT_TRUE(found && found.value()) << (found ? "" : found.error());
    Status downloaded = service.download([](const DownloadEvent&) {});
    ASSERT_FALSE(downloaded);
    // Looks for a part of the text, so that a case need not repeat the whole message.
    EXPECT_NE(downloaded.error().find(c.failure), std::string::npos) << downloaded.error();
    // Called on purpose after the failed download: a caller that ignores that failure must still
    // not get the file installed.
    Status installed = service.install();
    EXPECT_FALSE(installed);
    EXPECT_EQ(read_text(target_), fixture_->old_app);
    EXPECT_EQ(kept_downloads(), 0);
  }

  // Releases that are no update, and manifests that are refused outright.
  for (const char* manifest : {"older.json", "equal.json"}) {
    UpdateService service(settings(manifest));
    auto found = service.check();
    ASSERT_TRUE(found) << found.error();
    EXPECT_FALSE(found.value().has_value()) << manifest;
  }
  // These fail already in the check, before any download is asked for. The expected address stops
  // before the port, which the fixture chooses.
  const Case refused[] = {
      {"plain-http-download.json", "The update address must use HTTPS: http://localhost:"},
      {"not-json.json", "manifest"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.manifest);
    UpdateService service(settings(c.manifest));
    auto found = service.check();
    ASSERT_FALSE(found);
    EXPECT_NE(found.error().find(c.failure), std::string::npos) << found.error();
  }
  // Plain HTTP anywhere but to 127.0.0.1 is refused before any transfer.
  UpdateSettings elsewhere = settings("newer.json");
  elsewhere.endpoint =
      "http://localhost:" + std::to_string(fixture_->port) + "/manifests/newer.json";
  auto found = UpdateService(elsewhere).check();
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error(), "The update address must use HTTPS: " + elsewhere.endpoint);
  EXPECT_EQ(read_text(target_), fixture_->old_app);
}

TEST_F(WindowsUpdateTest, BoundsEveryDownloadAndRemovesWhatItReceived) {
  struct Case {
    const char* manifest;
    std::string failure;
  };
  // The limits are small enough to be reached quickly: two seconds of slow transfer and 4 MiB,
  // that is 4194304 bytes. The limits not set here keep their defaults.
  UpdateLimits limits;
  limits.download_low_speed_seconds = 2;
  limits.download_max_bytes = 4 * 1024 * 1024;
  const Case cases[] = {
      // An announced 8 GiB fails before a byte is written; a body without
      // end is stopped at the limit.
      {"huge-download.json", too_large_text(limits.download_max_bytes)},
      {"endless-download.json", too_large_text(limits.download_max_bytes)},
      // 4 bytes a second is slower than 1 KiB a second.
      {"trickle-download.json", "Could not reach the update server: the transfer was slower than"},
      // No answer at all within the stall time.
      {"hang-download.json", "Could not reach the update server: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manifest);
    UpdateSettings bounded = settings(c.manifest);
    bounded.limits = limits;
    UpdateService service(bounded);
    // The check has to succeed, because only the download address behind each manifest misbehaves.
    auto found = service.check();
    ASSERT_TRUE(found && found.value()) << (found ? "" : found.error());
    const auto started = std::chrono::steady_clock::now();
    Status downloaded = service.download([](const DownloadEvent&) {});
    ASSERT_FALSE(downloaded);
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // message begins with the expected text.
    EXPECT_EQ(downloaded.error().rfind(c.failure, 0), 0u) << downloaded.error();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30))
        << "each bound is seconds, not the thirty minutes of the whole transfer: "
        << downloaded.error();
    // Bytes may have been written before a limit was reached, and they must be gone once
    // download() returns.
    EXPECT_EQ(kept_downloads(), 0);
  }
}

TEST_F(WindowsUpdateTest, ACancelEndsAWaitingTransferAtOnceNotAfterTheStallTime) {
  // The worker cancels when the program ends; a wait held for the stall time
  // (thirty seconds) would hold the program's end, and its journal, as long.
  struct Case {
    const char* name;
    bool in_the_check;
  };
  for (const Case& c : {Case{"a check that waits", true}, Case{"a download that waits", false}}) {
    SCOPED_TRACE(c.name);
    UpdateSettings waiting = settings("hang-download.json");
    // The path climbs out of the manifests folder to the server's hang address, so the manifest
    // request itself gets no answer.
    if (c.in_the_check) waiting.endpoint = fixture_->manifest_url("../hang/manifest");
    UpdateService service(waiting);
    std::string failure;
    // A download needs a release found beforehand. That check is answered normally; only the file
    // named in the manifest hangs.
    if (!c.in_the_check) {
      auto found = service.check();
      ASSERT_TRUE(found && found.value()) << (found ? "" : found.error());
    }
    // check() and download() block their caller, so they run on a second thread while this one
    // cancels. That thread writes failure and this one reads it only after the join, so no lock is
    // needed.
    std::thread transfer([&] {
      if (c.in_the_check) {
        auto found = service.check();
        failure = found ? "(found)" : found.error();
      } else {
        Status downloaded = service.download([](const DownloadEvent&) {});
        failure = downloaded ? "(downloaded)" : downloaded.error();
      }
    });
    // Half a second gives the request time to get under way, so that the cancel meets a waiting
    // transfer and not one that has yet to start.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto cancelled = std::chrono::steady_clock::now();
    service.cancel();
    transfer.join();
    EXPECT_EQ(failure, "The update transfer was cancelled.");
    // Five seconds leaves room for a busy machine but stays far below the thirty-second stall
    // time, so a transfer that merely timed out would not pass.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(5));
    EXPECT_EQ(kept_downloads(), 0);
  }
}

// The folder of this test program, where the build put its companions.
fs::path test_folder() {
  // A null module asks for the path of the running executable, which does not depend on the
  // current folder.
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return fs::path(self).parent_path();
}

// Each case builds a program folder and a second folder, then starts a probe that writes its
// outcome to a file. The probe is a separate process because the search depends on where the
// executable lies, and a library once loaded would stay loaded for the next case.
TEST(WindowsSignatureLibrary, ComesFromTheProgramsOwnFolderOnlyAndIsAMessageWhenItCannot) {
  const std::string no_library = kNoSignatureLibrary;
  struct Case {
    const char* name;
    std::string beside;  // what lies beside the program: "real", "damaged" or ""
    bool elsewhere;      // a real copy in the current folder and on PATH
    std::string outcome;
  };
  const Case cases[] = {
      {"the real library beside the program", "real", false, "ready"},
      {"none beside it, one in the current folder and on PATH", "", true, no_library},
      {"a damaged one beside it", "damaged", true, no_library},
  };
  const fs::path real = test_folder() / "libsodium.dll";
  ASSERT_TRUE(fs::exists(real)) << "the build copies libsodium.dll beside the tests";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolder work;
    const fs::path program_folder = work.path() / "program";
    const fs::path elsewhere = work.path() / "elsewhere";
    fs::create_directories(program_folder);
    fs::create_directories(elsewhere);
    // The probe is copied, not run where it was built, since the real library lies beside it
    // there.
    fs::copy_file(test_folder() / "signature_library_probe.exe",
                  program_folder / "signature_library_probe.exe");
    if (c.beside == "real") {
      fs::copy_file(real, program_folder / "libsodium.dll");
    } else if (c.beside == "damaged") {
      // The file begins like a Windows program but cannot be loaded. The intact copy elsewhere
      // must not be used in its place.
      write_text(program_folder / "libsodium.dll", "MZ not a library");
    }
    if (c.elsewhere) fs::copy_file(real, elsewhere / "libsodium.dll");
    // The old value is kept because the change below applies to this whole process and is
    // inherited by whatever it starts.
    const std::wstring path_before = _wgetenv(L"PATH") != nullptr ? _wgetenv(L"PATH") : L"";
    if (c.elsewhere)
      SetEnvironmentVariableW(L"PATH", (elsewhere.native() + L";" + path_before).c_str());
    const fs::path output = work.path() / "outcome.txt";
    // The last argument makes the second folder the probe's current folder, the other place
    // besides PATH where a library search might look.
    Process probe(program_folder / "signature_library_probe.exe", {output.native()}, elsewhere);
    ASSERT_TRUE(probe.wait());
    SetEnvironmentVariableW(L"PATH", path_before.c_str());
    EXPECT_EQ(read_text(output), c.outcome);
  }
}

// Covers a target that does not exist, one that is a folder and one marked read-only, then a
// replacement whose writer gives up halfway.
TEST(WindowsSelfReplace, RefusesTargetsItCannotReplaceAndLeavesThemAsTheyWere) {
  TemporaryFolder work;
  const fs::path folder_target = work.path() / "folder.exe";
  fs::create_directory(folder_target);
  const fs::path read_only = work.path() / "read-only.exe";
  write_text(read_only, "old");
  SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_READONLY);
  const std::vector<std::uint8_t> bytes = {'n', 'e', 'w'};
  struct Case {
    fs::path target;
    std::string reason;
  };
  const Case cases[] = {
      {work.path() / "missing.exe", "Cannot install the update over "},
      {folder_target, "it is not a regular file"},
      {read_only, "the file is not writable"},
  };
  for (const Case& c : cases) {
    Status replaced = replace_executable(c.target, bytes);
    ASSERT_FALSE(replaced) << c.target.string();
    EXPECT_NE(replaced.error().find(c.reason), std::string::npos) << replaced.error();
  }
  EXPECT_EQ(read_text(read_only), "old");
  // Windows does not delete a file with the read-only attribute, so it is cleared before the
  // folder is removed.
  SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_NORMAL);

  // A writer that fails leaves the old program and no temporary copy.
  const fs::path target = work.path() / "dovrel.exe";
  write_text(target, "old");
  // The writer hands over 1000 bytes before it fails, so there is a partial copy to clean up. Its
  // own error text must reach the caller unchanged.
  Status failed = replace_executable_with(target, [](const AppendBytes& append) -> Status {
    append(std::vector<std::uint8_t>(1000, 'x'));
    return fail("The update signature does not match the downloaded file.");
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "The update signature does not match the downloaded file.");
  EXPECT_EQ(read_text(target), "old");
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(work.path())) left.push_back(entry.path());
  // missing.exe is not among the three: a refused replacement must not create its target either.
  EXPECT_EQ(left.size(), 3u) << "folder.exe, read-only.exe and dovrel.exe only";
}

TEST(WindowsSelfReplace, ASecondUpdateBeforeARestartSetsTheFirstAsideUnderANameOfItsOwn) {
  TemporaryFolder work;
  const fs::path target = work.path() / "dovrel.exe";
  write_text(target, "first");
  // The first set-aside file is held open, as a running program's is.
  ASSERT_TRUE(replace_executable(target, std::vector<std::uint8_t>{'2'}));
  const fs::path aside = target.native() + L".replaced";
  // Sharing only reads forbids others to rename or delete the file while the handle is open, so
  // the second replacement cannot reuse its name.
  HANDLE held =
      CreateFileW(aside.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(replace_executable(target, std::vector<std::uint8_t>{'3'}));
  EXPECT_EQ(read_text(target), "3");
  EXPECT_EQ(read_text(aside), "first");
  int set_aside = 0;
  // Each name that begins with the set-aside name adds one, so names with something appended count
  // too.
  for (const auto& entry : fs::directory_iterator(work.path()))
    set_aside += entry.path().filename().wstring().rfind(L"dovrel.exe.replaced", 0) == 0;
  // One file holds "first", the other the "2" that the second replacement set aside.
  EXPECT_EQ(set_aside, 2);
  // With the handle closed nothing holds either file, so a single cleanup must remove both and
  // leave only the target.
  CloseHandle(held);
  remove_replaced_programs(target);
  std::vector<std::wstring> left;
  for (const auto& entry : fs::directory_iterator(work.path()))
    left.push_back(entry.path().filename().wstring());
  EXPECT_EQ(left, std::vector<std::wstring>{L"dovrel.exe"});
}

TEST(WindowsRelaunch, StartsTheProgramWithItsArgumentsOnlyAfterTheWindowAndTheBrowserAreGone) {
  struct Case {
    const char* name;
    // The order in which the two ends are reported; a number may be absent or occur twice.
    std::vector<int> ends;  // 0: the window, 1: the browser process
    int relaunches;
  };
  const Case cases[] = {
      {"window, then browser", {0, 1}, 1},
      {"browser, then window", {1, 0}, 1},
      {"window alone", {0}, 0},
      {"browser alone", {1}, 0},
      {"reported twice", {0, 1, 1, 0}, 1},
  };
  for (const Case& c : cases) {
    int relaunches = 0;
    RelaunchOrder order([&] { ++relaunches; });
    bool ended[2] = {false, false};
    for (int end : c.ends) {
      // Looks at the count before the next end is reported. In "window, then browser" it must be 0
      // before both reports and may become 1 only with the second.
      if (!ended[0] || !ended[1]) {
        EXPECT_EQ(relaunches, 0) << c.name << ": started too early";
      }
      // Once both flags are set the check above is passed over, so in "reported twice" the last
      // two reports are judged by the final count, which must still be 1.
      ended[end] = true;
      if (end == 0) {
        order.window_destroyed();
      } else {
        order.browser_process_exited();
      }
    }
    EXPECT_EQ(relaunches, c.relaunches) << c.name;
    EXPECT_EQ(order.relaunched(), c.relaunches == 1) << c.name;
  }

  // The relaunch itself: the program by its full path and the arguments as
  // they were given, quoting included.
  TemporaryFolder work;
  const fs::path record = work.path() / "arguments.txt";
  // The recorder inherits this variable and learns from it where to write. Passing the path as an
  // argument would alter the command line under test.
  SetEnvironmentVariableW(L"DOVREL_RECORD_TO", record.c_str());
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const fs::path recorder = fs::path(self).parent_path() / L"record_arguments.exe";
  // The values are hard to quote: a space with a backslash at the end, which would escape the
  // closing quote if it were not doubled, quotes inside the text, and a letter outside ASCII.
  const std::vector<std::string> arguments = {"dovrel.exe", "--journal", "C:\\My Journal\\",
                                              "say \"hi\"", "Zoë"};
  Relauncher relauncher(recorder, arguments);
  auto nothing = relauncher.start_if_requested();
  ASSERT_TRUE(nothing);
  EXPECT_FALSE(nothing.value().has_value()) << "no restart was asked for";
  relauncher.request();
  std::string recorded;
  // The request is made once, and each attempt relies on it still standing. An attempt waits up to
  // 300 times 100 milliseconds, that is 30 seconds, for the record.
  for (int attempt = 0; attempt < 3 && recorded.empty(); ++attempt) {
    fs::remove(record);
    auto started = relauncher.start_if_requested();
    ASSERT_TRUE(started) << started.error();
    ASSERT_TRUE(started.value().has_value());
    for (int waited = 0; waited < 300 && !fs::exists(record); ++waited)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The file can exist before its content does; an empty read leads to another attempt.
    recorded = read_text(record);
  }
  SetEnvironmentVariableW(L"DOVREL_RECORD_TO", nullptr);
  // The first entry, dovrel.exe, is not recorded, because it is the program's own name and not an
  // argument to pass on.
  EXPECT_EQ(recorded, "--journal\nC:\\My Journal\\\nsay \"hi\"\nZoë\n");

  Relauncher missing(work.path() / "gone.exe", arguments);
  // With a restart requested, a program that cannot be started must give an error, not the empty
  // success that stands for no request.
  missing.request();
  auto failed = missing.start_if_requested();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().rfind("Could not start ", 0), 0u) << failed.error();
}

}  // namespace
}  // namespace dovrel::update
