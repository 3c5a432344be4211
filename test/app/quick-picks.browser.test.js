// Picks from the panels' option lists in the editor, each followed in the same task by a second
// action, before the panel has been redrawn: every pick is a whole step of its own, in the order
// the events came, as if the two actions had come one after the other.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { isDeepStrictEqual } from 'node:util';
import { useEditorPage } from '../support/browser.js';
import { normalizeConfigArcanixs } from '../../web/model/index.js';

const openEditor = useEditorPage({ before, after });

const circle = (id, extra) => ({ id, type: 'Group', style: 'Container', displayName: id, ...extra });
const DOCUMENT = normalizeConfigArcanixs({
  name: 'picks',
  layers: [
    circle('arcanix-1', {
      containerAnimation: { type: 'rise', easing: 'easeOut' },
      children: [
        { id: 'ring-1', type: 'Ring', style: 'Band', params: { innerRadius: 0.6, outerRadius: 0.8, opacity: 0.4 } },
        { id: 'shape-1', type: 'Shape', style: 'Polygon', params: { radius: 0.5, sides: 6, rotation: 0 } },
        { id: 'text-1', type: 'Rune', style: 'Ring', params: { radius: 0.9, count: 24 } },
        { id: 'effect-1', type: 'Effect', style: 'Core', params: { radius: 0.12 } },
      ],
    }),
    circle('arcanix-2', { children: [] }),
  ],
});

// Every list of the panels whose pick does more than store its value: the layer whose folder
// shows it, its label, and two options to pick (by their place in the list).
const LISTS = [
  ['arcanix-1', 'Color Theme', 1, 2],
  ['arcanix-1', 'Circle Preset', 1, 7],
  ['arcanix-1', 'Entrance Type', 8, 1],
  ['arcanix-1', 'Easing', 2, 3],
  ['ring-1', 'Ring Type', 3, 1],
  ['text-1', 'Text Pattern Type', 1, 2],
  ['effect-1', 'Effect Type', 1, 4],
  ['shape-1', 'Shape Type', 4, 5],
  ['ring-1', 'Color Role', 1, 0],
  ['ring-1', 'Mask Mode', 1, 0],
];

const SECOND_ACTIONS = ['another pick', 'undo', 'redo', 'delete', 'another selection', 'check box'];

// In the page: loads the document with one edit done and one undone (so both lists hold a step),
// runs the actions (all in one task, or each in a task of its own after the panel is redrawn),
// then walks the history to its start and back to its end.
function runInPage({ text, selected, actions, oneTask }) {
  const { state, history, rebuild } = window.__lumivex;
  const nextTask = () => new Promise((done) => setTimeout(done, 0));
  const key = (k) => window.dispatchEvent(new KeyboardEvent('keydown', { key: k, ctrlKey: true, bubbles: true }));
  const controller = (label) =>
    [...document.querySelectorAll('#gui-container .controller')].find(
      (c) => c.querySelector('.name')?.textContent === label,
    );
  const row = (id) =>
    [...document.querySelectorAll('#layer-panel-body .lp-layer-name')].find((n) => n.textContent === id);
  const act = {
    pick: ({ label, index }) => {
      const select = controller(label).querySelector('select');
      select.selectedIndex = index;
      select.dispatchEvent(new Event('change'));
    },
    undo: () => key('z'),
    redo: () => key('y'),
    delete: () => document.querySelector('#layer-panel-body .selected .lp-icon-btn.del').click(),
    select: ({ id }) => row(id).click(),
    check: ({ label }) => controller(label).querySelector('input').click(),
    press: ({ label }) => controller(label).querySelector('button').click(),
  };
  const steps = () => [history.undoList.length, history.redoList.length];

  return (async () => {
    history.undoList.length = 0;
    history.redoList.length = 0;
    state.config = JSON.parse(text);
    state._selectedLayerId = selected;
    state._selectedLayerRecord = null;
    rebuild();
    state.config.name = 'edited';
    rebuild();
    state.config.name = 'edited again';
    rebuild();
    key('z');
    await nextTask();

    const afterEach = [];
    for (const action of actions) {
      act[action.kind](action);
      afterEach.push(steps());
      if (!oneTask) await nextTask();
    }
    await nextTask();
    // The document as every circle's folder shows it: what a folder fills in is no edit, and
    // which folders were shown before differs between the two ways.
    const selectRow = (id) => {
      if (state._selectedLayerId !== id) row(id ?? state._selectedLayerId).click();
    };
    const shown = () => {
      const kept = state._selectedLayerId;
      for (const { id } of state.config.layers) selectRow(id);
      selectRow(kept);
      return JSON.parse(JSON.stringify(state.config));
    };
    const end = { steps: steps(), selected: state._selectedLayerId, config: shown() };
    const walk = [];
    while (history.undoList.length > 1) {
      key('z');
      walk.push(shown());
    }
    while (history.redoList.length > 0) {
      key('y');
      walk.push(shown());
    }
    return { afterEach, end, walk };
  })();
}

