/*
 * Drives a WebViewPage against a fake environment and a fake view, so the tests play the browser's
 * part and read the effects from what the fakes recorded. The fixture registers a few operations
 * on a Bridge, attaches the page and lets the main loop run; a test then sends messages, requests
 * addresses or navigates, and compares the posted answers. Replies can be held back and given
 * later, even from another thread. Since work is queued, the loop has to run before results are
 * checked. The last group adds a CloseRequest to the same bridge and page.
 */
#include "web_view_page.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <deque>
#include <thread>

#include "close_request.h"
#include "command_contract.h"
#include "fake_webview.h"
#include "main_loop_windows.h"
#include "page_origin.h"

namespace dovrel::windows {
namespace {

using namespace std::chrono_literals;
using testing::FakeEnvironment;
using testing::FakeResponse;
using testing::FakeWebView;

// A page of three files, compressed as the build compresses them.
struct SmallPage {
  struct File {
    std::string path;
    std::string text;
    std::string compressed;
  };
  // These strings own the bytes that the table points into. They must not change once the table is
  // built, and a copy of the whole object would have a table that still points into the original.
  std::vector<File> files;
  std::vector<Asset> table;

  SmallPage() {
    files = {{"/assets/app.js", "console.log('app');", ""},
             {"/index.html", "<!doctype html><title>Dovrel</title>", ""},
             {"/notes/index.html", "<p>notes</p>", ""}};
    for (File& file : files) {
      // compressBound gives the largest size the result can need. compress2 then replaces it with
      // the size really used, and the second resize cuts off the unused tail.
      uLongf size = compressBound(static_cast<uLong>(file.text.size()));
      file.compressed.resize(size);
      compress2(reinterpret_cast<Bytef*>(file.compressed.data()), &size,
                reinterpret_cast<const Bytef*>(file.text.data()),
                static_cast<uLong>(file.text.size()), 9);
      file.compressed.resize(size);
    }
    // Pointers are taken in a loop of their own, after every string has its final size, because a
    // resize can move the bytes.
    for (const File& file : files) {
      table.push_back(Asset{file.path,
                            reinterpret_cast<const unsigned char*>(file.compressed.data()),
                            file.compressed.size(), file.text.size()});
    }
  }
};

const std::wstring kOrigin = L"https://app.dovrel.invalid";
const std::wstring kStart = L"https://app.dovrel.invalid/index.html";

void run_queued_work() {
  // Queued tasks and completion handlers run; nothing here waits on a timer.
  run_messages_until([] { return false; }, 50ms);
}

class WebViewPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The argument is declared as text, and the bridge checks that: a number sent here is answered
    // with an error.
    bridge.add_command("echo", {{"text", ArgumentType::text}},
                       [](const json& arguments) -> Result<json> { return arguments["text"]; });
    // The size travels as text and is turned into a number here, so "10" gives ten letters x. This
    // lets a test choose whether its answer is small or large.
    bridge.add_command(
        "large", {{"size", ArgumentType::text}}, [](const json& arguments) -> Result<json> {
          return json(std::string(std::stoul(arguments["size"].get<std::string>()), 'x'));
        });
    // An operation that answers only when the test says (an update check that waits).
    bridge.add_shell_operation(
        "later", [this](const json&, Reply reply) { held.push_back(std::move(reply)); });
    // The two callbacks only count. The first has already run once when a test begins, because
    // loading the start page counts too, so tests that change documents expect 2.
    page = std::make_unique<WebViewPage>(
        bridge, page_files.table,
        WebViewPage::Events{[this] { ++pages_left; }, [this] { ++closes; }});
    ASSERT_TRUE(page->attach(environment.get(), view.get()));
    // Loading the page waits for a completion handler, so the loop runs here and every test starts
    // with the page already loaded.
    run_queued_work();
  }

  // The answers posted to the page, parsed.
  std::vector<json> posted() const {
    // The fake keeps every message since the start of the test, in order, so tests compare the
    // whole list or look at its last entry.
    std::vector<json> messages;
    for (const std::string& text : view->posted) messages.push_back(json::parse(text));
    return messages;
  }

  // Wraps the message as the page's script does: send(7, m) arrives as an object with "id" 7 and
  // "message" m. The last argument is the address of the sending document, which is our own page
  // unless a test says otherwise.
  void send(int id, const json& message, const std::wstring& from = kStart) {
    view->message_from_page(json{{"id", id}, {"message", message}}.dump(), from);
    run_queued_work();
  }

