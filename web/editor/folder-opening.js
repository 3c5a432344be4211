// Folder opening and closing that always ends at the folder's natural height.
//
// lil-gui animates a folder by fixing the height of its body for a transition and clearing it on
// the body's first `transitionend`. When frames come slower than the transition lasts, WebKit
// reports the end of the opacity transition (started in lil-gui's first frame) before its second
// frame sets the target height, so that height stays fixed for good and a sub-folder opened later
// is drawn over the folders below. A transition cut short (the panel hidden, a second click in
// the same frame) ends in `transitioncancel` or in nothing, and leaves the same fixed height.
// Here only the end of the height transition itself finishes the animation, and a timer
// finishes it at the latest shortly after the transition's time. It uses lil-gui 0.19's own
// fields ($children, $title, _setClosed) and can go once lil-gui ends its animation this way.

// lil-gui's transition-duration for a folder body, and a margin for late frames.
const TRANSITION_MS = 300;
const FINISH_MARGIN_MS = 200;

// Folder -> cancel function of its running animation.
const runningAnimations = new WeakMap();

function animateFolder(folder, open) {
  folder._setClosed(!open);
  folder.$title.setAttribute('aria-expanded', !folder._closed);
  runningAnimations.get(folder)?.();

  const body = folder.$children;
  const classes = folder.domElement.classList;
  let frame = 0;
  let timer = 0;
  const onEnd = (event) => {
    if (event.target === body && event.propertyName === 'height') finish();
  };
  const stop = () => {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
    body.removeEventListener('transitionend', onEnd);
    body.removeEventListener('transitioncancel', onEnd);
    runningAnimations.delete(folder);
  };
  const finish = () => {
    stop();
    body.style.height = '';
    classes.remove('transition');
  };
  runningAnimations.set(folder, stop);

  // As lil-gui: measure in the next frame, start from the current height, set the target in the
  // frame after.
  frame = requestAnimationFrame(() => {
    body.style.height = `${body.clientHeight}px`;
    classes.add('transition');
    // Read before the folder's class changes, this also fixes the style its fade starts from.
    const target = open ? body.scrollHeight : 0;
    classes.toggle('closed', !open);
    frame = requestAnimationFrame(() => {
      body.style.height = `${target}px`;
      body.addEventListener('transitionend', onEnd);
      body.addEventListener('transitioncancel', onEnd);
      timer = setTimeout(finish, TRANSITION_MS + FINISH_MARGIN_MS);
    });
  });
  return folder;
}

// Gives the panel and every folder later added below it the steady opening; answers the panel.
export function withSteadyFolders(gui) {
  gui.openAnimated = (open = true) => animateFolder(gui, open);
  const addFolder = gui.addFolder.bind(gui);
  gui.addFolder = (title) => withSteadyFolders(addFolder(title));
  return gui;
}
