import { expect, test, type Page } from '@playwright/test';
import { PREFERENCES_STORAGE_KEY, SPELL_CHECK_LIMIT } from '../../store/preferences';
import { charBox } from './editorSupport';
import {
  TODAY,
  dayFace,
  heading,
  openJournal,
  rail,
  railEntry,
  storedJournal,
} from './shellSupport';

function settings(page: Page) {
  return page.getByRole('dialog', { name: 'Settings' });
}

function storedChoices(page: Page) {
  return page.evaluate(
    (key) => JSON.parse(localStorage.getItem(key) ?? '{}') as Record<string, unknown>,
    PREFERENCES_STORAGE_KEY,
  );
}

/** The local storage entry of the reader's choices. */
function choices(members: Record<string, unknown>) {
  return { [PREFERENCES_STORAGE_KEY]: JSON.stringify(members) };
}

test.describe('the settings dialog', () => {
  test('opens with Ctrl+, and from the sidebar, is used by the keyboard, and its choices last', async ({
    page,
  }) => {
    await openJournal(page, { journals: { [TODAY]: 'words' } });
    await dayFace(page).focus();
    await page.keyboard.press('ControlOrMeta+,');
    await expect(settings(page)).toBeVisible();
    await expect(settings(page).getByRole('radio', { name: 'System' })).toBeFocused();
    // The keyboard makes the choices: the arrows pick a theme, Tab goes on to the next choice.
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    await expect(settings(page).getByRole('radio', { name: 'Dark' })).toBeChecked();
    await page.keyboard.press('Tab');
    await expect(settings(page).getByRole('combobox', { name: 'Text size' })).toBeFocused();
    await expect(page.locator('html')).toHaveAttribute('data-theme', 'dark');
    await settings(page).getByRole('combobox', { name: 'A new day starts at' }).selectOption('4');
    await settings(page).getByRole('checkbox', { name: 'Check spelling' }).uncheck();
    await page.keyboard.press('Escape');
    await expect(settings(page)).toBeHidden();
    // The focus is back where the user was.
    await expect(dayFace(page)).toBeFocused();
    expect(await storedChoices(page)).toMatchObject({
      theme: 'dark',
      dayStartHour: 4,
      spellCheck: false,
    });

    await page.reload();
    await expect(page.locator('html')).toHaveAttribute('data-theme', 'dark');
    await rail(page).getByRole('button', { name: 'Settings' }).click();
    await expect(settings(page).getByRole('radio', { name: 'Dark' })).toBeChecked();
    await settings(page).getByRole('radio', { name: 'System' }).check();
    await expect(page.locator('html')).not.toHaveAttribute('data-theme', /./);
  });

  test('a damaged choice in local storage takes its default, the others are kept', async ({
    page,
  }) => {
    await openJournal(page, {}, { storage: choices({ theme: 'dark', textSize: 'huge' }) });
    await expect(page.locator('html')).toHaveAttribute('data-theme', 'dark');
    await expect(dayFace(page)).toHaveCSS('font-size', '21px');
  });
});

