// What an option list's pick does, and when.
//
// WebKitGTK dispatches a <select>'s change event from inside the closing of its native popup and
// calls on the select's renderer again once the event returns. A handler that destroys the
// select on the way (a panel rebuilt around it) leaves that call on freed memory, and the page's
// process dies. So a pick does its whole work in its change event (what it sets in the document,
// the rebuild, its undo step), and only a panel refresh asked for on the way waits for the next
// task, when WebKit is done with the list. Any event that comes in between finds the document
// whole, and the picks keep the order their events came in; such an event, being no longer in the
// list's change, may bring the waiting refresh forward.

let changesRunning = 0;
const waitingRefreshes = new Set();
// The lists whose change events are running: WebKitGTK still holds them.
const listsInChange = new Set();

// Runs the work of a pick from a list's change event; `list`, when given, is the picked control.
export function duringListChange(work, list) {
  changesRunning += 1;
  if (list) listsInChange.add(list);
  try {
    work();
  } finally {
    changesRunning -= 1;
    if (list) listsInChange.delete(list);
  }
}

export function isListInChange(list) {
  return listsInChange.has(list);
}

// Runs `refresh` now, or, inside a list's change event, in the next task: once however often it
// was asked for meanwhile, and from the state as it is then. `meanwhile` runs when it waits.
export function refreshOutsideListChange(refresh, meanwhile) {
  if (changesRunning === 0) {
    refresh();
    return;
  }
  meanwhile?.();
  if (waitingRefreshes.has(refresh)) return;
  waitingRefreshes.add(refresh);
  setTimeout(() => {
    // Already run, when something brought it forward.
    if (waitingRefreshes.delete(refresh)) refreshOutsideListChange(refresh);
  }, 0);
}

export function isRefreshWaiting(refresh) {
  return waitingRefreshes.has(refresh);
}

// Runs a waiting `refresh` now, outside a list's change event; answers whether it ran.
export function bringRefreshForward(refresh) {
  if (changesRunning > 0 || !waitingRefreshes.delete(refresh)) return false;
  refresh();
  return true;
}

// Work that itself destroys the list (the language list's dialog) runs after the event, whole.
export function afterListChange(work) {
  setTimeout(work, 0);
}
