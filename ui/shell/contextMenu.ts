/**
 * The engine's own context menu offers Back, Forward, Stop and Reload, which mean nothing in the
 * program's one window. Outside a text field a right-click therefore shows nothing; text fields
 * keep their menu of cut, copy and paste.
 */

const TEXT_INPUT_TYPES = new Set(['text', 'search', 'url', 'email', 'tel', 'password', 'number']);

/** Whether the element is, or lies inside, a field that takes typed text. */
export function isTextField(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  const field = target.closest('textarea, input, [contenteditable]');
  if (field === null) return false;
  if (field instanceof HTMLInputElement) return TEXT_INPUT_TYPES.has(field.type);
  if (field instanceof HTMLTextAreaElement) return true;
  return (field as HTMLElement).isContentEditable;
}

/** Keeps the context menu to text fields in the window's page. */
export function keepContextMenuToTextFields(page: Window): void {
  page.addEventListener('contextmenu', (event) => {
    if (!isTextField(event.target)) event.preventDefault();
  });
}
