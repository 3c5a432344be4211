// Entrances run on the viewer's animation time: the seconds handed to onAnimate times the
// document's speed. The emulations compare that same time with an entrance's delay and duration.

export function timeScaleOf(root) {
  const scale = root?.userData?.timeScale;
  return Number.isFinite(scale) && scale !== 0 ? scale : 1;
}

// A record without an easing takes the viewer's default for its kind.
export function entranceTiming(record, fallbackDuration, fallbackEasing = 'easeOut') {
  const delay = Number.isFinite(record.containerAnimDelay) ? record.containerAnimDelay : 0;
  const duration =
    Number.isFinite(record.containerAnimDuration) && record.containerAnimDuration > 0
      ? record.containerAnimDuration
      : fallbackDuration;
  const easing =
    typeof record.containerAnimEasing === 'string' && record.containerAnimEasing !== '' ? record.containerAnimEasing : fallbackEasing;
  return { delay, duration, easing };
}

// The linear progress at which the eased progress reaches `share`: the inverse of the viewer's
// easing, where any name it does not know eases out.
export function progressReaching(share, easing) {
  const y = Math.min(1, Math.max(0, share));
  switch (easing) {
    case 'linear':
      return y;
    case 'easeIn':
      return Math.sqrt(y);
    case 'easeInOut':
      return y < 0.5 ? Math.sqrt(y / 2) : 1 - Math.sqrt(2 * (1 - y)) / 2;
    default:
      return 1 - Math.sqrt(1 - y);
  }
}

// The clip second at which the animation time reaches `time`; a clip whose time runs backwards
// (a negative speed) never reaches a later time.
export function secondsAt(time, scale) {
  return scale > 0 ? time / scale : Infinity;
}
