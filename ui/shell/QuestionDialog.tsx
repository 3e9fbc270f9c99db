import { useEffect, useRef, useSyncExternalStore } from 'react';
import { subscribeQuestions, waitingQuestion } from '../../store/pageQuestion';
import '../theme/notices.css';

/**
 * The page's own yes-or-no question, a modal dialog drawn while an operation waits for the
 * answer (without the host, which asks in its native dialog). Cancel has the focus, so Enter
 * alone never agrees; Escape, Cancel and any other way of closing it answer no.
 */
export function QuestionDialog() {
  const question = useSyncExternalStore(subscribeQuestions, waitingQuestion, waitingQuestion);
  const dialog = useRef<HTMLDialogElement>(null);
  const cancel = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    const element = dialog.current;
    if (question === null || element === null) return;
    if (!element.open) element.showModal();
    cancel.current?.focus();
  }, [question]);

  if (question === null) return null;
  return (
    <dialog
      ref={dialog}
      className="question"
      aria-describedby="question-message"
      onCancel={(event) => {
        event.preventDefault();
        question.answer(false);
      }}
      // Closed without its cancel event (by a script, or an engine that skips the event), the
      // question would stay waiting, and a waiting question answers no to every later one unseen.
      onClose={() => question.answer(false)}
    >
      <p id="question-message">{question.message}</p>
      <div className="question-actions">
        <button ref={cancel} type="button" className="ghost" onClick={() => question.answer(false)}>
          Cancel
        </button>
        <button type="button" className="ghost primary" onClick={() => question.answer(true)}>
          {question.accept}
        </button>
      </div>
    </dialog>
  );
}
