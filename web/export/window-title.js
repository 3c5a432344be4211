// The page title and, inside the desktop shell, the window title follow the active library
// entry.
import { t } from '../editor/index.js';
import { isDesktopHost } from './file-bridge.js';

export const WINDOW_TITLE_SEPARATOR = ' - ';

export function composeWindowTitle(name, appTitle) {
  return name ? `${name}${WINDOW_TITLE_SEPARATOR}${appTitle}` : appTitle;
}

// Never rejects: the page title is set first, and a refused window title changes nothing else.
export async function updateWindowTitle(name) {
  const title = composeWindowTitle(name, t('appTitle'));
  document.title = title;
  if (!isDesktopHost()) return;
  try {
    const { getCurrentWindow } = await import('../platform/window.js');
    await getCurrentWindow().setTitle(title);
  } catch {
    // the shell may refuse the title; the page title already shows it
  }
}
