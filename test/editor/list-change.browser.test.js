// Option lists of the panels: a pick is written into the record and does its work (what it
// sets, the rebuild) in the list's change event; only the new panels, which destroy the list,
// come after the event, once.
import test from 'node:test';
import assert from 'node:assert/strict';
import { useFoldersPage, circleWith, load, layer, pick } from './support/folders-page.js';

const ctx = useFoldersPage();
const C = 'Arcanix: c1';
const REFRESH = ['rebuild', 'updateLayersGUI'];

test('a pick from any list does its work in its change event and redraws the panel after it', async () => {
  const ring = { id: 'r', type: 'Ring', style: 'Band', params: {} };
  const shape = { id: 's', type: 'Shape', style: 'Circle', params: {} };
  const cases = [
    // selected layer, folder, list, value, record field, work in the event
    ['arcanix-1', `${C} > Circle Settings`, 'Color Theme', 'fire', '_colorTheme', REFRESH],
    ['arcanix-1', C, 'Circle Preset', 'classic', 'presetKey', REFRESH],
    ['arcanix-1', `${C} > Circle Settings > Entrance Animation`, 'Entrance Type', 'rise', null, REFRESH],
    ['r', 'Ring: r', 'Ring Type', 'Segmented', 'style', REFRESH],
    ['s', 'Shape: s', 'Shape Type', 'Flower', 'style', REFRESH],
    ['r', 'Ring: r', 'Color Role', 'sub', 'role', ['rebuild']],
    ['r', 'Ring: r', 'Mask Mode', 'include', 'maskMode', ['rebuild']],
  ];
  for (const [id, path, list, value, field, work] of cases) {
    await load(ctx.page, circleWith([{ ...ring }, { ...shape }]), id);
    const { during, after } = await pick(ctx.page, path, list, value);
    assert.deepEqual(during, { calls: work, value, listInPage: true }, `${list}: while its event runs`);
    assert.deepEqual(after, { calls: work, listInPage: work.length === 1 }, `${list}: after it`);
    if (field) assert.equal((await layer(ctx.page))[field], value, list);
  }
});
