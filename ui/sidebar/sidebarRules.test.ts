import { describe, expect, it } from 'vitest';
import { baseName } from '../../store/baseName';
import { addableName, renamableName } from './keywordNames';
import { notebookSlugs } from './notebookSlugs';

const KEYWORDS = ['idea', 'work-log'];

describe('addableName', () => {
  it.each([
    ['/Idea with a trailing blank', '/Ideas ', 'ideas'],
    ['several leading slashes', '//todo', 'todo'],
    ['an already registered name', 'Idea', null],
    ['a device name', 'con', null],
    ['a numbered device name', 'LPT1', null],
    ['a blank after the slash', '/ todo', null],
    ['a leading digit', '1st', null],
    ['a double hyphen', 'a--b', null],
    ['49 characters', 'a'.repeat(49), null],
    ['48 characters', 'a'.repeat(48), 'a'.repeat(48)],
    ['nothing', '   ', null],
  ])('%s', (_name, text, name) => {
    expect(addableName(text, KEYWORDS)).toBe(name);
  });
});

describe('renamableName', () => {
  it.each([
    ['nothing in renaming', null, 'fresh', null],
    ['its own name', 'idea', ' /IDEA ', 'idea'],
    ['a new name', 'idea', 'thought', 'thought'],
    ['another registered name', 'idea', 'work-log', null],
    ['a device name', 'idea', 'aux', null],
    ['an invalid name', 'idea', 'two words', null],
  ])('%s', (_name, renaming, text, name) => {
    expect(renamableName(renaming, text, KEYWORDS)).toBe(name);
  });
});

describe('baseName', () => {
  it.each([
    ['C:\\Users\\ann\\Documents\\Dovrel', 'Dovrel'],
    ['C:\\Users\\ann\\Documents\\Dovrel\\', 'Dovrel'],
    ['/home/ann/Journal//', 'Journal'],
    ['D:/mixed\\sep/Notes', 'Notes'],
    ['Dovrel', 'Dovrel'],
    ['/', '/'],
    ['\\\\', '\\\\'],
  ])('%s', (path, name) => {
    expect(baseName(path)).toBe(name);
  });
});

describe('notebookSlugs', () => {
  it('sorts by character codes, so a hyphen comes before letters and digits', () => {
    expect(notebookSlugs({ worklog: '', 'work-log': '', work2: '', idea: '' })).toEqual([
      'idea',
      'work-log',
      'work2',
      'worklog',
    ]);
  });
});
