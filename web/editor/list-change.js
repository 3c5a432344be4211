// When what an option list's pick does runs.
//
// WebKitGTK dispatches a <select>'s change event from inside the closing of its native popup and
// calls on the select's renderer again once the event returns. A handler that destroys the
// select on the way (a panel rebuilt around it) leaves that call on freed memory, and the page's
// process dies. So the work of a pick runs after the event, in a task of its own: the pick is
// already written, and the select still exists while WebKit finishes with it.
export function afterListChange(work) {
  setTimeout(work, 0);
}
