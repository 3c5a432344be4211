// The document's name as exported file names carry it: text unchanged, a number (a hand-edited
// file may hold "name": 2026) as its digits, anything else "" (a document from a file or an
// older version may have none).
export function documentNameForFiles(config) {
  const name = config?.name;
  if (typeof name === 'string') return name;
  return typeof name === 'number' ? String(name) : '';
}
