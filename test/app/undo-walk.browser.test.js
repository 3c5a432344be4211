// The undo history as a person walks it in the editor: a rebuild that changes nothing (Replay
// Intro, a click without a move in drag mode) between the steps records nothing and keeps the
// redo list, even though showing a restored layer's folder writes the values of its missing
// fields into the document.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useEditorPage } from '../support/browser.js';

const openEditor = useEditorPage({ before, after });
const english = () => localStorage.setItem('lumivex-language', 'en');

const nextTask = (page) => page.evaluate(() => new Promise((done) => setTimeout(done, 0)));

const seen = (page) =>
  page.evaluate(() => {
    const { state, history } = window.__lumivex;
    return { config: JSON.stringify(state.config), steps: [history.undoList.length, history.redoList.length] };
  });

// The direct controller of a folder (by its title) with that label, anywhere in the panel.
function controller(page, folderTitle, label) {
  return page.evaluateHandle(
    ([title, name]) => {
      const folder = [...document.querySelectorAll('#gui-container .lil-gui')].find(
        (f) => f.querySelector(':scope > .title')?.textContent === title,
      );
      return [...folder.querySelectorAll(':scope > .children > .controller')].find(
        (c) => c.querySelector('.name').textContent === name,
      );
    },
    [folderTitle, label],
  );
}

async function pick(page, folderTitle, label, optionText) {
  const control = await controller(page, folderTitle, label);
  await control.evaluate((c, text) => {
    const select = c.querySelector('select');
    select.selectedIndex = [...select.options].findIndex((o) => o.textContent === text);
    select.dispatchEvent(new Event('change'));
  }, optionText);
  await nextTask(page);
}

async function check(page, folderTitle, label) {
  const control = await controller(page, folderTitle, label);
  await control.evaluate((c) => c.querySelector('input').click());
  await nextTask(page);
}

async function key(page, combination) {
  // Keys typed into a focused control belong to it, not to the page.
  await page.evaluate(() => document.activeElement?.blur());
  await page.keyboard.press(combination);
}

async function pressButton(page, label) {
  const control = await controller(page, 'Arcanix Actions', label);
  await control.evaluate((c) => c.querySelector('button').click());
}

async function clickCanvasCentre(page) {
  const box = await page.locator('#viewer-panel canvas').boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
}

// Each way in selects a layer and answers the title of ring-1's folder, then the action that
// rebuilds without a change.
const NO_CHANGE_REBUILDS = [
  {
    name: 'Replay Intro',
    async start(page) {
      await page.evaluate(() =>
        [...document.querySelectorAll('#layer-panel-body .lp-layer-name')].find((n) => n.textContent === 'ring-1').click(),
      );
      return 'Ring: ring-1';
    },
    action: (page) => pressButton(page, 'Replay Intro'),
  },
  {
    name: 'a click without a move in drag mode',
    async start(page) {
      await check(page, 'Arcanix Actions', 'Drag Move Mode');
      await clickCanvasCentre(page);
      assert.equal(await page.evaluate(() => window.__lumivex.state._selectedLayerId), 'arcanix-1', 'the click hits');
      return 'Ring: ring-1';
    },
    action: clickCanvasCentre,
  },
];

test('undo and redo walk the same steps when a rebuild that changes nothing comes between them', async () => {
  for (const { name, start, action } of NO_CHANGE_REBUILDS) {
    const page = await openEditor({ init: english });
    const ring = await start(page);
    const steps = [(await seen(page)).config];
    await pick(page, ring, 'Color Role', 'Sub');
    steps.push((await seen(page)).config);
    await pick(page, ring, 'Mask Mode', 'Show Inside Only');
    steps.push((await seen(page)).config);
    await check(page, ring, 'Use Custom Color');
    steps.push((await seen(page)).config);
    const last = steps.length - 1;
    assert.deepEqual((await seen(page)).steps, [last + 1, 0], `${name}: one step per edit`);

    for (let k = last - 1; k >= -1; k -= 1) {
      await key(page, 'Control+z');
      await action(page);
      const at = Math.max(k, 0);
      assert.deepEqual(await seen(page), { config: steps[at], steps: [at + 1, last - at] }, `${name}: undo to ${k}`);
    }
    for (let k = 1; k <= last; k += 1) {
      await key(page, 'Control+y');
      await action(page);
      assert.deepEqual(await seen(page), { config: steps[k], steps: [k + 1, last - k] }, `${name}: redo to ${k}`);
    }
    assert.deepEqual(page.errors, [], name);
    await page.context().close();
  }
});

// A document without circles gets a default one when it is restored; that circle is no edit.
test('undo and redo to a document without circles show a default circle and keep the other steps', async () => {
  const page = await openEditor({ init: english });
  const circles = () => page.evaluate(() => window.__lumivex.state.config.layers.map((layer) => layer.id));
  const replayThenSeen = async () => {
    await pressButton(page, 'Replay Intro');
    return seen(page);
  };
  const start = (await seen(page)).config;
  await page.locator('#layer-panel-body .lp-ax-header', { hasText: 'arcanix-1' }).locator('.lp-icon-btn.del').click();
  assert.deepEqual(await circles(), [], 'the list is empty');
  await pressButton(page, 'Add Arcanix');
  const added = await seen(page);
  assert.deepEqual(added.steps, [3, 0]);

  await key(page, 'Control+z');
  assert.deepEqual(await circles(), ['arcanix-1'], 'the restored figure has its default circle');
  const restored = (await seen(page)).config;
  assert.deepEqual(await replayThenSeen(), { config: restored, steps: [2, 1] }, 'undo, then Replay Intro');
  await key(page, 'Control+y');
  assert.deepEqual(await seen(page), added, 'redo brings the added circle back');

  await key(page, 'Control+z');
  await key(page, 'Control+z');
  assert.deepEqual(await replayThenSeen(), { config: start, steps: [1, 2] }, 'back at the start');
  await key(page, 'Control+y');
  assert.deepEqual(await replayThenSeen(), { config: restored, steps: [2, 1] }, 'redo, then Replay Intro');
  await key(page, 'Control+y');
  assert.deepEqual(await seen(page), added, 'and redo again');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
