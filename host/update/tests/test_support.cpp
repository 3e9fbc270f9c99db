/*
 * Builds what the update tests run against: temporary folders, minisign keys and signatures, TLS
 * certificates, and a loopback HTTPS server holding a set of good and bad releases. The work is
 * done by the minisign, openssl and node commands, which must be on the PATH. make_release_fixture
 * ties the parts together: files and certificates first, then the server, then the manifests,
 * whose links need the server's port. Setup steps that fail throw, which stops the test before it
 * checks anything.
 */
#include "test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>

// POSIX leaves this declaration to the program. It is handed to the spawned server so that node
// gets the tests' environment.
extern char** environ;

namespace dovrel::update::testing {

TemporaryFolder::TemporaryFolder() {
  // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string and
  // afterwards holds the real path.
  std::string pattern = (fs::temp_directory_path() / "dovrel-update-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

// A file that cannot be opened gives an empty result, not an error.
std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // a command or the server reads the file.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string base64_of(const std::vector<std::uint8_t>& bytes) {
  // The length macro counts a terminating zero: 4 bytes give 9, of which 8 are text.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating zero
  return text;
}

std::string base64_of(const std::string& text) {
  return base64_of(std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::string text_of_base64(const std::string& base64) {
  // Decoded data is never longer than its base64, so this size is enough; length then gives the
  // real one.
  std::string text(base64.size(), '\0');
  std::size_t length = 0;
  // With no ignored characters and no end pointer, libsodium fails on any character it cannot
  // decode instead of stopping there quietly.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(text.data()), text.size(), base64.data(),
                        base64.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    throw std::runtime_error("not base64");
  }
  text.resize(length);
  return text;
}

// The command goes through the shell, so callers put paths in single quotes, and a path must not
// contain one. Its output is discarded; the exception carries only the command.
void run_or_fail(const std::string& command) {
  int status = std::system((command + " >/dev/null 2>&1").c_str());
  if (status != 0) throw std::runtime_error("command failed: " + command);
}

std::string run_and_read_output(const fs::path& program, const fs::path& output_file) {
  // Removes the result of an earlier run, which could otherwise be taken for this one's.
  fs::remove(output_file);
  std::string command = "'" + program.string() + "' '" + output_file.string() + "'";
  // Returns a text no label should equal, so a program that fails to run shows up in the caller's
  // comparison.
  if (std::system(command.c_str()) != 0) return "(did not run)";
  return read_text(output_file);
}

MinisignKeys make_minisign_keys(const fs::path& folder, const std::string& name) {
  MinisignKeys keys{folder / (name + ".pub"), folder / (name + ".key"), {}};
  // -W makes a key without a password, so neither this command nor later signing waits for a
  // prompt.
  run_or_fail("minisign -G -W -p '" + keys.public_key_file.string() + "' -s '" +
              keys.secret_key_file.string() + "'");
  // Encodes the whole file, comment line included, because that is the form the key decoder reads.
  keys.public_key_base64 = base64_of(read_text(keys.public_key_file));
  return keys;
}

std::string sign_with_minisign(const MinisignKeys& keys, const fs::path& file, bool legacy,
                               const std::string& trusted_comment) {
  // The name carries the form and the key, as in "app-new.legacy.release.minisig", so these
  // signatures do not overwrite each other. Signing again with another comment does reuse the
  // name, which is harmless because the text is read back before returning.
  fs::path signature = file.string() + (legacy ? ".legacy" : "") + "." +
                       keys.secret_key_file.stem().string() + ".minisig";
  // Without -t minisign writes a default trusted comment of its own, which the fixture uses for a
  // signature that names no version.
  run_or_fail(std::string("minisign -S ") + (legacy ? "-l " : "") + "-s '" +
              keys.secret_key_file.string() + "' -m '" + file.string() + "' -x '" +
              signature.string() + "'" +
              (trusted_comment.empty() ? "" : " -t '" + trusted_comment + "'"));
  return base64_of(read_text(signature));
}

TestCertificates make_test_certificates(const fs::path& folder) {
  TestCertificates made{folder / "ca.pem", folder / "server.pem", folder / "server.key"};
  fs::path ca_key = folder / "ca.key";
  fs::path request = folder / "server.csr";
  fs::path extensions = folder / "server.ext";
  // Clients match an IP address against the subject alternative name, not the common name, so the
  // server certificate needs this entry.
  write_text(extensions, "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
  auto q = [](const fs::path& p) { return "'" + p.string() + "'"; };
  // Three steps, each using the files of the one before: a self-signed authority, a server key
  // with its request, and the certificate the authority signs. -nodes leaves the keys without a
  // passphrase.
  run_or_fail(
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj "
      "/CN=Dovrel-Test-CA -addext basicConstraints=critical,CA:TRUE -addext "
      "keyUsage=critical,keyCertSign "
      "-keyout " +
      q(ca_key) + " -out " + q(made.authority));
  run_or_fail(
      "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=127.0.0.1 "
      "-keyout " +
      q(made.key) + " -out " + q(request));
  run_or_fail("openssl x509 -req -days 2 -in " + q(request) + " -CA " + q(made.authority) +
              " -CAkey " + q(ca_key) + " -set_serial 1 -extfile " + q(extensions) + " -out " +
              q(made.certificate));
  return made;
}

// Starts the server with its standard input and output on pipes and returns once it has reported
// its port, so a caller can connect at once.
LoopbackServer::LoopbackServer(const fs::path& root, const TestCertificates& certificates) {
  int output[2];
  int input[2];
  // Close-on-exec keeps these descriptors out of other child processes. The copies made on 0 and 1
  // below lose the flag and reach the server.
  if (::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(input, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  std::vector<std::string> arguments = {"node",       DOVREL_TEST_SERVER_SCRIPT,
                                        "--root",     root.string(),
                                        "--cert",     certificates.certificate.string(),
                                        "--key",      certificates.key.string(),
                                        "--lifetime", "300"};
  // These pointers lead into arguments, which must not change before the spawn; the list has to
  // end with a null pointer.
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // Returns the error number itself and does not report through errno.
  int error = ::posix_spawnp(&pid_, "node", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(output[1]);
  ::close(input[0]);
  // Holding the write end keeps the server's input open; it ends when this process closes it or
  // exits.
  input_ = input[1];
  if (error != 0) {
    ::close(output[0]);
    throw std::runtime_error("cannot start node");
  }
  // Reads one byte at a time up to the first newline. With the parent's copy of the write end
  // closed, a server that exits early ends the loop instead of blocking it.
  std::string line;
  char c = 0;
  while (::read(output[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(output[0]);
  if (line.rfind("listening ", 0) != 0)
    throw std::runtime_error("the loopback server did not start: " + line);
  // The prefix is 10 characters long, so "listening 40123" gives 40123.
  port_ = std::stoi(line.substr(10));
}

LoopbackServer::~LoopbackServer() {
  if (input_ >= 0) ::close(input_);
  // kill with 0 or a negative number would signal a whole group of processes, hence the check.
  // Waiting afterwards collects the ended child.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::string LoopbackServer::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

int unused_loopback_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed port asks the system to choose a free one, which getsockname then reads. The socket
  // is closed before returning, so the number is not reserved.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

namespace {

std::string manifest(const std::string& version, const std::string& url,
                     const std::string& signature) {
  // The library turns nested lists of name and value pairs into objects, and dump escapes the
  // texts.
  nlohmann::json json = {
      {"version", version},
      {"notes", "Notes of " + version},
      {"pub_date", "2026-12-16T10:00:00Z"},
      {"platforms", {{"linux-x86_64", {{"url", url}, {"signature", signature}}}}}};
  return json.dump();
}

}  // namespace

std::unique_ptr<ReleaseFixture> make_release_fixture() {
  auto made = std::make_unique<ReleaseFixture>();
  ReleaseFixture& f = *made;
  f.served = f.folder.path() / "served";
  fs::create_directories(f.served / "manifests");
  f.certificates = make_test_certificates(f.folder.path());
  f.keys = make_minisign_keys(f.folder.path(), "release");
  f.other_keys = make_minisign_keys(f.folder.path(), "stranger");
  f.old_app = read_bytes(DOVREL_FAKE_APP_OLD);
  // Padding makes the download long enough for several progress events;
  // the program still runs.
  f.new_app = read_bytes(DOVREL_FAKE_APP_NEW);
  // Comes before the file is written and signed, because the signature has to cover the padding
  // too.
  f.new_app.resize(f.new_app.size() + 300 * 1024, 0);
  write_bytes(f.served / "app-new", f.new_app);
  write_bytes(f.served / "app-old", f.old_app);
  std::vector<std::uint8_t> tampered = f.new_app;
  // Flips one bit and keeps the size, so a length check cannot tell this file from the signed one.
  tampered[tampered.size() / 2] ^= 0x01;
  write_bytes(f.served / "app-tampered", tampered);
  // The port is known only from here on, so all the links are made after this line.
  f.server = std::make_unique<LoopbackServer>(f.served, f.certificates);

  // Releases name their program, version and platform in the signature's
  // trusted comment; the service refuses any other.
  auto sign = [&](const MinisignKeys& keys, const std::string& file, bool legacy = false,
                  const std::string& version = "0.2.0") {
    // For "app-new" the comment reads "dovrel 0.2.0 linux-x86_64 app-new".
    return sign_with_minisign(keys, f.served / file, legacy,
                              "dovrel " + version + " linux-x86_64 " + file);
  };
  std::string signature = sign(f.keys, "app-new");
  auto write = [&](const std::string& name, const std::string& text) {
    write_text(f.served / "manifests" / name, text);
  };
  std::string new_url = f.server->url("/app-new");
  write("newer.json", manifest("0.2.0", new_url, signature));
  write("legacy.json", manifest("0.2.0", new_url, sign(f.keys, "app-new", true)));
  write("chunked.json", manifest("0.2.0", f.server->url("/chunked/app-new"), signature));
  // A valid signature by the right key, but made for the other file.
  write("bad-signature.json", manifest("0.2.0", new_url, sign(f.keys, "app-old")));
  write("other-key.json", manifest("0.2.0", new_url, sign(f.other_keys, "app-new")));
  // A build signed as 0.2.0 offered as 0.3.0, and signatures naming no
  // version or another platform.
  write("relabelled.json", manifest("0.3.0", new_url, signature));
  write("default-comment.json",
        manifest("0.2.0", new_url, sign_with_minisign(f.keys, f.served / "app-new")));
  write("other-platform.json", manifest("0.2.0", new_url,
                                        sign_with_minisign(f.keys, f.served / "app-new", false,
                                                           "dovrel 0.2.0 windows-x86_64 app-new")));
  write("tampered.json", manifest("0.2.0", f.server->url("/app-tampered"), signature));
  write("malformed-signature.json",
        manifest("0.2.0", new_url, base64_of(std::string("not a signature"))));
  // These two differ from newer.json only in version and notes; link and signature stay the same.
  write("older.json", manifest("0.0.9", new_url, signature));
  write("equal.json", manifest("0.1.0", new_url, signature));
  write("plain-http-download.json",
        manifest("0.2.0", "http://127.0.0.1:" + std::to_string(f.server->port()) + "/app-new",
                 signature));
  write("missing-download.json", manifest("0.2.0", f.server->url("/nothing-here"), signature));
  write("not-json.json", "<html>maintenance</html>");
  // Downloads the server holds up: never answered, 4 bytes a second, an
  // announced 8 GiB, and a body without end.
  for (const char* mode : {"hang", "trickle", "huge", "endless"}) {
    // "hang" gives hang-download.json with the path /hang/app-new. The signature is the good one
    // for app-new, so the transfer is what differs.
    write(std::string(mode) + "-download.json",
          manifest("0.2.0", f.server->url("/" + std::string(mode) + "/app-new"), signature));
  }
  return made;
}

}  // namespace dovrel::update::testing