  // Members are destroyed in reverse order, so the page goes before the view, the environment, the
  // bridge and the files it was given.
  SmallPage page_files;
  Bridge bridge;
  ComPtr<FakeEnvironment> environment = make_com<FakeEnvironment>();
  ComPtr<FakeWebView> view = make_com<FakeWebView>();
  std::unique_ptr<WebViewPage> page;
  std::deque<Reply> held;
  int pages_left = 0;
  int closes = 0;
};

TEST_F(WebViewPageTest, SetsTheViewUpAndLoadsThePageOnceTheBridgeScriptIsIn) {
  const std::map<std::string, BOOL> expected{
      {"AreDevToolsEnabled", FALSE},
      {"IsStatusBarEnabled", FALSE},
      {"IsZoomControlEnabled", FALSE},
      {"AreHostObjectsAllowed", FALSE},
      {"IsWebMessageEnabled", TRUE},
      {"IsScriptEnabled", TRUE},
      // The fake has no context menu event: no browser menu at all.
      {"AreDefaultContextMenusEnabled", FALSE}};
  // The whole map is compared, so a setting changed beyond those listed fails the test as well as
  // one left out.
  EXPECT_EQ(view->settings->put, expected);
  ASSERT_EQ(view->filters.size(), 1u);
  EXPECT_EQ(view->filters[0].first, kOrigin + L"/*");
  EXPECT_EQ(view->filters[0].second, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  ASSERT_EQ(view->scripts.size(), 1u);
  const std::string script = platform::windows::utf8_from_wide(view->scripts[0]);
  EXPECT_NE(script.find("window.chrome && window.chrome.webview"), std::string::npos);
  EXPECT_NE(script.find("!== \"https://app.dovrel.invalid\""), std::string::npos);
  EXPECT_NE(script.find(declared_shell_failure("no_answer")), std::string::npos);
  // The address is found as a literal above; the bare word ORIGIN must not occur anywhere in the
  // finished script.
  EXPECT_EQ(script.find("ORIGIN"), std::string::npos);
  EXPECT_EQ(view->navigations, std::vector<std::wstring>{kStart});
  // The fake notes for each navigation whether a script was registered by then. A page loaded
  // earlier would start without its bridge.
  EXPECT_EQ(view->navigated_with_script, std::vector<bool>{true});
  EXPECT_TRUE(page->shows_own_page());
  EXPECT_EQ(pages_left, 1);
}

TEST_F(WebViewPageTest, AnswersThePageFilesWithTheirTypesAndThePolicyOnHtml) {
  struct Case {
    std::wstring address;
    std::string body;
    std::string type;
    bool policy;
  };
  const std::string csp(kContentSecurityPolicy);
  const Case cases[] = {
      {kOrigin + L"/", "<!doctype html><title>Dovrel</title>", "text/html; charset=utf-8", true},
      {kOrigin, "<!doctype html><title>Dovrel</title>", "text/html; charset=utf-8", true},
      {kOrigin + L"/assets/app.js?v=2#top", "console.log('app');", "text/javascript; charset=utf-8",
       false},
      {kOrigin + L"/notes/", "<p>notes</p>", "text/html; charset=utf-8", true},
      // An address the page routes itself gets the page.
      {kOrigin + L"/2024/05/01", "<!doctype html><title>Dovrel</title>", "text/html; charset=utf-8",
       true},
  };
  // The cases cover how an address becomes a file: the bare origin and a path ending in a slash
  // lead to an index.html, and "?v=2#top" is dropped before the lookup.
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::windows::utf8_from_wide(c.address));
    ComPtr<FakeResponse> answer = view->request(c.address);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, c.body);
    EXPECT_EQ(answer->header("Content-Type"), c.type);
    // An empty optional means the header must be absent, not merely empty.
    EXPECT_EQ(answer->header("Content-Security-Policy"),
              c.policy ? std::optional<std::string>(csp) : std::nullopt);
  }
  // Addresses near the origin are not ours, should the filter ever pass them.
  for (const std::wstring address :
       {L"https://app.dovrel.invalid.example.com/index.html", L"https://app.dovrel.invalid:8080/",
        L"https://app.dovrel.invalid@example.com/", L"http://app.dovrel.invalid/"}) {
    ComPtr<FakeResponse> answer = view->request(address);
    ASSERT_TRUE(answer);
    // An unknown path on our own origin gets the page, but these must not: a longer host name,
    // another port, our name placed before an @, and plain http all end in 404.
    EXPECT_EQ(answer->status, 404);
    EXPECT_EQ(answer->header("Content-Security-Policy"), std::nullopt);
  }
}