test.describe('the text size', () => {
  test('Ctrl+Plus, Ctrl+= and Ctrl+Minus step it, Ctrl+0 resets it, and it is remembered', async ({
    page,
  }) => {
    await openJournal(page);
    await dayFace(page).focus();
    await page.keyboard.press('ControlOrMeta+Equal');
    await expect(dayFace(page)).toHaveCSS('font-size', '23.1px');
    await page.keyboard.press('ControlOrMeta+Shift+Equal');
    await expect(dayFace(page)).toHaveCSS('font-size', '26.25px');
    // The interface grows with the writing.
    await expect(page.locator('.hint')).toHaveCSS('font-size', '16.25px');
    for (let i = 0; i < 8; i++) await page.keyboard.press('ControlOrMeta+Minus');
    await expect(dayFace(page)).toHaveCSS('font-size', '16.8px');
    await page.reload();
    await expect(dayFace(page)).toHaveCSS('font-size', '16.8px');
    await dayFace(page).focus();
    await page.keyboard.press('ControlOrMeta+0');
    await expect(dayFace(page)).toHaveCSS('font-size', '21px');
    expect(await storedChoices(page)).toMatchObject({ textSize: 100 });
    // No key reached the day as text.
    await expect(dayFace(page)).toHaveValue('');
  });

  test('the caret stays in view when the text grows and shrinks', async ({ page }) => {
    const text = Array.from({ length: 80 }, (_, i) => `line ${i + 1}`).join('\n');
    await openJournal(page, { journals: { [TODAY]: text } });
    await dayFace(page).focus();
    // The caret in the middle of the day, on "line 40".
    const at = text.indexOf('line 40');
    await dayFace(page).evaluate((face, at) => {
      (face as HTMLTextAreaElement).setSelectionRange(at, at);
    }, at);
    await page.keyboard.press('ArrowRight');
    const inView = async () => {
      const face = await dayFace(page).boundingBox();
      const caret = await charBox(page, at);
      return caret.top >= face!.y && caret.bottom <= face!.y + face!.height;
    };
    for (const [keys, size] of [
      ['ControlOrMeta+Equal', '23.1px'],
      ['ControlOrMeta+Equal', '26.25px'],
      ['ControlOrMeta+Equal', '31.5px'],
      ['ControlOrMeta+Equal', '36.75px'],
      ['ControlOrMeta+Equal', '42px'],
      ['ControlOrMeta+0', '21px'],
      ['ControlOrMeta+Minus', '18.9px'],
    ] as const) {
      await page.keyboard.press(keys);
      await expect(dayFace(page)).toHaveCSS('font-size', size);
      await expect.poll(inView, `the caret at ${size}`).toBe(true);
    }
  });

  test('the shortcuts dialog lists every key, the new ones included', async ({ page }) => {
    await openJournal(page);
    await page.keyboard.press('F1');
    const list = page.getByRole('dialog', { name: 'Keyboard shortcuts' });
    for (const keys of ['Ctrl+Plus', 'Ctrl+=', 'Ctrl+Minus', 'Ctrl+0', 'Ctrl+P', 'Ctrl+,']) {
      await expect(list.locator('kbd', { hasText: keys }).first()).toBeVisible();
    }
  });
});

