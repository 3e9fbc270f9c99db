// The script the host places into its own page before any page script runs:
// it defines `window.__dovrel`, the page's side of the bridge. Messages go to
// the script message handler "dovrel"; the host answers with the JSON text of
// { ok, value } or { ok, error } (a large one fetched from the address the
// reply names) as the reply's message text, which the page receives as the
// message of a rejection, and the script turns a failure into a rejection
// with the plain text. Host events arrive as "dovrel:<name>" events on
// `window`. The journal folder read ahead at start may come with the page as
// the reply text it would be (see TreePrefetch); the first `read_tree` then
// answers { early: true } when it still holds, and the script gives that.
#pragma once

namespace dovrel {

inline constexpr const char* kBridgeScript = R"js((() => {
  'use strict';
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.dovrel;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const download = window.fetch.bind(window);
  // Steps of a large answer on the performance timeline, for the start-up benchmark.
  const mark = (step) => performance.mark('dovrel:' + step);
  const asText = (reason) =>
    typeof reason === 'string' ? reason : String(reason && reason.message ? reason.message : reason);

  // The host answers with the JSON text of { ok, value } or { ok, error }, or,
  // for a large answer, of { ok, fetch }: the address to download it from.
  const readAnswer = (text) => {
    try {
      const answer = typeof text === 'string' ? JSON.parse(text) : null;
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
      : 'The host sent no answer.';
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
    // The host's answer arrives as the rejection's message; anything else
    // that rejects (no host at all) fails with its own text.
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
  };
  Object.defineProperty(window, '__dovrel', { value: Object.freeze(bridge) });
})();
)js";

}  // namespace dovrel