TEST_F(WebViewPageTest, RefusesNavigationsToOtherOriginsAndEveryNewWindow) {
  const std::pair<std::wstring, bool> cases[] = {
      {kOrigin + L"/index.html?day=2024-05-01", true},
      {L"https://example.com/", false},
      {L"https://app.dovrel.invalid.example.com/", false},
      {L"http://app.dovrel.invalid/index.html", false},
      {L"file:///C:/Users/me/journal.md", false},
      {L"javascript:alert(1)", false},
  };
  for (const auto& [address, allowed] : cases) {
    SCOPED_TRACE(platform::windows::utf8_from_wide(address));
    EXPECT_EQ(view->navigate_from_page(address), allowed);
    // A refused navigation must leave the page's own state alone, or later messages would be
    // treated as coming from a foreign document.
    EXPECT_TRUE(page->shows_own_page());
  }
  auto window = make_com<testing::FakeNewWindowArgs>();
  ASSERT_TRUE(view->on_new_window);
  view->on_new_window->Invoke(view.get(), window.get());
  // Marking the request as handled without giving it a window is how WebView2 is told to open
  // nothing.
  EXPECT_TRUE(window->handled);
  EXPECT_FALSE(window->given_window);
}

TEST_F(WebViewPageTest, AnswersEachMessageByItsIdInTheOrderTheCommandsRan) {
  // The ids are deliberately out of numeric order. The answers must come back as 7, 3, 4, 5, which
  // shows that an id is only returned and plays no part in the order.
  send(7, {{"command", "echo"}, {"args", {{"text", "first"}}}});
  send(3, {{"command", "echo"}, {"args", {{"text", "second"}}}});
  // 5 is a number where the command declares text, so the bridge answers with an error and echo
  // does not run.
  send(4, {{"command", "echo"}, {"args", {{"text", 5}}}});
  send(5, {{"shell", "nothing"}});
  EXPECT_EQ(posted(),
            (std::vector<json>{
                {{"id", 7}, {"answer", {{"ok", true}, {"value", "first"}}}},
                {{"id", 3}, {"answer", {{"ok", true}, {"value", "second"}}}},
                {{"id", 4},
                 {"answer",
                  {{"ok", false}, {"error", "The argument \"text\" of \"echo\" must be text."}}}},
                {{"id", 5},
                 {"answer",
                  {{"ok", false},
                   {"error", declared_shell_failure("unknown_shell_operation", "nothing")}}}},
            }));
}

TEST_F(WebViewPageTest, RefusesMessagesThatAreNotFromOurPageOrNotReadable) {
  // A document of another origin inside our page: refused, nothing runs.
  send(1, {{"shell", "later"}}, L"https://example.com/frame.html");
  // Not { id, message }.
  view->message_from_page("[1, 2]", kStart);
  view->message_from_page(json{{"id", "x"}, {"message", {{"shell", "later"}}}}.dump(), kStart);
  run_queued_work();
  // Two of the messages asked for "later", which would have stored a reply here. An empty queue
  // proves that neither reached the operation.
  EXPECT_TRUE(held.empty());
  const json refused = {{"ok", false}, {"error", declared_shell_failure("not_own_page")}};
  const json unreadable = {{"ok", false}, {"error", declared_shell_failure("unreadable_message")}};
  // Whatever id can be read is returned: the array has none and gets null, while "x" comes back
  // unchanged although it is not a valid id.
  EXPECT_EQ(posted(), (std::vector<json>{{{"id", 1}, {"answer", refused}},
                                         {{"id", nullptr}, {"answer", unreadable}},
                                         {{"id", "x"}, {"answer", unreadable}}}));
}

TEST_F(WebViewPageTest, NothingGoesToADocumentOfAnotherOrigin) {
  // Should the view ever show another origin, that document gets no answers or events.
  view->source = L"https://example.com/";
  // Here the view itself shows the other origin, so even a refusal is withheld. In the test
  // before, only the sender was foreign and the view still showed our page, so the refusal was
  // posted.
  send(1, {{"command", "echo"}, {"args", {{"text", "hello"}}}}, L"https://example.com/");
  page->emit_page_event("folder-changed", json{{"root", "C:\\journal"}});
  EXPECT_TRUE(view->posted.empty());
}