test.describe('the year and the day', () => {
  test('a day of another year says its year in the heading, the arrows and the recent days', async ({
    page,
  }) => {
    await openJournal(
      page,
      { journals: { '2024-12-31': 'old year', '2025-01-02': 'new year' } },
      {
        now: new Date(2025, 0, 3, 9, 0),
      },
    );
    await expect(heading(page).locator('time')).toHaveText('Friday, January 3');
    await expect(page.getByRole('button', { name: 'Previous day' })).toHaveAccessibleName(
      'Previous day, Thursday, January 2',
    );
    for (let i = 0; i < 3; i++) await page.getByRole('button', { name: 'Previous day' }).click();
    await expect(heading(page).locator('time')).toHaveText('Tuesday, December 31, 2024');
    await expect(page.getByRole('button', { name: 'Previous day' })).toHaveAccessibleName(
      'Previous day, Monday, December 30, 2024',
    );
    await expect(page.getByRole('button', { name: 'Next day' })).toHaveAccessibleName(
      'Next day, Wednesday, January 1',
    );
    await expect(railEntry(page, 'Tuesday, December 31, 2024')).toBeVisible();
    await expect(railEntry(page, /^Thursday, January 2$/)).toBeVisible();
  });

  test('the foot counts the words as they are typed, and those of the notebook shown', async ({
    page,
  }) => {
    await openJournal(page, {
      keywords: ['idea'],
      journals: { [TODAY]: 'two words' },
      notebooks: { idea: '2025-03-01 — a lamp\n\n' },
    });
    const count = page.locator('.word-count');
    await expect(count).toHaveText('2 words, 9 characters');
    await expect(count).toHaveAttribute('title', '9 characters');
    await dayFace(page).focus();
    await page.keyboard.press('ControlOrMeta+End');
    await page.keyboard.type(' and three');
    await expect(count).toHaveText('4 words, 19 characters');
    await railEntry(page, 'idea').click();
    // The log date is one word.
    await expect(count).toHaveText('3 words, 19 characters');
  });

  test('on this day lists the earlier years with text, newest first, each opening its day', async ({
    page,
  }) => {
    await openJournal(page, {
      journals: {
        [TODAY]: 'now',
        '2024-03-14': 'last year',
        '2022-03-14': 'long ago',
        '2023-03-14': '  ',
        '2024-03-13': 'the day before',
      },
    });
    const line = page.getByRole('navigation', { name: 'On this day' });
    await expect(line).toHaveText('On this day:2024 · 2022');
    await line.getByRole('link', { name: '2022' }).click();
    await expect(heading(page).locator('time')).toHaveText('Monday, March 14, 2022');
    await expect(line).toHaveCount(0);
  });

  test('on this day can be switched off', async ({ page }) => {
    await openJournal(
      page,
      { journals: { '2024-03-14': 'last year' } },
      { storage: choices({ onThisDay: false }) },
    );
    await expect(page.locator('.word-count')).toBeVisible();
    await expect(page.getByRole('navigation', { name: 'On this day' })).toHaveCount(0);
  });
});

test.describe('a new day that starts at a later hour', () => {
  const EVENING = { journals: { '2025-03-14': 'the evening', '2025-03-15': 'the morning' } };

  for (const [now, hour, today] of [
    [new Date(2025, 2, 15, 0, 30), 1, '2025-03-14'],
    [new Date(2025, 2, 15, 1, 0), 1, '2025-03-15'],
    [new Date(2025, 2, 15, 5, 59), 6, '2025-03-14'],
    [new Date(2025, 2, 15, 6, 0), 6, '2025-03-15'],
    [new Date(2025, 2, 15, 0, 30), 0, '2025-03-15'],
  ] as const) {
    test(`at ${now.toTimeString().slice(0, 5)} with the day starting at ${hour} today is ${today}`, async ({
      page,
    }) => {
      await openJournal(page, EVENING, { now, storage: choices({ dayStartHour: hour }) });
      await expect(heading(page).locator('time')).toHaveAttribute('datetime', today);
      await expect(heading(page).locator('.today')).toHaveCount(1);
      // No day after today can be shown.
      await expect(page.getByRole('button', { name: 'Next day' })).toBeDisabled();
      await expect(railEntry(page, /^Today/)).toContainText(
        today === '2025-03-14' ? 'March 14, 2025' : 'March 15, 2025',
      );
      // The evening's day holds its text whichever day is today.
      await expect(
        railEntry(page, 'Friday, March 14')
          .or(railEntry(page, /^Today/))
          .first(),
      ).toBeVisible();
    });
  }

  test('at the chosen hour the page is drawn again by itself: the evening loses its mark', async ({
    page,
  }) => {
    await openJournal(
      page,
      { journals: { '2025-03-14': 'the evening' } },
      { now: new Date(2025, 2, 15, 2, 59, 57), storage: choices({ dayStartHour: 3 }) },
    );
    await expect(heading(page).locator('.today')).toHaveCount(1);
    // The clock stands past the hour when the page's timer for it fires, three seconds on.
    await page.clock.setFixedTime(new Date(2025, 2, 15, 3, 0, 30));
    await expect(heading(page).locator('.today')).toHaveCount(0);
    await expect(heading(page).locator('time')).toHaveAttribute('datetime', '2025-03-14');
    await expect(page.getByRole('button', { name: 'Next day' })).toBeEnabled();
  });

  test('the day changes at the chosen hour, and leaving the evening files its open clip', async ({
    page,
  }) => {
    await openJournal(
      page,
      { keywords: ['idea'], journals: { '2025-03-14': '/idea a late thought' } },
      { now: new Date(2025, 2, 15, 1, 59, 0), storage: choices({ dayStartHour: 2 }) },
    );
    await expect(heading(page).locator('time')).toHaveAttribute('datetime', '2025-03-14');
    await page.clock.setFixedTime(new Date(2025, 2, 15, 2, 0, 30));
    await page.getByRole('button', { name: 'Hide sidebar' }).click();
    await expect(heading(page).locator('.today')).toHaveCount(0);
    await page.keyboard.press('Alt+Home');
    await expect(heading(page).locator('time')).toHaveAttribute('datetime', '2025-03-15');
    expect((await storedJournal(page)).notebooks.idea).toBe('2025-03-14 — a late thought\n\n');
  });
});

