import type { RefObject } from 'react';
import type { FilingEffect } from '../../model/filingEffect';
import type { ActiveItem } from '../file-menu/menuKeys';
import type { EditSession } from './editSession';
import type { EditTakeBack } from './proposedEdit';
import type { DayView } from './useDayView';
import type { NewestText } from './useNewestText';

/** What the editor's handlers read of the latest drawing, through one ref. */
export interface LiveEditor extends DayView {
  readonly date: string;
  readonly files: readonly string[];
  readonly slashIndex: number;
  readonly active: ActiveItem;
  readonly onChange: (text: string, takeBack?: EditTakeBack) => FilingEffect | null | void;
  readonly canTakeBack?: (effects: readonly FilingEffect[]) => boolean;
}

/** The pieces of one day's editor that its modules share. */
export interface EditorParts {
  readonly face: RefObject<HTMLTextAreaElement | null>;
  readonly layer: RefObject<HTMLDivElement | null>;
  readonly live: RefObject<LiveEditor>;
  readonly newest: NewestText;
  /** The one path of every edit. */
  readonly edits: () => EditSession;
  /** The caret as last seen, and the way to store a new one. */
  readonly caretSeen: RefObject<number>;
  readonly setCaret: (position: number) => void;
  readonly setActive: (active: ActiveItem) => void;
  /** Ends editing when the selection no longer touches the clip in editing. */
  readonly checkRetention: (a: number, b: number) => void;
  /** The layer's block and the text offsets its blocks start at, for finding characters. */
  readonly layerBlocks: () => [Element | null, number[]];
}
