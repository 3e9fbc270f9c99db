/** The spell checker's installed dictionaries, for the settings to choose among. */
import { useEffect, useState } from 'react';
import { hostCommands, isDesktop } from './hostCommands';

const NONE: readonly string[] = [];
let asked: Promise<readonly string[]> | null = null;

/**
 * The names of the installed dictionaries, asked of the host once, the first time a view wants
 * them; none without the host (the browser spells in its own languages) or when the host fails.
 */
export function useDictionaries(): readonly string[] {
  const [names, setNames] = useState<readonly string[]>(NONE);
  useEffect(() => {
    if (!isDesktop()) return undefined;
    asked ??= hostCommands.spellDictionaries().catch(() => NONE);
    let shown = true;
    void asked.then((found) => {
      if (shown) setNames(found);
    });
    return () => {
      shown = false;
    };
  }, []);
  return names;
}
