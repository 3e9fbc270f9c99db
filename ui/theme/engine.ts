// Which web engine draws the page, where the theme must make up for how an
// engine renders rather than what the page asks for.

/**
 * Whether a user-agent text is that of WebKit on Linux (WebKitGTK, the desktop program's web
 * view): WebKit on X11 or Linux, and not Chromium, whose texts also name WebKit.
 */
export function isLinuxWebKitAgent(userAgent: string): boolean {
  return (
    /\bAppleWebKit\//.test(userAgent) &&
    /\b(X11|Linux)\b/.test(userAgent) &&
    !/\b(Chrome|HeadlessChrome|Chromium|CriOS|Edg|Android)\b/.test(userAgent)
  );
}

/**
 * The class the document's root takes in WebKit on Linux, where the theme draws the scroll bars
 * itself and makes up for the engine's lighter text.
 */
export const LINUX_WEBKIT_CLASS = 'webkit-gtk';
