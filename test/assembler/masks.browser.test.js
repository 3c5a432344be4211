import test from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openPage } from '../support/browser.js';

// One circle: a masking circle of radius 0.5, a red disc drawn only inside it and a green disc
// drawn only outside it, both of radius 1.
function figure({ maskVisible = true, fill = false } = {}) {
  const disc = (id, color, maskMode) => ({ id, type: 'Effect', style: 'Core', params: { radius: 1 }, color, maskEnabled: true, maskMode });
  return {
    speed: 1,
    layers: [
      {
        id: 'arcanix-1',
        type: 'Group',
        style: 'Container',
        baseColor: '#ffffff',
        subColor: '#ffffff',
        opacity: 1,
        radius: 1.5,
        speed: 1,
        intensity: 1,
        children: [
          { id: 'mask', type: 'Effect', style: 'MaskCircle', visible: maskVisible, color: '#0000ff', params: { radius: 0.5, fill, fillOpacity: 1 } },
          disc('inside', '#ff0000', 'include'),
          disc('outside', '#00ff00', 'exclude'),
        ],
      },
    ],
  };
}

const INSIDE = [[0, 0], [0.3, 0], [0, -0.4], [-0.25, 0.25]];
const OUTSIDE = [[0.75, 0], [0, 0.8], [-0.6, -0.4]];
const BEYOND = [[1.3, 0], [0, -1.3]];

function classify([r, g, b]) {
  if (r > 200 && g < 40) return 'red';
  if (g > 200 && r < 40) return 'green';
  if (r < 24 && g < 24 && b < 24) return 'black';
  return `rgb(${r},${g},${b})`;
}

test('include content shows only inside the mask and exclude content only outside it', async () => {
  const server = await startServer();
  const browser = await launchBrowser();
  try {
    const page = await openPage(browser, `${server.url}/test-pages/mask.html`, { viewport: { width: 400, height: 400 } });
    await page.waitForFunction(() => window.maskReady);
    const colours = (config, points) =>
      page.evaluate(([c, pts]) => {
        window.renderFigure(c);
        return pts.map(([x, y]) => window.figurePixel(x, y));
      }, [config, points]);

    const shown = await colours(figure(), [...INSIDE, ...OUTSIDE, ...BEYOND]);
    assert.deepEqual(shown.map(classify), [...INSIDE.map(() => 'red'), ...OUTSIDE.map(() => 'green'), ...BEYOND.map(() => 'black')]);

    // A filled mask also shows its own disc; the masked layers keep their sides.
    const filled = await colours(figure({ fill: true }), [[0.3, 0], [0.75, 0]]);
    assert.ok(filled[0][2] > 200 && filled[0][0] > 200, `filled inside ${filled[0]}`);
    assert.equal(classify(filled[1]), 'green');

    // A hidden mask still switches masking on: nothing is inside, so only exclude content shows.
    const hidden = await colours(figure({ maskVisible: false }), [[0.3, 0], [0.75, 0]]);
    assert.deepEqual(hidden.map(classify), ['green', 'green']);
    assert.deepEqual(page.errors, []);
  } finally {
    await browser.close();
    await server.close();
  }
});
