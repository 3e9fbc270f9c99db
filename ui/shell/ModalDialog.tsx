import { useEffectEvent, useLayoutEffect, useRef, type KeyboardEvent, type ReactNode } from 'react';

export interface ModalDialogProps {
  /** The dialog's accessible name. */
  readonly label: string;
  readonly className: string;
  /** Asked to close the dialog: Escape, a click beside it, or the engine closing it. */
  readonly onClose: () => void;
  readonly children: ReactNode;
}

/**
 * A modal dialog over the page: the rest of the page is inert while it is open, and Escape or a
 * click on the dimmed page beside it asks to close it. It opens when drawn and closes when no
 * longer drawn; the caller decides, so the engine never closes it behind the page's back.
 */
export function ModalDialog({ label, className, onClose, children }: ModalDialogProps) {
  const ref = useRef<HTMLDialogElement>(null);
  const closing = useEffectEvent(onClose);

  useLayoutEffect(() => {
    const dialog = ref.current;
    if (dialog === null) return;
    if (!dialog.open) dialog.showModal();
    // The engine may still close it on its own (a second Escape); the page follows.
    const onEngineClose = () => closing();
    dialog.addEventListener('close', onEngineClose);
    return () => {
      dialog.removeEventListener('close', onEngineClose);
      if (dialog.open) dialog.close();
    };
  }, []);

  const onKeyDown = (event: KeyboardEvent<HTMLDialogElement>) => {
    if (event.key !== 'Escape' || event.defaultPrevented) return;
    event.preventDefault();
    onClose();
  };

  return (
    <dialog
      ref={ref}
      className={className}
      aria-label={label}
      onKeyDown={onKeyDown}
      onCancel={(event) => {
        event.preventDefault();
        onClose();
      }}
      onClick={(event) => {
        if (event.target === ref.current) onClose();
      }}
    >
      {children}
    </dialog>
  );
}
