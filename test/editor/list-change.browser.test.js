// Option lists of the panels: a pick is written into the record at once, and what it does
// (rebuild, new panels) runs after the list's change event, once.
import test from 'node:test';
import assert from 'node:assert/strict';
import { useFoldersPage, circleWith, load, layer, pick } from './support/folders-page.js';

const ctx = useFoldersPage();
const C = 'Arcanix: c1';
const REFRESH = ['rebuild', 'updateLayersGUI'];

test('a pick from any list is written at once and does its work after its change event', async () => {
  const ring = { id: 'r', type: 'Ring', style: 'Band', params: {} };
  const shape = { id: 's', type: 'Shape', style: 'Circle', params: {} };
  const cases = [
    // selected layer, folder, list, value, record field, work after the event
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
    assert.deepEqual(during, { calls: [], value, listInPage: true }, `${list}: while its event runs`);
    assert.deepEqual(after, { calls: work, listInPage: work.length === 1 }, `${list}: after it`);
    if (field) assert.equal((await layer(ctx.page))[field], value, list);
  }
});
