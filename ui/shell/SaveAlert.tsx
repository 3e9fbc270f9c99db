import { useCallback, useEffect, useRef, useState, type RefObject } from 'react';
import type { PersistAction } from '../../store/store';
import '../theme/notices.css';
import { PersistButtons, type PersistHandlers } from './PersistButtons';

export interface SaveAlertProps {
  /** The persistence message, or null. */
  readonly message: string | null;
  /** What the message offers. */
  readonly action: PersistAction;
  /** Whether the sidebar, whose error box shows the message too, is open. */
  readonly sidebarOpen: boolean;
  readonly handlers: PersistHandlers;
}

/**
 * The persistence message at the foot of the page column while the sidebar is closed, so a save
 * that fails is seen while writing. It sits below the text instead of over it. Each message is
 * announced once: shown again after the sidebar was open, it no longer interrupts.
 */
export function SaveAlert({ message, action, sidebarOpen, handlers }: SaveAlertProps) {
  // The message that has been announced already; forgotten once the message is cleared.
  const announced = useRef<string | null>(null);
  useEffect(() => {
    if (message === null) announced.current = null;
  }, [message]);
  const onAnnounced = useCallback((shown: string) => {
    announced.current = shown;
  }, []);
  if (message === null || sidebarOpen) return null;
  return (
    <SaveAlertLine
      key={message}
      message={message}
      announced={announced}
      onAnnounced={onAnnounced}
      action={action}
      handlers={handlers}
    />
  );
}

interface SaveAlertLineProps {
  readonly message: string;
  readonly announced: RefObject<string | null>;
  /** Called with the message once it has been shown. */
  readonly onAnnounced: (message: string) => void;
  readonly action: PersistAction;
  readonly handlers: PersistHandlers;
}

function SaveAlertLine(props: SaveAlertLineProps) {
  const { message, announced, onAnnounced, action, handlers } = props;
  // Decided once when the line appears: an alert only for a message not announced before.
  const [alerting] = useState(() => announced.current !== message);
  useEffect(() => {
    onAnnounced(message);
  }, [onAnnounced, message]);
  return (
    <div className="save-alert" role={alerting ? 'alert' : undefined}>
      <p>{message}</p>
      <PersistButtons action={action} handlers={handlers} />
    </div>
  );
}
