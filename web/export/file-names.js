// The document's name as exported file names carry it: unchanged when it is text, else "" (a
// document from a file or an older version may have none).
export function documentNameForFiles(config) {
  return typeof config?.name === 'string' ? config.name : '';
}
