// The static page's texts as the editor puts them in place, drawn in the window's first size.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useEditorPage } from '../support/browser.js';
import { breaksInsidePhrases, lineStarts } from '../support/drawn-lines.js';

const openEditor = useEditorPage({ before, after });

test('at the window\'s first size the Japanese overlay description and empty library break only between phrases', async () => {
  const page = await openEditor({ viewport: { width: 800, height: 600 } });
  const seen = {};
  for (const selector of ['#overlay-desc', '#library-empty']) {
    const drawn = await lineStarts(page, selector);
    assert.ok(drawn.starts.length > 0, `${selector} is wider than its room, so it breaks`);
    seen[selector] = breaksInsidePhrases(drawn);
  }
  assert.deepEqual(seen, { '#overlay-desc': [], '#library-empty': [] });
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
