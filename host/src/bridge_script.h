// The script the host places into its own page before any page script runs:
// it defines `window.__dovrel`, the page's side of the bridge. It is one
// script for both hosts, over each host's own transport (a prefix that
// defines `post`):
// - WebKit: messages go to the script message handler "dovrel"; the host
//   answers with the JSON text of { ok, value } or { ok, error } as the
//   reply's message text, which the page receives as the message of a
//   rejection; host events are "dovrel:<name>" events the host dispatches on
//   `window` itself.
// - WebView2: messages go through window.chrome.webview.postMessage as
//   { id, message }, and the host answers with a web message { id, answer }
//   (WebView2 has no reply per message); host events come as web messages
//   { event, detail }, which the script dispatches as "dovrel:<name>".
// A large answer is { ok, fetch }: the address of the page's origin to
// download it from, once. The script turns a failure into a rejection with
// the plain text. The journal folder read ahead at start may come with the
// page as the reply text it would be (see TreePrefetch); the first
// `read_tree` then answers { early: true } when it still holds, and the
// script gives that. The operations and events are those of the bridge
// contract's "shell" section.
#pragma once

#include <string>
#include <string_view>

namespace dovrel {

// The part common to both transports: given `post` (a message to a promise of
// the host's answer), defines window.__dovrel. NO_ANSWER stands for the
// contract's text of a missing answer.
inline constexpr std::string_view kBridgeScriptBody = R"js(
  const download = window.fetch.bind(window);
  // Steps of a large answer on the performance timeline, for the start-up benchmark.
  const mark = (step) => performance.mark('dovrel:' + step);
  const asText = (reason) =>
    typeof reason === 'string' ? reason : String(reason && reason.message ? reason.message : reason);

  // The host answers with the JSON text of { ok, value } or { ok, error }, or,
  // for a large answer, of { ok, fetch }: the address to download it from.
  const readAnswer = (text) => {
    try {
      const answer = typeof text === 'string' ? JSON.parse(text) : text;
      return answer !== null && typeof answer === 'object' ? answer : null;
    } catch {
      return null;
    }
  };
  // The answer read ahead, until the first read of a folder has been answered.
  let early;
  const takeEarly = () => {
    if (early === undefined) {
      const value = window.__dovrelEarlyAnswer;
      early = value !== null && typeof value === 'object' ? value : null;
      delete window.__dovrelEarlyAnswer;
    }
    const text = early;
    early = null;
    return text;
  };
  const settle = (answer) => {
    if (answer !== null && answer.ok === true) {
      return answer.value === undefined ? null : answer.value;
    }
    throw answer !== null && typeof answer.error === 'string'
      ? answer.error
      : NO_ANSWER;
  };

  // Sends one message; settles once, with the value or a plain text.
  const send = (message) => {
    let pending;
    try {
      pending = post(message);
    } catch (error) {
      return Promise.reject(asText(error));
    }
    const receive = (answer) => {
      if (message.command === 'read_tree') {
        const text = takeEarly();
        const value = answer !== null && answer.ok === true ? answer.value : null;
        if (value !== null && typeof value === 'object' && value.early === true) {
          // Without the answer read ahead, the host reads the folder again.
          if (text === null) return send(message);
          mark('answer-early');
          return settle(text);
        }
      }
      // A large answer waits with the host for one download of its own.
      if (answer !== null && answer.ok === true && typeof answer.fetch === 'string') {
        mark('answer-fetch');
        return download(answer.fetch)
          .then((response) => (response.ok ? response.text() : null))
          .catch(() => null)
          .then((body) => {
            mark('answer-downloaded');
            const read = body === null ? null : readAnswer(body);
            mark('answer-parsed');
            return settle(read);
          });
      }
      return settle(answer);
    };
    // The host's answer arrives as the settled value or as the rejection's
    // message (WebKit); anything else that rejects (no host at all) fails with
    // its own text.
    return Promise.resolve(pending).then(
      (text) => receive(readAnswer(text)),
      (error) => {
        const answer = readAnswer(asText(error));
        if (answer === null) throw asText(error);
        return receive(answer);
      },
    );
  };
  const shell = (operation, args) => send({ shell: operation, args: args === undefined ? {} : args });

  const bridge = {
    invoke: (command, args) => send({ command, args: args === undefined ? {} : args }),
    onCloseRequested: (listener) => {
      if (typeof listener !== 'function') throw new TypeError('onCloseRequested needs a function');
      window.addEventListener('dovrel:close-requested', (event) => listener(event.detail));
      shell('listenClose').catch(() => undefined);
    },
    destroyWindow: () => shell('destroyWindow').then(() => undefined),
    // The self-update service: a newer version ({ version, notes, pubDate })
    // or null; its download, whose events arrive as "dovrel:update-download";
    // its installation; and the restart once the window is gone.
    checkUpdate: () => shell('checkUpdate'),
    downloadUpdate: (onEvent) => {
      const listener = (event) => onEvent(event.detail);
      window.addEventListener('dovrel:update-download', listener);
      return shell('downloadUpdate').then(
        () => window.removeEventListener('dovrel:update-download', listener),
        (failure) => {
          window.removeEventListener('dovrel:update-download', listener);
          throw failure;
        },
      );
    },
    installUpdate: () => shell('installUpdate').then(() => undefined),
    restart: () => shell('restart').then(() => undefined),
    // Whether the shown text wants the engine's spell checker (see the contract).
    spellChecking: (enabled) =>
      shell('spellChecking', { enabled: enabled === true }).then(() => undefined),
  };
  Object.defineProperty(window, '__dovrel', { value: Object.freeze(bridge) });
)js";

// WebKitGTK's transport: the script message handler "dovrel" with a reply.
inline constexpr std::string_view kWebKitTransport = R"js(
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.dovrel;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
)js";

// WebView2's transport: web messages both ways, answers paired by id. ORIGIN
// stands for the page's own origin: another document (a frame, or a page the
// view should never have shown) gets no bridge.
inline constexpr std::string_view kWebView2Transport = R"js(
  const webview = window.chrome && window.chrome.webview;
  if (!webview || window.location.origin !== ORIGIN || window !== window.top) return;
  const waiting = new Map();
  let lastId = 0;
  webview.addEventListener('message', (event) => {
    const data = event.data;
    if (data === null || typeof data !== 'object') return;
    if (typeof data.event === 'string') {
      window.dispatchEvent(new CustomEvent('dovrel:' + data.event, { detail: data.detail }));
      return;
    }
    const settle = waiting.get(data.id);
    if (settle === undefined) return;
    waiting.delete(data.id);
    settle(data.answer === undefined ? null : data.answer);
  });
  const post = (message) =>
    new Promise((settle) => {
      lastId += 1;
      waiting.set(lastId, settle);
      webview.postMessage({ id: lastId, message });
    });
)js";

// The whole script over a transport, with the texts it names filled in:
// NO_ANSWER from the contract, ORIGIN with `origin` ("https://host").
std::string bridge_script(std::string_view transport, std::string_view origin = {});

}  // namespace dovrel
