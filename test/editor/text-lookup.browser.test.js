// The static page's texts as the editor puts them in place, drawn in the window's first size.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useEditorPage } from '../support/browser.js';
import { phraseBreaksOf } from '../support/drawn-lines.js';

const openEditor = useEditorPage({ before, after });

test('at the window\'s first size the Japanese overlay description and empty library break only between phrases', async () => {
  const page = await openEditor({ viewport: { width: 800, height: 600 } });
  const seen = await phraseBreaksOf(page, ['#overlay-desc', '#library-empty']);
  assert.deepEqual(seen, { '#overlay-desc': [], '#library-empty': [] });
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