TEST_F(WebViewPageTest, KeepsALargeAnswerForOneDownload) {
  // 204,800 characters are too many for a message, so the page is given an address to fetch the
  // answer from instead.
  const std::size_t size = 200 * 1024;
  send(1, {{"command", "large"}, {"args", {{"size", std::to_string(size)}}}});
  ASSERT_EQ(view->posted.size(), 1u);
  const json message = posted()[0];
  EXPECT_EQ(message["id"], 1);
  ASSERT_TRUE(message["answer"]["fetch"].is_string());
  EXPECT_EQ(message["answer"]["ok"], true);
  const std::string address = message["answer"]["fetch"];
  EXPECT_TRUE(address.starts_with("/.answers/"));
  // The prefix has 10 characters and at least 32 must follow, so the address is 42 or longer.
  EXPECT_GE(address.size(), std::string("/.answers/").size() + 32);

  const std::wstring url = kOrigin + platform::windows::wide_from_utf8(address);
  ComPtr<FakeResponse> first = view->request(url);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(first->header("Content-Type"), "application/json; charset=utf-8");
  // The download holds the complete answer with "ok" and "value", in the form a small answer has
  // inside its message.
  EXPECT_EQ(json::parse(first->body), (json{{"ok", true}, {"value", std::string(size, 'x')}}));
  // The first download used the answer up, so the same address now gives 404 with a declared
  // failure as its text.
  ComPtr<FakeResponse> again = view->request(url);
  EXPECT_EQ(again->status, 404);
  EXPECT_EQ(again->body, declared_shell_failure("no_kept_answer"));

  // A small one comes in the message itself.
  send(2, {{"command", "large"}, {"args", {{"size", "10"}}}});
  EXPECT_EQ(posted()[1], (json{{"id", 2}, {"answer", {{"ok", true}, {"value", "xxxxxxxxxx"}}}}));
}

TEST_F(WebViewPageTest, ANewDocumentGetsNoAnswersOrDownloadsMeantForTheOldOne) {
  // This answer is kept for download but never fetched, so only the change of document can remove
  // it.
  send(1, {{"command", "large"}, {"args", {{"size", std::to_string(100 * 1024)}}}});
  const std::string address = posted()[0]["answer"]["fetch"];
  send(2, {{"shell", "later"}});
  ASSERT_EQ(held.size(), 1u);
  ASSERT_TRUE(view->navigate_from_page(kStart));  // a reload
  EXPECT_EQ(pages_left, 2);
  // The operation was started by the old document. Its reply is still valid to call, but the
  // answer must be dropped, since the new document could be using the same id for something else.
  held.front()(json("too late"));
  run_queued_work();
  // The one message is the large answer's address, posted before the reload.
  EXPECT_EQ(view->posted.size(), 1u);
  EXPECT_EQ(view->request(kOrigin + platform::windows::wide_from_utf8(address))->status, 404);
}

TEST_F(WebViewPageTest, AnAnswerFromAnotherThreadIsPostedOnTheWindowThread) {
  send(1, {{"shell", "later"}});
  ASSERT_EQ(held.size(), 1u);
  // The thread gets its own copy of the reply, and join makes sure the call has finished before
  // the check below. Nothing is posted yet, because posting is left to the window thread's loop.
  std::thread([reply = held.front()] { reply(json(42)); }).join();
  EXPECT_TRUE(view->posted.empty());
  run_queued_work();
  EXPECT_EQ(posted(), (std::vector<json>{{{"id", 1}, {"answer", {{"ok", true}, {"value", 42}}}}}));
}

TEST_F(WebViewPageTest, EventsReachThePageAsMessagesAndWindowCloseAsks) {
  // An event carries "event" and "detail" but no "id", which is how the two kinds of message
  // differ.
  page->emit_page_event("folder-changed",
                        json{{"root", "C:\\journal"}, {"paths", {"journals/2024-05-01.md"}}});
  EXPECT_EQ(posted(),
            (std::vector<json>{
                {{"event", "folder-changed"},
                 {"detail", {{"root", "C:\\journal"}, {"paths", {"journals/2024-05-01.md"}}}}}}));
  ASSERT_TRUE(view->on_close_requested);
  view->on_close_requested->Invoke(view.get(), nullptr);
  EXPECT_EQ(closes, 1);
  // The page's process ended: a new document will follow.
  view->on_process_failed->Invoke(view.get(), nullptr);
  // One for the first load and one for the ended process; no navigation took place in between.
  EXPECT_EQ(pages_left, 2);
}

