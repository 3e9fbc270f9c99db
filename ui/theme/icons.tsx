// The masthead's icons, drawn as lines in the colour of the button that holds
// them, so that they follow its state (muted, under the pointer, disabled).
// They are decoration: the button carries the accessible name.
import type { ReactNode } from 'react';

/** A 20 × 20 line drawing in the current text colour, hidden from assistive technology. */
function LineIcon({ children }: { children: ReactNode }) {
  return (
    <svg
      className="icon"
      width="20"
      height="20"
      viewBox="0 0 20 20"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.75"
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      {children}
    </svg>
  );
}

/** Three lines: shows or hides the sidebar. */
export function MenuIcon() {
  return (
    <LineIcon>
      <path d="M3.5 5.5h13M3.5 10h13M3.5 14.5h13" />
    </LineIcon>
  );
}

/** An arrow pointing left: the previous day. */
export function ArrowLeftIcon() {
  return (
    <LineIcon>
      <path d="M16 10H4M9 5l-5 5 5 5" />
    </LineIcon>
  );
}

/** An arrow pointing right: the next day. */
export function ArrowRightIcon() {
  return (
    <LineIcon>
      <path d="M4 10h12M11 5l5 5-5 5" />
    </LineIcon>
  );
}
