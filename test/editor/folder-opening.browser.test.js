// Opening folders of the main panel when the browser reports the end of a folder's transition
// out of step with its frames: the folder is left at its natural height, so a sub-folder opened
// later pushes the folders below down instead of being drawn over them.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useEditorPage } from '../support/browser.js';

const openEditor = useEditorPage({ before, after });

async function openEditorWithRingSelected() {
  const page = await openEditor({
    viewport: { width: 1400, height: 1000 },
    init: "localStorage.setItem('lumivex-language', 'en');",
  });
  await page.locator('#layer-panel-body').getByText('ring-1', { exact: false }).first().click();
  await page.waitForFunction(() => window.__lumivex.state._selectedLayerId === 'ring-1');
  return page;
}

// Until no folder is in its transition, across a few frames (a late frame can start one). A
// transition that never ends is left for the assertions to report.
async function settle(page) {
  for (let round = 0; round < 2; round += 1) {
    await page
      .waitForFunction(() => !document.querySelector('#gui-container .lil-gui.transition'), null, { timeout: 20000 })
      .catch(() => {});
    await page.evaluate(
      () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(done)))),
    );
  }
}

// The innermost folder of that title (the main panel's parameter folder shares one).
const folderTitle = (page, title) =>
  page.locator('#gui-container .title').filter({ hasText: new RegExp(`^${title}$`) }).last();

// Clicks a folder's title, then disturbs its transition as `disturb` names.
function openWith(page, title, disturb) {
  return page.evaluate(
    ([wanted, how]) => {
      const titles = [...document.querySelectorAll('#gui-container .title')].filter((t) => t.textContent === wanted);
      const titleElement = titles[titles.length - 1];
      const children = titleElement.parentElement.querySelector(':scope > .children');
      titleElement.click();
      // Queued after the folder's own first frame, so it runs between its two frames.
      requestAnimationFrame(() => {
        if (how === 'early-end') {
          // What WebKit reports when a frame comes later than the whole transition lasts: the
          // opacity transition, started in the first frame, has ended before the second frame.
          children.dispatchEvent(new TransitionEvent('transitionend', { propertyName: 'opacity', bubbles: true }));
        } else if (how === 'hidden') {
          // Hiding the panel mid-transition cancels the transitions: no transitionend comes.
          requestAnimationFrame(() => {
            const container = document.getElementById('gui-container');
            container.style.display = 'none';
            container.getBoundingClientRect();
            requestAnimationFrame(() => {
              container.style.display = '';
            });
          });
        }
      });
    },
    [title, disturb],
  );
}

// What a person sees: where the layer folder's sub-folder ends and where the folder below starts,
// and any folder body left at a fixed height or in its transition.
const layout = (page) =>
  page.evaluate(() => {
    const titles = [...document.querySelectorAll('#gui-container .title')];
    const innermost = (text) => titles.filter((t) => t.textContent === text).pop().parentElement;
    const params = innermost('Params');
    const actions = innermost('Arcanix Actions');
    return {
      paramsOpen: !params.classList.contains('closed'),
      paramsBottom: params.getBoundingClientRect().bottom,
      actionsTop: actions.getBoundingClientRect().top,
      fixedHeights: [...document.querySelectorAll('#gui-container .children')]
        .filter((c) => c.style.height !== '')
        .map((c) => `${c.parentElement.querySelector(':scope > .title').textContent}: ${c.style.height}`),
      inTransition: document.querySelectorAll('#gui-container .lil-gui.transition').length,
    };
  });

for (const disturb of ['early-end', 'hidden']) {
  test(`a layer folder opened with its transition ${disturb === 'early-end' ? 'ending before its second frame' : 'cut short by hiding the panel'} keeps no fixed height`, async () => {
    const page = await openEditorWithRingSelected();
    await openWith(page, 'Ring: ring-1', disturb);
    await settle(page);
    await folderTitle(page, 'Params').click();
    await settle(page);
    const seen = await layout(page);
    assert.equal(seen.paramsOpen, true);
    assert.deepEqual(seen.fixedHeights, []);
    assert.equal(seen.inTransition, 0);
    assert.ok(seen.actionsTop >= seen.paramsBottom - 0.5, `rows drawn over the folder below: ${JSON.stringify(seen)}`);
    await page.close();
  });
}

test('a folder opened and closed again at once ends closed with no fixed height', async () => {
  const page = await openEditorWithRingSelected();
  await page.evaluate(() => {
    const titles = [...document.querySelectorAll('#gui-container .title')].filter((t) => t.textContent === 'Ring: ring-1');
    const title = titles[titles.length - 1];
    title.click();
    requestAnimationFrame(() => title.click());
  });
  await settle(page);
  const state = await page.evaluate(() => {
    const titles = [...document.querySelectorAll('#gui-container .title')].filter((t) => t.textContent === 'Ring: ring-1');
    const folder = titles[titles.length - 1].parentElement;
    const children = folder.querySelector(':scope > .children');
    return {
      closed: folder.classList.contains('closed'),
      inTransition: folder.classList.contains('transition'),
      height: children.style.height,
      display: getComputedStyle(children).display,
    };
  });
  assert.deepEqual(state, { closed: true, inTransition: false, height: '', display: 'none' });
  await page.close();
});