TEST_F(WebViewPageTest, LetsGoOfEveryHandlerWhenItGoes) {
  page.reset();
  // The fixture still holds the view, so a handler left registered would outlive the page and
  // could call into it. A change that adds or drops a handler has to change this count.
  EXPECT_EQ(view->removed_handlers, 7);
  EXPECT_FALSE(view->on_message);
}

// The close handshake over the page's messages, as the program wires it.
class CloseHandshakeTest : public WebViewPageTest {
 protected:
  // The base part runs first because it creates the page that the event callback below uses.
  void SetUp() override {
    WebViewPageTest::SetUp();
    // Destroying is only counted here; no real window goes away, so a test can go on and look at
    // what is posted afterwards.
    close = std::make_unique<CloseRequest>(CloseRequest::Window{
        [this] { ++destroyed; }, [] { return false; },
        [this](std::string_view name, const json& detail) { page->emit_page_event(name, detail); },
        true});
    close->add_operations(bridge);
  }
  // The request goes first, while the page that its callback uses still exists.
  void TearDown() override { close.reset(); }

  // Builds the message a close event is expected to become, so that each test states only the
  // detail.
  static json close_event(json detail) {
    return json{{"event", "close-requested"}, {"detail", std::move(detail)}};
  }

  std::unique_ptr<CloseRequest> close;
  int destroyed = 0;
};

TEST_F(CloseHandshakeTest, AListeningPageSavesAndThenDestroysTheWindow) {
  send(1, {{"shell", "listenClose"}});
  close->request();
  // The page is asked to wait for keys still on their way, since no mark can follow them.
  EXPECT_EQ(posted().back(), close_event({{"inputMark", false}, {"waitForQuiet", true}}));
  EXPECT_EQ(destroyed, 0);
  // Once a page listens, the window stays until the page asks for its end. That request is still
  // answered, with a null value, after the window's destruction has been called.
  send(2, {{"shell", "destroyWindow"}});
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(posted().back(), (json{{"id", 2}, {"answer", {{"ok", true}, {"value", nullptr}}}}));
}

TEST_F(CloseHandshakeTest, WithoutAListeningPageTheWindowGoesAfterTheWaitOrASecondRequest) {
  close->request();
  EXPECT_EQ(posted().back(), close_event({{"inputMark", false}, {"waitForQuiet", true}}));
  // Nobody has listened, so a second request ends the window at once instead of waiting.
  close->request();
  EXPECT_EQ(destroyed, 1);
}

TEST_F(CloseHandshakeTest, WithoutAListeningPageTheWaitEnds) {
  const auto start = std::chrono::steady_clock::now();
  close->request();
  // The wait must end by itself, with no second request. The time is taken before the request, and
  // the lower bound of 2900 ms fails a window that goes too early; 20 s leaves room for a slow
  // machine.
  EXPECT_TRUE(run_messages_until([this] { return destroyed > 0; }, 20s));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 2900ms);
}

TEST_F(CloseHandshakeTest, ARequestBeforeThePageListensIsToldAgainWhenItDoes) {
  close->request();
  send(1, {{"shell", "listenClose"}});
  // The event is the last message, so it comes after the answer to "listenClose". Its detail is
  // null here, unlike that of an event sent at the moment of the request.
  EXPECT_EQ(posted().back(), close_event(nullptr));
  // Listening now, a second request does not close at once.
  close->request();
  EXPECT_EQ(destroyed, 0);
}

TEST_F(CloseHandshakeTest, ANewDocumentHasNotListened) {
  send(1, {{"shell", "listenClose"}});
  ASSERT_TRUE(view->navigate_from_page(kStart));
  // The fixture's callback for a left page only counts, so the close request is told by hand that
  // the document changed.
  close->page_left();
  close->request();
  close->request();
  // With the old document's listening forgotten, the second request destroys the window, just as
  // if no page had ever listened.
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
}  // namespace dovrel::windows
