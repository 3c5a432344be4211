import test from 'node:test';
import assert from 'node:assert/strict';

process.env.TZ = 'Asia/Tokyo';
const { formatLibraryDate } = await import('../../web/export/library-panel.js');

test('row dates show local year/month/day and hours:minutes with two digits', () => {
  const cases = [
    ['2026-01-05T00:07:59.999Z', '2026/01/05 09:07'],
    ['2025-12-31T15:00:00.000Z', '2026/01/01 00:00'],
    ['2026-10-20T14:59:00.000Z', '2026/10/20 23:59'],
    ['not a date', ''],
    [undefined, ''],
  ];
  for (const [iso, expected] of cases) assert.equal(formatLibraryDate(iso), expected, String(iso));
});
