import type { PersistAction } from '../../store/store';

/** What the buttons under the persistence message call. */
export interface PersistHandlers {
  /** "Retry save": writes the journal again. */
  readonly onRetrySave: () => void;
  /** "Dismiss": puts the message away. */
  readonly onDismiss: () => void;
  /** "Choose another file": the import again. */
  readonly onChooseFile: () => void;
  /** "Make it again here": the gone journal folder made again where it was. */
  readonly onMakeFolderAgain: () => void;
  /** "Choose another folder": Change folder. */
  readonly onChooseFolder: () => void;
}

interface PersistButtonsProps {
  readonly action: PersistAction;
  readonly handlers: PersistHandlers;
}

/**
 * The buttons that fit the persistence message: "Retry save" only where a save failed, the two
 * ways on while the journal folder is gone, another file after one that was no export, and
 * "Dismiss" for every message that only tells.
 */
export function PersistButtons({ action, handlers }: PersistButtonsProps) {
  switch (action) {
    case 'retry':
      return (
        <button type="button" className="ghost tiny" onClick={handlers.onRetrySave}>
          Retry save
        </button>
      );
    case 'folder-gone':
      return (
        <div className="message-actions">
          <button type="button" className="ghost tiny" onClick={handlers.onMakeFolderAgain}>
            Make it again here
          </button>
          <button type="button" className="ghost tiny" onClick={handlers.onChooseFolder}>
            Choose another folder
          </button>
        </div>
      );
    case 'choose-file':
      return (
        <div className="message-actions">
          <button type="button" className="ghost tiny" onClick={handlers.onChooseFile}>
            Choose another file
          </button>
          <button type="button" className="ghost tiny" onClick={handlers.onDismiss}>
            Dismiss
          </button>
        </div>
      );
    case 'dismiss':
      return (
        <button type="button" className="ghost tiny" onClick={handlers.onDismiss}>
          Dismiss
        </button>
      );
  }
}
