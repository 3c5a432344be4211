// The autosave over a local storage really filled to its quota in Chromium: the user is told
// in the page, once per failing streak, that the work is not being kept, and told again when
// it is kept once more.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useEditorPage, fillStorage, countLitPixels } from '../support/browser.js';
import { createTextDictionary } from '../../web/editor/text-dictionary.js';

const openEditor = useEditorPage({ before, after });

const emptyFiller = (page) =>
  page.evaluate(() => {
    for (const key of Object.keys(localStorage)) if (key.startsWith('filler-')) localStorage.removeItem(key);
  });

// An edit that makes the document longer, so its autosave needs more room than the last one.
const edit = (page, name) =>
  page.evaluate((value) => {
    const { state, rebuild } = window.__lumivex;
    state.config.name = value;
    rebuild();
    return JSON.parse(localStorage.getItem('lumivex-autosave-nivo')).name;
  }, name);

const notice = (page) =>
  page.evaluate(() => {
    const node = document.querySelector('.storage-notice');
    if (!node || node.hidden) return null;
    const box = node.getBoundingClientRect();
    return { text: node.textContent, visible: box.width > 0 && box.height > 0 };
  });

test('a full storage is told once per failing streak, and the recovery is told too, in both languages', async () => {
  const page = await openEditor();
  assert.equal(await notice(page), null, 'nothing to tell while saving works');
  assert.equal(await fillStorage(page), 'QuotaExceededError');

  assert.equal(await edit(page, 'a longer name than before'), '新規アルカニクス', 'the autosave was not kept');
  const told = await notice(page);
  assert.ok(told?.visible);
  assert.ok(told.text.includes('自動保存できません') && told.text.includes('プロジェクトファイルを書き出して'), told.text);

  // Put away by the user, it stays away while the streak lasts.
  await page.click('.storage-notice');
  assert.equal(await notice(page), null);
  await edit(page, 'a still longer name than before');
  assert.equal(await notice(page), null, 'told once per streak');

  await emptyFiller(page);
  assert.equal(await edit(page, 'kept again'), 'kept again');
  assert.ok((await notice(page))?.text.includes('自動保存が再開しました'));

  await page.evaluate(() => (window.__lumivex.state.language = 'en'));
  await fillStorage(page);
  await edit(page, 'kept again, and then a longer name');
  const english = await notice(page);
  assert.ok(english?.text.includes('Autosave failed') && english.text.includes('export the project file'), 'a new streak is told again');
  await emptyFiller(page);
  await edit(page, 'kept');
  assert.ok((await notice(page))?.text.includes('Autosave works again'));
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a storage that refuses every write tells from the start that nothing is kept', async () => {
  const page = await openEditor({
    init: () => {
      Storage.prototype.setItem = () => {
        throw new DOMException('denied', 'SecurityError');
      };
    },
  });
  assert.ok((await notice(page))?.text.includes('自動保存できません'));
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the notice follows a change of language, as every other text does', async () => {
  const { ja, en } = createTextDictionary();
  const page = await openEditor({
    init: () => {
      const setItem = Storage.prototype.setItem;
      Storage.prototype.setItem = function refuseAutosave(key, value) {
        if (key === 'lumivex-autosave-nivo') throw new DOMException('full', 'QuotaExceededError');
        return setItem.call(this, key, value);
      };
    },
  });
  assert.equal((await notice(page))?.text, ja.autosaveFailed);
  // The panels take the new language in the task after the pick, the notice with them.
  const noticeSays = (text) =>
    page
      .waitForFunction((expected) => document.querySelector('.storage-notice')?.textContent === expected, text, { timeout: 5000 })
      .then(() => notice(page))
      .catch(() => notice(page));
  await page.click('#hdr-settings-btn');
  await page.selectOption('#settings-modal-body select', 'en');
  assert.equal((await noticeSays(en.autosaveFailed))?.text, en.autosaveFailed);
  await page.selectOption('#settings-modal-body select', 'ja');
  assert.equal((await noticeSays(ja.autosaveFailed))?.text, ja.autosaveFailed);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// Storage that is not there at all: the property missing, or refused on reading as a browser
// that disables storage does. Nothing can be kept, so there is no work being lost to tell of.
const NO_STORAGE = [
  ['missing', () => Object.defineProperty(window, 'localStorage', { configurable: true, value: undefined })],
  [
    'disabled',
    () =>
      Object.defineProperty(window, 'localStorage', {
        configurable: true,
        get() {
          throw new DOMException('access denied', 'SecurityError');
        },
      }),
  ],
];

for (const [what, init] of NO_STORAGE) {
  test(`with local storage ${what} the page works and shows no notice`, async () => {
    const page = await openEditor({ init });
    const reachable = await page.evaluate(() => {
      try {
        return Boolean(window.localStorage);
      } catch {
        return false;
      }
    });
    assert.equal(reachable, false);
    assert.ok((await countLitPixels(page)) > 0, 'the figure is drawn');
    const renamed = await page.evaluate(() => {
      const { state, rebuild } = window.__lumivex;
      state.config.name = 'edited';
      rebuild();
      return state.config.name;
    });
    assert.equal(renamed, 'edited');
    assert.equal(await notice(page), null);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
}