// Loads the document with one edit done and undone, so that a redo waits, and the panel drawn
// for the `selected` layer.
function loadWithRedoWaiting(page, selected) {
  return page.evaluate(
    async ({ text, selected }) => {
      const { state, rebuild } = window.__lumivex;
      state.config = JSON.parse(text);
      state._selectedLayerId = selected;
      state._selectedLayerRecord = null;
      rebuild();
      state.config.name = 'edited';
      rebuild();
      // The undo redraws the panel for the selected layer.
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'z', ctrlKey: true, bubbles: true }));
      await new Promise((done) => setTimeout(done, 0));
    },
    { text: JSON.stringify(DOCUMENT), selected },
  );
}

// The editor in English, and the warnings its console prints.
async function openEditorNotingWarnings() {
  const page = await openEditor({ init: () => localStorage.setItem('lumivex-language', 'en') });
  const warnings = [];
  page.on('console', (message) => {
    if (message.type() === 'warning') warnings.push(message.text());
  });
  return { page, warnings };
}

// Runs the actions apart and in one task, and answers what differs between the two.
async function compareApartAndTogether(page, text, selected, actions, name) {
  const run = (oneTask) => page.evaluate(runInPage, { text, selected, actions, oneTask });
  const apart = await run(false);
  const together = await run(true);
  const failures = [];
  // Set up with two steps kept and one to redo: the pick is one more, and empties the redo list.
  if (JSON.stringify(apart.afterEach[0]) !== '[3,0]') failures.push(`${name}: apart, the pick ${apart.afterEach[0]}`);
  if (JSON.stringify(together.afterEach) !== JSON.stringify(apart.afterEach)) {
    failures.push(`${name}: steps ${JSON.stringify(together.afterEach)}, apart ${JSON.stringify(apart.afterEach)}`);
  }
  if (!isDeepStrictEqual(together.end, apart.end)) failures.push(`${name}: the document at the end`);
  if (!isDeepStrictEqual(together.walk, apart.walk)) failures.push(`${name}: the undo and redo walk`);
  return failures;
}

function actionsFor([selected, label, first, second], action) {
  const pick = { kind: 'pick', label, index: first };
  const then = {
    'another pick': { kind: 'pick', label, index: second },
    undo: { kind: 'undo' },
    redo: { kind: 'redo' },
    delete: { kind: 'delete' },
    'another selection': { kind: 'select', id: selected === 'arcanix-1' ? 'arcanix-2' : 'arcanix-1' },
    'check box': { kind: 'check', label: 'Visible' },
  }[action];
  return [pick, then];
}

