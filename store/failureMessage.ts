/**
 * The message shown for a failure. An error raised inside the page carries a message meant for
 * the user; anything else (above all a host failure, which arrives as a plain string describing
 * the system's error) is never shown, and the operation's own fixed message stands in for it. An
 * error without any message of its own gets the fixed message too.
 */
export function failureMessage(failure: unknown, fixedMessage: string): string {
  return failure instanceof Error && failure.message !== '' ? failure.message : fixedMessage;
}