test.describe('printing', () => {
  test('the print layout shows the day with its year and its clips, without sidebar or controls', async ({
    page,
  }) => {
    await openJournal(page, {
      keywords: ['idea'],
      journals: { [TODAY]: 'before\n/idea a lamp\n\tand a shade\n\nafter' },
    });
    await page.emulateMedia({ media: 'print' });
    await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
    const copy = page.locator('.print-copy');
    await expect(copy.locator('h1')).toHaveText('Friday, March 14, 2025');
    await expect(copy.locator('.print-clip')).toHaveText('/idea a lamp\n\tand a shade');
    await expect(copy).toContainText('after');
    for (const hidden of ['aside.rail', '.mast', '.editor', '.hint', '.page-foot']) {
      await expect(page.locator(hidden).first()).toBeHidden();
    }
    await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
    await expect(copy).toHaveCount(0);
  });
});

test.describe('spelling', () => {
  test('the day and a notebook being edited are checked; the other fields never are', async ({
    page,
  }) => {
    await openJournal(page, { keywords: ['idea'], notebooks: { idea: '2025-03-01 — a lamp\n\n' } });
    await expect(dayFace(page)).toHaveAttribute('spellcheck', 'true');
    await expect(rail(page).locator('input').first()).toHaveAttribute('spellcheck', 'false');
    await railEntry(page, 'idea').click();
    const notebook = page.locator('.notebook-face');
    await expect(notebook).toHaveAttribute('spellcheck', 'false');
    await page.getByRole('button', { name: 'Activate editing' }).click();
    await expect(notebook).toHaveAttribute('spellcheck', 'true');
    await expect(page.getByRole('searchbox', { name: 'Search this notebook' })).toHaveAttribute(
      'spellcheck',
      'false',
    );
    await page.keyboard.press('ControlOrMeta+K');
    await expect(page.locator('.search-panel input')).toHaveAttribute('spellcheck', 'false');
    await page.keyboard.press('Escape');
    await page.keyboard.press('ControlOrMeta+,');
    await settings(page).getByRole('checkbox', { name: 'Check spelling' }).uncheck();
    await page.keyboard.press('Escape');
    await expect(notebook).toHaveAttribute('spellcheck', 'false');
  });

  test('a day too long for the checker to keep up with is written without it', async ({ page }) => {
    const long = 'word '.repeat(SPELL_CHECK_LIMIT / 5);
    await openJournal(page, { journals: { [TODAY]: long } });
    await expect(dayFace(page)).toHaveAttribute('spellcheck', 'true');
    await dayFace(page).focus();
    await page.keyboard.press('ControlOrMeta+End');
    await page.keyboard.type('x');
    await expect(dayFace(page)).toHaveAttribute('spellcheck', 'false');
    await page.keyboard.press('Backspace');
    await expect(dayFace(page)).toHaveAttribute('spellcheck', 'true');
  });
});