test('a pick followed in the same task by another action gives what the two give one after the other', async () => {
  const page = await openEditor({ init: () => localStorage.setItem('lumivex-language', 'en') });
  const text = JSON.stringify(DOCUMENT);
  const failures = [];
  for (const list of LISTS) {
    for (const action of SECOND_ACTIONS) {
      const name = `${list[1]}, then ${action}`;
      failures.push(...(await compareApartAndTogether(page, text, list[0], actionsFor(list, action), name)));
    }
  }
  assert.deepEqual(failures, []);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// A control whose record a pick replaced (a style's params, a preset's children) would edit
// nothing until the panel is redrawn: it takes no input meanwhile, and the redrawn one edits the
// record that replaced it.
test('until the panel is redrawn, a control whose record a pick replaced takes no input', async () => {
  const page = await openEditor({ init: () => localStorage.setItem('lumivex-language', 'en') });
  for (const label of ['Ring Type', 'Circle Preset']) {
    await loadWithRedoWaiting(page, label === 'Ring Type' ? 'ring-1' : 'arcanix-1');
    const seen = await page.evaluate(
      async ({ text, label }) => {
        const { state, rebuild } = window.__lumivex;
        const nextTask = () => new Promise((done) => setTimeout(done, 0));
        const input = (name) =>
          [...document.querySelectorAll('#gui-container .controller')]
            .find((c) => c.querySelector('.name')?.textContent === name)
            ?.querySelector('input, select');
        const takesInput = (name) => (input(name) ? !input(name).disabled : null);
        const select = input(label);
        select.selectedIndex = 1;
        select.dispatchEvent(new Event('change'));
        const during = { replaced: takesInput('Arc Start'), list: !select.disabled, kept: takesInput('Visible') };
        await nextTask();
        return { during, redrawn: takesInput('Arc Start') };
      },
      { text: JSON.stringify(DOCUMENT), label },
    );
    assert.deepEqual(seen, { during: { replaced: false, list: true, kept: true }, redrawn: true }, label);
  }
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// The picks that redraw the panel (the preset's and the ring type's replace records, the theme's and
// the entrance type's replace none), each followed by a button: the first of that label in the panel.
// After a preset pick, the first Delete This Layer and Add Speed Curve are those of a child it
// replaced: the press was aimed at a layer that is gone, and does what the pick alone does.
const PICKS_BEFORE_A_BUTTON = [
  ['arcanix-1', 'Circle Preset', 1],
  ['arcanix-1', 'Color Theme', 1],
  ['arcanix-1', 'Entrance Type', 8],
  ['ring-1', 'Ring Type', 3],
];
const BUTTONS = ['Add Layer', 'Delete This Layer', 'Add Speed Curve'];
const AIMED_AT_A_REPLACED_CHILD = ['Circle Preset, then Delete This Layer', 'Circle Preset, then Add Speed Curve'];

// The actions in one task against the first action alone, one after another.
async function compareWithFirstAlone(page, text, selected, actions, name) {
  const apart = await page.evaluate(runInPage, { text, selected, actions: actions.slice(0, 1), oneTask: false });
  const together = await page.evaluate(runInPage, { text, selected, actions, oneTask: true });
  const failures = [];
  if (JSON.stringify(together.afterEach.at(-1)) !== JSON.stringify(apart.afterEach[0])) {
    failures.push(`${name}: steps ${JSON.stringify(together.afterEach)}, the pick alone ${JSON.stringify(apart.afterEach)}`);
  }
  if (!isDeepStrictEqual(together.end, apart.end)) failures.push(`${name}: the document at the end`);
  if (!isDeepStrictEqual(together.walk, apart.walk)) failures.push(`${name}: the undo and redo walk`);
  return failures;
}

test('a button pressed in the task of a pick gives what it gives once the panel is redrawn', async () => {
  const page = await openEditor({ init: () => localStorage.setItem('lumivex-language', 'en') });
  const text = JSON.stringify(DOCUMENT);
  const failures = [];
  for (const [selected, label, index] of PICKS_BEFORE_A_BUTTON) {
    for (const button of BUTTONS) {
      const actions = [
        { kind: 'pick', label, index },
        { kind: 'press', label: button },
      ];
      const name = `${label}, then ${button}`;
      const compare = AIMED_AT_A_REPLACED_CHILD.includes(name) ? compareWithFirstAlone : compareApartAndTogether;
      failures.push(...(await compare(page, text, selected, actions, name)));
    }
  }
  assert.deepEqual(failures, []);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// After a preset pick the circle's folder still holds the lists of the children it replaced: they
// take no input until the redraw, and the redrawn ones show what the new children hold.
test("after a preset pick, the replaced children's Color Role and Mask Mode lists take no input until the redraw", async () => {
  const page = await openEditor({ init: () => localStorage.setItem('lumivex-language', 'en') });
  await loadWithRedoWaiting(page, 'arcanix-1');
  const seen = await page.evaluate(
    async ({ text }) => {
      const { state, rebuild } = window.__lumivex;
      const nextTask = () => new Promise((done) => setTimeout(done, 0));
      const lists = (name) =>
        [...document.querySelectorAll('#gui-container .controller')]
          .filter((c) => c.querySelector('.name')?.textContent === name)
          .map((c) => ({ takesInput: !c.querySelector('select').disabled, shows: c.querySelector('.display').textContent }));
      const preset = [...document.querySelectorAll('#gui-container .controller')]
        .find((c) => c.querySelector('.name')?.textContent === 'Circle Preset')
        .querySelector('select');
      preset.selectedIndex = 1;
      preset.dispatchEvent(new Event('change'));
      const during = { role: lists('Color Role'), mask: lists('Mask Mode') };
      await nextTask();
      const children = state.config.layers[0].children.filter((c) => c.type !== 'Group' || c.style !== 'Container');
      return {
        during,
        redrawn: { role: lists('Color Role'), mask: lists('Mask Mode') },
        held: {
          role: children.map((c) => ({ takesInput: true, shows: c.role === 'sub' ? 'Sub' : 'Main' })),
          mask: children.map((c) => ({ takesInput: true, shows: c.maskMode === 'include' ? 'Show Inside Only' : 'Hide Inside' })),
        },
      };
    },
    { text: JSON.stringify(DOCUMENT) },
  );
  assert.equal(seen.during.role.length, 4);
  assert.deepEqual(
    [...seen.during.role, ...seen.during.mask].filter((list) => list.takesInput),
    [],
    'no list of a replaced child takes input',
  );
  assert.deepEqual(seen.redrawn, seen.held);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// Real input: an ArrowDown on the preset list and a click on Add Layer sent together, on a quiet
// page and on one busy for 1.5 s, where both wait in the browser's queue: the click may come
// before the redraw or after it. Either way it adds its layer to the circle as the preset left it.
test('a real click on Add Layer that comes with a real pick on Circle Preset adds the layer', async () => {
  for (const busyMs of [0, 1500]) {
    const page = await openEditor({ init: () => localStorage.setItem('lumivex-language', 'en') });
    await loadWithRedoWaiting(page, 'arcanix-1');
    // Folded in the layer list, the circle's rows stay as many when the preset replaces its children,
    // and the panel below keeps its place.
    await page
      .locator('#layer-panel-body .lp-ax-header', { has: page.locator('.lp-layer-name', { hasText: /^arcanix-1$/ }) })
      .locator('.lp-collapse-btn')
      .click();
    await page.locator('#gui-container .title', { hasText: 'Arcanix: arcanix-1' }).click();
    const control = (name) =>
      page.locator('#gui-container .controller').filter({ has: page.locator('.name', { hasText: new RegExp(`^${name}$`) }) });
    const preset = control('Circle Preset').locator('select');
    const addLayer = control('Add Layer').first().locator('button');
    // The folder's opening has run its course: the button is where it will be clicked.
    await page.waitForFunction(() => {
      const title = [...document.querySelectorAll('#gui-container .title')].find((t) => t.textContent === 'Arcanix: arcanix-1');
      return !title.parentElement.classList.contains('closed') && !document.querySelector('#gui-container .transition');
    });
    const box = await addLayer.boundingBox();
    await preset.focus();
    const before = await page.evaluate(() => window.__lumivex.history.undoList.length);
    if (busyMs > 0) {
      await page.evaluate((ms) => {
        setTimeout(() => {
          const end = performance.now() + ms;
          while (performance.now() < end);
        }, 0);
      }, busyMs);
    }
    await Promise.all([page.keyboard.press('ArrowDown'), page.mouse.click(box.x + box.width / 2, box.y + box.height / 2)]);
    await page.evaluate(() => new Promise((done) => setTimeout(done, 0)));
    const seen = await page.evaluate(() => {
      const { state, history } = window.__lumivex;
      const circle = state.config.layers[0];
      return { presetKey: circle.presetKey, last: circle.children.at(-1), steps: history.undoList.length };
    });
    assert.notEqual(seen.presetKey, '', `busy ${busyMs} ms: the pick was made`);
    assert.equal(seen.last.type, 'Ring', `busy ${busyMs} ms: the new layer is the circle's last`);
    assert.equal(seen.steps, before + 2, `busy ${busyMs} ms: the pick and the press are a step each`);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  }
});

// In the task of a pick, before the redraw, a control of a record the pick kept but wrote into
// (a theme's colours on the circle) shows the value the document now holds.
test('in the task of a pick, the colour pickers of the circle show the colours it wrote', async () => {
  const page = await openEditor({ init: () => localStorage.setItem('lumivex-language', 'en') });
  for (const [label, index] of [
    ['Color Theme', 1],
    ['Circle Preset', 1],
  ]) {
    await loadWithRedoWaiting(page, 'arcanix-1');
    const seen = await page.evaluate(
      async ({ text, label, index }) => {
        const { state, rebuild } = window.__lumivex;
        const nextTask = () => new Promise((done) => setTimeout(done, 0));
        const control = (name) =>
          [...document.querySelectorAll('#gui-container .controller')].find((c) => c.querySelector('.name')?.textContent === name);
        const select = control(label).querySelector('select');
        select.selectedIndex = index;
        select.dispatchEvent(new Event('change'));
        const circle = state.config.layers[0];
        return {
          shown: ['Base Color', 'Sub Color'].map((name) => control(name).querySelector('input').value),
          held: [circle.baseColor, circle.subColor],
        };
      },
      { text: JSON.stringify(DOCUMENT), label, index },
    );
    assert.deepEqual(seen.shown, seen.held, label);
  }
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// A press on a control held for the redraw lands on its folder (a held control takes no pointer):
// it is refused with a note, and the redraw comes at once, so that the next press finds the
// controls of the new records.
test('a press on a control held for the redraw brings the redraw forward', async () => {
  const { page, warnings } = await openEditorNotingWarnings();
  await loadWithRedoWaiting(page, 'ring-1');
  for (const title of ['Ring: ring-1', 'Params']) {
    await page.locator('#gui-container .title', { hasText: new RegExp(`^${title}$`) }).last().click();
    await page.waitForFunction((text) => {
      const folders = [...document.querySelectorAll('#gui-container .title')].filter((t) => t.textContent === text);
      return !folders.at(-1).parentElement.classList.contains('closed') && !document.querySelector('#gui-container .transition');
    }, title);
  }
  const seen = await page.evaluate(() => {
    const control = (name) =>
      [...document.querySelectorAll('#gui-container .controller')].find((c) => c.querySelector('.name')?.textContent === name);
    const slider = control('Arc Start');
    slider.scrollIntoView({ block: 'center' });
    const { left, top, width, height } = slider.getBoundingClientRect();
    const [x, y] = [left + width / 2, top + height / 2];
    const select = control('Ring Type').querySelector('select');
    select.selectedIndex = 3;
    select.dispatchEvent(new Event('change'));
    const held = control('Arc Start') === slider && slider.classList.contains('disabled');
    const landsOn = document.elementFromPoint(x, y);
    landsOn.dispatchEvent(new MouseEvent('click', { bubbles: true, clientX: x, clientY: y }));
    const heldAfter = document.querySelectorAll('#gui-container .controller.disabled').length;
    return { held, landsOnHeld: slider.contains(landsOn), redrawn: !slider.isConnected, stillHeld: heldAfter };
  });
  assert.deepEqual(seen, { held: true, landsOnHeld: false, redrawn: true, stillHeld: 0 });
  assert.equal(warnings.length, 1);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// After a preset pick, the folders of the children it replaced still stand until the redraw. A
// press on a button there was aimed at a layer that is gone: it must not go to whichever new child
// the redraw puts in its place, a layer the user never saw.
test('a press on a button of a child a preset pick replaced acts on no other layer', async () => {
  const { page, warnings } = await openEditorNotingWarnings();
  for (const [button, folder] of [
    ['Delete This Layer', 'Rune: text-1'],
    ['Delete This Layer', 'Ring: ring-1'],
    ['Add Layer', 'Layers (children)'],
    ['Add Speed Curve', 'Animation'],
  ]) {
    await loadWithRedoWaiting(page, 'arcanix-1');
    const seen = await page.evaluate(
      async ({ text, button, folder }) => {
        const { state, history, rebuild } = window.__lumivex;
        const nextTask = () => new Promise((done) => setTimeout(done, 0));
        const controls = (name) =>
          [...document.querySelectorAll('#gui-container .controller')].filter((c) => c.querySelector('.name')?.textContent === name);
        const folderTitle = (c) => c.closest('.lil-gui')?.querySelector(':scope > .title')?.textContent;
        // The button of the first replaced child's folder that holds one with that title.
        const pressed = controls(button).find((c) => folderTitle(c) === folder && !c.closest('.lil-gui').innerText.includes('Arcanix:'));
        const select = controls('Circle Preset')[0].querySelector('select');
        select.selectedIndex = 1;
        select.dispatchEvent(new Event('change'));
        // The layers and their curves: the redraw's fill-ins are no edit.
        const outline = (layers) =>
          JSON.stringify(
            (function walk(list) {
              return (list ?? []).map((l) => [l.type, l.id, 'speedCurve' in (l.animation ?? {}), walk(l.children)]);
            })(layers),
          );
        const afterPick = outline(state.config.layers);
        const steps = history.undoList.length;
        pressed.querySelector('button').click();
        await nextTask();
        return { unchanged: outline(state.config.layers) === afterPick, steps: history.undoList.length - steps };
      },
      { text: JSON.stringify(DOCUMENT), button, folder },
    );
    assert.deepEqual(seen, { unchanged: true, steps: 0 }, `${button} in ${folder}`);
  }
  assert.equal(warnings.length, 4);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// The layer list waits for the same redraw: until then, the rows of the children a preset pick
// replaced still stand. A press there was aimed at a layer that is gone: it is refused with a note,
// and the list is redrawn at once to show the layers the circle now holds.
test('a press on a layer list row of a child a preset pick replaced is refused and redraws the list', async () => {
  const { page, warnings } = await openEditorNotingWarnings();
  // The row itself: a click there selects the layer.
  const ROW_BUTTONS = ['👁', '▲', '▼', '📋', '×', 'row'];
  for (const symbol of ROW_BUTTONS) {
    await loadWithRedoWaiting(page, 'arcanix-1');
    const seen = await page.evaluate(
      async ({ text, symbol }) => {
        const { state, history, rebuild } = window.__lumivex;
        const nextTask = () => new Promise((done) => setTimeout(done, 0));
        const names = () => [...document.querySelectorAll('#layer-panel-body .lp-layer-name')].map((n) => n.textContent);
        const row = [...document.querySelectorAll('#layer-panel-body .lp-child-row')].find(
          (r) => r.querySelector('.lp-layer-name').textContent === 'shape-1',
        );
        const select = [...document.querySelectorAll('#gui-container .controller')]
          .find((c) => c.querySelector('.name')?.textContent === 'Circle Preset')
          .querySelector('select');
        select.selectedIndex = 1;
        select.dispatchEvent(new Event('change'));
        const outline = () => JSON.stringify(state.config.layers[0].children.map((c) => [c.id, c.visible]));
        const afterPick = outline();
        const steps = history.undoList.length;
        const target = symbol === 'row' ? row : [...row.querySelectorAll('.lp-icon-btn')].find((b) => b.textContent === symbol);
        target.click();
        const listed = names();
        const held = state.config.layers[0].children.map((c) => c.id);
        await nextTask();
        return {
          selected: state._selectedLayerId,
          unchanged: outline() === afterPick,
          steps: history.undoList.length - steps,
          redrawn: held.every((id) => listed.includes(id)) && !listed.includes('shape-1'),
        };
      },
      { text: JSON.stringify(DOCUMENT), symbol },
    );
    assert.deepEqual(seen, { selected: 'arcanix-1', unchanged: true, steps: 0, redrawn: true }, symbol);
  }
  assert.equal(warnings.length, ROW_BUTTONS.length);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
